/*
 * Checks how the settings file and the output folder are picked from environment variables and
 * from the program's own folder. The POSIX and Windows tests hand each case's variables to the
 * code through the lookup function that From makes, then compare the fields of the SettingsPlace
 * that comes back. The last test takes such a per-user place as given and checks when the
 * program's own folder is chosen instead.
 */
#include "config/settings_place.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

// The returned function owns the map, so it stays usable after From has returned. It keeps a
// missing variable (nullopt) apart from one set to nothing (an empty string), and the POSIX cases
// use both.
StartVariable From(std::map<std::string, std::string> values) {
  return [values = std::move(values)](std::string_view name) -> std::optional<std::string> {
    // The map's default ordering offers no lookup by string_view, so the name is copied into a
    // string first.
    const auto found = values.find(std::string(name));
    if (found == values.end()) return std::nullopt;
    return found->second;
  };
}

// Both folders must be found or neither counts: XDG_CONFIG_HOME alone leaves no base for the
// output folder, so both results are expected empty. A separator is added only where one is
// lacking, so /s and /s/ both lead to /s/tarvel/.
TEST(SettingsPlace, PosixUserFoldersFollowTheXdgRules) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> variables;
    std::string settings_file;  // empty: no per-user place
    std::string output_folder;
  };
  const Case cases[] = {
      {"defaults under HOME", {{"HOME", "/home/me"}},
       "/home/me/.config/tarvel/Tarvel.ini", "/home/me/.local/state/tarvel/"},
      {"HOME with its separator", {{"HOME", "/home/me/"}},
       "/home/me/.config/tarvel/Tarvel.ini", "/home/me/.local/state/tarvel/"},
      {"both XDG folders given", {{"HOME", "/home/me"}, {"XDG_CONFIG_HOME", "/c"}, {"XDG_STATE_HOME", "/s/"}},
       "/c/tarvel/Tarvel.ini", "/s/tarvel/"},
      {"XDG folders without HOME", {{"XDG_CONFIG_HOME", "/c"}, {"XDG_STATE_HOME", "/s"}},
       "/c/tarvel/Tarvel.ini", "/s/tarvel/"},
      // Relative values would depend on the launcher's directory: ignored, as the XDG rules say.
      {"relative XDG values ignored", {{"HOME", "/home/me"}, {"XDG_CONFIG_HOME", "c"}, {"XDG_STATE_HOME", "./s"}},
       "/home/me/.config/tarvel/Tarvel.ini", "/home/me/.local/state/tarvel/"},
      {"empty XDG values ignored", {{"HOME", "/home/me"}, {"XDG_CONFIG_HOME", ""}, {"XDG_STATE_HOME", ""}},
       "/home/me/.config/tarvel/Tarvel.ini", "/home/me/.local/state/tarvel/"},
      {"a hostile value is only a path", {{"XDG_CONFIG_HOME", "/x/../etc\n"}, {"XDG_STATE_HOME", "/$(id)"}},
       "/x/../etc\n/tarvel/Tarvel.ini", "/$(id)/tarvel/"},
      {"no HOME and no XDG", {}, "", ""},
      {"relative HOME", {{"HOME", "me"}}, "", ""},
      {"only the config folder to be had", {{"XDG_CONFIG_HOME", "/c"}}, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SettingsPlace place = PosixUserPlace(From(c.variables));
    EXPECT_EQ(place.settings_file, c.settings_file);
    EXPECT_EQ(place.output_folder, c.output_folder);
    // The flag needs no column of its own: it must be false exactly where the expected settings
    // file is empty, as with HOME set to me.
    EXPECT_EQ(place.per_user, !c.settings_file.empty());
  }
}

// A value counts only when it is absolute, with a separator after the drive or a share in front;
// C:me would depend on the current directory of drive C. One unusable or missing variable empties
// both results. The given separators stay as they are, so D:/L becomes D:/L\Tarvel\.
TEST(SettingsPlace, WindowsUserFoldersAreAppDataAndLocalAppData) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> variables;
    std::string settings_file;
    std::string output_folder;
  };
  const Case cases[] = {
      {"both set", {{"APPDATA", "C:\\Users\\me\\AppData\\Roaming"}, {"LOCALAPPDATA", "C:\\Users\\me\\AppData\\Local\\"}},
       "C:\\Users\\me\\AppData\\Roaming\\Tarvel\\Tarvel.ini", "C:\\Users\\me\\AppData\\Local\\Tarvel\\"},
      {"on a share", {{"APPDATA", "\\\\srv\\p\\me"}, {"LOCALAPPDATA", "D:/L"}},
       "\\\\srv\\p\\me\\Tarvel\\Tarvel.ini", "D:/L\\Tarvel\\"},
      {"drive-relative ignored", {{"APPDATA", "C:me"}, {"LOCALAPPDATA", "C:\\L"}}, "", ""},
      {"relative ignored", {{"APPDATA", "me"}, {"LOCALAPPDATA", "C:\\L"}}, "", ""},
      {"one missing", {{"APPDATA", "C:\\R"}}, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SettingsPlace place = WindowsUserPlace(From(c.variables));
    EXPECT_EQ(place.settings_file, c.settings_file);
    EXPECT_EQ(place.output_folder, c.output_folder);
  }
}

// The order of choice is: no folder of its own gives an empty place, even when a user place
// exists; then a file beside the program wins; then the user place is taken whole; and with
// neither, the program's folder is named although no file is there yet.
TEST(SettingsPlace, AFileBesideTheProgramKeepsEverythingThere) {
  const SettingsPlace user{.settings_file = "/u/tarvel/Tarvel.ini", .output_folder = "/s/tarvel/", .per_user = true};
  struct Case {
    const char* name;
    std::string folder;
    bool beside;
    SettingsPlace user;
    SettingsPlace expected;
  };
  const Case cases[] = {
      {"file beside", "/opt/t/", true, user, {"/opt/t/Tarvel.ini", "/opt/t/", false}},
      {"no file beside", "/usr/bin/", false, user, user},
      {"no file beside, no user folders", "/usr/bin/", false, {}, {"/usr/bin/Tarvel.ini", "/usr/bin/", false}},
      // A program started from memory keeps having no settings and no side files.
      {"no folder of its own", "", false, user, {"", "", false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SettingsPlace place = ChooseSettingsPlace(c.folder, c.beside, c.user);
    EXPECT_EQ(place.settings_file, c.expected.settings_file);
    EXPECT_EQ(place.output_folder, c.expected.output_folder);
    EXPECT_EQ(place.per_user, c.expected.per_user);
  }
}

}  // namespace
