#include "view/window_menu.h"

namespace view {

const std::vector<WindowMenu>& InsightMenuBar() {
  static const std::vector<WindowMenu> menus{
      {"&File",
       {{WindowCommand::kSaveAs, "&Save As...", "Ctrl+S", false},
        {WindowCommand::kCopyCommand, "Copy as co&mmand", "Ctrl+Shift+C", false},
        {WindowCommand::kExit, "E&xit", "Alt+X", true}}},
      {"&Edit",
       {{WindowCommand::kCopy, "&Copy", "Ctrl+C", false},
        {WindowCommand::kSelectAll, "Select &All", "Ctrl+A", false},
        {WindowCommand::kFind, "&Find...", "Ctrl+F", true},
        {WindowCommand::kBackToReport, "&Back to the report", "Ctrl+R", true}}},
      {"&View",
       {{WindowCommand::kJournal, "&Journal", "Ctrl+J", false},
        {WindowCommand::kGoToChanges, "Go to &Changes", "Ctrl+G", false}}},
  };
  return menus;
}

std::optional<WindowCommand> InsightKeyCommand(TFormKey key, TKeyModifiers modifiers) {
  if (!modifiers.Control || modifiers.Shift || modifiers.Alt) return std::nullopt;
  switch (key) {
    case TFormKey::R:
      return WindowCommand::kBackToReport;
    case TFormKey::G:
      return WindowCommand::kGoToChanges;
    case TFormKey::J:
      return WindowCommand::kJournal;
    default:
      return std::nullopt;
  }
}

}  // namespace view
