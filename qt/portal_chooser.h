// The desktop's own folder chooser, through the freedesktop FileChooser
// portal (org.freedesktop.portal.FileChooser.OpenFile with "directory"): GNOME,
// KDE and most desktops show theirs there. It runs in another process, so
// the window's thread touches no file for it, not even on a share that has
// gone away; this side only talks D-Bus, asynchronously, and waits for the
// request's Response signal.
//
// While the chooser is asked for and open, the window keeps painting and
// the sequence's posts go on, but the window takes no input of its own:
// keys and clicks that reach it (typed before the desktop's chooser shows,
// or clicked beside it) are dropped, as they would have reached the chooser
// with one thread. When the window closes meanwhile, the request is closed
// (Request.Close) and the chooser answers "cancelled" at once.
//
// Threads: the window's thread only. QtDBus does its socket work on a
// thread of its own and hands replies and signals to this one.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include "qt/folder_chooser.h"

class QEventLoop;
class QWidget;

namespace qt {

class PortalChooser : public QObject, public FolderChooser {
  Q_OBJECT

 public:
  // Asks the portal on `bus`.
  explicit PortalChooser(const QDBusConnection& bus, QObject* parent = nullptr);
  ~PortalChooser() override;

  // The version of the portal's FileChooser, asked once and remembered; 0
  // when no portal answers. From 4 on it opens at a folder given as bytes
  // (current_folder). Waits as ask does; `owner` (may be null) is the window
  // whose closing ends the wait, and then there is no answer.
  std::optional<unsigned> version(QWidget* owner);

  enum class Outcome {
    kChosen,     // `folder` holds the folder's bytes
    kCancelled,  // the user cancelled, or the window closed
    kFailed,     // no portal answered the call, or it went away
  };
  struct Answer {
    Outcome outcome = Outcome::kFailed;
    std::string folder;
  };
  // Shows the desktop's chooser over request.owner, opened at
  // request.start_folder, and waits for its answer.
  Answer ask(const FolderRequest& request);

  // FolderChooser: the chosen folder; nothing when cancelled or failed.
  std::optional<std::string> chooseFolder(const FolderRequest& request) override;

 private Q_SLOTS:
  void onResponse(uint code, const QVariantMap& results);

 private:
  // Runs a loop without input until `done` holds or `owner` (may be null)
  // closes; whether it closed.
  bool waitFor(QWidget* owner, const std::function<bool()>& done);
  // Something `done` looks at has changed.
  void wake();
  // The form the portal gives the Request's object path of a call that
  // carries `token`, so that its Response is listened for before the call.
  QString requestPath(const QString& token) const;
  void listenTo(const QString& path);
  void stopListening();
  // Closes the open request and waits briefly for the portal to take it.
  void closeRequest();

  QDBusConnection bus_;
  std::optional<unsigned> version_;
  // The request in flight: its object path, and its answer once given.
  QString request_path_;
  std::optional<Answer> answer_;
  QEventLoop* loop_ = nullptr;  // the wait that runs
};

// The portal's "parent_window" for `owner`: "x11:" and the window's XID in
// hexadecimal on X11; empty elsewhere (Qt exports no Wayland handle of a
// toplevel through its public interface) and without an owner.
QString portalParentWindow(const QWidget* owner);

}  // namespace qt
