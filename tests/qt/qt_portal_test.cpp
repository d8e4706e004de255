// The desktop's folder chooser through the FileChooser portal, against a
// portal of the test's own (tests/qt/fake_portal.py) on a session bus of the
// test's own (tests/qt/portal_bus.conf): what the program sends, what it makes
// of each answer, and which chooser it takes.
#include "qt/portal_chooser.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <sys/prctl.h>

#include <QDBusConnection>
#include <QElapsedTimer>
#include <QFile>
#include <QHideEvent>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSpontaneKeyEvent>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include "qt/choose_chooser.h"
#include "qt/file_uri.h"
#include "tests/qt/qt_test_app.h"
#include "tests/support/fixture.h"

namespace {

using testing_fixture::TempDir;
using Outcome = qt::PortalChooser::Outcome;

// Its non-ASCII letters also let the title check in the call test show that the text reaches the
// portal unharmed.
const QString kTitle = QStringLiteral("Öppna katalog med eSKD-filer som ska anpassas.");

// The child ends when the test does, also when it aborts.
void EndWithTheTest(QProcess& process) {
  // The modifier runs in the child between fork and exec, and the death signal set there stays in
  // force across the exec of an ordinary program. SIGKILL cannot be caught or ignored, so no child
  // can outlive the test by handling it.
  process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
}

// A session bus of the test's own with nothing on it, and the fake portal
// on it once started; both ended with the fixture.
class PortalBus {
 public:
  // A daemon that does not start makes the constructor return early with bus_ empty. A constructor
  // has no result to give, so connected() is where a failure shows, and it must be checked before
  // bus() is used.
  PortalBus() {
    EndWithTheTest(daemon_);
    EndWithTheTest(portal_);
    daemon_.setProgram(QStringLiteral("dbus-daemon"));
    // With --nofork the daemon stays the very process QProcess started, so kill() and the death
    // signal reach it. --print-address=1 writes the address to standard output, where the
    // constructor reads it.
    daemon_.setArguments({QStringLiteral("--config-file=" VORANT_PORTAL_BUS_CONF),
                          QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
    // Keeps what the daemon writes to standard error out of the line that is read as the address.
    daemon_.setProcessChannelMode(QProcess::SeparateChannels);
    daemon_.start();
    if (!daemon_.waitForStarted(5000)) return;
    // One ready-read may bring only part of a line, hence the loop until a whole one is there.
    // waitForReadyRead gives false on a timeout or when the process ends, which stops the loop
    // with no line to read.
    while (!daemon_.canReadLine() && daemon_.waitForReadyRead(5000)) {
    }
    address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
    // Qt keeps connections by name for the whole process, and connectToBus with a name in use
    // gives back the old connection. Counting up, portal-test-1, portal-test-2 and so on, gives
    // each fixture a connection to its own daemon.
    static int connections = 0;
    name_ = QStringLiteral("portal-test-%1").arg(++connections);
    bus_.emplace(QDBusConnection::connectToBus(address_, name_));
  }

  // The portal ends first, while its bus is still there, and the daemon last. kill() only sends
  // the signal; waitForFinished lets the process be gone before its QProcess is destroyed.
  ~PortalBus() {
    if (portal_.state() != QProcess::NotRunning) {
      portal_.kill();
      portal_.waitForFinished(5000);
    }
    // Takes the name out of Qt's list. bus_ still holds its own reference, which goes when the
    // members are destroyed after this body.
    QDBusConnection::disconnectFromBus(name_);
    daemon_.kill();
    daemon_.waitForFinished(5000);
  }

  bool connected() const { return bus_ && bus_->isConnected(); }
  // Requires bus_ to hold a connection; PortalChooserTest::SetUp asserts connected() before a test
  // body can get here.
  const QDBusConnection& bus() const { return *bus_; }

  // Starts the fake portal, told `arguments`, and waits until it owns its
  // name.
  bool startPortal(const QStringList& arguments) {
    portal_.setProgram(QStringLiteral(VORANT_PORTAL_PYTHON));
    // The log path comes first and the test's own arguments after it, so calls() knows where to
    // read whatever the test asks of the portal.
    portal_.setArguments(QStringList{QStringLiteral(VORANT_FAKE_PORTAL), QStringLiteral("--log"),
                                     QString::fromStdString(log_)} +
                         arguments);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Only the portal's environment gets this address. The test process keeps its own variable,
    // and reaches the private bus through bus_ instead.
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address_);
    portal_.setProcessEnvironment(environment);
    portal_.start();
    if (!portal_.waitForStarted(5000)) return false;
    while (!portal_.canReadLine() && portal_.waitForReadyRead(10000)) {
    }
    // The first line must be exactly "ready" once the line end is trimmed. Another line, or none
    // before the wait gave up, counts as a failed start.
    return portal_.readLine().trimmed() == "ready";
  }

  // What the portal was asked, in order.
  std::vector<QJsonObject> calls() const {
    // The log is read afresh on each call, one JSON object to a line, so a result is a snapshot of
    // what was written so far. No log file yet gives an empty list. A line that does not parse
    // becomes an empty object, which the filter by method below passes over.
    std::vector<QJsonObject> calls;
    QFile file(QString::fromStdString(log_));
    if (!file.open(QIODevice::ReadOnly)) return calls;
    while (!file.atEnd()) calls.push_back(QJsonDocument::fromJson(file.readLine()).object());
    return calls;
  }
  std::vector<QJsonObject> calls(const QString& method) const {
    std::vector<QJsonObject> found;
    for (const QJsonObject& call : calls()) {
      if (call.value(QStringLiteral("method")).toString() == method) found.push_back(call);
    }
    return found;
  }

 private:
  // Must stay declared before log_, whose initialiser uses it. Members are destroyed in reverse
  // order, so the directory also outlasts both processes, one of which writes its log there.
  TempDir dir_;
  std::string log_ = dir_.Path("portal.log");
  QProcess daemon_;
  QProcess portal_;
  QString address_;
  QString name_;
  // Empty until the daemon has started and an address was read for; that is how connected() tells
  // an early return from a connection.
  std::optional<QDBusConnection> bus_;
};

// The window the chooser is asked over: a field and a button to type and
// click into.
struct Owner {
  Owner() {
    auto* layout = new QVBoxLayout(&window);
    field = new QLineEdit(&window);
    // The & makes Alt+K the button's shortcut, which gives the input test a second way to click it
    // besides the mouse.
    button = new QPushButton(QStringLiteral("&Knapp"), &window);
    layout->addWidget(field);
    layout->addWidget(button);
    // The lambda holds this, so an Owner must stay where it was made; its QWidget member already
    // rules out copying.
    QObject::connect(button, &QPushButton::clicked, [this] { ++clicks; });
    window.show();
    field->setFocus();
  }
  // Owns the layout, the field and the button as their parent; the two pointers below are valid as
  // long as this is.
  QWidget window;
  QLineEdit* field = nullptr;
  QPushButton* button = nullptr;
  int clicks = 0;
};

// Runs `then` once, as soon as the portal has been asked to open a chooser;
// and closes the window after 20 s, so that a chooser that waits for an
// answer that never comes ends the test instead of hanging it.
class WhenAsked {
 public:
  // Keeps references to the bus and the window, so both must outlive this object. The timers are
  // members: destroying the object stops them, and neither callback can run later. It has to exist
  // before ask() is called, as the callbacks run from the event loop while ask() waits.
  WhenAsked(const PortalBus& bus, QWidget& window, std::function<void()> then) {
    QObject::connect(&poll_, &QTimer::timeout, [&bus, this, then] {
      // The timer goes on firing every 10 ms after the first hit; done_ is what holds `then` to a
      // single run.
      if (done_ || bus.calls(QStringLiteral("OpenFile")).empty()) return;
      done_ = true;
      // Passing nullptr for `then` is allowed and leaves just the watchdog. Calling an empty
      // std::function would throw.
      if (then) then();
    });
    poll_.start(10);
    // Relies on ask() ending when its window closes. ADD_FAILURE is not fatal, so the window is
    // closed after it and the test can run to its end.
    QObject::connect(&watchdog_, &QTimer::timeout, [&window] {
      ADD_FAILURE() << "the chooser was still waiting after 20 s";
      window.close();
    });
    watchdog_.setSingleShot(true);
    watchdog_.start(20000);
  }

