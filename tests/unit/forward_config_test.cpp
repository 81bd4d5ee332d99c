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

namespace {

// One settings file for many names: a [Forward.<name>] section over [Forward], each key not
// written taken from [Forward]; under this program's own name only [Forward] of a file beside
// it; "*" the name called by.
TEST(ForwardConfig, EachNameGetsItsOwnSectionAndTheInstalledProgramNoneMeantForStandIns) {
  constexpr char kFile[] =
      "[Forward]\nProgram=/usr/bin/a\nKeepArgv0=1\n[Forward.cc]\nProgram=gcc\n[forward.LD]\nCopyInput=1\n"
      "[Forward.tarvel]\nProgram=/usr/bin/t\n[Forward.mine]\nProgram=*\nKeepArgv0=0\n";
  struct Case {
    const char* name;
    const char* called;
    bool per_user;
    std::string program;
    bool copy_input;
    bool keep_argv0;
  };
  const Case cases[] = {
      {"its own section", "cc", false, "gcc", false, true},
      {"names match without regard to case", "CC", false, "gcc", false, true},
      {"a section without Program takes [Forward]'s", "ld", false, "/usr/bin/a", true, true},
      {"no section of its own: [Forward]", "as", false, "/usr/bin/a", false, true},
      {"the per-user file serves stand-ins too", "cc", true, "gcc", false, true},
      {"the per-user [Forward] serves a stand-in", "as", true, "/usr/bin/a", false, true},
      {"* is the name called by", "mine", false, "mine", false, false},
      {"this program's name beside its file: [Forward] only", "tarvel", false, "/usr/bin/a", false, true},
      {"the installed program with the per-user file: nothing", "tarvel", true, "", false, false},
      {"the console build's name too", "TarvelC", true, "", false, false},
      {"a 32-bit build's name too", "tarvel32", true, "", false, false},
  };
  const ForwardConfig config = ConfigFromText(kFile).Forward;
  ASSERT_EQ(config.Named.size(), 4u);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ForwardConfig chosen = ChooseForward(config, c.called, c.per_user);
    EXPECT_EQ(chosen.Program, c.program);
    EXPECT_EQ(chosen.CopyInput, c.copy_input);
    EXPECT_EQ(chosen.KeepArgv0, c.keep_argv0);
    EXPECT_TRUE(chosen.Named.empty());
  }
  EXPECT_EQ(ChooseForward(ConfigFromText("[Forward]\nProgram=*\n").Forward, "tarvel", false).Program, "");
}

TEST(ForwardConfig, TheNameCalledByAndWhatIsLookedUpOnPath) {
  EXPECT_EQ(CalledName("/usr/local/bin/cc"), "cc");
  EXPECT_EQ(CalledName("c++"), "c++");
  EXPECT_EQ(CalledName("dir/"), "");
  EXPECT_TRUE(IsBareProgramName("gcc"));
  EXPECT_TRUE(IsBareProgramName("app.real"));
  EXPECT_FALSE(IsBareProgramName("./app.real"));
  EXPECT_FALSE(IsBareProgramName("bin/app"));
  EXPECT_FALSE(IsBareProgramName(""));
}

}  // namespace
