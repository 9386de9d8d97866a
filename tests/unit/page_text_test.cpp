#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "desktop/page_text.h"

namespace tavelin::host_protocol {
namespace {

std::string nested(std::size_t levels) { return std::string(levels, '[') + std::string(levels, ']'); }

std::string text_with_args(const std::string& args) { return R"({"id":1,"cmd":"plugin:path|join","args":)" + args + "}"; }

// The request as the program reads the line.
PageRequest read_back(const std::string& line) {
  HostReader reader;
  EXPECT_TRUE(reader.read(R"({"type":"hello","version":1})").has_value());
  auto message = reader.read(line);
  EXPECT_TRUE(message.has_value()) << (message ? "" : message.error().text);
  return message ? std::get<PageRequest>(*message) : PageRequest{};
}

TEST(PageText, PassesARequestOnAsTheWindowsOwn) {
  auto line = request_line("settings", 4, R"({"id":7,"cmd":"plugin:window|show","args":{"label":"main"},"label":"x"})");
  ASSERT_TRUE(line.has_value()) << line.error().error;
  PageRequest request = read_back(*line);
  EXPECT_EQ(request.label, "settings");
  EXPECT_EQ(request.instance, 4u);
  EXPECT_EQ(request.id, Json(7));
  EXPECT_EQ(request.cmd, "plugin:window|show");
  EXPECT_EQ(request.args, Json({{"label", "main"}}));

  auto without_args = request_line("main", 4, R"({"id":"a","cmd":"list_printers"})");
  ASSERT_TRUE(without_args.has_value());
  EXPECT_EQ(read_back(*without_args).args, Json::object());
}

// JSON.stringify writes a lone surrogate of a JavaScript string as an escape.
TEST(PageText, ALoneSurrogateArrivesAsTheReplacementCharacter) {
  struct Case {
    std::string name;
    std::string args;
    Json expected;
  };
  const std::vector<Case> cases = {
      {"a lone high surrogate", R"(["a\ud800b"])", {"a\xEF\xBF\xBD" "b"}},
      {"a lone low surrogate", R"(["\uDC00"])", {"\xEF\xBF\xBD"}},
      {"a high surrogate at the end", R"(["end\ud83d"])", {"end\xEF\xBF\xBD"}},
      {"two high surrogates", R"(["\ud83d\ud83d\ude00"])", {"\xEF\xBF\xBD\xF0\x9F\x98\x80"}},
      {"a high surrogate before another escape", R"(["\ud800\u0041"])", {"\xEF\xBF\xBD" "A"}},
      {"in a key", R"({"\ud800":1})", {{"\xEF\xBF\xBD", 1}}},
      {"a pair stays", R"(["\ud83d\ude00"])", {"\xF0\x9F\x98\x80"}},
      {"an escaped backslash is no escape", R"(["\\ud800","\"\ud800"])", {"\\ud800", "\"\xEF\xBF\xBD"}},
  };
  for (const Case& c : cases) {
    auto line = request_line("main", 4, text_with_args(c.args));
    ASSERT_TRUE(line.has_value()) << c.name << ": " << line.error().error;
    EXPECT_EQ(read_back(*line).args, c.expected) << c.name;
  }
}

TEST(PageText, RefusesWhatTheChannelCannotCarryWithAnAnswer) {
  struct Case {
    std::string name;
    std::string text;
    std::optional<std::string> error;  // none: passed on
  };
  const std::string too_deep = "request nested too deeply: more than 256 levels";
  // Numbers that JSON.stringify never writes but a page's script can: each "1E9," of the text
  // becomes "1000000000.0," in the line, 27 MB from 8 MiB.
  std::string grown = R"({"id":"g","cmd":"c","args":[1E9)";
  for (std::size_t i = 1; i < 2'000'000; ++i) grown += ",1E9";
  grown += "]}";
  // The object of the request is the first level.
  const std::vector<Case> cases = {
      {"at the nesting bound", text_with_args(nested(kMaxDepth - 1)), std::nullopt},
      {"one level deeper", text_with_args(nested(kMaxDepth)), too_deep},
      {"80,000 levels deep", text_with_args(nested(80'000)), too_deep},
      {"deep, with its id after the args", R"({"cmd":"c","args":)" + nested(80'000) + R"(,"id":1})", too_deep},
      {"8 MiB of numbers grown past the line", grown, "request too large: 26000074 bytes, at most 16777216"},
      {"a text longer than a line", text_with_args('"' + std::string(kMaxLineBytes, 'y') + '"'),
       "request too large: 16777259 bytes, at most 16777216"},
  };
  for (const Case& c : cases) {
    auto line = request_line("main", 4, c.text);
    if (!c.error) {
      EXPECT_TRUE(line.has_value()) << c.name << ": " << line.error().error;
      continue;
    }
    ASSERT_FALSE(line.has_value()) << c.name;
    EXPECT_EQ(line.error().error, *c.error) << c.name;
    EXPECT_EQ(line.error().id, c.text == grown ? Json("g") : Json(1)) << c.name;
  }
}

// The limit is on the line as written, whatever the text's own length.
TEST(PageText, ALineOfExactlyTheLimitPassesAndOneByteMoreIsRefused) {
  const std::size_t overhead = request_line("main", 4, text_with_args(R"("")"))->size();
  const std::string fits = text_with_args('"' + std::string(kMaxLineBytes - overhead, 'y') + '"');
  auto at_limit = request_line("main", 4, fits);
  ASSERT_TRUE(at_limit.has_value());
  EXPECT_EQ(at_limit->size(), kMaxLineBytes);

  auto over = request_line("main", 4, text_with_args('"' + std::string(kMaxLineBytes - overhead + 1, 'y') + '"'));
  ASSERT_FALSE(over.has_value());
  EXPECT_EQ(over.error().id, Json(1));
}

TEST(PageText, TextsWithoutAnIdAreRefusedWithNothingToAnswer) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"not JSON", "not json"},
      {"not an object", "[1]"},
      {"no id", R"({"cmd":"list_printers"})"},
      {"an id that is an object", R"({"id":{},"cmd":"list_printers"})"},
  };
  for (const auto& [name, text] : cases) {
    auto line = request_line("main", 4, text);
    ASSERT_FALSE(line.has_value()) << name;
    EXPECT_TRUE(line.error().id.is_null()) << name;
  }
  auto no_command = request_line("main", 4, R"({"id":3,"cmd":5})");
  ASSERT_FALSE(no_command.has_value());
  EXPECT_EQ(no_command.error().id, Json(3));
}

}  // namespace
}  // namespace tavelin::host_protocol
