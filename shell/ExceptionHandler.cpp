/*
 * Turns a caught exception into log text and an error box. Both paths first go through Describe,
 * which reduces the exception to class name, message, stack trace and error code, so they report
 * the same facts. The log is written only while the tracking flag is on and a path is given; the
 * box ignores that flag and stays away only for EAbort.
 */
#include "ExceptionHandler.h"

#include <QDateTime>
#include <QMessageBox>
#include <QString>

#include <span>

#include "ConverterFiles.h"
#include "Errors.h"

namespace {

bool GTracking = false;

struct TReport {
  std::string ClassName;
  std::string Message;
  std::string StackTrace;
  int ErrorCode = 0;
};

// Rethrows the exception to learn its type, so the pointer must not be null. Only velquin errors
// bring a stack trace; for others it stays empty.
TReport Describe(std::exception_ptr error) {
  TReport report;
  try {
    std::rethrow_exception(error);
  } catch (const velquin::Error& e) {
    report.ClassName = e.ClassName();
    report.Message = e.what();
    report.StackTrace = e.StackTrace();
    if (const auto* io = dynamic_cast<const velquin::EInOutError*>(&e)) report.ErrorCode = io->ErrorCode();
  } catch (const std::exception& e) {
    report.ClassName = velquin::ExceptionClassName(e);
    report.Message = e.what();
  } catch (...) {
    report.ClassName = "Exception";
    report.Message = "Unknown error";
  }
  return report;
}

// Expects lines that end in a bare LF: a CR goes before each one, even where a CR already stands.
std::string WithCrlf(const std::string& text) {
  std::string out;
  // Leaves room for one added CR per 32 characters, so 3200 characters reserve 3300.
  out.reserve(text.size() + text.size() / 32);
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// Delphi-style Trim: blanks and control characters (every code up to U+0020) at both ends.
QString TrimmedMessage(const std::string& message) {
  const QString text = QString::fromStdString(message);
  qsizetype first = 0, last = text.size();
  while (first < last && text[first].unicode() <= 0x20) ++first;
  while (last > first && text[last - 1].unicode() <= 0x20) --last;
  return text.mid(first, last - first);
}

}  // namespace

void SetExceptionTracking(bool on) { GTracking = on; }
bool ExceptionTracking() { return GTracking; }

std::string ExceptionLogText(std::exception_ptr error, const QDateTime& time) {
  const TReport report = Describe(error);
  std::string text = time.toString("yyyy-MM-dd hh:mm:ss").toStdString() + "\r\n\r\n";
  text += report.ClassName + "\r\n";
  // The code line goes with the exact class name: a class derived from it has a name of its own.
  if (report.ClassName == "EInOutError") text += std::to_string(report.ErrorCode) + "\r\n";
  text += WithCrlf(report.Message) + "\r\n\r\n";
  text += WithCrlf(report.StackTrace) + "\r\n";
  return text;
}

void LogException(std::exception_ptr error, const std::filesystem::path& fileName) {
  if (!GTracking || fileName.empty()) return;
  const std::string text = ExceptionLogText(error, QDateTime::currentDateTime());
  // A log that cannot be written must not hide the error box that follows.
  try {
    velquin::WriteOutputFile(fileName, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
  } catch (const std::exception&) {
  }
}

void ShowExceptionMessage(std::exception_ptr error, QWidget* parent) {
  const TReport report = Describe(error);
  // Matched by exact class name, and only here: LogException still writes an EAbort while tracking
  // is on.
  if (report.ClassName == "EAbort") return;
  QMessageBox box(QMessageBox::Critical, QStringLiteral("Error"), TrimmedMessage(report.Message),
                  QMessageBox::Ok, parent);
  // Keeps Qt from taking a message with angle brackets for rich text and swallowing parts of it.
  box.setTextFormat(Qt::PlainText);
  box.exec();
}
