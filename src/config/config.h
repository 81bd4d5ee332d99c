// The settings: where the settings file lives and the switches read from it.
#pragma once

#include <string>
#include <string_view>

#include "config/forward_config.h"
#include "config/insight_config.h"

struct TConfig {
  bool AutoExit = false;
  bool SaveWindowPos = false;
  bool LogToScreen = false;
  bool LogToFile = false;
  bool LogToStdOut = false;
  bool SaveToFileParams = false;
  bool SaveToFileEnvironment = false;
  bool SaveToFileStdInput = false;
  InsightConfig Insight;  // the launch insight's switches, read with the others
  ForwardConfig Forward;  // the program the launch is handed on to, if any

  bool operator==(const TConfig&) const = default;
};

/// The settings file in directory (given with its trailing separator); none (empty) when
/// directory is empty: a program without a folder of its own has no settings file.
std::string ConfigFileIn(const std::string& directory);

/// Every setting from a settings file's bytes (UTF-8, ANSI or UTF-16 with its mark): the eight
/// switches, the launch insight's and the hand-on's, each taking its default when missing or
/// not a number; empty bytes give every default.
TConfig ConfigFromText(std::string_view file_bytes);

/// Reads every setting from the settings file at path into config, as ConfigFromText, each
/// taking its default when missing or not a number. False when a file is there but could not be read
/// (every switch then has its default); no file, or a folder or FIFO at path, is no failure.
bool LoadConfigFrom(const std::string& path, TConfig& config);
