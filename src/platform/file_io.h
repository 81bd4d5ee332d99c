// Whole-file reads and writes; every failure comes back as a result, never an exception.
#pragma once

#include <string>
#include <string_view>

namespace platform {

enum class FileRead {
  kRead,       // bytes hold the whole file
  kMissing,    // nothing under that name
  kNotAFile,   // a folder, FIFO, device or the like: never read, never replaced
  kFailed,     // there, but could not be read whole
};

/// Reads a regular file whole into bytes (emptied unless kRead). Opening never blocks, so a
/// FIFO or a device under the name is reported, not read.
FileRead ReadWholeFile(const std::string& path, std::string& bytes);

/// Puts a new file holding exactly bytes under path: written beside it, then renamed into
/// place, so whatever had the name (a file, a link, a FIFO) is replaced, never followed or
/// written through, and a reader never sees half of it. False, nothing under path changed,
/// when that can't be done (a folder under the name, an unwritable folder, a full disk).
bool WriteWholeFile(const std::string& path, std::string_view bytes);

/// As WriteWholeFile for a file that is kept, not made anew: a symbolic link has its target
/// replaced, the file keeps its permissions and owner, and a file without write permission is
/// left alone (false), also for a user whom permissions don't stop.
bool ReplaceWholeFile(const std::string& path, std::string_view bytes);

/// Makes folder and each missing folder above it (on POSIX only its owner may enter them);
/// true when folder stands as a folder afterwards.
bool MakeFolders(const std::string& folder);

/// path cut after its last separator, keeping the separator; empty when it has none.
std::string DirectoryOf(const std::string& path);

}  // namespace platform
