// Raw command lines of any bytes split into parameters, and argument vectors built into a
// line that must split back into the same arguments.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "check.h"
#include "text/command_line.h"

namespace {

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view line(reinterpret_cast<const char*>(data), size);

  const std::vector<std::string> tokens = text::SplitCommandLine(line);
  Check(!tokens.empty(), "no program name token");
  for (size_t i = 0; i < tokens.size(); ++i) {
    Check(tokens[i].find('"') == std::string::npos, "token holds a quote");
    Check(tokens[i].find('\0') == std::string::npos, "token holds a NUL");
    if (i > 0) Check(!tokens[i].empty(), "empty parameter");
  }

  // The input cut at NUL bytes is an argument vector, as the kernel hands one over; quotes
  // and empty arguments don't come back through a line, so they are left out.
  std::vector<std::string> args;
  std::string arg;
  for (size_t i = 0; i <= size; ++i) {
    if (i == size || line[i] == '\0') {
      if (!arg.empty()) args.push_back(arg);
      arg.clear();
    } else if (line[i] != '"') {
      arg += line[i];
    }
  }
  if (args.empty()) return 0;
  const std::string built = text::BuildCommandLine(args);
  Check(text::SplitCommandLine(built) == args, "built line splits into other arguments");
  return 0;
}
