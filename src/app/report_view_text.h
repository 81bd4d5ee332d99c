// The report as the window's text view shows it.
#pragma once

#include <string_view>

#include <QString>

/// report decoded for display as UTF-8: a NUL byte shown as a visible symbol instead of
/// ending the text, undecodable bytes as a replacement symbol, CR LF as one line break. Files
/// and standard output keep the exact bytes instead.
QString ReportViewText(std::string_view report);

/// Lines the view keeps in one text block; the breaks inside a block are line separators.
inline constexpr int kLinesPerViewBlock = 64;
