// The settings: where the settings file lives and the switches loaded from it at start.
#pragma once

#include <string>

struct TConfig {
  bool AutoExit = false;
  bool SaveWindowPos = false;
  bool LogToScreen = false;
  bool LogToFile = false;
  bool LogToStdOut = false;
  bool SaveToFileParams = false;
  bool SaveToFileEnvironment = false;
  bool SaveToFileStdInput = false;

  bool operator==(const TConfig&) const = default;
};

/// The process-wide settings: all false until LoadConfig fills them, read-only afterwards.
extern TConfig Config;

/// The settings file in directory (given with its trailing separator).
std::string ConfigFileIn(const std::string& directory);

/// The executable directory followed by "Tarvel.ini", computed anew for every use.
std::string GetConfigFileName();

/// Reads the eight switches from the settings file at path into config, each taking its
/// default when missing or not a number. False when a file is there but could not be read
/// (every switch then has its default); no file, or a folder or FIFO at path, is no failure.
bool LoadConfigFrom(const std::string& path, TConfig& config);

/// LoadConfigFrom(GetConfigFileName(), Config).
bool LoadConfig();
