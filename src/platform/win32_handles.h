// Helpers over Windows handles shared by the Windows implementations of the platform layer.
#pragma once

#include <cstdint>
#include <string_view>
#include <windows.h>

namespace platform {

/// Writes every byte to handle, in pieces WriteFile accepts. False at the first failure or
/// when a write stores nothing; stored, when given, grows by the bytes that got there either way.
bool WriteAllToHandle(HANDLE handle, std::string_view bytes, uint64_t* stored = nullptr);

}  // namespace platform
