/*
 * Checks how mesh instance data becomes W3X text, stage by stage: parsing vertex declarations,
 * reading the binary data into a TMesh, and writing that TMesh through a declaration stream.
 * Helpers describe a mesh as a MeshSpec, BuildMesh turns it into bytes together with the offsets
 * of its parts, and tests overwrite fields at those offsets to damage it. The early tests call the
 * reader and writer directly on data in memory. The last group sends the same meshes through
 * ExtractSources over a stream in a temporary folder and compares the files, errors and questions
 * that result.
 */
#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "DeclarationDocument.h"
#include "Errors.h"
#include "ExpectedDeclaration.h"
#include "ExtractSources.h"
#include "HeadlessHost.h"
#include "ManifestState.h"
#include "StreamBuilder.h"
#include "TempDir.h"
#include "W3DMeshBuilder.h"
#include "w3d/VertexDeclaration.h"
#include "w3d/W3DMesh.h"

namespace velquin {
namespace {

namespace fs = std::filesystem;
using test::MeshSpec;

// ---------------------------------------------------------------------------------------------
// Vertex declarations

std::string ErrorOf(const std::function<void()>& run) {
  // Catches the project's Error and nothing else, so an exception of another kind escapes and
  // fails the test. The class name is part of the result because several errors differ in class as
  // well as in text.
  try {
    run();
  } catch (const Error& e) {
    return e.ClassName() + ": " + e.what();
  }
  return "no error";
}

// Tokens are split at spaces and fields at colons. Field 1 gives the usage by its first letter in
// either case, and field 2 gives the offset in hexadecimal, so "t:18:f" is usage 5 at 24. Later
// fields are ignored.
TEST(VertexDeclaration, TextFormTable) {
  struct Row {
    std::string Text;
    std::vector<std::pair<uint8_t, uint16_t>> Elements;  // usage, offset; the end element included
  };
  // The usages are the Direct3D numbers, such as 0 for a position and 5 for a texture coordinate.
  // A letter without a usage gives 0, and offsets keep their low 16 bits: 10000 becomes 0 and
  // FFFFFFFF becomes 0xFFFF.
  const Row rows[] = {
      {"p:0:f n:C:f t:18:f", {{0, 0}, {3, 12}, {5, 24}, {0, 0}}},
      {"", {}},
      {"n:4:", {{3, 4}, {0, 0}}},
      {"P:0: p:1: pos:2:", {{0, 0}, {0, 1}, {0, 2}, {0, 0}}},
      {"w:0: i:0: g:0: b:0: c:0: T:0: N:0:", {{1, 0}, {2, 0}, {6, 0}, {7, 0}, {10, 0}, {5, 0}, {3, 0}, {0, 0}}},
      {"x:4: Z:8: 1:c:", {{0, 4}, {0, 8}, {0, 12}, {0, 0}}},
      {"n:1c: n:1C:f:extra", {{3, 28}, {3, 28}, {0, 0}}},
      {"n:10000: n:FFFFFFFF:", {{3, 0}, {3, 0xFFFF}, {0, 0}}},
      // Empty tokens name no element and are skipped.
      {"p:0:  n:c: ", {{0, 0}, {3, 12}, {0, 0}}},
      {" n:c:", {{3, 12}, {0, 0}}},
      {" ", {{0, 0}}},
      // An empty field 1 leaves the usage 0.
      {":c:", {{0, 12}, {0, 0}}},
  };
  for (const Row& row : rows) {
    test::HeadlessHost host;
    // The array starts with an old element, which has to be gone afterwards. Parsing replaces the
    // contents and does not append to them.
    TD3DVertexElement9Array elements{{1, 2, 3, 4, 5, 6}};
    ParseVertexDeclaration(row.Text, ' ', ':', elements, host);
    std::vector<std::pair<uint8_t, uint16_t>> got;
    for (const auto& e : elements) {
      got.emplace_back(e.Usage, e.Offset);
      // The text form sets usage and offset alone. This holds for the end element too, which has
      // stream 0 here and not the 0xFF of a Direct3D end record.
      EXPECT_EQ(e.Stream | e.Type | e.Method | e.UsageIndex, 0) << row.Text;
    }
    EXPECT_EQ(got, row.Elements) << row.Text;
  }
}

TEST(VertexDeclaration, BadOffsetFieldsFailWithTheIntegerConversionError) {
  // The offset is converted with a "$" in front, the Delphi sign for hexadecimal, and the message
  // shows that form. A field 2 without a colon after it counts as missing, so "p:0" fails like
  // "p". 100000000 needs 33 bits and is refused, while FFFFFFFF still converts.
  const std::pair<std::string, std::string> rows[] = {
      {"p:0", "EConvertError: '$' is not a valid integer value"},
      {"p", "EConvertError: '$' is not a valid integer value"},
      {"p::f", "EConvertError: '$' is not a valid integer value"},
      {"p:zz:f", "EConvertError: '$zz' is not a valid integer value"},
      {"p:-1:f", "EConvertError: '$-1' is not a valid integer value"},
      {"p:0: n:100000000:", "EConvertError: '$100000000' is not a valid integer value"},
  };
  for (const auto& [text, error] : rows) {
    test::HeadlessHost host;
    TD3DVertexElement9Array elements;
    EXPECT_EQ(ErrorOf([&] { ParseVertexDeclaration(text, ' ', ':', elements, host); }), error) << text;
  }
}

TEST(VertexDeclaration, RecordFormTakesWholeRecordsOnly) {
  // A record is 8 bytes: stream and offset as little-endian 16-bit values, then type, method,
  // usage and usage index. These 21 bytes hold two records and 5 bytes that must be left alone.
  const Bytes data = {0x01, 0x00, 0x0C, 0x00, 2, 0, 3, 1,  // NORMAL at 12
                      0xFF, 0x00, 0x00, 0x00, 17, 0, 0, 0,  // end
                      9, 9, 9, 9, 9};                       // an incomplete record
  TD3DVertexElement9Array elements;
  ReadVertexElements(data, elements);
  ASSERT_EQ(elements.size(), 2u);
  EXPECT_EQ(elements[0], (D3DVERTEXELEMENT9{1, 12, 2, 0, 3, 1}));
  EXPECT_EQ(elements[1], (D3DVERTEXELEMENT9{0xFF, 0, 17, 0, 0, 0}));
}

// ---------------------------------------------------------------------------------------------
// Reading

void PutVector(Bytes& out, float x, float y, float z) {
  test::PutF32(out, x);
  test::PutF32(out, y);
  test::PutF32(out, z);
}

// The instance data lies 5 bytes into the file, so every offset is counted from B.
constexpr uint64_t kB = 5;

// Puts the instance data behind kB filler bytes in a stream in memory. An offset that was taken
// from the start of the file and not from B would hit the filler or be 5 bytes off. The type hash
// selects the vertex layout.
TMesh Read(const Bytes& data, uint32_t typeHash, const TReferenceNames& references = {}) {
  std::string file(kB, '\xEE');
  file.append(data.begin(), data.end());
  std::istringstream bin(file);
  test::HeadlessHost host;
  TMesh mesh;
  ReadMesh(mesh, {bin, kB, typeHash, "m", references}, host);
  return mesh;
}

std::string ReadError(const Bytes& data, uint32_t typeHash, const TReferenceNames& references = {}) {
  // The mesh read is thrown away, so a read that succeeds gives "no error".
  return ErrorOf([&] { Read(data, typeHash, references); });
}

// Three vertices of 32 bytes: position, normal, texture coordinate.
MeshSpec ThreeVertices(std::vector<test::MeshElement> elements) {
  MeshSpec shape;
  shape.VerticesCount = 3;
  shape.VerticesSize = 32;
  // The values differ per vertex, so a wrong stride or offset shows. Vertex 2 has the position (2,
  // 2.5, -2), the normal (0, 12, 1) and the texture coordinate (0.5, 0.25).
  for (int i = 0; i < 3; ++i) {
    PutVector(shape.VertexBytes, float(i), i + 0.5f, float(-i));
    PutVector(shape.VertexBytes, 0, 10.0f + i, 1);
    test::PutF32(shape.VertexBytes, 0.25f * i);
    test::PutF32(shape.VertexBytes, 0.25f);
  }
  shape.Elements = std::move(elements);
  return shape;
}

TEST(W3DMeshReading, VertexElementsByUsage) {
  // Vertex 2's normal is read at B + VerticesOffset + 2 * 32 + 12 = ... + 76.
  TMesh mesh = Read(test::BuildMesh(ThreeVertices({{0, 0}, {12, 3}, {24, 5}})).Data, kMeshRecordsTypeHash);
  // Each pair in the spec is an offset and a usage. Normals, positions and texture coordinates are
  // kept as one list per element, hence a size of 1 for three vertices.
  ASSERT_EQ(mesh.VertexData.Normals.size(), 1u);
  EXPECT_EQ(mesh.VertexData.Normals[0][2].Y, 12.0f);
  ASSERT_EQ(mesh.VertexData.Vertices.size(), 1u);
  EXPECT_EQ(mesh.VertexData.Vertices[0][1].Y, 1.5f);

  // Two TEXCOORD lists in declaration order; two TANGENT elements keep the second one's data.
  mesh = Read(test::BuildMesh(ThreeVertices({{24, 5}, {20, 5}, {0, 6}, {12, 6}})).Data, kMeshRecordsTypeHash2);
  // The element at 20 overlaps two fields on purpose: its X is the normal's Z at 20 and its Y is
  // the first texture value at 24, which is 0.5 for vertex 2.
  ASSERT_EQ(mesh.VertexData.TexCoords.size(), 2u);
  EXPECT_EQ(mesh.VertexData.TexCoords[0][2].X, 0.5f);
  EXPECT_EQ(mesh.VertexData.TexCoords[1][2].X, 1.0f);  // the normal's Z
  EXPECT_EQ(mesh.VertexData.TexCoords[1][2].Y, 0.5f);
  // Tangents are one flat list with an entry per vertex. The 11.0 is the normal's Y of vertex 1,
  // from the element at 12; the element at 0 would have given 1.5.
  ASSERT_EQ(mesh.VertexData.Tangents.size(), 3u);
  EXPECT_EQ(mesh.VertexData.Tangents[1].Y, 11.0f);
  EXPECT_TRUE(mesh.VertexData.Vertices.empty());

  // The end record is never decoded, and a declaration of the end record alone decodes nothing.
  MeshSpec shape = ThreeVertices({});
  mesh = Read(test::BuildMesh(shape).Data, kMeshRecordsTypeHash);
  // The declaration still has its one end element, so the size of VertexElements is not the number
  // of lists that were decoded.
  EXPECT_TRUE(mesh.VertexData.Vertices.empty());
  EXPECT_EQ(mesh.VertexData.VertexElements.size(), 1u);

  // A text declaration sets the declaration size from the elements it made.
  shape.DeclarationText = "p:0:f n:C:f";
  mesh = Read(test::BuildMesh(shape).Data, kMeshTextTypeHash);
  // Two elements and the end element make 3 * 8 = 24 bytes.
  EXPECT_EQ(mesh.VertexData.VertexElementsSize, 24u);
  EXPECT_EQ(mesh.VertexData.Normals.size(), 1u);
}

// A size of 20 holds two whole records of 8 bytes, and the remaining 4 make no third. The last
// element is taken as the end whatever it holds, so the normal is not decoded.
TEST(W3DMeshReading, RecordDeclarationOfIncompleteSizeReadsWholeRecordsOnly) {
  test::MeshBuilt built = test::BuildMesh(ThreeVertices({{0, 0}, {12, 3}}));
  // 28 bytes: the normal record, the position record and four bytes of the end record, which
  // are moved past the end of the file.
  test::SetU32(built.Data, test::mesh_at::VertexElementsSize, 20);
  const TMesh mesh = Read(built.Data, kMeshRecordsTypeHash);
  EXPECT_EQ(mesh.VertexData.VertexElements.size(), 2u);
  EXPECT_EQ(mesh.VertexData.Vertices.size(), 1u);  // element 1 is the last one and not decoded
  EXPECT_TRUE(mesh.VertexData.Normals.empty());
}

// Vertices of 16 bytes: blend indices at 0, weights at 4 (floats) or 12 (bytes).
MeshSpec Blended(uint32_t typeHash, bool withWeight) {
  MeshSpec shape;
  shape.VerticesCount = 2;
  shape.VerticesSize = 16;
  // Index bytes select from this list. The value 3 needs all four entries, which a later test uses
  // by taking one away.
  shape.BoneNumbers = {10, 11, 12, 40};
  for (int i = 0; i < 2; ++i) {
    // Vertex 0 gets the index bytes 3 and 0, vertex 1 gets 2 and 1. Both index bytes differ
    // between the vertices, so swapped slots or vertices are noticed.
    shape.VertexBytes.insert(shape.VertexBytes.end(), {uint8_t(3 - i), uint8_t(i), 0, 0});
    // The float weights and the byte weights in the same vertex disagree, 0.75 against 200 of 255,
    // so reading the wrong kind for a variant gives a visibly wrong value.
    test::PutF32(shape.VertexBytes, 0.75f);
    test::PutF32(shape.VertexBytes, 0.25f);
    shape.VertexBytes.insert(shape.VertexBytes.end(), {200, 55, 0, 0});
  }
  // The text variant takes its weights as bytes at 0xC = 12, the record variants take floats at 4.
  const bool text = typeHash == kMeshTextTypeHash;
  if (text)
    shape.DeclarationText = withWeight ? "i:0:u w:C:u" : "i:0:u";
  else if (withWeight)
    shape.Elements = {{0, 2}, {4, 1}};
  else
    shape.Elements = {{0, 2}};
  return shape;
}

TEST(W3DMeshReading, BlendIndicesWithAndWithoutWeights) {
  struct Row {
    uint32_t TypeHash;
    bool WithWeight;
  };
  // Both record hashes and the text hash are covered, with weights and without.
  for (const Row row : {Row{kMeshRecordsTypeHash, true}, Row{kMeshTextTypeHash, true},
                        Row{kMeshRecordsTypeHash2, false}, Row{kMeshTextTypeHash, false}}) {
    const TMesh mesh = Read(test::BuildMesh(Blended(row.TypeHash, row.WithWeight)).Data, row.TypeHash);
    const auto& influences = mesh.VertexData.BoneInfluences;
    const bool text = row.TypeHash == kMeshTextTypeHash;
    SCOPED_TRACE(std::to_string(row.TypeHash) + (row.WithWeight ? " weighted" : " unweighted"));
    // The outer index is the influence slot, the inner one the vertex. With weights two slots are
    // read, without them just the first index byte counts.
    ASSERT_EQ(influences.size(), row.WithWeight ? 2u : 1u);
    // Bone holds the index byte as stored. The bone number it stands for, 40 for index 3, is
    // looked up when the text is written.
    EXPECT_EQ(influences[0][0].Bone, 3);
    EXPECT_EQ(influences[0][1].Bone, 2);
    if (row.WithWeight) {
      EXPECT_EQ(influences[1][0].Bone, 0);
      EXPECT_EQ(influences[1][1].Bone, 1);
      if (text) {
        EXPECT_EQ(influences[0][1].WeightByte, 200);
        EXPECT_EQ(influences[1][1].WeightByte, 55);
      } else {
        EXPECT_EQ(influences[0][1].WeightFloat, 0.75f);
        EXPECT_EQ(influences[1][1].WeightFloat, 0.25f);
      }
    } else if (text) {
      // Without weights the single bone gets full weight, 255 or 1.0 depending on the variant.
      EXPECT_EQ(influences[0][1].WeightByte, 255);
    } else {
      EXPECT_EQ(influences[0][1].WeightFloat, 1.0f);
    }
  }
  // A weight element without blend indices makes nothing.
  MeshSpec shape = Blended(kMeshRecordsTypeHash, true);
  // The list is filled on behalf of the blend indices, so weights on their own have nothing to
  // attach to.
  shape.Elements = {{4, 1}, {0, 0}};
  EXPECT_TRUE(Read(test::BuildMesh(shape).Data, kMeshRecordsTypeHash).VertexData.BoneInfluences.empty());
}

// A vertex count of 0 skips the declaration and the vertex bytes. Bone numbers, triangles, shader,
// constants and tree do not depend on the count and are still read.
TEST(W3DMeshReading, MeshWithoutVerticesReadsNoDeclarationButEverythingElse) {
  MeshSpec shape;
  shape.BoneNumbers = {7};
  shape.Triangles = {{{0, 1, 2}, {0, 0, 1}, 2}};
  shape.ShaderName = "s.fx";
  shape.Constants = {{kConstantInt, "n", 5, {}}};
  shape.HasTree = true;
  shape.PolyIndices = {0};
  test::MeshBuilt built = test::BuildMesh(shape);
  // This size would run far past the end of the file, so the read succeeds only if the declaration
  // is left alone.
  test::SetU32(built.Data, test::mesh_at::VertexElementsSize, 0xFFFFFFFF);
  const TMesh mesh = Read(built.Data, 0x12345678);  // an unknown variant without vertices converts
  EXPECT_TRUE(mesh.VertexData.VertexElements.empty());
  EXPECT_EQ(mesh.VertexData.BoneNumbers, std::vector<uint16_t>{7});
  ASSERT_EQ(mesh.Triangles.size(), 1u);
  EXPECT_EQ(mesh.Triangles[0].V, (std::vector<uint32_t>{0, 1, 2}));
  EXPECT_EQ(mesh.ShaderName, "s.fx");
  // An integer constant keeps its value in the same field that holds the count of a float list or
  // the number of a texture reference.
  EXPECT_EQ(mesh.FXShaderConstants.at(0).BoolOrIntOrTextureOrFloatsCount, 5u);
  EXPECT_EQ(mesh.AABTree.PolyIndices, std::vector<uint32_t>{0});
}

TEST(W3DMeshReading, ConstantsByTypeAndTheTextureReferenceOfEachVariant) {
  MeshSpec shape;
  // The three records cover a texture, an empty float list and a type the reader does not know.
  // The stored texture number is 1, which the variants resolve differently.
  shape.Constants = {{kConstantTexture, "t", 1, {}}, {kConstantFloat, "none", 0, {}}, {0x11111111, "", 0, {}}};
  test::MeshBuilt built = test::BuildMesh(shape);
  // The empty float list leads outside the file, and the unknown constant ends the file after
  // its head: neither is read further.
  test::SetU32(built.Data, built.ConstantRecords[1] + 16, 0xFFFFFF00);
  // Twelve bytes are the head of a constant record; the field at 12, the value or count, is
  // already gone. Reading it for the unknown type would fail at the end of the file.
  built.Data.resize(built.ConstantRecords[2] + 12);

  // Record variants count from 0, so number 1 is "NoColon". The text variant counts from 1, so the
  // same number is the first entry, whose part up to the colon is dropped.
  const TReferenceNames references = {"Texture:rock_diffuse", "NoColon", "a:b:c"};
  TMesh mesh = Read(built.Data, kMeshRecordsTypeHash, references);
  EXPECT_EQ(mesh.FXShaderConstants[0].TextureName, "NoColon");  // record variants: as stored
  EXPECT_TRUE(mesh.FXShaderConstants[1].Floats.empty());
  EXPECT_EQ(mesh.FXShaderConstants[1].Name, "none");
  EXPECT_EQ(mesh.FXShaderConstants[2].Hash, 0x11111111u);
  EXPECT_EQ(mesh.FXShaderConstants[2].BoolOrIntOrTextureOrFloatsCount, 0u);
  mesh = Read(built.Data, kMeshTextTypeHash, references);
  EXPECT_EQ(mesh.FXShaderConstants[0].TextureName, "rock_diffuse");  // the text variant counts from 1
  // Number 3 is the third entry in the text variant. The name is cut at its first colon, so
  // "a:b:c" leaves "b:c".
  test::SetU32(built.Data, built.ConstantRecords[0] + 12, 3);
  EXPECT_EQ(Read(built.Data, kMeshTextTypeHash, references).FXShaderConstants[0].TextureName, "b:c");
}

TEST(W3DMeshReading, TreeNodesTakeTheirPairFromChildrenFirst) {
  MeshSpec shape;
  shape.HasTree = true;
  // The first node has both pairs and its children win, the second has just polygons, and the
  // third has neither and keeps zeros.
  shape.Nodes = {{{0, 0, 0}, {1, 1, 1}, std::pair{1u, 2u}, std::pair{7u, 8u}},
                {{0, 0, 0}, {1, 1, 1}, std::nullopt, std::pair{3u, 4u}},
                {{0, 0, 0}, {1, 1, 1}, std::nullopt, std::nullopt}};
  const TMesh mesh = Read(test::BuildMesh(shape).Data, kMeshRecordsTypeHash);
  ASSERT_EQ(mesh.AABTree.Nodes.size(), 3u);
  EXPECT_EQ(mesh.AABTree.Nodes[0].ChildrenOrPolys.FrontOrBegin, 1u);
  EXPECT_EQ(mesh.AABTree.Nodes[0].ChildrenOrPolys.BackOrCount, 2u);
  EXPECT_EQ(mesh.AABTree.Nodes[1].ChildrenOrPolys.FrontOrBegin, 3u);
  EXPECT_EQ(mesh.AABTree.Nodes[2].ChildrenOrPolys.FrontOrBegin, 0u);
  // AABTreeOffset 0: no tree is read, even where the header would lead nowhere.
  test::MeshBuilt built = test::BuildMesh(shape);
  test::SetU32(built.Data, built.Tree + 8, 0xFFFFFFFF);
  // The damaged node count fails while the tree is read. That makes the success below meaningful:
  // it comes from the zero offset and not from a harmless header.
  EXPECT_EQ(ReadError(built.Data, kMeshRecordsTypeHash), "EReadError: Stream read error");
  test::SetU32(built.Data, test::mesh_at::AABTreeOffset, 0);
  EXPECT_TRUE(Read(built.Data, kMeshRecordsTypeHash).AABTree.Nodes.empty());
}

// ---------------------------------------------------------------------------------------------
// Output

std::string W3X(const TMesh& mesh, uint32_t typeHash, std::string_view ID = "m") {
  TDeclarationDocument document;
  std::string text;
  // The stream hands its text on in pieces, which are joined here into the whole document.
  TDeclarationStream out(document, [&text](std::string_view piece) { text += piece; });
  test::HeadlessHost host;
  // Values that have no text are refused here, before the writer has produced output. The
  // extraction tests expect the same refusal with no file left behind.
  CheckMeshOutput(mesh, ID);
  WriteMeshW3X(mesh, typeHash, ID, out, host);
  // Finish closes the elements that are still open and passes on the remaining text, so the result
  // is complete after this call and not before.
  out.Finish();
  return text;
}

// The "W3DMesh" start tag of the output.
std::string MeshTag(const TMesh& mesh) {
  const std::string text = W3X(mesh, kMeshRecordsTypeHash);
  const size_t begin = text.find("<W3DMesh");
  // The tag ends at the first ">", which works as long as no attribute value in these tests holds
  // that character.
  return text.substr(begin, text.find('>', begin) - begin + 1);
}

TEST(W3DMeshOutput, FlagsAndGeometryTypes) {
  struct Row {
    uint8_t Hidden, CastShadow, SortLevel, GeometryPickable;
    uint32_t GeometryType;
    std::string Tag;
  };
  // A flag is true for any nonzero value, as 2 and 9 show, and is left out when it is 0. A sort
  // level of 0 is left out too, while the geometry type is written in every row.
  const Row rows[] = {
      {0, 0, 0, 0, 0, "<W3DMesh id=\"m\" GeometryType=\"Normal\">"},
      {2, 0, 3, 0, 1, "<W3DMesh id=\"m\" Hidden=\"true\" GeometryType=\"Skin\" SortLevel=\"3\">"},
      {0, 1, 255, 9, 2,
       "<W3DMesh id=\"m\" CastShadow=\"true\" GeometryType=\"CameraAligned\" SortLevel=\"255\" "
       "GeometryPickable=\"true\">"},
      {0, 0, 0, 1, 3, "<W3DMesh id=\"m\" GeometryType=\"CameraOriented\" GeometryPickable=\"true\">"},
  };
  for (const Row& row : rows) {
    TMesh mesh;
    mesh.Hidden = row.Hidden;
    mesh.CastShadow = row.CastShadow;
    mesh.SortLevel = row.SortLevel;
    mesh.GeometryPickable = row.GeometryPickable;
    mesh.GeometryType = row.GeometryType;
    EXPECT_EQ(MeshTag(mesh), row.Tag);
  }
}

TEST(W3DMeshOutput, ColourChannelsWeightsAndBonesPerVariant) {
  TMesh mesh;
  mesh.VertexData.VerticesCount = 1;
  mesh.VertexData.VertexColors = {{10, 20, 30, 40}};
  mesh.VertexData.BoneNumbers = {10, 11, 12, 40};
  // The influence carries both weight forms, 0.5 and 128, so the output shows which one a variant
  // uses. Bone index 3 selects bone number 40 in both.
  mesh.VertexData.BoneInfluences = {{{3, 0.5f, 128}}};
  const std::string records = W3X(mesh, kMeshRecordsTypeHash2);
  // Record variants store blue first: byte 30 becomes red, 30 / 255 = 0.117647, and byte 10
  // becomes blue. The text variant takes the same bytes as red, green, blue, and writes its weight
  // as 128 / 255 = 0.501961.
  EXPECT_NE(records.find("<C R=\"0.117647\" G=\"0.078431\" B=\"0.039216\" A=\"0.156863\"/>"), std::string::npos);
  EXPECT_NE(records.find("<I Bone=\"40\" Weight=\"0.500000\"/>"), std::string::npos);
  const std::string text = W3X(mesh, kMeshTextTypeHash);
  EXPECT_NE(text.find("<C R=\"0.039216\" G=\"0.078431\" B=\"0.117647\" A=\"0.156863\"/>"), std::string::npos);
  EXPECT_NE(text.find("<I Bone=\"40\" Weight=\"0.501961\"/>"), std::string::npos);
}

TEST(W3DMeshOutput, ValuesWithoutATextFailBeforeAnythingIsWritten) {
  TMesh mesh;
  // The known types are 0 to 3, so 4 is the first one without a name.
  mesh.GeometryType = 4;
  EXPECT_EQ(ErrorOf([&] { CheckMeshOutput(mesh, "m"); }), "EW3DMeshError: W3DMesh m: the geometry type 4 has no name");
  mesh.GeometryType = 0;
  mesh.VertexData.VerticesCount = 1;
  mesh.VertexData.BoneNumbers = {10, 11};
  // Index 1 is the last valid one for two bone numbers. Index 2 is refused although its weight is
  // zero, because the bone number would be looked up anyway.
  mesh.VertexData.BoneInfluences = {{{1, 1.0f, 255}}, {{2, 0.0f, 0}}};
  EXPECT_EQ(ErrorOf([&] { CheckMeshOutput(mesh, "m"); }),
            "EW3DMeshError: W3DMesh m: the bone index 2 is not below the 2 bone numbers");
  // Left from an earlier mesh, not written for a mesh without vertices.
  mesh.VertexData.VerticesCount = 0;
  EXPECT_EQ(ErrorOf([&] { CheckMeshOutput(mesh, "m"); }), "no error");
}

// The same elements are built once as a tree in memory and once through the stream, and the two
// texts must agree. This keeps the stream usable for large lists without a second definition of
// the format.
TEST(DeclarationStream, GivesTheBytesOfTheWholeTree) {
  TDeclarationDocument whole;
  TXmlElement& a = whole.Root().NodeNew("A");
  // These characters have to be escaped in an attribute, so the stream must escape them as the
  // tree does.
  a.WriteAttributeString("n", "<&>");
  a.NodeNew("Empty");
  TXmlElement& b = a.NodeNew("B");
  b.NodeNew("V").SetValue("1");
  b.NodeNew("W").WriteAttributeString("x", "2");
  a.NodeNew("Shut").WriteAttributeString("k", "v");

  TDeclarationDocument empty;
  std::string text;
  TDeclarationStream out(empty, [&text](std::string_view piece) { text += piece; });
  TXmlElement head("A"), shut("Shut"), v("V"), w("W");
  head.WriteAttributeString("n", "<&>");
  // Open writes the name and attributes of the element it is given and ignores its children.
  // Content has to be sent through the stream.
  head.NodeNew("not written");
  out.Open(head);
  // Opening and closing without content must give the short form, as the tree does for an empty
  // node. The start tag can therefore not be ended before it is known what follows.
  out.Open(TXmlElement("Empty"));
  out.Close();
  out.Open(TXmlElement("B"));
  v.SetValue("1");
  // Write puts out a complete element with its value and leaves the open elements as they are, so
  // the next one becomes its sibling inside B.
  out.Write(v);
  w.WriteAttributeString("x", "2");
  out.Write(w);
  out.Close();
  shut.WriteAttributeString("k", "v");
  out.Open(shut);
  // "Shut" and "A" are still open at this point. Finish has to close both, and the first of them
  // in the short form.
  out.Finish();
  EXPECT_EQ(text, whole.SaveToString());
}

TEST(DeclarationStream, TextOfSeveralPiecesIsTheWholeText) {
  TDeclarationDocument whole, empty;
  TXmlElement& list = whole.Root().NodeNew("List");
  std::vector<size_t> pieces;
  std::string text;
  TDeclarationStream out(empty, [&](std::string_view piece) {
    pieces.push_back(piece.size());
    text += piece;
  });
  out.Open(TXmlElement("List"));
  TXmlElement entry("E");
  // Sixty thousand entries make more text than is passed on at once. The reused entry has its
  // attribute replaced in each round, where the tree gets a new node.
  for (int i = 0; i < 60000; ++i) {
    list.NodeNew("E").WriteAttributeString("n", std::to_string(i));
    entry.WriteAttributeString("n", std::to_string(i));
    out.Write(entry);
  }
  out.Finish();
  // Without this check the test could pass with a single piece and say nothing about how pieces
  // join.
  EXPECT_GT(pieces.size(), 1u);
  EXPECT_EQ(text, whole.SaveToString());
}

// ---------------------------------------------------------------------------------------------
// Through "Extract Sources..."

constexpr std::string_view kBoxBounds =
    "\t\t<BoundingBox>\r\n"
    "\t\t\t<Min X=\"-1.000000\" Y=\"-2.000000\" Z=\"-3.000000\"/>\r\n"
    "\t\t\t<Max X=\"1.000000\" Y=\"2.000000\" Z=\"3.000000\"/>\r\n"
    "\t\t</BoundingBox>\r\n"
    "\t\t<BoundingSphere Radius=\"4.000000\">\r\n"
    "\t\t\t<Center X=\"0.000000\" Y=\"0.500000\" Z=\"0.000000\"/>\r\n"
    "\t\t</BoundingSphere>\r\n";

// Holds positions and normals. The texture coordinates are a separate constant because the text
// variant has its vertex colours between the two.
constexpr std::string_view kBoxPositionsNormalsTexCoords =
    "\t\t<Vertices>\r\n"
    "\t\t\t<V X=\"0.000000\" Y=\"0.500000\" Z=\"0.000000\"/>\r\n"
    "\t\t\t<V X=\"1.000000\" Y=\"1.500000\" Z=\"-1.000000\"/>\r\n"
    "\t\t\t<V X=\"2.000000\" Y=\"2.500000\" Z=\"-2.000000\"/>\r\n"
    "\t\t</Vertices>\r\n"
    "\t\t<Normals>\r\n"
    "\t\t\t<N X=\"0.000000\" Y=\"10.000000\" Z=\"1.000000\"/>\r\n"
    "\t\t\t<N X=\"0.000000\" Y=\"11.000000\" Z=\"1.000000\"/>\r\n"
    "\t\t\t<N X=\"0.000000\" Y=\"12.000000\" Z=\"1.000000\"/>\r\n"
    "\t\t</Normals>\r\n";

// The second coordinate is written as its distance from 1: the stored 0.25 comes out as 0.750000.
// The first is written unchanged.
constexpr std::string_view kBoxTexCoords =
    "\t\t<TexCoords>\r\n"
    "\t\t\t<T X=\"0.000000\" Y=\"0.750000\"/>\r\n"
    "\t\t\t<T X=\"0.250000\" Y=\"0.750000\"/>\r\n"
    "\t\t\t<T X=\"0.500000\" Y=\"0.750000\"/>\r\n"
    "\t\t</TexCoords>\r\n";

// Shared by both variants, so the texture name has to come out the same although the stored
// reference numbers differ. The integer 0xFFFFFFFF is written unsigned, and the stored boolean 2
// is written as true.
constexpr std::string_view kBoxTrianglesShaderAndTree =
    "\t\t<Triangles>\r\n"
    "\t\t\t<T>\r\n"
    "\t\t\t\t<V>0</V>\r\n"
    "\t\t\t\t<V>1</V>\r\n"
    "\t\t\t\t<V>2</V>\r\n"
    "\t\t\t\t<Nrm X=\"0.000000\" Y=\"0.000000\" Z=\"1.000000\"/>\r\n"
    "\t\t\t\t<Dist>0.500000</Dist>\r\n"
    "\t\t\t</T>\r\n"
    "\t\t</Triangles>\r\n"
    "\t\t<FXShader ShaderName=\"Skin.fx\" TechniqueName=\"Default\" TechniqueIndex=\"2\">\r\n"
    "\t\t\t<Constants>\r\n"
    "\t\t\t\t<Float Name=\"DiffuseColor\">\r\n"
    "\t\t\t\t\t<Value>1.000000</Value>\r\n"
    "\t\t\t\t\t<Value>0.500000</Value>\r\n"
    "\t\t\t\t\t<Value>0.250000</Value>\r\n"
    "\t\t\t\t</Float>\r\n"
    "\t\t\t\t<Texture Name=\"DiffuseTexture\">\r\n"
    "\t\t\t\t\t<Value>rock_diffuse</Value>\r\n"
    "\t\t\t\t</Texture>\r\n"
    "\t\t\t\t<Bool Name=\"AlphaTest\">\r\n"
    "\t\t\t\t\t<Value>true</Value>\r\n"
    "\t\t\t\t</Bool>\r\n"
    "\t\t\t\t<Int Name=\"Count\">\r\n"
    "\t\t\t\t\t<Value>4294967295</Value>\r\n"
    "\t\t\t\t</Int>\r\n"
    "\t\t\t</Constants>\r\n"
    "\t\t</FXShader>\r\n"
    "\t\t<AABTree>\r\n"
    "\t\t\t<PolyIndices>\r\n"
    "\t\t\t\t<P>0</P>\r\n"
    "\t\t\t</PolyIndices>\r\n"
    "\t\t\t<Node>\r\n"
    "\t\t\t\t<Min X=\"-1.000000\" Y=\"-2.000000\" Z=\"-3.000000\"/>\r\n"
    "\t\t\t\t<Max X=\"1.000000\" Y=\"2.000000\" Z=\"3.000000\"/>\r\n"
    "\t\t\t\t<Children Front=\"1\" Back=\"2\"/>\r\n"
    "\t\t\t</Node>\r\n"
    "\t\t\t<Node>\r\n"
    "\t\t\t\t<Min X=\"-1.000000\" Y=\"-2.000000\" Z=\"-3.000000\"/>\r\n"
    "\t\t\t\t<Max X=\"0.000000\" Y=\"0.000000\" Z=\"0.000000\"/>\r\n"
    "\t\t\t\t<Polys Begin=\"0\" Count=\"1\"/>\r\n"
    "\t\t\t</Node>\r\n"
    "\t\t</AABTree>\r\n"
    "\t</W3DMesh>\r\n";

// The record-variant mesh of the byte-exact test: one triangle, position, normal and texture
// coordinate, a constant of each type, a tree of two nodes.
MeshSpec BoxSpec() {
  MeshSpec shape = ThreeVertices({{0, 0}, {12, 3}, {24, 5}});
  shape.GeometryType = 1;
  shape.CastShadow = 1;
  shape.GeometryPickable = 1;
  shape.TechniqueIndex = 2;
  shape.BoxMin[0] = -1, shape.BoxMin[1] = -2, shape.BoxMin[2] = -3;
  shape.BoxMax[0] = 1, shape.BoxMax[1] = 2, shape.BoxMax[2] = 3;
  shape.Radius = 4;
  shape.Center[1] = 0.5f;
  shape.Triangles = {{{0, 1, 2}, {0, 0, 1}, 0.5f}};
  shape.ShaderName = "Skin.fx";
  shape.TechniqueName = "Default";
  // The texture's value 0 is the first reference as the record variants count. BoxSpec is also the
  // base for the damaged meshes, which use the record positions 0 for the float list and 1 for the
  // texture.
  shape.Constants = {{kConstantFloat, "DiffuseColor", 0, {1.0f, 0.5f, 0.25f}},
                    {kConstantTexture, "DiffuseTexture", 0, {}},
                    {kConstantBool, "AlphaTest", 2, {}},
                    {kConstantInt, "Count", 0xFFFFFFFF, {}}};
  shape.HasTree = true;
  shape.PolyIndices = {0};
  shape.Nodes = {{{-1, -2, -3}, {1, 2, 3}, std::pair{1u, 2u}, std::nullopt},
                {{-1, -2, -3}, {0, 0, 0}, std::nullopt, std::pair{0u, 1u}}};
  return shape;
}

// The same mesh in the text variant, with a colour and two weighted bone influences per vertex
// appended to each vertex (bytes 32 to 39) and its texture reference counted from 1.
MeshSpec TextBoxSpec() {
  MeshSpec shape = BoxSpec();
  Bytes vertices;
  // Copies each 32-byte vertex and appends 8 bytes: a colour, two bone indices and two weights.
  // The first index is i % 2, so the vertices use the indices 0, 1 and 0.
  for (uint32_t i = 0; i < 3; ++i) {
    vertices.insert(vertices.end(), shape.VertexBytes.begin() + 32 * i, shape.VertexBytes.begin() + 32 * (i + 1));
    vertices.insert(vertices.end(), {10, 20, 30, 40, uint8_t(i % 2), 1, 128, 127});
  }
  shape.VertexBytes = vertices;
  shape.VerticesSize = 40;
  shape.Elements.clear();
  // The offsets are hexadecimal: 18 is 24, 20 is 32 for the colour, 24 is 36 for the indices and
  // 26 is 38 for the weights. They must follow any change to the appended bytes.
  shape.DeclarationText = "p:0:f n:c:f t:18:f c:20:c i:24:u w:26:u";
  shape.BoneNumbers = {10, 11};
  shape.Constants[1].Value = 1;
  return shape;
}

// Tests make assets with MeshAsset and hand them to Extract, which builds the stream, loads it and
// runs the command. Host and the output folder keep their state between calls, so a test that
// extracts repeatedly has to clear them itself.
class W3DMeshExtract : public ::testing::Test {
 protected:
  test::BuiltAsset MeshAsset(std::string id, const Bytes& instance, uint32_t typeHash = kMeshRecordsTypeHash) {
    // Next keeps the ids of all meshes in a fixture distinct, also across several calls of
    // Extract.
    test::BuiltAsset asset = test::MakeAsset("W3DMesh", std::move(id), 0x1000 + Next, 0x2000 + Next);
    ++Next;
    asset.TypeHash = typeHash;
    asset.Instance = instance;
    // This pair has to match the ids of the texture asset that Extract puts in front. It is the
    // one reference each mesh has.
    asset.References = {{0x10, 0x20}};
    return asset;
  }

