// A temporary folder for one test, removed with everything in it, whatever the test left.
#pragma once

#include <filesystem>
#include <random>
#include <string>

namespace testing_support {

struct TempFolder {
  TempFolder() {
    std::error_code error;
    const std::filesystem::path base = std::filesystem::temp_directory_path(error);
    std::random_device random;
    for (int attempt = 0; attempt < 100 && dir.empty() && !error; ++attempt) {
      const std::filesystem::path path = base / ("tarvel-test-" + std::to_string(random()));
      // Made new, never taken over: a name that is there already is drawn again.
      if (std::filesystem::create_directory(path, error)) dir = (path / "").string();
    }
  }
  ~TempFolder() {
    if (dir.empty()) return;
    std::error_code ignored;
    // A test may have taken write or search permission away.
    std::filesystem::permissions(dir, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(dir, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  std::string dir;  // with a trailing slash; empty when it couldn't be made
};

}  // namespace testing_support