 private:
  QTimer poll_;
  QTimer watchdog_;
  bool done_ = false;
};

// The owner may be null, for a chooser asked over no window, and an empty start means no start
// folder.
qt::FolderRequest RequestOver(QWidget* owner, std::string start) {
  qt::FolderRequest request;
  request.owner = owner;
  request.title = kTitle;
  request.start_folder = std::move(start);
  return request;
}

// Going through unsigned char matters where char is signed: the byte \xe5 must become 229, as in
// the portal's log, and not -27.
std::vector<int> BytesOf(const std::string& text) {
  std::vector<int> bytes;
  for (unsigned char c : text) bytes.push_back(c);
  return bytes;
}

// A missing value or one that is no array gives an empty list, so an option that was not sent
// shows up as a mismatch.
std::vector<int> BytesOf(const QJsonValue& list) {
  std::vector<int> bytes;
  for (const QJsonValue& byte : list.toArray()) bytes.push_back(byte.toInt());
  return bytes;
}

// GoogleTest makes a new fixture for each test, so each starts with its own bus and an empty log.
class PortalChooserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing_fixture::QtApp();
    // A fatal failure in SetUp keeps the test body from running, which is what lets the bodies
    // call bus() without checking.
    ASSERT_TRUE(bus.connected()) << "no bus of the test's own (dbus-daemon)";
  }
  PortalBus bus;
};