  // Writes the stream (the texture the meshes name comes first) and runs the command over the
  // meshes in the given order.
  void Extract(std::vector<test::BuiltAsset> meshes, std::vector<uint32_t> order = {}) {
    test::StreamSpec layout;
    layout.Assets = {test::MakeAsset("Texture", "rock_diffuse", 0x10, 0x20)};
    if (order.empty())
      for (uint32_t i = 0; i < meshes.size(); ++i) order.push_back(i);
    for (auto& mesh : meshes) layout.Assets.push_back(std::move(mesh));
    test::WriteStream(Dir / "s.manifest", layout);
    // Kept apart from Host, so loading neither records calls there nor uses up prepared answers.
    test::HeadlessHost opening;
    State = LoadManifest(Dir / "s.manifest", opening);
    fs::create_directories(Out());
    Host.ChosenFolder = Out();
    std::vector<const TAssetIndex*> items;
    // The texture is entry 0 of the stream, so mesh i is found at i + 1. The texture itself is not
    // extracted.
    for (const uint32_t i : order) items.push_back(State.AssetNameList.at(i + 1).Index.get());
    ExtractSources(State, items, Settings, Host);
  }

  fs::path Out() const { return Dir / "out"; }
  std::string Text(const std::string& name) const {
    const Bytes bytes = test::ReadFileBytes(Out() / name);
    return std::string(bytes.begin(), bytes.end());
  }
  std::set<std::string> Written() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(Out())) names.insert(entry.path().filename().string());
    return names;
  }

