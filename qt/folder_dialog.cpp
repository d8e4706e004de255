#include "qt/folder_dialog.h"

#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include <QDialogButtonBox>
#include <QFile>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QShortcut>
#include <QStyle>
#include <QTreeView>

#include "eskd/row_order.h"
#include "os/os.h"
#include "os/thread.h"
#include "qt/places.h"
#include "qt/program_window.h"

namespace qt {
namespace {

// How long one step of filling the tree may hold the window, in ms: the
// tree's own layout after it takes about as long again.
constexpr qint64 kStepMs = 4;
constexpr int kPathRole = Qt::UserRole;  // a place's folder, as bytes

QString Shown(std::string_view bytes) {
  return QFile::decodeName(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

std::string EnvironmentBytes(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// `path` made absolute against `base` and clean, as bytes: no empty, "."
// or ".." components (".." taken lexically, as a shell's cd takes it).
std::string CleanPath(const std::string& path, const std::string& base) {
  std::string whole = !path.empty() && path[0] == '/' ? path : base + "/" + path;
  std::vector<std::string_view> parts;
  std::string_view rest = whole;
  while (!rest.empty()) {
    const std::size_t slash = rest.find('/');
    const std::string_view part = rest.substr(0, slash);
    rest.remove_prefix(slash == std::string_view::npos ? rest.size() : slash + 1);
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    parts.push_back(part);
  }
  std::string clean;
  for (std::string_view part : parts) (clean += '/') += part;
  return clean.empty() ? "/" : clean;
}

std::uint64_t Fingerprint(const std::vector<std::unique_ptr<FolderModel::Node>>& nodes) {
  std::uint64_t hash = 1469598103934665603ull;  // FNV-1a
  auto add = [&hash](unsigned char byte) { hash = (hash ^ byte) * 1099511628211ull; };
  for (const std::unique_ptr<FolderModel::Node>& node : nodes) {
    for (char c : node->name) add(static_cast<unsigned char>(c));
    add(0);
    add(node->link ? 1 : 0);
  }
  return hash;
}

// On a listing thread: every entry of `path` that is a folder or a link
// to one, in the order of the main list.
FolderModel::Listed ListSubfolders(const std::string& path) {
  FolderModel::Listed listed;
  os::Result<os::Folder> folder = os::Folder::Open(path);
  if (!folder) return listed;
  std::vector<eskd::FileRow> rows;
  std::unordered_set<std::string> links;
  os::Entry entry;
  os::Result<bool> more = true;
  while ((more = folder->Next(entry)) && *more) {
    os::Kind kind = entry.kind;
    if (kind == os::Kind::kLink || kind == os::Kind::kOther) {
      const os::Result<os::FileInfo> info = os::PathInfo(os::JoinPath(path, entry.name));
      if (info && info->kind == os::Kind::kFolder && kind == os::Kind::kLink) {
        links.emplace(entry.name);
      }
      kind = info ? info->kind : os::Kind::kOther;
    }
    if (kind == os::Kind::kFolder) rows.push_back({std::string(entry.name), {}, {}, {}});
  }
  listed.whole = more.ok();
  eskd::SortRows(rows);
  listed.nodes.reserve(rows.size());
  for (eskd::FileRow& row : rows) {
    auto node = std::make_unique<FolderModel::Node>();
    node->link = !links.empty() && links.count(row.name) > 0;
    node->name = std::move(row.name);
    listed.nodes.push_back(std::move(node));
  }
  listed.fingerprint = Fingerprint(listed.nodes);
  return listed;
}

}  // namespace

FolderDialog::FolderDialog(const FolderRequest& request)
    : QDialog(request.owner, kWindowFrame), mailbox_(std::make_shared<Mailbox>()) {
  connect(this, &FolderDialog::listingPosted, this, &FolderDialog::onPosted, Qt::QueuedConnection);
  mailbox_->Listen([this] { emit listingPosted(); });
  setWindowTitle(request.title);
  // One icon for every folder and one for every link: a row asks for
  // neither.
  folder_icon_ = style()->standardIcon(QStyle::SP_DirIcon);
  model_ = new FolderModel(folder_icon_, style()->standardIcon(QStyle::SP_DirLinkIcon), this);
  model_->watch(&selected_);
  model_->onFilled([this](Node* node) {
    if (!node->again) return;
    node->again = false;
    listFolder(node);
  });

  places_ = new QListWidget(this);
  places_->setObjectName(QStringLiteral("places"));
  places_->setAccessibleName(QStringLiteral("Platser"));
  places_->setFlow(QListView::LeftToRight);
  places_->setWrapping(false);
  places_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  places_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  places_->setFixedHeight(fontMetrics().height() * 2 + 2 * places_->frameWidth());

  tree_ = new QTreeView(this);
  tree_->setObjectName(QStringLiteral("folders"));
  tree_->setAccessibleName(QStringLiteral("Kataloger"));
  tree_->setHeaderHidden(true);
  tree_->setUniformRowHeights(true);
  tree_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  tree_->setSelectionMode(QAbstractItemView::SingleSelection);
  tree_->setModel(model_);
  auto* label = new QLabel(QStringLiteral("&Katalog:"), this);
  field_ = new QLineEdit(this);
  field_->setObjectName(QStringLiteral("folder"));
  label->setBuddy(field_);
  message_ = new QLabel(this);
  message_->setObjectName(QStringLiteral("message"));
  auto* buttons = new QDialogButtonBox(this);
  choose_ = buttons->addButton(QStringLiteral("&Välj"), QDialogButtonBox::AcceptRole);
  cancel_ = buttons->addButton(QStringLiteral("Avbryt"), QDialogButtonBox::RejectRole);
  choose_->setDefault(true);
  choose_->setEnabled(false);
  auto* layout = new QGridLayout(this);
  layout->addWidget(places_, 0, 0, 1, 2);
  layout->addWidget(tree_, 1, 0, 1, 2);
  layout->addWidget(label, 2, 0);
  layout->addWidget(field_, 2, 1);
  layout->addWidget(message_, 3, 0, 1, 2);
  layout->addWidget(buttons, 4, 0, 1, 2);
  const QFontMetrics metrics = fontMetrics();
  resize(metrics.averageCharWidth() * 80, metrics.height() * 28);
  setTabOrder(tree_, field_);

  fill_timer_.setInterval(0);
  connect(&fill_timer_, &QTimer::timeout, this, &FolderDialog::fillStep);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(tree_, &QTreeView::expanded, this, [this](const QModelIndex& index) {
    Node* node = model_->node(index);
    node->expanded = true;
    // Opening a folder reads it again; the dialog reads what it opens
    // itself as it needs.
    if (!changing_) listFolder(node);
  });
  connect(tree_, &QTreeView::collapsed, this,
          [this](const QModelIndex& index) { model_->node(index)->expanded = false; });
  connect(model_, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex& parent) {
    const Node* folder = model_->node(parent);
    for (const Node* n = selected_; n; n = n->parent) {
      if (n == folder) rows_above_selection_ = true;
    }
  });
  connect(tree_->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] {
    // A folder picked in the tree or the places takes the place of what
    // was typed.
    if (!changing_) {
      field_->setModified(false);
      message_->clear();
    }
    onSelectionChanged();
  });
  connect(places_, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
    openPath(item->data(kPathRole).toByteArray().toStdString());
  });
  connect(places_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
    openPath(item->data(kPathRole).toByteArray().toStdString());
  });
  connect(field_, &QLineEdit::textEdited, this, [this] {
    message_->clear();
    choose_->setEnabled(!field_->text().isEmpty());
  });
  field_->installEventFilter(this);
  tree_->installEventFilter(this);

