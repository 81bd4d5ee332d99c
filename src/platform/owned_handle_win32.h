// A Windows handle with one owner: the owned file of this system, also for handles that are
// not files (processes, tokens, mappings), which close the same way.
#pragma once

#include <windows.h>

#include "platform/owned_file.h"

namespace platform {

using OwnedHandle = OwnedFile;

}  // namespace platform
