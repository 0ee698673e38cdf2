// The collision box, hierarchy and container converters: whole ".w3x" texts and every failure.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "Errors.h"
#include "ExpectedDeclaration.h"
#include "HeadlessHost.h"
#include "KnownNameTable.h"
#include "StreamBuilder.h"
#include "W3DInstances.h"
#include "w3d/W3DCollisionBox.h"
#include "w3d/W3DContainer.h"
#include "w3d/W3DHierarchy.h"

namespace velquin {
namespace {

using test::Declaration;
using test::PivotSpec;
using test::SubObjectSpec;

// Builds the manifest record a converter reads its type hash and data size from. The size is taken
// from the bytes passed in, so a test must cut or extend its data before calling this; otherwise
// the record and the stream disagree about where the instance data ends.
TManifestAsset Entry(uint32_t typeHash, const Bytes& data) {
  TManifestAsset entry(7);
  // The constants are indexes of 32-bit fields, so they are multiplied by four to get byte
  // offsets.
  WriteU32(entry.Data(), 4u * kTypeHash, typeHash);
  WriteU32(entry.Data(), 4u * kInstanceDataSize, static_cast<uint32_t>(data.size()));
  return entry;
}

std::istringstream Source(const Bytes& data) {
  // The string is built from an iterator pair, so zero bytes in the middle of the data are kept
  // instead of ending the text.
  return std::istringstream(std::string(data.begin(), data.end()), std::ios::binary);
}

// A table with one name besides slot 0; the built-in one holds slot 0 alone.
const KnownNameTable& TestNames() {
  // The two lists run in parallel: hash 0x12345678 is third in the first and gets ROOTTRANSFORM,
  // third in the second. The table is a function-local static, so it is built on the first call
  // and the returned reference stays valid afterwards.
  static const KnownNameTable table({0, 0x00C0FFEE, 0x12345678}, {"", "BONE_B", "ROOTTRANSFORM"});
  return table;
}

// Runs a box from raw bytes to the complete document text. Stream and manifest entry come from the
// same bytes, so the two sizes match even for altered data.
std::string BoxText(const Bytes& data, uint32_t typeHash = 0) {
  auto source = Source(data);
  const TW3DCollisionBox box("box", source, Entry(typeHash, data));
  TDeclarationDocument document;
  box.SaveW3X(document);
  return document.SaveToString();
}

// Takes the host from the caller, so that a test can read its PumpCount after the conversion.
// Names are resolved through TestNames(), not the built-in table.
std::string HierarchyText(const Bytes& data, uint32_t typeHash, test::HeadlessHost& host) {
  auto source = Source(data);
  const TW3DHierarchy hierarchy("h", source, Entry(typeHash, data));
  TDeclarationDocument document;
  hierarchy.SaveW3X(document, host, TestNames());
  return document.SaveToString();
}

// For tests that only look at the text: the host lives for this one call and its counters are
// dropped.
std::string HierarchyText(const Bytes& data, uint32_t typeHash) {
  test::HeadlessHost host;
  return HierarchyText(data, typeHash, host);
}

// The streamed text; a refused container must not have written any of its element.
std::string ContainerText(const Bytes& data, uint32_t typeHash, const TReferenceNames& references) {
  auto source = Source(data);
  const TW3DContainer container("c", source, Entry(typeHash, data), references);
  TDeclarationDocument document;
  std::string text;
  // The callback appends to text by reference, so text has to be declared before the stream and
  // outlive it. The result is complete only after Finish().
  TDeclarationStream out(document, [&text](std::string_view piece) { text += piece; });
  test::HeadlessHost host;
  try {
    container.SaveW3X(out, host);
  } catch (...) {
    // The stream is finished on the failure path too, because the check below needs the whole
    // text, including the closed root element.
    out.Finish();
    // With no content the root closes as an empty element, so the last character of the expected
    // head is dropped and "/>" takes its place. EXPECT is used because ASSERT cannot return from a
    // function that yields a string, and the exception still has to be passed on.
    EXPECT_EQ(text, std::string(test::kDeclarationHead).substr(0, test::kDeclarationHead.size() - 1) + "/>\r\n")
        << "a refused container writes nothing";
    // Rethrown unchanged, so the parameterized failure test can compare the message after this
    // check has run.
    throw;
  }
  out.Finish();
  return text;
}

// What a pivot's matrix looks like when its spec leaves the matrix alone. The first digit of the
// attribute name runs fastest: M00, M10, M20, M30, then M01.
constexpr std::string_view kIdentityMatrix =
    "<FixupMatrix M00=\"1.000000\" M10=\"0.000000\" M20=\"0.000000\" M30=\"0.000000\" M01=\"0.000000\" "
    "M11=\"1.000000\" M21=\"0.000000\" M31=\"0.000000\" M02=\"0.000000\" M12=\"0.000000\" M22=\"1.000000\" "
    "M32=\"0.000000\" M03=\"0.000000\" M13=\"0.000000\" M23=\"0.000000\" M33=\"1.000000\"/>";

// ---- collision box

TEST(W3DCollisionBox, AllZeroFloats) {
  EXPECT_EQ(BoxText(test::CollisionBoxInstance({0, 0, 0}, {0, 0, 0}, 0)),
            Declaration("\r\n"
                        "\t<W3DCollisionBox id=\"box\" JoypadPickingOnly=\"false\">\r\n"
                        "\t\t<Center X=\"0.000000\" Y=\"0.000000\" Z=\"0.000000\"/>\r\n"
                        "\t\t<Extent X=\"0.000000\" Y=\"0.000000\" Z=\"0.000000\"/>\r\n"
                        "\t</W3DCollisionBox>\r\n"));
}

TEST(W3DCollisionBox, CentreExtentAndEveryNonZeroPickingByteAsTrue) {
  // The flag is a whole byte, not a single bit: 2 has its lowest bit clear and must still give
  // true, and 255 covers all bits set.
  for (const uint8_t picking : {1, 2, 255}) {
    // The data is built anew for each picking value, so the extra byte appended below does not
    // pile up. 123456789 has no exact float; the nearest one is 123456792, which is written with
    // eight significant digits in exponent form as 1.2345679E8.
    Bytes data = test::CollisionBoxInstance({1.5f, -2, 0.25f}, {3, 4, 123456789.0f}, picking);
    // Bytes after the box and the TypeHash change nothing.
    data.push_back(0x55);
    // The manifest size includes the appended byte, so the box has to be accepted when the data is
    // longer than it needs. The picking value is printed as an int, since a uint8_t would come out
    // as a character.
    EXPECT_EQ(BoxText(data, 0x3BC26A7A),
              Declaration("\r\n"
                          "\t<W3DCollisionBox id=\"box\" JoypadPickingOnly=\"true\">\r\n"
                          "\t\t<Center X=\"1.500000\" Y=\"-2.000000\" Z=\"0.250000\"/>\r\n"
                          "\t\t<Extent X=\"3.000000\" Y=\"4.000000\" Z=\"1.2345679E8\"/>\r\n"
                          "\t</W3DCollisionBox>\r\n"))
        << int(picking);
  }
}

TEST(W3DCollisionBox, ShortInstanceDataFailsBeforeAnythingIsAdded) {
  Bytes data = test::CollisionBoxInstance({1, 2, 3}, {4, 5, 6}, 1);
  // One byte short is the tightest failing case. It is removed before Entry() is called, so the
  // manifest size shrinks with the stream.
  data.pop_back();
  auto source = Source(data);
  // Constructed outside the try block: an exception here would fail the test, so the bounds error
  // is expected from SaveW3X and not from the constructor.
  const TW3DCollisionBox box("box", source, Entry(0, data));
  TDeclarationDocument document;
  try {
    box.SaveW3X(document);
    FAIL();
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(), "W3D collision box: the box lies outside the instance data");
  }
  // The root must still be empty, which shows that the bounds are checked before the element is
  // attached to the document.
  EXPECT_EQ(document.Root().ContentCount(), 0u);
}

// ---- hierarchy

TEST(W3DHierarchy, HashNamesKnownUnknownAndZeroWithParentMinusOneAndTheMatrixInStorageOrder) {
  PivotSpec root;
  root.NameHash = 0x12345678;
  root.Parent = -1;
  root.Translation = {1.5f, -2, 0.25f};
  root.Rotation = {0.5f, 0, -0.5f, 1};
  // Sixteen different values make a transposed matrix visible. Element k belongs to row k % 4 and
  // column k / 4: k = 1 holds 2 and appears as M10, while k = 4 holds 5 and appears as M01.
  for (int k = 0; k < 16; ++k) root.FixupMatrix[k] = float(k + 1);
  PivotSpec unknown;
  unknown.NameHash = 0x00ABCDEF;  // not in the table: the hash text, leading zeros kept
  unknown.Parent = 0;
  PivotSpec zero;
  zero.NameHash = 0;
  zero.Parent = 1;
  test::HeadlessHost host;
  // The index comment of the first pivot follows the start tag on the same line, while later ones
  // get a line of their own. Fields left unset in a PivotSpec show up as zero translation,
  // rotation 0, 0, 0, 1 and the identity matrix.
  EXPECT_EQ(HierarchyText(test::HierarchyInstance({root, unknown, zero}, false), 0x3BC26A7B, host),
            Declaration("\r\n"
                        "\t<W3DHierarchy id=\"h\"><!-- 0 -->\r\n"
                        "\t\t<Pivot Name=\"ROOTTRANSFORM\" Parent=\"-1\">\r\n"
                        "\t\t\t<Translation X=\"1.500000\" Y=\"-2.000000\" Z=\"0.250000\"/>\r\n"
                        "\t\t\t<Rotation X=\"0.500000\" Y=\"0.000000\" Z=\"-0.500000\" W=\"1.000000\"/>\r\n"
                        "\t\t\t<FixupMatrix M00=\"1.000000\" M10=\"2.000000\" M20=\"3.000000\" M30=\"4.000000\" "
                        "M01=\"5.000000\" M11=\"6.000000\" M21=\"7.000000\" M31=\"8.000000\" M02=\"9.000000\" "
                        "M12=\"10.000000\" M22=\"11.000000\" M32=\"12.000000\" M03=\"13.000000\" M13=\"14.000000\" "
                        "M23=\"15.000000\" M33=\"16.000000\"/>\r\n"
                        "\t\t</Pivot>\r\n"
                        "\t\t<!-- 1 -->\r\n"
                        "\t\t<Pivot Name=\"0x00ABCDEF\" Parent=\"0\">\r\n"
                        "\t\t\t<Translation X=\"0.000000\" Y=\"0.000000\" Z=\"0.000000\"/>\r\n"
                        "\t\t\t<Rotation X=\"0.000000\" Y=\"0.000000\" Z=\"0.000000\" W=\"1.000000\"/>\r\n"
                        "\t\t\t" + std::string(kIdentityMatrix) + "\r\n"
                        "\t\t</Pivot>\r\n"
                        "\t\t<!-- 2 -->\r\n"
                        "\t\t<Pivot Name=\"\" Parent=\"1\">\r\n"
                        "\t\t\t<Translation X=\"0.000000\" Y=\"0.000000\" Z=\"0.000000\"/>\r\n"
                        "\t\t\t<Rotation X=\"0.000000\" Y=\"0.000000\" Z=\"0.000000\" W=\"1.000000\"/>\r\n"
                        "\t\t\t" + std::string(kIdentityMatrix) + "\r\n"
                        "\t\t</Pivot>\r\n"
                        "\t</W3DHierarchy>\r\n"));
  // One pump per pivot, three in all.
  EXPECT_EQ(host.PumpCount, 3);
}

TEST(W3DHierarchy, InlineNamesUnderTheirTypeHashAsWindows1252) {
  PivotSpec root;
  root.Name = "ROOTTRANSFORM";  // a known name: inline names are never looked up
  root.Parent = -1;
  root.Translation = {7, 8, 9};
  PivotSpec empty;
  empty.Parent = 0;
  PivotSpec eightBit;
  // Covers both conversions of a name: from Windows-1252 to UTF-8, where F6 becomes C3 B6 and 80
  // becomes E2 82 AC, and then XML escaping of the ampersand. The characters after the hex escapes
  // must not be hex digits, or the compiler would read them as part of the escape.
  eightBit.Name = "B\xF6n\x80&";
  eightBit.Parent = 5;  // not checked against the pivots
  // The sign is applied to the integer, so k = 0 gives plain 0 and the text "0.000000". Negating a
  // float instead would give minus zero.
  for (int k = 0; k < 16; ++k) eightBit.FixupMatrix[k] = float(-k);
  // The true flag selects the record form with inline names and has to go together with this type
  // hash; the hash decides how the converter reads the records.
  EXPECT_EQ(HierarchyText(test::HierarchyInstance({root, empty, eightBit}, true), kInlineNamesHierarchyTypeHash),
            Declaration("\r\n"
                        "\t<W3DHierarchy id=\"h\"><!-- 0 -->\r\n"
                        "\t\t<Pivot Name=\"ROOTTRANSFORM\" Parent=\"-1\">\r\n"
                        "\t\t\t<Translation X=\"7.000000\" Y=\"8.000000\" Z=\"9.000000\"/>\r\n"
                        "\t\t\t<Rotation X=\"0.000000\" Y=\"0.000000\" Z=\"0.000000\" W=\"1.000000\"/>\r\n"
                        "\t\t\t" + std::string(kIdentityMatrix) + "\r\n"
                        "\t\t</Pivot>\r\n"
                        "\t\t<!-- 1 -->\r\n"
                        "\t\t<Pivot Name=\"\" Parent=\"0\">\r\n"
                        "\t\t\t<Translation X=\"0.000000\" Y=\"0.000000\" Z=\"0.000000\"/>\r\n"
                        "\t\t\t<Rotation X=\"0.000000\" Y=\"0.000000\" Z=\"0.000000\" W=\"1.000000\"/>\r\n"
                        "\t\t\t" + std::string(kIdentityMatrix) + "\r\n"
                        "\t\t</Pivot>\r\n"
                        "\t\t<!-- 2 -->\r\n"
                        "\t\t<Pivot Name=\"B\xC3\xB6n\xE2\x82\xAC&amp;\" Parent=\"5\">\r\n"
                        "\t\t\t<Translation X=\"0.000000\" Y=\"0.000000\" Z=\"0.000000\"/>\r\n"
                        "\t\t\t<Rotation X=\"0.000000\" Y=\"0.000000\" Z=\"0.000000\" W=\"1.000000\"/>\r\n"
                        "\t\t\t<FixupMatrix M00=\"0.000000\" M10=\"-1.000000\" M20=\"-2.000000\" M30=\"-3.000000\" "
                        "M01=\"-4.000000\" M11=\"-5.000000\" M21=\"-6.000000\" M31=\"-7.000000\" M02=\"-8.000000\" "
                        "M12=\"-9.000000\" M22=\"-10.000000\" M32=\"-11.000000\" M03=\"-12.000000\" "
                        "M13=\"-13.000000\" M23=\"-14.000000\" M33=\"-15.000000\"/>\r\n"
                        "\t\t</Pivot>\r\n"
                        "\t</W3DHierarchy>\r\n"));
}

TEST(W3DHierarchy, NoPivotsGivesTheBareElementAndTheBuiltInTableNamesHashZero) {
  // An empty pivot list gives a self-closing element, without an index comment or line breaks
  // inside.
  EXPECT_EQ(HierarchyText(test::HierarchyInstance({}, false), 0), Declaration("\r\n\t<W3DHierarchy id=\"h\"/>\r\n"));
  // The table the program is built with: hash 0 is the empty name, others stay hash texts.
  PivotSpec zero, other;
  // TestNames() resolves this same hash to ROOTTRANSFORM, so getting the hash text here shows that
  // the other table is in use.
  other.NameHash = 0x12345678;
  const Bytes data = test::HierarchyInstance({zero, other}, false);
  auto source = Source(data);
  const TW3DHierarchy hierarchy("h", source, Entry(0, data));
  TDeclarationDocument document;
  test::HeadlessHost host;
  // Without the third argument the built-in table is used; the HierarchyText helpers would pass
  // the test table.
  hierarchy.SaveW3X(document, host);
  const std::string text = document.SaveToString();
  EXPECT_NE(text.find("<Pivot Name=\"\" Parent=\"-1\">"), std::string::npos);
  EXPECT_NE(text.find("<Pivot Name=\"0x12345678\" Parent=\"-1\">"), std::string::npos);
}

// ---- container

// `count` records whose names all span the whole instance data: 16 of them fit the names' limit.
Bytes WholeDataNames(Bytes data, uint64_t firstName, uint64_t recordSize, int count) {
  for (int i = 0; i < count; ++i) {
    // A name is stored as a length followed by an offset. Length data.size() with offset 0 is the
    // longest name that still lies inside the data, so the check of a single name passes and only
    // the limit on the sum can refuse it.
    WriteU32(data, firstName + recordSize * i, static_cast<uint32_t>(data.size()));
    WriteU32(data, firstName + recordSize * i + 4, 0);
  }
  return data;
}


// Positions matter, since the tests refer to entries by index. The last two entries show the split
// at the first colon, which gives "odd:case", and the case-sensitive type comparison: whatever is
// not exactly W3DCollisionBox is written as a Mesh.
const TReferenceNames kReferences = {"W3DHierarchy:tank_skl", "W3DMesh:tank_body", "W3DCollisionBox:tank_box",
                                     "w3dcollisionbox:odd:case", "0x11111111:0x22222222"};

TEST(W3DContainer, CollisionBoxAndMeshSubObjectsWithStoredIndexes) {
  // The first argument is the hierarchy's reference index; a sub-object lists its name, bone index
  // and reference index. Bone index -1 is written as it is, and reference 1 is used twice to show
  // that entries may be shared.
  const Bytes data = test::ContainerInstance(
      0, {{"BODY", 1, 1}, {"BOX", 0, 2}, {"", -1, 3}, {"Ca\xE9", 7, 4}, {"AGAIN", 2, 1}});
  EXPECT_EQ(ContainerText(data, 0x619DA33E, kReferences),
            Declaration("\r\n"
                        "\t<W3DContainer id=\"c\" Hierarchy=\"tank_skl\">\r\n"
                        "\t\t<SubObject SubObjectID=\"BODY\" BoneIndex=\"1\">\r\n"
                        "\t\t\t<RenderObject>\r\n"
                        "\t\t\t\t<Mesh>tank_body</Mesh>\r\n"
                        "\t\t\t</RenderObject>\r\n"
                        "\t\t</SubObject>\r\n"
                        "\t\t<SubObject SubObjectID=\"BOX\" BoneIndex=\"0\">\r\n"
                        "\t\t\t<RenderObject>\r\n"
                        "\t\t\t\t<CollisionBox>tank_box</CollisionBox>\r\n"
                        "\t\t\t</RenderObject>\r\n"
                        "\t\t</SubObject>\r\n"
                        "\t\t<SubObject SubObjectID=\"\" BoneIndex=\"-1\">\r\n"
                        "\t\t\t<RenderObject>\r\n"
                        "\t\t\t\t<Mesh>odd:case</Mesh>\r\n"
                        "\t\t\t</RenderObject>\r\n"
                        "\t\t</SubObject>\r\n"
                        "\t\t<SubObject SubObjectID=\"Ca\xC3\xA9\" BoneIndex=\"7\">\r\n"
                        "\t\t\t<RenderObject>\r\n"
                        "\t\t\t\t<Mesh>0x22222222</Mesh>\r\n"
                        "\t\t\t</RenderObject>\r\n"
                        "\t\t</SubObject>\r\n"
                        "\t\t<SubObject SubObjectID=\"AGAIN\" BoneIndex=\"2\">\r\n"
                        "\t\t\t<RenderObject>\r\n"
                        "\t\t\t\t<Mesh>tank_body</Mesh>\r\n"
                        "\t\t\t</RenderObject>\r\n"
                        "\t\t</SubObject>\r\n"
                        "\t</W3DContainer>\r\n"));
}

// The hierarchy's and the render objects' instance names count as well: empty ones here.
const TReferenceNames kEmptyInstanceNames = {"W3DHierarchy:", "W3DMesh:"};

TEST(W3DContainer, SixteenNamesSpanningTheWholeDataAreStillWritten) {
  // The first length field is at 20, 4 bytes into the record that follows the 16-byte header, and
  // records are 16 bytes apart. The data is 16 + 16 * 16 = 272 bytes, so the names add up to 16 *
  // 272 = 4352, exactly the limit.
  const Bytes data =
      WholeDataNames(test::ContainerInstance(0, std::vector<SubObjectSpec>(16, {"", 0, 1})), 20, 16, 16);
  const std::string text = ContainerText(data, 0, kEmptyInstanceNames);
  size_t subObjects = 0;
  // The space after the tag name keeps the search to start tags that carry attributes; a closing
  // tag does not match.
  for (size_t at = text.find("<SubObject "); at != std::string::npos; at = text.find("<SubObject ", at + 1)) ++subObjects;
  EXPECT_EQ(subObjects, 16u);
}

TEST(W3DContainer, IndexesCountFromOneUnderTheirTypeHash) {
  // Stored 1 and 3: positions 0 and 2 under 0x619DA33F, positions 1 and 3 otherwise.
  const Bytes data = test::ContainerInstance(1, {{"S", 0, 3}});
  // One is subtracted from both kinds of index: the hierarchy's 1 picks tank_skl and the render
  // object's 3 picks tank_box.
  EXPECT_EQ(ContainerText(data, kReferencesFromOneContainerTypeHash, kReferences),
            Declaration("\r\n"
                        "\t<W3DContainer id=\"c\" Hierarchy=\"tank_skl\">\r\n"
                        "\t\t<SubObject SubObjectID=\"S\" BoneIndex=\"0\">\r\n"
                        "\t\t\t<RenderObject>\r\n"
                        "\t\t\t\t<CollisionBox>tank_box</CollisionBox>\r\n"
                        "\t\t\t</RenderObject>\r\n"
                        "\t\t</SubObject>\r\n"
                        "\t</W3DContainer>\r\n"));
  // Under another hash the same stored 1 picks the second entry. That entry is a W3DMesh, yet its
  // name is written as the hierarchy, so the reference's type is not checked there.
  EXPECT_EQ(ContainerText(test::ContainerInstance(1, {}), 0, kReferences),
            Declaration("\r\n\t<W3DContainer id=\"c\" Hierarchy=\"tank_body\"/>\r\n"));
}

// ---- failures of all three

struct BrokenCase {
  // Also becomes the last part of the test's name, so it has to be unique within the suite and
  // made of characters GoogleTest accepts there, such as letters and digits.
  const char* Name;
  // Runs inside the test body and not at registration, so its exception is caught there. The
  // returned text is ignored.
  std::function<std::string()> Convert;
  const char* Message;
};
// GoogleTest finds this overload by argument-dependent lookup, so it must stay in the namespace of
// BrokenCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const BrokenCase& c, std::ostream* os) { *os << c.Name; }

class BrokenW3DModel : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(BrokenW3DModel, FailsWithItsMessage) {
  try {
    // A container case goes through ContainerText, so it also checks that nothing was written
    // before the error reached this point.
    GetParam().Convert();
    FAIL();
  } catch (const Error& e) {
    EXPECT_EQ(std::string(e.what()), GetParam().Message);
  }
}

// Works on a copy, so the shared constants below stay intact. The shorter size reaches the
// manifest entry as well, which makes the data consistently short rather than a stream that ends
// early.
Bytes Cut(Bytes data, size_t size) {
  data.resize(size);
  return data;
}

// Overwrites one 32-bit field in a copy and leaves the size alone, so the only damage is the
// patched value. Calls can be nested to change several fields.
Bytes Patched(Bytes data, uint64_t offset, uint32_t value) {
  WriteU32(data, offset, value);
  return data;
}

// Two 100-byte records after a 12-byte header, 212 bytes in all. The pivot count is at offset 4
// and the array offset at 8.
const Bytes kHashPivots = test::HierarchyInstance({PivotSpec{}, PivotSpec{}}, false);
// Records of 104 bytes here, so the second pivot starts at 12 + 104 = 116, the offset named in its
// error message. Its name ends the data, so cutting one byte damages that name alone.
const Bytes kInlinePivots = test::HierarchyInstance({PivotSpec{0, "A"}, PivotSpec{0, "BC"}}, true);
// The header holds the hierarchy's index at 4 and the sub-object count at 8. In a 16-byte record
// the name's length is at 4, its offset at 8 and the render object's index at 12.
const Bytes kContainer = test::ContainerInstance(0, {{"A", 0, 1}, {"BC", 0, 2}});

// Several values are chosen so that 32-bit arithmetic would wrap and let them through. The
// container count 0x10000000 times 16 bytes is 2^32, which wraps to 0. The pivot array offset
// 0xFFFFFFF0 plus 200 bytes wraps to 184, inside the 212 bytes of data. The cuts leave exactly one
// byte too few: 11 of 12 header bytes, 199 of 200 pivot bytes, 47 of the 48 bytes of container
// header and records.
INSTANTIATE_TEST_SUITE_P(
    All, BrokenW3DModel,
    ::testing::Values(
        BrokenCase{"HierarchyHeader", [] { return HierarchyText(Bytes(11, 0), 0); },
                   "W3D hierarchy: the header lies outside the instance data"},
        BrokenCase{"HierarchyLastPivotCut", [] { return HierarchyText(Cut(kHashPivots, 12 + 199), 0); },
                   "W3D hierarchy: the pivot array lies outside the instance data"},
        BrokenCase{"HierarchyHugeCount", [] { return HierarchyText(Patched(kHashPivots, 4, 0xFFFFFFFF), 0); },
                   "W3D hierarchy: the pivot array lies outside the instance data"},
        BrokenCase{"HierarchyArrayOffset", [] { return HierarchyText(Patched(kHashPivots, 8, 0xFFFFFFF0), 0); },
                   "W3D hierarchy: the pivot array lies outside the instance data"},
        // 100-byte records would fit; the 104-byte form does not.
        BrokenCase{"HierarchyInlineFormCut",
                   [] { return HierarchyText(Cut(kInlinePivots, 12 + 207), kInlineNamesHierarchyTypeHash); },
                   "W3D hierarchy: the pivot array lies outside the instance data"},
        BrokenCase{"HierarchyNameCut",
                   [] { return HierarchyText(Cut(kInlinePivots, kInlinePivots.size() - 1), kInlineNamesHierarchyTypeHash); },
                   "W3D hierarchy: the name of the pivot at offset 116 lies outside the instance data"},
        BrokenCase{"HierarchyNameLength",
                   [] { return HierarchyText(Patched(kInlinePivots, 12, 0xFFFFFFFF), kInlineNamesHierarchyTypeHash); },
                   "W3D hierarchy: the name of the pivot at offset 12 lies outside the instance data"},
        BrokenCase{"HierarchyNamesTogetherTooLong",
                   [] {
                     // With 17 records the data is 12 + 17 * 104 = 1780 bytes. The names add up to
                     // 17 * 1780 = 30260, above the limit of 16 * 1780 = 28480, although any one
                     // of them fits.
                     return HierarchyText(WholeDataNames(test::HierarchyInstance(std::vector<PivotSpec>(17), true), 12,
                                                         104, 17),
                                          kInlineNamesHierarchyTypeHash);
                   },
                   "W3D hierarchy: the names together are more than 16 times as long as the instance data; the "
                   "data is damaged"},
        BrokenCase{"ContainerHeader", [] { return ContainerText(Bytes(15, 0), 0, kReferences); },
                   "W3D container: the header lies outside the instance data"},
        BrokenCase{"ContainerRecordCut", [] { return ContainerText(Cut(kContainer, 47), 0, kReferences); },
                   "W3D container: the sub-object array lies outside the instance data"},
        BrokenCase{"ContainerHugeCount", [] { return ContainerText(Patched(kContainer, 8, 0x10000000), 0, kReferences); },
                   "W3D container: the sub-object array lies outside the instance data"},
        BrokenCase{"ContainerNameCut", [] { return ContainerText(Cut(kContainer, kContainer.size() - 1), 0, kReferences); },
                   "W3D container: the name of sub-object 1 lies outside the instance data"},
        BrokenCase{"ContainerNameOffset", [] { return ContainerText(Patched(kContainer, 24, 0xFFFFFFFF), 0, kReferences); },
                   "W3D container: the name of sub-object 0 lies outside the instance data"},
        BrokenCase{"ContainerNamesTogetherTooLong",
                   [] {
                     // One record more than the accepted case of sixteen: 288 bytes of data, 17 *
                     // 288 = 4896 bytes of names against a limit of 4608.
                     return ContainerText(
                         WholeDataNames(test::ContainerInstance(0, std::vector<SubObjectSpec>(17, {"", 0, 1})), 20, 16, 17),
                         0, kEmptyInstanceNames);
                   },
                   "W3D container: the names together are more than 16 times as long as the instance data; the "
                   "data is damaged"},
        // 16 whole-data names fill the bound; the hierarchy's one-letter name passes it.
        BrokenCase{"ContainerInlineAndHierarchyNamesTogetherTooLong",
                   [] {
                     // The limit is 4352 bytes and the sub-object names use all of it, so the
                     // hierarchy's single letter makes 4353. This shows that stored names and
                     // reference names share one sum.
                     return ContainerText(
                         WholeDataNames(test::ContainerInstance(0, std::vector<SubObjectSpec>(16, {"", 0, 1})), 20, 16, 16),
                         0, {"W3DHierarchy:h", "W3DMesh:"});
                   },
                   "W3D container: the names together are more than 16 times as long as the instance data; the "
                   "data is damaged"},
        // 2 records in 48 bytes: 768 bytes of names, 3 of 257 (the hierarchy's and two render objects') pass it.
        BrokenCase{"ContainerRepeatedReferenceTooLong",
                   [] {
                     // All three indexes are 0 and point at the same entry, and its name is
                     // counted once per use: 3 * 257 = 771. At 256 letters the sum would be 768
                     // and still fit.
                     return ContainerText(test::ContainerInstance(0, {{"", 0, 0}, {"", 0, 0}}), 0,
                                          {"W3DMesh:" + std::string(257, 'm')});
                   },
                   "W3D container: the names together are more than 16 times as long as the instance data; the "
                   "data is damaged"},
        BrokenCase{"ContainerHierarchyZeroCountingFromOne",
                   [] { return ContainerText(kContainer, kReferencesFromOneContainerTypeHash, kReferences); },
                   "List index out of bounds (-1)"},
        BrokenCase{"ContainerHierarchyPastTheList",
                   [] { return ContainerText(Patched(kContainer, 4, 5), 0, kReferences); },
                   "List index out of bounds (5)"},
        BrokenCase{"ContainerRenderObjectNegative",
                   [] { return ContainerText(Patched(kContainer, 16 + 12, 0xFFFFFFFE), 0, kReferences); },
                   "List index out of bounds (-2)"},
        BrokenCase{"ContainerRenderObjectMostNegativeCountingFromOne",
                   [] {
                     // The hierarchy index is patched to 1 because the 0 in kContainer would
                     // already fail with -1 under this type hash. The render object's 0x80000000
                     // is -2147483648 as a signed value, and taking one off gives -2147483649,
                     // which needs more than 32 bits to appear correctly in the message.
                     return ContainerText(Patched(Patched(kContainer, 4, 1), 16 + 12, 0x80000000),
                                          kReferencesFromOneContainerTypeHash, kReferences);
                   },
                   "List index out of bounds (-2147483649)"},
        BrokenCase{"ContainerNoReferences", [] { return ContainerText(kContainer, 0, {}); },
                   "List index out of bounds (0)"}),
    [](const ::testing::TestParamInfo<BrokenCase>& p) { return std::string(p.param.Name); });

}  // namespace
}  // namespace velquin