  auto shortcut = [this](QKeySequence keys, void (FolderDialog::*act)(), QWidget* on,
                         Qt::ShortcutContext context) {
    auto* s = new QShortcut(keys, on);
    s->setContext(context);
    connect(s, &QShortcut::activated, this, act);
  };
  shortcut(QKeySequence(Qt::ALT | Qt::Key_Up), &FolderDialog::goToParent, this, Qt::WindowShortcut);
  shortcut(QKeySequence(Qt::Key_Backspace), &FolderDialog::goToParent, tree_, Qt::WidgetShortcut);
  shortcut(QKeySequence(Qt::CTRL | Qt::Key_H), &FolderDialog::toggleHidden, this,
           Qt::WindowShortcut);
  shortcut(QKeySequence(Qt::Key_F5), &FolderDialog::readAgain, this, Qt::WindowShortcut);
  auto* typed = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_L), this);
  connect(typed, &QShortcut::activated, this, [this] {
    field_->setFocus(Qt::ShortcutFocusReason);
    field_->selectAll();
  });

  const std::string home = EnvironmentBytes("HOME");
  if (!home.empty()) addPlace(QStringLiteral("Hem"), CleanPath(home, "/"));
  std::string start;
  if (!request.start_folder.empty() && request.start_folder[0] == '/') {
    start = CleanPath(request.start_folder, "/");
    addPlace(start == "/" ? QStringLiteral("/") : Shown(os::SplitPath(start).name), start);
  }
  const std::string user = EnvironmentBytes("USER");
  std::string config = EnvironmentBytes("XDG_CONFIG_HOME");
  if (config.empty() && !home.empty()) config = home + "/.config";
  startThread([user, config] {
    std::vector<Place> found = FindPlaces(user, config);
    return [found = std::move(found)](FolderDialog& dialog) {
      for (const Place& place : found) {
        const QString label = place.label.empty() ? Shown(os::SplitPath(place.path).name)
                                                  : QString::fromUtf8(place.label);
        dialog.addPlace(label, place.path);
      }
    };
  });

  // The start folder and the folders above it, from its path alone, open
  // and being read; the start folder open too, showing what it holds.
  const std::vector<Node*> path = model_->makePath(start.empty() ? "/" : start);
  for (Node* folder : path) folder->expanded = true;
  Node* node = path.back();
  openFolders(model_->top());
  if (start.empty()) {
    // Nothing to select: a path can be typed at once.
    field_->setFocus();
    return;
  }
  select(node);
  tree_->setFocus();
  // Once the dialog is laid out.
  QMetaObject::invokeMethod(this, &FolderDialog::showSelected, Qt::QueuedConnection);
}

