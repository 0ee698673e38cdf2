#pragma once
// The data-file form of the known-name table (resources/README.md): one slot a line,
// eight hexadecimal digits of the hash, one tab, the name. Lines starting with "#" and empty
// lines are skipped. Shared by the build's check and the program's loading, so both read alike.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace velquin {

struct KnownNameSlots {
  std::vector<uint32_t> Hashes;
  std::vector<std::string_view> Names;  // views into the parsed text
};

// Checks the form: hashes strictly ascending as unsigned, slot 0 = hash 0 with the empty name.
// Throws std::runtime_error naming the line at fault.
inline KnownNameSlots ParseKnownNameFile(std::string_view text) {
  KnownNameSlots slots;
  size_t lineNumber = 0;
  auto fail = [&](const std::string& why) {
    throw std::runtime_error("known-name table, line " + std::to_string(lineNumber) + ": " + why);
  };
  for (size_t pos = 0; pos < text.size();) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    ++lineNumber;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line.front() == '#') continue;
    if (line.size() < 9 || line[8] != '\t') fail("expected 8 hexadecimal digits and a tab");
    uint32_t hash = 0;
    for (int i = 0; i < 8; ++i) {
      const char c = line[i];
      const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10
                      : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
      if (digit < 0) fail("expected 8 hexadecimal digits and a tab");
      hash = (hash << 4) | static_cast<uint32_t>(digit);
    }
    const std::string_view name = line.substr(9);
    if (slots.Hashes.empty()) {
      if (hash != 0 || !name.empty()) fail("slot 0 must hold the hash 00000000 with the empty name");
    } else if (hash <= slots.Hashes.back()) {
      fail("hashes must be strictly ascending as unsigned numbers");
    } else if (name.empty()) {
      fail("only slot 0 has the empty name");
    }
    slots.Hashes.push_back(hash);
    slots.Names.push_back(name);
  }
  if (slots.Hashes.empty()) fail("no slot 0");
  return slots;
}

}  // namespace velquin
