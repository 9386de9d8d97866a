#include "desktop/host_process.h"

#include <algorithm>
#include <cstdio>

#include <QTimer>

#include "os/heap.h"

namespace tavelin::qt {

namespace hp = host_protocol;

namespace {

// How far a host may run ahead of the program. A page has a few requests waiting at a time; one
// past these asks faster than the commands answer, and everything it is owed would be held
// until memory runs out. What comes past them is refused with an answer, which costs nothing to
// hold; a host that does not read those either is dropped by the bound of unsent bytes.
constexpr std::size_t kMaxPendingRequests = 1024;
constexpr std::size_t kMaxPendingBytes = 64u * 1024u * 1024u;
constexpr qint64 kMaxUnsentBytes = 4 * static_cast<qint64>(hp::kMaxLineBytes);
// Answers that wait for an earlier answer of their page (one behind a listing that waits on the
// print system, say) are held up to this many bytes; one past it goes as an error instead.
constexpr std::size_t kMaxHeldBytes = 64u * 1024u * 1024u;
// After this much traffic, the heap is handed back once no request waits: a request and its
// answer leave their memory free but kept by the allocator.
constexpr std::size_t kTrimAfterBytes = 1024u * 1024u;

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
  if (line.size() > hp::kMaxLineBytes) {
    // The host would drop it unread, and whatever follows it could be taken for its rest.
    std::fprintf(stderr, "[Shell] a message of %zu bytes was not sent to the window host: at most %zu\n", line.size(),
                 hp::kMaxLineBytes);
    return;
  }
  send_line(std::move(line));
}

void HostProcess::send_line(std::string line) {
  line.push_back('\n');
  process_.write(line.data(), static_cast<qint64>(line.size()));
  if (overflowing_ || process_.bytesToWrite() <= kMaxUnsentBytes) return;
  overflowing_ = true;
  // Dropped from the loop, not from inside the window manager's call that sent this.
  QTimer::singleShot(0, this, [this] {
    lose("it does not read what the program sends: more than " + std::to_string(kMaxUnsentBytes) + " bytes unsent");
  });
}

void HostProcess::take_request(const hp::PageRequest& request, std::size_t bytes) {
  std::optional<std::string> refused;
  if (waiting_requests_ >= kMaxPendingRequests) {
    refused = "request refused: " + std::to_string(kMaxPendingRequests) + " requests are waiting for their answers";
  } else if (waiting_bytes_ + bytes > kMaxPendingBytes) {
    refused = "request refused: the requests waiting for their answers would pass " +
              std::to_string(kMaxPendingBytes) + " bytes";
  }
  if (refused) {
    // At once, out of turn: the page learns now, and holding it would cost what the bound saves.
    send(hp::Reply{request.label, request.id, false, *refused, request.instance});
    return;
  }
  ++waiting_requests_;
  waiting_bytes_ += bytes;
  bytes_since_trim_ += bytes;
  const std::uint64_t number = ++last_request_;
  waiting_[{request.label, request.instance}].push_back({number, bytes, std::nullopt});
  callbacks_.on_message(request, number);
}

void HostProcess::answer(std::uint64_t request, const hp::Reply& reply) {
  if (done_) return;
  auto page = waiting_.find(Page{reply.label, reply.instance});
  if (page == waiting_.end()) return;
  std::deque<Waiting>& waiting = page->second;
  auto slot = std::ranges::find(waiting, request, &Waiting::request);
  if (slot == waiting.end() || slot->line) return;
  slot->line = answer_line(reply, slot == waiting.begin());
  held_bytes_ += slot->line->size();
  bytes_since_trim_ += slot->line->size();
  send_answers(waiting);
  if (waiting.empty()) waiting_.erase(page);
  if (waiting_requests_ != 0 || bytes_since_trim_ < kTrimAfterBytes) return;
  bytes_since_trim_ = 0;
  // Once the answer on its way here has been freed too.
  QTimer::singleShot(0, [] { give_back_free_heap(); });
}

std::string HostProcess::answer_line(const hp::Reply& reply, bool first_of_page) const {
  std::string line = hp::write_message(reply);
  std::string error;
  if (line.size() > hp::kMaxLineBytes) {
    error = "answer too large: " + std::to_string(line.size()) + " bytes, at most " + std::to_string(hp::kMaxLineBytes);
  } else if (!first_of_page && held_bytes_ + line.size() > kMaxHeldBytes) {
    error = "answer refused: the answers waiting for earlier ones would pass " + std::to_string(kMaxHeldBytes) + " bytes";
  } else {
    return line;
  }
  return hp::write_message(hp::Reply{reply.label, reply.id, false, error, reply.instance});
}

void HostProcess::send_answers(std::deque<Waiting>& waiting) {
  while (!waiting.empty() && waiting.front().line) {
    Waiting done = std::move(waiting.front());
    waiting.pop_front();
    --waiting_requests_;
    waiting_bytes_ -= done.bytes;
    held_bytes_ -= done.line->size();
    send_line(std::move(*done.line));
  }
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
      take_request(*request, bytes);
    } else {
      callbacks_.on_message(*message, 0);
    }
  }
  if (done_) return;
  buffer_.remove(0, start);
  if (static_cast<std::size_t>(buffer_.size()) > hp::kMaxRequestBytes) lose("it sent a line that never ends");
}

void HostProcess::lose(const std::string& reason) {
  if (done_) return;
  done_ = true;
  if (process_.state() != QProcess::NotRunning) process_.kill();
  callbacks_.on_lost(reason);
}

}  // namespace tavelin::qt
