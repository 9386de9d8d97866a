/*
 * Turns a page's "options" object into a WindowDefinition. OptionsReader reads each optional field
 * only when it is present and of the expected JSON type, check_label limits the label to a plain
 * name, and own_page narrows "url" to a path inside the application's assets. Every failure
 * becomes the rejection text for the "options" argument.
 */
#include "pages/window_options.h"

#include <string>

#include "pages/plain_name.h"

namespace tavelin {
namespace {

constexpr std::string_view kOptions = "options";

// Reads one optional field into `out`, which keeps its default when the field is absent.
class OptionsReader {
 public:
  OptionsReader(const CommandArgs& args, const Json& options) : args_(args), options_(options) {}

  Status text(std::string_view field, std::string& out) const {
    return read(field, &Json::is_string, "a string", out);
  }
  Status flag(std::string_view field, bool& out) const {
    return read(field, &Json::is_boolean, "a boolean", out);
  }
  // Sizes are positive numbers of logical pixels.
  Status size(std::string_view field, double& out) const {
    // size first reads like any number field, then rejects zero and negatives: a width of -5 gives
    // "expected a positive size". A rejected value has already been written to out, but the caller
    // discards the whole window on any failure.
    if (auto read_status = read(field, &Json::is_number, "f64", out); !read_status) {
      return read_status;
    }
    if (out > 0) return {};
    return failure(args_.rejection(kOptions, "field `" + std::string(field) + "`: invalid value: " +
                                                 describe_json_value(options_.at(field)) +
                                                 ", expected a positive size"));
  }
  // Presence is checked first because read treats an absent field as success; that way a missing
  // label gives "missing field" and a present non-string label gets read's type error.
  Result<std::string> required_text(std::string_view field) const {
    if (!options_.contains(field)) {
      return failure(args_.rejection(kOptions, "missing field `" + std::string(field) + "`"));
    }
    std::string value;
    if (auto read_status = text(field, value); !read_status) return failure(read_status.error());
    return value;
  }

 private:
  template <class T>
  Status read(std::string_view field, bool (Json::*has_type)() const noexcept,
              std::string_view wanted, T& out) const {
    // An absent field leaves out at its default and succeeds; a present field of the wrong type is
    // rejected with its name and the wanted type; otherwise it is converted with get<T>.
    const auto found = options_.find(field);
    if (found == options_.end()) return {};
    if (!((*found).*has_type)()) {
      return failure(args_.rejection(
          kOptions, "field `" + std::string(field) + "`: " + invalid_type_text(*found, wanted)));
    }
    out = found->get<T>();
    return {};
  }

  const CommandArgs& args_;
  const Json& options_;
};

Status check_label(const CommandArgs& args, const std::string& label) {
  if (is_plain_name(label)) return {};
  return failure(args.rejection(kOptions,
                                "window labels must not be empty and may hold only "
                                "letters, digits, `-`, `/`, `:` and `_`"));
}

// A page may open only the application's own pages: a path inside its assets, never an address
// with a scheme ("https:", "javascript:", "data:"), a host ("//host") or a backslash, which
// browsers read as a slash.
Result<std::string> own_page(const CommandArgs& args, std::string url) {
  // The first of ':', '/', '?' or '#' decides: only a colon before any slash, query or fragment
  // counts as a scheme. "javascript:x" is refused, while "pages/a:b.html" passes because '/' comes
  // first.
  const auto scheme_end = url.find_first_of(":/?#");
  const bool has_scheme = scheme_end != std::string::npos && url[scheme_end] == ':';
  if (has_scheme || url.starts_with("//") || url.find('\\') != std::string::npos) {
    return failure(args.rejection(
        kOptions, "a window may show only the application's own pages, not `" + url + "`"));
  }
  // "//host" was refused above, so at most one leading slash is removed here: "/about.html"
  // becomes "about.html", and "" or "/" becomes "index.html".
  if (url.starts_with('/')) url.erase(0, 1);
  return url.empty() ? std::string("index.html") : url;
}

}  // namespace

Result<WindowDefinition> window_definition_from_options(const CommandArgs& args) {
  auto options = args.map(kOptions);
  if (!options) return failure(options.error());
  const OptionsReader reader(args, **options);

  WindowDefinition window;
  // These two values are fixed whatever the options say.
  window.create_at_start = false;
  window.visible = true;
  auto label = reader.required_text("label");
  if (!label) return failure(label.error());
  window.label = std::move(*label);
  if (auto status = check_label(args, window.label); !status) return failure(status.error());

  std::string url;
  // All seven reads run while the list is built; the loop then returns the first failure in this
  // order.
  for (const Status& status :
       {reader.text("url", url), reader.text("title", window.title),
        reader.size("width", window.width), reader.size("height", window.height),
        reader.flag("center", window.center), reader.flag("resizable", window.resizable),
        reader.text("parent", window.parent)}) {
    if (!status) return failure(status.error());
  }
  // When "url" is absent, url is still empty here, so the window shows "index.html".
  auto page = own_page(args, std::move(url));
  if (!page) return failure(page.error());
  window.page = std::move(*page);
  return window;
}

}  // namespace tavelin
