// The overwrite question's dialog, the folder dialog and running a program while a window
// keeps painting, driven through real widgets on the offscreen platform.

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <chrono>
#include <fstream>
#include <functional>

#include "FolderDialog.h"
#include "Host.h"
#include "OverwriteDialog.h"
#include "RunAndWait.h"

namespace {

// Runs `action` on the dialog that is modal once the event loop gets a turn.
template <typename Dialog>
void WhenModal(std::function<void(Dialog*)> action) {
  QTimer::singleShot(0, [action] {
    auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
    QVERIFY2(dialog, "no modal dialog");
    action(dialog);
  });
}

// Counts its paint events; a timer asks it to repaint every 20 ms.
class PaintCounter : public QWidget {
 public:
  int Paints = 0;

 protected:
  void paintEvent(QPaintEvent*) override {
    ++Paints;
    QPainter(this).fillRect(rect(), Qt::white);
  }
};

// A window's side of the host: only the message queue matters here.
class WindowHost : public velquin::Host {
 public:
  void Pump() override { QCoreApplication::processEvents(); }
  void ProgressStart(int, const std::string&) override {}
  void ProgressStep() override {}
  void ProgressEnd() override {}
  void ProgressError(std::exception_ptr) override {}
  void ProgressPause() override {}
  void ProgressContinue() override {}
  std::filesystem::path BrowseForFolder(const std::string&, const std::filesystem::path&) override { return {}; }

 protected:
  int ConfirmOverwrite(const std::filesystem::path&) override { return No; }
};

std::filesystem::path Path(const QString& text) { return std::filesystem::path(QFile::encodeName(text).toStdString()); }

}  // namespace

class DialogsAndProgramsTest : public QObject {
  Q_OBJECT

 private slots:
  void overwriteQuestionLooksAsExpected() {
    const std::filesystem::path file = "/data/<b>bold</b> & \"x\".xml";
    WhenModal<QMessageBox>([](QMessageBox* box) {
      QCOMPARE(box->windowTitle(), QStringLiteral("Confirm"));
      QCOMPARE(box->text(), QStringLiteral("\"/data/<b>bold</b> & \"x\".xml\" already exists. Overwrite?"));
      QCOMPARE(box->textFormat(), Qt::PlainText);
      QCOMPARE(box->icon(), QMessageBox::Question);
      QCOMPARE(box->defaultButton(), box->button(QMessageBox::Yes));
      QStringList texts;
      for (QAbstractButton* b : box->buttons()) texts << b->text();
      texts.sort();
      QCOMPARE(texts, (QStringList{"&No", "&Yes", "N&o to All", "Yes to &All"}));
      box->button(QMessageBox::No)->click();
    });
    QCOMPARE(ShowOverwriteQuestion(nullptr, file), int(velquin::Host::No));
  }

  void overwriteQuestionAnswers_data() {
    QTest::addColumn<int>("how");  // a QMessageBox button, or a key, or 0 for the close button
    QTest::addColumn<int>("answer");
    QTest::newRow("Yes") << int(QMessageBox::Yes) << int(velquin::Host::Yes);
    QTest::newRow("No") << int(QMessageBox::No) << int(velquin::Host::No);
    QTest::newRow("No to All") << int(QMessageBox::NoToAll) << int(velquin::Host::NoToAll);
    QTest::newRow("Yes to All") << int(QMessageBox::YesToAll) << int(velquin::Host::YesToAll);
    QTest::newRow("Enter takes the default") << int(Qt::Key_Return) << int(velquin::Host::Yes);
    QTest::newRow("Escape") << int(Qt::Key_Escape) << int(velquin::Host::No);
    QTest::newRow("close button") << 0 << int(velquin::Host::No);
  }

  void overwriteQuestionAnswers() {
    QFETCH(int, how);
    QFETCH(int, answer);
    WhenModal<QMessageBox>([how](QMessageBox* box) {
      if (how == Qt::Key_Return || how == Qt::Key_Escape)
        QTest::keyClick(box, Qt::Key(how));
      else if (how == 0)
        box->close();
      else
        box->button(QMessageBox::StandardButton(how))->click();
    });
    QCOMPARE(ShowOverwriteQuestion(nullptr, "/tmp/a.xml"), answer);
  }

