/*
 * Reads the forwarding keys from decoded settings text and resolves the program named there
 * against the settings folder.
 */
#include "config/forward_config.h"

#include "text/profile.h"
#include "text/read_integer.h"

ForwardConfig LoadForwardConfigFromText(std::string_view profile_text) {
  ForwardConfig config;
  config.Program = text::FindProfileValue(profile_text, "Forward", "Program").value_or(std::string());
  config.CopyInput = text::ReadProfileBool(profile_text, "Forward", "CopyInput", false);
  return config;
}

std::string ForwardProgramPath(const ForwardConfig& config, const std::string& settings_folder) {
  // The tests below read Program[0], so an empty name has to leave here.
  if (config.Program.empty()) return {};
#ifdef _WIN32
  // A drive letter is enough: "C:x.exe" also stays as written, since a folder put before it would
  // make no valid path.
  const bool absolute = config.Program[0] == '/' || config.Program[0] == '\\' ||
                        (config.Program.size() > 1 && config.Program[1] == ':');
#else
  const bool absolute = config.Program[0] == '/';
#endif
  return absolute ? config.Program : settings_folder + config.Program;
}
