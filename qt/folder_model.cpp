#include "qt/folder_model.h"

#include <algorithm>
#include <unordered_map>
#include <utility>

#include <QFile>

namespace qt {

// A folder's subfolders on their way into the tree, in the listing's
// order, around the rows it shows already.
struct FolderModel::Fill {
  Node* node = nullptr;
  std::vector<std::unique_ptr<Node>> incoming;
  std::size_t next = 0;
  std::unordered_map<std::string_view, Node*> shown;  // the rows it had, by name
  std::size_t at = 0;                                 // where the next new row goes
  std::string keep;  // the name of the subfolder a held folder lies in, if any
  std::uint64_t fingerprint = 0;
  bool whole = false;
  bool with_hidden = false;
};

namespace {

constexpr std::size_t kRowsBetweenClockReads = 256;

bool Hidden(const std::string& name) { return !name.empty() && name[0] == '.'; }

// The child of `node` that `below` lies in or is, or null.
const FolderModel::Node* ChildTowards(const FolderModel::Node* node,
                                      const FolderModel::Node* below) {
  for (const FolderModel::Node* n = below; n; n = n->parent) {
    if (n->parent == node) return n;
  }
  return nullptr;
}

// Calls `each` with every name of `path` in turn, empty ones left out.
template <typename Each>
void ForEachName(std::string_view path, Each each) {
  while (!path.empty()) {
    const std::size_t slash = path.find('/');
    const std::string_view name = path.substr(0, slash);
    path.remove_prefix(slash == std::string_view::npos ? path.size() : slash + 1);
    if (!name.empty()) each(name);
  }
}

}  // namespace

FolderModel::FolderModel(QIcon folder, QIcon link, QObject* parent)
    : QAbstractItemModel(parent),
      folder_icon_(std::move(folder)),
      link_icon_(std::move(link)),
      root_(std::make_unique<Node>()) {
  auto top = std::make_unique<Node>();
  top->name.push_back('/');
  top->parent = root_.get();
  top->row = 0;
  root_->row = 0;
  root_->state = State::kListed;
  root_->children.push_back(std::move(top));
}

FolderModel::~FolderModel() = default;

FolderModel::Node* FolderModel::node(const QModelIndex& index) const {
  return index.isValid() ? static_cast<Node*>(index.internalPointer()) : root_.get();
}

QModelIndex FolderModel::indexOf(const Node* node) const {
  if (!node || node == root_.get() || node->row < 0) return {};
  return createIndex(node->row, 0, const_cast<Node*>(node));
}

QModelIndex FolderModel::index(int row, int column, const QModelIndex& parent) const {
  const Node* folder = node(parent);
  if (column != 0 || row < 0 || row >= static_cast<int>(folder->children.size())) return {};
  return createIndex(row, 0, folder->children[static_cast<std::size_t>(row)].get());
}

QModelIndex FolderModel::parent(const QModelIndex& child) const {
  if (!child.isValid()) return {};
  return indexOf(node(child)->parent);
}

int FolderModel::rowCount(const QModelIndex& parent) const {
  if (parent.column() > 0) return 0;
  return static_cast<int>(node(parent)->children.size());
}

int FolderModel::columnCount(const QModelIndex&) const { return 1; }

bool FolderModel::hasChildren(const QModelIndex& parent) const {
  const Node* folder = node(parent);
  // Until it is read, a folder can be opened.
  return !folder->children.empty() || folder->state != State::kListed;
}

QVariant FolderModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  const Node* folder = node(index);
  switch (role) {
    case Qt::DisplayRole:
      return QFile::decodeName(QByteArray::fromRawData(
          folder->name.data(), static_cast<qsizetype>(folder->name.size())));
    case Qt::DecorationRole: return folder->link ? link_icon_ : folder_icon_;
    default: return {};
  }
}

QVariant FolderModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (section == 0 && orientation == Qt::Horizontal && role == Qt::DisplayRole) {
    return QStringLiteral("Kataloger");
  }
  return {};
}

Qt::ItemFlags FolderModel::flags(const QModelIndex& index) const {
  return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

bool FolderModel::inTree(const Node* node) {
  for (; node && node->parent; node = node->parent) {
    if (node->row < 0) return false;
  }
  return node != nullptr;
}

std::string FolderModel::pathOf(const Node* node) {
  std::vector<const Node*> chain;
  for (; node && node->parent; node = node->parent) chain.push_back(node);
  std::string path;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    if (!path.empty() && path.back() != '/') path.push_back('/');
    path.append((*it)->name.data(), (*it)->name.size());
  }
  return path;
}

FolderModel::Node* FolderModel::child(Node* parent, std::string_view name) {
  for (const std::unique_ptr<Node>& c : parent->children) {
    if (c->name == name) return c.get();
  }
  auto made = std::make_unique<Node>();
  made->name = std::string(name);
  std::vector<std::unique_ptr<Node>> rows;
  rows.push_back(std::move(made));
  Node* result = rows.front().get();
  putRows(parent, parent->children.size(), rows);
  return result;
}

std::vector<FolderModel::Node*> FolderModel::makePath(std::string_view path) {
  std::vector<Node*> folders{top()};
  ForEachName(path, [&](std::string_view name) { folders.push_back(child(folders.back(), name)); });
  return folders;
}

FolderModel::Node* FolderModel::find(std::string_view path) const {
  if (path.empty() || path[0] != '/') return nullptr;
  Node* folder = top();
  ForEachName(path, [&](std::string_view name) {
    if (!folder) return;
    auto it = std::find_if(folder->children.begin(), folder->children.end(),
                           [&](const std::unique_ptr<Node>& c) { return c->name == name; });
    folder = it == folder->children.end() ? nullptr : it->get();
  });
  return folder;
}

