#pragma once
// Builds the instance data of "W3DMesh" assets part by part, for the mesh tests and the
// benchmark: the 96-byte mesh header and the vertex data header first, every other part
// appended behind them with its offset patched into the headers.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "OrvixManifest.h"

namespace velquin::test {

struct MeshElement {
  uint16_t Offset;
  uint8_t Usage;
};

struct MeshTriangle {
  std::vector<uint32_t> V;
  float Nrm[3];
  float Dist;
};

struct MeshConstant {
  uint32_t Hash;
  std::string Name;
  uint32_t Value = 0;         // Bool, Int, Texture
  std::vector<float> Floats;  // Float
};

struct MeshNode {
  float Min[3];
  float Max[3];
  std::optional<std::pair<uint32_t, uint32_t>> Children;
  std::optional<std::pair<uint32_t, uint32_t>> Polys;
};

struct MeshSpec {
  uint32_t GeometryType = 0;
  float BoxMin[3] = {0, 0, 0};
  float BoxMax[3] = {0, 0, 0};
  float Radius = 0;
  float Center[3] = {0, 0, 0};
  uint8_t TechniqueIndex = 0;
  uint8_t Hidden = 0, CastShadow = 0, SortLevel = 0, GeometryPickable = 0;
  uint32_t VerticesCount = 0;
  uint32_t VerticesSize = 0;
  Bytes VertexBytes;
  // The record form (an end record is appended) or, when set, the text form.
  std::vector<MeshElement> Elements;
  std::optional<std::string> DeclarationText;
  std::vector<uint16_t> BoneNumbers;
  std::vector<MeshTriangle> Triangles;
  std::string ShaderName;
  std::string TechniqueName;
  std::vector<MeshConstant> Constants;
  bool HasTree = false;
  std::vector<uint32_t> PolyIndices;
  std::vector<MeshNode> Nodes;
};

// Header field positions, for tests that break one on purpose.
namespace mesh_at {
inline constexpr uint32_t VertexDataOffset = 4, GeometryType = 8, TrianglesCount = 52, TrianglesOffset = 56,
                          ShaderNameLength = 60, ConstantsCount = 76, AABTreeOffset = 88;
// The vertex data header follows the mesh header.
inline constexpr uint32_t VerticesCount = 96, VerticesSize = 100, VertexElementsSize = 108, BoneNumbersCount = 116;
}  // namespace mesh_at

// Positions of the parts in the built bytes.
struct MeshBuilt {
  Bytes Data;
  uint32_t Declaration = 0, Vertices = 0, Triangles = 0, FirstIndexList = 0, ConstantOffsets = 0, Tree = 0,
           Nodes = 0;
  std::vector<uint32_t> ConstantRecords;
};

MeshBuilt BuildMesh(const MeshSpec& shape);

// Little-endian patches of built bytes.
void SetU32(Bytes& data, uint32_t at, uint32_t value);

}  // namespace velquin::test
