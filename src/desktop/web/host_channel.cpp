/*
 * Line channel between the host and its program. take_output moves the real standard output to a
 * fresh descriptor and redirects descriptor 1 to standard error. The constructor then reads
 * standard input without blocking, driven by the event loop. read_available drains all pending
 * input into buffer_, take_lines emits each complete line, and send writes one newline-terminated
 * line in full.
 */
#include "desktop/web/host_channel.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>

#include "desktop/host_protocol.h"

namespace tavelin::web {

int HostChannel::take_output() {
  // A program that went away must show up as a failed write, not as a signal that kills us.
  std::signal(SIGPIPE, SIG_IGN);
  // F_DUPFD_CLOEXEC takes the lowest free descriptor of 3 or above and marks it close-on-exec. It
  // gives -1 on failure, and send then reports every line as failed.
  const int out_fd = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
  ::dup2(STDERR_FILENO, STDOUT_FILENO);
  return out_fd;
}

HostChannel::HostChannel(int out_fd) : out_fd_(out_fd) {
  ::fcntl(STDIN_FILENO, F_SETFL, ::fcntl(STDIN_FILENO, F_GETFL) | O_NONBLOCK);
  notifier_ = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, [this] { read_available(); });
}

HostChannel::~HostChannel() {
  if (out_fd_ >= 0) ::close(out_fd_);
}

bool HostChannel::send(std::string_view line) {
  if (out_fd_ < 0) return false;
  std::string data(line);
  data.push_back('\n');
  std::size_t done = 0;
  while (done < data.size()) {
    ssize_t put = ::write(out_fd_, data.data() + done, data.size() - done);
    if (put < 0 && errno == EINTR) continue;
    // Zero bytes written, or a failure such as EPIPE, counts as the program gone.
    if (put <= 0) return false;
    done += static_cast<std::size_t>(put);
  }
  return true;
}

void HostChannel::read_available() {
  char chunk[65536];
  for (;;) {
    ssize_t got = ::read(STDIN_FILENO, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    // End of file or a read error: the notifier is disabled and closed is emitted.
    if (got <= 0) {
      notifier_->setEnabled(false);
      emit closed();
      return;
    }
    buffer_.append(chunk, static_cast<std::size_t>(got));
    take_lines();
  }
}

void HostChannel::take_lines() {
  std::size_t start = 0;
  for (std::size_t end; (end = buffer_.find('\n', start)) != std::string::npos; start = end + 1) {
    // The first newline after an overlong drop ends that line, and its tail is discarded, not
    // emitted.
    if (skipping_) {
      skipping_ = false;
      continue;
    }
    emit lineReceived(buffer_.substr(start, end - start));
  }
  // Only the unfinished tail stays, for the next read to complete.
  buffer_.erase(0, start);
  // A tail longer than kMaxLineBytes with no newline yet is dropped, and the rest of that line is
  // skipped once it ends.
  if (buffer_.size() > host_protocol::kMaxLineBytes) {
    std::fprintf(stderr, "[Host] dropped a message longer than %zu bytes\n", host_protocol::kMaxLineBytes);
    buffer_.clear();
    skipping_ = true;
  }
}

}  // namespace tavelin::web
