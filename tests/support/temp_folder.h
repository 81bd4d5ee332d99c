// A temporary folder for one test, removed with everything in it, whatever the test left.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

namespace testing_support {

struct TempFolder {
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tarvel-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) dir = pattern + "/";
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
