#include "platform/launch_context.h"

namespace platform {

void CaptureLaunchContext() {}
std::vector<std::string> LaunchContextLines() { return {}; }
std::vector<std::string> LaunchEnvironmentEntries() { return {}; }
std::string LaunchDirectory() { return {}; }
std::string LaunchCommandForShell() { return {}; }

}  // namespace platform
