/*
 * Turns settings file bytes into a TConfig by walking a table that ties a section and key to a
 * TConfig member and its default. LoadConfigFrom reads the file and hands the bytes to
 * ConfigFromText, which decodes them once and gives that same text to the table loop and to the
 * insight and forward loaders.
 */
#include "config/config.h"

#include <string_view>

#include "platform/file_io.h"
#include "text/profile_encoding.h"
#include "text/read_integer.h"

using text::ReadProfileBool;

namespace {

struct Switch {
  std::string_view section;
  std::string_view key;
  // A pointer to member lets the one loop in ConfigFromText fill whichever switch the row names.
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

std::string ConfigFileIn(const std::string& directory) {
  // Nothing is put between the two parts: "/opt/t/" gives "/opt/t/Tarvel.ini", but "/opt/t" would
  // give "/opt/tTarvel.ini".
  return directory.empty() ? std::string() : directory + "Tarvel.ini";
}

TConfig ConfigFromText(std::string_view file_bytes) {
  const std::string content = text::ProfileTextOf(file_bytes);
  TConfig config;
  for (const Switch& item : kSwitches) {
    config.*item.field = ReadProfileBool(content, item.section, item.key, item.default_value);
  }
  config.Insight = LoadInsightConfigFromText(content);
  config.Forward = LoadForwardConfigFromText(content);
  return config;
}

bool LoadConfigFrom(const std::string& path, TConfig& config) {
  std::string content;
  // Whatever can't be read reads as empty: every switch takes its default.
  const platform::FileRead read = platform::ReadWholeFile(path, content);
  // Replaces config whole, even when false is returned below.
  config = ConfigFromText(content);
  return read != platform::FileRead::kFailed;
}
