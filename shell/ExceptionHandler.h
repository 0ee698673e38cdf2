#pragma once
// The error report of every handler: the error log (one report, replaced each time) and the
// "Error" box.

#include <exception>
#include <filesystem>
#include <string>

class QDateTime;
class QWidget;

// Exception tracking: the log is written only while it is on. The program switches it on at start.
void SetExceptionTracking(bool on);
bool ExceptionTracking();

// The log text of one report, lines ended by CR LF: time, empty line, class name, the error code
// (input/output errors only), message, empty line, stack trace.
std::string ExceptionLogText(std::exception_ptr error, const QDateTime& time);

// Replaces fileName with the report of `error` while tracking is on. A log that cannot be written
// is left unwritten: it must not keep the error box from showing.
void LogException(std::exception_ptr error, const std::filesystem::path& fileName);

// The modal "Error" box with the trimmed message; nothing for the silent abort "EAbort".
void ShowExceptionMessage(std::exception_ptr error, QWidget* parent = nullptr);
