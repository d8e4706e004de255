#include "qt/choose_chooser.h"

#include <utility>

namespace qt {
namespace {

// From this version on the portal opens at a folder given as bytes.
constexpr unsigned kCurrentFolderVersion = 4;

}  // namespace

ChooserPreference chooserPreference(const QByteArray& setting) {
  if (setting == "portal") return ChooserPreference::kPortal;
  if (setting == "own") return ChooserPreference::kOwn;
  return ChooserPreference::kDesktopWhereItCan;
}

void withoutASessionBusUnlessOneIsSet() {
  // A transport libdbus does not know: connecting fails at once, without a
  // process started or a file looked at.
  if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) {
    qputenv("DBUS_SESSION_BUS_ADDRESS", "none:");
  }
}

std::optional<QDBusConnection> sessionBusIfAny() {
  if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) return std::nullopt;
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return std::nullopt;
  return bus;
}

ChosenFolderChooser::ChosenFolderChooser(FolderChooser& own,
                                         std::function<std::optional<QDBusConnection>()> bus,
                                         ChooserPreference preference)
    : own_(own), bus_(std::move(bus)), preference_(preference) {}

ChosenFolderChooser::~ChosenFolderChooser() = default;

std::optional<bool> ChosenFolderChooser::usePortal(QWidget* owner) {
  if (use_portal_) return use_portal_;
  if (preference_ == ChooserPreference::kOwn) return use_portal_ = false;
  const std::optional<QDBusConnection> bus = bus_();
  if (!bus) return use_portal_ = false;
  portal_ = std::make_unique<PortalChooser>(*bus);
  if (preference_ == ChooserPreference::kPortal) return use_portal_ = true;
  const std::optional<unsigned> version = portal_->version(owner);
  if (!version) return std::nullopt;
  return use_portal_ = *version >= kCurrentFolderVersion;
}

std::optional<std::string> ChosenFolderChooser::chooseFolder(const FolderRequest& request) {
  const std::optional<bool> portal = usePortal(request.owner);
  if (!portal) return std::nullopt;
  if (*portal) {
    PortalChooser::Answer answer = portal_->ask(request);
    switch (answer.outcome) {
      case PortalChooser::Outcome::kChosen: return std::move(answer.folder);
      case PortalChooser::Outcome::kCancelled: return std::nullopt;
      case PortalChooser::Outcome::kFailed:
        // The portal has gone or refused the call: the program's own
        // chooser from now on, and this time already.
        use_portal_ = false;
        break;
    }
  }
  return own_.chooseFolder(request);
}

std::unique_ptr<FolderChooser> makeFolderChooser(FolderChooser& own) {
  return std::make_unique<ChosenFolderChooser>(own, sessionBusIfAny,
                                               chooserPreference(qgetenv("VORANT_FOLDER_CHOOSER")));
}

}  // namespace qt