FolderDialog::~FolderDialog() { mailbox_->StopListening(); }

std::string FolderDialog::selectedFolder() const {
  // While its rows come back, the folder held is still the one selected.
  return selected_ ? FolderModel::pathOf(selected_) : std::string();
}

void FolderDialog::accept() {
  if (field_->isModified() && !field_->text().trimmed().isEmpty()) {
    takeTypedPath(true);
    return;
  }
  chosen_ = selectedFolder();
  QDialog::accept();
}

bool FolderDialog::listed(const std::string& path) const {
  const Node* node = model_->find(path);
  return node && node->state == FolderModel::State::kListed;
}

bool FolderDialog::startThread(std::function<std::function<void(FolderDialog&)>()> work) {
  // With no thread to spare nothing is read: what waits for it tries again
  // when asked again.
  return os::StartDetached([work = std::move(work), mailbox = mailbox_] { mailbox->Post(work()); },
                           os::IfNoThread::kDrop);
}

void FolderDialog::onPosted() {
  for (std::function<void(FolderDialog&)>& done : mailbox_->Take()) done(*this);
}

void FolderDialog::listFolder(Node* node) {
  if (node->state == FolderModel::State::kListing || node->state == FolderModel::State::kFilling) {
    node->again = true;
    return;
  }
  const FolderModel::State before = node->state;
  node->state = FolderModel::State::kListing;
  std::string path = FolderModel::pathOf(node);
  const bool started = startThread([path] {
    auto listed = std::make_shared<FolderModel::Listed>(ListSubfolders(path));
    return [path, listed](FolderDialog& dialog) { dialog.showListing(path, std::move(*listed)); };
  });
  if (!started) node->state = before;
}

void FolderDialog::showListing(const std::string& path, FolderModel::Listed listed) {
  Node* node = model_->find(path);
  if (!node || node->state != FolderModel::State::kListing) return;
  changing_ = true;
  model_->startFill(node, std::move(listed), selected_);
  changing_ = false;
  fillStep();
}

void FolderDialog::fillStep() {
  changing_ = true;
  const bool more = model_->fillStep(kStepMs);
  // A selected folder that a listing did not find moves up to the folder
  // it was in.
  if (selected_ && FolderModel::inTree(selected_)) {
    const QModelIndex index = model_->indexOf(selected_);
    if (tree_->currentIndex() != index) tree_->setCurrentIndex(index);
  }
  changing_ = false;
  // The selected folder stays in sight while the folders above it fill in.
  if (rows_above_selection_) showSelected();
  rows_above_selection_ = false;
  onSelectionChanged();
  if (more && !fill_timer_.isActive()) fill_timer_.start();
  if (!more) fill_timer_.stop();
}

void FolderDialog::openFolders(Node* node) {
  // `node` opened in the tree, and below it every folder marked open (the
  // start folder's path); each is read the first time.
  std::vector<Node*> pending{node};
  node->expanded = true;
  while (!pending.empty()) {
    Node* n = pending.back();
    pending.pop_back();
    if (n->state == FolderModel::State::kUnlisted) listFolder(n);
    const bool was = changing_;
    changing_ = true;
    tree_->expand(model_->indexOf(n));
    changing_ = was;
    for (const std::unique_ptr<Node>& c : n->children) {
      if (c->expanded) pending.push_back(c.get());
    }
  }
}

