#pragma once

#include <filesystem>

namespace tavelin {

// The printer plug-in's start-up step, run before any window exists: installs the print engine
// that ships beside `executable` into the per-user engine folder. When that fails the reason goes
// to standard error and the program ends with the fatal message "Gagal".
void install_printer_plugin(const std::filesystem::path& executable);

}  // namespace tavelin
