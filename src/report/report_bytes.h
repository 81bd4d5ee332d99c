// The report's bytes as they travel from the run to the view and standard output.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/spill_store.h"

/// A view of the report's bytes that stays valid and unchanged while keeper is held (memory, or
/// a mapping of a temporary file). Empty keeper: no bytes to be had.
struct ReportBytes {
  std::shared_ptr<const void> keeper;
  std::string_view bytes;
  /// Offsets, in order, of the LFs inside values (a parameter, a variable, a context line):
  /// the report's bytes can't tell them from its own line ends, which a view must.
  std::vector<size_t> value_breaks;

  explicit operator bool() const { return keeper != nullptr; }
  /// Gives the pages under stretch (a part of bytes already passed on) back to the system
  /// where they are a file's mapping; they read the same when touched again.
  void ReleasePages(std::string_view stretch) const { platform::ReleaseMappedPages(keeper, stretch); }
};
