// "Copy as command": a line for a shell that repeats this launch, from the view's menu.
#pragma once

#include <functional>
#include <string>

class QWidget;
struct InsightConfig;

/// When insight switches any launch insight on, gives view a
/// "Copy as command" action (its context menu, Ctrl+Shift+C) that puts command() on the
/// clipboard (the shortcut anywhere in view's window): as text when it is UTF-8, otherwise as its bytes, unchanged.
void AddCopyAsCommand(QWidget* view, const InsightConfig& insight, std::function<std::string()> command);