TEST_F(PortalChooserTest, TheCallCarriesTheFolderAsBytesTheTitleAndTheOptions) {
  ASSERT_TRUE(bus.startPortal({QStringLiteral("--response"), QStringLiteral("1")}));
  Owner owner;
  // "Bokföring" in UTF-8, then a name in Latin-1 ("år"): bytes no text
  // encoding could carry both of.
  const std::string start = "/srv/Bokf\xc3\xb6ring/\xe5r";
  qt::PortalChooser chooser(bus.bus());
  // The answer is of no interest here. Response 1 just ends the wait, and by then the call is in
  // the log.
  chooser.ask(RequestOver(&owner.window, start));

  const std::vector<QJsonObject> calls = bus.calls(QStringLiteral("OpenFile"));
  ASSERT_EQ(calls.size(), 1u);
  const QJsonObject& call = calls[0];
  const QJsonObject options = call.value(QStringLiteral("options")).toObject();
  std::vector<int> expected_folder = BytesOf(start);
  // The folder travels as a byte string with its terminating zero: the list for this start ends in
  // 229, 114, 0, for \xe5, r and the terminator.
  expected_folder.push_back(0);
  EXPECT_EQ(BytesOf(options.value(QStringLiteral("current_folder"))), expected_folder);
  EXPECT_EQ(options.value(QStringLiteral("directory")), QJsonValue(true));
  EXPECT_EQ(options.value(QStringLiteral("modal")), QJsonValue(true));
  // Undefined is what QJsonObject gives for a key that is not there, so this checks that the
  // option was left out, not that it was false.
  EXPECT_EQ(options.value(QStringLiteral("multiple")), QJsonValue(QJsonValue::Undefined));
  EXPECT_EQ(options.value(QStringLiteral("accept_label")).toString(), QStringLiteral("Välj"));
  EXPECT_EQ(call.value(QStringLiteral("title")).toString(), kTitle);
  // Qt's offscreen screen has no window the portal could name.
  EXPECT_EQ(call.value(QStringLiteral("parent_window")).toString(), QString());
  // The request's path as the portal forms it: the caller's unique name
  // without ':' and with '_' for '.', then the token the caller gave.
  const QString sender = call.value(QStringLiteral("sender")).toString();
  EXPECT_EQ(sender, bus.bus().baseService());
  // A sender of ":1.2" becomes "1.2" here and "1_2" below, for a handle ending in "request/1_2/"
  // and the token.
  QString expected_handle = sender.mid(1);
  expected_handle.replace(QLatin1Char('.'), QLatin1Char('_'));
  const QString token = options.value(QStringLiteral("handle_token")).toString();
  EXPECT_FALSE(token.isEmpty());
  EXPECT_EQ(call.value(QStringLiteral("handle")).toString(),
            QStringLiteral("/org/freedesktop/portal/desktop/request/") + expected_handle +
                QLatin1Char('/') + token);
}

