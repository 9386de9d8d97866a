#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "shell/shell.h"

namespace tavelin {

// Placeholder values in the order they are filled in: ("code", "3") fills "{code}".
using TextArgs = std::vector<std::pair<std::string, std::string>>;

// The backend text of `key` in the language stored under "language" in the store (exactly "en"
// is English, anything else Chinese), with its placeholders filled; an unknown key gives the
// key itself. Never fails.
std::string translate(Shell& app, std::string_view key, const TextArgs& args = {});

// Stores the pages' language as sent and refreshes the tray tooltip. Never fails.
void set_language(Shell& app, const std::string& lang);

// Replaces, pair by pair, every "{name}" of the current text by its value.
std::string fill_placeholders(std::string text, const TextArgs& args);

}  // namespace tavelin
