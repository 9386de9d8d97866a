#pragma once

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "os/engine_location.h"

namespace tavelin::testing {

// Makes the engine this build made the one the program finds: points XDG_RUNTIME_DIR at
// `runtime_folder` and installs the engine there as the program does at start-up. Needs the
// ENGINE_PATH definition of the test target; set it up before the test starts threads.
inline void install_built_engine(const std::filesystem::path& runtime_folder) {
  ::setenv("XDG_RUNTIME_DIR", runtime_folder.c_str(), 1);
  auto installed =
      install_print_engine_file(std::filesystem::path(ENGINE_PATH).parent_path() / "tavelin");
  if (!installed) throw std::runtime_error("cannot install the engine: " + installed.error());
}

}  // namespace tavelin::testing
