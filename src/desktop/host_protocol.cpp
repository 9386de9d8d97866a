/*
 * Turns protocol messages into single JSON lines and back, for both directions of the channel.
 * Writers map each message struct to an object with a "type" and dump it compactly. Readers first
 * bound and parse the line into an object with a string "type", then dispatch on that type to
 * builders that pull fields through throwing field readers; parse_with turns every throw into a
 * Garbage error. Reader adds per-channel state: greeted_ starts false, is set once by a hello of
 * kVersion, and after that any further hello is refused.
 */
#include "desktop/host_protocol.h"

#include <array>
#include <optional>
#include <utility>

#include "desktop/bounded_json.h"

namespace tavelin::host_protocol {
namespace {

// Wire names of the window commands; each name is itself the message "type" of a WindowCommand
// line, and program_message checks "hello" and "create" before this table, so an op under either
// name would never be read.
constexpr std::array<std::pair<WindowCommand::Op, std::string_view>, 4> kOps{{
    {WindowCommand::Op::Show, "show"},
    {WindowCommand::Op::Hide, "hide"},
    {WindowCommand::Op::Focus, "focus"},
    {WindowCommand::Op::Destroy, "destroy"},
}};

// Wire names of report kinds, carried in a "window" message's "kind" field; the search is linear,
// so a name listed twice would always resolve to its first entry.
constexpr std::array<std::pair<WindowReport::Kind, std::string_view>, 9> kKinds{{
    {WindowReport::Kind::CloseRequested, "close_requested"},
    {WindowReport::Kind::Destroyed, "destroyed"},
    {WindowReport::Kind::Resized, "resized"},
    {WindowReport::Kind::Moved, "moved"},
    {WindowReport::Kind::Focused, "focused"},
    {WindowReport::Kind::Unfocused, "unfocused"},
    {WindowReport::Kind::StateChanged, "state_changed"},
    {WindowReport::Kind::Other, "other"},
    {WindowReport::Kind::NewDocument, "new_document"},
}};

// Linear search from wire name to enumerator; an unlisted name gives nullopt, which callers turn
// into an unknown type or a bad kind.
template <class Enum, std::size_t N>
std::optional<Enum> enum_from(const std::array<std::pair<Enum, std::string_view>, N>& table,
                              std::string_view name) {
  for (const auto& [value, text] : table) {
    if (text == name) return value;
  }
  return std::nullopt;
}

template <class Enum, std::size_t N>
std::string_view enum_name(const std::array<std::pair<Enum, std::string_view>, N>& table, Enum value) {
  for (const auto& [entry, text] : table) {
    if (entry == value) return text;
  }
  // An enumerator missing from the table is written as "other", which for a report kind reads back
  // as Kind::Other.
  return "other";
}

// Shorthand for the error kind every refusal in this file uses, except unknown types and wrong
// versions.
std::unexpected<ReadError> garbage(std::string text) {
  return std::unexpected(ReadError{ReadError::Kind::Garbage, std::move(text)});
}

// Field readers: each throws FieldError, caught once per line, so a message reads as a list of
// its fields instead of a ladder of checks.
struct FieldError {
  std::string text;
};

// Looks up a required member; a missing one throws, so a message lacking any field is refused
// whole rather than built with defaults.
const Json& field(const Json& object, const char* name) {
  auto found = object.find(name);
  if (found == object.end()) throw FieldError{std::string("missing field \"") + name + "\""};
  return *found;
}

std::string text_field(const Json& object, const char* name) {
  const Json& value = field(object, name);
  if (!value.is_string()) throw FieldError{std::string("field \"") + name + "\" is not a text"};
  return value.get<std::string>();
}

// An empty label is refused here; only replies and requests read their label through
// request_label_field instead.
std::string label_field(const Json& object) {
  std::string label = text_field(object, "label");
  if (label.empty()) throw FieldError{"empty label"};
  return label;
}

// A request may come from no window; the program answers it all the same, and the answer
// carries the same empty label.
std::string request_label_field(const Json& object) {
  return object.contains("label") ? text_field(object, "label") : std::string();
}

bool bool_field(const Json& object, const char* name) {
  const Json& value = field(object, name);
  if (!value.is_boolean()) throw FieldError{std::string("field \"") + name + "\" is not a boolean"};
  return value.get<bool>();
}

double number_field(const Json& object, const char* name) {
  const Json& value = field(object, name);
  if (!value.is_number()) throw FieldError{std::string("field \"") + name + "\" is not a number"};
  return value.get<double>();
}

// Only non-negative integers pass: a JSON 3.0 or -1 is refused, as is_number_unsigned is false for
// floating-point and negative values.
std::uint64_t count_field(const Json& object, const char* name) {
  const Json& value = field(object, name);
  if (!value.is_number_unsigned()) {
    throw FieldError{std::string("field \"") + name + "\" is not a whole number"};
  }
  return value.get<std::uint64_t>();
}

// Accepts any integer, signed or not; whether it equals kVersion is decided by Reader::read, not
// here.
int version_field(const Json& object) {
  const Json& value = field(object, "version");
  if (!value.is_number_integer()) throw FieldError{"field \"version\" is not a whole number"};
  return value.get<int>();
}

// The id is kept as the raw JSON value, a number or a string, so it can be written back unchanged
// in the answer.
Json id_field(const Json& object) {
  const Json& value = field(object, "id");
  if (!value.is_number() && !value.is_string()) throw FieldError{"field \"id\" is not a number or a text"};
  return value;
}

// An absent optional field reads as null rather than throwing; a present one is copied whatever
// its type.
Json any_field(const Json& object, const char* name) {
  auto found = object.find(name);
  return found == object.end() ? Json() : *found;
}

Json icon_json(const Icon& icon) {
  return {{"width", icon.width}, {"height", icon.height}, {"rgba", icon.pixels}};
}

// Width and height must be unsigned integers and rgba a flat array of width times height times 4
// entries, each 0 to 255: a 2 by 3 icon needs exactly 24. The width is widened to size_t before
// the product is taken.
Icon read_icon(const Json& value) {
  if (!value.is_object()) throw FieldError{"field \"icon\" is not an object"};
  Icon icon;
  icon.width = static_cast<std::uint32_t>(count_field(value, "width"));
  icon.height = static_cast<std::uint32_t>(count_field(value, "height"));
  const Json& bytes = field(value, "rgba");
  if (!bytes.is_array() || bytes.size() != std::size_t{icon.width} * icon.height * 4) {
    throw FieldError{"icon pixels do not match its size"};
  }
  for (const Json& byte : bytes) {
    if (!byte.is_number_unsigned() || byte.get<std::uint64_t>() > 255) throw FieldError{"icon pixel out of range"};
    icon.pixels.push_back(static_cast<std::uint8_t>(byte.get<std::uint64_t>()));
  }
  return icon;
}

Json creation_json(const WindowCreation& creation) {
  return {{"label", creation.label},         {"page", creation.page},
          {"title", creation.title},         {"width", creation.width},
          {"height", creation.height},       {"min_width", creation.min_width},
          {"min_height", creation.min_height}, {"center", creation.center},
          {"resizable", creation.resizable}, {"visible", creation.visible},
          {"parent", creation.parent}};
}

// Every field is required, so the defaults in WindowCreation never apply to a read message;
// creation_json always writes all eleven.
WindowCreation read_creation(const Json& value) {
  if (!value.is_object()) throw FieldError{"field \"window\" is not an object"};
  WindowCreation creation;
  creation.label = label_field(value);
  creation.page = text_field(value, "page");
  creation.title = text_field(value, "title");
  creation.width = number_field(value, "width");
  creation.height = number_field(value, "height");
  creation.min_width = number_field(value, "min_width");
  creation.min_height = number_field(value, "min_height");
  creation.center = bool_field(value, "center");
  creation.resizable = bool_field(value, "resizable");
  creation.visible = bool_field(value, "visible");
  creation.parent = text_field(value, "parent");
  return creation;
}

Json state_json(const WindowState& state) {
  return {{"minimized", state.minimized}, {"visible", state.visible}, {"focused", state.focused}};
}

// All three flags are required; the braced list reads them left to right, so the first missing one
// is the one reported.
WindowState read_state(const Json& value) {
  if (!value.is_object()) throw FieldError{"field \"state\" is not an object"};
  return {bool_field(value, "minimized"), bool_field(value, "visible"), bool_field(value, "focused")};
}

// --- writers ---

Json to_json(const ProgramHello& m) {
  return {{"type", "hello"}, {"version", m.version}, {"storage_folder", m.storage_folder}, {"icon", icon_json(m.icon)}};
}
Json to_json(const CreateWindow& m) {
  return {{"type", "create"}, {"window", creation_json(m.window)}, {"instance", m.instance}};
}
Json to_json(const WindowCommand& m) {
  return {{"type", std::string(enum_name(kOps, m.op))}, {"label", m.label}};
}
Json to_json(const SetTitle& m) { return {{"type", "set_title"}, {"label", m.label}, {"title", m.title}}; }
Json to_json(const Reply& m) {
  return {{"type", "reply"}, {"label", m.label}, {"instance", m.instance},
          {"id", m.id}, {"ok", m.ok}, {"value", m.value}};
}
Json to_json(const PageEvent& m) {
  return {{"type", "event"}, {"label", m.label}, {"event", m.event}, {"event_id", m.event_id}, {"payload", m.payload}};
}
Json to_json(const HostHello& m) { return {{"type", "hello"}, {"version", m.version}}; }
Json to_json(const WindowReport& m) {
  return {{"type", "window"}, {"label", m.label}, {"instance", m.instance},
          {"kind", std::string(enum_name(kKinds, m.kind))}, {"state", state_json(m.state)}};
}
Json to_json(const PageRequest& m) {
  return {{"type", "request"}, {"label", m.label}, {"instance", m.instance},
          {"id", m.id}, {"cmd", m.cmd}, {"args", m.args}};
}

template <class Variant>
std::string write_variant(const Variant& message) {
  // Invalid UTF-8 from a page or a printer name must not make the writer throw.
  return std::visit([](const auto& m) { return to_json(m).dump(-1, ' ', false, Json::error_handler_t::replace); },
                    message);
}

// --- readers ---

// How much one side reads of a line of the other: the program's lines carry answers and events,
// the host's no more than a page's request and the few fields around it.
struct LineBounds {
  std::size_t bytes;
  std::size_t values;
};
// The program's lines are bounded by bytes only: the all-ones value count cannot be reached.
constexpr LineBounds kProgramLines{kMaxLineBytes, static_cast<std::size_t>(-1)};
// A request's line holds the page's values and the host's own few (type, label, instance).
constexpr LineBounds kHostLines{kMaxRequestLineBytes, kMaxRequestValues + 8};

// The byte length is checked before any parsing. too_many is looked at before the other flags, so
// when it is set that is the error reported.
ReadResult<Json> read_object(std::string_view line, LineBounds bounds) {
  if (line.size() > bounds.bytes) return garbage("a line of " + std::to_string(line.size()) + " bytes");
  bounded_json::BoundedValue read = bounded_json::parse_bounded(line, kMaxDepth, bounds.values);
  if (read.too_many) return garbage("more than " + std::to_string(bounds.values) + " values");
  if (read.value.is_discarded()) return garbage("not JSON");
  if (read.too_deep) return garbage("nested too deeply: more than " + std::to_string(kMaxDepth) + " levels");
  Json value = std::move(read.value);
  if (!value.is_object()) return garbage("not a JSON object");
  auto type = value.find("type");
  // Guaranteeing a string "type" here lets parse_with read it without a check.
  if (type == value.end() || !type->is_string()) return garbage("no message type");
  return value;
}

// Maps a type to a message; bad fields throw FieldError, and an unknown type returns nullopt so
// the caller can tell it apart from garbage. Each braced list reads its fields left to right, so
// the first bad field is the one reported.
std::optional<ProgramMessage> program_message(const std::string& type, const Json& value) {
  if (type == "hello") return ProgramHello{version_field(value), text_field(value, "storage_folder"), read_icon(field(value, "icon"))};
  if (type == "create") return CreateWindow{read_creation(field(value, "window")), count_field(value, "instance")};
  // Any of the four command names becomes a WindowCommand carrying the matched op.
  if (auto op = enum_from(kOps, type)) return WindowCommand{*op, label_field(value)};
  if (type == "set_title") return SetTitle{label_field(value), text_field(value, "title")};
  // A reply's label may be absent or empty, like that of a request from no window.
  if (type == "reply") {
    return Reply{request_label_field(value), id_field(value), bool_field(value, "ok"), any_field(value, "value"),
                 count_field(value, "instance")};
  }
  if (type == "event") {
    return PageEvent{label_field(value), text_field(value, "event"), count_field(value, "event_id"),
                     any_field(value, "payload")};
  }
  return std::nullopt;
}

std::optional<HostMessage> host_message(const std::string& type, const Json& value) {
  if (type == "hello") return HostHello{version_field(value)};
  if (type == "window") {
    auto kind = enum_from(kKinds, text_field(value, "kind"));
    // Unlike an unknown message type, an unknown kind inside a known type is garbage.
    if (!kind) throw FieldError{"unknown window event kind"};
    return WindowReport{label_field(value), *kind, read_state(field(value, "state")), count_field(value, "instance")};
  }
  if (type == "request") {
    return PageRequest{request_label_field(value), id_field(value), text_field(value, "cmd"), any_field(value, "args"),
                       count_field(value, "instance")};
  }
  return std::nullopt;
}

// Shared by both directions: the bounds and the builder differ, the error mapping is the same.
// Errors from read_object pass through as they are.
template <class Message, class Build>
ReadResult<Message> parse_with(std::string_view line, LineBounds bounds, Build build) {
  auto object = read_object(line, bounds);
  if (!object) return std::unexpected(object.error());
  // Cannot throw: read_object already checked that "type" is a string.
  const std::string type = (*object)["type"].template get<std::string>();
  try {
    auto message = build(type, *object);
    // nullopt from the builder means a type this side does not know, reported as UnknownType
    // rather than garbage.
    if (!message) return std::unexpected(ReadError{ReadError::Kind::UnknownType, "unknown message type \"" + type + "\""});
    return std::move(*message);
  } catch (const FieldError& error) {
    return garbage("\"" + type + "\" message: " + error.text);
  } catch (const Json::exception& error) {
    return garbage("\"" + type + "\" message: " + error.what());
  }
}

}  // namespace

std::string write_message(const ProgramMessage& message) { return write_variant(message); }
std::string write_message(const HostMessage& message) { return write_variant(message); }

ReadResult<ProgramMessage> parse_program_message(std::string_view line) {
  return parse_with<ProgramMessage>(line, kProgramLines, program_message);
}

ReadResult<HostMessage> parse_host_message(std::string_view line) {
  return parse_with<HostMessage>(line, kHostLines, host_message);
}

template <class Message, class Hello>
ReadResult<Message> Reader<Message, Hello>::read(std::string_view line) {
  ReadResult<Message> message;
  // Picks the parser at compile time from the message variant; only the two instantiations below
  // are built.
  if constexpr (std::is_same_v<Message, ProgramMessage>) {
    message = parse_program_message(line);
  } else {
    message = parse_host_message(line);
  }
  // After the hello every result, errors included, passes through unchanged, except that a second
  // hello is refused.
  if (greeted_) {
    if (message && std::holds_alternative<Hello>(*message)) return garbage("a second hello");
    return message;
  }
  // Before the hello nothing is trusted, not even a type this side does not know.
  if (!message) return garbage("before the hello: " + message.error().text);
  const Hello* hello = std::get_if<Hello>(&*message);
  if (!hello) return garbage("the first message is not a hello");
  // A hello of another version is reported as WrongVersion and greeted_ stays false, so the next
  // line must again be a hello.
  if (hello->version != kVersion) {
    return std::unexpected(ReadError{ReadError::Kind::WrongVersion, "protocol version " + std::to_string(hello->version) +
                                                                        ", expected " + std::to_string(kVersion)});
  }
  greeted_ = true;
  return message;
}

// read is defined only in this file, so these two explicit instantiations are the only Readers
// other files can link against.
template class Reader<ProgramMessage, ProgramHello>;
template class Reader<HostMessage, HostHello>;

// The same name a WindowReport's "kind" field carries on the wire.
std::string_view kind_name(WindowReport::Kind kind) { return enum_name(kKinds, kind); }

}  // namespace tavelin::host_protocol
