// The window a page asks for: its definition from the page's options and what is refused.
#include "pages/window_options.h"

#include <gtest/gtest.h>

namespace tavelin::testing {
namespace {

// Wraps the options as the "options" field of a create_webview_window call, as a page's invoke
// payload carries them.
Result<WindowDefinition> from_options(const Json& options) {
  const InvokePayload payload = Json{{"options", options}};
  return window_definition_from_options(CommandArgs("create_webview_window", payload));
}

// Every refusal names the argument and the command before giving its reason.
std::string refusal(const std::string& reason) {
  return "invalid args `options` for command `create_webview_window`: " + reason;
}

// Every option is set, yet visible still comes out true and create_at_start false.
TEST(WindowOptions, TheSettingsWindowAsTheMainPageAsksForIt) {
  const auto window = from_options({{"label", "settings"},
                                    {"url", "settings.html"},
                                    {"title", "Einstellungen"},
                                    {"width", 500},
                                    {"height", 420},
                                    {"center", true},
                                    {"resizable", false},
                                    {"parent", "main"}});
  ASSERT_TRUE(window) << window.error();
  EXPECT_EQ(window->label, "settings");
  EXPECT_EQ(window->page, "settings.html");
  EXPECT_EQ(window->title, "Einstellungen");
  EXPECT_EQ(window->width, 500.0);
  EXPECT_EQ(window->height, 420.0);
  EXPECT_TRUE(window->center);
  EXPECT_FALSE(window->resizable);
  EXPECT_EQ(window->parent, "main");
  EXPECT_TRUE(window->visible);
  EXPECT_FALSE(window->create_at_start);
}

TEST(WindowOptions, AbsentOptionsKeepTheirDefaultsAndUnknownOnesAreIgnored) {
  // visible is not read: false is given, yet the window comes out visible. Absent options default
  // to index.html, an empty title and parent, height 600, no centring and resizable, and width
  // keeps its fraction.
  const auto window = from_options({{"label", "extra"}, {"visible", false}, {"width", 640.5}});
  ASSERT_TRUE(window) << window.error();
  EXPECT_EQ(window->page, "index.html");
  EXPECT_EQ(window->title, "");
  EXPECT_EQ(window->width, 640.5);
  EXPECT_EQ(window->height, 600.0);
  EXPECT_FALSE(window->center);
  EXPECT_TRUE(window->resizable);
  EXPECT_EQ(window->parent, "");
  EXPECT_TRUE(window->visible);
}

// The url becomes the page with one leading slash dropped, and an empty url becomes index.html. A
// colon inside the query does not count as a scheme.
TEST(WindowOptions, PagesAreOwnAssetPaths) {
  const std::pair<std::string, std::string> accepted[] = {
      {"settings.html", "settings.html"},
      {"/settings.html", "settings.html"},
      {"", "index.html"},
      {"pages/a.html?x=1:2#y", "pages/a.html?x=1:2#y"},
  };
  for (const auto& [url, page] : accepted) {
    const auto window = from_options({{"label", "w"}, {"url", url}});
    ASSERT_TRUE(window) << url << ": " << window.error();
    EXPECT_EQ(window->page, page) << url;
  }
  // Schemes, scheme-relative forms and backslash forms are each refused with the url quoted in the
  // message.
  for (const std::string url :
       {"https://example.com/", "javascript:alert(1)", "data:text/html,x", "file:///etc/passwd",
        "//example.com/x", "\\\\example.com\\x", "/\\example.com", "tavelin:settings.html"}) {
    EXPECT_EQ(
        from_options({{"label", "w"}, {"url", url}}),
        failure(refusal("a window may show only the application's own pages, not `" + url + "`")))
        << url;
  }
}

// "ä" is refused as well as a blank or an empty label. A wrong type is reported with the field's
// name, and a size of zero or below is refused as an invalid value.
TEST(WindowOptions, BadShapesAndValuesAreRefused) {
  const std::string bad_label = refusal(
      "window labels must not be empty and may hold only letters, digits, `-`, `/`, `:` "
      "and `_`");
  const std::pair<Json, std::string> cases[] = {
      {Json::object(), refusal("missing field `label`")},
      {{{"label", 7}}, refusal("field `label`: invalid type: integer `7`, expected a string")},
      {{{"label", ""}}, bad_label},
      {{{"label", "set tings"}}, bad_label},
      {{{"label", "ä"}}, bad_label},
      {{{"label", "w"}, {"url", 1}},
       refusal("field `url`: invalid type: integer `1`, expected a string")},
      {{{"label", "w"}, {"width", "500"}},
       refusal("field `width`: invalid type: string \"500\", expected f64")},
      {{{"label", "w"}, {"height", 0}},
       refusal("field `height`: invalid value: integer `0`, expected a positive size")},
      {{{"label", "w"}, {"width", -2.5}},
       refusal("field `width`: invalid value: floating point `-2.5`, expected a positive size")},
      {{{"label", "w"}, {"center", "yes"}},
       refusal("field `center`: invalid type: string \"yes\", expected a boolean")},
      {{{"label", "w"}, {"resizable", nullptr}},
       refusal("field `resizable`: invalid type: null, expected a boolean")},
      {{{"label", "w"}, {"parent", Json::array()}},
       refusal("field `parent`: invalid type: sequence, expected a string")},
  };
  for (const auto& [options, text] : cases) {
    // Results are compared whole, so the refusal text must match exactly. The options are printed
    // when it does not.
    EXPECT_EQ(from_options(options), failure(text)) << options.dump();
  }
  // Options that are not an object are refused before any field is read, with no field name in the
  // reason.
  EXPECT_EQ(from_options("settings"),
            failure(refusal("invalid type: string \"settings\", expected a map")));
}

}  // namespace
}  // namespace tavelin::testing