// An empty start must leave the option out altogether. An empty folder, sent as a lone zero byte,
// would fail this test.
TEST_F(PortalChooserTest, NoStartFolderSendsNone) {
  ASSERT_TRUE(bus.startPortal({QStringLiteral("--response"), QStringLiteral("1")}));
  qt::PortalChooser chooser(bus.bus());
  chooser.ask(RequestOver(nullptr, ""));
  const std::vector<QJsonObject> calls = bus.calls(QStringLiteral("OpenFile"));
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_FALSE(calls[0]
                   .value(QStringLiteral("options"))
                   .toObject()
                   .contains(QStringLiteral("current_folder")));
}

struct Reply {
  const char* what;
  QStringList portal;  // how the fake portal answers
  Outcome outcome;
  std::string folder;  // when chosen
  // GoogleTest prints a parameter through PrintTo, so a failing case is named by its description.
  friend void PrintTo(const Reply& r, std::ostream* os) { *os << r.what; }
};

class PortalReplyTest : public PortalChooserTest, public ::testing::WithParamInterface<Reply> {};

TEST_P(PortalReplyTest, GivesTheFolderOnlyForAChoice) {
  const Reply& reply = GetParam();
  ASSERT_TRUE(bus.startPortal(reply.portal));
  Owner owner;
  qt::PortalChooser chooser(bus.bus());
  // Just the watchdog is wanted, for a case in which the answer never arrives.
  const WhenAsked guard(bus, owner.window, nullptr);
  const qt::PortalChooser::Answer answer = chooser.ask(RequestOver(&owner.window, "/srv"));
  EXPECT_EQ(answer.outcome, reply.outcome) << reply.what;
  // Checked for every outcome: a reply that is not a choice must leave the folder empty.
  EXPECT_EQ(answer.folder, reply.folder) << reply.what;
}

const QString kResponse = QStringLiteral("--response");
const QString kUri = QStringLiteral("--uri");

// Response 0 alone is not a choice; it takes a URI that names a local path too. In the first case
// %C3%B6 gives two bytes and %E5 one, with no text decoding in between. A choice that cannot be
// used counts as cancelled and not as failed, and the difference matters to ChosenFolderChooser,
// which turns to the program's own chooser when the portal refuses.
INSTANTIATE_TEST_SUITE_P(
    Replies, PortalReplyTest,
    ::testing::Values(
        Reply{"a Latin-1 name, percent-encoded",
              {kResponse, "0", kUri, "file:///srv/Bokf%C3%B6ring/%E5r"},
              Outcome::kChosen,
              "/srv/Bokf\xc3\xb6ring/\xe5r"},
        Reply{"localhost as the host",
              {kResponse, "0", kUri, "file://localhost/srv/a%20b"},
              Outcome::kChosen,
              "/srv/a b"},
        Reply{"a portal older than the path convention",
              {"--old-path", kResponse, "0", kUri, "file:///srv/eSKD"},
              Outcome::kChosen,
              "/srv/eSKD"},
        Reply{"cancelled by the user (1)", {kResponse, "1"}, Outcome::kCancelled, ""},
        Reply{"ended otherwise (2)", {kResponse, "2"}, Outcome::kCancelled, ""},
        Reply{"0 without a URI", {kResponse, "0"}, Outcome::kCancelled, ""},
        Reply{"a folder of another host",
              {kResponse, "0", kUri, "file://server/srv/eSKD"},
              Outcome::kCancelled,
              ""},
        Reply{"the portal refuses the call", {"--refuse"}, Outcome::kFailed, ""},
        Reply{"the portal goes away with the chooser open", {"--vanish"}, Outcome::kFailed, ""}));

