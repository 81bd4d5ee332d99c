// "Copy as command": a line for a shell that repeats this launch, from the view's menu.
#pragma once

#include <functional>
#include <string>

class QWidget;

/// The action's object name, by which the view finds it for its menu.
inline constexpr char kCopyAsCommandAction[] = "CopyAsCommand";

/// Gives view a "Copy as command" action (its context menu, Ctrl+Shift+C) that puts command()
/// on the clipboard (the shortcut anywhere in view's window): as text when it is UTF-8,
/// otherwise as its bytes, unchanged. command runs when the action is used, not before.
void AddCopyAsCommand(QWidget* view, std::function<std::string()> command);
