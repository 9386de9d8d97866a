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
  connect(&process_, &QProcess::bytesWritten, this, [this] { trim_when_sent(); });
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

void HostProcess::send_event(const hp::PageEvent& event, hp::Instance instance) {
  if (done_) return;
  auto page = waiting_.find(Page{event.label, instance});
  if (page == waiting_.end()) {
    send(event);
    return;
  }
  std::deque<Waiting>& waiting = page->second;
  // Behind the last answer already there: what the page was told before the event happened.
  auto held = std::ranges::find_if(waiting.rbegin(), waiting.rend(), [](const Waiting& w) { return w.line.has_value(); });
  if (held == waiting.rend()) {
    send(event);
    return;
  }
  std::string line = hp::write_message(event);
  if (line.size() > hp::kMaxLineBytes || !may_hold(line.size())) {
    // Sent now it would overtake what the page was told before it; an event only tells what the
    // page can ask for again.
    std::fprintf(stderr, "[Shell] an event \"%s\" of %zu bytes for \"%s\" was dropped: it cannot be held\n",
                 event.event.c_str(), line.size(), event.label.c_str());
    return;
  }
  held_bytes_ += line.size();
  waiting.insert(held.base(), Waiting{0, 0, std::move(line)});
}

void HostProcess::send_line(std::string line, bool released) {
  line.push_back('\n');
  process_.write(line.data(), static_cast<qint64>(line.size()));
  const std::uint64_t begin = queued_total_;
  queued_total_ += line.size();
  if (released) released_.push_back({begin, queued_total_});
  const auto unread = static_cast<std::uint64_t>(process_.bytesToWrite());
  if (overflowing_ || unread - std::min(unread, unread_released()) <= kMaxUnsentBytes) return;
  overflowing_ = true;
  // Dropped from the loop, not from inside the window manager's call that sent this.
  QTimer::singleShot(0, this, [this] {
    lose("it does not read what the program sends: more than " + std::to_string(kMaxUnsentBytes) + " bytes unsent");
  });
}

std::uint64_t HostProcess::unread_released() {
  const std::uint64_t taken = queued_total_ - static_cast<std::uint64_t>(process_.bytesToWrite());
  while (!released_.empty() && released_.front().end <= taken) released_.pop_front();
  std::uint64_t unread = 0;
  for (const Span& span : released_) unread += span.end - std::max(span.begin, taken);
  return unread;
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
  const bool first = slot == waiting.begin();
  auto [line, built] = answer_line(reply, first);
  // What was built is what the allocator keeps, however short the line that goes instead.
  bytes_since_trim_ += built;
  if (first) {
    --waiting_requests_;
    waiting_bytes_ -= slot->bytes;
    waiting.pop_front();
    send_line(std::move(line));
    release_held(waiting);
  } else {
    held_bytes_ += line.size();
    slot->line = std::move(line);
  }
  if (waiting.empty()) waiting_.erase(page);
  if (waiting_requests_ != 0 || bytes_since_trim_ < kTrimAfterBytes) return;
  bytes_since_trim_ = 0;
  trim_due_ = true;
  trim_when_sent();
}

std::pair<std::string, std::size_t> HostProcess::answer_line(const hp::Reply& reply, bool first_of_page) {
  std::string line = hp::write_message(reply);
  const std::size_t built = line.size();
  std::string error;
  if (line.size() > hp::kMaxLineBytes) {
    error = "answer too large: " + std::to_string(line.size()) + " bytes, at most " + std::to_string(hp::kMaxLineBytes);
  } else if (!first_of_page && !may_hold(line.size())) {
    error = "answer refused: the answers waiting for earlier ones would pass " + std::to_string(kMaxHeldBytes) + " bytes";
  } else {
    return {std::move(line), built};
  }
  return {hp::write_message(hp::Reply{reply.label, reply.id, false, error, reply.instance}), built};
}

// The held lines, and those released that the host has not read yet, stay within the bound: so
// releasing them can never take the host past the bound of what it leaves unread.
bool HostProcess::may_hold(std::size_t bytes) { return held_bytes_ + unread_released() + bytes <= kMaxHeldBytes; }

void HostProcess::release_held(std::deque<Waiting>& waiting) {
  while (!waiting.empty() && waiting.front().line) {
    Waiting done = std::move(waiting.front());
    waiting.pop_front();
    if (done.request != 0) {
      --waiting_requests_;
      waiting_bytes_ -= done.bytes;
    }
    held_bytes_ -= done.line->size();
    send_line(std::move(*done.line), /*released=*/true);
  }
}

void HostProcess::trim_when_sent() {
  // The answers' lines are copied into the output buffer, and freed only as the host reads them.
  if (!trim_due_ || process_.bytesToWrite() != 0) return;
  trim_due_ = false;
  // Once the answer on its way here has been freed too.
  QTimer::singleShot(0, [] { give_back_free_heap(); });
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
  if (static_cast<std::size_t>(buffer_.size()) > hp::kMaxRequestLineBytes) lose("it sent a line that never ends");
}

void HostProcess::lose(const std::string& reason) {
  if (done_) return;
  done_ = true;
  if (process_.state() != QProcess::NotRunning) process_.kill();
  callbacks_.on_lost(reason);
}

}  // namespace tavelin::qt