TEST_F(PortalChooserTest, NoPortalOnTheBusFails) {
  Owner owner;
  qt::PortalChooser chooser(bus.bus());
  // With no portal the optional holds 0 and is not empty; an empty one would fail the comparison.
  EXPECT_EQ(chooser.version(&owner.window), std::optional<unsigned>(0));
  EXPECT_EQ(chooser.ask(RequestOver(&owner.window, "/srv")).outcome, Outcome::kFailed);
}

// The second version() must be answered from what the chooser remembers: both give 3, yet the log
// holds a single Get.
TEST_F(PortalChooserTest, VersionIsAskedOnce) {
  ASSERT_TRUE(bus.startPortal({QStringLiteral("--version"), QStringLiteral("3")}));
  qt::PortalChooser chooser(bus.bus());
  EXPECT_EQ(chooser.version(nullptr), std::optional<unsigned>(3));
  EXPECT_EQ(chooser.version(nullptr), std::optional<unsigned>(3));
  const std::vector<QJsonObject> gets = bus.calls(QStringLiteral("Get"));
  ASSERT_EQ(gets.size(), 1u);
  EXPECT_EQ(gets[0].value(QStringLiteral("interface")).toString(),
            QStringLiteral("org.freedesktop.portal.FileChooser"));
  EXPECT_EQ(gets[0].value(QStringLiteral("name")).toString(), QStringLiteral("version"));
}

TEST_F(PortalChooserTest, TheWindowClosingClosesTheRequestAndEndsTheWait) {
  ASSERT_TRUE(bus.startPortal({QStringLiteral("--never")}));
  Owner owner;
  qt::PortalChooser chooser(bus.bus());
  QElapsedTimer closed;
  const WhenAsked close(bus, owner.window, [&] {
    owner.window.close();
    // Started after close(), so it measures only how long the wait lasts beyond the closing. It
    // also stays invalid if the callback never ran, which the assertion below catches.
    closed.start();
  });
  const qt::PortalChooser::Answer answer = chooser.ask(RequestOver(&owner.window, "/srv"));
  EXPECT_EQ(answer.outcome, Outcome::kCancelled);
  ASSERT_TRUE(closed.isValid());
  EXPECT_LT(closed.elapsed(), 1000) << "the wait went on after the window closed";

  const std::vector<QJsonObject> opened = bus.calls(QStringLiteral("OpenFile"));
  const std::vector<QJsonObject> closes = bus.calls(QStringLiteral("Close"));
  ASSERT_EQ(opened.size(), 1u);
  // The log is read as soon as ask() has returned, so the Close must have reached the portal by
  // then.
  ASSERT_EQ(closes.size(), 1u) << "Request.Close was not called";
  // Close has to go to the object path of the request that was opened, or the portal's chooser
  // would stay on the screen.
  EXPECT_EQ(closes[0].value(QStringLiteral("path")), opened[0].value(QStringLiteral("handle")));
}

