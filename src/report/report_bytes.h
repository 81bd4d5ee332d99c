// The report's bytes as they travel from the run to the view and standard output.
#pragma once

#include <memory>
#include <string_view>

#include "platform/spill_store.h"

/// A view of the report's bytes that stays valid and unchanged while keeper is held (memory, or
/// a mapping of a temporary file). Empty keeper: no bytes to be had.
struct ReportBytes {
  std::shared_ptr<const void> keeper;
  std::string_view bytes;

  explicit operator bool() const { return keeper != nullptr; }
  /// Gives the pages under stretch (a part of bytes already passed on) back to the system
  /// where they are a file's mapping; they read the same when touched again.
  void ReleasePages(std::string_view stretch) const { platform::ReleaseMappedPages(keeper, stretch); }
};
