// The taskbar counterpart of the progress display: the window's progress protocol sends the
// launcher-entry signal on a private session bus, started for this test.

#include <QDBusConnection>
#include <QProcess>
#include <QVariantMap>

#include "ShellTestSupport.h"

using namespace shelltest;

namespace {

struct TUpdate {
  QString AppUri;
  bool Visible;
  double Progress;
  bool Urgent;
};

}  // namespace

class LauncherEntryTest : public QObject {
  Q_OBJECT

 public:
  std::vector<TUpdate> Updates;

 public slots:
  void Update(const QString& appUri, const QVariantMap& properties) {
    Updates.push_back({appUri, properties.value("progress-visible").toBool(), properties.value("progress").toDouble(),
                       properties.value("urgent").toBool()});
  }

 private:
  // Waits until `count` signals have come back over the bus.
  bool WaitFor(size_t count) {
    for (int i = 0; i < 200 && Updates.size() < count; ++i) QTest::qWait(5);
    return Updates.size() == count;
  }

 private slots:
  void initTestCase() {
    QVERIFY(QDBusConnection::sessionBus().isConnected());
    QVERIFY(QDBusConnection::sessionBus().connect(QString(), QString(), "com.canonical.Unity.LauncherEntry",
                                                  "Update", this, SLOT(Update(QString, QVariantMap))));
  }

  void progressProtocolDrivesTheLauncherEntry() {
    auto form = StartWindow();
    Updates.clear();
    form->ProgressStart(4, "Extracting Assets:");
    form->ProgressStep();
    form->ProgressPause();
    form->ProgressContinue();
    BoxesDuring([&] { form->ProgressError(std::make_exception_ptr(std::runtime_error("failed"))); });
    QVERIFY(WaitFor(6));
    struct Expected {
      bool Visible;
      double Progress;
      bool Urgent;
    };
    const Expected expected[] = {
        {true, 0.0, false},    // start: normal, no value yet
        {true, 0.25, false},   // first step
        {true, 0.25, false},   // paused: the signal has no paused state, the value stays
        {true, 0.25, false},   // continue
        {true, 0.25, true},    // error: asks for attention while the box is open
        {false, 0.0, false},   // idle again
    };
    for (size_t i = 0; i < std::size(expected); ++i) {
      QCOMPARE(Updates[i].AppUri, QString("application://velquin.desktop"));
      QCOMPARE(Updates[i].Visible, expected[i].Visible);
      QCOMPARE(Updates[i].Progress, expected[i].Progress);
      QCOMPARE(Updates[i].Urgent, expected[i].Urgent);
    }
    QVERIFY(form->close());
  }
};

int main(int argc, char** argv) {
  // A bus of our own, so the test neither needs nor disturbs a desktop session.
  QProcess bus;
  bus.start("dbus-daemon", {"--session", "--nofork", "--print-address=1"});
  if (!bus.waitForStarted() || !bus.waitForReadyRead(5000)) return 1;
  qputenv("DBUS_SESSION_BUS_ADDRESS", bus.readLine().trimmed());
  const int result = RunShellTest<LauncherEntryTest>(argc, argv);
  bus.kill();
  bus.waitForFinished();
  return result;
}

#include "LauncherEntryTest.moc"