  uint32_t Next = 1;
  // Declared before Settings, which takes its paths from it.
  test::TempDir Dir;
  ManifestState State;
  test::HeadlessHost Host;
  TExtractSettings Settings{Dir.Path() / "last", Dir.Path() / "decoder"};
};

TEST_F(W3DMeshExtract, RecordVariantMeshWritesItsWholeElement) {
  // Uses the second record hash, while most other extraction tests use the first, so both record
  // layouts are taken through the complete path.
  Extract({MeshAsset("box", test::BuildMesh(BoxSpec()).Data, kMeshRecordsTypeHash2)});
  EXPECT_EQ(Host.LastErrorMessage(), "");
  EXPECT_EQ(Written(), std::set<std::string>{"box.w3x"});
  EXPECT_EQ(Text("box.w3x"),
            test::Declaration("\r\n"
                              "\t<W3DMesh id=\"box\" CastShadow=\"true\" GeometryType=\"Skin\" GeometryPickable=\"true\">\r\n" +
                              std::string(kBoxBounds) + std::string(kBoxPositionsNormalsTexCoords) +
                              std::string(kBoxTexCoords) + std::string(kBoxTrianglesShaderAndTree)));
}

TEST_F(W3DMeshExtract, TextVariantMapsColoursWeightBytesAndCountsReferencesFromOne) {
  // The bytes 128 and 127 become 128 / 255 = 0.501961 and 127 / 255 = 0.498039. The index bytes 0
  // and 1 appear as the bone numbers 10 and 11, in one BoneInfluences list per slot.
  Extract({MeshAsset("box", test::BuildMesh(TextBoxSpec()).Data, kMeshTextTypeHash)});
  EXPECT_EQ(Host.LastErrorMessage(), "");
  EXPECT_EQ(Text("box.w3x"),
            test::Declaration(
                "\r\n"
                "\t<W3DMesh id=\"box\" CastShadow=\"true\" GeometryType=\"Skin\" GeometryPickable=\"true\">\r\n" +
                std::string(kBoxBounds) + std::string(kBoxPositionsNormalsTexCoords) +
                "\t\t<VertexColors>\r\n"
                "\t\t\t<C R=\"0.039216\" G=\"0.078431\" B=\"0.117647\" A=\"0.156863\"/>\r\n"
                "\t\t\t<C R=\"0.039216\" G=\"0.078431\" B=\"0.117647\" A=\"0.156863\"/>\r\n"
                "\t\t\t<C R=\"0.039216\" G=\"0.078431\" B=\"0.117647\" A=\"0.156863\"/>\r\n"
                "\t\t</VertexColors>\r\n" +
                std::string(kBoxTexCoords) +
                "\t\t<BoneInfluences>\r\n"
                "\t\t\t<I Bone=\"10\" Weight=\"0.501961\"/>\r\n"
                "\t\t\t<I Bone=\"11\" Weight=\"0.501961\"/>\r\n"
                "\t\t\t<I Bone=\"10\" Weight=\"0.501961\"/>\r\n"
                "\t\t</BoneInfluences>\r\n"
                "\t\t<BoneInfluences>\r\n"
                "\t\t\t<I Bone=\"11\" Weight=\"0.498039\"/>\r\n"
                "\t\t\t<I Bone=\"11\" Weight=\"0.498039\"/>\r\n"
                "\t\t\t<I Bone=\"11\" Weight=\"0.498039\"/>\r\n"
                "\t\t</BoneInfluences>\r\n" +
                std::string(kBoxTrianglesShaderAndTree)));
}

