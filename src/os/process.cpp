/*
 * Moves and destruction of ChildProcess, shared by both systems: a moved-from holder is left empty
 * (id 0, no handle, marked reaped), so its later release does nothing, and move assignment
 * releases the old child first.
 */
#include "os/process.h"

#include <utility>

namespace tavelin {

ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : id_(std::exchange(other.id_, 0)),
      handle_(std::exchange(other.handle_, nullptr)),
      reaped_(std::exchange(other.reaped_, true)) {}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
  if (this != &other) {
    release();
    id_ = std::exchange(other.id_, 0);
    handle_ = std::exchange(other.handle_, nullptr);
    reaped_ = std::exchange(other.reaped_, true);
  }
  return *this;
}

ChildProcess::~ChildProcess() { release(); }

}  // namespace tavelin
