#pragma once

namespace tavelin::engine {

// The engine's exit codes: the program that starts it tells the outcome by these alone.
enum ExitCode : int {
  kPrinted = 0,       // printed, or still queued without error when the time limit came
  kUsage = 1,         // the command line is not "-print-to <printer> -print-settings {} <file>"
  kBadDocument = 2,   // the file cannot be read or is not a PDF
  kNotSubmitted = 3,  // unknown printer, a print system unreachable or not answering in time,
                      // or the job was refused
  kJobFailed = 4,     // the print system aborted or cancelled the job
};

}  // namespace tavelin::engine
