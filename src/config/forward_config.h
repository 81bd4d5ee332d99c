// Handing the launch on to another program: off unless the settings file names one.
#pragma once

#include <string>
#include <string_view>

struct ForwardConfig {
  std::string Program;     // [Forward] Program, as written; empty: nothing is handed on
  bool CopyInput = false;  // [Forward] CopyInput: read standard input and feed it through a pipe

  bool operator==(const ForwardConfig&) const = default;
};

/// The two keys from a settings file's text (as decoded for the profile rules).
ForwardConfig LoadForwardConfigFromText(std::string_view profile_text);

/// The program's path: Program as it stands when absolute, else taken from settings_folder
/// (with its trailing separator). Nothing is expanded. Empty when no program is named.
std::string ForwardProgramPath(const ForwardConfig& config, const std::string& settings_folder);