void FolderDialog::showSelected() {
  const QModelIndex current = tree_->currentIndex();
  if (!current.isValid()) return;
  // The selected folder in sight, with as much as fits of what it holds.
  const int rows = model_->rowCount(current);
  if (rows > 0 && tree_->isExpanded(current)) tree_->scrollTo(model_->index(rows - 1, 0, current));
  tree_->scrollTo(current);
}

void FolderDialog::select(Node* node) {
  selected_ = node;
  tree_->setCurrentIndex(model_->indexOf(node));
  tree_->scrollTo(model_->indexOf(node));
  onSelectionChanged();
}

void FolderDialog::openPath(const std::string& path) {
  if (path.empty() || path[0] != '/') return;
  const std::vector<Node*> folders = model_->makePath(path);
  for (std::size_t i = 0; i + 1 < folders.size(); ++i) {
    Node* above = folders[i];
    if (above->expanded && tree_->isExpanded(model_->indexOf(above))) continue;
    // Opened now: read again, as when the user opens it.
    if (above->state != FolderModel::State::kUnlisted) listFolder(above);
    openFolders(above);
  }
  message_->clear();
  select(folders.back());
  tree_->setFocus(Qt::OtherFocusReason);
}

void FolderDialog::takeTypedPath(bool choose) {
  const QString text = field_->text().trimmed();
  if (text.isEmpty()) return;
  std::string typed = QFile::encodeName(text).toStdString();
  if (typed == "~" || typed.rfind("~/", 0) == 0) typed = EnvironmentBytes("HOME") + typed.substr(1);
  const std::string base = selected_ ? FolderModel::pathOf(selected_) : std::string("/");
  const std::string path = CleanPath(typed, base);
  startThread([path, text, choose] {
    const os::Result<os::FileInfo> info = os::PathInfo(path);
    const bool folder = info && info->kind == os::Kind::kFolder;
    return [path, text, choose, folder](FolderDialog& dialog) {
      if (!folder) {
        dialog.message_->setText(QStringLiteral("\u201d%1\u201d är ingen katalog.").arg(text));
        return;
      }
      dialog.field_->setModified(false);
      dialog.openPath(path);
      if (choose) dialog.accept();
    };
  });
}

void FolderDialog::goToParent() {
  if (!selected_ || !FolderModel::inTree(selected_) || selected_ == model_->top()) return;
  select(selected_->parent);
}

void FolderDialog::toggleHidden() {
  model_->setShowHidden(!model_->showHidden());
  // Every folder the tree shows open is read again with them or without.
  std::vector<Node*> pending{model_->top()};
  while (!pending.empty()) {
    Node* n = pending.back();
    pending.pop_back();
    if (!n->expanded || !FolderModel::inTree(n)) continue;
    listFolder(n);
    for (const std::unique_ptr<Node>& c : n->children) pending.push_back(c.get());
  }
}

void FolderDialog::readAgain() {
  Node* node = selected_ && FolderModel::inTree(selected_) ? selected_ : model_->top();
  if (node->state == FolderModel::State::kUnlisted) return openFolders(node);
  listFolder(node);
}

void FolderDialog::addPlace(const QString& label, const std::string& path) {
  const QByteArray bytes = QByteArray::fromStdString(path);
  for (int row = 0; row < places_->count(); ++row) {
    if (places_->item(row)->data(kPathRole).toByteArray() == bytes) return;
  }
  auto* item = new QListWidgetItem(folder_icon_, label);
  item->setData(kPathRole, bytes);
  item->setToolTip(Shown(path));
  places_->addItem(item);
}

void FolderDialog::onSelectionChanged() {
  if (changing_) return;
  const QModelIndex current = tree_->currentIndex();
  if (current.isValid()) selected_ = model_->node(current);
  const std::string path = selectedFolder();
  // What the user is typing stays as it is.
  if (!field_->isModified()) {
    field_->setText(Shown(path));
    field_->setCursorPosition(0);
  }
  choose_->setEnabled(!path.empty() || field_->isModified());
}

bool FolderDialog::eventFilter(QObject* watched, QEvent* event) {
  // "*" opens the folder, not every folder known below it: each folder
  // opened is read, and a folder of many folders would set off as many
  // readings.
  if (watched == tree_ && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Asterisk) {
    tree_->expand(tree_->currentIndex());
    return true;
  }
  if (watched == field_ && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && field_->isModified()) {
      takeTypedPath(false);
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

std::optional<std::string> QtFolderChooser::chooseFolder(const FolderRequest& request) {
  FolderDialog dialog(request);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  if (dialog.chosen().empty()) return std::nullopt;
  return dialog.chosen();
}

}  // namespace qt
