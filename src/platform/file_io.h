// Whole-file reads and writes; every failure comes back as false.
#pragma once

#include <string>
#include <string_view>

namespace platform {

/// Creates path (or empties an existing file), writes every byte of bytes and closes it.
/// False when it can't be created or not every byte was stored.
bool WriteWholeFile(const std::string& path, std::string_view bytes);

/// Reads the whole file into bytes. False (bytes emptied) when it can't be read.
bool ReadWholeFile(const std::string& path, std::string& bytes);

/// Replaces the file's content all at once: a sibling temporary file is written and renamed
/// over it, so readers and crashes see the old content or the new, never a mix. For a
/// symbolic link the link's target is replaced. False, with the old file intact, on failure.
bool ReplaceWholeFile(const std::string& path, std::string_view bytes);

/// path cut after its last "/", keeping the slash; empty when it has none.
std::string DirectoryOf(const std::string& path);

/// Writes every byte to an open descriptor, retrying partial writes and EINTR.
bool WriteAll(int fd, std::string_view bytes);

}  // namespace platform
