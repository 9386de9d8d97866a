#pragma once

namespace tavelin::engine {

// The engine's exit codes: the program that starts it tells the outcome by these alone.
enum ExitCode : int {
  kPrinted = 0,
  kUsage = 1,           // the command line is not "-print-to <printer> -print-settings {} <file>"
  kBadDocument = 2,     // the file cannot be read or is not a PDF
  kNotSubmitted = 3,    // unknown printer, no print system to reach, or the job was refused
  kJobFailed = 4,       // the job was aborted, cancelled or held, or the printer stopped
  kTimedOut = 5,        // the job did not end in time (it is cancelled)
};

}  // namespace tavelin::engine
