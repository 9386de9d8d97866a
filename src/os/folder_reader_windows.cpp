/*
 * Lists a folder through std::filesystem::directory_iterator, held in a Listing. `next` hands out
 * the current entry's full path, then moves the iterator on.
 */
#include <system_error>

#include "os/folder_reader.h"
#include "os/paths.h"

namespace tavelin {

// The standard listing: on Windows an entry's trouble ends the listing, as FindNextFileW gives
// no way past it.
struct FolderReader::Listing {
  std::filesystem::directory_iterator entries;
};

FolderReader::FolderReader(std::unique_ptr<Listing> listing) : listing_(std::move(listing)) {}
FolderReader::FolderReader(FolderReader&&) noexcept = default;
FolderReader& FolderReader::operator=(FolderReader&&) noexcept = default;
FolderReader::~FolderReader() = default;

Result<FolderReader> FolderReader::open(const std::filesystem::path& folder) {
  std::error_code error;
  std::filesystem::directory_iterator entries(folder, error);
  if (error) return failure(os_error_text(error.value()));
  return FolderReader(std::make_unique<Listing>(Listing{std::move(entries)}));
}

std::optional<Result<std::filesystem::path>> FolderReader::next() {
  auto& entries = listing_->entries;
  // A default-made iterator is the end one.
  if (entries == std::filesystem::directory_iterator()) return std::nullopt;
  // The path is taken before incrementing, because the iterator then refers to the next entry.
  Result<std::filesystem::path> path = entries->path();
  std::error_code error;
  // The error of the increment is dropped; the path taken above is still returned.
  entries.increment(error);
  return path;
}

}  // namespace tavelin
