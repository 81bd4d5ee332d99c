// A file written beside its name and put in place only by an explicit Commit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/owned_file.h"
#ifndef _WIN32
#include "platform/named_temporaries_posix.h"
#endif

namespace platform {

/// A new file for path, written beside it (without a name where the system allows) and
/// renamed over path by Commit alone: until then whatever has the name stays as it is, and a
/// file never committed is removed when this is destroyed; the destructor never commits.
/// Every failure comes back as false, and leaves ok() false; nothing throws.
class AtomicFile {
 public:
  explicit AtomicFile(std::string path);
  ~AtomicFile();
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  /// True while the file is open and every write so far was stored whole.
  bool ok() const { return ok_; }
  /// Appends bytes; false, and ok() false from then on, when not all of them were stored.
  bool Write(std::string_view bytes);
  /// Cuts the file back to its first size bytes.
  bool Truncate(uint64_t size);
  /// Bytes stored so far (also after a failed write: the part that was stored).
  uint64_t size() const { return size_; }
  /// Gives the new file the permissions and, where allowed, the owner of the file at
  /// existing (a no-op where the system keeps no such attributes).
  bool KeepAttributesOf(const std::string& existing);
  /// Puts the file in place under its path; with durable, on disk before and after the
  /// rename. False, and the old file left as it was, when that can't be done. The file stays
  /// open for CopyToStdOut.
  bool Commit(bool durable = false);
  /// Copies bytes [from, from + n) of the file to standard output, by the kernel where it
  /// can; false when not all of them got there.
  bool CopyToStdOut(uint64_t from, uint64_t n) const;
  /// Copies bytes [from, from + n) of the file into into; false when they can't be read.
  bool ReadAt(uint64_t from, size_t n, char* into) const;

 private:
  bool Open();

  std::string path_;
#ifdef _WIN32
  std::string temp_;           // the name it is written under, while it has one
#else
  ListedName temp_;            // the same, listed for removal by an end that skips destructors
#endif
  OwnedFile file_;
  uint64_t size_ = 0;
  bool ok_ = false;
  bool committed_ = false;
};

}  // namespace platform