void FolderModel::putRows(Node* node, std::size_t at, std::vector<std::unique_ptr<Node>>& rows) {
  if (rows.empty()) return;
  const bool shown = inTree(node);
  const int first = static_cast<int>(at);
  if (shown) beginInsertRows(indexOf(node), first, first + static_cast<int>(rows.size()) - 1);
  node->children.insert(node->children.begin() + first, std::make_move_iterator(rows.begin()),
                        std::make_move_iterator(rows.end()));
  for (std::size_t i = at; i < node->children.size(); ++i) {
    node->children[i]->parent = node;
    node->children[i]->row = static_cast<int>(i);
  }
  rows.clear();
  if (shown) endInsertRows();
}

void FolderModel::startFill(Node* node, Listed listed, const Node* keep) {
  if (listed.whole && node->state != State::kUnlisted && listed.fingerprint == node->fingerprint &&
      node->filled_with_hidden == show_hidden_) {
    node->state = State::kListed;  // the same folders as shown
    if (on_filled_) on_filled_(node);
    return;
  }
  auto fill = std::make_unique<Fill>();
  fill->node = node;
  fill->incoming = std::move(listed.nodes);
  fill->fingerprint = listed.fingerprint;
  fill->whole = listed.whole;
  fill->with_hidden = show_hidden_;
  if (const Node* towards = ChildTowards(node, keep)) fill->keep = towards->name;
  // The rows it shows stay where they are, with what is open below them;
  // the new ones go in around them.
  fill->shown.reserve(node->children.size());
  for (const std::unique_ptr<Node>& c : node->children) {
    c->seen = false;
    fill->shown.emplace(c->name, c.get());
  }
  node->state = State::kFilling;
  fills_.push_back(std::move(fill));
}

bool FolderModel::fillStep(qint64 budget_ms) {
  QElapsedTimer clock;
  clock.start();
  while (!fills_.empty() && !clock.hasExpired(budget_ms)) {
    Fill& fill = *fills_.front();
    Node* node = fill.node;
    std::vector<std::unique_ptr<Node>> rows;  // new ones, to go in at fill.at
    std::size_t handled = 0;
    while (fill.next < fill.incoming.size()) {
      std::unique_ptr<Node>& in = fill.incoming[fill.next++];
      if (Hidden(in->name) && !fill.with_hidden && in->name != fill.keep) continue;
      auto shown = fill.shown.find(in->name);
      if (shown != fill.shown.end()) {
        // Shown already: the new rows before it go in, and the next ones
        // after it.
        Node* known = shown->second;
        known->link = in->link;
        known->seen = true;
        if (!rows.empty()) {
          const std::size_t count = rows.size();
          const std::size_t at = std::min(fill.at, static_cast<std::size_t>(known->row));
          putRows(node, at, rows);
          fill.at = at + count;
        }
        fill.at = std::max(fill.at, static_cast<std::size_t>(known->row) + 1);
      } else {
        rows.push_back(std::move(in));
      }
      if (++handled % kRowsBetweenClockReads == 0 && clock.hasExpired(budget_ms)) break;
    }
    if (!rows.empty()) {
      const std::size_t count = rows.size();
      const std::size_t at = std::min(fill.at, node->children.size());
      putRows(node, at, rows);
      fill.at = at + count;
    }
    if (fill.next == fill.incoming.size()) finish(fill);
  }
  return !fills_.empty();
}

void FolderModel::finish(Fill& fill) {
  // A row the listing did not find has gone when the listing is whole; a
  // hidden one goes when hidden folders are not shown. What an incomplete
  // listing did not find may still be there: it stays.
  Node* node = fill.node;
  for (int row = static_cast<int>(node->children.size()) - 1; row >= 0; --row) {
    Node* c = node->children[static_cast<std::size_t>(row)].get();
    const bool hidden = Hidden(c->name) && !fill.with_hidden && c->name != fill.keep;
    if (c->seen || (!fill.whole && !hidden)) continue;
    takeRow(node, row);
  }
  fill.shown.clear();  // its names went with the rows taken out
  node->fingerprint = fill.fingerprint;
  node->filled_with_hidden = fill.with_hidden;
  node->state = State::kListed;
  auto it = std::find_if(fills_.begin(), fills_.end(),
                         [&](const std::unique_ptr<Fill>& f) { return f.get() == &fill; });
  fills_.erase(it);
  if (on_filled_) on_filled_(node);
}

void FolderModel::takeRow(Node* node, int row) {
  const bool shown = inTree(node);
  if (shown) beginRemoveRows(indexOf(node), row, row);
  std::unique_ptr<Node> gone = std::move(node->children[static_cast<std::size_t>(row)]);
  node->children.erase(node->children.begin() + row);
  for (std::size_t i = static_cast<std::size_t>(row); i < node->children.size(); ++i) {
    node->children[i]->row = static_cast<int>(i);
  }
  gone->row = -1;
  dropNode(std::move(gone), node);
  if (shown) endRemoveRows();
}

void FolderModel::dropNode(std::unique_ptr<Node> node, Node* from) {
  // A fill below it has nowhere to go, and a held folder there moves up.
  std::vector<const Node*> pending{node.get()};
  while (!pending.empty()) {
    const Node* n = pending.back();
    pending.pop_back();
    fills_.erase(std::remove_if(fills_.begin(), fills_.end(),
                                [n](const std::unique_ptr<Fill>& f) { return f->node == n; }),
                 fills_.end());
    if (watched_ && *watched_ == n) *watched_ = from;
    for (const std::unique_ptr<Node>& c : n->children) pending.push_back(c.get());
  }
}

}  // namespace qt
