/*
 * Runs the window host as a child process and exchanges newline-delimited protocol messages with
 * it. send writes one line to the host's standard input; read_lines splits its standard output
 * into lines and passes them to reader_. A failure to start, a crash, an exit or an unreadable
 * line all go through lose, which sets done_, kills the child and calls on_lost once. done_ also
 * stops sending and delivery after close or destruction.
 */
#include "shell/qt/program/host_process.h"

#include <cstdio>

#include <QTimer>

namespace tavelin::qt {

namespace hp = host_protocol;

namespace {
// A killed process is gone at once; this only bounds the wait for one stuck in the kernel.
constexpr int kReapWaitMs = 3000;
}  // namespace

HostProcess::HostProcess(const QString& program, hp::ProgramHello hello, Callbacks callbacks)
    : callbacks_(std::move(callbacks)) {
  // The child's standard error is forwarded to this process's own, so standard output carries only
  // protocol lines.
  process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  connect(&process_, &QProcess::readyReadStandardOutput, this, [this] { read_lines(); });
  connect(&process_, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
    if (error == QProcess::FailedToStart) lose("it could not be started: " + process_.errorString().toStdString());
  });
  connect(&process_, &QProcess::finished, this, [this](int code, QProcess::ExitStatus status) {
    lose(status == QProcess::CrashExit ? "it crashed" : "it ended with code " + std::to_string(code));
  });
  process_.start(program, {});
  // The hello is the first line the host receives.
  send(hello);
}

HostProcess::~HostProcess() {
  done_ = true;
  // Signals are cut before the kill so that no handler of this object runs while it is being
  // destroyed.
  disconnect(&process_, nullptr, this, nullptr);
  if (process_.state() != QProcess::NotRunning) {
    process_.kill();
    process_.waitForFinished(1000);
  }
}

void HostProcess::send(const hp::ProgramMessage& message) {
  if (done_) return;
  std::string line = hp::write_message(message);
  line.push_back('\n');
  process_.write(line.data(), static_cast<qint64>(line.size()));
}

// Closing standard input asks the host to end by itself. The object deletes itself once the
// process has finished, or at once if it already has.
void HostProcess::close() {
  done_ = true;
  if (process_.state() == QProcess::NotRunning) {
    deleteLater();
    return;
  }
  connect(&process_, &QProcess::finished, this, [this] { deleteLater(); });
  process_.closeWriteChannel();
  // A host that does not end by itself in a while is stuck; nothing of the program waits for it.
  QTimer::singleShot(10000, this, [this] {
    if (process_.state() != QProcess::NotRunning) process_.kill();
  });
}

void HostProcess::end_within(int milliseconds) {
  // Waits up to the given time, then kills the host and waits at most kReapWaitMs more for it to
  // be reaped.
  if (process_.state() == QProcess::NotRunning || process_.waitForFinished(milliseconds)) return;
  std::fprintf(stderr, "[Shell] the window host did not end in %d ms; it is killed\n", milliseconds);
  process_.kill();
  process_.waitForFinished(kReapWaitMs);
}

void HostProcess::read_lines() {
  buffer_.append(process_.readAllStandardOutput());
  qsizetype start = 0;
  // start marks the first byte after the last complete line, and each line reaches reader_ without
  // its newline. Example: buffer "a\nbc" reads "a" and leaves start at 2, so "bc" waits for more
  // bytes.
  for (qsizetype end; !done_ && (end = buffer_.indexOf('\n', start)) >= 0; start = end + 1) {
    auto message = reader_.read(std::string_view(buffer_.constData() + start, static_cast<std::size_t>(end - start)));
    if (message) {
      callbacks_.on_message(*message);
    } else if (message.error().kind == hp::ReadError::Kind::UnknownType) {
      std::fprintf(stderr, "[Shell] ignored a message of the window host: %s\n", message.error().text.c_str());
    } else {
      lose("it sent something unreadable (" + message.error().text + ")");
    }
  }
  // After a loss the buffer is left as it is, since nothing more is read.
  if (done_) return;
  buffer_.remove(0, start);
  // A partial line longer than hp::kMaxLineBytes ends the host, so the buffer cannot grow without
  // limit.
  if (static_cast<std::size_t>(buffer_.size()) > hp::kMaxLineBytes) lose("it sent a line that never ends");
}

void HostProcess::lose(const std::string& reason) {
  // Only the first loss is reported; later ones return here, including the finished signal caused
  // by the kill.
  if (done_) return;
  done_ = true;
  if (process_.state() != QProcess::NotRunning) process_.kill();
  callbacks_.on_lost(reason);
}

}  // namespace tavelin::qt
