#include "qt/key_order.h"

// Qt's own record of whether a box blocks a window: Qt has no public way
// to leave a window open to keys while the box over it waits for the focus.
#include <QtGui/private/qwindow_p.h>

#include <xcb/xproto.h>

#include <algorithm>
#include <cstring>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QShortcutEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace qt {
namespace {

QWindow* WindowOf(QObject* object) {
  if (object->isWindowType()) return static_cast<QWindow*>(object);
  if (object->isWidgetType()) return static_cast<QWidget*>(object)->window()->windowHandle();
  return nullptr;
}

// The modal box that keeps input from `window`, if any: the one on top,
// unless `window` is that box, belongs to it, or is a popup.
QWindow* BoxOver(QWindow* window) {
  QWindow* box = QGuiApplication::modalWindow();
  if (!window || !box || box == window || box->isAncestorOf(window, QWindow::IncludeTransients)) {
    return nullptr;
  }
  if ((window->type() == Qt::Popup || window->type() == Qt::ToolTip) && window->isVisible()) {
    return nullptr;
  }
  return box;
}

// Where a key goes that was not addressed to a shown window on top: to the
// modal window on top (a box, or the dialog itself), else to the window
// that has the focus.
QWindow* TopWindow() {
  if (QWindow* modal = QGuiApplication::modalWindow()) return modal;
  QWindow* focus = QGuiApplication::focusWindow();
  return focus && focus->isVisible() ? focus : nullptr;
}

// Whether a key addressed to `window` belongs elsewhere: the window is
// under a box, or it has just gone (a box or a menu that closed while the
// system still sent its keys there).
bool Misaddressed(QWindow* window) {
  if (!window) return false;
  if (!window->isVisible()) return TopWindow() != nullptr;
  return BoxOver(window) != nullptr;
}

// Whether the X window `id` is still one of the application's windows.
bool IsWindowOfOurs(quint32 id) {
  const QWindowList windows = QGuiApplication::allWindows();
  return std::any_of(windows.begin(), windows.end(), [id](QWindow* window) {
    // A window without a handle has no X window, and asking for its id
    // would make one.
    return window->handle() && window->winId() == id;
  });
}

// Whether Qt's own record of a blocked window may be touched: only in the
// very Qt this program was built with, since its layout changes from one
// release to the next (a package built on one release runs on later ones
// too). With another Qt, keys that come before a box has the focus take
// Qt's own way.
bool MayOpenBlockedWindows() {
  static const bool same = std::strcmp(qVersion(), QT_VERSION_STR) == 0;
  return same;
}

}  // namespace

KeyOrder::KeyOrder(QObject* parent) : QObject(parent) {
  QCoreApplication::instance()->installEventFilter(this);
  connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, &KeyOrder::giveHeldKeys);
  patience_.setSingleShot(true);
  patience_.setTimerType(Qt::PreciseTimer);
  connect(&patience_, &QTimer::timeout, this, &KeyOrder::giveHeldKeys);
  QCoreApplication::instance()->installNativeEventFilter(this);
}

KeyOrder::~KeyOrder() { QCoreApplication::instance()->removeNativeEventFilter(this); }

bool KeyOrder::nativeEventFilter(const QByteArray& event_type, void* message, qintptr*) {
  if (event_type != "xcb_generic_event_t") return false;
  auto* event = static_cast<xcb_generic_event_t*>(message);
  const auto type = event->response_type & 0x7F;
  if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE) return false;
  // A key press and a release have the same layout.
  auto* key = reinterpret_cast<xcb_key_press_event_t*>(event);
  if (IsWindowOfOurs(key->event)) return false;
  if (QWindow* window = heir()) key->event = static_cast<xcb_window_t>(window->winId());
  return false;
}

