// Fixtures of the Windows tests: a folder of the test's own, and one that holds a copy of the
// built program under test, so that the settings and side files it finds are the test's.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <windows.h>

#include "launcher_win32.h"
#include "program_kind.h"

namespace testing_support {

class TempFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = MakeTempFolder();
    ASSERT_FALSE(folder_.empty());
  }
  void TearDown() override { RemoveFolder(folder_); }
  int FileCount() const { return static_cast<int>(FilesIn(folder_).size()); }

  std::string folder_;  // with a trailing backslash
};

class ProgramFolderTest : public TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    if (HasFatalFailure()) return;
    program_ = folder_ + ProgramUnderTest().name;
    ASSERT_TRUE(CopyFileA(BuiltProgram().c_str(), program_.c_str(), FALSE)) << BuiltProgram();
  }
  // The settings file beside the program, holding exactly text.
  void Settings(const std::string& text) { ASSERT_TRUE(WriteFileBytes(folder_ + "Tarvel.ini", text)); }

  std::string program_;
};

}  // namespace testing_support