TEST_F(PortalChooserTest, AMinimisedWindowKeepsTheChooserOpen) {
  ASSERT_TRUE(bus.startPortal(
      {QStringLiteral("--delay"), QStringLiteral("300"), kResponse, "0", kUri, "file:///srv"}));
  Owner owner;
  qt::PortalChooser chooser(bus.bus());
  const WhenAsked minimise(bus, owner.window, [&] {
    // As the window system reports a minimised window: a spontaneous hide.
    QHideEvent hide;
    // A hide event made by hand counts as the program's own hide(). This marks it as coming from
    // the window system.
    QSpontaneKeyEvent::setSpontaneous(&hide);
    // sendEvent would clear the spontaneous mark before delivery; calling notify directly keeps
    // it, and still passes the event through the event filters.
    QCoreApplication::instance()->notify(&owner.window, &hide);
  });
  EXPECT_EQ(chooser.ask(RequestOver(&owner.window, "/srv")).outcome, Outcome::kChosen);
  EXPECT_TRUE(bus.calls(QStringLiteral("Close")).empty());
}

TEST_F(PortalChooserTest, InputToTheWindowWhileItWaitsIsDropped) {
  ASSERT_TRUE(bus.startPortal(
      {QStringLiteral("--delay"), QStringLiteral("300"), kResponse, "0", kUri, "file:///srv"}));
  Owner owner;
  qt::PortalChooser chooser(bus.bus());
  // The delayed answer leaves the chooser waiting while this runs, so the typing, the shortcut and
  // the click all fall within the wait.
  const WhenAsked type(bus, owner.window, [&] {
    QTest::keyClicks(owner.field, QStringLiteral("abc"));
    QTest::keyClick(&owner.window, Qt::Key_K, Qt::AltModifier);
    QTest::mouseClick(owner.button, Qt::LeftButton);
  });
  EXPECT_EQ(chooser.ask(RequestOver(&owner.window, "/srv")).outcome, Outcome::kChosen);
  // Delivers whatever is still queued, so that input merely put off until after the wait would
  // show in the checks below.
  QCoreApplication::processEvents();
  EXPECT_EQ(owner.field->text(), QString());
  EXPECT_EQ(owner.clicks, 0);
  // Once the chooser has answered, the window takes input again.
  QTest::keyClicks(owner.field, QStringLiteral("x"));
  QTest::mouseClick(owner.button, Qt::LeftButton);
  EXPECT_EQ(owner.field->text(), QStringLiteral("x"));
  EXPECT_EQ(owner.clicks, 1);
}

// Which chooser answers, by the portal's version and the setting.
class OwnChooser : public qt::FolderChooser {
 public:
  int asked = 0;
  std::optional<std::string> chooseFolder(const qt::FolderRequest&) override {
    ++asked;
    // Differs from the "/portal" that the fake portal gives, so the folder alone tells which
    // chooser answered.
    return std::string("/own");
  }
};

struct Choice {
  const char* what;
  qt::ChooserPreference preference;
  int version;          // the portal's; 0: no portal on the bus
  bool portal_answers;  // else our own chooser
  friend void PrintTo(const Choice& c, std::ostream* os) { *os << c.what; }
};

class ChoiceTest : public PortalChooserTest, public ::testing::WithParamInterface<Choice> {};

TEST_P(ChoiceTest, TakesThePortalFromVersion4UnlessTold) {
  const Choice& choice = GetParam();
  // For version 0 no portal is started, and nobody owns its name on the bus.
  if (choice.version > 0) {
    ASSERT_TRUE(bus.startPortal({QStringLiteral("--version"), QString::number(choice.version),
                                 kResponse, "0", kUri, "file:///portal"}));
  }
  OwnChooser own;
  qt::ChosenFolderChooser chooser(
      own, [this] { return std::optional<QDBusConnection>(bus.bus()); }, choice.preference);
  Owner owner;
  const WhenAsked guard(bus, owner.window, nullptr);
  const std::optional<std::string> chosen = chooser.chooseFolder(RequestOver(&owner.window, "/"));
  EXPECT_EQ(chosen, std::optional<std::string>(choice.portal_answers ? "/portal" : "/own"))
      << choice.what;
  // Together with the next check this rules out asking both. Version 3 under kDesktopWhereItCan
  // gives one call to our own and no OpenFile; under kPortal it gives none to our own and one
  // OpenFile.
  EXPECT_EQ(own.asked, choice.portal_answers ? 0 : 1) << choice.what;
  EXPECT_EQ(bus.calls(QStringLiteral("OpenFile")).size(), choice.portal_answers ? 1u : 0u)
      << choice.what;
}

