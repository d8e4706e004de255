#include "qt/vorant_dlg.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <QApplication>
#include <QContextMenuEvent>
#include <QEventLoop>
#include <QFile>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

#include "dialog/templates.h"
#include "eskd/listing.h"
#include "eskd/texts.h"
#include "qt/about_dlg.h"
#include "qt/dialog_units.h"
#include "qt/help.h"
#include "qt/key_order.h"
#include "qt/resources.h"

namespace qt {
namespace {

QString FromUtf8(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The window and its messages share one caption.
static_assert(std::string_view(MAIN_CAPTION) == eskd::kCaption);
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
      messages_(messages),
      chooser_(chooser),
      sequence_(settings, *this) {
  setWindowTitle(Caption());
  setFont(DialogFont());
  // Access keys act at once, and keys typed while a box opens reach it,
  // here and in every box the dialog opens.
  new KeyOrder(this);
  const DialogUnits du = DialogUnits::ForFont(font());

  // The controls in tab order; each is placed where the template in
  // dialog/templates.h puts it, as the Windows dialog is.
  MakeGroupBox(FromUtf8(MAIN_FOLDER_GROUP_TEXT), du.Rect(MAIN_FOLDER_GROUP_RECT), this);
  m_editFolder = new QLineEdit(this);
  m_editFolder->setGeometry(du.Rect(MAIN_FOLDER_RECT));
  m_editFolder->setReadOnly(true);
  // A screen reader says the field's name: the folder field is named by
  // the caption of the box around it, the filter by its label, the list by
  // what it holds.
  m_editFolder->setAccessibleName(FromUtf8(MAIN_FOLDER_GROUP_TEXT));
  m_btnBrowse = MakeButton(FromUtf8(MAIN_BROWSE_TEXT), du.Rect(MAIN_BROWSE_RECT), this);
  MakeGroupBox(FromUtf8(MAIN_FILTER_GROUP_TEXT), du.Rect(MAIN_FILTER_GROUP_RECT), this);
  auto* label = new QLabel(FromUtf8(MAIN_ORGNR_LABEL_TEXT), this);
  label->setGeometry(du.Rect(MAIN_ORGNR_LABEL_RECT));
  m_editOrgNr = new QLineEdit(this);
  m_editOrgNr->setGeometry(du.Rect(MAIN_ORGNR_RECT));
  label->setBuddy(m_editOrgNr);
  m_listFiles = new qt::CMyList(this);
  m_listFiles->setGeometry(du.Rect(MAIN_FILELIST_RECT));
  m_listFiles->setAccessibleName(FromUtf8(MAIN_FILELIST_NAME));
  m_btnAdapt = MakeButton(FromUtf8(MAIN_ADAPT_TEXT), du.Rect(MAIN_ADAPT_RECT), this);
  m_btnClose = MakeButton(FromUtf8(MAIN_CLOSE_TEXT), du.Rect(MAIN_CLOSE_RECT), this);
  setFixedSize(du.Size(MAIN_SIZE));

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
  setWindowIcon(m_hIcon);
  m_editOrgNr->setMaxLength(static_cast<int>(eskd::kFilterMaxChars));
  if (!m_bColumnsAdded) {
    m_bColumnsAdded = true;
    for (const dialog::Column& column : dialog::kColumns) {
      m_listFiles->InsertColumn(FromUtf8(column.heading), column.width);
    }
  }
  // The window shows at once; the folder field stays empty until the start
  // folder has been looked up and read.
  sequence_.Start();
}

void CVORANTDlg::Post() {
  // From any thread: the sequence's work is taken on this thread.
  QMetaObject::invokeMethod(this, "OnWake", Qt::QueuedConnection);
}

void CVORANTDlg::OnWake() {
  sequence_.Wake();
  if (wait_loop_ && (*wait_done_)()) wait_loop_->quit();
}

void CVORANTDlg::ShowFolder(const std::string& folder) {
  m_editFolder->setText(QFile::decodeName(QByteArray::fromStdString(folder)));
  m_editFolder->setCursorPosition(0);
}

void CVORANTDlg::SetBusy(bool busy) { m_listFiles->SetBusy(busy); }

void CVORANTDlg::SetRows(std::vector<eskd::FileRow> rows) { m_listFiles->SetRows(std::move(rows)); }

std::optional<eskd::FileRow> CVORANTDlg::SelectedRow(std::string& shown_name) {
  const std::optional<int> row = m_listFiles->SelectedRow();
  if (!row) return std::nullopt;
  shown_name = m_listFiles->Model().CellText(*row, 0).toStdString();
  return m_listFiles->Rows()[static_cast<std::size_t>(*row)];
}

void CVORANTDlg::ShowMessage(const dialog::Message& message) {
  messages_.Show(this, Caption(), FromUtf8(message.text), message.icon);
}

std::optional<std::string> CVORANTDlg::ChooseFolder(const std::string& start) {
  qt::CDirDialog dialog(chooser_);
  dialog.m_strStartFolder = QFile::decodeName(QByteArray::fromStdString(start));
  dialog.m_strTitle = FromUtf8(dialog::kBrowseTitle);
  if (!dialog.Browse(this)) return std::nullopt;
  return QFile::encodeName(dialog.m_strChosenFolder).toStdString();
}

bool CVORANTDlg::BoxOpen() const {
  // The About box or a message open over the dialog.
  QWidget* modal = QApplication::activeModalWidget();
  return modal && modal != this;
}

void CVORANTDlg::WaitWithoutInput(const std::function<bool()>& done) {
  if (done()) return;
  // Keys and clicks stay queued until the loop ends, as they waited with
  // one thread; painting and the sequence's posts go on. Then they reach
  // whatever is on top: the box that tells how the copy went, once it has
  // the focus (KeyOrder).
  QEventLoop loop;
  wait_loop_ = &loop;
  wait_done_ = &done;
  loop.exec(QEventLoop::ExcludeUserInputEvents);
  wait_loop_ = nullptr;
  wait_done_ = nullptr;
}

void CVORANTDlg::EndWindow() { QDialog::done(QDialog::Rejected); }

void CVORANTDlg::done(int result) {
  if (sequence_.Close()) QDialog::done(result);
}

bool CVORANTDlg::event(QEvent* event) {
  if (event->type() == QEvent::WindowUnblocked) {
    QMetaObject::invokeMethod(
        this, [this] { sequence_.ReplayPresses(); }, Qt::QueuedConnection);
  }
  return QDialog::event(event);
}

void CVORANTDlg::OnChangeOrgNr() { sequence_.ChangeFilter(m_editOrgNr->text().toStdString()); }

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
  // Alt+F4 closes as Escape does, also where no window manager takes it.
  if (event->key() == Qt::Key_F4 && event->modifiers() == Qt::AltModifier) {
    reject();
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
  menu.addAction(FromUtf8(TEXT_ABOUTMENU))->setData(kIdmAbout);
  if (QAction* chosen = menu.exec(event->globalPos())) OnSysCommand(chosen->data().toUInt());
}

}  // namespace qt
