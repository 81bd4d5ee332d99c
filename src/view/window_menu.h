// The main window's menu bar, offered while a launch-insight key is on, and the window-wide
// keys it names that the window has only then. The same for every shell: each builds its menus
// from this table, shows the keys beside the entries, and turns a chosen entry into its action.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "view/window_policy.h"

namespace view {

enum class WindowCommand {
  kSaveAs,        // the view's Save as
  kCopyCommand,   // Copy as command
  kExit,          // as the Exit button
  kCopy,          // the view's Copy
  kSelectAll,     // the view's Select all
  kFind,          // the view's Find
  kBackToReport,  // drops the view's edits: the report as it came
  kJournal,       // the journal of launches
  kGoToChanges,   // the Changes section at the view's top
};

struct WindowMenuItem {
  WindowCommand command;
  std::string_view label;  // with '&' before the access key
  std::string_view keys;   // as shown beside the label; the window's own keys do the work
  bool separated;          // a separator stands before it
};

struct WindowMenu {
  std::string_view title;  // with '&' before the access key
  std::vector<WindowMenuItem> items;
};

/// What the window says beside Exit while the text shown differs from the report.
inline constexpr std::string_view kEditedNote = "Edited: not the report (Ctrl+R: back to it)";
/// The button beside the glance at Changes that brings the section to the view's top.
inline constexpr std::string_view kGoToChangesLabel = "&Go to Changes";

/// File, Edit and View, in order, each entry with the key that does the same.
const std::vector<WindowMenu>& InsightMenuBar();

/// What a key does that only the insight's window has (Ctrl+R back to the report, Ctrl+G to the
/// Changes section, Ctrl+J the journal; with neither Shift nor Alt); nullopt for any other.
std::optional<WindowCommand> InsightKeyCommand(TFormKey key, TKeyModifiers modifiers);

}  // namespace view
