// [Forward]: the program the launch is handed on to, and whether its input is copied.
#include <gtest/gtest.h>

#include <string>

#include "config/config.h"
#include "config/forward_config.h"

namespace {

TEST(ForwardConfig, AbsentKeysHandNothingOn) {
  const TConfig config = ConfigFromText("[LogTo]\r\nScreen=0\r\n");
  EXPECT_EQ(config.Forward, ForwardConfig{});
  // The empty path says that there is nothing to hand on, even though a settings folder was given.
  EXPECT_EQ(ForwardProgramPath(config.Forward, "/opt/tools/"), "");
}

// The folder goes in front of a path that does not start with a slash, and the rest stays as it
// is: "~/app" becomes "/opt/tools/~/app".
TEST(ForwardConfig, PathsAreTakenFromTheSettingsFolderAndNeverExpanded) {
  struct Case {
    const char* name;
    const char* ini;
    std::string path;
    bool copy_input;
  };
  // CopyInput is read apart from Program, so it can be on with no program to hand to. "1" turns it
  // on, while "true" leaves it off.
  const Case cases[] = {
      {"absolute", "[Forward]\nProgram=/usr/bin/app.real\n", "/usr/bin/app.real", false},
      {"relative to the settings folder", "[forward]\nprogram=app.real\ncopyinput=1\n", "/opt/tools/app.real", true},
      {"a tilde stays a tilde", "[Forward]\nProgram=~/app\n", "/opt/tools/~/app", false},
      {"a variable stays as written", "[Forward]\nProgram=$HOME/app\n", "/opt/tools/$HOME/app", false},
      {"quotes keep outer blanks", "[Forward]\nProgram=\" app \"\nCopyInput=true\n", "/opt/tools/ app ", false},
      {"empty hands nothing on", "[Forward]\nProgram=\nCopyInput=1\n", "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ForwardConfig config = ConfigFromText(c.ini).Forward;
    EXPECT_EQ(ForwardProgramPath(config, "/opt/tools/"), c.path);
    EXPECT_EQ(config.CopyInput, c.copy_input);
  }
}

}  // namespace
