#include "app/copy_as_command.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QWidget>

void AddCopyAsCommand(QWidget* view, std::function<std::string()> command) {
  auto* action = new QAction(QObject::tr("Copy as co&mmand"), view);
  action->setObjectName(kCopyAsCommandAction);
  action->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C));
  // Window-wide: also while Exit has the focus, as it has at start.
  action->setShortcutContext(Qt::WindowShortcut);
  QObject::connect(action, &QAction::triggered, view, [command = std::move(command)] {
    try {
      const std::string line = command();
      const QByteArray bytes(line.data(), static_cast<qsizetype>(line.size()));
      auto* data = new QMimeData;
      // Text only when it reads as UTF-8 unchanged; otherwise the bytes themselves, which a
      // terminal pastes as they are.
      const QString text = QString::fromUtf8(bytes);
      if (text.toUtf8() == bytes) {
        data->setText(text);
      } else {
        data->setData("text/plain", bytes);
      }
      QGuiApplication::clipboard()->setMimeData(data);
    } catch (...) {
      // Nothing copied; the window goes on.
    }
  });
  view->addAction(action);
}
