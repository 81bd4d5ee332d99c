#include "app/report_view_text.h"

QString ReportViewText(std::string_view report) {
  // Qt 6 takes the 8-bit encoding of every Unix locale to be UTF-8.
  QString text = QString::fromUtf8(report.data(), static_cast<qsizetype>(report.size()));
  // One pass in place: the result is never longer than the decoded text. A text document
  // spends memory and time on every block, so lines are grouped into blocks; a line
  // separator shows, selects and copies as a line break all the same.
  QChar* data = text.data();
  const qsizetype size = text.size();
  qsizetype out = 0;
  int line = 0;
  for (qsizetype in = 0; in < size; ++in) {
    char16_t c = data[in].unicode();
    if (c == u'\r' && in + 1 < size && data[in + 1].unicode() == u'\n') continue;
    if (c == u'\n') {
      c = ++line % kLinesPerViewBlock == 0 ? u'\n' : char16_t(QChar::LineSeparator);
    } else if (c == u'\0') {
      c = u'\u2400';
    }
    data[out++] = QChar(c);
  }
  text.truncate(out);
  return text;
}
