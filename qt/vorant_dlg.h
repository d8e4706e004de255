// The main dialog: the eSKD folder, the organisation-number filter, the
// file list and the buttons for browsing, adapting and closing.
#pragma once

#include <string>

#include <QDialog>
#include <QIcon>

#include "config/settings_source.h"
#include "dialog/behaviour.h"
#include "dialog/templates.h"
#include "qt/dir_dialog.h"
#include "qt/message_boxes.h"
#include "qt/my_list.h"

class QLineEdit;
class QPushButton;

namespace qt {

// Command numbers of the dialog's menu, as window commands number them:
// 16 to 31 open the About box, and "close" ends the dialog.
inline constexpr unsigned kIdmAbout = IDM_ABOUT;
inline constexpr unsigned kScClose = 0xF060;

class CVORANTDlg : public QDialog {
  Q_OBJECT

 public:
  // A view over the shared dialog behaviour: takes its start folder from
  // `settings` (the first stage of the lookup runs here, the second when
  // the window is first shown), shows messages through `messages` and asks
  // `chooser` for folders. All three must outlive the dialog.
  CVORANTDlg(const config::SettingsSource& settings, MessageBoxes& messages,
             qt::FolderChooser& chooser, QWidget* parent = nullptr);

  // Starts reading the current folder under the current filter; the rows
  // replace the list's once the read has ended (OnReadEnded).
  void RefreshList();
  // Presses of "Bläddra..." and "Anpassa eSKD-fil": during a read they act
  // once its rows are in the list.
  void OnBrowse();
  void OnAdapt();
  void OnChangeOrgNr();
  void OnSysCommand(unsigned nID);
  // Enter outside a push button: the dialog stays as it is.
  void OnOK() {}
  // F1: the help text, owned by `owner`.
  void OnHelp(QWidget* owner);

  // The current folder, as bytes for opening files.
  const std::string& Folder() const { return behaviour_.Folder(); }
  // Whether the list waits for a read of the folder.
  bool Reading() const { return behaviour_.Reading(); }
  QLineEdit* FolderField() const { return m_editFolder; }
  QLineEdit* OrgNrField() const { return m_editOrgNr; }
  qt::CMyList* FileList() const { return m_listFiles; }
  QPushButton* BrowseButton() const { return m_btnBrowse; }
  QPushButton* AdaptButton() const { return m_btnAdapt; }
  QPushButton* CloseButton() const { return m_btnClose; }

  void setVisible(bool visible) override;
  // Every way of closing ends here: the read in progress is cancelled and
  // the presses that waited for it are dropped.
  void done(int result) override;

 protected:
  bool event(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  void OnInitDialog();
  // Shows the folder in its field.
  void UpdateData();
  // Does what the behaviour decided, in its order.
  void Apply(const dialog::Reaction& reaction);
  // On the window's thread, whenever a read has ended.
  void OnReadEnded();
  // The presses that waited for the read, once its rows are in the list
  // and no box of the dialog is open.
  void ReplayPresses();
  void Browse();
  void Adapt();

  dialog::Behaviour behaviour_;
  MessageBoxes& messages_;
  qt::FolderChooser& chooser_;

  QLineEdit* m_editFolder = nullptr;
  QPushButton* m_btnBrowse = nullptr;
  QLineEdit* m_editOrgNr = nullptr;
  qt::CMyList* m_listFiles = nullptr;
  QPushButton* m_btnAdapt = nullptr;
  QPushButton* m_btnClose = nullptr;
  bool m_bColumnsAdded = false;
  bool m_bInitialised = false;
  QIcon m_hIcon;
};

}  // namespace qt
