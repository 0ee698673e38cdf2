#pragma once
// "W3DMesh" assets: the mesh records, their reading from the ".bin" file and the "W3DMesh"
// element of the ".w3x" declaration. A mesh has no converter class: the extraction command
// holds one TMesh for its run and reuses it for every mesh.

#include <array>
#include <cstdint>
#include <istream>
#include <string>
#include <string_view>
#include <vector>

#include "OrvixManifest.h"
#include "w3d/VertexDeclaration.h"

namespace velquin {

class Host;
class TDeclarationStream;

// The mesh variants by TypeHash: two store their vertex declaration as records, one as text
// (with red first in its colours, weights as bytes and texture references counted from 1).
inline constexpr uint32_t kMeshRecordsTypeHash = 0xC9D7E778;
inline constexpr uint32_t kMeshRecordsTypeHash2 = 0x685DDFC2;
inline constexpr uint32_t kMeshTextTypeHash = 0xCD8A089C;

// The shader constant types by Hash.
inline constexpr uint32_t kConstantBool = 0xA3F84C3D;
inline constexpr uint32_t kConstantFloat = 0xDF08DF25;
inline constexpr uint32_t kConstantInt = 0x89181982;
inline constexpr uint32_t kConstantTexture = 0xA59096A6;

inline constexpr std::array<std::string_view, 4> GeometryTypeNames = {"Normal", "Skin", "CameraAligned",
                                                                      "CameraOriented"};

struct TVector3 {
  float X = 0, Y = 0, Z = 0;
};

// A texture coordinate: X is U, Y is V; Z is never set or read.
struct TVector2 {
  float X = 0, Y = 0, Z = 0;
};

// The four colour bytes of a vertex in file order, whatever the variant: for the text variant
// B holds red and R blue. The output maps the channels.
struct TRGBAColor {
  uint8_t B = 0, G = 0, R = 0, A = 0;
};

struct TBoxMinMax {
  TVector3 Min, Max;
};

struct TSphere {
  float Radius = 0;
  TVector3 Center;
};

struct TTriangle {
  uint32_t VCount = 0;
  uint32_t VOffset = 0;
  TVector3 Nrm;
  float Dist = 0;
  std::vector<uint32_t> V;
};

struct TFXShaderConstant {
  uint32_t Hash = 0;
  uint32_t NameLength = 0;
  uint32_t NameOffset = 0;
  uint32_t BoolOrIntOrTextureOrFloatsCount = 0;
  uint32_t FloatsOffset = 0;
  std::string Name;         // 8-bit text as stored
  std::string TextureName;  // UTF-8: the instance part of the referenced asset's name
  std::vector<float> Floats;
};

struct TBoneInfluence {
  uint8_t Bone = 0;  // index into the bone numbers
  float WeightFloat = 0;  // record variants
  uint8_t WeightByte = 0;  // text variant
};

struct TVertexData {
  uint32_t VerticesCount = 0;
  uint32_t VerticesSize = 0;
  uint32_t VerticesOffset = 0;
  uint32_t VertexElementsSize = 0;
  uint32_t VertexElementsOffset = 0;
  uint32_t BoneNumbersCount = 0;
  uint32_t BoneNumbersOffset = 0;
  std::vector<TVector3> Tangents;
  std::vector<TVector3> Binormals;
  std::vector<std::vector<TVector3>> Vertices;  // one list per POSITION element
  std::vector<std::vector<TVector3>> Normals;   // one list per NORMAL element
  std::vector<TRGBAColor> VertexColors;
  std::vector<std::vector<TVector2>> TexCoords;  // one list per TEXCOORD element
  std::vector<std::vector<TBoneInfluence>> BoneInfluences;  // one list per influence
  TD3DVertexElement9Array VertexElements;
  std::vector<uint16_t> BoneNumbers;
  uint16_t BlendWeightOffset = 0;
};

struct TChildrenOrPolys {
  uint32_t FrontOrBegin = 0;
  uint32_t BackOrCount = 0;
};

struct TNode {
  TVector3 Min, Max;
  uint32_t ChildrenOffset = 0;
  uint32_t PolysOffset = 0;
  TChildrenOrPolys ChildrenOrPolys;
};

struct TAABTree {
  uint32_t PolyIndicesCount = 0;
  uint32_t PolyIndicesOffset = 0;
  uint32_t NodesCount = 0;
  uint32_t NodesOffset = 0;
  std::vector<uint32_t> PolyIndices;
  std::vector<TNode> Nodes;
};

struct TMesh {
  uint32_t Zeroes = 0;
  uint32_t VertexDataOffset = 0;
  uint32_t GeometryType = 0;
  TBoxMinMax BoundingBox;
  TSphere BoundingSphere;
  uint32_t TrianglesCount = 0;
  uint32_t TrianglesOffset = 0;
  uint32_t ShaderNameLength = 0;
  uint32_t ShaderNameOffset = 0;
  uint32_t TechniqueNameLength = 0;
  uint32_t TechniqueNameOffset = 0;
  uint32_t FXShaderConstantOffsetsCount = 0;
  uint32_t FXShaderConstantOffsetsOffset = 0;
  uint8_t TechniqueIndex = 0;
  std::array<uint8_t, 3> Zeroes2{};
  uint32_t AABTreeOffset = 0;
  uint8_t Hidden = 0;
  uint8_t CastShadow = 0;
  uint8_t SortLevel = 0;
  uint8_t GeometryPickable = 0;
  TVertexData VertexData;
  std::vector<TTriangle> Triangles;
  std::string ShaderName;
  std::string TechniqueName;
  std::vector<uint32_t> FXShaderConstantOffsets;
  std::vector<TFXShaderConstant> FXShaderConstants;
  TAABTree AABTree;
};

// Where one mesh's instance data lies and what the reading needs beside it.
struct TMeshSource {
  std::istream& Bin;        // the ".bin" stream
  uint64_t B = 0;           // position of the instance data; every stored offset counts from it
  uint32_t TypeHash = 0;
  std::string_view ID;      // names the mesh in errors
  const TReferenceNames& ReferenceNames;
};

// Fills mesh from its instance data, every part that its output uses (what it does not have
// stays as an earlier mesh left it and is not written). Every read and count is checked
// against the size of the file before it is read or allocated: a part outside the file fails
// with "Stream read error", counts that promise more entries than the file has bytes (data
// read over and over) with "EW3DMeshError"; so do the vertices of a mesh of an unknown
// TypeHash, and a texture reference outside the reference names fails with the list index
// error. Pumps per vertex, triangle, constant and node.
void ReadMesh(TMesh& mesh, const TMeshSource& source, Host& host);

// Fails with "EW3DMeshError" when the mesh holds a value that has no text: a GeometryType
// above 3 or a bone index byte that is not below BoneNumbersCount. Run before the output.
void CheckMeshOutput(const TMesh& mesh, std::string_view ID);

// Writes the "W3DMesh" element of a mesh that CheckMeshOutput accepted as the next child of
// the innermost open element of out. Pumps per list, entry, index, constant, value and node.
void WriteMeshW3X(const TMesh& mesh, uint32_t typeHash, std::string_view ID, TDeclarationStream& out,
                  Host& host);

}  // namespace velquin
