/*
 * Loads a file into a list of lines and answers lookups by scanning that list from the top, with
 * no index beside it. Reads and writes classify lines through the same two helpers, so they agree
 * on what a header or an entry is. The typed methods are thin layers over Value and WriteString.
 * Edits reach the disk only when UpdateFile is called; destroying the object saves nothing.
 */
#include "IniFile.h"

#include <cerrno>
#include <charconv>
#include <sstream>

#include "ConverterFiles.h"
#include "Errors.h"
#include "ManifestState.h"
#include "Text.h"

namespace {

std::string_view Trim(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

// "[name]" gives name; any other line gives nothing.
std::optional<std::string_view> SectionName(std::string_view line) {
  // Text after the closing bracket is ignored: "[ Main ] ; x" gives "Main".
  line = Trim(line);
  if (line.size() < 2 || line.front() != '[') return std::nullopt;
  const auto close = line.find(']');
  if (close == std::string_view::npos) return std::nullopt;
  return Trim(line.substr(1, close - 1));
}

// "key=value" gives key and value, trimmed; comments and other lines give nothing.
bool SplitEntry(std::string_view line, std::string_view& key, std::string_view& value) {
  const std::string_view trimmed = Trim(line);
  if (trimmed.empty() || trimmed.front() == ';') return false;
  // The first '=' splits, so "a=b=c" has the value "b=c". Both results are views into the caller's
  // line and hold only while that text is unchanged.
  const auto equals = trimmed.find('=');
  if (equals == std::string_view::npos) return false;
  key = Trim(trimmed.substr(0, equals));
  value = Trim(trimmed.substr(equals + 1));
  return true;
}

}  // namespace

TIniFile::TIniFile(std::filesystem::path fileName) : FFileName(std::move(fileName)) {
  velquin::Bytes bytes;
  try {
    bytes = velquin::ReadWholeFile(FFileName);
  } catch (const velquin::Error&) {
    return;  // reads as empty, like a missing file
  }
  std::istringstream in(std::string(bytes.begin(), bytes.end()));
  std::string line;
  while (std::getline(in, line)) {
    // The CR of a CR LF ending is dropped here, and UpdateFile ends lines with LF alone.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    FLines.push_back(line);
  }
}

std::optional<std::string> TIniFile::Value(const std::string& section, const std::string& key) const {
  bool inSection = false;
  for (const std::string& line : FLines) {
    if (const auto name = SectionName(line)) {
      // Each header sets the flag anew, so a section that appears twice is searched in both places
      // and the first matching entry wins.
      inSection = velquin::AsciiEqualIgnoreCase(*name, section);
      continue;
    }
    std::string_view entryKey, entryValue;
    if (inSection && SplitEntry(line, entryKey, entryValue) && velquin::AsciiEqualIgnoreCase(entryKey, key))
      return std::string(entryValue);
  }
  return std::nullopt;
}

std::string TIniFile::ReadString(const std::string& section, const std::string& key,
                                 const std::string& defaultValue) const {
  return Value(section, key).value_or(defaultValue);
}

int TIniFile::ReadInteger(const std::string& section, const std::string& key, int defaultValue) const {
  const auto text = Value(section, key);
  if (!text || text->empty()) return defaultValue;
  int value = 0;
  // from_chars accepts a minus but no plus sign, so a leading plus is skipped. "12x" stops before
  // last and gives the default, as does a number outside the range of int.
  const char* first = text->data() + (text->front() == '+' ? 1 : 0);
  const char* last = text->data() + text->size();
  const auto [end, error] = std::from_chars(first, last, value);
  return error == std::errc() && end == last ? value : defaultValue;
}

bool TIniFile::ReadBool(const std::string& section, const std::string& key, bool defaultValue) const {
  return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

void TIniFile::WriteString(const std::string& section, const std::string& key, const std::string& value) {
  const std::string entry = key + "=" + value;
  // Insert position for a new key: just after the section's last non-blank line, comments
  // included. For the lines "[A]", "x=1", "", "[B]" it becomes 1, then 2, so a new key of A lands
  // above the blank line.
  size_t sectionEnd = FLines.size();
  bool found = false;
  bool inSection = false;
  for (size_t i = 0; i < FLines.size(); ++i) {
    if (const auto name = SectionName(FLines[i])) {
      // Only the first section of that name is edited. Value scans from the top, so it meets the
      // new entry before one in a later section of the same name.
      if (inSection) break;
      inSection = velquin::AsciiEqualIgnoreCase(*name, section);
      found = found || inSection;
      if (inSection) sectionEnd = i + 1;
      continue;
    }
    if (!inSection) continue;
    std::string_view entryKey, entryValue;
    if (SplitEntry(FLines[i], entryKey, entryValue) && velquin::AsciiEqualIgnoreCase(entryKey, key)) {
      FLines[i] = entry;
      return;
    }
    if (!Trim(FLines[i]).empty()) sectionEnd = i + 1;
  }
  if (found) {
    FLines.insert(FLines.begin() + static_cast<std::ptrdiff_t>(sectionEnd), entry);
  } else {
    if (!FLines.empty()) FLines.emplace_back();
    FLines.push_back("[" + section + "]");
    FLines.push_back(entry);
  }
}

void TIniFile::WriteInteger(const std::string& section, const std::string& key, int value) {
  WriteString(section, key, std::to_string(value));
}

void TIniFile::WriteBool(const std::string& section, const std::string& key, bool value) {
  WriteString(section, key, value ? "1" : "0");
}

void TIniFile::UpdateFile() const {
  std::string text;
  for (const std::string& line : FLines) text.append(line).push_back('\n');
  // Whole or not at all: a failed write leaves the old file as it was.
  velquin::WriteOutputFile(FFileName, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}
