#pragma once

#include <filesystem>
#include <string>

#include "os/result.h"

namespace tavelin::engine {

// Succeeds when `file` is a regular file that can be read and looks like a whole PDF: the
// "%PDF-" header within its first 1024 bytes and the "%%EOF" marker within its last 1024.
// Fails with the reason.
Status check_pdf(const std::filesystem::path& file);

}  // namespace tavelin::engine
