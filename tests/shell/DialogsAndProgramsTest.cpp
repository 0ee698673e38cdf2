// The overwrite question's dialog, the folder dialog and running a program while the window
// keeps painting, driven through real widgets on the offscreen platform.

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <chrono>
#include <functional>

#include "FolderDialog.h"
#include "Host.h"
#include "OverwriteDialog.h"
#include "RunAndWait.h"
#include "ShellTestSupport.h"

namespace {

// Runs `action` on the dialog that is modal once the event loop gets a turn; closes it after.
template <typename Dialog>
void WhenModal(std::function<void(Dialog*)> action) {
  // The timer is queued before the caller opens its dialog, so it fires inside the dialog's own
  // event loop while the opening call is still blocked. The lambda keeps its own copy of the
  // function, because the parameter is gone by then.
  QTimer::singleShot(0, [action] {
    auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
    // A failed check in here leaves just this lambda; the test function goes on once the dialog
    // call returns. There is no second try, so the dialog has to be modal at the first turn of the
    // loop.
    QVERIFY2(dialog, "no modal dialog");
    action(dialog);
    if (dialog->isVisible()) dialog->reject();  // a failed check left it open
  });
}

// Counts the paint events of one widget.
class PaintCounter : public QObject {
 public:
  int Paints = 0;

 protected:
  // Returning false passes the event on, so the watched widget still paints itself.
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++Paints;
    return false;
  }
};

// QFile::encodeName gives the bytes Qt itself uses for file names, so both sides of a comparison
// name the same file.
std::filesystem::path Path(const QString& text) { return std::filesystem::path(QFile::encodeName(text).toStdString()); }

}  // namespace

// Drives blocking calls from inside: a test first queues its steps with WhenModal, then makes the
// call that opens the dialog, and compares the returned value after the steps have closed it.
// Checks on how the dialog looks sit in the queued steps, since the dialog is open just then. The
// last two tests use the real window, one to count repaints during a program run, one to see the
// progress display pause for the question.
class DialogsAndProgramsTest : public QObject {
  Q_OBJECT

 private slots:
  void overwriteQuestionLooksAsExpected() {
    // The name holds tags, an ampersand and quotes. Shown as rich text, the tags would vanish from
    // the question, so the text and the plain text format are both checked.
    const std::filesystem::path file = "/data/<b>bold</b> & \"x\".xml";
    WhenModal<QMessageBox>([](QMessageBox* box) {
      QCOMPARE(box->windowTitle(), QStringLiteral("Confirm"));
      QCOMPARE(box->text(), QStringLiteral("\"/data/<b>bold</b> & \"x\".xml\" already exists. Overwrite?"));
      QCOMPARE(box->textFormat(), Qt::PlainText);
      QCOMPARE(box->icon(), QMessageBox::Question);
      QCOMPARE(box->defaultButton(), shelltest::ButtonCaptioned(box, "&Yes"));
      // Left to right in this order.
      QList<QAbstractButton*> buttons = box->buttons();
      // The box's list of buttons need not be in screen order, so they are sorted by the global x
      // of their left edges before the captions are compared.
      std::sort(buttons.begin(), buttons.end(),
                [](QAbstractButton* a, QAbstractButton* b) { return a->mapToGlobal(QPoint()).x() < b->mapToGlobal(QPoint()).x(); });
      QStringList texts;
      for (QAbstractButton* b : buttons) texts << b->text();
      QCOMPARE(texts, (QStringList{"&Yes", "&No", "N&o to All", "Yes to &All"}));
      // The click ends the box; without it the call below would not return.
      shelltest::ButtonCaptioned(box, "&No")->click();
    });
    QCOMPARE(ShowOverwriteQuestion(nullptr, file), int(velquin::Host::No));
  }

  void overwriteQuestionAnswers_data() {
    QTest::addColumn<QString>("how");  // a button's caption, a key, or "close" for the close button
    QTest::addColumn<int>("answer");
    // The captions carry their ampersands because ButtonCaptioned compares the whole text.
    QTest::newRow("Yes") << "&Yes" << int(velquin::Host::Yes);
    QTest::newRow("No") << "&No" << int(velquin::Host::No);
    QTest::newRow("No to All") << "N&o to All" << int(velquin::Host::NoToAll);
    QTest::newRow("Yes to All") << "Yes to &All" << int(velquin::Host::YesToAll);
    QTest::newRow("Enter takes the default") << "Enter" << int(velquin::Host::Yes);
    // Escape and the close button both refuse this one file; neither counts as No to All.
    QTest::newRow("Escape") << "Escape" << int(velquin::Host::No);
    QTest::newRow("close button") << "close" << int(velquin::Host::No);
  }

  void overwriteQuestionAnswers() {
    QFETCH(QString, how);
    QFETCH(int, answer);
    WhenModal<QMessageBox>([how](QMessageBox* box) {
      // The three special words are tested first; whatever else stands in the column is looked up
      // as a button caption.
      if (how == "Enter")
        QTest::keyClick(box, Qt::Key_Return);
      else if (how == "Escape")
        QTest::keyClick(box, Qt::Key_Escape);
      else if (how == "close")
        box->close();
      else
        shelltest::ButtonCaptioned(box, how)->click();
    });
    QCOMPARE(ShowOverwriteQuestion(nullptr, "/tmp/a.xml"), answer);
  }

