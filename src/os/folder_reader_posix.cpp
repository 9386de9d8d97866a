/*
 * Lists a folder with opendir and readdir. The Listing that the reader owns keeps the folder's
 * path, to build full paths, and a count of read failures in a row. Each `next` goes on along the
 * same directory stream.
 */
#include <dirent.h>

#include <cerrno>
#include <cstring>

#include "os/folder_reader.h"
#include "os/paths.h"

namespace tavelin {
namespace {

constexpr int kFailuresInARowLimit = 16;

struct DirCloser {
  void operator()(DIR* dir) const { ::closedir(dir); }
};

}  // namespace

struct FolderReader::Listing {
  std::filesystem::path folder;
  std::unique_ptr<DIR, DirCloser> dir;
  int failures_in_a_row = 0;
};

FolderReader::FolderReader(std::unique_ptr<Listing> listing) : listing_(std::move(listing)) {}
FolderReader::FolderReader(FolderReader&&) noexcept = default;
FolderReader& FolderReader::operator=(FolderReader&&) noexcept = default;
FolderReader::~FolderReader() = default;

Result<FolderReader> FolderReader::open(const std::filesystem::path& folder) {
  std::unique_ptr<DIR, DirCloser> dir(::opendir(folder.c_str()));
  if (!dir) return failure(os_error_text(errno));
  return FolderReader(std::make_unique<Listing>(Listing{folder, std::move(dir), 0}));
}

std::optional<Result<std::filesystem::path>> FolderReader::next() {
  while (listing_->failures_in_a_row < kFailuresInARowLimit) {
    // readdir gives null both at the end and on failure, so errno is cleared first to tell the two
    // apart.
    errno = 0;
    const dirent* entry = ::readdir(listing_->dir.get());
    if (entry == nullptr && errno == 0) return std::nullopt;
    if (entry == nullptr) {
      ++listing_->failures_in_a_row;
      return Result<std::filesystem::path>(failure(os_error_text(errno)));
    }
    // Any entry read, even "." or "..", resets the count. Only 16 failures in a row end the
    // listing, after which `next` gives nothing.
    listing_->failures_in_a_row = 0;
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    return Result<std::filesystem::path>(listing_->folder / entry->d_name);
  }
  return std::nullopt;
}

}  // namespace tavelin