QWindow* KeyOrder::heir() {
  // While a box waits for the focus, the window under it takes the key, and
  // the key waits there with the others in order; else what is on top.
  for (const QPointer<QWindow>& window : open_) {
    if (window && window->handle()) return window;
  }
  QWindow* top = TopWindow();
  return top && top->handle() ? top : nullptr;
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
      // A box has just been shown over this window and has not the focus
      // yet: keys still come addressed to this window, and Qt would drop
      // them. The window stays open to them until the box has the focus.
      auto* window = qobject_cast<QWindow*>(watched);
      QWindow* box = QGuiApplication::modalWindow();
      if (!window || !box || QGuiApplication::focusWindow() == box) break;
      if (!MayOpenBlockedWindows()) break;
      QWindowPrivate::get(window)->blockedByModalWindow = false;
      open_.push_back(window);
      awaitFocusOf(box);
      break;
    }
    case QEvent::ShortcutOverride: {
      // Qt asks the window whether it takes a key itself before it looks
      // for a shortcut. A key for a window under a box, or for one that has
      // gone, is taken here, and no shortcut of that window acts on it.
      if (!Misaddressed(WindowOf(watched))) break;
      auto* key = static_cast<QKeyEvent*>(event);
      key->accept();
      take(*key);
      return true;
    }
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Close:
      // The key itself, taken above, and a close asked for by the system
      // do not reach a window under a box.
      if (watched->isWindowType() && event->spontaneous() && Misaddressed(WindowOf(watched))) {
        event->ignore();
        return true;
      }
      break;
    case QEvent::Hide: {
      auto* widget = qobject_cast<QWidget*>(watched);
      if (!event->spontaneous() && widget && widget->isWindow() && widget->isModal() &&
          widget->parentWidget()) {
        returnFocusAfter(widget);
      }
      break;
    }
    default: break;
  }
  return QObject::eventFilter(watched, event);
}

void KeyOrder::take(const QKeyEvent& event) {
  held_.push_back(Key{event.key(), event.modifiers(), event.nativeScanCode(),
                      event.nativeVirtualKey(), event.nativeModifiers(), event.text(),
                      event.isAutoRepeat(), static_cast<ushort>(event.count())});
  giveHeldKeys();
}

void KeyOrder::awaitFocusOf(QWindow* box) {
  if (awaited_ == box) return;
  awaited_ = box;
  waiting_.start();
  patience_.start(kFocusPatienceMs);
}

bool KeyOrder::stillWaiting() {
  QWindow* box = awaited_;
  if (box && box->isVisible() && QGuiApplication::focusWindow() != box) {
    if (!waiting_.hasExpired(kFocusPatienceMs)) {
      // A timer may end a little before its time: the wait then goes on to
      // its end, or the keys would wait for a focus that never comes.
      if (!patience_.isActive()) {
        patience_.start(static_cast<int>(kFocusPatienceMs - waiting_.elapsed()) + 1);
      }
      return true;
    }
    // The keys go to it unfocused, this time and every time after.
    unfocused_ = box;
  }
  awaited_.clear();
  // The box has the focus (or is gone, or the system gave it no focus in
  // time): the windows under it take no input from now on.
  for (const QPointer<QWindow>& window : open_) {
    if (window && BoxOver(window)) QWindowPrivate::get(window)->blockedByModalWindow = true;
  }
  open_.clear();
  return false;
}

void KeyOrder::giveHeldKeys() {
  if (stillWaiting()) return;
  // Each key goes to what is on top when its turn comes: a key may close
  // the box or open another, and the keys behind it follow.
  while (!held_.empty()) {
    QWindow* target = TopWindow();
    if (!target) {
      held_.clear();
      return;
    }
    if (QGuiApplication::focusWindow() != target && target != unfocused_) {
      // The system has not yet given the box the focus: a key given now
      // would reach the box's controls while its access keys do not act
      // yet.
      awaitFocusOf(target);
      if (stillWaiting()) return;
    }
    const Key key = held_.front();
    held_.pop_front();
    give(target, key);
  }
}

void KeyOrder::give(QWindow* target, const Key& key) {
  // The window passes the key to its focused control through that
  // window's shortcuts, as it passes a key of the system's. The release
  // the system sent was addressed to the blocked window and lost with it.
  const QPointer<QWindow> window = target;
  QKeyEvent press(QEvent::KeyPress, key.key, key.modifiers, key.scan_code, key.virtual_key,
                  key.native_modifiers, key.text, key.autorepeat, key.count);
  QCoreApplication::sendEvent(window, &press);
  if (!window) return;
  QKeyEvent release(QEvent::KeyRelease, key.key, key.modifiers, key.scan_code, key.virtual_key,
                    key.native_modifiers, key.text, key.autorepeat, key.count);
  QCoreApplication::sendEvent(window, &release);
}

void KeyOrder::returnFocusAfter(QWidget* box) {
  // The box has gone: the window it was over takes the focus back now,
  // before anything else can ask for it, unless another box still blocks
  // it. Where a window manager gives it back too, asking changes nothing.
  QWidget* owner = box->parentWidget()->window();
  if (owner->isVisible() && !BoxOver(owner->windowHandle())) owner->activateWindow();
  if (!held_.empty()) {
    QMetaObject::invokeMethod(this, &KeyOrder::giveHeldKeys, Qt::QueuedConnection);
  }
}

}  // namespace qt
