#pragma once
// A small INI file, read and written key by key the way the Windows profile routines do:
// section and key names compare without regard to ASCII case, values are trimmed, and every
// other line of the file stays as it was. Writes change the text in memory; UpdateFile writes
// them all at once.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

class TIniFile {
 public:
  // Reads the file when it exists; a missing file, or one that is no regular file, reads as empty.
  explicit TIniFile(std::filesystem::path fileName);

  const std::filesystem::path& FileName() const { return FFileName; }

  std::optional<std::string> Value(const std::string& section, const std::string& key) const;
  std::string ReadString(const std::string& section, const std::string& key, const std::string& defaultValue) const;
  // Decimal; a missing value or one that is not a 32-bit integer gives the default.
  int ReadInteger(const std::string& section, const std::string& key, int defaultValue) const;
  // Any integer other than 0 is true; a value that is not an integer gives the default.
  bool ReadBool(const std::string& section, const std::string& key, bool defaultValue) const;

  void WriteString(const std::string& section, const std::string& key, const std::string& value);
  void WriteInteger(const std::string& section, const std::string& key, int value);
  void WriteBool(const std::string& section, const std::string& key, bool value);

  // Saves the whole file through a temporary file renamed over it, so a failed write leaves
  // the old file as it was; fails with the file-creation or write error.
  void UpdateFile() const;

 private:
  std::filesystem::path FFileName;
  std::vector<std::string> FLines;
};
