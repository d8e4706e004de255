#include "qt/portal_chooser.h"

#include <functional>
#include <utility>

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QPointer>
#include <QRandomGenerator>
#include <QStringList>
#include <QWidget>

#include "qt/file_uri.h"

namespace qt {
namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kDesktopPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kFileChooser = QStringLiteral("org.freedesktop.portal.FileChooser");
const QString kRequest = QStringLiteral("org.freedesktop.portal.Request");

// How long the portal may take to say its version, started on demand when
// it does not run yet; past that the program's own chooser is used.
constexpr int kVersionPatienceMs = 5000;
// How long the portal may take to close a request once the window has gone.
constexpr int kClosePatienceMs = 1000;

// For as long as it lives: input that reaches any window of the program is
// dropped, and the owner's closing ends `loop`.
class InputDrop : public QObject {
 public:
  InputDrop(QWidget* owner, QEventLoop& loop)
      : owner_(owner), watched_(owner != nullptr), loop_(loop) {
    QCoreApplication::instance()->installEventFilter(this);
    if (owner) connect(owner, &QObject::destroyed, &loop, &QEventLoop::quit);
  }

  bool ownerClosed() const { return closed_ || (watched_ && !owner_); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::Hide:
        // The window closed (a spontaneous hide is the window minimised).
        if (watched_ && watched == owner_ && !event->spontaneous()) {
          closed_ = true;
          loop_.quit();
        }
        return false;
      case QEvent::ShortcutOverride:
        // Taken here, so that no shortcut of the window acts on the key.
        event->accept();
        return true;
      case QEvent::KeyPress:
      case QEvent::KeyRelease:
      case QEvent::Shortcut:
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::Wheel:
      case QEvent::TouchBegin:
      case QEvent::TouchUpdate:
      case QEvent::TouchEnd:
      case QEvent::ContextMenu:
      case QEvent::InputMethod: return true;
      default: return false;
    }
  }

 private:
  QPointer<QWidget> owner_;
  const bool watched_;
  QEventLoop& loop_;
  bool closed_ = false;
};

}  // namespace

PortalChooser::PortalChooser(const QDBusConnection& bus, QObject* parent)
    : QObject(parent), bus_(bus) {}

PortalChooser::~PortalChooser() { stopListening(); }

bool PortalChooser::waitFor(QWidget* owner, const std::function<bool()>& done) {
  QEventLoop loop;
  const InputDrop drop(owner, loop);
  loop_ = &loop;
  // Everything that ends the wait quits the loop from inside it, on this
  // thread: checked before each run, no wake-up is lost.
  while (!done() && !drop.ownerClosed()) loop.exec();
  loop_ = nullptr;
  return drop.ownerClosed();
}

void PortalChooser::wake() {
  if (loop_) loop_->quit();
}

std::optional<unsigned> PortalChooser::version(QWidget* owner) {
  if (version_) return version_;
  QDBusMessage get = QDBusMessage::createMethodCall(
      kService, kDesktopPath, QStringLiteral("org.freedesktop.DBus.Properties"),
      QStringLiteral("Get"));
  get << kFileChooser << QStringLiteral("version");
  QDBusPendingCallWatcher watcher(bus_.asyncCall(get, kVersionPatienceMs));
  connect(&watcher, &QDBusPendingCallWatcher::finished, this, &PortalChooser::wake);
  if (waitFor(owner, [&] { return watcher.isFinished(); })) return std::nullopt;
  const QDBusPendingReply<QDBusVariant> reply = watcher;
  version_ = reply.isError() ? 0u : reply.value().variant().toUInt();
  return version_;
}

QString PortalChooser::requestPath(const QString& token) const {
  // The caller's unique name without its ':' and with '_' for '.'.
  QString sender = bus_.baseService().mid(1);
  sender.replace(QLatin1Char('.'), QLatin1Char('_'));
  return QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token);
}

void PortalChooser::listenTo(const QString& path) {
  request_path_ = path;
  if (!bus_.connect(kService, path, kRequest, QStringLiteral("Response"), this,
                    SLOT(onResponse(uint, QVariantMap)))) {
    answer_ = Answer{};
  }
}

