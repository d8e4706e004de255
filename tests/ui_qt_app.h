// One QApplication for a test program that builds widgets (offscreen).
#pragma once

#include <QApplication>

namespace testing_fixture {

inline QApplication& QtApp() {
  static int argc = 1;
  static char name[] = "vorant-test";
  static char* argv[] = {name, nullptr};
  // Never destroyed: widgets of a failed test may still refer to it at exit.
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

}  // namespace testing_fixture
