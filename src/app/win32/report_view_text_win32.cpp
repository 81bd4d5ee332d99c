#include "app/win32/report_view_text_win32.h"

#include <windows.h>

std::wstring ReportViewText(std::string_view report) {
  std::wstring text;
  if (report.empty()) return text;
  // Converted in pieces: MultiByteToWideChar counts in int.
  constexpr size_t kPiece = size_t{1} << 26;
  size_t at = 0;
  while (at < report.size()) {
    size_t piece = report.size() - at < kPiece ? report.size() - at : kPiece;
    // Cut after a LF, which is never part of a double-byte character, so none is split.
    if (at + piece < report.size()) {
      const size_t lf = report.substr(at, piece).rfind('\n');
      if (lf != std::string_view::npos) piece = lf + 1;
    }
    const int in = static_cast<int>(piece);
    const int out = MultiByteToWideChar(CP_ACP, 0, report.data() + at, in, nullptr, 0);
    if (out <= 0) break;
    const size_t start = text.size();
    text.resize(start + static_cast<size_t>(out));
    MultiByteToWideChar(CP_ACP, 0, report.data() + at, in, text.data() + start, out);
    at += piece;
  }
  for (wchar_t& c : text) {
    if (c == L'\0') c = L'\x2400';
  }
  return text;
}
