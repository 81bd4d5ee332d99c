#include "config/forward_config.h"

#include "text/profile.h"
#include "text/read_integer.h"

#include <initializer_list>

namespace {

constexpr std::string_view kNamedPrefix = "forward.";

char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  }
  return true;
}

std::string_view TrimBlanks(std::string_view text) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\x1A'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

// The names of the [Forward.<name>] sections, each once, in the file's order.
std::vector<std::string> NamedSections(std::string_view text) {
  std::vector<std::string> names;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find_first_of("\r\n", at);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = TrimBlanks(text.substr(at, end - at));
    at = end + 1;
    if (line.size() < 2 || line.front() != '[') continue;
    const size_t close = line.find(']');
    if (close == std::string_view::npos) continue;
    const std::string_view section = TrimBlanks(line.substr(1, close - 1));
    if (section.size() <= kNamedPrefix.size() || !SameIgnoringCase(section.substr(0, kNamedPrefix.size()), kNamedPrefix)) {
      continue;
    }
    const std::string name(section.substr(kNamedPrefix.size()));
    bool seen = false;
    for (const std::string& n : names) seen = seen || SameIgnoringCase(n, name);
    if (!seen) names.push_back(name);
  }
  return names;
}

std::optional<bool> OptionalBool(std::string_view text, const std::string& section, std::string_view key) {
  if (!text::FindProfileValue(text, section, key)) return std::nullopt;
  return text::ReadProfileBool(text, section, key, false);
}

}  // namespace

ForwardConfig LoadForwardConfigFromText(std::string_view profile_text) {
  ForwardConfig config;
  config.Program = text::FindProfileValue(profile_text, "Forward", "Program").value_or(std::string());
  config.CopyInput = text::ReadProfileBool(profile_text, "Forward", "CopyInput", false);
  config.KeepArgv0 = text::ReadProfileBool(profile_text, "Forward", "KeepArgv0", false);
  for (std::string& name : NamedSections(profile_text)) {
    const std::string section = "Forward." + name;
    NamedForward named;
    named.Program = text::FindProfileValue(profile_text, section, "Program");
    named.CopyInput = OptionalBool(profile_text, section, "CopyInput");
    named.KeepArgv0 = OptionalBool(profile_text, section, "KeepArgv0");
    named.name = std::move(name);
    config.Named.push_back(std::move(named));
  }
  return config;
}

std::string CalledName(std::string_view name_given) {
#ifdef _WIN32
  const size_t slash = name_given.find_last_of("/\\");
#else
  const size_t slash = name_given.rfind('/');
#endif
  std::string_view name = slash == std::string_view::npos ? name_given : name_given.substr(slash + 1);
#ifdef _WIN32
  if (name.size() > 4 && SameIgnoringCase(name.substr(name.size() - 4), ".exe")) name.remove_suffix(4);
#endif
  return std::string(name);
}

bool IsOwnName(std::string_view called_name) {
  for (const std::string_view own : {"tarvel", "tarvelc", "tarvel32", "tarvelc32"}) {
    if (SameIgnoringCase(called_name, own)) return true;
  }
  return false;
}

ForwardConfig ChooseForward(const ForwardConfig& config, std::string_view called_name, bool per_user) {
  ForwardConfig chosen;
  const bool own = IsOwnName(called_name) || called_name.empty();
  if (!own || !per_user) {
    chosen.Program = config.Program;
    chosen.CopyInput = config.CopyInput;
    chosen.KeepArgv0 = config.KeepArgv0;
  }
  if (!own) {
    for (const NamedForward& named : config.Named) {
      if (!SameIgnoringCase(named.name, called_name)) continue;
      chosen.Program = named.Program.value_or(config.Program);
      chosen.CopyInput = named.CopyInput.value_or(config.CopyInput);
      chosen.KeepArgv0 = named.KeepArgv0.value_or(config.KeepArgv0);
      break;
    }
  }
  if (chosen.Program == kOwnNameProgram) chosen.Program = own ? std::string() : std::string(called_name);
  return chosen;
}

bool IsBareProgramName(std::string_view program) {
#ifdef _WIN32
  return !program.empty() && program.find_first_of("/\\:") == std::string_view::npos;
#else
  return !program.empty() && program.find('/') == std::string_view::npos;
#endif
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
