#pragma once
// Conversions between the shell's QString and the core's UTF-8 text and paths.

#include <QFile>
#include <QString>

#include <filesystem>
#include <string>

inline QString ToQString(const std::string& utf8) { return QString::fromStdString(utf8); }
inline std::string ToUtf8(const QString& text) { return text.toStdString(); }

// File names in the file system's own encoding.
inline std::filesystem::path ToPath(const QString& fileName) {
  return std::filesystem::path(QFile::encodeName(fileName).toStdString());
}
inline QString ToQString(const std::filesystem::path& fileName) {
  return QFile::decodeName(QByteArray::fromStdString(fileName.native()));
}
