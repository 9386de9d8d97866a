#pragma once

#include <chrono>

namespace tavelin::engine {

// How long the engine waits for a job by default: short enough that a manual print answers
// within the main page's 30-second wait.
inline constexpr std::chrono::seconds kDefaultTimeLimit{20};

// The engine's time limit: TAVELIN_ENGINE_TIMEOUT_SECONDS, a whole positive number of seconds,
// else the default.
std::chrono::milliseconds time_limit_from_environment();

}  // namespace tavelin::engine
