#include "tests/qt/qt_test_app.h"

namespace testing_fixture {

QApplication& QtApp() {
  static int argc = 1;
  static char name[] = "vorant-test";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

}  // namespace testing_fixture

// The system's font library keeps a cache it never frees; under the leak
// checker that would fail every test that draws text.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
