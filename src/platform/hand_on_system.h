// What both systems' hand-on shares below the platform's own header.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/process_start.h"
#include "platform/stdin_reader.h"

namespace platform {

/// Hands bytes to the program's input; false once the program has closed its end, after which
/// it is handed nothing more.
using ProgramFeed = std::function<bool(std::string_view bytes)>;

/// The first value of the variable name in the environment the process was started with.
std::optional<std::string> StartEnvironmentValue(const ProcessStart& start, std::string_view name);

/// CheckHandOnProgram without what depends on the launches before this one: the file can run,
/// and it is not this program nor a copy of it.
int CheckProgramFile(const ProcessLaunch& launch, const std::string& path);

/// ReadStdInLines over standard input (nothing, and false, when start found none to read),
/// every block read also handed to feed as it arrives, and once the line rules have ended (a
/// byte 26), the rest of standard input to feed alone.
bool ReadStdInLinesFeeding(const ProcessStart& start, const ProgramFeed& feed, const LineTextOut& out,
                           const LineTextOut& received = {});

}  // namespace platform
