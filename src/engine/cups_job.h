#pragma once

#include <chrono>
#include <string>

#include "engine/exit_codes.h"

namespace tavelin::engine {

// Submits `file` as a PDF to the CUPS queue `printer` and follows the job until it ends or
// `limit` (counted from the call, every exchange with the print system included) passes. A job
// still queued then is left to the print system, with one line on standard error naming it and
// its state; nothing here ever cancels a job. Gives the engine's exit code and writes the reason
// of every failure to standard error.
ExitCode print_with_cups(const std::string& printer, const std::string& file,
                         std::chrono::milliseconds limit);

}  // namespace tavelin::engine
