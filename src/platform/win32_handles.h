// Helpers over Windows handles and names shared by the Windows implementations of the
// platform layer.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <windows.h>

namespace platform {

/// The file names the Windows platform layer takes and gives are UTF-8, handed to the system's
/// wide functions as UTF-16: a folder outside the ANSI code page (Иван, 日本語 on code page
/// 1252) names its files as well as any other. path as a wide function takes it: UTF-16, and a
/// long one (from MAX_PATH less room for a name) made absolute in its \\?\ form, which has no
/// such limit. Empty when path is not UTF-8, which names no file. In a 32-bit process under
/// WOW64 a path in System32 is given through Sysnative: it means the folder Windows names so,
/// as to a 64-bit program, not the 32-bit folder the system would redirect it to.
std::wstring WidePath(std::string_view path);

/// As WidePath, System32 left as written: for a call made with the redirection turned off.
std::wstring WidePathAsNamed(std::string_view path);

/// UTF-16 text (a name the system gave) as UTF-8, and back; empty for text that is not UTF-8.
std::string Utf8FromWide(std::wstring_view text);
std::wstring WideFromUtf8(std::string_view text);

/// Writes every byte to handle, in pieces WriteFile accepts. False at the first failure or
/// when a write stores nothing; stored, when given, grows by the bytes that got there either way.
bool WriteAllToHandle(HANDLE handle, std::string_view bytes, uint64_t* stored = nullptr);

}  // namespace platform
