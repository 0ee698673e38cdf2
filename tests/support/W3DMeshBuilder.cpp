/*
 * Assembles a mesh in one growing buffer, where the current size is the offset of the next part.
 * Each part's position is noted just before its bytes are appended, then stored in a header field
 * or table slot and, for the main parts, in the result so that tests can find them. The order of
 * the appends therefore fixes the layout, and parts follow each other without padding. Tables that
 * point to data of varying size are reserved first and filled in per entry.
 */
#include "W3DMeshBuilder.h"

#include <cstring>

#include "StreamBuilder.h"

namespace velquin::test {

// Overwrites four existing bytes and never grows the buffer; at() throws when the position is past
// the end.
void SetU32(Bytes& data, uint32_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) data.at(at + i) = static_cast<uint8_t>(value >> (8 * i));
}

namespace {

void PutU16(Bytes& out, uint16_t value) {
  out.push_back(static_cast<uint8_t>(value));
  out.push_back(static_cast<uint8_t>(value >> 8));
}

void PutF32s(Bytes& out, const float* values, int count) {
  for (int i = 0; i < count; ++i) PutF32(out, values[i]);
}

uint32_t Here(const Bytes& data) { return static_cast<uint32_t>(data.size()); }

}  // namespace

MeshBuilt BuildMesh(const MeshSpec& shape) {
  MeshBuilt built;
  Bytes& d = built.Data;
  // Zero-filled, so a field that is not set below reads as 0, such as the tree offset at 88 when
  // there is no tree.
  d.assign(96 + 28, 0);
  SetU32(d, 4, 96);
  SetU32(d, 8, shape.GeometryType);
  Bytes bounds;
  PutF32s(bounds, shape.BoxMin, 3);
  PutF32s(bounds, shape.BoxMax, 3);
  PutF32(bounds, shape.Radius);
  PutF32s(bounds, shape.Center, 3);
  // Ten floats, 40 bytes, fill positions 12 to 51, right up to the triangle count at 52.
  std::memcpy(d.data() + 12, bounds.data(), bounds.size());
  d[84] = shape.TechniqueIndex;
  d[92] = shape.Hidden;
  d[93] = shape.CastShadow;
  d[94] = shape.SortLevel;
  d[95] = shape.GeometryPickable;

  // Count and size are taken as given, not derived from VertexBytes, so a test can make them
  // disagree.
  SetU32(d, 96, shape.VerticesCount);
  SetU32(d, 100, shape.VerticesSize);
  built.Declaration = Here(d);
  if (shape.DeclarationText) {
    PutBytes(d, *shape.DeclarationText);
  } else {
    for (const MeshElement& e : shape.Elements) {
      PutU16(d, 0);
      PutU16(d, e.Offset);
      d.push_back(2);
      d.push_back(0);
      d.push_back(e.Usage);
      d.push_back(0);
    }
    const uint8_t end[8] = {0xFF, 0, 0, 0, 17, 0, 0, 0};
    d.insert(d.end(), end, end + 8);
  }
  // Measured before the vertices are appended, so it covers the declaration alone: two elements
  // and the end record give 24 bytes, while the text form counts just its characters.
  SetU32(d, 108, Here(d) - built.Declaration);
  SetU32(d, 112, built.Declaration);
  built.Vertices = Here(d);
  SetU32(d, 104, built.Vertices);
  d.insert(d.end(), shape.VertexBytes.begin(), shape.VertexBytes.end());
  SetU32(d, 116, static_cast<uint32_t>(shape.BoneNumbers.size()));
  SetU32(d, 120, Here(d));
  for (const uint16_t bone : shape.BoneNumbers) PutU16(d, bone);

  built.Triangles = Here(d);
  SetU32(d, 52, static_cast<uint32_t>(shape.Triangles.size()));
  SetU32(d, 56, built.Triangles);
  d.resize(d.size() + 24 * shape.Triangles.size());
  built.FirstIndexList = Here(d);
  for (size_t t = 0; t < shape.Triangles.size(); ++t) {
    const MeshTriangle& triangle = shape.Triangles[t];
    Bytes record;
    PutU32(record, static_cast<uint32_t>(triangle.V.size()));
    // The index list starts at the current end, so this must be read before the loop below appends
    // the indices.
    PutU32(record, Here(d));
    PutF32s(record, triangle.Nrm, 3);
    PutF32(record, triangle.Dist);
    // The address is taken afresh for each triangle because appending indices may move the
    // buffer's storage.
    std::memcpy(d.data() + built.Triangles + 24 * t, record.data(), 24);
    for (const uint32_t v : triangle.V) PutU32(d, v);
  }

  SetU32(d, 60, static_cast<uint32_t>(shape.ShaderName.size()));
  SetU32(d, 64, Here(d));
  PutBytes(d, shape.ShaderName);
  SetU32(d, 68, static_cast<uint32_t>(shape.TechniqueName.size()));
  SetU32(d, 72, Here(d));
  PutBytes(d, shape.TechniqueName);

  SetU32(d, 76, static_cast<uint32_t>(shape.Constants.size()));
  built.ConstantOffsets = Here(d);
  SetU32(d, 80, built.ConstantOffsets);
  d.resize(d.size() + 4 * shape.Constants.size());
  for (size_t c = 0; c < shape.Constants.size(); ++c) {
    const MeshConstant& constant = shape.Constants[c];
    const uint32_t record = Here(d);
    built.ConstantRecords.push_back(record);
    SetU32(d, built.ConstantOffsets + 4 * static_cast<uint32_t>(c), record);
    PutU32(d, constant.Hash);
    PutU32(d, static_cast<uint32_t>(constant.Name.size()));
    PutU32(d, record + 20);
    // This field holds the float count when there are floats, otherwise the value itself.
    PutU32(d, constant.Floats.empty() ? constant.Value : static_cast<uint32_t>(constant.Floats.size()));
    // Floats come straight after the unterminated name, so a 5-byte name puts them at record + 25.
    PutU32(d, record + 20 + static_cast<uint32_t>(constant.Name.size()));
    PutBytes(d, constant.Name);
    for (const float f : constant.Floats) PutF32(d, f);
  }

  if (shape.HasTree) {
    built.Tree = Here(d);
    SetU32(d, 88, built.Tree);
    PutU32(d, static_cast<uint32_t>(shape.PolyIndices.size()));
    PutU32(d, built.Tree + 16);
    PutU32(d, static_cast<uint32_t>(shape.Nodes.size()));
    PutU32(d, built.Tree + 16 + 4 * static_cast<uint32_t>(shape.PolyIndices.size()));
    for (const uint32_t p : shape.PolyIndices) PutU32(d, p);
    built.Nodes = Here(d);
    const uint32_t pairs = built.Nodes + 32 * static_cast<uint32_t>(shape.Nodes.size());
    uint32_t nextPair = pairs;
    // Pairs are collected apart because the 32-byte node records must stay adjacent. With two
    // nodes the first pair lies at Nodes + 64 and the next at Nodes + 72.
    Bytes pairBytes;
    for (const MeshNode& node : shape.Nodes) {
      PutF32s(d, node.Min, 3);
      PutF32s(d, node.Max, 3);
      for (const auto* pair : {&node.Children, &node.Polys}) {
        if (*pair) {
          PutU32(d, nextPair);
          nextPair += 8;
          PutU32(pairBytes, (*pair)->first);
          PutU32(pairBytes, (*pair)->second);
        } else {
          // Offset 0 marks an absent pair and uses no space in the pair area.
          PutU32(d, 0);
        }
      }
    }
    d.insert(d.end(), pairBytes.begin(), pairBytes.end());
  }
  return built;
}

}  // namespace velquin::test
