#include "qt/key_order.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QPointer>
#include <QShortcutEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace qt {

KeyOrder::KeyOrder(QObject* parent) : QObject(parent) {
  QCoreApplication::instance()->installEventFilter(this);
}

bool KeyOrder::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::Shortcut: {
      // A button's access key: it acts now, before the keys typed after it.
      // An ambiguous key (two buttons share the letter) only moves the
      // focus, as Qt does it.
      auto* button = qobject_cast<QAbstractButton*>(watched);
      const auto* shortcut = static_cast<QShortcutEvent*>(event);
      if (!button || shortcut->isAmbiguous() || shortcut->key() != button->shortcut()) break;
      button->click();
      return true;
    }
    case QEvent::WindowBlocked: {
      // A box has just been shown over this window, and is not yet mapped:
      // the wait for its focus begins once the box's own loop runs, before
      // that loop takes any input.
      auto* widget = qobject_cast<QWidget*>(watched);
      if (!widget || !widget->isWindow() || holding_) break;
      holding_ = true;
      QMetaObject::invokeMethod(
          this, [this] { holdInputUntilTheBoxHasFocus(); }, Qt::QueuedConnection);
      break;
    }
    default: break;
  }
  return QObject::eventFilter(watched, event);
}

void KeyOrder::holdInputUntilTheBoxHasFocus() {
  const QPointer<QWindow> box = QGuiApplication::modalWindow();
  if (box && box->isVisible() && QGuiApplication::focusWindow() != box) {
    // Painting, the window manager's answers and posted work go on; keys
    // and clicks stay queued.
    QEventLoop loop;
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, &loop, [&](QWindow* focus) {
      if (focus == box) loop.quit();
    });
    connect(box, &QWindow::visibleChanged, &loop, [&](bool visible) {
      if (!visible) loop.quit();
    });
    connect(box, &QObject::destroyed, &loop, &QEventLoop::quit);
    QTimer::singleShot(kFocusPatienceMs, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
  }
  holding_ = false;
}

}  // namespace qt
