#include "platform/hand_on.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string_view>

#include "platform/hand_on_system.h"

namespace platform {

std::string HandOnRefusal(const std::string& path, int error) {
  const std::string why = error == kHandOnIsSelf       ? "it is this program itself"
                          : error == kHandOnIsCopy     ? "it is another copy of this program"
                          : error == kHandOnComesBack ? "this launch was handed on to it already"
                                                      : std::strerror(error);
  return "cannot hand on to " + path + ": " + why;
}

std::optional<std::string> StartEnvironmentValue(const ProcessStart& start, std::string_view name) {
  for (const std::string& entry : start.environment) {
    if (entry.size() <= name.size() || entry[name.size()] != '=') continue;
    bool same = true;
    for (size_t i = 0; i < name.size() && same; ++i) {
#ifdef _WIN32
      // Windows names its variables without regard to case ("Path").
      auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
      same = lower(entry[i]) == lower(name[i]);
#else
      same = entry[i] == name[i];
#endif
    }
    if (same) return entry.substr(name.size() + 1);
  }
  return std::nullopt;
}

std::string FindOnStartPath(const ProcessLaunch& launch, const std::string& name) {
#ifdef _WIN32
  constexpr char kListSeparator = ';';
  constexpr char kSeparator = '\\';
  // A name without an extension is found as the program file Windows would start.
  const bool add_exe = name.find('.') == std::string::npos;
#else
  constexpr char kListSeparator = ':';
  constexpr char kSeparator = '/';
  constexpr bool add_exe = false;
#endif
  const std::string list = StartEnvironmentValue(launch.start, "PATH").value_or(std::string());
  size_t at = 0;
  while (at <= list.size() && !list.empty()) {
    size_t end = list.find(kListSeparator, at);
    if (end == std::string::npos) end = list.size();
    std::string folder = list.substr(at, end - at);
    at = end + 1;
    // An empty entry is the working directory, as a shell takes it.
    if (folder.empty()) folder = ".";
    if (folder.back() != kSeparator && folder.back() != '/') folder += kSeparator;
    const std::string candidate = folder + name + (add_exe ? ".exe" : "");
    const int error = CheckProgramFile(launch, candidate);
    if (error == 0) return candidate;
    // A folder holding this program (or a copy) under the name is passed over: the stand-ins' own.
  }
  return {};
}

int HandOnExitCode(int error) { return error == ENOENT || error == ENOTDIR ? 127 : 126; }

bool ReadStdInLinesFeeding(const ProcessStart& start, const ProgramFeed& feed, const LineTextOut& out,
                           const LineTextOut& received) {
  if (!start.stdin_usable) return false;
  bool feeding = true;
  auto pass = [&feeding, &feed](const char* bytes, std::ptrdiff_t n) {
    if (feeding && n > 0) feeding = feed({bytes, static_cast<size_t>(n)});
  };
  const bool read = ReadLines(
      [&pass, &feeding](char* into, size_t n) -> std::ptrdiff_t {
        // Once the program has closed its end, nothing more is read, as without Tarvel between:
        // the producer learns it at its next write (`yes | head -n 1` ends), and the report
        // holds the input up to there.
        if (!feeding) return 0;
        const std::ptrdiff_t got = ReadStdInBlock(into, n);
        pass(into, got);
        return got;
      },
      out, received);
  // The line rules end at a byte 26; the program still gets everything after it.
  constexpr size_t kBlock = size_t{64} << 10;
  std::unique_ptr<char[]> block(feeding ? new (std::nothrow) char[kBlock] : nullptr);
  while (block && feeding) {
    const std::ptrdiff_t got = ReadStdInBlock(block.get(), kBlock);
    if (got <= 0) break;
    pass(block.get(), got);
  }
  return read;
}

}  // namespace platform
