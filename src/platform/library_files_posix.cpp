#include "platform/library_files.h"

#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/variables.h"

namespace platform {
namespace {

enum class Kind { Missing, Regular, Other };

// What path names once symbolic links are followed (/dev/stdin is one).
Kind KindOf(const std::string& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return Kind::Missing;
  return S_ISREG(info.st_mode) ? Kind::Regular : Kind::Other;
}

void Drop(std::initializer_list<std::string_view> names) {
  DropVariables([names](std::string_view name, std::string_view) {
    for (std::string_view dropped : names) {
      if (name == dropped) return true;
    }
    return false;
  });
}

std::string Value(const char* name) { return Variable(name).value_or(""); }

// The zone file the C library opens for TZ: after an optional ':', an absolute path or a name
// under TZDIR. A value that names no file is read as a rule such as "UTC0" instead.
std::string TimeZoneFile(std::string tz) {
  if (!tz.empty() && tz[0] == ':') tz.erase(0, 1);
  if (!tz.empty() && tz[0] == '/') return tz;
  std::string folder = Value("TZDIR");
  if (folder.empty()) folder = "/usr/share/zoneinfo";
  return folder + "/" + tz;
}

// The configuration file fontconfig loads: FONTCONFIG_FILE (default fonts.conf) as a path from
// home after "~/", else absolute, else found in the FONTCONFIG_PATH folders and then the
// system's; everything but the home path under FONTCONFIG_SYSROOT. Nothing when none exists.
std::optional<std::string> FontconfigFile() {
  std::string name = Value("FONTCONFIG_FILE");
  if (name.empty()) name = "fonts.conf";
  const std::string root = Value("FONTCONFIG_SYSROOT");
  std::vector<std::string> candidates;
  if (name.starts_with("~/")) {
    candidates.push_back(Value("HOME") + name.substr(1));
  } else if (name[0] == '/') {
    candidates.push_back(root + name);
  } else {
    std::string folders = Value("FONTCONFIG_PATH");
    folders += folders.empty() ? "/etc/fonts" : ":/etc/fonts";
    size_t begin = 0;
    for (;;) {
      const size_t end = folders.find(':', begin);
      const std::string folder = folders.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
      if (!folder.empty()) candidates.push_back(root + folder + "/" + name);
      if (end == std::string::npos) break;
      begin = end + 1;
    }
  }
  for (const std::string& candidate : candidates) {
    if (access(candidate.c_str(), R_OK) == 0) return candidate;
  }
  return std::nullopt;
}

}  // namespace

void DropVariablesNamingOddFiles() {
  if (const std::string tz = Value("TZ"); !tz.empty() && KindOf(TimeZoneFile(tz)) == Kind::Other) Drop({"TZ"});
  for (const char* name : {"XAUTHORITY", "ICEAUTHORITY", "XCOMPOSEFILE", "XENVIRONMENT"}) {
    const std::string path = Value(name);
    if (!path.empty() && KindOf(path) == Kind::Other) Drop({name});
  }
  if (!Variable("FONTCONFIG_FILE") && !Variable("FONTCONFIG_PATH") && !Variable("FONTCONFIG_SYSROOT")) return;
  if (const auto file = FontconfigFile(); file && KindOf(*file) == Kind::Other) {
    Drop({"FONTCONFIG_FILE", "FONTCONFIG_PATH", "FONTCONFIG_SYSROOT"});
  }
}

}  // namespace platform
