// A shared library carried inside the program's own file, loaded only when needed.
#pragma once

#include <string_view>

namespace platform {

/// Loads the shared library whose whole file is image, with every symbol bound now, and
/// returns its handle; nullptr when it cannot be loaded (no memory, no place to put it, a
/// symbol missing). The image goes to an anonymous memory file; where that cannot be opened by
/// name (no /proc), to a file of this user's in the temporary folder (or /tmp, where others
/// could change the temporary folder), removed once loaded.
/// Nothing of it is left open, nor inherited by a program started later.
void* LoadEmbeddedLibrary(std::string_view image, const char* name);

/// The address of symbol in a library LoadEmbeddedLibrary returned; nullptr when it has none.
void* EmbeddedLibrarySymbol(void* library, const char* symbol);

}  // namespace platform
