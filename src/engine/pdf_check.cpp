/*
 * Checks that a file looks like a whole PDF without parsing it. It confirms the path is a regular
 * file and measures its length by seeking to the end. It then looks for "%PDF-" in the first
 * window and "%%EOF" in the last, and each failure names the file.
 */
#include "engine/pdf_check.h"

#include <cerrno>
#include <cstring>
#include <fstream>

#include "os/paths.h"

namespace tavelin::engine {
namespace {

constexpr std::streamoff kWindow = 1024;

std::string read_window(std::ifstream& in, std::streamoff from, std::streamoff size) {
  std::string bytes(static_cast<std::size_t>(size), '\0');
  in.seekg(from);
  in.read(bytes.data(), size);
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  return bytes;
}

}  // namespace

Status check_pdf(const std::filesystem::path& file) {
  std::error_code error;
  const auto type = std::filesystem::status(file, error).type();
  if (error) return failure("cannot read " + file.string() + ": " + os_error_text(error.value()));
  if (type != std::filesystem::file_type::regular) {
    return failure(file.string() + " is not a regular file");
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) return failure("cannot read " + file.string() + ": " + os_error_text(errno));
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  if (size < 0) return failure("cannot read " + file.string());

  const auto head = read_window(in, 0, std::min(size, kWindow));
  if (head.find("%PDF-") == std::string::npos) return failure(file.string() + " is not a PDF");
  // A short head read can leave eof or fail flags set, and a seek on a failed stream does nothing,
  // so they are cleared first.
  in.clear();
  // For a 3000-byte file the tail starts at 1976; a file under 1024 bytes is read again from 0, so
  // head and tail overlap.
  const auto tail = read_window(in, std::max<std::streamoff>(0, size - kWindow), kWindow);
  if (tail.find("%%EOF") == std::string::npos) {
    return failure(file.string() + " is not a whole PDF (no end marker)");
  }
  return {};
}

}  // namespace tavelin::engine
