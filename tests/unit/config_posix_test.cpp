/*
 * Loads settings files through LoadConfigFrom and compares the whole TConfig with the expected
 * one. One test writes each text of a table to the same path; the other puts nothing, a folder or
 * a FIFO there. Both hand in a config set to the opposite of the defaults, so a switch the loader
 * fails to store shows up as a difference.
 */
#include "config/config.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sys/stat.h>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "platform/file_io.h"
#include "support/temp_folder.h"

using namespace std::string_view_literals;

// Found by argument lookup, so failures print the switches instead of raw bytes.
static void PrintTo(const TConfig& c, std::ostream* out) {
  *out << "AutoExit=" << c.AutoExit << " SaveWindowPos=" << c.SaveWindowPos
       << " Screen=" << c.LogToScreen << " File=" << c.LogToFile << " StdOut=" << c.LogToStdOut
       << " Params=" << c.SaveToFileParams << " Environment=" << c.SaveToFileEnvironment
       << " StdInput=" << c.SaveToFileStdInput;
}

namespace {

class ConfigFileTest : public testing::Test {
 protected:
  // A fatal failure here keeps the test body from running. With an empty dir, path_ would be a
  // bare Tarvel.ini in the current directory, which the tests delete and rewrite.
  void SetUp() override { ASSERT_FALSE(folder_.dir.empty()); }

