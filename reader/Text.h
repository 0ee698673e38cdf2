#pragma once
// Text helpers shared by the whole core: the 8-bit code page of the game files, hash texts,
// ASCII-only case folding and the CR LF line joins of the information texts.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace velquin {

// Windows-1252 bytes -> UTF-8. The five unassigned codes map to the C1 control of the same value.
std::string Cp1252ToUtf8(std::string_view bytes);
inline std::string Cp1252ToUtf8(std::span<const uint8_t> bytes) {
  return Cp1252ToUtf8(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}
// Length in UTF-8 of one Windows-1252 byte as Cp1252ToUtf8 writes it (1, 2 or 3).
size_t Cp1252Utf8Length(uint8_t byte);
// Each byte as the character with the same code (Latin-1) -> UTF-8.
std::string ByteCodesToUtf8(std::string_view bytes);
// UTF-8 -> Windows-1252; characters the code page cannot hold become '?'.
std::string Utf8ToCp1252(std::string_view text);

// Eight upper-case hexadecimal digits with leading zeros.
std::string Hex8(uint32_t value);
// "0x" and Hex8: the text of a hash that has no name.
inline std::string HashText(uint32_t value) { return "0x" + Hex8(value); }

// Lower-cases A to Z only; every case-insensitive test of the system uses this.
std::string AsciiLower(std::string_view text);
bool AsciiEqualIgnoreCase(std::string_view a, std::string_view b);

inline constexpr std::string_view CRLF = "\r\n";

}  // namespace velquin
