#include "qt/vorant_dlg.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <QApplication>
#include <QContextMenuEvent>
#include <QFile>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

#include "eskd/listing.h"
#include "eskd/texts.h"
#include "qt/about_dlg.h"
#include "qt/dialog_units.h"
#include "qt/help.h"
#include "qt/resources.h"

namespace qt {
namespace {

QString FromUtf8(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QString Caption() { return FromUtf8(eskd::kCaption); }

// A group box whose frame line runs through the middle of its title, so that
// the controls the layout puts inside it have the room it was drawn for.
QGroupBox* MakeGroupBox(const QString& title, const QRect& rect, QWidget* parent) {
  auto* box = new QGroupBox(title, parent);
  const int half = box->fontMetrics().height() / 2;
  box->setStyleSheet(
      QStringLiteral(
          "QGroupBox { border: 1px solid palette(mid); border-radius: 2px; margin-top: %1px; }"
          "QGroupBox::title { subcontrol-origin: margin; subcontrol-position: top left;"
          " left: 6px; padding: 0px 2px; }")
          .arg(half));
  box->setGeometry(rect);
  return box;
}

QPushButton* MakeButton(const QString& text, const QRect& rect, QWidget* parent) {
  auto* button = new QPushButton(text, parent);
  button->setGeometry(rect);
  // No button is the default: Enter presses only the button that has the
  // focus, and does nothing anywhere else.
  button->setAutoDefault(false);
  return button;
}

}  // namespace

CVORANTDlg::CVORANTDlg(const config::SettingsSource& settings, MessageBoxes& messages,
                       qt::FolderChooser& chooser, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      // The read's thread only posts: the rows are taken on this thread.
      behaviour_(settings,
                 [this] {
                   QMetaObject::invokeMethod(
                       this, [this] { OnReadEnded(); }, Qt::QueuedConnection);
                 }),
      messages_(messages),
      chooser_(chooser) {
  setWindowTitle(Caption());
  setFont(DialogFont());
  const DialogUnits du = DialogUnits::ForFont(font());

  // The controls in tab order; each is placed where the dialog's layout in
  // dialog units puts it.
  MakeGroupBox(QStringLiteral("Sökväg till eSKD-filer"), du.Rect(7, 7, 347, 29), this);
  m_editFolder = new QLineEdit(this);
  m_editFolder->setGeometry(du.Rect(14, 18, 293, 12));
  m_editFolder->setReadOnly(true);
  m_btnBrowse = MakeButton(QStringLiteral("&Bläddra..."), du.Rect(312, 17, 38, 14), this);
  MakeGroupBox(QStringLiteral("Urval"), du.Rect(7, 40, 347, 29), this);
  (new QLabel(QStringLiteral("Organisationsnr:"), this))->setGeometry(du.Rect(16, 52, 52, 8));
  m_editOrgNr = new QLineEdit(this);
  m_editOrgNr->setGeometry(du.Rect(78, 50, 81, 13));
  m_listFiles = new qt::CMyList(this);
  m_listFiles->setGeometry(du.Rect(7, 77, 347, 139));
  m_btnAdapt = MakeButton(QStringLiteral("&Anpassa eSKD-fil"), du.Rect(193, 225, 69, 14), this);
  m_btnClose = MakeButton(QStringLiteral("Stäng"), du.Rect(283, 225, 69, 14), this);
  setFixedSize(du.Size(361, 246));

  connect(m_btnBrowse, &QPushButton::clicked, this, &CVORANTDlg::OnBrowse);
  connect(m_btnAdapt, &QPushButton::clicked, this, &CVORANTDlg::OnAdapt);
  connect(m_btnClose, &QPushButton::clicked, this, &QDialog::reject);
  connect(m_editOrgNr, &QLineEdit::textChanged, this, &CVORANTDlg::OnChangeOrgNr);

  m_hIcon = ProgramIcon();
}

void CVORANTDlg::setVisible(bool visible) {
  if (visible && !m_bInitialised) {
    m_bInitialised = true;
    OnInitDialog();
  }
  QDialog::setVisible(visible);
}

void CVORANTDlg::OnInitDialog() {
  UpdateData();
  setWindowIcon(m_hIcon);
  m_editOrgNr->setMaxLength(static_cast<int>(eskd::kFilterMaxChars));
  Apply(behaviour_.InitDialog());
}

void CVORANTDlg::UpdateData() {
  m_editFolder->setText(QFile::decodeName(QByteArray::fromStdString(behaviour_.Folder())));
  m_editFolder->setCursorPosition(0);
}

void CVORANTDlg::Apply(const dialog::Reaction& reaction) {
  if (reaction.message) {
    messages_.Show(this, Caption(), FromUtf8(reaction.message->text), reaction.message->icon);
  }
  if (reaction.show_folder) UpdateData();
  if (reaction.refresh) RefreshList();
}

void CVORANTDlg::RefreshList() {
  if (!m_bColumnsAdded) {
    m_bColumnsAdded = true;
    for (const dialog::Column& column : dialog::kColumns) {
      m_listFiles->InsertColumn(FromUtf8(column.heading), column.width);
    }
  }
  behaviour_.StartRead();
  m_listFiles->SetBusy(true);
}

void CVORANTDlg::OnReadEnded() {
  std::optional<std::vector<eskd::FileRow>> rows = behaviour_.ReadEnded();
  if (!rows) return;
  m_listFiles->SetBusy(false);
  m_listFiles->SetRows(std::move(*rows));
  ReplayPresses();
}

void CVORANTDlg::ReplayPresses() {
  // A press waits while the About box or a message is open over the
  // dialog, as it would have waited behind them; and one that shows a box
  // itself is not overtaken by the next when that box closes.
  QWidget* modal = QApplication::activeModalWidget();
  if (m_bReplaying || (modal && modal != this)) return;
  m_bReplaying = true;
  while (const std::optional<dialog::Press> press = behaviour_.NextPress()) {
    if (*press == dialog::Press::kAdapt) {
      Adapt();
    } else {
      Browse();
    }
  }
  m_bReplaying = false;
}

void CVORANTDlg::done(int result) {
  behaviour_.Close();
  m_listFiles->SetBusy(false);
  QDialog::done(result);
}

bool CVORANTDlg::event(QEvent* event) {
  if (event->type() == QEvent::WindowUnblocked) {
    QMetaObject::invokeMethod(
        this, [this] { ReplayPresses(); }, Qt::QueuedConnection);
  }
  return QDialog::event(event);
}

void CVORANTDlg::OnChangeOrgNr() {
  Apply(behaviour_.ChangeFilter(m_editOrgNr->text().toStdString()));
}

void CVORANTDlg::OnBrowse() {
  if (behaviour_.ActNow(dialog::Press::kBrowse)) Browse();
}

void CVORANTDlg::OnAdapt() {
  if (behaviour_.ActNow(dialog::Press::kAdapt)) Adapt();
}

void CVORANTDlg::Browse() {
  qt::CDirDialog dialog(chooser_);
  dialog.m_strStartFolder = QFile::decodeName(QByteArray::fromStdString(behaviour_.Folder()));
  dialog.m_strTitle = FromUtf8(dialog::kBrowseTitle);
  if (!dialog.Browse(this)) return;
  Apply(behaviour_.FolderChosen(QFile::encodeName(dialog.m_strChosenFolder).toStdString()));
}

void CVORANTDlg::Adapt() {
  const std::optional<int> row = m_listFiles->SelectedRow();
  if (!row) {
    Apply(behaviour_.Adapt(nullptr, {}));
    return;
  }
  const eskd::FileRow& selected = m_listFiles->Rows()[static_cast<std::size_t>(*row)];
  const std::string shown_name = m_listFiles->Model().CellText(*row, 0).toStdString();
  Apply(behaviour_.Adapt(&selected, shown_name));
}

void CVORANTDlg::OnSysCommand(unsigned nID) {
  if ((nID & 0xFFF0) == kIdmAbout) {
    CAboutDlg about(this);
    connect(&about, &CAboutDlg::HelpRequested, &about, [this, &about] { OnHelp(&about); });
    about.exec();
  } else if ((nID & 0xFFF0) == kScClose) {
    reject();
  }
}

void CVORANTDlg::OnHelp(QWidget* owner) {
  messages_.Show(owner, HelpCaption(), HelpText(), MessageIcon::kInformation);
}

void CVORANTDlg::keyPressEvent(QKeyEvent* event) {
  // F1 reaches the dialog from every control: none of them takes it.
  if (event->key() == Qt::Key_F1 && event->modifiers() == Qt::NoModifier) {
    OnHelp(this);
    return;
  }
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
    if (auto* button = qobject_cast<QPushButton*>(focusWidget())) {
      button->click();
    } else {
      OnOK();
    }
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

void CVORANTDlg::contextMenuEvent(QContextMenuEvent* event) {
  // The window manager owns the title bar's menu; the dialog's own menu
  // carries the same commands and reaches them the same way.
  QMenu menu(this);
  menu.addAction(QStringLiteral("&Stäng\tAlt+F4"))->setData(kScClose);
  menu.addSeparator();
  menu.addAction(QStringLiteral("&Om VORANT..."))->setData(kIdmAbout);
  if (QAction* chosen = menu.exec(event->globalPos())) OnSysCommand(chosen->data().toUInt());
}

}  // namespace qt
