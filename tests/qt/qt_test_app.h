// One QApplication for a test program that builds widgets (offscreen).
#pragma once

#include <QApplication>
#include <QString>

#include <optional>
#include <string>
#include <vector>

#include "qt/folder_chooser.h"
#include "qt/message_boxes.h"

namespace testing_fixture {

// Made on first use and never destroyed: widgets of a failed test may still
// refer to it at exit.
QApplication& QtApp();

// A folder chooser that answers as told and remembers what it was asked.
class FakeChooser : public qt::FolderChooser {
 public:
  std::optional<std::string> answer;
  std::vector<qt::FolderRequest> requests;
  std::optional<std::string> chooseFolder(const qt::FolderRequest& request) override {
    requests.push_back(request);
    return answer;
  }
};

// Message boxes that show nothing and count how many they were asked for.
class SilentMessages : public qt::MessageBoxes {
 public:
  int shown = 0;
  void show(QWidget*, const QString&, const QString&, qt::MessageIcon) override { ++shown; }
};

}  // namespace testing_fixture
