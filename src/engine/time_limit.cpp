/*
 * Reads the engine's time limit from the environment, using the default for anything but a
 * positive whole number.
 */
#include "engine/time_limit.h"

#include <cstdlib>

#include "os/paths.h"

namespace tavelin::engine {

std::chrono::milliseconds time_limit_from_environment() {
  auto text = env_var("TAVELIN_ENGINE_TIMEOUT_SECONDS");
  if (!text) return kDefaultTimeLimit;
  char* end = nullptr;
  const long seconds = std::strtol(text->c_str(), &end, 10);
  if (*end != '\0' || seconds <= 0) return kDefaultTimeLimit;
  return std::chrono::seconds(seconds);
}

}  // namespace tavelin::engine