using Pref = qt::ChooserPreference;
// Versions 3 and 4 stand on either side of the limit. kPortal lifts the limit but not the need for
// a portal: with none on the bus our own chooser still answers.
INSTANTIATE_TEST_SUITE_P(
    Versions, ChoiceTest,
    ::testing::Values(Choice{"version 3 cannot open at a folder", Pref::kDesktopWhereItCan, 3,
                             false},
                      Choice{"version 4", Pref::kDesktopWhereItCan, 4, true},
                      Choice{"version 5", Pref::kDesktopWhereItCan, 5, true},
                      Choice{"no portal on the bus", Pref::kDesktopWhereItCan, 0, false},
                      Choice{"portal asked for, version 3", Pref::kPortal, 3, true},
                      Choice{"portal asked for, none there", Pref::kPortal, 0, false},
                      Choice{"own asked for", Pref::kOwn, 4, false}));

// The first choice sends OpenFile, is refused and goes on to our own chooser. The second goes
// straight there, so our own is asked twice and the portal once. Both choices must go through the
// same ChosenFolderChooser, as it is what remembers the refusal.
TEST_F(PortalChooserTest, APortalThatRefusesGivesOurOwnChooserFromThenOn) {
  ASSERT_TRUE(bus.startPortal({QStringLiteral("--refuse")}));
  OwnChooser own;
  qt::ChosenFolderChooser chooser(
      own, [this] { return std::optional<QDBusConnection>(bus.bus()); }, Pref::kDesktopWhereItCan);
  EXPECT_EQ(chooser.chooseFolder(RequestOver(nullptr, "/")), std::optional<std::string>("/own"));
  EXPECT_EQ(chooser.chooseFolder(RequestOver(nullptr, "/")), std::optional<std::string>("/own"));
  EXPECT_EQ(own.asked, 2);
  EXPECT_EQ(bus.calls(QStringLiteral("OpenFile")).size(), 1u);
}

TEST_F(PortalChooserTest, TheWindowClosingWhileTheVersionIsAskedOpensNoChooser) {
  ASSERT_TRUE(
      bus.startPortal({QStringLiteral("--version-delay"), QStringLiteral("2000"), kResponse, "1"}));
  OwnChooser own;
  qt::ChosenFolderChooser chooser(
      own, [this] { return std::optional<QDBusConnection>(bus.bus()); }, Pref::kDesktopWhereItCan);
  Owner owner;
  // WhenAsked would not do here, since it waits for an OpenFile that must never come. The timer
  // fires from within the wait for the version.
  QTimer::singleShot(200, &owner.window, [&owner] { owner.window.close(); });
  QElapsedTimer asked;
  asked.start();
  EXPECT_EQ(chooser.chooseFolder(RequestOver(&owner.window, "/")), std::nullopt);
  // The limit lies between the closing at 200 and the version's delay of 2000, so a wait that sat
  // out the delay would exceed it.
  EXPECT_LT(asked.elapsed(), 1500) << "the wait went on after the window closed";
  EXPECT_EQ(bus.calls(QStringLiteral("Get")).size(), 1u);
  // A closed window is the user's answer, not a failure of the portal, so our own chooser must not
  // open in its place.
  EXPECT_EQ(own.asked, 0);
  EXPECT_TRUE(bus.calls(QStringLiteral("OpenFile")).empty());
}

