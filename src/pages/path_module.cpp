#include "pages/path_module.h"

#include <filesystem>
#include <string>

#include "commands/command_args.h"
#include "os/utf8.h"

namespace tavelin {
namespace {

// A path as UTF-8 text, the same on every platform.
std::string path_text(const std::filesystem::path& path) {
  const std::u8string bytes = path.u8string();
  return to_valid_utf8(std::string(bytes.begin(), bytes.end()));
}

std::filesystem::path path_from_text(const std::string& text) {
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

}  // namespace

bool PathModule::run(const PageCall& call, InvokeReply& reply) {
  return run_module_command<PathModule>(
      *this, {{"resolve_directory", &PathModule::resolve_directory}, {"join", &PathModule::join}},
      call, reply);
}

void PathModule::resolve_directory(const PageCall& call, InvokeReply& reply) {
  const CommandArgs args(call.command, call.args);
  auto directory = args.text("directory");
  if (!directory) return reply.reject(Json(directory.error()));
  // The pages need only the folder of the program's own files; no other folder of the user's
  // is handed to a page.
  if (*directory != "Resource") {
    return reply.reject(Json(
        args.rejection("directory", "unknown variant `" + *directory + "`, expected `Resource`")));
  }
  auto executable = shell_.executable_path();
  if (!executable) return reply.reject(Json(executable.error()));
  if (!executable->has_parent_path()) {
    return reply.reject(Json("the executable's path has no folder: " + path_text(*executable)));
  }
  reply.resolve(path_text(executable->parent_path()));
}

void PathModule::join(const PageCall& call, InvokeReply& reply) {
  const CommandArgs args(call.command, call.args);
  auto segments = args.texts("paths");
  if (!segments) return reply.reject(Json(segments.error()));
  std::filesystem::path joined;
  for (const auto& segment : *segments) {
    // An empty segment would add a trailing separator; it adds nothing here.
    if (!segment.empty()) joined /= path_from_text(segment);
  }
  // The pages write "resources/<file>" with a forward slash on every platform.
  joined.make_preferred();
  reply.resolve(path_text(joined));
}

}  // namespace tavelin
