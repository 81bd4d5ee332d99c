#include "config/config.h"

#include <string_view>

#include "config/read_integer.h"
#include "platform/file_io.h"
#include "platform/process_start.h"

TConfig Config;

namespace {

struct Switch {
  std::string_view section;
  std::string_view key;
  bool TConfig::*field;
  bool default_value;
};

// Read and stored one after another in this order, each right after it is read.
constexpr Switch kSwitches[] = {
    {"General", "AutoExit", &TConfig::AutoExit, false},
    {"General", "SaveWindowPos", &TConfig::SaveWindowPos, false},
    {"LogTo", "Screen", &TConfig::LogToScreen, true},
    {"LogTo", "File", &TConfig::LogToFile, false},
    {"LogTo", "StdOut", &TConfig::LogToStdOut, false},
    {"SaveToFile", "Params", &TConfig::SaveToFileParams, false},
    {"SaveToFile", "Environment", &TConfig::SaveToFileEnvironment, false},
    {"SaveToFile", "StdInput", &TConfig::SaveToFileStdInput, false},
};

}  // namespace

std::string GetConfigFileName() { return platform::ExecutableDirectory() + "Tarvel.ini"; }

bool LoadConfigFrom(const std::string& path, TConfig& config) {
  std::string content;
  // A missing or unreadable file reads as empty: every switch takes its default.
  platform::ReadWholeFile(path, content);
  for (const Switch& item : kSwitches) {
    config.*item.field = ReadProfileBool(content, item.section, item.key, item.default_value);
  }
  return true;
}

bool LoadConfig() { return LoadConfigFrom(GetConfigFileName(), Config); }
