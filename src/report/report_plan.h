// The report as sections, and the plan that says which sections and which files a run delivers.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/config.h"
#include "report/output_file_names.h"

/// One section of the report: its title line ("* Params:"; the command line's carries its
/// value), its lines, and the side file that holds them too when the plan writes it.
struct ReportSection {
  std::string title;
  std::string lines;               // each line ending CR LF
  std::optional<SideFile> file;    // none: the section has no file of its own
  std::optional<std::string> file_text;  // what the file holds when not the lines themselves
  std::vector<size_t> value_breaks;  // offsets in lines of the LFs inside values, in order

  /// Appends line and its CR LF; an LF inside line is noted as the value's own.
  void AddLine(std::string_view line);
  /// The section as the report holds it: title, CR LF, lines.
  std::string Text() const;
  std::string_view FileText() const { return file_text ? *file_text : lines; }
};

/// Whether the run has a window to show the report in. Without one, the report the window
/// would show goes to standard output instead.
enum class RunShell { kWindow, kHeadless };

/// What a run delivers, fixed from the settings before anything is read.
struct DeliveryPlan {
  std::string prefix;                     // output prefix; empty: no side file at all
  std::array<bool, kSideFileKinds> files{};  // which side files are written
  std::array<bool, kSideFileKinds> asked{};  // which the settings ask for, written or not
  bool view = false;                      // the report in the window
  bool stdout_copy = false;               // the report on standard output
  bool context = false;                   // the Context section
  bool changes = false;                   // the Changes section
  // The input summed up while it is read, ahead of the record and the changes that need it.
  bool stdin_first = false;
  bool stdin_before_head = false;         // read before the head is complete: the changes need it
  bool end = false;                       // ends the window once delivered ([General] AutoExit)
  std::string compare_with;               // the record the changes compare with ([Report] CompareWith)
  size_t keep = 0;                        // launches whose files stay in the folder ([SaveToFile] Keep); 0: all

  bool Writes(SideFile file) const { return files[static_cast<size_t>(file)]; }
  /// Whether the launch insight has anything to do.
  bool Insight() const { return context || changes || Writes(SideFile::kContext) || Writes(SideFile::kRecord); }
  std::string FileName(SideFile file) const;
};

/// The plan for config, with prefix naming the files (empty: none written, whatever asks).
DeliveryPlan PlanDelivery(const TConfig& config, const std::string& prefix, RunShell shell = RunShell::kWindow);
