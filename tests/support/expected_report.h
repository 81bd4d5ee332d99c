// The report a run should produce, built independently of the program's own code.
#pragma once

#include <string>
#include <vector>

namespace testing_support {

/// values as line text: each followed by CR LF.
inline std::string Lines(const std::vector<std::string>& values) {
  std::string text;
  for (const std::string& v : values) text += v + "\r\n";
  return text;
}

/// The whole report for these rows; stdin_text is already line text.
inline std::string ExpectedReport(const std::string& command_line, const std::vector<std::string>& params,
                                  const std::vector<std::string>& env, const std::string& stdin_text) {
  std::string report = "* Commandline: " + command_line + "\r\n* Params:\r\n";
  for (size_t i = 0; i < params.size(); ++i) report += "Param " + std::to_string(i) + ": " + params[i] + "\r\n";
  report += "* Environment:\r\n" + Lines(env) + "* StdIn:\r\n" + stdin_text;
  return report;
}

}  // namespace testing_support
