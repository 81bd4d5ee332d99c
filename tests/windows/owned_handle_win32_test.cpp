// The handle owner against the system: a file opened without sharing can be opened again
// exactly when its owner has let the handle go.
#include "platform/owned_handle_win32.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <windows.h>

#include "launcher_win32.h"

using platform::OwnedHandle;

namespace {

// Share mode 0 makes any second open fail while this handle lives. OPEN_ALWAYS creates the file in
// the first case and reopens it in later ones.
HANDLE OpenExclusive(const std::string& path) {
  return CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}

bool OpenableAgain(const std::string& path) {
  // The probe's own handle closes on return, so asking does not lock the file for the next case.
  OwnedHandle again(OpenExclusive(path));
  return static_cast<bool>(again);
}

TEST(OwnedHandle, ClosesOnEveryPathButRelease) {
  const std::string folder = testing_support::MakeTempFolder();
  ASSERT_FALSE(folder.empty());
  const std::string path = folder + "held.txt";
  struct Case {
    const char* name;
    HANDLE (*leave)(const std::string& path);  // the handle still held afterwards, or null
  };
  const Case cases[] = {
      {"end of scope", [](const std::string& p) -> HANDLE {
         OwnedHandle owner(OpenExclusive(p));
         EXPECT_TRUE(owner);
         return nullptr;
       }},
      {"reset", [](const std::string& p) -> HANDLE {
         OwnedHandle owner(OpenExclusive(p));
         // An owner that merely forgot its handle here would leave the file locked, and the probe
         // would fail.
         owner.Reset();
         return nullptr;
       }},
      {"assigned over by a move", [](const std::string& p) -> HANDLE {
         OwnedHandle owner(OpenExclusive(p));
         // The old handle must be closed by the assignment, since afterwards the owner no longer
         // knows it.
         owner = OwnedHandle();
         return nullptr;
       }},
      {"explicit close", [](const std::string& p) -> HANDLE {
         OwnedHandle owner(OpenExclusive(p));
         EXPECT_TRUE(owner.Close());
         return nullptr;
       }},
      {"released", [](const std::string& p) -> HANDLE {
         OwnedHandle owner(OpenExclusive(p));
         return owner.Release();
       }},
      {"moved to an owner that lives on", [](const std::string& p) -> HANDLE {
         // Static, so it outlives the lambda, while owner is destroyed on return. Were the handle
         // still in owner as well, that destructor would close it and the file would be openable
         // again.
         static OwnedHandle keeper;
         OwnedHandle owner(OpenExclusive(p));
         keeper = std::move(owner);
         EXPECT_FALSE(owner);
         return keeper.Release();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HANDLE held = c.leave(path);
    // A null return demands that the file can be opened, a returned handle that it can't. The
    // handle is closed next, or the following case could not open the same path.
    EXPECT_EQ(OpenableAgain(path), held == nullptr);
    if (held != nullptr) CloseHandle(held);
  }
  testing_support::RemoveFolder(folder);
}

TEST(OwnedHandle, FailedOpensHoldNothing) {
  // Windows calls report failure in two ways: CreateFile with INVALID_HANDLE_VALUE, many others
  // with null. Both must count as empty, and closing an empty owner succeeds.
  for (HANDLE failed : {HANDLE{nullptr}, INVALID_HANDLE_VALUE}) {
    OwnedHandle owner(failed);
    EXPECT_FALSE(owner);
    EXPECT_TRUE(owner.Close());
  }
}

}  // namespace
