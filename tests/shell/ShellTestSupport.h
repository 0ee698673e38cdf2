#pragma once
// Shared pieces of the window frame's tests: a per-test home folder, starting and closing the
// real window, and catching the modal boxes a command opens.

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QSignalBlocker>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include "StreamBuilder.h"
#include "TempDir.h"
#include "Unit_Velquin.h"

namespace shelltest {

namespace fs = std::filesystem;

// What a modal message box showed.
struct TShownBox {
  QString Title;
  QString Text;
  QMessageBox::Icon Icon = QMessageBox::NoIcon;
  Qt::TextFormat Format = Qt::AutoText;
};

// Runs `action`, closing every message box it opens; `whileOpen` runs while each box is open.
inline std::vector<TShownBox> BoxesDuring(const std::function<void()>& action,
                                          const std::function<void()>& whileOpen = {}) {
  std::vector<TShownBox> boxes;
  QTimer timer;
  timer.setInterval(5);
  QObject::connect(&timer, &QTimer::timeout, [&] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      boxes.push_back({box->windowTitle(), box->text(), box->icon(), box->textFormat()});
      if (whileOpen) whileOpen();
      box->accept();
    }
  });
  timer.start();
  action();
  timer.stop();
  return boxes;
}

// The button of a message box with this caption (with its "&"), or null.
inline QAbstractButton* ButtonCaptioned(QMessageBox* box, const QString& caption) {
  for (QAbstractButton* button : box->buttons())
    if (button->text() == caption) return button;
  return nullptr;
}

// Runs `action`, which opens a file dialog, and picks `file` in it.
inline void PickInFileDialog(const std::function<void()>& action, const fs::path& file) {
  QTimer timer;
  timer.setInterval(5);
  QObject::connect(&timer, &QTimer::timeout, [&] {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      auto* dialog = qobject_cast<QFileDialog*>(widget);
      if (!dialog || !dialog->isVisible()) continue;
      // Typed into the name field, as a user does.
      dialog->setDirectory(QString::fromStdString(file.parent_path().string()));
      dialog->findChild<QLineEdit*>("fileNameEdit")->setText(QString::fromStdString(file.filename().string()));
      static_cast<QDialog*>(dialog)->accept();
    }
  });
  timer.start();
  action();
  timer.stop();
}

inline std::string ReadText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

inline void WriteText(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
}

// HOME of the test process; the program's folder is Documents/Velquin under it.
inline fs::path Home() { return fs::path(qgetenv("HOME").toStdString()); }
inline fs::path AppFolder() { return Home() / "Documents" / "Velquin"; }
inline fs::path TempFolder() { return AppFolder() / "Temp"; }
inline fs::path SettingsFile() { return AppFolder() / "Options.ini"; }

// Creates the window as the program does, shows it and lets its show step run.
inline std::unique_ptr<TForm1> StartWindow(const QString& commandLineFile = {}) {
  auto form = std::make_unique<TForm1>(commandLineFile);
  form->show();
  QCoreApplication::processEvents();
  QCoreApplication::processEvents();
  return form;
}

// What an extraction command showed when it ran through the window's keys.
struct TExtractDialogs {
  QString FolderTitle;
  QString Question;  // the last overwrite question
  bool BusyInDialog = false;
  bool PausedInQuestion = false;
};

// Presses Ctrl+`key` on the asset list, chooses `folder` in the folder dialog and answers every
// overwrite question with the button captioned `answer` (with its "&").
inline TExtractDialogs ExtractThroughKeys(TForm1& form, Qt::Key key, const fs::path& folder, const QString& answer) {
  TExtractDialogs shown;
  QTimer timer;
  timer.setInterval(5);
  QObject::connect(&timer, &QTimer::timeout, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
      shown.FolderTitle = dialog->windowTitle();
      shown.BusyInDialog = form.IsBusy();
      dialog->setDirectory(QString::fromStdString(folder.string()));
      static_cast<QDialog*>(dialog)->accept();
    } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
      shown.Question = box->text();
      shown.PausedInQuestion = form.ProgressState() == TForm1::TProgressState::Paused;
      ButtonCaptioned(box, answer)->click();
    }
  });
  timer.start();
  QTest::keyClick(form.ListBox1, key, Qt::ControlModifier);
  timer.stop();
  return shown;
}

// Writes `layout` as <folder>/stream.manifest and opens it in `form`; the boxes the opening showed.
inline std::vector<TShownBox> OpenStream(TForm1& form, const fs::path& folder, const velquin::test::StreamSpec& layout) {
  const fs::path file = folder / "stream.manifest";
  velquin::test::WriteStream(file, layout);
  return BoxesDuring([&] { form.OpenManifest(file); });
}

// Selects the rows with these texts, as a click (one) or a control-click run (several) leaves
// the list, then runs the list's click handling once.
inline void SelectRows(TForm1& form, const QStringList& texts) {
  {
    const QSignalBlocker quiet(form.ListBox1);
    form.ListBox1->clearSelection();
    for (const QString& text : texts) {
      const auto found = form.ListBox1->findItems(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
      QVERIFY2(!found.isEmpty(), qPrintable(text));
      found.first()->setSelected(true);
    }
  }
  form.ListBox1Click();
}

// Points HOME and the XDG folders at a fresh folder, uses the offscreen platform when none is
// set, and runs the test object.
template <typename TTest>
int RunShellTest(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  velquin::test::TempDir home;
  const fs::path runtime = home / "runtime";
  fs::create_directories(runtime);
  fs::permissions(runtime, fs::perms::owner_all);
  qputenv("HOME", home.Path().c_str());
  qputenv("XDG_CONFIG_HOME", (home / "config").c_str());
  qputenv("XDG_DATA_HOME", (home / "data").c_str());
  qputenv("XDG_CACHE_HOME", (home / "cache").c_str());
  qputenv("XDG_RUNTIME_DIR", runtime.c_str());
  QApplication app(argc, argv);
  TTest test;
  return QTest::qExec(&test, argc, argv);
}

}  // namespace shelltest
