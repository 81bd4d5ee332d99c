#include "app/report_view_text.h"

QString ReportViewText(std::string_view report) {
  // Qt 6 takes the 8-bit encoding of every Unix locale to be UTF-8.
  QString text = QString::fromUtf8(report.data(), static_cast<qsizetype>(report.size()));
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text.replace(QChar(u'\0'), QChar(0x2400));
  return text;
}
