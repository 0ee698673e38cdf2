// Program entry: the application, the main window and the message loop.

#include <QApplication>

#include "ConverterFiles.h"
#include "ExceptionHandler.h"
#include "Unit_Velquin.h"

int main(int argc, char** argv) {
  // A file size limit then fails a write like a full disk instead of ending the program.
  velquin::IgnoreFileSizeLimitSignal();
  QApplication app(argc, argv);
  QApplication::setApplicationName("Velquin");
  QGuiApplication::setDesktopFileName("velquin");
  // Every handled failure goes to the error log from the start.
  SetExceptionTracking(true);
  // The first argument names a manifest to open; further arguments are ignored.
  const QStringList arguments = QApplication::arguments();
  TForm1 window(arguments.size() > 1 ? arguments.at(1) : QString());
  window.show();
  const int result = QApplication::exec();
  SetExceptionTracking(false);
  return result;
}
