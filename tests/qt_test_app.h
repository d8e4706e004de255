// One QApplication for a test program that builds widgets (offscreen).
#pragma once

#include <QApplication>
#include <QString>

#include <optional>
#include <vector>

#include "qt/dir_dialog.h"

namespace testing_fixture {

// Made on first use and never destroyed: widgets of a failed test may still
// refer to it at exit.
QApplication& QtApp();

// A folder chooser that answers as told and remembers what it was asked.
class FakeChooser : public qt::FolderChooser {
 public:
  std::optional<QString> answer;
  std::vector<qt::FolderRequest> requests;
  std::optional<QString> ChooseFolder(const qt::FolderRequest& request) override {
    requests.push_back(request);
    return answer;
  }
};

}  // namespace testing_fixture