void PortalChooser::stopListening() {
  if (request_path_.isEmpty()) return;
  bus_.disconnect(kService, request_path_, kRequest, QStringLiteral("Response"), this,
                  SLOT(onResponse(uint, QVariantMap)));
}

void PortalChooser::onResponse(uint code, const QVariantMap& results) {
  if (answer_) return;
  Answer answer{Outcome::kCancelled, {}};
  // 0 is a choice; 1 (cancelled by the user) and 2 (ended otherwise) are not.
  const QStringList uris = results.value(QStringLiteral("uris")).toStringList();
  if (code == 0 && !uris.isEmpty()) {
    if (std::optional<std::string> folder = localPathOfFileUri(uris.first().toStdString())) {
      answer = Answer{Outcome::kChosen, std::move(*folder)};
    }
  }
  answer_ = std::move(answer);
  wake();
}

PortalChooser::Answer PortalChooser::ask(const FolderRequest& request) {
  // A token nobody guesses, so that the Response is listened for on the
  // path the portal will give before the call can be answered.
  const QString token = QStringLiteral("vorant%1").arg(QRandomGenerator::global()->generate64());
  answer_.reset();
  listenTo(requestPath(token));
  if (answer_) {
    request_path_.clear();
    return *std::exchange(answer_, std::nullopt);
  }

  QVariantMap options;
  options.insert(QStringLiteral("handle_token"), token);
  options.insert(QStringLiteral("directory"), true);
  options.insert(QStringLiteral("modal"), true);
  options.insert(QStringLiteral("accept_label"), QStringLiteral("Välj"));
  if (!request.start_folder.empty()) {
    // The folder's own bytes, ended by a NUL, as the portal takes a path.
    QByteArray folder(request.start_folder.data(),
                      static_cast<qsizetype>(request.start_folder.size()));
    folder.append('\0');
    options.insert(QStringLiteral("current_folder"), folder);
  }
  QDBusMessage call = QDBusMessage::createMethodCall(kService, kDesktopPath, kFileChooser,
                                                     QStringLiteral("OpenFile"));
  call << portalParentWindow(request.owner) << request.title << options;

  QDBusPendingCallWatcher watcher(bus_.asyncCall(call));
  connect(&watcher, &QDBusPendingCallWatcher::finished, this, [this, &watcher] {
    const QDBusPendingReply<QDBusObjectPath> reply = watcher;
    if (reply.isError()) {
      if (!answer_) answer_ = Answer{};
    } else if (reply.value().path() != request_path_) {
      // A portal older than the path convention: its own path it is.
      stopListening();
      listenTo(reply.value().path());
    }
    wake();
  });
  // A portal that goes away answers no more.
  QDBusServiceWatcher gone(kService, bus_, QDBusServiceWatcher::WatchForUnregistration);
  connect(&gone, &QDBusServiceWatcher::serviceUnregistered, this, [this] {
    if (!answer_) answer_ = Answer{};
    wake();
  });

  const bool closed = waitFor(request.owner, [this] { return answer_.has_value(); });
  stopListening();
  if (closed) {
    closeRequest();
    answer_ = Answer{Outcome::kCancelled, {}};
  }
  request_path_.clear();
  return *std::exchange(answer_, std::nullopt);
}

void PortalChooser::closeRequest() {
  // The window has gone: the chooser goes too. Waited for briefly, without
  // input, so that the call has left before the program ends.
  const QDBusMessage close =
      QDBusMessage::createMethodCall(kService, request_path_, kRequest, QStringLiteral("Close"));
  QDBusPendingCallWatcher watcher(bus_.asyncCall(close, kClosePatienceMs));
  QEventLoop loop;
  connect(&watcher, &QDBusPendingCallWatcher::finished, &loop, &QEventLoop::quit);
  if (!watcher.isFinished()) loop.exec(QEventLoop::ExcludeUserInputEvents);
}

std::optional<std::string> PortalChooser::chooseFolder(const FolderRequest& request) {
  Answer answer = ask(request);
  if (answer.outcome != Outcome::kChosen) return std::nullopt;
  return std::move(answer.folder);
}

QString portalParentWindow(const QWidget* owner) {
  if (!owner || QGuiApplication::platformName() != QLatin1String("xcb")) return {};
  return QStringLiteral("x11:%1").arg(owner->window()->winId(), 0, 16);
}

}  // namespace qt
