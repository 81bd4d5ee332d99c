// The report view as assistive technology reads it.
#pragma once

#include <QString>

class QAccessibleInterface;
class QObject;

/// Qt's accessibility factory for ReportView: an editable multi-line text with its text, caret
/// and selection. The whole text for reports up to 1 MiB, the lines on screen for larger ones.
/// Nothing (nullptr) for other classes.
QAccessibleInterface* ReportViewAccessibleFactory(const QString& class_name, QObject* object);
