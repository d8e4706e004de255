// The folders of the chooser's tree. Each folder is named by its bytes, as
// the folder listing gave them, and decoded only when a row is shown. A
// folder's subfolders come in as a whole, already ordered off the
// window's thread, and go into the tree a step at a time (fillStep), so
// that a folder of any size never holds the window up for longer than
// one step.
//
// Threads: the model belongs to the window's thread. Nodes are built on a
// listing thread and handed over whole (FolderModel::Listed); from then on
// only the window's thread touches them.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <QAbstractItemModel>
#include <QElapsedTimer>
#include <QIcon>

namespace qt {

class FolderModel : public QAbstractItemModel {
  Q_OBJECT

 public:
  enum class State { kUnlisted, kListing, kFilling, kListed };

  // One folder of the tree.
  struct Node {
    std::string name;  // bytes; "/" for the root
    Node* parent = nullptr;
    int row = -1;  // among its parent's children; -1 while out of the tree
    bool link = false;
    bool expanded = false;  // as the tree last showed it
    State state = State::kUnlisted;
    bool again = false;             // read once more when the reading in progress ends
    std::uint64_t fingerprint = 0;  // of the names it was last filled with
    bool filled_with_hidden = false;
    // Not yet found again by the listing being filled in, when false: a
    // row shown before the listing that the listing has not come to.
    bool seen = true;
    std::vector<std::unique_ptr<Node>> children;
  };

  // One folder's subfolders, read and ordered on a listing thread.
  struct Listed {
    std::vector<std::unique_ptr<Node>> nodes;  // in the tree's order, hidden ones too
    std::uint64_t fingerprint = 0;             // of their names in that order
    bool whole = false;                        // the folder was read to its end
  };

  FolderModel(QIcon folder, QIcon link, QObject* parent);
  ~FolderModel() override;

  QModelIndex index(int row, int column, const QModelIndex& parent) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  int rowCount(const QModelIndex& parent) const override;
  int columnCount(const QModelIndex& parent) const override;
  bool hasChildren(const QModelIndex& parent) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

  // The tree's one top folder, "/".
  Node* top() const { return root_->children.front().get(); }
  Node* node(const QModelIndex& index) const;
  QModelIndex indexOf(const Node* node) const;
  // Whether `node` and every folder above it are rows of the tree.
  static bool inTree(const Node* node);
  // The folder's path, as the system names it.
  static std::string pathOf(const Node* node);
  // The subfolder `name` of `parent`, made (and shown) when not known yet.
  Node* child(Node* parent, std::string_view name);
  // The folders from "/" down to the one at `path` (absolute), each made
  // (and shown) when not known yet.
  std::vector<Node*> makePath(std::string_view path);
  // The known folder at `path` (absolute), or null.
  Node* find(std::string_view path) const;

  // Hidden folders (names beginning with ".") are shown from the next fill
  // on.
  void setShowHidden(bool show) { show_hidden_ = show; }
  bool showHidden() const { return show_hidden_; }

  // Takes `listed` as the subfolders of `node`: when they differ from what
  // it shows, the coming steps put the new ones in around the rows it
  // shows, which stay as they are (open, selected), and then take out
  // those the listing did not find. `keep`: a folder whose path stays,
  // hidden or not.
  void startFill(Node* node, Listed listed, const Node* keep);
  // Puts rows in until about `budget_ms` have gone by: false when nothing
  // is left to fill.
  bool fillStep(qint64 budget_ms);
  bool filling() const { return !fills_.empty(); }
  // A folder the caller holds on to (the selected one): when it goes from
  // the tree, `*watched` becomes the folder it was listed in.
  void watch(Node** watched) { watched_ = watched; }
  // Called when a folder's fill has ended.
  void onFilled(std::function<void(Node*)> filled) { on_filled_ = std::move(filled); }

 private:
  struct Fill;
  void finish(Fill& fill);
  void putRows(Node* node, std::size_t at, std::vector<std::unique_ptr<Node>>& rows);
  void takeRow(Node* node, int row);
  void dropNode(std::unique_ptr<Node> node, Node* from);

  QIcon folder_icon_;
  QIcon link_icon_;
  std::unique_ptr<Node> root_;  // the invisible root over "/"
  bool show_hidden_ = false;
  std::vector<std::unique_ptr<Fill>> fills_;
  Node** watched_ = nullptr;
  std::function<void(Node*)> on_filled_;
};

}  // namespace qt
