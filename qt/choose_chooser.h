// Which folder chooser "&Bläddra..." opens. The desktop's own, through the
// FileChooser portal, where the session bus has a portal whose FileChooser
// is version 4 or later: older ones cannot be told to open at the current
// folder. Else, and with no session bus at all, the program's own chooser.
// VORANT_FOLDER_CHOOSER picks one for a user or a test: "portal" (whatever
// its version, wherever a bus carries one) or "own".
//
// Threads: the window's thread only.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QByteArray>
#include <QDBusConnection>

#include "qt/folder_chooser.h"
#include "qt/portal_chooser.h"

namespace qt {

enum class ChooserPreference { kDesktopWhereItCan, kPortal, kOwn };

// VORANT_FOLDER_CHOOSER's value: "portal", "own", else (unset too) the
// rule above.
ChooserPreference chooserPreference(const QByteArray& setting);

// Called first, before Qt looks for a session bus (its accessibility
// bridge does, as the first window is made): where the session set no bus
// address, the program gets an address that names no bus, so that libdbus
// does not start a bus of its own (dbus-launch) that outlives the program.
void withoutASessionBusUnlessOneIsSet();

// The session bus, or nothing when none is there. Only a bus whose address
// the session set is asked: without one, libdbus would start a bus of its
// own (dbus-launch), which outlives the program.
std::optional<QDBusConnection> sessionBusIfAny();

class ChosenFolderChooser : public FolderChooser {
 public:
  // `own` must outlive this object. `bus` is asked for the bus at the first
  // press, so that a program that never browses never connects.
  ChosenFolderChooser(FolderChooser& own, std::function<std::optional<QDBusConnection>()> bus,
                      ChooserPreference preference);
  ~ChosenFolderChooser() override;

  std::optional<std::string> chooseFolder(const FolderRequest& request) override;

 private:
  // Whether the portal is to be asked, decided at the first press; nothing
  // when the window closed while the portal was asked for its version.
  std::optional<bool> usePortal(QWidget* owner);

  FolderChooser& own_;
  std::function<std::optional<QDBusConnection>()> bus_;
  const ChooserPreference preference_;
  std::unique_ptr<PortalChooser> portal_;
  std::optional<bool> use_portal_;
};

// The chooser the program uses, over `own`: as VORANT_FOLDER_CHOOSER and
// the session's bus decide.
std::unique_ptr<FolderChooser> makeFolderChooser(FolderChooser& own);

}  // namespace qt
