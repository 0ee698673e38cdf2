/*
 * Fills an array of Direct3D 9 vertex elements from either of two stored forms. The record form is
 * copied field by field. The text form is cut into tokens by ParseVertexDeclaration, and
 * ParseToken takes a usage letter and a hexadecimal offset from each, leaving the other fields
 * zero. Malformed offsets surface as exceptions from HexField or ParseToken, and the array then
 * holds the elements parsed before the bad token.
 */
#include "w3d/VertexDeclaration.h"

#include "ByteReader.h"
#include "Errors.h"
#include "Host.h"

namespace velquin {

void ReadVertexElements(std::span<const uint8_t> data, TD3DVertexElement9Array& elements) {
  elements.resize(data.size() / kVertexElementSize);
  for (size_t i = 0; i < elements.size(); ++i) {
    const uint64_t at = i * kVertexElementSize;
    elements[i] = {ReadU16(data, at),     ReadU16(data, at + 2), ReadU8(data, at + 4),
                   ReadU8(data, at + 5),  ReadU8(data, at + 6),  ReadU8(data, at + 7)};
  }
}

namespace {

// Upper and lower case count alike. An unknown letter is no error: it gives position, the same as
// 'p'.
uint8_t UsageOfLetter(char letter) {
  if (letter >= 'A' && letter <= 'Z') letter = static_cast<char>(letter - 'A' + 'a');
  switch (letter) {
    case 'p': return D3DDECLUSAGE_POSITION;
    case 'w': return D3DDECLUSAGE_BLENDWEIGHT;
    case 'i': return D3DDECLUSAGE_BLENDINDICES;
    case 'n': return D3DDECLUSAGE_NORMAL;
    case 't': return D3DDECLUSAGE_TEXCOORD;
    case 'g': return D3DDECLUSAGE_TANGENT;
    case 'b': return D3DDECLUSAGE_BINORMAL;
    case 'c': return D3DDECLUSAGE_COLOR;
    default: return D3DDECLUSAGE_POSITION;
  }
}

Error IntegerConversionError(std::string_view field) {
  return Error("EConvertError", "'$" + std::string(field) + "' is not a valid integer value");
}

uint32_t HexField(std::string_view field) {
  if (field.empty()) throw IntegerConversionError(field);
  uint64_t value = 0;
  for (const char c : field) {
    int digit;
    if (c >= '0' && c <= '9') digit = c - '0';
    else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    else throw IntegerConversionError(field);
    value = value * 16 + static_cast<uint64_t>(digit);
    // Testing after each digit keeps the value below 2^36, so a long field cannot overflow the
    // 64-bit sum, while extra leading zeros are accepted.
    if (value > 0xFFFFFFFFu) throw IntegerConversionError(field);
  }
  return static_cast<uint32_t>(value);
}

D3DVERTEXELEMENT9 ParseToken(std::string_view token, char fieldSeparator) {
  D3DVERTEXELEMENT9 element;
  const size_t first = token.find(fieldSeparator);
  if (first == std::string_view::npos) throw IntegerConversionError({});
  // A token that starts with the separator has an empty first field and keeps the default usage 0,
  // which is position.
  if (first > 0) element.Usage = UsageOfLetter(token[0]);
  // Field 2 ends at the next field separator; without one it is empty.
  const size_t second = token.find(fieldSeparator, first + 1);
  if (second == std::string_view::npos) throw IntegerConversionError({});
  // The cast keeps the low 16 bits: a field of "1000C" gives the offset 0x000C.
  element.Offset = static_cast<uint16_t>(HexField(token.substr(first + 1, second - first - 1)));
  return element;
}

}  // namespace

void ParseVertexDeclaration(std::string_view text, char elementSeparator, char fieldSeparator,
                            TD3DVertexElement9Array& elements, Host& host) {
  elements.clear();
  if (text.empty()) return;
  size_t start = 0;
  for (size_t separator = text.find(elementSeparator); separator != std::string_view::npos;
       separator = text.find(elementSeparator, start)) {
    host.Pump();
    const std::string_view token = text.substr(start, separator - start);
    if (!token.empty()) elements.push_back(ParseToken(token, fieldSeparator));
    start = separator + 1;
  }
  // The last token needs no separator after it. With ';' and ':' as separators, "p:0:;n:C:" gets
  // its position element from the loop and its normal element at offset 12 here; the end element
  // makes three.
  if (start < text.size()) elements.push_back(ParseToken(text.substr(start), fieldSeparator));
  elements.push_back({});
}

}  // namespace velquin
