// Keys taken in the order they were typed, as a program with one thread
// takes them. Qt departs from that in three places, all mended here for
// every window of the application while a KeyOrder lives:
//
// - A button pressed by its access key clicks 100 ms later (its
//   animateClick), so a key typed within those 100 ms acts first: Escape
//   after Alt+A closed the window before the adaptation began. Here the
//   button clicks at once.
// - A key is addressed to the window that had the system's focus when the
//   key came (Wayland's compositor, the X server, or Qt reading X's events
//   ahead in one burst), and a box that has just opened gets that focus
//   only some milliseconds later. Qt drops a key addressed to a window that
//   a modal box blocks. Such keys are taken here, at the one point where
//   Qt still shows them (the shortcut override it sends before the drop),
//   and go to the box on top in order, once it has the focus; keys that
//   waited while a copy was written or while the window's thread was busy
//   take the same way. So do keys still addressed to a box or a menu that
//   has just closed: they go to what is on top then. On X, a menu holds the
//   keyboard while it is open, so the keys typed as it closes come
//   addressed to the menu's own X window, which Qt destroys as the menu
//   closes; Qt drops a key for a window it no longer has before any event
//   filter sees it, so such a key is readdressed as the X server's event
//   comes, to the window the held keys take.
// - When a box closes, X without a window manager gives the focus to the
//   root window, and the next key reaches no window of ours. Here the
//   window under the box asks for the focus back.
//
// Threads: the window's thread only.
#pragma once

#include <QAbstractNativeEventFilter>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <deque>
#include <vector>

class QWindow;

namespace qt {

class KeyOrder : public QObject, public QAbstractNativeEventFilter {
 public:
  // Watches the whole application until destroyed.
  explicit KeyOrder(QObject* parent);
  KeyOrder(const KeyOrder&) = delete;
  KeyOrder& operator=(const KeyOrder&) = delete;
  ~KeyOrder() override;

  // How long a key waits for a box that the system does not focus; it then
  // goes to the box all the same.
  static constexpr int kFocusPatienceMs = 2000;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  bool nativeEventFilter(const QByteArray& event_type, void* message, qintptr* result) override;

 private:
  // A key that a blocked window would have lost: its press, as typed.
  struct Key {
    int key;
    Qt::KeyboardModifiers modifiers;
    quint32 scan_code;
    quint32 virtual_key;
    quint32 native_modifiers;
    QString text;
    bool autorepeat;
    ushort count;
  };

  void awaitFocusOf(QWindow* box);
  bool stillWaiting();
  void take(const QKeyEvent& event);
  void giveHeldKeys();
  void give(QWindow* target, const Key& key);
  void returnFocusAfter(QWidget* box);
  // The window that takes a key whose own window has gone.
  QWindow* heir();

  std::deque<Key> held_;
  // The box the held keys wait for, and since when.
  QPointer<QWindow> awaited_;
  QElapsedTimer waiting_;
  QTimer patience_;
  // The last box that did not get the focus in time.
  QPointer<QWindow> unfocused_;
  // The windows left open to keys until the awaited box has the focus.
  std::vector<QPointer<QWindow>> open_;
};

}  // namespace qt
