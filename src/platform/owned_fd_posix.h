// A POSIX descriptor with one owner: the owned file of this system.
#pragma once

#include "platform/owned_file.h"

namespace platform {

using OwnedFd = OwnedFile;

}  // namespace platform
