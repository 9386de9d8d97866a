#include "app/tray_tooltip.h"

#include "app/texts.h"
#include "os/utf8.h"

namespace tavelin {
namespace {

constexpr std::size_t kTooltipLimit = 63;
constexpr std::size_t kSeparatorLength = 2;  // "\r\n"

}  // namespace

std::string compose_tooltip(std::string_view title, std::string_view status_line,
                            const std::optional<std::string>& next_run_line) {
  std::string text(title);
  std::size_t used = utf8_length(title);

  const std::size_t status_length = utf8_length(status_line);
  if (used + status_length + kSeparatorLength <= kTooltipLimit) {
    text += "\r\n";
    text += status_line;
    used += status_length + kSeparatorLength;
  }

  if (!next_run_line) return text;
  const std::size_t next_length = utf8_length(*next_run_line);
  if (used + next_length + kSeparatorLength <= kTooltipLimit) {
    return text + "\r\n" + *next_run_line;
  }
  const std::size_t room = kTooltipLimit - kSeparatorLength - used;
  if (used + kSeparatorLength < kTooltipLimit && room > 4) {
    return text + "\r\n" + utf8_prefix(*next_run_line, room);
  }
  return text;
}

void update_tray_tooltip(Shell& app) {
  const std::string status = translate(app, "backend.trayUnknown");
  const std::string status_line = translate(app, "backend.trayTimer") + ": " + status;
  app.set_tray_tooltip(kTrayId, compose_tooltip(translate(app, "backend.appTitle"), status_line,
                                                std::nullopt));
}

}  // namespace tavelin
