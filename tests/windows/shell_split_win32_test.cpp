// Our rule for CommandLineToArgvW against the system's own, on lines where quoting is odd.
#include <gtest/gtest.h>

#include <string>
#include <vector>
#include <windows.h>

#include "text/windows_splits.h"

namespace {

std::vector<std::string> SystemSplit(const std::string& line) {
  using Split = LPWSTR*(WINAPI*)(LPCWSTR, int*);
  static const Split split = [] {
    HMODULE shell = LoadLibraryA("shell32.dll");
    return shell ? reinterpret_cast<Split>(reinterpret_cast<void*>(GetProcAddress(shell, "CommandLineToArgvW")))
                 : nullptr;
  }();
  std::vector<std::string> args;
  if (split == nullptr) return args;
  const std::wstring wide(line.begin(), line.end());  // the lines below are ASCII
  int count = 0;
  LPWSTR* argv = split(wide.c_str(), &count);
  for (int i = 0; argv != nullptr && i < count; ++i) {
    std::string arg;
    for (const wchar_t* p = argv[i]; *p != 0; ++p) arg += static_cast<char>(*p);
    args.push_back(arg);
  }
  LocalFree(argv);
  return args;
}

TEST(ShellSplitRule, MatchesTheSystemsOwn) {
  const char* const lines[] = {
      "prog a b",         "prog \"a b\" c",      "prog a\\\"b",          "prog \\\\\"a b\\\\\"",
      "prog \"a\"\"b c\"", "prog \"\"\"\"",        "prog \"\"\"\"\"\"x",   "prog \"\" a",
      "prog a\"b\"c",     "prog \"a b",          "\"prog\"x a",          "\"C:\\a b\\t.exe\" x\\\\y",
      "prog a\\\\\\\"b",  "prog \"a\\\\\" b",    "prog \"\"\"a\"\"\" b", "prog a\t\tb  ",
  };
  for (const char* line : lines) {
    SCOPED_TRACE(line);
    const std::vector<std::string> system = SystemSplit(line);
    ASSERT_FALSE(system.empty());
    std::vector<std::string> ours = text::SplitLikeShell(line);
    // Argument 0 is the system's to fill in for an empty line; the rest is the rule.
    EXPECT_EQ(std::vector<std::string>(ours.begin() + 1, ours.end()),
              std::vector<std::string>(system.begin() + 1, system.end()));
    EXPECT_EQ(ours[0], system[0]);
  }
}

}  // namespace
