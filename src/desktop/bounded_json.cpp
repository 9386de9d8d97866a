#include "desktop/bounded_json.h"

#include <charconv>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

namespace tavelin::bounded_json {
namespace {

// The library's reading events for single values, each handed on as one value to `put` of
// `Reader`, and its error event, which stops the reading.
template <class Reader>
class ValueEvents {
 public:
  bool null() { return reader().put(Json()); }
  bool boolean(bool value) { return reader().put(Json(value)); }
  bool number_integer(Json::number_integer_t value) { return reader().put(Json(value)); }
  bool number_unsigned(Json::number_unsigned_t value) { return reader().put(Json(value)); }
  bool number_float(Json::number_float_t value, const std::string&) { return reader().put(Json(value)); }
  bool string(std::string& value) { return reader().put(Json(std::move(value))); }
  bool binary(Json::binary_t& value) { return reader().put(Json::binary(std::move(value))); }
  bool parse_error(std::size_t, const std::string&, const Json::exception&) { return false; }

 private:
  Reader& reader() { return static_cast<Reader&>(*this); }
};

// Builds the value from the library's reading events, as its own reader does, but counts the
// levels and leaves out whatever lies below the bound.
class BoundedBuilder : public ValueEvents<BoundedBuilder> {
 public:
  BoundedBuilder(std::size_t max_depth, std::size_t max_values) : max_depth_(max_depth), max_values_(max_values) {}

  bool start_object(std::size_t) { return open(Json::object()); }
  bool start_array(std::size_t) { return open(Json::array()); }
  bool end_object() { return close(); }
  bool end_array() { return close(); }
  bool key(std::string& name) {
    if (!skipping()) key_ = std::move(name);
    return true;
  }

  BoundedValue result() && { return {std::move(root_), too_deep_, false}; }
  bool too_many() const { return values_ > max_values_; }

  bool put(Json value) {
    if (!count()) return false;
    if (!skipping()) place(std::move(value));
    return true;
  }

 private:
  bool skipping() const { return depth_ > max_depth_; }

  // Counts one more value; false stops the reading.
  bool count() { return ++values_ <= max_values_; }

  // Adds a value to the open container (or makes it the whole value) and gives where it went.
  Json* place(Json value) {
    if (open_.empty()) {
      root_ = std::move(value);
      return &root_;
    }
    Json& container = *open_.back();
    if (container.is_array()) {
      container.push_back(std::move(value));
      return &container.back();
    }
    return &(container[key_] = std::move(value));
  }

  bool open(Json container) {
    if (!count()) return false;
    ++depth_;
    if (skipping()) {
      too_deep_ = true;
      return true;
    }
    // The container's place in its parent stays put while it is open: only the innermost open
    // container grows.
    open_.push_back(place(std::move(container)));
    return true;
  }

  bool close() {
    if (!skipping()) open_.pop_back();
    --depth_;
    return true;
  }

  const std::size_t max_depth_;
  const std::size_t max_values_;
  std::size_t depth_ = 0;
  std::size_t values_ = 0;
  bool too_deep_ = false;
  Json root_;
  std::vector<Json*> open_;
  std::string key_;
};

// Keeps one scalar of the top level of an object and reads past everything else. Of a key given
// twice the last value counts, as in the value the full reader builds: an array or object there
// leaves no scalar.
class TopLevelScalar : public ValueEvents<TopLevelScalar> {
 public:
  explicit TopLevelScalar(std::string_view key) : key_(key) {}

  bool start_object(std::size_t) { return open(true); }
  bool start_array(std::size_t) { return open(false); }
  bool end_object() { return close(); }
  bool end_array() { return close(); }
  bool key(std::string& name) {
    wanted_ = depth_ == 1 && name == key_;
    return true;
  }

  Json found() && { return std::move(found_); }

  bool put(Json value) {
    if (wanted_ && depth_ == 1) found_ = std::move(value);
    wanted_ = false;
    return true;
  }

 private:
  bool open(bool object) {
    // Only an object has a top level of named values.
    if (depth_ == 0 && !object) return false;
    if (wanted_ && depth_ == 1) found_ = Json();
    wanted_ = false;
    ++depth_;
    return true;
  }
  bool close() {
    --depth_;
    return true;
  }

  const std::string_view key_;
  std::size_t depth_ = 0;
  bool wanted_ = false;
  Json found_;
};

// The code unit of a "\uXXXX" escape that starts at `at`, if one does.
std::optional<unsigned> escaped_unit(const std::string& text, std::size_t at) {
  if (at + 6 > text.size() || text[at] != '\\' || text[at + 1] != 'u') return std::nullopt;
  unsigned unit = 0;
  const char* digits = text.data() + at + 2;
  auto [end, error] = std::from_chars(digits, digits + 4, unit, 16);
  if (error != std::errc() || end != digits + 4) return std::nullopt;
  return unit;
}

bool is_high_surrogate(unsigned unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool is_low_surrogate(unsigned unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

}  // namespace

BoundedValue parse_bounded(std::string_view text, std::size_t max_depth, std::size_t max_values) {
  BoundedBuilder builder(max_depth, max_values);
  if (!Json::sax_parse(text, &builder)) return {Json(Json::value_t::discarded), false, builder.too_many()};
  return std::move(builder).result();
}

Json top_level_scalar(std::string_view text, std::string_view key) {
  TopLevelScalar reader(key);
  if (!Json::sax_parse(text, &reader)) return Json();
  return std::move(reader).found();
}

void replace_lone_surrogates(std::string& text) {
  bool in_string = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '"') {
      in_string = !in_string;
      continue;
    }
    if (!in_string || text[i] != '\\') continue;
    const std::optional<unsigned> unit = escaped_unit(text, i);
    if (!unit) {
      ++i;  // another escape: the character after the backslash is not the string's end
      continue;
    }
    if (is_high_surrogate(*unit)) {
      const std::optional<unsigned> next = escaped_unit(text, i + 6);
      if (next && is_low_surrogate(*next)) {
        i += 11;
        continue;
      }
    }
    if (is_high_surrogate(*unit) || is_low_surrogate(*unit)) text.replace(i, 6, "\\ufffd");
    i += 5;
  }
}

}  // namespace tavelin::bounded_json
