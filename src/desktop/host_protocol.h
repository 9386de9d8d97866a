#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "config/app_context.h"
#include "shell/window_events.h"

// The private channel between the program and its window host: the host's standard input and
// output, one JSON object per line, each with a "type". Each side's first line is "hello" with
// the protocol version; a side that reads another version, or anything else first, stops
// trusting the channel. Shared by both executables, so it knows nothing of Qt.
namespace tavelin::host_protocol {

using Json = nlohmann::json;

inline constexpr int kVersion = 1;
// A longer line from the program is refused unread: no page can make the host hold an unbounded
// message. The program's answers and events are held to it.
inline constexpr std::size_t kMaxLineBytes = 16u * 1024u * 1024u;
// What a page may ask in one request, and so what the host may send in one line. The pages' own
// requests are small (the largest carries a document's path: a few hundred bytes, a dozen or
// so values); these bounds are far above that, and far below what would let one request take
// the program to gigabytes: read into a tree, a text of empty values takes a hundred times its
// size. A request past them is refused before a tree is built for it.
inline constexpr std::size_t kMaxRequestBytes = 1024u * 1024u;
inline constexpr std::size_t kMaxRequestValues = 1000;
// The line that carries a request holds the page's text as written again, with the host's few
// fields around it (type, label, instance). Written again a value can grow ("1E2" becomes
// "100.0"), each by a few dozen bytes at most, and there are at most kMaxRequestValues of them.
inline constexpr std::size_t kMaxRequestLineBytes = kMaxRequestBytes + 64u * kMaxRequestValues;
// Deeper nesting is refused before a value is built: copying or writing a value recurses once
// per level. Far more than any command needs.
inline constexpr std::size_t kMaxDepth = 256;

// The program's own picture and window-state types travel as they are.
using Icon = RgbaImage;

// What the window host needs to build one window. `page` is a path inside the compiled-in assets.
struct WindowCreation {
  std::string label;
  std::string page;
  std::string title;
  double width = 800;
  double height = 600;
  double min_width = 0;  // 0: no minimum
  double min_height = 0;
  bool center = false;
  bool resizable = true;
  bool visible = true;
  std::string parent;  // label of the window it stays above, empty for none
};

using WindowState = WindowStateFlags;

// Each window the program creates gets a number of its own, never used again. A window built
// again under the same label is another instance: whatever still arrives about the old one
// (its reports, its page's requests, the answers to them) names the old number and is dropped.
using Instance = std::uint64_t;

// --- program to host ---

struct ProgramHello {
  int version = kVersion;
  std::string storage_folder;  // where the web views keep local storage
  Icon icon;                   // every window's icon
};
struct CreateWindow {
  WindowCreation window;
  Instance instance = 0;
};
struct WindowCommand {
  enum class Op { Show, Hide, Focus, Destroy };
  Op op = Op::Show;
  std::string label;
};
struct SetTitle {
  std::string label;
  std::string title;
};
// The one answer to a page request, for the instance that sent it.
struct Reply {
  std::string label;
  Json id;
  bool ok = true;
  Json value;  // the value, or the error when !ok
  Instance instance = 0;
};
// An event for one subscription of one page.
struct PageEvent {
  std::string label;
  std::string event;
  std::uint64_t event_id = 0;
  Json payload;
};
using ProgramMessage =
    std::variant<ProgramHello, CreateWindow, WindowCommand, SetTitle, Reply, PageEvent>;

// --- host to program ---

struct HostHello {
  int version = kVersion;
};
struct WindowReport {
  // NewDocument: the window's page is another document now (a reload, or a move to another own
  // page): what the document before it subscribed to is the program's to end.
  enum class Kind { CloseRequested, Destroyed, Resized, Moved, Focused, Unfocused, StateChanged, Other, NewDocument };
  std::string label;
  Kind kind = Kind::Other;
  WindowState state;
  Instance instance = 0;
};
// A page's request, with the label and instance of the view it came from.
struct PageRequest {
  std::string label;
  Json id;  // a number or a string, as the page chose it
  std::string cmd;
  Json args;
  Instance instance = 0;
};
using HostMessage = std::variant<HostHello, WindowReport, PageRequest>;

// Why a line was not read. An unknown type is only ignored (a newer peer may send more); every
// other error means the line is garbage and the peer cannot be trusted.
struct ReadError {
  enum class Kind { Garbage, UnknownType, WrongVersion };
  Kind kind = Kind::Garbage;
  std::string text;
};

template <class T>
using ReadResult = std::expected<T, ReadError>;

std::string write_message(const ProgramMessage& message);
std::string write_message(const HostMessage& message);

ReadResult<ProgramMessage> parse_program_message(std::string_view line);
ReadResult<HostMessage> parse_host_message(std::string_view line);

// Reads one side's lines in order and insists that the first is a hello of this version.
template <class Message, class Hello>
class Reader {
 public:
  ReadResult<Message> read(std::string_view line);
  bool greeted() const { return greeted_; }

 private:
  bool greeted_ = false;
};

using ProgramReader = Reader<ProgramMessage, ProgramHello>;  // used by the host
using HostReader = Reader<HostMessage, HostHello>;           // used by the program

std::string_view kind_name(WindowReport::Kind kind);

}  // namespace tavelin::host_protocol
