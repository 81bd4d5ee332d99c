// The context section as a reader sees it: a summary line in plain words first, then each
// raw context line named for a reader. The raw lines stay what the record keeps and what
// Changes compares; only the section shows these.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace text {

/// One line saying who started the program, from which terminal (or console) or none, what
/// standard input and output are, and the directory, made from the raw lines of either
/// system ("Started by bash (pid 2211) on terminal /dev/pts/1; input: pipe; output: terminal;
/// directory: /home/me"). A fact missing from the lines reads "unknown"; empty when the lines
/// hold none of these facts.
std::string ContextSummary(const std::vector<std::string>& raw);

/// A raw context line named for a reader: standard handles by name, limits with units,
/// signals with what ignoring or blocking them means, the control group as its unified path
/// (or its unit). A line that needs no words, or that does not read as expected, comes back
/// as it is.
std::string ShownContextLine(std::string_view raw);

/// The summary (where there is one) and then every line as shown.
std::vector<std::string> ShownContext(const std::vector<std::string>& raw);

}  // namespace text