// Bounds, the triangle list and the shader are written even when they hold nothing, whereas the
// technique attributes, the constants and the tree are left out.
constexpr std::string_view kEmptyMesh =
    "\r\n"
    "\t<W3DMesh id=\"empty\" GeometryType=\"Normal\">\r\n"
    "\t\t<BoundingBox>\r\n"
    "\t\t\t<Min X=\"0.000000\" Y=\"0.000000\" Z=\"0.000000\"/>\r\n"
    "\t\t\t<Max X=\"0.000000\" Y=\"0.000000\" Z=\"0.000000\"/>\r\n"
    "\t\t</BoundingBox>\r\n"
    "\t\t<BoundingSphere Radius=\"0.000000\">\r\n"
    "\t\t\t<Center X=\"0.000000\" Y=\"0.000000\" Z=\"0.000000\"/>\r\n"
    "\t\t</BoundingSphere>\r\n"
    "\t\t<Triangles/>\r\n"
    "\t\t<FXShader ShaderName=\"\"/>\r\n"
    "\t</W3DMesh>\r\n";

TEST_F(W3DMeshExtract, MeshWithoutVerticesWritesNoVertexListButTrianglesAndShader) {
  test::MeshBuilt built = test::BuildMesh(MeshSpec{});
  test::SetU32(built.Data, test::mesh_at::VertexElementsSize, 0xFFFFFFFF);  // not read
  Extract({MeshAsset("empty", built.Data)});
  EXPECT_EQ(Host.LastErrorMessage(), "");
  EXPECT_EQ(Text("empty.w3x"), test::Declaration(kEmptyMesh));
}

