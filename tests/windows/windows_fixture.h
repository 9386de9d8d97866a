#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "helpers/files.h"
#include "helpers/scoped_env.h"
#include "helpers/temp_dir.h"
#include "os/path_text.h"
#include "shell/json_text.h"

namespace tavelin::testing {

// The test engine of this build (tests/windows/test_engine.cpp).
inline std::filesystem::path test_engine_path() { return path_from_utf8(TEST_ENGINE_PATH); }

// A folder whose name is not ASCII, as the temporary folder of a user named so is, and the
// variables the test engine reads.
class WindowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(folder_);
    env_.set("TAVELIN_TEST_ENGINE_RECORD", path_to_utf8(record_file()).c_str());
    env_.set("TAVELIN_TEST_ENGINE_EXIT", nullptr);
  }

  // The folder made for the test: "Zoë 测试" under a fresh temporary folder.
  const std::filesystem::path& folder() const { return folder_; }
  std::filesystem::path record_file() const { return folder_ / "received.json"; }

  // What the last test engine received, or nothing when no engine ran.
  std::optional<Json> received() const {
    if (!std::filesystem::exists(record_file())) return std::nullopt;
    return Json::parse(read_text_file(record_file()));
  }

  // Makes the folder the user's temporary folder, for the system (TMP first) and for the
  // engine lookup (TEMP first).
  void use_as_temp() {
    env_.set("TEMP", path_to_utf8(folder_).c_str());
    env_.set("TMP", path_to_utf8(folder_).c_str());
  }

  TempDir temp_;
  const std::filesystem::path folder_ = temp_.path() / path_from_utf8("Zo\xC3\xAB \xE6\xB5\x8B\xE8\xAF\x95");
  ScopedEnv env_;
};

}  // namespace tavelin::testing
