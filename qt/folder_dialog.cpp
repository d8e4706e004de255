#include "qt/folder_dialog.h"

#include <atomic>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QStyle>
#include <QTreeView>

#include "os/mutex.h"
#include "os/os.h"
#include "os/thread.h"

namespace qt {
namespace {

std::atomic<int> listings_in_flight{0};

constexpr int kPathRole = Qt::UserRole;       // the folder's path; none on a placeholder
constexpr int kStateRole = Qt::UserRole + 1;  // a State
constexpr int kSortRole = Qt::UserRole + 2;   // the name as the tree orders it
enum State { kUnlisted, kListing, kListed };

QString FromNative(std::string_view bytes) {
  return QFile::decodeName(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

}  // namespace

// One folder's subfolders. Its inputs are set before its thread starts;
// its outputs are written by that thread before it is handed over through
// Mailbox::done, and read by the window's thread only after it has taken
// it from there.
struct FolderDialog::Listing {
  QString path;                    // in: the folder, as the tree names it
  std::string folder;              // in: the same, as the system names it
  std::vector<std::string> names;  // out: its subfolders, hidden ones too
  bool read_whole = false;         // out: the folder was read to its end
};

// What the dialog and its listing threads share. It lives as long as the
// longest of them, so a listing that answers after the dialog has gone
// finds it still there, with no dialog to post to.
struct FolderDialog::Mailbox {
  os::Mutex mutex;
  FolderDialog* dialog VORANT_GUARDED_BY(mutex) = nullptr;
  std::vector<std::shared_ptr<Listing>> done VORANT_GUARDED_BY(mutex);
};

namespace {

// On a listing thread: every entry that is a folder, or a link to one.
void ListSubfolders(FolderDialog::Listing& listing) {
  os::Result<os::Folder> folder = os::Folder::Open(listing.folder);
  if (!folder) return;
  os::Entry entry;
  os::Error error;
  while (folder->Next(entry, error)) {
    std::string name(entry.name);
    os::Kind kind = entry.kind;
    if (kind == os::Kind::kLink || kind == os::Kind::kOther) {
      const os::Result<os::FileInfo> info = os::PathInfo(os::JoinPath(listing.folder, name));
      kind = info ? info->kind : os::Kind::kOther;
    }
    if (kind == os::Kind::kFolder) listing.names.push_back(std::move(name));
  }
  listing.read_whole = error.ok();
}

}  // namespace

int folderListingsInFlight() { return listings_in_flight.load(); }

FolderDialog::FolderDialog(const FolderRequest& request)
    : QDialog(request.owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                 Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      mailbox_(std::make_shared<Mailbox>()) {
  {
    os::MutexLock lock(mailbox_->mutex);
    mailbox_->dialog = this;
  }
  setWindowTitle(request.title);
  model_ = new QStandardItemModel(this);
  model_->setSortRole(kSortRole);
  tree_ = new QTreeView(this);
  tree_->setObjectName(QStringLiteral("folders"));
  tree_->setAccessibleName(request.title);
  tree_->setHeaderHidden(true);
  tree_->setUniformRowHeights(true);
  tree_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  tree_->setSelectionMode(QAbstractItemView::SingleSelection);
  tree_->setModel(model_);
  auto* label = new QLabel(QStringLiteral("Katalog:"), this);
  field_ = new QLineEdit(this);
  field_->setObjectName(QStringLiteral("folder"));
  field_->setReadOnly(true);
  label->setBuddy(field_);
  auto* buttons = new QDialogButtonBox(this);
  choose_ = buttons->addButton(QStringLiteral("&Välj"), QDialogButtonBox::AcceptRole);
  cancel_ = buttons->addButton(QStringLiteral("Avbryt"), QDialogButtonBox::RejectRole);
  choose_->setDefault(true);
  choose_->setEnabled(false);
  auto* layout = new QGridLayout(this);
  layout->addWidget(tree_, 0, 0, 1, 2);
  layout->addWidget(label, 1, 0);
  layout->addWidget(field_, 1, 1);
  layout->addWidget(buttons, 2, 0, 1, 2);
  const QFontMetrics metrics = fontMetrics();
  resize(metrics.averageCharWidth() * 80, metrics.height() * 26);

  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(tree_, &QTreeView::expanded, this,
          [this](const QModelIndex& index) { listFolder(model_->itemFromIndex(index)); });
  connect(tree_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          &FolderDialog::onSelectionChanged);

  // The start folder and the folders above it, from its path alone.
  QStandardItem* item =
      addFolder(model_->invisibleRootItem(), QStringLiteral("/"), QStringLiteral("/"));
  const QString start =
      request.start_folder.empty() ? QString() : QDir::cleanPath(FromNative(request.start_folder));
  tree_->expand(item->index());
  if (!start.startsWith(QLatin1Char('/'))) return;
  QString path;
  for (const QString& name : start.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
    path += QLatin1Char('/') + name;
    tree_->expand(item->index());
    item = addFolder(item, name, path);
  }
  tree_->setCurrentIndex(item->index());
  // Once the dialog is laid out.
  QMetaObject::invokeMethod(
      this, [this] { tree_->scrollTo(tree_->currentIndex()); }, Qt::QueuedConnection);
}

FolderDialog::~FolderDialog() {
  os::MutexLock lock(mailbox_->mutex);
  mailbox_->dialog = nullptr;
}

QString FolderDialog::selectedFolder() const {
  const QModelIndexList selected = tree_->selectionModel()->selectedIndexes();
  return selected.isEmpty() ? QString() : selected.first().data(kPathRole).toString();
}

void FolderDialog::accept() {
  chosen_ = selectedFolder();
  QDialog::accept();
}

bool FolderDialog::listed(const QString& path) const {
  const QStandardItem* item = items_.value(path);
  return item && item->data(kStateRole).toInt() == kListed;
}

QStandardItem* FolderDialog::addFolder(QStandardItem* parent, const QString& name,
                                       const QString& path) {
  if (QStandardItem* known = items_.value(path)) return known;
  auto* item = new QStandardItem(style()->standardIcon(QStyle::SP_DirIcon), name);
  item->setEditable(false);
  item->setData(path, kPathRole);
  item->setData(kUnlisted, kStateRole);
  item->setData(name.toCaseFolded(), kSortRole);
  // Until it is listed, a folder has one empty row, so that it can be
  // opened.
  auto* placeholder = new QStandardItem;
  placeholder->setFlags(Qt::NoItemFlags);
  item->appendRow(placeholder);
  parent->appendRow(item);
  items_.insert(path, item);
  return item;
}

void FolderDialog::listFolder(QStandardItem* item) {
  if (!item || item->data(kStateRole).toInt() != kUnlisted) return;
  auto listing = std::make_shared<Listing>();
  listing->path = item->data(kPathRole).toString();
  listing->folder = QFile::encodeName(listing->path).toStdString();
  item->setData(kListing, kStateRole);
  listings_in_flight.fetch_add(1);
  const bool started = os::TryStartDetached([listing, mailbox = mailbox_] {
    ListSubfolders(*listing);
    {
      os::MutexLock lock(mailbox->mutex);
      mailbox->done.push_back(listing);
      if (mailbox->dialog) {
        QMetaObject::invokeMethod(mailbox->dialog, "onListed", Qt::QueuedConnection);
      }
    }
    listings_in_flight.fetch_sub(1);
  });
  if (!started) {
    // No thread to spare: the folder stays unread, and opening it again
    // tries once more.
    listings_in_flight.fetch_sub(1);
    item->setData(kUnlisted, kStateRole);
  }
}

void FolderDialog::onListed() {
  std::vector<std::shared_ptr<Listing>> done;
  {
    os::MutexLock lock(mailbox_->mutex);
    done.swap(mailbox_->done);
  }
  for (const std::shared_ptr<Listing>& listing : done) showListing(*listing);
}

void FolderDialog::showListing(const Listing& listing) {
  QStandardItem* item = items_.value(listing.path);
  if (!item) return;
  item->setData(kListed, kStateRole);
  QStringList names;
  for (const std::string& name : listing.names) names << FromNative(name);
  // The placeholder goes, and so does a folder of the start folder's path
  // that a whole listing did not find; the selection then moves up.
  const QString selected = selectedFolder();
  bool selection_gone = false;
  for (int row = item->rowCount() - 1; row >= 0; --row) {
    QStandardItem* child = item->child(row);
    const QString path = child->data(kPathRole).toString();
    if (!path.isEmpty() && (!listing.read_whole || names.contains(child->text()))) continue;
    if (!path.isEmpty()) {
      for (auto it = items_.begin(); it != items_.end();) {
        const bool below = it.key() == path || it.key().startsWith(path + QLatin1Char('/'));
        if (below && it.key() == selected) selection_gone = true;
        it = below ? items_.erase(it) : std::next(it);
      }
    }
    item->removeRow(row);
  }
  // Hidden folders show only where the start folder's path leads through.
  for (const QString& name : names) {
    if (name.startsWith(QLatin1Char('.'))) continue;
    const QString path = listing.path == QLatin1String("/")
                             ? QLatin1Char('/') + name
                             : listing.path + QLatin1Char('/') + name;
    addFolder(item, name, path);
  }
  item->sortChildren(0);
  if (selection_gone) tree_->setCurrentIndex(item->index());
  // The selected folder stays in sight while the folders above it fill in.
  if (selectedFolder().startsWith(listing.path)) tree_->scrollTo(tree_->currentIndex());
  onSelectionChanged();
}

void FolderDialog::onSelectionChanged() {
  const QString path = selectedFolder();
  field_->setText(path);
  field_->setCursorPosition(0);
  choose_->setEnabled(!path.isEmpty());
}

std::optional<std::string> QtFolderChooser::chooseFolder(const FolderRequest& request) {
  FolderDialog dialog(request);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  if (dialog.chosen().isEmpty()) return std::nullopt;
  return QFile::encodeName(dialog.chosen()).toStdString();
}

}  // namespace qt