// The meshes go from the fullest to the emptiest, so anything that survives from one to the next
// would appear in a file that should not have it. Each mesh is first extracted alone to get the
// text it must have in the common run.
TEST_F(W3DMeshExtract, LaterMeshesWriteNothingThatAnEarlierMeshLeftInTheRecord) {
  MeshSpec positionsOnly = ThreeVertices({{0, 0}});
  const std::vector<Bytes> meshes = {test::BuildMesh(TextBoxSpec()).Data, test::BuildMesh(positionsOnly).Data,
                                     test::BuildMesh(MeshSpec{}).Data};
  const uint32_t hashes[] = {kMeshTextTypeHash, kMeshRecordsTypeHash, kMeshRecordsTypeHash};
  std::vector<std::string> alone;
  for (size_t i = 0; i < meshes.size(); ++i) {
    Extract({MeshAsset("m" + std::to_string(i), meshes[i], hashes[i])});
    alone.push_back(Text("m" + std::to_string(i) + ".w3x"));
    // Removes the single results, so the common run neither meets existing files nor compares old
    // ones.
    fs::remove_all(Out());
  }
  std::vector<test::BuiltAsset> assets;
  for (size_t i = 0; i < meshes.size(); ++i) assets.push_back(MeshAsset("m" + std::to_string(i), meshes[i], hashes[i]));
  Extract(assets);
  EXPECT_EQ(Host.LastErrorMessage(), "");
  for (size_t i = 0; i < meshes.size(); ++i) EXPECT_EQ(Text("m" + std::to_string(i) + ".w3x"), alone[i]) << i;
  // Ties the last result to a fixed text with its id replaced. Comparing the two runs alone would
  // miss an error that both share.
  std::string empty(kEmptyMesh);
  EXPECT_EQ(alone[2], test::Declaration(empty.replace(empty.find("empty"), 5, "m2")));
}