  testing_support::TempFolder folder_;
  // Members are initialized in the order they are declared, so folder_ must stay above path_.
  std::string path_ = folder_.dir + "Tarvel.ini";
};

// Logging to the screen is the one switch that is on when the settings say nothing.
constexpr TConfig kDefaults{.LogToScreen = true};

struct Case {
  const char* name;
  // An absent file and an empty one are separate cases. The view carries its own length, so the
  // garbage case keeps its NUL bytes.
  std::optional<std::string_view> content;  // nullopt: no file at all
  TConfig expected;
};

// A number other than zero turns a switch on, also as -1, 0x10 or $A; 0 and 00 turn it off. A word
// or an empty value leaves the default: Screen=no stays on, File=true stays off. Of duplicates
// only the first counts, so AutoExit=0 followed by AutoExit=1 is off, and a second [General] adds
// nothing. The case with every switch fills TConfig by position, so it depends on the order of its
// members.
const Case kCases[] = {
    {"no file", std::nullopt, kDefaults},
    {"empty file", "", kDefaults},
    {"AutoExit 1", "[General]\r\nAutoExit=1\r\n", {.AutoExit = true, .LogToScreen = true}},
    {"AutoExit -1", "[General]\r\nAutoExit=-1\r\n", {.AutoExit = true, .LogToScreen = true}},
    {"AutoExit 0x10", "[General]\r\nAutoExit=0x10\r\n", {.AutoExit = true, .LogToScreen = true}},
    {"AutoExit $A", "[General]\r\nAutoExit=$A\r\n", {.AutoExit = true, .LogToScreen = true}},
    {"AutoExit 0", "[General]\r\nAutoExit=0\r\n", kDefaults},
    {"AutoExit 00", "[General]\r\nAutoExit=00\r\n", kDefaults},
    {"Screen 0", "[LogTo]\r\nScreen=0\r\n", {}},
    {"Screen a word keeps its default", "[LogTo]\r\nScreen=no\r\n", kDefaults},
    {"Screen empty keeps its default", "[LogTo]\r\nScreen=\r\n", kDefaults},
    {"File true is a word", "[LogTo]\r\nFile=true\r\n", kDefaults},
    {"only a WindowPos section", "[WindowPos]\r\nTop=1\r\nLeft=2\r\n", kDefaults},
    {"SaveWindowPos", "[General]\nSaveWindowPos=1\n", {.SaveWindowPos = true, .LogToScreen = true}},
    {"LogTo File", "[LogTo]\nFile=1\n", {.LogToScreen = true, .LogToFile = true}},
    {"LogTo StdOut", "[LogTo]\nStdOut=1\n", {.LogToScreen = true, .LogToStdOut = true}},
    {"SaveToFile Params", "[SaveToFile]\nParams=1\n",
     {.LogToScreen = true, .SaveToFileParams = true}},
    {"SaveToFile Environment", "[SaveToFile]\nEnvironment=1\n",
     {.LogToScreen = true, .SaveToFileEnvironment = true}},
    {"SaveToFile StdInput", "[SaveToFile]\nStdInput=1\n",
     {.LogToScreen = true, .SaveToFileStdInput = true}},
    {"every switch",
     "[General]\nAutoExit=1\nSaveWindowPos=1\n[LogTo]\nScreen=1\nFile=1\nStdOut=1\n"
     "[SaveToFile]\nParams=1\nEnvironment=1\nStdInput=1\n",
     {true, true, true, true, true, true, true, true}},
    {"key in the wrong section", "[General]\nFile=1\nScreen=0\n", kDefaults},
    {"names ignore case", "[general]\nAUTOEXIT=1\n[logto]\nscreen=0\n", {.AutoExit = true}},
    {"quoted values", "[General]\nAutoExit=\"1\"\n[LogTo]\nScreen='0'\n", {.AutoExit = true}},
    {"first duplicate key wins", "[General]\nAutoExit=0\nAutoExit=1\n", kDefaults},
    {"first duplicate section wins", "[General]\nSaveWindowPos=1\n[General]\nAutoExit=1\n",
     {.SaveWindowPos = true, .LogToScreen = true}},
    {"byte-order mark before General", "\xEF\xBB\xBF[General]\r\nAutoExit=1\r\n",
     {.AutoExit = true, .LogToScreen = true}},
    {"CR-only line ends", "[General]\rAutoExit=1\r[LogTo]\rScreen=0\rFile=1\r",
     {.AutoExit = true, .LogToFile = true}},
    {"binary garbage", "\0\xFF[\r=\n\0"sv, kDefaults},
};

TEST_F(ConfigFileTest, LoadsEachSwitchWithItsDefault) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // The path is shared by the cases, so a case without content needs the previous file gone,
    // wherever it stands in the table.
    std::filesystem::remove(path_);
    if (c.content) {
      ASSERT_TRUE(platform::WriteWholeFile(path_, *c.content));
    }
    // Start from the opposite of the defaults: every switch must be stored, found or not.
    TConfig config{true, true, false, true, true, true, true, true};
    // True is expected for a missing file and for garbage too, so it doesn't tell that settings
    // were found.
    EXPECT_TRUE(LoadConfigFrom(path_, config));
    EXPECT_EQ(config, c.expected);
  }
}

// No file, or something at the path that is no file: defaults, nothing created, no failure.
TEST_F(ConfigFileTest, AnythingButAFileGivesTheDefaults) {
  // An ASSERT inside a lambda leaves only that lambda, and needs it to return void.
  const std::function<void()> make[] = {
      [] {},
      [this] { std::filesystem::create_directory(path_); },
      [this] { ASSERT_EQ(mkfifo(path_.c_str(), 0600), 0); },
  };
  for (const auto& at_path : make) {
    // mkfifo and the check of an empty path both need what the previous step made to be gone.
    std::filesystem::remove_all(path_);
    at_path();
    TConfig config{true, true, false, true, true, true, true, true};
    // An ordinary blocking open of the FIFO would hang here, as nothing ever writes to it.
    EXPECT_TRUE(LoadConfigFrom(path_, config));
    EXPECT_EQ(config, kDefaults);
    // If loading created a regular file, exists would be true and both checks on the right false.
    // With nothing at the path, all three are false.
    EXPECT_EQ(std::filesystem::exists(path_), std::filesystem::is_directory(path_) || std::filesystem::is_fifo(path_));
  }
}

}  // namespace
