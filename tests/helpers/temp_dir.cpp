#include "helpers/temp_dir.h"

#include <random>
#include <stdexcept>
#include <string>
#include <system_error>

namespace tavelin::testing {

// A random name, created with create_directory, which fails on an existing folder: no two tests
// share one, and nothing of the platform beyond the standard library is needed.
TempDir::TempDir() {
  static thread_local std::mt19937_64 random{std::random_device{}()};
  const auto base = std::filesystem::temp_directory_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    auto candidate = base / ("tavelin-test-" + std::to_string(random() % 1'000'000'000'000ULL));
    std::error_code error;
    if (std::filesystem::create_directory(candidate, error)) {
      std::filesystem::permissions(candidate, std::filesystem::perms::owner_all, error);
      path_ = candidate;
      return;
    }
  }
  throw std::runtime_error("cannot create a temporary folder under " + base.string());
}

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace tavelin::testing