TEST_F(W3DMeshExtract, DeclinedQuestionReadsNothingOfTheMesh) {
  // Extract creates this folder too, but the old file has to be there before the run starts.
  fs::create_directories(Out());
  test::WriteFileBytes(Out() / "box.w3x", {'o', 'l', 'd'});
  test::MeshBuilt broken = test::BuildMesh(BoxSpec());
  // Reading the mesh would fail at this offset, so a run without an error shows that the question
  // came first.
  test::SetU32(broken.Data, test::mesh_at::VertexDataOffset, 0xFFFFFFF0);
  Host.OverwriteAnswers = {Host::No};
  Extract({MeshAsset("box", broken.Data)});
  EXPECT_EQ(Host.LastErrorMessage(), "");
  EXPECT_EQ(Host.OverwriteQuestions, std::vector<fs::path>{Out() / "box.w3x"});
  EXPECT_EQ(Text("box.w3x"), "old");
}

TEST_F(W3DMeshExtract, HostileCountsAndOffsetsFailClearlyAndWriteNoFile) {
  using Patch = std::function<void(test::MeshBuilt&)>;
  // Makes a change that sets one field at a fixed offset. Fields whose place depends on the mesh
  // are changed by lambdas that use the offsets in MeshBuilt.
  const auto at = [](uint32_t offset, uint32_t value) -> Patch {
    return [=](test::MeshBuilt& b) { test::SetU32(b.Data, offset, value); };
  };
  // Two errors are told apart: a read that leaves the file, and counts that never leave it but ask
  // for more data than it can hold.
  const std::string read = "Stream read error";
  const std::string tooMuch = "W3DMesh box: its counts promise more data than the \".bin\" file holds";
  struct Row {
    std::string What;
    Patch Change;
    std::string Error;
    uint32_t TypeHash = kMeshRecordsTypeHash;
  };
  // Large counts are chosen per record size. 0x0AAAAAAA triangles of 24 bytes make 0xFFFFFFF0
  // bytes, which still fits in 32 bits, so the failure comes from the end of the file and not from
  // a product that wrapped round.
  const std::vector<Row> rows = {
      {"vertex data header outside the file", at(test::mesh_at::VertexDataOffset, 0xFFFFFFFF), read},
      {"vertices beyond the file", at(test::mesh_at::VerticesCount, 0xFFFFFFFF), read},
      {"a huge stride", at(test::mesh_at::VerticesSize, 0x80000000), read},
      {"stride 0 with a huge count",
       [](test::MeshBuilt& b) {
         // With a stride of 0 each vertex lies at the same place and each read succeeds. The total
         // has to be tested before four billion entries are stored.
         test::SetU32(b.Data, test::mesh_at::VerticesCount, 0xFFFFFFFF);
         test::SetU32(b.Data, test::mesh_at::VerticesSize, 0);
       },
       tooMuch},
      {"declaration beyond the file", at(test::mesh_at::VertexElementsSize, 0xFFFFFFF8), read},
      {"bone numbers beyond the file", at(test::mesh_at::BoneNumbersCount, 0x7FFFFFFF), read},
      {"triangles beyond the file", at(test::mesh_at::TrianglesCount, 0x0AAAAAAA), read},
      {"triangles at the last offset", at(test::mesh_at::TrianglesOffset, 0xFFFFFFFF), read},
      {"an index list beyond the file",
       [](test::MeshBuilt& b) { test::SetU32(b.Data, b.Triangles, 0x40000000); }, read},
      {"a shader name beyond the file", at(test::mesh_at::ShaderNameLength, 0xFFFFFFFF), read},
      {"constants beyond the file", at(test::mesh_at::ConstantsCount, 0x3FFFFFFF), read},
      {"a constant record outside the file",
       [](test::MeshBuilt& b) { test::SetU32(b.Data, b.ConstantOffsets, 0xFFFFFFF0); }, read},
      {"float values beyond the file",
       [](test::MeshBuilt& b) { test::SetU32(b.Data, b.ConstantRecords[0] + 12, 0x3FFFFFFF); }, read},
      {"a constant name beyond the file",
       [](test::MeshBuilt& b) { test::SetU32(b.Data, b.ConstantRecords[0] + 4, 0xFFFFFFFF); }, read},
      {"a texture reference past the reference names",
       [](test::MeshBuilt& b) { test::SetU32(b.Data, b.ConstantRecords[1] + 12, 5); }, "List index out of bounds (5)"},
      {"a text-variant texture reference of 0",
       [](test::MeshBuilt& b) {
         // The box has a record declaration, which does not suit the text variant, so its vertices
         // are switched off to get as far as the constants. Reference 0 counted from 1 is then
         // index -1.
         test::SetU32(b.Data, test::mesh_at::VerticesCount, 0);
         test::SetU32(b.Data, b.ConstantRecords[1] + 12, 0);
       },
       "List index out of bounds (-1)", kMeshTextTypeHash},
      {"poly indexes beyond the file", [](test::MeshBuilt& b) { test::SetU32(b.Data, b.Tree, 0x3FFFFFFF); }, read},
      {"nodes beyond the file", [](test::MeshBuilt& b) { test::SetU32(b.Data, b.Tree + 8, 0x07FFFFFF); }, read},
      {"a node pair outside the file", [](test::MeshBuilt& b) { test::SetU32(b.Data, b.Nodes + 24, 0xFFFFFFFD); },
       read},
      {"a tree header outside the file", at(test::mesh_at::AABTreeOffset, 0xFFFFFFF9), read},
      {"a geometry type without a name", at(test::mesh_at::GeometryType, 4),
       "W3DMesh box: the geometry type 4 has no name"},
      {"vertices of an unknown variant", [](test::MeshBuilt&) {},
       "W3DMesh box: its vertices cannot be read: the type hash 0x12345678 names no known vertex layout", 0x12345678},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.What);
    // Each row starts from an undamaged box, so its error comes from its own change.
    test::MeshBuilt built = test::BuildMesh(BoxSpec());
    row.Change(built);
    // Host is shared by all rows, and an error left from the row before could hide a run that
    // reported none.
    Host.Errors.clear();
    Extract({MeshAsset("box", built.Data, row.TypeHash)});
    EXPECT_EQ(Host.LastErrorMessage(), row.Error);
    EXPECT_TRUE(Written().empty());
    fs::remove_all(Out());
  }
}

