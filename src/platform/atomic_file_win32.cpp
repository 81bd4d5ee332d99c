#include "platform/atomic_file.h"

#include <atomic>
#include <windows.h>

#include "platform/file_io.h"
#include "platform/stdout_writer.h"
#include "platform/win32_handles.h"
#include "platform/spill_store_system.h"

namespace platform {
namespace {

// Marks the file to be removed when its last handle closes, or takes the mark back.
bool RemoveOnClose(HANDLE file, bool remove) {
  FILE_DISPOSITION_INFO disposition {};
  disposition.DeleteFile = remove ? TRUE : FALSE;
  return SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition) != FALSE;
}

}  // namespace

AtomicFile::AtomicFile(std::string path) : path_(std::move(path)) { ok_ = Open(); }

AtomicFile::~AtomicFile() {
  file_.Reset();
  if (!temp_.empty() && !committed_) DeleteFileW(WidePath(temp_).c_str());
}

// A sibling under a fresh name, marked to be removed when it is closed, so that a program
// ended before Commit (or killed) leaves nothing behind; shared for deletion, so that it can
// be moved over its path while it stays open for the copy to standard output.
bool AtomicFile::Open() {
  const DWORD attributes = GetFileAttributesW(WidePath(path_).c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) return false;
  // Shared by every thread that writes a file.
  static std::atomic<unsigned> counter{0};
  const std::string stem = DirectoryOf(path_) + ".tarvel-" + std::to_string(GetCurrentProcessId()) + "-";
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string temp = stem + std::to_string(GetTickCount()) + "-" + std::to_string(++counter) + ".tmp";
    HANDLE file = CreateFileW(WidePath(temp).c_str(), GENERIC_READ | GENERIC_WRITE | DELETE,
                              FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      file_.Reset(file);
      temp_ = temp;
      return RemoveOnClose(file, true);
    }
    if (GetLastError() != ERROR_FILE_EXISTS) return false;
  }
  return false;
}

bool AtomicFile::Write(std::string_view bytes) {
  if (!ok_) return false;
  return ok_ = WriteAllToHandle(file_.get(), bytes, &size_);
}

bool AtomicFile::Truncate(uint64_t size) {
  if (!file_ || size > size_) return false;
  LARGE_INTEGER to {};
  to.QuadPart = static_cast<LONGLONG>(size);
  if (!SetFilePointerEx(file_.get(), to, nullptr, FILE_BEGIN) || !SetEndOfFile(file_.get())) {
    return ok_ = false;
  }
  size_ = size;
  return true;
}

bool AtomicFile::KeepAttributesOf(const std::string&) { return ok_; }

bool AtomicFile::Commit(bool durable) {
  if (!ok_ || committed_) return false;
  if (durable && !FlushFileBuffers(file_.get())) return ok_ = false;
  const DWORD flags = MOVEFILE_REPLACE_EXISTING | (durable ? MOVEFILE_WRITE_THROUGH : 0);
  if (!RemoveOnClose(file_.get(), false)) return false;
  if (!MoveFileExW(WidePath(temp_).c_str(), WidePath(path_).c_str(), flags)) {
    RemoveOnClose(file_.get(), true);
    return false;
  }
  committed_ = true;
  return true;
}

bool AtomicFile::CopyToStdOut(uint64_t from, uint64_t n) const {
  return file_ && CopyFileToStdOut(file_.get(), from, n);
}

bool AtomicFile::ReadAt(uint64_t from, size_t n, char* into) const {
  return file_ && from <= size_ && n <= size_ - from && ReadFileAt(file_.get(), from, into, n);
}

}  // namespace platform
