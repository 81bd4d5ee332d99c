// Helpers over Windows handles shared by the Windows implementations of the platform layer.
#pragma once

#include <string_view>
#include <windows.h>

namespace platform {

/// Writes every byte to handle, in pieces WriteFile accepts. False at the first failure or
/// when a write stores nothing.
bool WriteAllToHandle(HANDLE handle, std::string_view bytes);

}  // namespace platform
