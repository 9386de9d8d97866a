#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "os/result.h"
#include "shell/json_text.h"

namespace tavelin {

// Member names repeated inside an entry's object value, by entry.
using RepeatedMembers = std::map<std::string, std::set<std::string>, std::less<>>;

// One JSON file of key-value pairs, kept in memory and written whole on `save`. Every method is
// safe from any thread; a handle is a shared pointer, so giving it back is dropping it.
class JsonStore {
 public:
  // `repeated` gives, for each entry whose value in the file was an object naming a member more
  // than once, those member names.
  JsonStore(std::filesystem::path file, Json::object_t entries, RepeatedMembers repeated = {});

  std::optional<Json> get(std::string_view key) const;
  // Several keys read under one lock, so they come from the same moment.
  std::vector<std::optional<Json>> get_all(const std::vector<std::string_view>& keys) const;
  // The names that this entry's object value named more than once in the file, of which `get`
  // gives only the last value. Empty once the entry has been set anew.
  std::set<std::string> repeated_members(std::string_view key) const;
  void set(std::string key, Json value);
  // Several keys replaced under one lock, so no reader or saver sees half of them.
  void set_all(std::vector<std::pair<std::string, Json>> entries);

  // Writes the whole store now, replacing the file atomically (os/atomic_file.h): a crash leaves
  // the old file or the new one; the file's mode and a link to it are kept, and a file without
  // its owner's write bit is refused.
  Status save();

  const std::filesystem::path& file() const { return file_; }

 private:
  const std::filesystem::path file_;
  mutable std::mutex entries_mutex_;
  Json::object_t entries_;
  RepeatedMembers repeated_;
  std::mutex save_mutex_;  // orders whole saves; taken before entries_mutex_, never after
};

// The store plug-in: hands out the one open store of each file name in the data folder.
class JsonStorePlugin {
 public:
  explicit JsonStorePlugin(std::filesystem::path data_folder);

  // The store already open for `file_name`, else the file loaded (an absent file is an empty
  // store). A file that is not a JSON object is moved aside and the store starts empty. Loading
  // first removes the temporary files that killed saves of this file left behind.
  Result<std::shared_ptr<JsonStore>> open(std::string_view file_name);

  const std::filesystem::path& data_folder() const { return data_folder_; }

 private:
  Result<std::shared_ptr<JsonStore>> load(const std::filesystem::path& file);

  const std::filesystem::path data_folder_;
  std::mutex mutex_;
  std::map<std::string, std::shared_ptr<JsonStore>, std::less<>> open_;
};

}  // namespace tavelin
