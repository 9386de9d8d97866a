/*
 * Loads, holds and saves key-value stores, each kept as one JSON object per file.
 * JsonStorePlugin::open returns the cached store for a file name or calls load. load clears
 * abandoned temporaries, treats an absent path as an empty store, reads the text, and parses it
 * with parse_store, which records member names repeated inside each entry's object value. A file
 * that parses to something other than an object is renamed aside, and an empty store takes its
 * place. JsonStore guards its entries and repeated names with entries_mutex_; save takes
 * save_mutex_ first, copies the text under entries_mutex_, then writes.
 */
#include "shell/json_store.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <system_error>

#include "os/atomic_file.h"
#include "os/path_text.h"
#include "os/paths.h"

namespace tavelin {
namespace fs = std::filesystem;

namespace {

// Builds failure text as verb, UTF-8 path and the system's wording of the error, e.g. "cannot read
// <path>: <reason>".
std::string describe(std::string_view what, const fs::path& path, const std::error_code& error) {
  return std::string(what) + " " + path_to_utf8(path) + ": " + os_error_text(error);
}

std::error_code errno_code() { return std::error_code(errno, std::generic_category()); }

// Reads the whole file as raw bytes; a failed open and a bad stream after copying both report the
// current errno.
Result<std::string> read_file(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return failure(describe("cannot read", file, errno_code()));
  std::ostringstream content;
  content << in.rdbuf();
  if (in.bad()) return failure(describe("cannot read", file, errno_code()));
  return content.str();
}

Status move_aside(const fs::path& file) {
  const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(
                          std::chrono::system_clock::now().time_since_epoch())
                          .count();
  fs::path aside = file;
  // The suffix is milliseconds since the epoch, so a later bad file of the same name gets a
  // different aside name unless both fall in the same millisecond.
  aside += ".corrupt-" + std::to_string(millis);
  std::error_code error;
  fs::rename(file, aside, error);
  // A failed rename makes load fail, so the unreadable file is never replaced by an empty store.
  if (error) return failure(describe("cannot move aside", file, error));
  std::fprintf(stderr, "[Store] %s is not a JSON object; kept as %s, starting empty\n",
               path_to_utf8(file).c_str(), path_to_utf8(aside).c_str());
  return {};
}

struct ParsedStore {
  Json value;
  RepeatedMembers repeated;
};

// The parser keeps one of two members with the same name; a reader that must refuse such an
// object learns of it here, since it sees the entry only after parsing.
ParsedStore parse_store(const std::string& text) {
  // One Level per open object or array; names gathers the member names seen at that level, so a
  // second insert of the same name is caught.
  struct Level {
    bool object = false;
    std::set<std::string> names;
  };
  std::vector<Level> open;
  std::string entry;
  ParsedStore parsed;
  const Json::parser_callback_t note = [&](int, Json::parse_event_t event, Json& value) {
    switch (event) {
      case Json::parse_event_t::object_start:
      case Json::parse_event_t::array_start:
        open.push_back({event == Json::parse_event_t::object_start, {}});
        break;
      case Json::parse_event_t::object_end:
      case Json::parse_event_t::array_end:
        if (!open.empty()) open.pop_back();
        break;
      case Json::parse_event_t::key: {
        auto name = value.get<std::string>();
        // Depth 1 is the top-level object, whose keys are entry names; at depth 2 a name already
        // in names is a repeated member of the current entry. Example: {"a":{"x":1,"x":2}} gives
        // repeated["a"] = {"x"}.
        if (open.size() == 1) {
          parsed.repeated.erase(name);  // a later entry of that name replaces the earlier one
          entry = std::move(name);
        } else if (open.size() == 2 && !open.back().names.insert(name).second) {
          parsed.repeated[entry].insert(std::move(name));
        }
        break;
      }
      default:
        break;
    }
    // Returning true keeps every value, so the callback only observes and the parse result is
    // unchanged.
    return true;
  };
  // With exceptions off, malformed text yields a discarded value, which is not an object, so load
  // moves such a file aside.
  parsed.value = Json::parse(text, note, /*allow_exceptions=*/false);
  return parsed;
}

}  // namespace

JsonStore::JsonStore(fs::path file, Json::object_t entries, RepeatedMembers repeated)
    : file_(std::move(file)), entries_(std::move(entries)), repeated_(std::move(repeated)) {}

std::set<std::string> JsonStore::repeated_members(std::string_view key) const {
  std::lock_guard lock(entries_mutex_);
  const auto found = repeated_.find(key);
  // Returns a copy taken under the lock; an unknown key gives an empty set.
  return found == repeated_.end() ? std::set<std::string>{} : found->second;
}

std::optional<Json> JsonStore::get(std::string_view key) const {
  std::lock_guard lock(entries_mutex_);
  const auto found = entries_.find(std::string(key));
  if (found == entries_.end()) return std::nullopt;
  return found->second;
}

std::vector<std::optional<Json>> JsonStore::get_all(
    const std::vector<std::string_view>& keys) const {
  std::lock_guard lock(entries_mutex_);
  std::vector<std::optional<Json>> values;
  for (const auto key : keys) {
    const auto found = entries_.find(std::string(key));
    values.push_back(found == entries_.end() ? std::nullopt : std::optional<Json>(found->second));
  }
  return values;
}

void JsonStore::set(std::string key, Json value) {
  std::lock_guard lock(entries_mutex_);
  // Setting an entry anew drops its repeated-name record, because the new value did not come from
  // the file text.
  repeated_.erase(key);
  entries_[std::move(key)] = std::move(value);
}

void JsonStore::set_all(std::vector<std::pair<std::string, Json>> entries) {
  std::lock_guard lock(entries_mutex_);
  for (auto& [key, value] : entries) {
    repeated_.erase(key);
    entries_[std::move(key)] = std::move(value);
  }
}

Status JsonStore::save() {
  std::lock_guard save_lock(save_mutex_);
  std::string text;
  {
    std::lock_guard lock(entries_mutex_);
    // Only serialization runs under entries_mutex_, so readers and setters wait for no disk write;
    // save_mutex_ stays held across the write, so two saves finish one after the other.
    text = dump_pretty(Json(entries_));
  }
  return replace_file_atomically(file_, text);
}

JsonStorePlugin::JsonStorePlugin(fs::path data_folder) : data_folder_(std::move(data_folder)) {}

Result<std::shared_ptr<JsonStore>> JsonStorePlugin::open(std::string_view file_name) {
  std::lock_guard lock(mutex_);
  // A second open of the same name returns the same shared store, so every holder sees one set of
  // entries.
  if (const auto found = open_.find(file_name); found != open_.end()) return found->second;
  auto loaded = load(data_folder_ / file_name);
  // A failure is not cached, so a later open of that name tries the load again.
  if (!loaded) return loaded;
  open_.emplace(std::string(file_name), *loaded);
  return loaded;
}

Result<std::shared_ptr<JsonStore>> JsonStorePlugin::load(const fs::path& file) {
  remove_abandoned_temporaries(file);
  std::error_code error;
  const auto status = fs::status(file, error);
  // A path that cannot exist holds nothing yet; saving into it reports the trouble.
  const bool cannot_exist = error == std::errc::no_such_file_or_directory ||
                            error == std::errc::not_a_directory;
  // Any other status error fails the open.
  if (error && !cannot_exist) {
    return failure(describe("cannot read", file, error));
  }
  // An absent file gives an empty store; its first save creates the file.
  if (!fs::exists(status)) return std::make_shared<JsonStore>(file, Json::object_t{});
  if (fs::is_directory(status)) {
    return failure(describe("cannot read", file, std::make_error_code(std::errc::is_a_directory)));
  }

  auto text = read_file(file);
  if (!text) return failure(text.error());
  auto parsed = parse_store(*text);
  if (!parsed.value.is_object()) {
    // Failing every open instead would lose every setting saved from now on.
    if (auto moved = move_aside(file); !moved) return failure(moved.error());
    return std::make_shared<JsonStore>(file, Json::object_t{});
  }
  // The top-level object becomes the entry map, and the repeated names found while parsing go with
  // it.
  return std::make_shared<JsonStore>(file, parsed.value.get<Json::object_t>(),
                                     std::move(parsed.repeated));
}

}  // namespace tavelin
