#pragma once

#include <chrono>
#include <string>

#include "engine/exit_codes.h"

namespace tavelin::engine {

// Submits `file` as a PDF to the CUPS queue `printer` and follows the job to its end, cancelling
// it when it is held, its printer stops, or `limit` passes. Gives the engine's exit code and
// writes the reason of every failure to standard error.
ExitCode print_with_cups(const std::string& printer, const std::string& file,
                         std::chrono::milliseconds limit);

}  // namespace tavelin::engine
