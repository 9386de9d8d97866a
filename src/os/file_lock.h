#pragma once

#include <cstdint>
#include <filesystem>

#include "os/result.h"

namespace tavelin {

// An exclusive lock on a file, held while this lives. Taking it waits for whoever holds it.
class FileLock {
 public:
  // Makes the file (for its owner alone) if it is missing; never follows a link.
  static Result<FileLock> take(const std::filesystem::path& file);

  FileLock(FileLock&& other) noexcept;
  FileLock& operator=(FileLock&&) = delete;
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  ~FileLock();

 private:
  explicit FileLock(std::intptr_t handle) : handle_(handle) {}
  std::intptr_t handle_ = -1;
};

}  // namespace tavelin
