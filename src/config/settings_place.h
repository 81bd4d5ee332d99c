// Where a run reads its settings and writes its files: beside the executable when a
// Tarvel.ini stands there, else in the user's own folders.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/process_start.h"

struct SettingsPlace {
  std::string settings_file;  // empty: no settings file (every switch at its default)
  std::string output_folder;  // with its trailing separator; empty: no side files
  bool per_user = false;      // the user's folders: made when first needed
  std::string output_refused; // why output_folder takes no file (not the user's alone); empty: it does
};

/// A variable's value as the process received it; nullopt when it was not set.
using StartVariable = std::function<std::optional<std::string>(std::string_view name)>;

/// The per-user settings file and state folder by the XDG rules: $XDG_CONFIG_HOME/tarvel/ and
/// $XDG_STATE_HOME/tarvel/, defaulting to ~/.config and ~/.local/state. A value that is not an
/// absolute path is ignored. Both empty when no absolute folder can be had.
SettingsPlace PosixUserPlace(const StartVariable& variable);

/// The same on Windows: %APPDATA%\Tarvel\Tarvel.ini and %LOCALAPPDATA%\Tarvel\.
SettingsPlace WindowsUserPlace(const StartVariable& variable);

/// The place for a program whose folder is executable_folder (empty: it has none). A name
/// Tarvel.ini standing in that folder (settings_beside) keeps everything there; so does a
/// program without a folder of its own, and a user without folders of their own.
SettingsPlace ChooseSettingsPlace(const std::string& executable_folder, bool settings_beside,
                                  const SettingsPlace& user);

/// Everything in folder (with its trailing separator), as for a Tarvel.ini standing there.
SettingsPlace PlaceBeside(const std::string& folder);

/// The place for the process started as start says, from its folder and the variables it was
/// started with.
SettingsPlace FindSettingsPlace(const platform::ProcessStart& start);
