#include "platform/hand_on.h"

#include <cerrno>
#include <cstring>

namespace platform {

std::string HandOnRefusal(const std::string& path, int error) {
  const std::string why = error == kHandOnIsSelf ? "it is this program itself" : std::strerror(error);
  return "cannot hand on to " + path + ": " + why;
}

int HandOnExitCode(int error) { return error == ENOENT || error == ENOTDIR ? 127 : 126; }

}  // namespace platform
