// Whole-file reads and writes; every failure comes back as a result, never an exception.
// Paths are the system's bytes on POSIX systems, UTF-8 on Windows (see win32_handles.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

enum class FileRead {
  kRead,       // bytes hold the whole file
  kMissing,    // nothing under that name
  kNotAFile,   // a folder, FIFO, device or the like: never read, never replaced
  kFailed,     // there, but could not be read whole
  kTooLarge,   // a regular file holding more than the bytes asked for
};

/// Reads a regular file whole into bytes (emptied unless kRead). The name is looked at before
/// anything is opened, so a FIFO or a device under it (or behind a link) is reported, never
/// opened; a file of more than max_bytes is kTooLarge, and no more than max_bytes + 1 bytes
/// of it are ever read, whatever size it claims.
FileRead ReadWholeFile(const std::string& path, std::string& bytes, size_t max_bytes = SIZE_MAX);

/// The first max_bytes of a regular file (fewer when it is shorter) into bytes, looked at
/// before it is opened as ReadWholeFile does; kRead however long the file is.
FileRead ReadFileStart(const std::string& path, std::string& bytes, size_t max_bytes);

/// When whatever is at path (links followed; a dangling link's own time) was last written,
/// in nanoseconds since 1970-01-01 00:00 UTC, looked up without opening it; false when
/// nothing is there.
bool FileModifiedTime(const std::string& path, int64_t& nanoseconds);

/// Puts a new file holding exactly bytes under path: written beside it, then renamed into
/// place, so whatever had the name (a file, a link, a FIFO) is replaced, never followed or
/// written through, and a reader never sees half of it. False, nothing under path changed,
/// when that can't be done (a folder under the name, an unwritable folder, a full disk).
bool WriteWholeFile(const std::string& path, std::string_view bytes);

/// As WriteWholeFile for a file that is kept, not made anew: a symbolic link has its target
/// replaced, the file keeps its permissions and owner, and a file without write permission is
/// left alone (false), also for a user whom permissions don't stop.
bool ReplaceWholeFile(const std::string& path, std::string_view bytes);

/// Why ReplaceWholeFile(path, ...) just failed, in the system's words ("Permission denied",
/// "No such file or directory"): asked right after the failure, on the same thread, since
/// what it can't tell from the name and its folder (a full disk) is the last error left.
std::string WhyNotReplaced(const std::string& path);

/// Makes folder and each missing folder above it for this user's files alone; why it is not
/// such a folder, for a reader, else nullopt (also when it could not be made: trying a file
/// there tells why in the system's words). On POSIX a folder is made
/// (mode 0700) only inside one of this user's own, so a user's folders are never made for
/// someone else (root with the user's HOME); one found must be this user's and closed to others,
/// wherever links lead. On Windows the profile's folders give their access to what is made.
std::optional<std::string> MakeOwnFolders(const std::string& folder);

/// Why no new file can be made in folder (given with its trailing separator), in the system's
/// words ("Read-only file system"); nullopt when one can. Tried the way WriteWholeFile makes its
/// file, and removed again at once.
std::optional<std::string> NewFileRefusal(const std::string& folder);

/// path cut after its last separator, keeping the separator; empty when it has none.
std::string DirectoryOf(const std::string& path);

}  // namespace platform
