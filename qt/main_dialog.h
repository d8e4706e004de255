// The main dialog: the eSKD folder, the organisation-number filter, the
// file list and the buttons for browsing, adapting and closing.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "config/settings_source.h"
#include "dialog/sequence.h"
#include "qt/file_list.h"
#include "qt/folder_dialog.h"
#include "qt/message_boxes.h"
#include "qt/program_window.h"

class QAction;
class QEventLoop;
class QLineEdit;
class QPushButton;

namespace qt {

class MainDialog : public ProgramDialog, private dialog::View {
  Q_OBJECT

 public:
  // A view over the shared dialog sequence: the start folder is looked up
  // in `settings` once the window shows, messages go through `messages`
  // and folders are asked of `chooser`. All three must outlive the dialog;
  // `settings` also the lookups and reads it leaves running at its end
  // (os::DetachedInFlight).
  MainDialog(const config::SettingsSource& settings, MessageBoxes& messages,
             qt::FolderChooser& chooser, QWidget* parent = nullptr);

  // Presses of "Bläddra..." and "Anpassa eSKD-fil": during a read they act
  // once its rows are in the list.
  void browse() { sequence_.Browse(); }
  void adapt() { sequence_.Adapt(); }
  // The filter field's text changed: the folder is read again under it.
  void filterChanged();
  // "Om VORANT..." of the dialog's menu: the About box, until it is closed.
  void showAbout();
  // F1: the help text, owned by `owner`.
  void showHelp(QWidget* owner);
  // The commands of the dialog's menu: "Stäng" and "Om VORANT...".
  QAction* closeAction() const { return close_action_; }
  QAction* aboutAction() const { return about_action_; }

  // The current folder, as bytes for opening files; empty until the start
  // folder has been looked up.
  const std::string& folder() const { return sequence_.Folder(); }
  // Whether the list waits for the start folder or a read of the folder.
  bool reading() const { return sequence_.Reading(); }
  // Whether an adaptation runs.
  bool adapting() const { return sequence_.Adapting(); }
  QLineEdit* folderField() const { return folder_field_; }
  QLineEdit* orgNrField() const { return org_nr_field_; }
  qt::FileList* fileList() const { return file_list_; }
  QPushButton* browseButton() const { return browse_button_; }
  QPushButton* adaptButton() const { return adapt_button_; }
  QPushButton* closeButton() const { return close_button_; }

  void setVisible(bool visible) override;
  // Every way of closing ends here: the window goes at once, without
  // waiting for any read; during an adaptation, once the copy is done.
  void done(int result) override;

 signals:
  // From Post, on any thread: the sequence has work for the window's
  // thread.
  void workPosted();

 protected:
  bool event(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  // Once, as the window first shows: the filter's limit and the list's
  // columns, then the start of the sequence.
  void initialise();

  // dialog::View.
  void Post() override;
  void ShowFolder(const std::string& folder) override;
  void SetBusy(bool busy) override;
  void SetRows(std::vector<eskd::FileRow> rows) override;
  std::optional<eskd::FileRow> SelectedRow(std::string& shown_name) override;
  void ShowMessage(const dialog::Message& message) override;
  std::optional<std::string> ChooseFolder(const std::string& start) override;
  bool BoxOpen() const override;
  void WaitWithoutInput(const std::function<bool()>& done) override;
  void EndWindow() override;

  // On the window's thread, after Post.
  void wake();

  MessageBoxes& messages_;
  qt::FolderChooser& chooser_;

  QLineEdit* folder_field_ = nullptr;
  QPushButton* browse_button_ = nullptr;
  QLineEdit* org_nr_field_ = nullptr;
  qt::FileList* file_list_ = nullptr;
  QPushButton* adapt_button_ = nullptr;
  QPushButton* close_button_ = nullptr;
  QAction* close_action_ = nullptr;
  QAction* about_action_ = nullptr;
  bool initialised_ = false;
  // While an adaptation runs: the loop that takes no input, and when it
  // may end.
  QEventLoop* wait_loop_ = nullptr;
  const std::function<bool()>* wait_done_ = nullptr;
  // Last: it stops the posts of its threads before the widgets go.
  dialog::Sequence sequence_;
};

}  // namespace qt
