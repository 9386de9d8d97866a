#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/shell.h"

namespace tavelin {

inline constexpr std::string_view kTrayId = "main";

// Recomputes the tray icon's tooltip and sets it. Never fails; callers must not hold the
// schedule's config lock.
void update_tray_tooltip(Shell& app);

// Registers `update_tray_tooltip` as the refresh that printing, scheduling and the language
// reach through base/tooltip_refresh.h. Start-up calls it before anything can refresh; a second
// call changes nothing.
void manage_tray_tooltip_refresh(Shell& app);

// The weekday numbers (0 is Monday) whose flag is set, in ascending order.
std::vector<int> selected_weekdays(const std::array<bool, 7>& weekdays);

// The tooltip's lines joined by "\r\n", within 63 code points: the title always, the status
// line when it fits, the next-run line whole or cut.
std::string compose_tooltip(std::string_view title, std::string_view status_line,
                            const std::optional<std::string>& next_run_line);

}  // namespace tavelin
