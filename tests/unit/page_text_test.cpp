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
  auto line = request_line("settings", 4, 9, R"({"id":7,"cmd":"plugin:window|show","args":{"label":"main"},"label":"x"})");
  ASSERT_TRUE(line.has_value()) << line.error().error;
  PageRequest request = read_back(line->line);
  EXPECT_EQ(request.label, "settings");
  EXPECT_EQ(request.instance, 4u);
  // Under the host's number; the page's own id stays with the host to answer the page by.
  EXPECT_EQ(request.id, Json(9));
  EXPECT_EQ(line->page_id, Json(7));
  EXPECT_EQ(request.cmd, "plugin:window|show");
  EXPECT_EQ(request.args, Json({{"label", "main"}}));

  auto without_args = request_line("main", 4, 9, R"({"id":"a","cmd":"list_printers"})");
  ASSERT_TRUE(without_args.has_value());
  EXPECT_EQ(read_back(without_args->line).args, Json::object());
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
    auto line = request_line("main", 4, 9, text_with_args(c.args));
    ASSERT_TRUE(line.has_value()) << c.name << ": " << line.error().error;
    EXPECT_EQ(read_back(line->line).args, c.expected) << c.name;
  }
}

// A text of `count` empty objects as the args, each three bytes ("{},") that the program would
// hold as a value of its own.
std::string empty_objects(std::size_t count) {
  std::string args = "[";
  for (std::size_t i = 0; i < count; ++i) args += i == 0 ? "{}" : ",{}";
  return args + "]";
}

TEST(PageText, RefusesWhatNoPageSendsWithAnAnswerBeforeReadingIt) {
  struct Case {
    std::string name;
    std::string text;
    std::optional<std::string> error;  // none: passed on
    Json id = 1;
  };
  const std::string too_deep = "request nested too deeply: more than 256 levels";
  const std::string too_many = "request too large: more than 1000 values";
  // The request's own object, its id, its command and its args are four of its values.
  const std::size_t elements_at_bound = kMaxRequestValues - 4;
  const std::vector<Case> cases = {
      {"at the nesting bound", text_with_args(nested(kMaxDepth - 1)), std::nullopt},
      {"one level deeper", text_with_args(nested(kMaxDepth)), too_deep},
      {"as many values as the bound", text_with_args(empty_objects(elements_at_bound)), std::nullopt},
      {"one value more", text_with_args(empty_objects(elements_at_bound + 1)), too_many},
      {"300,000 empty objects, well under the byte bound", text_with_args(empty_objects(300'000)), too_many},
      {"80,000 levels deep, with its id after the args", R"({"cmd":"c","args":)" + nested(80'000) + R"(,"id":"late"})",
       too_many, "late"},
      {"5.5 million empty objects", text_with_args(empty_objects(5'500'000)),
       "request too large: 16500042 bytes, at most 1048576"},
      {"a long text, with its id after the args", R"({"cmd":"c","args":")" + std::string(kMaxRequestBytes, 'y') + R"(","id":2})",
       "request too large: 1048604 bytes, at most 1048576", 2},
  };
  for (const Case& c : cases) {
    auto line = request_line("main", 4, 9, c.text);
    if (!c.error) {
      EXPECT_TRUE(line.has_value()) << c.name << ": " << line.error().error;
      continue;
    }
    ASSERT_FALSE(line.has_value()) << c.name;
    EXPECT_EQ(line.error().error, *c.error) << c.name;
    EXPECT_EQ(line.error().id, c.id) << c.name;
  }
}

// The limit is on the page's own text, as the README gives it; what the host adds around it for
// the program does not count.
TEST(PageText, APagesTextOfExactlyTheLimitPassesAndOneByteMoreIsRefused) {
  const std::size_t overhead = text_with_args(R"("")").size();
  const std::string fits = text_with_args('"' + std::string(kMaxRequestBytes - overhead, 'y') + '"');
  ASSERT_EQ(fits.size(), kMaxRequestBytes);
  auto at_limit = request_line("main", 4, 9, fits);
  ASSERT_TRUE(at_limit.has_value()) << at_limit.error().error;
  EXPECT_EQ(read_back(at_limit->line).args.get<std::string>().size(), kMaxRequestBytes - overhead);

  const std::string one_more = text_with_args('"' + std::string(kMaxRequestBytes - overhead + 1, 'y') + '"');
  auto over = request_line("main", 4, 9, one_more);
  ASSERT_FALSE(over.has_value());
  EXPECT_EQ(over.error().id, Json(1));
  EXPECT_EQ(over.error().error, "request too large: 1048577 bytes, at most 1048576");
}

// A text too long to read is answered by the id that reading it would have found: one rule for
// both ways of finding it, or a page waits for ever on a request that was refused.
TEST(PageText, ATextTooLongToReadIsAnsweredByTheIdReadingWouldFind) {
  struct Case {
    std::string name;
    std::string head;  // the text's fields before the args
    Json id;
  };
  const std::vector<Case> cases = {
      {"a plain id", R"("id":5,"cmd":"c")", 5},
      {"a lone surrogate in the id", R"("id":"a\ud800","cmd":"c")", "a\xEF\xBF\xBD"},
      {"a lone surrogate before the id", R"("cmd":"\udc00","id":6)", 6},
      {"the id given twice", R"("id":1,"cmd":"c","id":2)", 2},
      {"the id given twice, last as an object", R"("id":1,"cmd":"c","id":{"n":2})", Json()},
  };
  for (const Case& c : cases) {
    // Short enough to read whole, and the same fields with args past the bound.
    const std::string read = "{" + c.head + R"(,"args":"\ud800"})";
    const std::string unread = "{" + c.head + R"(,"args":"\ud800)" + std::string(kMaxRequestBytes, 'y') + R"("})";
    auto whole = request_line("main", 4, 9, read);
    const Json read_id = whole ? whole->page_id : whole.error().id;
    auto too_long = request_line("main", 4, 9, unread);
    ASSERT_FALSE(too_long.has_value()) << c.name;
    EXPECT_EQ(read_id, c.id) << c.name;
    EXPECT_EQ(too_long.error().id, c.id) << c.name;
  }
}

TEST(PageText, TextsWithoutAnIdAreRefusedWithNothingToAnswer) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"not JSON", "not json"},
      {"not an object", "[1]"},
      {"no id", R"({"cmd":"list_printers"})"},
      {"an id that is an object", R"({"id":{},"cmd":"list_printers"})"},
  };
  for (const auto& [name, text] : cases) {
    auto line = request_line("main", 4, 9, text);
    ASSERT_FALSE(line.has_value()) << name;
    EXPECT_TRUE(line.error().id.is_null()) << name;
  }
  auto no_command = request_line("main", 4, 9, R"({"id":3,"cmd":5})");
  ASSERT_FALSE(no_command.has_value());
  EXPECT_EQ(no_command.error().id, Json(3));
}

}  // namespace
}  // namespace tavelin::host_protocol
