// The report as the text view shows it.
#pragma once

#include <string>
#include <string_view>

/// report's bytes read in the ANSI code page, each NUL shown as U+2400 so that the text after
/// it is seen too. Only the view is converted; files and standard output keep the bytes.
std::wstring ReportViewText(std::string_view report);
