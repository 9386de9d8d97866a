#pragma once

#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "config/app_context.h"
#include "os/result.h"

namespace tavelin {

// The state a window reports with each of its events.
struct WindowStateFlags {
  bool minimized = false;
  bool visible = false;
  bool focused = false;
};

struct WindowEvent {
  enum class Kind { CloseRequested, Destroyed, Resized, Moved, Focused, Unfocused, StateChanged, Other };
  Kind kind = Kind::Other;
  WindowStateFlags state;
};
using WindowEventHandler = std::function<void(const WindowEvent&)>;

// Building a window fails either while its builder is made from the definition or while the
// window itself is built; the program reports the two with different texts.
struct WindowBuildError {
  enum class Stage { FromConfig, Build };
  Stage stage = Stage::Build;
  std::string text;
};
using WindowBuildResult = std::expected<void, WindowBuildError>;

struct TrayMenuItem {
  std::string id;
  std::string text;
};

struct TrayIconEvent {
  enum class Kind { Click, DoubleClick, Enter, Move, Leave };
  enum class Button { Left, Right, Middle, None };
  Kind kind = Kind::Click;
  Button button = Button::None;
};

struct TrayDefinition {
  std::string id;  // "main"
  RgbaImage icon;
  std::vector<TrayMenuItem> menu;
  bool menu_on_left_click = false;
  std::function<void(const std::string& item_id)> on_menu_event;
  std::function<void(const TrayIconEvent&)> on_icon_event;
};

// What the event loop reports to the program's run-event handler.
struct RunEvent {
  enum class Kind { Ready, ExitRequested, Exit };
  Kind kind = Kind::Ready;
  std::optional<int> exit_code;  // with ExitRequested: the code asked for, if any
  // With ExitRequested: set by the handler to refuse the request.
  bool exit_refused = false;
};

}  // namespace tavelin
