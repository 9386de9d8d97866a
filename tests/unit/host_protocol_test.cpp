/*
 * Tests the line-based JSON messages that pass between the host and the program. Each test uses a
 * fresh reader and greets it with a hello first. A line is then either read or refused with a
 * kind: Garbage, UnknownType or WrongVersion. Lines from the host are held to the bounds of a
 * page's request (nesting depth, line length, value count), while the program's replies may be far
 * larger, up to kMaxLineBytes. A round-trip test writes each message kind with write_message and
 * parses it back, checking fields, replaced invalid UTF-8 and exact 64-bit instance numbers.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "desktop/host_protocol.h"

namespace tavelin::host_protocol {
namespace {

// Version 1 as a number is the hello the host reader accepts. The same text sent again after
// greeting is refused.
const std::string kHostHello = R"({"type":"hello","version":1})";
// The icon's rgba holds width times height times four bytes: a 1x1 icon has 4. A 2x2 icon with one
// byte is refused below.
const std::string kProgramHello = R"({"type":"hello","version":1,"storage_folder":"/d","icon":{"width":1,"height":1,"rgba":[1,2,3,4]}})";

// Gives levels opening brackets followed by as many closing ones: nested(3) is "[[[]]]", three
// levels deep.
std::string nested(std::size_t levels) { return std::string(levels, '[') + std::string(levels, ']'); }

// An array of `count` values, itself one of them.
std::string values(std::size_t count) {
  // The array counts as one value, and each added 0 is one more. values(3) runs i = 1, 2 and gives
  // "[0,0]": the array plus two zeros.
  std::string array = "[";
  for (std::size_t i = 1; i < count; ++i) array += i == 1 ? "0" : ",0";
  return array + "]";
}

std::string request_with_args(const std::string& args) {
  // The args value sits one level inside the request object, so nested(kMaxDepth - 1) here reaches
  // a total depth of exactly kMaxDepth.
  return R"({"type":"request","label":"main","instance":4,"id":1,"cmd":"x","args":)" + args + "}";
}

struct Case {
  std::string name;
  std::string line;
  // nullopt means the line must be read. Otherwise the read must fail with this kind.
  std::optional<ReadError::Kind> error;  // none: read
};

// Each line is read by a reader that has already had the hello.
TEST(HostProtocolReader, ReadsTheHostsMessagesAndRefusesGarbage) {
  // An empty or missing label in a request is read, but a label that is not text, or an empty
  // label in a window report, is Garbage. An id may be a number or text but not an object, and
  // instance must be present and non-negative. A type the reader does not know is UnknownType,
  // kept apart from Garbage.
  const std::vector<Case> cases = {
      {"report", R"({"type":"window","label":"main","instance":4,"kind":"close_requested","state":{"minimized":false,"visible":true,"focused":true}})", {}},
      {"request", R"({"type":"request","label":"settings","instance":4,"id":7,"cmd":"plugin:window|show","args":{"label":"main"}})", {}},
      {"request with a text id and no args", R"({"type":"request","label":"main","instance":4,"id":"a","cmd":"list_printers"})", {}},
      {"a newer message", R"({"type":"telemetry","x":1})", ReadError::Kind::UnknownType},
      {"not JSON", R"({"type":"window",)", ReadError::Kind::Garbage},
      {"not an object", R"([1,2])", ReadError::Kind::Garbage},
      {"no type", R"({"label":"main"})", ReadError::Kind::Garbage},
      {"type not a text", R"({"type":3})", ReadError::Kind::Garbage},
      // Answered by the program as from no window.
      {"request with an empty label", R"({"type":"request","label":"","instance":4,"id":1,"cmd":"x"})", {}},
      {"request without a label", R"({"type":"request","instance":4,"id":1,"cmd":"x"})", {}},
      {"request with a label that is not a text", R"({"type":"request","label":1,"instance":4,"id":1,"cmd":"x"})", ReadError::Kind::Garbage},
      {"report with an empty label", R"({"type":"window","label":"","instance":4,"kind":"moved","state":{"minimized":false,"visible":true,"focused":true}})", ReadError::Kind::Garbage},
      // The message object is the first level.
      {"request at the nesting bound", request_with_args(nested(kMaxDepth - 1)), {}},
      {"request nested one level deeper", request_with_args(nested(kMaxDepth)), ReadError::Kind::Garbage},
      {"request nested 90,000 levels deep", request_with_args(nested(90'000)), ReadError::Kind::Garbage},
      {"id an object", R"({"type":"request","label":"main","instance":4,"id":{},"cmd":"x"})", ReadError::Kind::Garbage},
      {"cmd missing", R"({"type":"request","label":"main","instance":4,"id":1})", ReadError::Kind::Garbage},
      {"unknown event kind", R"({"type":"window","label":"main","instance":4,"kind":"exploded","state":{"minimized":false,"visible":true,"focused":true}})", ReadError::Kind::Garbage},
      {"report without an instance", R"({"type":"window","label":"main","kind":"moved","state":{"minimized":false,"visible":true,"focused":true}})", ReadError::Kind::Garbage},
      {"request without an instance", R"({"type":"request","label":"main","id":1,"cmd":"x"})", ReadError::Kind::Garbage},
      {"request with a negative instance", R"({"type":"request","label":"main","instance":-1,"id":1,"cmd":"x"})", ReadError::Kind::Garbage},
      {"state field of the wrong type", R"({"type":"window","label":"main","instance":4,"kind":"moved","state":{"minimized":0,"visible":true,"focused":true}})", ReadError::Kind::Garbage},
      {"a second hello", kHostHello, ReadError::Kind::Garbage},
      // A host passes on no request longer, or of more values, than a page may send.
      {"a page's longest request with the host's fields around it",
       request_with_args('"' + std::string(kMaxRequestLineBytes - 100, 'y') + '"'), {}},
      {"longer than a request's line may be", request_with_args('"' + std::string(kMaxRequestLineBytes, 'y') + '"'), ReadError::Kind::Garbage},
      {"request of as many values as a page's may have", request_with_args(values(kMaxRequestValues)), {}},
      {"request of 100,000 values", request_with_args(values(100'000)), ReadError::Kind::Garbage},
  };
  for (const Case& c : cases) {
    // A fresh reader for each row, greeted first, so each line is judged on its own and never
    // after an earlier row's line.
    HostReader reader;
    ASSERT_TRUE(reader.read(kHostHello).has_value());
    auto read = reader.read(c.line);
    if (!c.error) {
      // The error text is read only when the read failed, since error() is not available on a
      // value.
      EXPECT_TRUE(read.has_value()) << c.name << ": " << (read ? "" : read.error().text);
    } else {
      ASSERT_FALSE(read.has_value()) << c.name;
      EXPECT_EQ(read.error().kind, *c.error) << c.name << ": " << read.error().text;
    }
  }
}

// Only a hello whose version is the number 1 greets the reader. Before that, a request or an
// unknown type is Garbage rather than UnknownType, and greeted() stays false after any refused
// first line.
TEST(HostProtocolReader, TrustsNothingBeforeAHelloOfItsOwnVersion) {
  const std::vector<Case> cases = {
      {"hello", kHostHello, {}},
      {"other version", R"({"type":"hello","version":2})", ReadError::Kind::WrongVersion},
      {"version as text", R"({"type":"hello","version":"1"})", ReadError::Kind::Garbage},
      {"no version", R"({"type":"hello"})", ReadError::Kind::Garbage},
      {"a request first", R"({"type":"request","label":"main","instance":4,"id":1,"cmd":"x"})", ReadError::Kind::Garbage},
      {"an unknown type first", R"({"type":"telemetry"})", ReadError::Kind::Garbage},
  };
  for (const Case& c : cases) {
    HostReader reader;
    auto read = reader.read(c.line);
    EXPECT_EQ(read.has_value(), !c.error) << c.name;
    EXPECT_EQ(reader.greeted(), !c.error) << c.name;
    // The guard skips error() when the read succeeded unexpectedly, which the line above has
    // already reported.
    if (!read && c.error) {
      EXPECT_EQ(read.error().kind, *c.error) << c.name;
    }
  }
}

// The program reader has looser size limits: a reply of 100,000 values or of 8u << 20 = 8,388,608
// bytes of text is read. A line of kMaxLineBytes + 1 spaces is Garbage. A create needs a page and
// an instance, event_id must be non-negative, and the hello icon's byte count must match its size.
TEST(HostProtocolReader, ReadsTheProgramsMessagesAndRefusesGarbage) {
  const std::vector<Case> cases = {
      {"create", R"({"type":"create","window":{"label":"settings","page":"settings.html","title":"T","width":500,"height":420,"min_width":0,"min_height":0,"center":true,"resizable":false,"visible":true,"parent":"main"},"instance":2})", {}},
      {"show", R"({"type":"show","label":"main"})", {}},
      {"destroy", R"({"type":"destroy","label":"main"})", {}},
      {"reply", R"({"type":"reply","label":"main","instance":4,"id":3,"ok":false,"value":"Command x not found"})", {}},
      {"event", R"({"type":"event","label":"main","event":"print-completed","event_id":4,"payload":{"printer":"P"}})", {}},
      {"create without a page", R"({"type":"create","window":{"label":"x","title":"T","width":1,"height":1,"min_width":0,"min_height":0,"center":true,"resizable":false,"visible":true,"parent":""},"instance":2})", ReadError::Kind::Garbage},
      {"negative event id", R"({"type":"event","label":"main","event":"e","event_id":-1,"payload":null})", ReadError::Kind::Garbage},
      {"reply to a request from no window", R"({"type":"reply","label":"","instance":4,"id":3,"ok":false,"value":"no window"})", {}},
      {"event nested 90,000 levels deep", R"({"type":"event","label":"main","event":"e","event_id":4,"payload":)" + nested(90'000) + "}", ReadError::Kind::Garbage},
      {"create without an instance", R"({"type":"create","window":{"label":"x","page":"p.html","title":"T","width":1,"height":1,"min_width":0,"min_height":0,"center":true,"resizable":false,"visible":true,"parent":""}})", ReadError::Kind::Garbage},
      {"reply without an instance", R"({"type":"reply","label":"main","id":3,"ok":true,"value":1})", ReadError::Kind::Garbage},
      {"reply without ok", R"({"type":"reply","label":"main","instance":4,"id":3,"value":1})", ReadError::Kind::Garbage},
      {"show without label", R"({"type":"show"})", ReadError::Kind::Garbage},
      {"hello icon too short", R"({"type":"hello","version":1,"storage_folder":"/d","icon":{"width":2,"height":2,"rgba":[1]}})", ReadError::Kind::Garbage},
      {"an operation the host does not know", R"({"type":"maximize","label":"main"})", ReadError::Kind::UnknownType},
      // The program's answers carry more than a page may ask: a long list of printers, say.
      {"reply of 100,000 values", R"({"type":"reply","label":"main","instance":4,"id":3,"ok":true,"value":)" + values(100'000) + "}", {}},
      {"reply of 8 MiB", R"({"type":"reply","label":"main","instance":4,"id":3,"ok":true,"value":")" + std::string(8u << 20, 'y') + "\"}", {}},
      {"longer than a line", std::string(kMaxLineBytes + 1, ' '), ReadError::Kind::Garbage},
  };
  for (const Case& c : cases) {
    ProgramReader reader;
    // A program reader is greeted with the program's hello, which also carries the storage folder
    // and icon.
    ASSERT_TRUE(reader.read(kProgramHello).has_value());
    auto read = reader.read(c.line);
    if (!c.error) {
      EXPECT_TRUE(read.has_value()) << c.name << ": " << (read ? "" : read.error().text);
    } else {
      ASSERT_FALSE(read.has_value()) << c.name;
      EXPECT_EQ(read.error().kind, *c.error) << c.name << ": " << read.error().text;
    }
  }
}

TEST(HostProtocolReader, ReadsBackWhatTheOtherSideWrote) {
  // The fields are label, id, cmd, args and instance. The numeric id comes back as Json(12), and
  // the args hold one invalid byte.
  PageRequest request{"main", 12, "plugin:event|listen", {{"event", "print-completed"}, {"bad", "\xff"}}, 7};
  auto read_request = parse_host_message(write_message(HostMessage{request}));
  ASSERT_TRUE(read_request.has_value());
  const auto& got = std::get<PageRequest>(*read_request);
  EXPECT_EQ(got.label, "main");
  EXPECT_EQ(got.id, Json(12));
  EXPECT_EQ(got.cmd, "plugin:event|listen");
  EXPECT_EQ(got.args["event"], "print-completed");
  EXPECT_EQ(got.args["bad"], "\xEF\xBF\xBD");  // invalid UTF-8 arrives replaced, not as a throw
  EXPECT_EQ(got.instance, 7u);

  // The state is minimized, visible, focused: true, true, false. The checks below pick out the two
  // values that differ.
  WindowReport report{"main", WindowReport::Kind::StateChanged, {true, true, false}, 8};
  auto read_report = parse_host_message(write_message(HostMessage{report}));
  ASSERT_TRUE(read_report.has_value());
  const auto& state = std::get<WindowReport>(*read_report);
  EXPECT_EQ(state.kind, WindowReport::Kind::StateChanged);
  EXPECT_TRUE(state.state.minimized);
  EXPECT_FALSE(state.state.focused);
  EXPECT_EQ(state.instance, 8u);

  // The fields are positional: label, page, title, width, height, minimum width and height,
  // center, resizable, visible, parent. The non-ASCII title must come back unchanged.
  WindowCreation creation{"settings", "settings.html", "设置", 500, 420, 0, 0, true, false, true, "main"};
  auto read_create = parse_program_message(write_message(ProgramMessage{CreateWindow{creation, 9}}));
  ASSERT_TRUE(read_create.has_value());
  EXPECT_EQ(std::get<CreateWindow>(*read_create).instance, 9u);
  const auto& window = std::get<CreateWindow>(*read_create).window;
  EXPECT_EQ(window.title, "设置");
  EXPECT_EQ(window.parent, "main");
  EXPECT_FALSE(window.resizable);
  EXPECT_EQ(window.width, 500);

  // The largest instance number travels exactly: it is compared, never rounded.
  auto read_reply = parse_program_message(write_message(ProgramMessage{Reply{"main", "a", true, 1, UINT64_MAX}}));
  ASSERT_TRUE(read_reply.has_value());
  EXPECT_EQ(std::get<Reply>(*read_reply).instance, UINT64_MAX);

  // The icon's rgba bytes come back as its pixels vector, in order.
  ProgramHello hello{kVersion, "/data/webview", {1, 1, {9, 8, 7, 6}}};
  auto read_hello = parse_program_message(write_message(ProgramMessage{hello}));
  ASSERT_TRUE(read_hello.has_value());
  EXPECT_EQ(std::get<ProgramHello>(*read_hello).icon.pixels, (std::vector<std::uint8_t>{9, 8, 7, 6}));
}

}  // namespace
}  // namespace tavelin::host_protocol