TEST_F(W3DMeshExtract, SharedDataThatWouldHoldMoreThanTheFileFails) {
  // Ten triangles that all name one index list of 1000 entries: 10,000 entries from a few
  // kilobytes.
  MeshSpec shape;
  shape.Triangles.assign(10, {std::vector<uint32_t>(1000, 0), {0, 0, 1}, 0});
  test::MeshBuilt built = test::BuildMesh(shape);
  // Field 4 of a triangle record is the offset of its index list. Each triangle is pointed at the
  // first list, so the reads all succeed while the data in memory grows tenfold.
  for (uint32_t t = 0; t < 10; ++t) test::SetU32(built.Data, built.Triangles + 24 * t + 4, built.FirstIndexList);
  // Cuts the file after the first list, 1000 entries of 4 bytes, which removes the other nine. The
  // triangles then ask for 40,000 bytes of indexes from a file well below that size.
  built.Data.resize(built.FirstIndexList + 4000);
  Extract({MeshAsset("box", built.Data)});
  EXPECT_EQ(Host.LastErrorMessage(), "W3DMesh box: its counts promise more data than the \".bin\" file holds");
  EXPECT_TRUE(Written().empty());

  // A bone index byte without a bone number.
  MeshSpec bones = Blended(kMeshRecordsTypeHash, false);
  // Vertex 0 has the index byte 3, and with three bone numbers 2 is the highest valid index. The
  // mesh can be read, and the check before writing refuses it.
  bones.BoneNumbers = {1, 2, 3};
  fs::remove_all(Out());
  Extract({MeshAsset("box", test::BuildMesh(bones).Data)});
  EXPECT_EQ(Host.LastErrorMessage(), "W3DMesh box: the bone index 3 is not below the 3 bone numbers");
  EXPECT_TRUE(Written().empty());
}

TEST_F(W3DMeshExtract, BadDeclarationTextFailsWithTheIntegerConversionError) {
  MeshSpec shape = TextBoxSpec();
  // The second token has no colon after its offset, so the offset counts as missing. The first
  // token is valid, which shows that one bad element is enough to refuse the mesh.
  shape.DeclarationText = "p:0:f n:C";
  Extract({MeshAsset("box", test::BuildMesh(shape).Data, kMeshTextTypeHash)});
  // The host receives the message alone, without the class name that ErrorOf puts in front in the
  // parser tests.
  EXPECT_EQ(Host.LastErrorMessage(), "'$' is not a valid integer value");
  EXPECT_TRUE(Written().empty());
}

}  // namespace
}  // namespace velquin
