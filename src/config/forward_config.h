// Handing the launch on to another program: off unless the settings file names one.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// The keys of one [Forward.<name>] section: each one not written takes [Forward]'s.
struct NamedForward {
  std::string name;                // as written after "Forward."
  std::optional<std::string> Program;
  std::optional<bool> CopyInput;
  std::optional<bool> KeepArgv0;

  bool operator==(const NamedForward&) const = default;
};

struct ForwardConfig {
  std::string Program;     // [Forward] Program, as written; empty: nothing is handed on
  bool CopyInput = false;  // [Forward] CopyInput: read standard input and feed it through a pipe
  bool KeepArgv0 = false;  // [Forward] KeepArgv0: argv[0] exactly as received, not the program's own place
  std::vector<NamedForward> Named;  // the [Forward.<name>] sections, in the file's order

  bool operator==(const ForwardConfig&) const = default;
};

/// The keys from a settings file's text (as decoded for the profile rules).
ForwardConfig LoadForwardConfigFromText(std::string_view profile_text);

/// Program's value meaning "the program of the name this one was called by, next on PATH".
inline constexpr std::string_view kOwnNameProgram = "*";

/// The base name a program was called by (argv[0] without its folder; on Windows also without
/// ".exe").
std::string CalledName(std::string_view name_given);

/// The name is one of this program's own ("tarvel", "tarvelc", and the 32-bit Windows builds'
/// "tarvel32", "tarvelc32"), not a stand-in's.
bool IsOwnName(std::string_view called_name);

/// What the program called called_name hands on to: its [Forward.<name>] section (names match
/// without regard to ASCII case) over [Forward]. Under its own name no section applies, and
/// the per-user file's [Forward] neither, so the installed program never hands on because of
/// keys meant for stand-ins. Program "*" becomes called_name. Named is left empty.
ForwardConfig ChooseForward(const ForwardConfig& config, std::string_view called_name, bool per_user);

/// A Program with no folder in it: looked up on PATH rather than beside the settings.
bool IsBareProgramName(std::string_view program);

/// The program's path: Program as it stands when absolute, else taken from settings_folder
/// (with its trailing separator). Nothing is expanded. Empty when no program is named.
std::string ForwardProgramPath(const ForwardConfig& config, const std::string& settings_folder);
