// One QApplication for a test program that builds widgets (offscreen).
#pragma once

#include <QApplication>
#include <QString>

#include <optional>
#include <vector>

#include "ui/dir_dialog.h"

namespace testing_fixture {

// Made on first use and never destroyed: widgets of a failed test may still
// refer to it at exit.
QApplication& QtApp();

// A folder chooser that answers as told and remembers what it was asked.
class FakeChooser : public ui::FolderChooser {
 public:
  std::optional<QString> answer;
  std::vector<ui::FolderRequest> requests;
  std::optional<QString> ChooseFolder(const ui::FolderRequest& request) override {
    requests.push_back(request);
    return answer;
  }
};

}  // namespace testing_fixture
