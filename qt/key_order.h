// Keys taken in the order they were typed, as a program with one thread
// takes them. Qt departs from that in two places, both mended here for
// every window of the application while a KeyOrder lives:
//
// - A button pressed by its access key clicks 100 ms later (its
//   animateClick), so a key typed within those 100 ms acts first: Escape
//   after Alt+A closed the window before the adaptation began. Here the
//   button clicks at once.
// - Keys typed while a box opens go to the window that had the focus
//   until the window manager gives it to the box, and Qt drops them there,
//   since the box blocks that window. Keys held back while a copy was
//   written (View::WaitWithoutInput) meet the same fate. Here input waits,
//   from the moment a box blocks a window, until the box has the focus,
//   and then reaches it in order.
//
// Threads: the window's thread only.
#pragma once

#include <QObject>

namespace qt {

class KeyOrder : public QObject {
 public:
  // Watches the whole application until destroyed.
  explicit KeyOrder(QObject* parent);
  KeyOrder(const KeyOrder&) = delete;
  KeyOrder& operator=(const KeyOrder&) = delete;

  // How long input waits for a box the window manager does not focus; it
  // then goes where Qt sends it.
  static constexpr int kFocusPatienceMs = 2000;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void holdInputUntilTheBoxHasFocus();
  bool holding_ = false;
};

}  // namespace qt
