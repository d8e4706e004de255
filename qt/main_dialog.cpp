#include "qt/main_dialog.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <QAction>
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
#include "qt/about_dialog.h"
#include "qt/dialog_units.h"
#include "qt/help.h"
#include "qt/key_order.h"
#include "qt/resources.h"

namespace qt {
namespace {

QString FromUtf8(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QString Caption() { return FromUtf8(dialog::kCaption); }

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

MainDialog::MainDialog(const config::SettingsSource& settings, MessageBoxes& messages,
                       qt::FolderChooser& chooser, QWidget* parent)
    : ProgramDialog(parent), messages_(messages), chooser_(chooser), sequence_(settings, *this) {
  setWindowTitle(Caption());
  // Access keys act at once, and keys typed while a box opens reach it,
  // here and in every box the dialog opens.
  new KeyOrder(this);
  const DialogUnits du = DialogUnits::forFont(font());

  // The controls in tab order; each is placed where the template in
  // dialog/templates.h puts it, as the Windows dialog is.
  MakeGroupBox(FromUtf8(MAIN_FOLDER_GROUP_TEXT), du.rect(MAIN_FOLDER_GROUP_RECT), this);
  folder_field_ = new QLineEdit(this);
  folder_field_->setGeometry(du.rect(MAIN_FOLDER_RECT));
  folder_field_->setReadOnly(true);
  // A screen reader says the field's name: the folder field is named by
  // the caption of the box around it, the filter by its label, the list by
  // what it holds.
  folder_field_->setAccessibleName(FromUtf8(MAIN_FOLDER_GROUP_TEXT));
  browse_button_ = MakeButton(FromUtf8(MAIN_BROWSE_TEXT), du.rect(MAIN_BROWSE_RECT), this);
  MakeGroupBox(FromUtf8(MAIN_FILTER_GROUP_TEXT), du.rect(MAIN_FILTER_GROUP_RECT), this);
  auto* label = new QLabel(FromUtf8(MAIN_ORGNR_LABEL_TEXT), this);
  label->setGeometry(du.rect(MAIN_ORGNR_LABEL_RECT));
  org_nr_field_ = new QLineEdit(this);
  org_nr_field_->setGeometry(du.rect(MAIN_ORGNR_RECT));
  label->setBuddy(org_nr_field_);
  file_list_ = new qt::FileList(this);
  file_list_->setGeometry(du.rect(MAIN_FILELIST_RECT));
  file_list_->setAccessibleName(FromUtf8(MAIN_FILELIST_NAME));
  adapt_button_ = MakeButton(FromUtf8(MAIN_ADAPT_TEXT), du.rect(MAIN_ADAPT_RECT), this);
  close_button_ = MakeButton(FromUtf8(MAIN_CLOSE_TEXT), du.rect(MAIN_CLOSE_RECT), this);
  setFixedSize(du.size(MAIN_SIZE));

  connect(browse_button_, &QPushButton::clicked, this, &MainDialog::browse);
  connect(adapt_button_, &QPushButton::clicked, this, &MainDialog::adapt);
  connect(close_button_, &QPushButton::clicked, this, &QDialog::reject);
  connect(org_nr_field_, &QLineEdit::textChanged, this, &MainDialog::filterChanged);
  connect(this, &ProgramDialog::helpRequested, this, [this] { showHelp(this); });
  // What crosses from the posting thread is Qt's own event alone, no
  // functor of the program's.
  connect(this, &MainDialog::workPosted, this, &MainDialog::wake, Qt::QueuedConnection);

  // The window manager owns the title bar's menu; the dialog's own menu
  // carries the same commands.
  close_action_ = new QAction(QStringLiteral("&Stäng\tAlt+F4"), this);
  about_action_ = new QAction(FromUtf8(TEXT_ABOUTMENU), this);
  connect(close_action_, &QAction::triggered, this, &QDialog::reject);
  connect(about_action_, &QAction::triggered, this, &MainDialog::showAbout);
}

void MainDialog::setVisible(bool visible) {
  if (visible && !initialised_) {
    initialised_ = true;
    initialise();
  }
  QDialog::setVisible(visible);
}

void MainDialog::initialise() {
  setWindowIcon(programIcon());
  org_nr_field_->setMaxLength(static_cast<int>(eskd::kFilterMaxChars));
  for (const dialog::Column& column : dialog::kColumns) {
    file_list_->insertColumn(FromUtf8(column.heading), column.width);
  }
  // The window shows at once; the folder field stays empty until the start
  // folder has been looked up and read.
  sequence_.Start();
}

void MainDialog::Post() {
  // From any thread: the sequence's work is taken on this thread.
  emit workPosted();
}

void MainDialog::wake() {
  sequence_.Wake();
  if (wait_loop_ && (*wait_done_)()) wait_loop_->quit();
}

void MainDialog::ShowFolder(const std::string& folder) {
  folder_field_->setText(QFile::decodeName(QByteArray::fromStdString(folder)));
  folder_field_->setCursorPosition(0);
}

void MainDialog::SetBusy(bool busy) { file_list_->setBusy(busy); }

void MainDialog::SetRows(std::vector<eskd::FileRow> rows) { file_list_->setRows(std::move(rows)); }

std::optional<eskd::FileRow> MainDialog::SelectedRow(std::string& shown_name) {
  const std::optional<int> row = file_list_->selectedRow();
  if (!row) return std::nullopt;
  shown_name = file_list_->listModel().cellText(*row, 0).toStdString();
  return file_list_->rows()[static_cast<std::size_t>(*row)];
}

void MainDialog::ShowMessage(const dialog::Message& message) {
  messages_.show(this, Caption(), FromUtf8(message.text), message.icon);
}

std::optional<std::string> MainDialog::ChooseFolder(const std::string& start) {
  return askForFolder(chooser_, this, FromUtf8(dialog::kBrowseTitle), start);
}

bool MainDialog::BoxOpen() const {
  // The About box or a message open over the dialog.
  QWidget* modal = QApplication::activeModalWidget();
  return modal && modal != this;
}

void MainDialog::WaitWithoutInput(const std::function<bool()>& done) {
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

void MainDialog::EndWindow() { QDialog::done(QDialog::Rejected); }

void MainDialog::done(int result) {
  if (sequence_.Close()) QDialog::done(result);
}

bool MainDialog::event(QEvent* event) {
  if (event->type() == QEvent::WindowUnblocked) {
    QMetaObject::invokeMethod(
        this, [this] { sequence_.ReplayPresses(); }, Qt::QueuedConnection);
  }
  return QDialog::event(event);
}

void MainDialog::filterChanged() { sequence_.ChangeFilter(org_nr_field_->text().toStdString()); }

void MainDialog::showAbout() {
  AboutDialog about(this);
  connect(&about, &AboutDialog::helpRequested, &about, [this, &about] { showHelp(&about); });
  about.exec();
}

void MainDialog::showHelp(QWidget* owner) {
  messages_.show(owner, helpCaption(), helpText(), MessageIcon::kInformation);
}

void MainDialog::keyPressEvent(QKeyEvent* event) {
  // F1 and Alt+F4 reach the dialog from every control: none of them takes
  // them.
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
    // Enter presses the button that has the focus; elsewhere the dialog
    // stays as it is.
    if (auto* button = qobject_cast<QPushButton*>(focusWidget())) button->click();
    event->accept();
    return;
  }
  ProgramDialog::keyPressEvent(event);
}

void MainDialog::contextMenuEvent(QContextMenuEvent* event) {
  // The chosen command acts as the menu closes: the keys typed after it
  // reach the box it opens (KeyOrder).
  QMenu menu(this);
  menu.addAction(close_action_);
  menu.addSeparator();
  menu.addAction(about_action_);
  menu.exec(event->globalPos());
}

}  // namespace qt
