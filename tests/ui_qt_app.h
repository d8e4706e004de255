// One QApplication for a test program that builds widgets (offscreen).
#pragma once

#include <QApplication>

namespace testing_fixture {

// Made on first use and never destroyed: widgets of a failed test may still
// refer to it at exit.
QApplication& QtApp();

}  // namespace testing_fixture
