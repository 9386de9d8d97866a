/*
 * Windows replacement: the bytes go to the temporary named by atomic_temporary_path, opened
 * write-through with no sharing, and are flushed with FlushFileBuffers. MoveFileExW then replaces
 * the target, also write-through. Every failure after the temporary is created deletes it, and
 * error codes from GetLastError become text with the file's UTF-8 path.
 */
#include <windows.h>

#include <string>
#include <system_error>

#include "os/atomic_file.h"
#include "os/path_text.h"
#include "os/paths.h"

namespace tavelin {
namespace fs = std::filesystem;

namespace {

std::string describe(std::string_view what, const fs::path& path, DWORD error) {
  return std::string(what) + " " + path_to_utf8(path) + ": " +
         os_error_text(static_cast<int>(error));
}

class FileHandle {
 public:
  explicit FileHandle(HANDLE handle) : handle_(handle) {}
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  ~FileHandle() { close(); }
  bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
  HANDLE get() const { return handle_; }
  // Resets the handle so the destructor does not close it again; the result tells whether
  // CloseHandle succeeded.
  bool close() {
    if (!valid()) return true;
    const bool closed = ::CloseHandle(handle_) != 0;
    handle_ = INVALID_HANDLE_VALUE;
    return closed;
  }

 private:
  HANDLE handle_;
};

// Nothing when every byte went out, else the system's error code.
std::optional<DWORD> write_all(HANDLE file, std::string_view bytes) {
  while (!bytes.empty()) {
    // WriteFile takes a DWORD count, so writes go in pieces of at most 1 GiB: 3.5 GiB goes out as
    // 1, 1, 1 and 0.5 GiB, each advanced by what was actually written.
    const auto chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
    DWORD written = 0;
    if (!::WriteFile(file, bytes.data(), chunk, &written, nullptr)) return ::GetLastError();
    bytes.remove_prefix(written);
  }
  return std::nullopt;
}

bool is_read_only(const fs::path& file) {
  const DWORD attributes = ::GetFileAttributesW(file.c_str());
  // A missing file gives INVALID_FILE_ATTRIBUTES and counts as writable, so a new target is
  // allowed.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0;
}

}  // namespace

Status replace_file_atomically(const fs::path& target, std::string_view bytes,
                               const AtomicFileOptions& options) {
  const fs::path folder = target.parent_path();
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) {
    return failure("cannot create folder " + path_to_utf8(folder) + ": " + os_error_text(error));
  }
  // A rename would replace a file the user made read-only.
  if (options.refuse_read_only && is_read_only(target)) {
    return failure(describe("cannot write", target, ERROR_ACCESS_DENIED));
  }

  const fs::path temporary = atomic_temporary_path(target, ::GetCurrentProcessId());
  // Share mode 0 keeps other openers out while writing; CREATE_ALWAYS truncates a leftover
  // temporary of the same name.
  FileHandle file(::CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL | FILE_FLAG_WRITE_THROUGH, nullptr));
  if (!file.valid()) return failure(describe("cannot create", temporary, ::GetLastError()));

  auto fail = [&](std::string_view what, DWORD code) {
    file.close();
    ::DeleteFileW(temporary.c_str());
    return failure(describe(what, temporary, code));
  };
  if (auto code = write_all(file.get(), bytes)) return fail("cannot write", *code);
  if (!::FlushFileBuffers(file.get())) return fail("cannot flush", ::GetLastError());
  if (!file.close()) return fail("cannot close", ::GetLastError());
  if (!::MoveFileExW(temporary.c_str(), target.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    // The code is read before DeleteFileW, which would set its own.
    const DWORD code = ::GetLastError();
    ::DeleteFileW(temporary.c_str());
    return failure(describe("cannot replace", target, code));
  }
  return {};
}

}  // namespace tavelin
