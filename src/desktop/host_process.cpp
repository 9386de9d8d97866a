#include "desktop/host_process.h"

#include <cstdio>

#include <QTimer>

namespace tavelin::qt {

namespace hp = host_protocol;

namespace {

// How far a host may run ahead of the program. A page has a few requests waiting at a time; one
// past these asks faster than the commands answer, and everything it is owed would be held
// until memory runs out. What comes past them is refused with an answer, which costs nothing to
// hold; a host that does not read those either is dropped by the bound of unsent bytes.
constexpr std::size_t kMaxPendingRequests = 1024;
constexpr std::size_t kMaxPendingBytes = 4 * hp::kMaxLineBytes;
constexpr qint64 kMaxUnsentBytes = 4 * static_cast<qint64>(hp::kMaxLineBytes);

// A killed process is gone at once; this only bounds the wait for one stuck in the kernel.
constexpr int kReapWaitMs = 3000;

}  // namespace

HostProcess::HostProcess(const QString& program, hp::ProgramHello hello, Callbacks callbacks)
    : callbacks_(std::move(callbacks)) {
  process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  connect(&process_, &QProcess::readyReadStandardOutput, this, [this] { read_lines(); });
  connect(&process_, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
    if (error == QProcess::FailedToStart) lose("it could not be started: " + process_.errorString().toStdString());
  });
  connect(&process_, &QProcess::finished, this, [this](int code, QProcess::ExitStatus status) {
    lose(status == QProcess::CrashExit ? "it crashed" : "it ended with code " + std::to_string(code));
  });
  process_.start(program, {});
  send(hello);
}

HostProcess::~HostProcess() {
  done_ = true;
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
  if (overflowing_ || process_.bytesToWrite() <= kMaxUnsentBytes) return;
  overflowing_ = true;
  // Dropped from the loop, not from inside the window manager's call that sent this.
  QTimer::singleShot(0, this, [this] {
    lose("it does not read what the program sends: more than " + std::to_string(kMaxUnsentBytes) + " bytes unsent");
  });
}

void HostProcess::answer(const hp::Reply& reply, std::size_t request_bytes) {
  --pending_requests_;
  pending_bytes_ -= request_bytes;
  send(reply);
}

std::optional<std::string> HostProcess::count_request(std::size_t bytes) {
  if (pending_requests_ >= kMaxPendingRequests) {
    return "request refused: " + std::to_string(kMaxPendingRequests) + " requests are waiting for their answers";
  }
  if (pending_bytes_ + bytes > kMaxPendingBytes) {
    return "request refused: the requests waiting for their answers would pass " + std::to_string(kMaxPendingBytes) +
           " bytes";
  }
  ++pending_requests_;
  pending_bytes_ += bytes;
  return std::nullopt;
}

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
  if (process_.state() == QProcess::NotRunning || process_.waitForFinished(milliseconds)) return;
  std::fprintf(stderr, "[Shell] the window host did not end in %d ms; it is killed\n", milliseconds);
  process_.kill();
  process_.waitForFinished(kReapWaitMs);
}

void HostProcess::read_lines() {
  buffer_.append(process_.readAllStandardOutput());
  qsizetype start = 0;
  for (qsizetype end; !done_ && (end = buffer_.indexOf('\n', start)) >= 0; start = end + 1) {
    const auto bytes = static_cast<std::size_t>(end - start);
    auto message = reader_.read(std::string_view(buffer_.constData() + start, bytes));
    if (!message) {
      if (message.error().kind != hp::ReadError::Kind::UnknownType) {
        lose("it sent something unreadable (" + message.error().text + ")");
      } else {
        std::fprintf(stderr, "[Shell] ignored a message of the window host: %s\n", message.error().text.c_str());
      }
      continue;
    }
    if (const auto* request = std::get_if<hp::PageRequest>(&*message)) {
      if (auto refused = count_request(bytes)) {
        send(hp::Reply{request->label, request->id, false, *refused, request->instance});
        continue;
      }
    }
    callbacks_.on_message(*message, bytes);
  }
  if (done_) return;
  buffer_.remove(0, start);
  if (static_cast<std::size_t>(buffer_.size()) > hp::kMaxLineBytes) lose("it sent a line that never ends");
}

void HostProcess::lose(const std::string& reason) {
  if (done_) return;
  done_ = true;
  if (process_.state() != QProcess::NotRunning) process_.kill();
  callbacks_.on_lost(reason);
}

}  // namespace tavelin::qt
