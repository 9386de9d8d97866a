#pragma once

#include <filesystem>
#include <memory>
#include <optional>

#include "os/result.h"

namespace tavelin {

// The entries of one folder, read one at a time in the order the file system gives them,
// without "." and "..". An entry that cannot be read is reported as an error and the reading
// goes on with the next one.
class FolderReader {
 public:
  // Opens the listing; the system's error text when the folder cannot be listed.
  static Result<FolderReader> open(const std::filesystem::path& folder);

  FolderReader(FolderReader&&) noexcept;
  FolderReader& operator=(FolderReader&&) noexcept;
  ~FolderReader();

  // The next entry's full path, an error text for an entry that cannot be read, or nothing at
  // the end. After a run of failures in a row the listing ends, so a folder that fails for
  // good cannot keep its reader busy.
  std::optional<Result<std::filesystem::path>> next();

 private:
  struct Listing;
  explicit FolderReader(std::unique_ptr<Listing> listing);
  std::unique_ptr<Listing> listing_;
};

}  // namespace tavelin