  void folderDialogStartsAtInitialFolderAndGivesChoice() {
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath("sub folder 1"));
    const QString sub = dir.path() + "/sub folder 1";
    // Capturing by reference is fine here: the lambda runs while ChooseFolder is still blocking,
    // so dir and sub are alive.
    WhenModal<QFileDialog>([&](QFileDialog* dialog) {
      QCOMPARE(dialog->windowTitle(), QStringLiteral("Extract sources to:"));
      QCOMPARE(dialog->directory().absolutePath(), dir.path());
      QCOMPARE(dialog->fileMode(), QFileDialog::Directory);
      dialog->selectFile(sub);
      // QFileDialog declares accept as protected, so it is called through QDialog; being virtual,
      // it still runs the file dialog's version.
      static_cast<QDialog*>(dialog)->accept();  // the OK button's path, checks included
    });
    QCOMPARE(ChooseFolder(nullptr, "Extract sources to:", Path(dir.path())), Path(sub));

    WhenModal<QFileDialog>([](QFileDialog* dialog) {
      // Nothing is selected this time, so accepting has to give the folder the dialog stands in.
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
    // Starts as true so that the last check also fails if the lambda stops before it reads the
    // button.
    bool okEnabledForMissing = true;
    WhenModal<QFileDialog>([&](QFileDialog* dialog) {
      // These are the object names inside Qt's own file dialog. A native dialog has no such
      // children, so this works with the widget version alone.
      auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
      auto* buttons = dialog->findChild<QDialogButtonBox*>("buttonBox");
      QVERIFY(name && buttons);
      // The accept button can be registered under either role; button() gives null for a role the
      // box doesn't have.
      QPushButton* ok = buttons->button(QDialogButtonBox::Open);
      if (!ok) ok = buttons->button(QDialogButtonBox::Ok);
      QVERIFY(ok);
      name->setText(dir.path() + "/missing");
      // Read directly after the text is set and before the dialog is left, so the button must
      // follow the text at once.
      okEnabledForMissing = ok->isEnabled();
      dialog->reject();
    });
    QVERIFY(ChooseFolder(nullptr, "t", Path(dir.path())).empty());
    QVERIFY(!okEnabledForMissing);
  }

  void windowKeepsPaintingWhileProgramRuns() {
    QTemporaryDir dir;
    // The blank and the quotes in the name would break a launch that put the path unquoted into a
    // command line.
    const QString program = dir.path() + "/slow \"decoder\"";
    // The script writes done.txt by a relative name, and the check below looks for it beside the
    // script, so the program has to run with its own folder as the working directory.
    shelltest::WriteText(Path(program), "#!/bin/sh\nsleep 1.5\necho done > done.txt\n");
    std::filesystem::permissions(Path(program), std::filesystem::perms::owner_all);

    auto form = shelltest::StartWindow();
    // Paint events go to exposed windows, so counting earlier could miss them.
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    PaintCounter counter;
    form->StatusBar1->installEventFilter(&counter);
    QTimer repaint;
    // update() merely schedules a paint. It is delivered when the event loop turns, so the count
    // shows whether RunAndWait lets the loop run. The empty qOverload picks the version without
    // arguments.
    QObject::connect(&repaint, &QTimer::timeout, form->StatusBar1, qOverload<>(&QWidget::update));
    repaint.start(20);

    const auto start = std::chrono::steady_clock::now();
    velquin::RunAndWait(Path(program), {"-w"}, *form);
    // The script sleeps 1500 ms; the limit of 1400 leaves a little slack and still proves that the
    // call waited for the end.
    QVERIFY(std::chrono::steady_clock::now() - start >= std::chrono::milliseconds(1400));
    QVERIFY(QFile::exists(dir.path() + "/done.txt"));
    // At least one turn every 500 ms over 1.5 s.
    QVERIFY2(counter.Paints >= 3, qPrintable(QString::number(counter.Paints)));
  }

  void overwriteQuestionOnTheWindow() {
    QTemporaryDir dir;
    // Both files exist, so the missing second question can't be put down to a missing file.
    for (const char* name : {"/a.xml", "/b.xml"}) shelltest::WriteText(Path(dir.path() + name), "old");
    auto form = shelltest::StartWindow();
    form->ProgressStart(4, "Extracting Sources:");
    form->ProgressStep();
    form->AskOverwrite = true;

    // The start values differ from the expected ones (Paused and 1), so a box that never opened
    // fails the comparisons.
    TForm1::TProgressState stateWhileAsking = TForm1::TProgressState::Normal;
    int valueWhileAsking = -1;
    QString text;
    WhenModal<QMessageBox>([&](QMessageBox* box) {
      stateWhileAsking = form->ProgressState();
      valueWhileAsking = form->ProgressBar1->value();
      text = box->text();
      shelltest::ButtonCaptioned(box, "N&o to All")->click();
    });
    // False means the file must not be replaced. The state was Paused while the box was open and
    // has to be Normal again on return, with the bar still at step 1 of 4.
    QVERIFY(!form->OverwritePrompt(Path(dir.path() + "/a.xml")));
    QCOMPARE(text, "\"" + dir.path() + "/a.xml\" already exists. Overwrite?");
    QCOMPARE(stateWhileAsking, TForm1::TProgressState::Paused);
    QCOMPARE(valueWhileAsking, 1);
    QCOMPARE(form->ProgressState(), TForm1::TProgressState::Normal);
    QCOMPARE(form->ProgressBar1->value(), 1);
    // No to All holds for the rest of the command: no further box.
    bool stillAllowed = true;
    // BoxesDuring records and closes each box it sees, so an unwanted question shows up as an
    // entry instead of blocking the test.
    QVERIFY(shelltest::BoxesDuring([&] { stillAllowed = form->OverwritePrompt(Path(dir.path() + "/b.xml")); })
                .empty());
    QVERIFY(!stillAllowed);
    form->ProgressEnd();
  }
};

int main(int argc, char** argv) { return shelltest::RunShellTest<DialogsAndProgramsTest>(argc, argv); }

#include "DialogsAndProgramsTest.moc"
