// The main window's frame: first start and the settings file, the busy state and closing, the
// progress display, the window's keys and splitters, the error box and log, the info dialog.

#include <QAction>
#include <QCheckBox>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QFileDialog>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTextCursor>
#include <QUrl>

#include <sys/inotify.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <stdexcept>

#include "Errors.h"
#include "ExceptionHandler.h"
#include "InfoDialog.h"
#include "ShellTestSupport.h"
#include "VelquinVersion.h"

using namespace shelltest;

namespace {

// Records the links handed to the desktop.
class TUrlRecorder : public QObject {
  Q_OBJECT
 public:
  QList<QUrl> Urls;
 public slots:
  // Has to be a slot taking one QUrl, because QDesktopServices calls the handler by its name.
  void Open(const QUrl& url) { Urls << url; }
};

// Runs the function and gives what it threw, or null if it returned normally. The exception is
// thrown for real, from within the running test's call stack.
std::exception_ptr Raised(const std::function<void()>& thrower) {
  try {
    thrower();
  } catch (...) {
    return std::current_exception();
  }
  return nullptr;
}

}  // namespace

// Most tests follow one pattern: write a settings file or none, start the window, act on its
// widgets, close it and read Options.ini back. Steps that may open a message box run inside
// BoxesDuring, which closes the box and records it; a box opened outside it would block the test.
// All tests share the one home folder made by RunShellTest, and init clears the program's folder
// in it before each test.
class ShellWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    fs::remove_all(AppFolder());
    // Tracking is a global switch and one test turns it off, so it is set again here whatever
    // happened before.
    SetExceptionTracking(true);
  }

  void firstStartWithoutSettings() {
    auto form = StartWindow();
    QCOMPARE(form->windowTitle(), QString("Velquin"));
    QVERIFY(form->isMaximized());
    QCOMPARE(form->minimumSize(), QSize(635, 474));
    QCOMPARE(form->PanelListContainer->width(), 300);
    QCOMPARE(form->MManifestInfo->height(), 119);
    QCOMPARE(form->MAssetInfo->height(), 119);
    QVERIFY(form->EditFilter->text().isEmpty());
    QVERIFY(form->FilterText.isEmpty());
    QVERIFY(!form->CheckBoxCase->isChecked());
    QVERIFY(!form->CheckBoxFullAssetsOnly->isChecked());
    QVERIFY(!form->CheckBoxOriginalSorting->isChecked());
    QVERIFY(!form->CheckBoxSoundLoop->isChecked());
    QVERIFY(form->RadioButton1->isChecked());
    QVERIFY(form->CheckBox1->isChecked());
    QVERIFY(!form->CheckBox2->isChecked());
    QVERIFY(form->CheckBox4->isChecked());
    QCOMPARE(form->BackgroundColor(), 0u);
    // The default is the bare relative name, not a resolved path, and the settings file stores it
    // in the same form.
    QCOMPARE(form->ExtractDirectory, fs::path("Desktop"));
    QVERIFY(form->PanelDefault->isVisible());
    QVERIFY(!form->PanelTexture->isVisible());
    QVERIFY(!form->PanelSound->isVisible());
    QVERIFY(!form->ProgressBar1->isVisible());
    QCOMPARE(form->LogFileName, TempFolder() / "Log.txt");
    QVERIFY(form->MManifestInfo->hasFocus());
    QVERIFY(form->close());

    // The whole file is compared, so the order of sections and keys counts. No Left, Top, Width or
    // Height appears, as the window was maximized from the start. The odd spellings
    // FullsAssetsOnly and StrechProportional are the real key names; changing them would make
    // existing settings unreadable.
    QCOMPARE(QString::fromStdString(ReadText(SettingsFile())),
             QString("[GUI]\n"
                     "Maximized=1\n"
                     "ManifestLeftColumnWidth=300\n"
                     "ManifestLeftRowHeight=119\n"
                     "ManifestRightRowHeight=119\n"
                     "\n"
                     "[Filter]\n"
                     "Text=\n"
                     "Case-sensitive=0\n"
                     "FullsAssetsOnly=0\n"
                     "OriginalSorting=0\n"
                     "\n"
                     "[Audio]\n"
                     "Loop=0\n"
                     "\n"
                     "[Texture]\n"
                     "Stretch=0\n"
                     "StrechProportional=1\n"
                     "Center=0\n"
                     "Transparency=1\n"
                     "BackgroundColor=00000000\n"
                     "\n"
                     "[Directories]\n"
                     "Extract=Desktop\n"
                     "Open=\n"));
  }

  void clickTimerWaitsTheDoubleClickTime() {
    // Set before the window is created, and to an unusual number, so that an interval fixed in the
    // code couldn't match by chance. The setting belongs to the application and outlasts this
    // test.
    QApplication::setDoubleClickInterval(321);
    auto form = StartWindow();
    QCOMPARE(form->ClickTimer->interval(), 321);
    QVERIFY(form->ClickTimer->isSingleShot());
    QVERIFY(!form->ClickTimer->isActive());
  }

  void openDialogStartsInTheStoredFolderAndRemembersThePick() {
    velquin::test::TempDir start, picked;
    // The content is no manifest, so opening it ends in an error box, which the watcher closes.
    // The picked folder has to be remembered all the same.
    WriteText(picked / "a.manifest", "not a manifest");
    WriteText(SettingsFile(), "[Directories]\nOpen=" + start.Path().string() + "/\n");
    auto form = StartWindow();
    QStringList filters;
    QString folder;
    bool busyMeanwhile = false;
    QTimer watcher;
    watcher.setInterval(5);
    // trigger() below blocks until the dialog is closed; this timer keeps firing in the dialog's
    // event loop and does the user's part.
    connect(&watcher, &QTimer::timeout, [&] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) box->accept();
      for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QFileDialog*>(widget);
        if (!dialog || !dialog->isVisible()) continue;
        filters = dialog->nameFilters();
        folder = dialog->directory().absolutePath();
        // Read while the dialog is open: the window must already be busy, with the Open command
        // and the client panel disabled.
        busyMeanwhile = form->IsBusy() && !form->MMFileOpen->isEnabled() && !form->PanelClient->isEnabled();
        // Typed into the name field, as a user does.
        dialog->setDirectory(QString::fromStdString(picked.Path().string()));
        dialog->findChild<QLineEdit*>("fileNameEdit")->setText("a.manifest");
        static_cast<QDialog*>(dialog)->accept();
      }
    });
    watcher.start();
    form->MMFileOpen->trigger();
    watcher.stop();
    QCOMPARE(filters, QStringList({"Manifest file (*.manifest)", "All files (*)"}));
    // The stored folder ended in a slash, and the dialog reports it without one.
    QCOMPARE(folder, QString::fromStdString(start.Path().string()));
    QVERIFY(busyMeanwhile);
    QVERIFY(!form->IsBusy());
    QVERIFY(form->close());
    // The file held just the Directories section, so the new value replaces the old line in place
    // and the section stays first.
    QVERIFY(ReadText(SettingsFile()).starts_with("[Directories]\nOpen=" + picked.Path().string() + "\n"));
  }

  // File > Open twice, typing each path into the name field and pressing Enter, as a user does:
  // the second dialog offers the file picked first selected, so the typed path replaces it, and
  // no completion list is left over the window once a dialog has closed.
  void openDialogTwiceByTypingPaths() {
    // The two files lie in different folders and have different names, so a path typed into the
    // wrong place or added to the old name can't open the right file by accident.
    velquin::test::TempDir first, second;
    velquin::test::StreamSpec layout;
    layout.Assets = {velquin::test::MakeAsset("Weather", "Rain", 0x900, 1)};
    const fs::path a = first / "first.manifest", b = second / "second.manifest";
    velquin::test::WriteStream(a, layout);
    velquin::test::WriteStream(b, layout);
    auto form = StartWindow();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));

    struct TShown {
      QString Name, Selected;
    };
    std::vector<TShown> shown;
    QString typing;
    QTimer watcher;
    watcher.setInterval(5);
    connect(&watcher, &QTimer::timeout, [&] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      // The timer goes on firing while a dialog is open; an empty string means that this dialog
      // has already had its path typed.
      if (!dialog || typing.isEmpty()) return;
      auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
      QVERIFY(name);
      // Recorded before the first key, as typing replaces the selected text.
      shown.push_back({name->text(), name->selectedText()});
      // The string must be emptied before typing starts. The pause of 5 ms between keys lets the
      // event loop run, so this handler can be entered again in the middle of the word, and the
      // empty string sends it straight back.
      const QString path = std::exchange(typing, QString());
      QTest::keyClicks(name, path, Qt::NoModifier, 5);
      QTest::keyClick(name, Qt::Key_Return);
    });
    watcher.start();
    // Looks for leftovers in two ways: a visible top-level widget of popup type, and the popup the
    // application regards as active.
    const auto noListLeft = [] {
      // The folder the list completes from may finish loading after the dialog has gone.
      QTest::qWait(300);
      for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->isVisible() && widget->windowType() == Qt::Popup) return false;
      return QApplication::activePopupWidget() == nullptr;
    };

    typing = QString::fromStdString(a.string());
    form->MMFileOpen->trigger();
    QVERIFY(form->MManifestInfo->toPlainText().startsWith("File: " + QString::fromStdString(a.string()) + "\n"));
    QVERIFY(noListLeft());

    typing = QString::fromStdString(b.string());
    form->MMFileOpen->trigger();
    watcher.stop();
    QCOMPARE(shown.size(), size_t(2));
    // Index 1 is the second dialog. Its name field has to hold the first file's name, wholly
    // selected, so that the first typed character replaces it.
    QCOMPARE(shown[1].Name, QString("first.manifest"));
    QCOMPARE(shown[1].Selected, QString("first.manifest"));
    QVERIFY2(form->MManifestInfo->toPlainText().startsWith("File: " + QString::fromStdString(b.string()) + "\n"),
             qPrintable(form->MManifestInfo->toPlainText().left(200)));
    QVERIFY(noListLeft());
    QVERIFY(!form->IsBusy());
  }

  void menuItemsAndShortcuts() {
    auto form = StartWindow();
    struct Row {
      QAction* Action;
      const char* Caption;
      const char* Key;
      bool Enabled;
    };
    // Both extract commands start disabled, as no asset is selected in a fresh window.
    const Row rows[] = {
        {form->MMFileOpen, "Open...", "Ctrl+O", true},
        {form->MMFileExit, "Exit", "Alt+F4", true},
        {form->MMEditExtractAssets, "Extract Assets...", "Ctrl+E", false},
        {form->MMEditExtractSources, "Extract Sources...", "Ctrl+S", false},
        {form->MMHelpInfo, "Info...", "F1", true},
    };
    for (const Row& row : rows) {
      QCOMPARE(row.Action->text(), QString(row.Caption));
      QCOMPARE(row.Action->shortcut(), QKeySequence(row.Key));
      QCOMPARE(row.Action->isEnabled(), row.Enabled);
    }
    QStringList menus;
    for (QAction* menu : form->menuBar()->actions()) menus << menu->text();
    QCOMPARE(menus, QStringList({"File", "Edit", "Help"}));
  }

  void settingsRoundTrip() {
    // Written in the order the close writes, so the file comes back byte for byte.
    const std::string stored =
        "[GUI]\n"
        "Maximized=0\n"
        "Left=40\n"
        "Top=30\n"
        "Width=900\n"
        "Height=560\n"
        "ManifestLeftColumnWidth=350\n"
        "ManifestLeftRowHeight=150\n"
        "ManifestRightRowHeight=160\n"
        "\n"
        "[Filter]\n"
        "Text=Texture:\n"
        "Case-sensitive=1\n"
        "FullsAssetsOnly=1\n"
        "OriginalSorting=1\n"
        "\n"
        "[Audio]\n"
        "Loop=1\n"
        "\n"
        "[Texture]\n"
        "Stretch=1\n"
        "StrechProportional=0\n"
        "Center=1\n"
        "Transparency=0\n"
        "BackgroundColor=00FF0000\n"
        "\n"
        "[Directories]\n"
        "Extract=/srv/out\n"
        "Open=/srv/in\n";
    // The values differ from the defaults seen at a first start, so a key that is not read shows
    // up as a wrong widget.
    WriteText(SettingsFile(), stored);
    auto form = StartWindow();
    QVERIFY(!form->isMaximized());
    QCOMPARE(form->geometry().size(), QSize(900, 560));
    QCOMPARE(form->pos(), QPoint(40, 30));
    QCOMPARE(form->PanelListContainer->width(), 350);
    QCOMPARE(form->MManifestInfo->height(), 150);
    QCOMPARE(form->MAssetInfo->height(), 160);
    QCOMPARE(form->EditFilter->text(), QString("Texture:"));
    QCOMPARE(form->FilterText, QString("Texture:"));
    QVERIFY(form->CheckBoxCase->isChecked());
    QVERIFY(form->CheckBoxFullAssetsOnly->isChecked());
    QVERIFY(form->CheckBoxOriginalSorting->isChecked());
    QVERIFY(form->CheckBoxSoundLoop->isChecked());
    // Stretch=1 selects the second radio button, where the default 0 selects the first.
    QVERIFY(form->RadioButton2->isChecked());
    QVERIFY(!form->RadioButton1->isChecked());
    QVERIFY(!form->CheckBox1->isChecked());
    QVERIFY(form->CheckBox2->isChecked());
    QVERIFY(!form->CheckBox4->isChecked());
    QCOMPARE(form->BackgroundColor(), 0x00FF0000u);
    // The stored number has blue in its high byte and red in its low one: 00FF0000 is blue FF,
    // green 00, red 00, which is QColor(0, 0, 255).
    QCOMPARE(form->PanelColor->palette().color(QPalette::Window), QColor(0, 0, 255));
    QCOMPARE(form->ScrollBox1->viewport()->palette().color(QPalette::Window), QColor(0, 0, 255));
    QCOMPARE(form->ExtractDirectory, fs::path("/srv/out"));
    QVERIFY(form->close());
    // Covers reading and writing together: a key that is read but not written, or written in
    // another form, changes the text.
    QCOMPARE(QString::fromStdString(ReadText(SettingsFile())), QString::fromStdString(stored));
  }

  void storedValuesAreReadLikeTheProfileRoutines() {
    // Names without regard to case, blanks around values, trailing separators dropped, values
    // that are no integer giving the default.
    WriteText(SettingsFile(),
              "[gui]\n"
              "maximized = 0\n"
              "Width=abc\n"
              "ManifestLeftColumnWidth=1e3\n"
              "[FILTER]\n"
              "text =  Mesh \n"
              "Case-Sensitive=7\n"
              "[Directories]\n"
              "Extract=/srv/out/\n");
    auto form = StartWindow();
    QVERIFY(!form->isMaximized());
    // Width=abc is no integer, so the default of 883 applies. In the same way 1e3 is not taken as
    // 1000, and the column keeps its default of 300.
    QCOMPARE(form->width(), 883);
    QCOMPARE(form->PanelListContainer->width(), 300);
    QCOMPARE(form->FilterText, QString("Mesh"));
    // The stored 7 counts as on: anything but zero does.
    QVERIFY(form->CheckBoxCase->isChecked());
    QCOMPARE(form->ExtractDirectory, fs::path("/srv/out"));
    // Lines the program does not know stay where they are.
    WriteText(SettingsFile(), "; written by hand\n[GUI]\nExtra=5\n\n[Mine]\nKey=value\n");
    // The file was replaced while the window was open, so closing has to merge its values into
    // what is there now and not into what it read at the start.
    QVERIFY(form->close());
    const std::string written = ReadText(SettingsFile());
    // The existing GUI section is kept and extended: Maximized goes behind the unknown Extra line.
    QVERIFY(written.starts_with("; written by hand\n[GUI]\nExtra=5\nMaximized=0\n"));
    // Filter was missing from the new file, so it is added behind the last section, after a blank
    // line.
    QVERIFY(written.find("\n[Mine]\nKey=value\n\n[Filter]\n") != std::string::npos);
  }

  void closedMaximizedKeepsTheLastNormalBounds() {
    WriteText(SettingsFile(), "[GUI]\nMaximized=1\nLeft=12\nTop=14\nWidth=700\nHeight=500\n");
    auto form = StartWindow();
    QVERIFY(form->isMaximized());
    // Going back to normal size once shows that the stored 700 by 500 were kept although the
    // window started maximized.
    form->showNormal();
    QCoreApplication::processEvents();
    QCOMPARE(form->geometry().size(), QSize(700, 500));
    form->showMaximized();
    QCoreApplication::processEvents();
    QVERIFY(form->close());
    const std::string written = ReadText(SettingsFile());
    // Left to Height have to be the normal bounds, not those of the maximized window that was just
    // closed.
    QVERIFY(written.starts_with("[GUI]\nMaximized=1\nLeft=12\nTop=14\nWidth=700\nHeight=500\n"));
  }

  void nonHexBackgroundColourStopsTheShowReading() {
    // The file does not exist. It serves to show that the show step stops before it gets to the
    // command line.
    const std::string manifest = (Home() / "missing.manifest").string();
    // One value with letters beyond hex, one empty, and one of nine digits: 100000000 in hex is 2
    // to the power of 32, one more than 32 bits can hold.
    for (const char* value : {"zz", "", "100000000"}) {
      // init runs once for the whole test function, so each value needs its own clearing.
      fs::remove_all(AppFolder());
      WriteText(SettingsFile(), std::string("[Filter]\nCase-sensitive=1\n[Texture]\nCenter=1\nBackgroundColor=") +
                                    value + "\n");
      std::unique_ptr<TForm1> form;
      const auto boxes = BoxesDuring([&] { form = StartWindow(QString::fromStdString(manifest)); });
      QCOMPARE(boxes.size(), size_t(1));
      QCOMPARE(boxes[0].Title, QString("Error"));
      QCOMPARE(boxes[0].Text, QString("'%1' is not a valid integer value").arg(value));
      // What was read before the colour stays applied: the case box and CheckBox2, which Center=1
      // checks. The colour itself keeps its default of 0.
      QVERIFY(form->CheckBoxCase->isChecked());
      QVERIFY(form->CheckBox2->isChecked());
      QCOMPARE(form->BackgroundColor(), 0u);
      // The command-line manifest is not opened.
      QVERIFY(!form->State.IsOpen());
      QVERIFY(form->State.ManifestFileName.empty());
      QVERIFY(!form->IsBusy());
      QVERIFY(form->close());
    }
  }

  void busyStateGuardsTheCommands() {
    auto form = StartWindow();
    // Sets what the selection allows. The action shows it at once here because the window is idle.
    form->SetExtractAssetsEnabled(true);
    QVERIFY(form->MMEditExtractAssets->isEnabled());
    QVERIFY(!form->MMEditExtractSources->isEnabled());

    // Busy nests: two entries need two exits, so a command can call another that enters busy as
    // well. The first LeaveBusy below leaves the window busy and its panel disabled.
    form->EnterBusy();
    form->EnterBusy();
    QVERIFY(!form->PanelClient->isEnabled());
    QVERIFY(!form->MMFileOpen->isEnabled());
    QVERIFY(!form->MMEditExtractAssets->isEnabled());
    // What the selection allows while busy shows once the window is idle again.
    form->SetExtractSourcesEnabled(true);
    QVERIFY(!form->MMEditExtractSources->isEnabled());
    // The info command is not blocked by the busy state.
    QVERIFY(form->MMHelpInfo->isEnabled());
    form->LeaveBusy();
    QVERIFY(form->IsBusy());
    QVERIFY(!form->PanelClient->isEnabled());

    // Closing is refused without a message while busy.
    const auto boxes = BoxesDuring([&] { QVERIFY(!form->close()); });
    QVERIFY(boxes.empty());
    QVERIFY(form->isVisible());
    // A refused close must not have begun its work: the settings are still unwritten.
    QVERIFY(!fs::exists(SettingsFile()));

    form->LeaveBusy();
    QVERIFY(!form->IsBusy());
    QVERIFY(form->PanelClient->isEnabled());
    QVERIFY(form->MMFileOpen->isEnabled());
    // This was allowed before the busy state and is restored; the sources command, allowed while
    // busy, takes effect just now.
    QVERIFY(form->MMEditExtractAssets->isEnabled());
    QVERIFY(form->MMEditExtractSources->isEnabled());
    QVERIFY(form->close());
    QVERIFY(fs::exists(SettingsFile()));
  }

  void closingRemovesThePreviewFile() {
    auto form = StartWindow();
    // Copied, so that the path can still be checked once the window has closed.
    const fs::path preview = form->PreviewFileName;
    QCOMPARE(preview.parent_path(), TempFolder());
    // The number is 0 because no other window holds a preview file in the cleared folder.
    QVERIFY(preview.filename().string().ends_with("_0.temp"));
    QVERIFY(fs::exists(preview));
    QCOMPARE(fs::file_size(preview), uintmax_t(0));
    // This build embeds no decoder: none is written.
    QCOMPARE(form->EALayer3FileName, TempFolder() / "EALayer3");
    QCOMPARE(form->LibMpg123FileName, TempFolder() / "libmpg123.so.0");
    QVERIFY(!fs::exists(form->EALayer3FileName));
    QVERIFY(!fs::exists(form->LibMpg123FileName));
    QVERIFY(form->close());
    QVERIFY(!fs::exists(preview));
    QVERIFY(fs::exists(SettingsFile()));
  }

  void settingsThatCannotBeWrittenAreReportedAndTheWindowCloses() {
    fs::create_directories(SettingsFile());  // a folder where the file should be
    // Started without BoxesDuring on purpose of the check: the folder in the file's place may not
    // raise a box at the start, as nothing would close it. The report belongs to the close.
    auto form = StartWindow();
    const fs::path preview = form->PreviewFileName;
    bool closed = false;
    const auto boxes = BoxesDuring([&] { closed = form->close(); });
    QVERIFY(closed);
    QCOMPARE(boxes.size(), size_t(1));
    QVERIFY(boxes[0].Text.startsWith(QString("Cannot create file \"%1\".").arg(SettingsFile().c_str())));
    // The failed save must not cut the closing short: the preview file is deleted all the same.
    QVERIFY(!fs::exists(preview));
  }

  // A write that fails part-way (here: a file size limit of 64 bytes) leaves the old file.
  void settingsWriteThatFailsKeepsTheOldFile() {
    const std::string old =
        "[GUI]\nMaximized=1\n\n[Filter]\nText=Texture\n\n[Directories]\nExtract=/data/out\nOpen=/data/in\n";
    WriteText(SettingsFile(), old);
    auto form = StartWindow();
    // Going over the file size limit raises SIGXFSZ, which ends the process by default. Ignored,
    // it lets the write fail with an error that the program can report.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    // Just the soft limit is lowered. The hard limit stays, because an ordinary process couldn't
    // raise it again afterwards.
    const rlimit small{64, limit.rlim_max};
    setrlimit(RLIMIT_FSIZE, &small);
    const auto boxes = BoxesDuring([&] { QVERIFY(form->close()); });
    // The limit holds for all files the process writes, so it is lifted before anything else
    // happens. A failed check inside the lambda leaves the lambda alone, so this line is still
    // reached.
    setrlimit(RLIMIT_FSIZE, &limit);
    QCOMPARE(boxes.size(), size_t(1));
    // The old text is 88 bytes long, more than the limit, so it can't be the result of a rewrite
    // under the limit either.
    QCOMPARE(ReadText(SettingsFile()), old);
    // Whatever the failed write had begun must be gone too; the settings file and the Temp folder
    // are all that may remain.
    for (const auto& entry : fs::directory_iterator(AppFolder()))
      QVERIFY2(entry.path().filename() == "Options.ini" || entry.path().filename() == "Temp", entry.path().c_str());
  }

  // Closing writes the settings file once, not once per key: each write replaces the file.
  void closingReplacesTheSettingsFileOnce() {
    auto form = StartWindow();
    // inotify can watch only a folder that exists.
    fs::create_directories(AppFolder());
    // Non-blocking, so the read loop below ends with an error once the events are used up instead
    // of waiting for more.
    const int watch = inotify_init1(IN_NONBLOCK);
    QVERIFY(inotify_add_watch(watch, AppFolder().c_str(), IN_MOVED_TO | IN_CLOSE_WRITE) >= 0);
    QVERIFY(form->close());
    int replaced = 0;
    // The buffer is read as inotify_event records, so it needs their alignment.
    alignas(inotify_event) char buffer[16384];
    for (ssize_t n; (n = read(watch, buffer, sizeof buffer)) > 0;)
      for (char* at = buffer; at < buffer + n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(at);
        // A rename onto a name arrives as IN_MOVED_TO, which is how a finished file replaces the
        // old one. Other files in the folder are passed over, and an event without a name has len
        // 0.
        if ((event->mask & IN_MOVED_TO) && event->len && std::string(event->name) == "Options.ini") ++replaced;
        // Records vary in size: a fixed part, then len bytes of name including its padding.
        at += sizeof(inotify_event) + event->len;
      }
    ::close(watch);
    // With one replacement per key this would be well above 1; 0 would mean that the file was not
    // replaced by renaming.
    QCOMPARE(replaced, 1);
  }

  void progressBarFollowsLongWalksInThousandths() {
    auto form = StartWindow();
    QProgressBar* bar = form->ProgressBar1;
    // 2500 is more than 1000, so several steps fall into one thousandth and the bar does not move
    // with each of them.
    form->ProgressStart(2500, "Opening Manifest:");
    for (int i = 0; i < 1250; ++i) form->ProgressStep();
    QCOMPARE(bar->value(), 1250);  // 500 of 1000
    // Step 1251 is 1251 * 1000 / 2500 = 500.4, cut to 500, the same thousandth as step 1250.
    form->ProgressStep();
    QCOMPARE(bar->value(), 1250);  // still 500 of 1000: not repainted
    form->ProgressPause();
    QCOMPARE(bar->value(), 1251);  // the question shows where the walk stands
    form->ProgressContinue();
    // The loop makes the remaining 1249 steps; the last one has to bring the bar exactly to its
    // end.
    for (int i = 1251; i < 2500; ++i) form->ProgressStep();
    QCOMPARE(bar->value(), 2500);
    form->ProgressStep();  // a step past the end stays at the end
    QCOMPARE(bar->value(), 2500);
    form->ProgressEnd();
  }

  void progressStatesAndBar() {
    auto form = StartWindow();
    QProgressBar* bar = form->ProgressBar1;

    form->ProgressStart(4, "Extracting Assets:");
    QVERIFY(bar->isVisible());
    QCOMPARE(form->StatusBar1->currentMessage(), QString("Extracting Assets:"));
    // A menu entry under the mouse sends its (empty) status tip; the status text stays.
    QStatusTipEvent tip{QString()};
    // Qt's main window shows status tips in its status bar, and an empty tip would clear the
    // running command's text.
    QCoreApplication::sendEvent(form.get(), &tip);
    QCOMPARE(form->StatusBar1->currentMessage(), QString("Extracting Assets:"));
    QCOMPARE(bar->value(), 0);
    QCOMPARE(bar->maximum(), 4);
    QVERIFY(form->ProgressState() == TForm1::TProgressState::Normal);
    form->ProgressStep();
    form->ProgressStep();
    QCOMPARE(bar->value(), 2);

    form->ProgressPause();
    QVERIFY(form->ProgressState() == TForm1::TProgressState::Paused);
    QCOMPARE(bar->value(), 2);
    // The colours are compared with each other and not with fixed values: paused, normal and error
    // just have to differ.
    const QColor paused = bar->palette().color(QPalette::Highlight);
    form->ProgressContinue();
    QVERIFY(form->ProgressState() == TForm1::TProgressState::Normal);
    QCOMPARE(bar->value(), 2);
    const QColor normal = bar->palette().color(QPalette::Highlight);
    QVERIFY(paused != normal);

    // The error state shows while the box is open; then the display is idle.
    bool errorShown = false;
    QColor error;
    const auto boxes = BoxesDuring(
        [&] { form->ProgressError(std::make_exception_ptr(velquin::ReadError())); },
        [&] {
          // Runs while the error box is open. Afterwards the display is idle and the error state
          // can't be seen any more.
          errorShown = form->ProgressState() == TForm1::TProgressState::Error && bar->isVisible();
          error = bar->palette().color(QPalette::Highlight);
        });
    QCOMPARE(boxes.size(), size_t(1));
    QCOMPARE(boxes[0].Text, QString("Stream read error"));
    QVERIFY(errorShown);
    QVERIFY(error != normal && error != paused);
    // ProgressError ends the display by itself; no ProgressEnd follows.
    QVERIFY(!bar->isVisible());
    QVERIFY(form->StatusBar1->currentMessage().isEmpty());
    QVERIFY(form->ProgressState() == TForm1::TProgressState::Normal);

    // No steps: an empty bar (not the busy animation of a zero range) until the end.
    form->ProgressStart(0, "Setting Filter:");
    QCOMPARE(bar->value(), bar->minimum());
    QVERIFY(bar->maximum() > bar->minimum());
    // Pausing writes the exact position into the bar; with no steps this must not move it off the
    // minimum.
    form->ProgressPause();
    QCOMPARE(bar->value(), bar->minimum());
    form->ProgressContinue();
    form->ProgressEnd();
    QVERIFY(!bar->isVisible());
    QVERIFY(form->StatusBar1->currentMessage().isEmpty());

    // An error before any start reports and leaves the display idle.
    const auto early = BoxesDuring([&] { form->ProgressError(std::make_exception_ptr(velquin::ReadError())); });
    QCOMPARE(early.size(), size_t(1));
    QVERIFY(!bar->isVisible());
    QVERIFY(form->StatusBar1->currentMessage().isEmpty());
  }

  void barPlacementFollowsTheStatusText() {
    auto form = StartWindow();
    const QStatusBar* status = form->StatusBar1;
    // The expected positions are computed from the status bar's own font, so they hold for
    // whatever font the platform provides.
    const QFontMetrics metrics(status->font());
    // A longer text moves the bar's left edge right and shortens the bar by as much.
    const auto widthOf = [&](const char* text) { return metrics.horizontalAdvance(text); };
    form->ProgressStart(10, "Setting Filter:");
    // The baseline: the other texts are checked by how far they move the bar from here, which
    // leaves the exact gap after the text open.
    const QRect first = form->ProgressBar1->geometry();
    form->ProgressEnd();
    for (const char* text : {"Setting Filter:", "Opening Manifest:", "Extracting Assets:", "Extracting Sources:"}) {
      form->ProgressStart(10, text);
      const QRect bar = form->ProgressBar1->geometry();
      // After the text, 13 high, 4 below the status bar's top, ending 18 before its end.
      QVERIFY(bar.left() > 6 + widthOf(text));
      // A text that is 20 pixels wider than the first one has to put the left edge 20 pixels
      // further right.
      QCOMPARE(bar.left() - first.left(), widthOf(text) - widthOf("Setting Filter:"));
      QCOMPARE(bar.top(), 4);
      QCOMPARE(bar.height(), 13);
      // Left plus width is used because QRect::right() gives one pixel less.
      QCOMPARE(bar.left() + bar.width(), status->width() - 18);
      form->ProgressEnd();
    }
    // Anchored: a wider window widens the bar, the left edge stays.
    form->ProgressStart(10, "Opening Manifest:");
    const int left = form->ProgressBar1->x();
    // A maximized window is brought back to normal first, so that the new size can take effect.
    form->showNormal();
    form->resize(1000, 600);
    QCoreApplication::processEvents();
    QCOMPARE(form->ProgressBar1->x(), left);
    QCOMPARE(form->ProgressBar1->x() + form->ProgressBar1->width(), status->width() - 18);
    form->ProgressEnd();
  }

  void closeWhileCommandRunsIsRefused() {
    auto form = StartWindow();
    form->EnterBusy();
    form->ProgressStart(3, "Extracting Sources:");
    // Queued now and run by the loop below, so the exit arrives in the middle of the command, as a
    // click by the user would.
    QTimer::singleShot(0, form.get(), [&] { form->MMFileExitClick(); });
    for (int i = 0; i < 3; ++i) {
      // The pause lets the queued exit run and keeps the following Pump from being throttled.
      QTest::qWait(20);
      form->Pump();
      form->ProgressStep();
    }
    QVERIFY(form->isVisible());
    QCOMPARE(form->ProgressBar1->value(), 3);
    form->ProgressEnd();
    form->LeaveBusy();
    // The same call that was refused while busy now closes the window.
    form->MMFileExitClick();
    QVERIFY(!form->isVisible());
  }

  void pumpIsThrottled() {
    auto form = StartWindow();
    int ran = 0;
    // Puts enough time between the start of the window and the first Pump, which would otherwise
    // fall under the throttle.
    QTest::qWait(20);
    QTimer::singleShot(0, [&] { ++ran; });
    form->Pump();
    QCOMPARE(ran, 1);
    QTimer::singleShot(0, [&] { ++ran; });
    // Comes directly after the first Pump and so returns without running events: the second timer
    // is due but has not fired, and the count stays at 1.
    form->Pump();
    QCOMPARE(ran, 1);
    // The held-back event is not lost; the next turn of the event loop delivers it.
    QTest::qWait(20);
    QCOMPARE(ran, 2);
  }

  void ctrlASelectsTheWholeMemoText() {
    auto form = StartWindow();
    for (QPlainTextEdit* memo : {form->MManifestInfo, form->MAssetInfo}) {
      memo->setPlainText("File: a.manifest\nVersion: 7");
      memo->setFocus();
      QTest::keyClick(memo, Qt::Key_A, Qt::ControlModifier);
      // Qt gives the line break inside a selected text as U+2029, the paragraph separator, and not
      // as a newline.
      QCOMPARE(memo->textCursor().selectedText(), QString("File: a.manifest\u2029Version: 7"));
    }
  }

  void enterInTheFilterEditAppliesAChangedText() {
    auto form = StartWindow();
    int returns = 0;
    // Counts the edit's own signal, which shows whether the key got past the window's handling.
    connect(form->EditFilter, &QLineEdit::returnPressed, [&] { ++returns; });
    form->EditFilter->setFocus();
    form->EditFilter->setText("Texture");
    // Three characters from index 2 of Texture are xtu. Applying the filter must leave this
    // selection and the focus as they are.
    form->EditFilter->setSelection(2, 3);
    QTest::keyClick(form->EditFilter, Qt::Key_Return);
    QCOMPARE(form->FilterText, QString("Texture"));
    QVERIFY(form->EditFilter->hasFocus());
    QCOMPARE(form->EditFilter->selectionStart(), 2);
    QCOMPARE(form->EditFilter->selectedText(), QString("xtu"));

    // Typing alone applies nothing; Enter with any modifier does, case counts.
    form->EditFilter->setText("TEXTURE");
    QCOMPARE(form->FilterText, QString("Texture"));
    // Key_Enter is the key on the number pad, a different code from Key_Return; both have to work.
    QTest::keyClick(form->EditFilter, Qt::Key_Enter, Qt::ShiftModifier);
    QCOMPARE(form->FilterText, QString("TEXTURE"));
    // The key ends here, changed text or not.
    QTest::keyClick(form->EditFilter, Qt::Key_Return);
    // Three keys were pressed, the last with unchanged text, and none of them reached the edit's
    // own handling.
    QCOMPARE(returns, 0);

    QVERIFY(form->close());
    QVERIFY(ReadText(SettingsFile()).find("Text=TEXTURE\n") != std::string::npos);
  }

  void typedButUnappliedFilterIsNotSaved() {
    auto form = StartWindow();
    form->EditFilter->setFocus();
    form->EditFilter->setText("Audio");
    QTest::keyClick(form->EditFilter, Qt::Key_Return);
    // Setting the text without Enter leaves FilterText at Audio, and it is FilterText that the
    // close saves.
    form->EditFilter->setText("Mesh");
    QVERIFY(form->close());
    QVERIFY(ReadText(SettingsFile()).find("Text=Audio\n") != std::string::npos);
  }

  void splittersKeepTheirMinimumsWhenTheWindowShrinks() {
    WriteText(SettingsFile(),
              "[GUI]\nMaximized=0\nWidth=1000\nHeight=700\nManifestLeftColumnWidth=600\n"
              "ManifestLeftRowHeight=450\nManifestRightRowHeight=450\n");
    auto form = StartWindow();
    QCOMPARE(form->PanelListContainer->width(), 600);
    QCOMPARE(form->MManifestInfo->height(), 450);
    // Smaller than the minimum in both directions, so the window stops at 635 by 474, and the
    // stored panes of 600 and 450 no longer fit beside their neighbours.
    form->resize(300, 200);
    QCoreApplication::processEvents();
    QCOMPARE(form->size(), QSize(635, 474));
    // Index 1 is the second pane of a splitter, the one that would be squeezed out if the first
    // kept its size.
    const auto farPane = [](QSplitter* splitter) { return splitter->sizes().at(1); };
    QVERIFY(farPane(form->Splitter1) >= 300);
    QVERIFY(farPane(form->Splitter2) >= 119);
    QVERIFY(farPane(form->Splitter3) >= 119);
    QVERIFY(form->PanelListContainer->width() >= 300);
    QVERIFY(form->MManifestInfo->height() >= 119);
    // The two panes and the handle fill the panel exactly: nothing overlaps and nothing is cut
    // off.
    QCOMPARE(form->PanelListContainer->width() + form->Splitter1->handleWidth() + farPane(form->Splitter1),
             form->PanelManifest->width());
  }

  void errorBoxShowsTheTrimmedMessageAsPlainText() {
    auto form = StartWindow();
    const auto boxes = BoxesDuring([&] {
      // Three reports but two boxes: blanks and line ends around the message are trimmed, an empty
      // message still gets its box, and an abort is shown to nobody.
      form->ReportException(std::make_exception_ptr(velquin::Error("EReadError", "\r\n \t<b>Stream</b> read error \n")));
      form->ReportException(std::make_exception_ptr(std::runtime_error("")));
      form->ReportException(std::make_exception_ptr(velquin::EAbort()));
    });
    QCOMPARE(boxes.size(), size_t(2));
    QCOMPARE(boxes[0].Title, QString("Error"));
    QCOMPARE(boxes[0].Text, QString("<b>Stream</b> read error"));
    QCOMPARE(boxes[0].Icon, QMessageBox::Critical);
    QCOMPARE(boxes[0].Format, Qt::PlainText);
    QCOMPARE(boxes[1].Text, QString());
  }

  void logHoldsTheLastReport() {
    auto form = StartWindow();
    const auto boxes = BoxesDuring([&] {
      // The order matters: the abort comes second, so the log shows whether a report that opens no
      // box still replaces the one before.
      form->ReportException(std::make_exception_ptr(velquin::Error("EFOpenError", "first")));
      form->ReportException(std::make_exception_ptr(velquin::EAbort()));
    });
    QCOMPARE(boxes.size(), size_t(1));
    // The abort is not shown, but it is logged, and it replaced the first report.
    const std::string log = ReadText(form->LogFileName);
    QVERIFY(log.find("\r\n\r\nEAbort\r\nOperation aborted\r\n\r\n") != std::string::npos);
    QVERIFY(log.find("first") == std::string::npos);
  }

  void logTextForm() {
    // A fixed time makes the first line of the log text predictable.
    const QDateTime time(QDate(2026, 3, 4), QTime(5, 6, 7));
    // Unlike the box, the log keeps the blanks around the message, and a lone line feed within it
    // becomes CR LF. No frames follow for this exception, so the text ends in a bare line end.
    QCOMPARE(QString::fromStdString(ExceptionLogText(std::make_exception_ptr(std::runtime_error(" two\nlines ")), time)),
             QString("2026-03-04 05:06:07\r\n"
                     "\r\n"
                     "std::runtime_error\r\n"
                     " two\r\nlines \r\n"
                     "\r\n"
                     "\r\n"));
    const auto io = Raised([] { throw velquin::EInOutError("Unable to create directory", 13); });
    const std::string text = ExceptionLogText(io, time);
    // The error code 13 has a line of its own between the class name and the message.
    const std::string head = "2026-03-04 05:06:07\r\n\r\nEInOutError\r\n13\r\nUnable to create directory\r\n\r\n";
    QCOMPARE(QString::fromStdString(text.substr(0, head.size())), QString::fromStdString(head));
    // The stack trace: one frame a line, each ended by CR LF, naming the raising function.
    const std::string trace = text.substr(head.size());
    QVERIFY(trace.size() > 2 && trace.ends_with("\r\n"));
    // RunShellTest is on the call stack of each test here, so its name has to appear in the trace,
    // which needs function names that can be looked up at run time.
    QVERIFY(trace.find("shelltest::RunShellTest") != std::string::npos);
    for (size_t i = trace.find('\n'); i != std::string::npos; i = trace.find('\n', i + 1)) QCOMPARE(trace[i - 1], '\r');
    // Another class name carries no code line.
    const std::string read = ExceptionLogText(std::make_exception_ptr(velquin::ReadError()), time);
    QVERIFY(read.starts_with("2026-03-04 05:06:07\r\n\r\nEReadError\r\nStream read error\r\n\r\n"));
  }

  void logIsWrittenOnlyWhileTrackingIsOn() {
    velquin::test::TempDir folder;
    const fs::path log = folder / "Log.txt";
    // The switch is global. The test turns it on again itself, and the same call then has to write
    // the file.
    SetExceptionTracking(false);
    LogException(std::make_exception_ptr(velquin::ReadError()), log);
    QVERIFY(!fs::exists(log));
    SetExceptionTracking(true);
    LogException(std::make_exception_ptr(velquin::ReadError()), log);
    QVERIFY(fs::exists(log));
  }

  void unwritableLogStillShowsTheBox() {
    auto form = StartWindow();
    // A folder can't be opened for writing as a file, so writing the log fails. The user still has
    // to get the original message, and no second box about the log.
    fs::remove_all(TempFolder());
    fs::create_directories(form->LogFileName);  // a folder where the log should be
    const auto boxes = BoxesDuring(
        [&] { form->ReportException(std::make_exception_ptr(velquin::Error("EFOpenError", "Cannot open file"))); });
    QCOMPARE(boxes.size(), size_t(1));
    QCOMPARE(boxes[0].Text, QString("Cannot open file"));
    fs::remove_all(form->LogFileName);
  }

  void startFailureIsReportedAndTheWindowStaysUsable() {
    // A file where the program's folder should be.
    WriteText(Home() / "Documents" / "Velquin", "not a folder");
    std::unique_ptr<TForm1> form;
    // The folder can't be created because a file has its name. The start reports this once and
    // goes on to show the window.
    const auto boxes = BoxesDuring([&] { form = StartWindow(); });
    QCOMPARE(boxes.size(), size_t(1));
    QCOMPARE(boxes[0].Text, QString("Unable to create directory"));
    // An empty name is the sign that there is no preview file; the window has to be idle and
    // usable without one.
    QVERIFY(form->PreviewFileName.empty());
    QVERIFY(!form->IsBusy());
    QVERIFY(form->MMFileOpen->isEnabled());
    // Closing reports that the folder cannot be made, writes nothing elsewhere and closes.
    const auto closing = BoxesDuring([&] { QVERIFY(form->close()); });
    QCOMPARE(closing.size(), size_t(1));
    // The relative name means the current folder, where a save would land if the missing program
    // folder were taken as an empty path.
    QVERIFY(!fs::exists("Options.ini"));
    // Takes the blocking file away, so the path is free for a real folder again.
    fs::remove(Home() / "Documents" / "Velquin");
  }

  // Not a check: saves the real window at its designed size for a look (the README's developer
  // notes give the command).
  void designedSizeScreenshot() {
    const QString target = qEnvironmentVariable("VELQUIN_SCREENSHOT");
    if (target.isEmpty()) QSKIP("VELQUIN_SCREENSHOT names the PNG file to write");
    // No width or height is given, so the window opens at its designed size.
    WriteText(SettingsFile(), "[GUI]\nMaximized=0\nLeft=0\nTop=0\n");
    auto form = StartWindow(qEnvironmentVariable("VELQUIN_SCREENSHOT_MANIFEST"));
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    if (form->ListBox1->count() > 0) form->ListBox1->setCurrentRow(0);
    // Gives the selection and the painting a second to finish before the picture is taken.
    QTest::qWait(1000);
    QVERIFY(form->screen()->grabWindow(form->winId()).save(target, "PNG"));
  }

  // At the smallest window, with the manifest pane as tall as it may be, every control of the
  // filter panel shows whole; the list gives way (the README's developer notes give the
  // command for a screenshot of it).
  void filterPanelStaysWholeAtTheMinimumSize() {
    WriteText(SettingsFile(),
              "[GUI]\nMaximized=0\nLeft=0\nTop=0\nWidth=300\nHeight=200\nManifestLeftRowHeight=2000\n");
    // The stored 300 by 200 is raised to the minimum size, and the stored row height of 2000 is
    // cut to what the window can spare. The variable for the manifest may be unset; the file name
    // is then empty.
    auto form = StartWindow(qEnvironmentVariable("VELQUIN_SCREENSHOT_MANIFEST"));
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    QCOMPARE(form->size(), QSize(635, 474));
    QCoreApplication::processEvents();
    const QString target = qEnvironmentVariable("VELQUIN_SCREENSHOT");
    if (!target.isEmpty()) QVERIFY(form->screen()->grabWindow(form->winId()).save(target, "PNG"));
    for (QWidget* control : std::initializer_list<QWidget*>{form->LabelFilter, form->EditFilter, form->CheckBoxCase,
                                                            form->CheckBoxFullAssetsOnly, form->CheckBoxOriginalSorting}) {
      QVERIFY2(control->isVisible(), qPrintable(control->objectName()));
      // Whole: inside its panel and tall enough for a line of its text.
      const QRect inPanel(control->mapTo(form->PanelFilter, QPoint(0, 0)), control->size());
      QVERIFY2(form->PanelFilter->rect().contains(inPanel), qPrintable(control->objectName()));
      QVERIFY2(control->height() >= control->fontMetrics().height(), qPrintable(control->objectName()));
    }
    QCOMPARE(form->PanelList->height(), 119);
    QCOMPARE(form->PanelFilter->geometry(), QRect(0, 0, form->PanelList->width(), 87));
    // The list gets what the filter panel leaves: 119 - 87 = 32 pixels.
    QCOMPARE(form->ListBox1->geometry(), QRect(0, 87, form->PanelList->width(), 119 - 87));
  }

  void infoDialogShowsTheVersionAndOpensLinks() {
    TUrlRecorder recorder;
    // With these handlers the links go to the recorder, so the test starts neither a mail program
    // nor a browser.
    QDesktopServices::setUrlHandler("mailto", &recorder, "Open");
    QDesktopServices::setUrlHandler("https", &recorder, "Open");
    auto form = StartWindow();
    bool checked = false;
    // Queued before the menu item is triggered, because the trigger returns only after the dialog
    // has closed.
    QTimer::singleShot(0, [&] {
      auto* dialog = qobject_cast<TInfoDialog*>(QApplication::activeModalWidget());
      QVERIFY(dialog);
      QCOMPARE(dialog->windowTitle(), QString("Info"));
      QCOMPARE(dialog->TitleLabel()->text(), QString(VELQUIN_PRODUCT_NAME " " VELQUIN_PRODUCT_VERSION));
      const QString text = dialog->TextLabel()->text();
      QVERIFY(text.contains(QString("<a href=\"mailto:%1\">%1</a>").arg(VELQUIN_EMAIL_ADDRESS)));
      QVERIFY(text.contains(QString("<a href=\"%1\">%1</a>").arg(VELQUIN_WEB_PAGE_ADDRESS)));
      QVERIFY(text.endsWith(QString(VELQUIN_LEGAL_COPYRIGHT).toHtmlEscaped()));
      // The signal is sent directly, which saves finding the link's place in the text. The dialog
      // has to stay open after it.
      emit dialog->TextLabel()->linkActivated(QString("mailto:") + VELQUIN_EMAIL_ADDRESS);
      QVERIFY(dialog->isVisible());
      checked = true;
      dialog->accept();
    });
    form->MMHelpInfo->trigger();
    // The flag is set after the checks in the lambda, so it also shows that the lambda ran that
    // far.
    QVERIFY(checked);
    QCOMPARE(recorder.Urls, QList<QUrl>({QUrl(QString("mailto:") + VELQUIN_EMAIL_ADDRESS)}));
    // The recorder is a local object, so both handlers are removed before it goes.
    QDesktopServices::unsetUrlHandler("mailto");
    QDesktopServices::unsetUrlHandler("https");
  }
};

int main(int argc, char** argv) { return RunShellTest<ShellWindowTest>(argc, argv); }

#include "ShellWindowTest.moc"