  void folderDialogStartsAtInitialFolderAndGivesChoice() {
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath("sub folder 1"));
    const QString sub = dir.path() + "/sub folder 1";
    WhenModal<QFileDialog>([&](QFileDialog* dialog) {
      QCOMPARE(dialog->windowTitle(), QStringLiteral("Extract sources to:"));
      QCOMPARE(dialog->directory().absolutePath(), dir.path());
      QCOMPARE(dialog->fileMode(), QFileDialog::Directory);
      dialog->selectFile(sub);
      static_cast<QDialog*>(dialog)->accept();  // the OK button's path, checks included
    });
    QCOMPARE(ChooseFolder(nullptr, "Extract sources to:", Path(dir.path())), Path(sub));

    WhenModal<QFileDialog>([](QFileDialog* dialog) {
      dialog->setDirectory("/");
      static_cast<QDialog*>(dialog)->accept();  // the OK button's path, checks included
    });
    QCOMPARE(ChooseFolder(nullptr, "t", Path(dir.path())), std::filesystem::path("/"));
  }

  void folderDialogCancelGivesEmptyPath() {
    QTemporaryDir dir;
    WhenModal<QFileDialog>([](QFileDialog* dialog) { dialog->reject(); });
    QVERIFY(ChooseFolder(nullptr, "t", Path(dir.path())).empty());
    // A start folder that does not exist still opens the dialog; an existing folder can be chosen.
    WhenModal<QFileDialog>([&](QFileDialog* dialog) {
      dialog->setDirectory(dir.path());
      static_cast<QDialog*>(dialog)->accept();  // the OK button's path, checks included
    });
    QCOMPARE(ChooseFolder(nullptr, "t", Path(dir.path() + "/gone")), Path(dir.path()));
  }

  void folderDialogRefusesMissingFolder() {
    QTemporaryDir dir;
    bool okEnabledForMissing = true;
    WhenModal<QFileDialog>([&](QFileDialog* dialog) {
      auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
      auto* buttons = dialog->findChild<QDialogButtonBox*>("buttonBox");
      QVERIFY(name && buttons);
      QPushButton* ok = buttons->button(QDialogButtonBox::Open);
      if (!ok) ok = buttons->button(QDialogButtonBox::Ok);
      QVERIFY(ok);
      name->setText(dir.path() + "/missing");
      okEnabledForMissing = ok->isEnabled();
      dialog->reject();
    });
    QVERIFY(ChooseFolder(nullptr, "t", Path(dir.path())).empty());
    QVERIFY(!okEnabledForMissing);
  }

  void windowKeepsPaintingWhileProgramRuns() {
    QTemporaryDir dir;
    const QString program = dir.path() + "/slow \"decoder\"";
    {
      std::ofstream file(Path(program));
      file << "#!/bin/sh\nsleep 1.5\necho done > done.txt\n";
    }
    std::filesystem::permissions(Path(program), std::filesystem::perms::owner_all);

    PaintCounter window;
    window.resize(200, 100);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTimer repaint;
    QObject::connect(&repaint, &QTimer::timeout, &window, qOverload<>(&QWidget::update));
    repaint.start(20);
    QCoreApplication::processEvents();
    const int before = window.Paints;

    WindowHost host;
    const auto start = std::chrono::steady_clock::now();
    velquin::RunAndWait(Path(program), {"-w"}, host);
    QVERIFY(std::chrono::steady_clock::now() - start >= std::chrono::milliseconds(1400));
    QVERIFY(QFile::exists(dir.path() + "/done.txt"));
    // At least one turn every 500 ms over 1.5 s.
    QVERIFY2(window.Paints - before >= 3, qPrintable(QString::number(window.Paints - before)));
  }
};

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QTemporaryDir home;
  qputenv("HOME", home.path().toLocal8Bit());
  qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toLocal8Bit());
  qputenv("XDG_DATA_HOME", (home.path() + "/data").toLocal8Bit());
  qputenv("XDG_CACHE_HOME", (home.path() + "/cache").toLocal8Bit());
  QDir(home.path()).mkpath("runtime");
  QFile::setPermissions(home.path() + "/runtime", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  qputenv("XDG_RUNTIME_DIR", (home.path() + "/runtime").toLocal8Bit());
  QApplication app(argc, argv);
  DialogsAndProgramsTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "DialogsAndProgramsTest.moc"