TEST(ChosenFolderChooserTest, WithoutABusOurOwnChooserAndNothingAsked) {
  testing_fixture::QtApp();
  for (Pref preference : {Pref::kDesktopWhereItCan, Pref::kPortal, Pref::kOwn}) {
    OwnChooser own;
    int buses_asked = 0;
    qt::ChosenFolderChooser chooser(
        own,
        [&] {
          // Counts the calls and gives no connection, as where there is no session bus.
          ++buses_asked;
          return std::optional<QDBusConnection>();
        },
        preference);
    EXPECT_EQ(chooser.chooseFolder(RequestOver(nullptr, "/")), std::optional<std::string>("/own"));
    EXPECT_EQ(chooser.chooseFolder(RequestOver(nullptr, "/")), std::optional<std::string>("/own"));
    EXPECT_EQ(own.asked, 2);
    // Asked once at most, and not at all when our own is asked for.
    EXPECT_EQ(buses_asked, preference == Pref::kOwn ? 0 : 1);
  }
}

TEST(ChosenFolderChooserTest, NoSessionBusAddressIsNoBus) {
  testing_fixture::QtApp();
  const QByteArray saved = qgetenv("DBUS_SESSION_BUS_ADDRESS");
  // qgetenv gives an empty array both for an unset variable and for an empty one, so this is
  // needed to put back the right one of the two.
  const bool had = qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS");
  qunsetenv("DBUS_SESSION_BUS_ADDRESS");
  EXPECT_FALSE(qt::sessionBusIfAny());
  // An address that is set but empty must count as no bus, just like one that is unset.
  qputenv("DBUS_SESSION_BUS_ADDRESS", "");
  EXPECT_FALSE(qt::sessionBusIfAny());
  if (had) {
    qputenv("DBUS_SESSION_BUS_ADDRESS", saved);
  } else {
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
  }
}

// The names are matched exactly: "Portal" with a capital is no more a name than "gtk" is, and both
// leave the choice to the rule.
TEST(ChosenFolderChooserTest, TheSettingNamesOneOrLeavesItToTheRule) {
  const struct {
    const char* setting;
    Pref preference;
  } cases[] = {{"portal", Pref::kPortal},
               {"own", Pref::kOwn},
               {"", Pref::kDesktopWhereItCan},
               {"Portal", Pref::kDesktopWhereItCan},
               {"gtk", Pref::kDesktopWhereItCan}};
  for (const auto& c : cases) {
    EXPECT_EQ(qt::chooserPreference(QByteArray(c.setting)), c.preference) << c.setting;
  }
}

// Escapes are decoded once, to bytes, with hex digits in either case: a%20b%25c gives "a b%c".
// Cut-off or non-hex escapes are refused, and so are %00, which would end the path early for C
// functions, and %2F, which would turn part of a name into a separator. An unescaped # or ? starts
// a fragment or a query, which no local path has.
TEST(LocalPathOfFileUriTest, DecodesBytesAndRefusesWhatNoLocalPathIs) {
  const struct {
    const char* uri;
    std::optional<std::string> path;
  } cases[] = {
      {"file:///srv/eSKD", "/srv/eSKD"},
      {"file:///", "/"},
      {"file:///srv/%E5r", "/srv/\xe5r"},
      {"file:///srv/%e5r", "/srv/\xe5r"},
      {"file:///srv/Bokf%C3%B6ring", "/srv/Bokf\xc3\xb6ring"},
      {"file:///srv/a%20b%25c", "/srv/a b%c"},
      {"FILE:///srv", "/srv"},
      {"file://localhost/srv", "/srv"},
      {"file://server/srv", std::nullopt},
      {"file:/srv", std::nullopt},
      {"https:///srv", std::nullopt},
      {"/srv/eSKD", std::nullopt},
      {"file:///srv/%", std::nullopt},
      {"file:///srv/%E", std::nullopt},
      {"file:///srv/%G5", std::nullopt},
      {"file:///srv/a%00b", std::nullopt},
      {"file:///srv/a%2Fb", std::nullopt},
      {"file:///srv/a#b", std::nullopt},
      {"file:///srv/a?b", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(qt::localPathOfFileUri(c.uri), c.path) << c.uri;
}

}  // namespace
