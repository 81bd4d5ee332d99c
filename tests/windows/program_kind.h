// The program an end-to-end test starts: one of the four kinds the build makes, named by
// TARVEL_PROGRAM (tarvel.exe when unset), from the build folder two levels above the tests.
#pragma once

#include <cstdlib>
#include <string>
#include <windows.h>

namespace testing_support {

struct ProgramKind {
  const char* name;
  bool bits32;
  bool console;
  const char* program_line;  // the context line naming the kind, on 64-bit Windows
};

inline constexpr ProgramKind kProgramKinds[] = {
    {"tarvel.exe", false, false, "Program: 64-bit GUI program on 64-bit Windows"},
    {"tarvelc.exe", false, true, "Program: 64-bit console program on 64-bit Windows"},
    {"tarvel32.exe", true, false, "Program: 32-bit GUI program on 64-bit Windows (WOW64)"},
    {"tarvelc32.exe", true, true, "Program: 32-bit console program on 64-bit Windows (WOW64)"},
};

inline const ProgramKind& ProgramUnderTest() {
  const char* name = std::getenv("TARVEL_PROGRAM");
  for (const ProgramKind& kind : kProgramKinds) {
    if (name != nullptr && std::string(name) == kind.name) return kind;
  }
  return kProgramKinds[0];
}

/// The full path of the built program under test.
inline std::string BuiltProgram() {
  char self[MAX_PATH * 4] = {};
  GetModuleFileNameA(nullptr, self, sizeof self);
  std::string path = self;
  path.resize(path.rfind('\\'));
  path.resize(path.rfind('\\'));
  path.resize(path.rfind('\\') + 1);
  return path + ProgramUnderTest().name;
}

}  // namespace testing_support
