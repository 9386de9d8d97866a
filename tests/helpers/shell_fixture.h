#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "app/tray_tooltip.h"
#include "fakes/fake_shell.h"
#include "helpers/files.h"
#include "helpers/temp_dir.h"

namespace tavelin::testing {

// A fake shell over a fresh data folder, with helpers to seed and read the store file. The tray
// tooltip's refresh is registered, as start-up does.
class ShellTest : public ::testing::Test {
 protected:
  ShellTest() { manage_tray_tooltip_refresh(shell_); }

  std::filesystem::path data_folder() const { return temp_.path() / "data"; }
  std::filesystem::path store_path() const { return data_folder() / "app-data.json"; }

  // Writes the store file before the shell first opens it.
  void seed_store(const Json& content) { write_text_file(store_path(), content.dump()); }
  Json stored(std::string_view key) {
    auto store = shell_.open_store("app-data.json");
    auto value = store ? (*store)->get(key) : std::nullopt;
    return value ? *value : Json();
  }
  void set_stored(std::string key, Json value) {
    (*shell_.open_store("app-data.json"))->set(std::move(key), std::move(value));
  }

  TempDir temp_;
  FakeShell shell_{data_folder()};
};

}  // namespace tavelin::testing
