#pragma once
// Vertex declarations of meshes: the Direct3D 9 vertex element records that say what each
// element of a vertex holds and where it lies, and the short text form that one mesh variant
// stores instead of the records.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace velquin {

class Host;

// D3DVERTEXELEMENT9: 8 bytes, little-endian, in this order.
struct D3DVERTEXELEMENT9 {
  uint16_t Stream = 0;
  uint16_t Offset = 0;  // byte offset of the element's data within one vertex
  uint8_t Type = 0;
  uint8_t Method = 0;
  uint8_t Usage = 0;
  uint8_t UsageIndex = 0;

  bool operator==(const D3DVERTEXELEMENT9&) const = default;
};
inline constexpr uint32_t kVertexElementSize = 8;

// The D3DDECLUSAGE numbers the mesh reading acts on.
enum TDeclUsage : uint8_t {
  D3DDECLUSAGE_POSITION = 0,
  D3DDECLUSAGE_BLENDWEIGHT = 1,
  D3DDECLUSAGE_BLENDINDICES = 2,
  D3DDECLUSAGE_NORMAL = 3,
  D3DDECLUSAGE_TEXCOORD = 5,
  D3DDECLUSAGE_TANGENT = 6,
  D3DDECLUSAGE_BINORMAL = 7,
  D3DDECLUSAGE_COLOR = 10,
};

// The elements in declaration order; the last one ends the declaration and is never decoded.
using TD3DVertexElement9Array = std::vector<D3DVERTEXELEMENT9>;

// The record form: size div 8 whole records from data (the bytes of an incomplete last record
// are not read).
void ReadVertexElements(std::span<const uint8_t> data, TD3DVertexElement9Array& elements);

// The text form: tokens separated by elementSeparator, fields by fieldSeparator; field 1's
// first letter gives the usage, field 2 the offset in hexadecimal (its low 16 bits), further
// fields are not read. k tokens give k + 1 elements, the last the all-zero end element; an
// empty text gives none. Empty tokens (two separators in a row, one at either end) name no
// element and are skipped. A field 2 that is empty, not hexadecimal, above FFFFFFFF or not
// followed by a field separator fails with the integer-conversion error ("EConvertError").
// Pumps once per token that is followed by an element separator.
void ParseVertexDeclaration(std::string_view text, char elementSeparator, char fieldSeparator,
                            TD3DVertexElement9Array& elements, Host& host);

}  // namespace velquin
