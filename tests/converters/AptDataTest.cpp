/*
 * Builds instance data in memory, hands them to the four Apt converters through one factory type,
 * and checks what they take from the stream, write to the side file and declare in XML. Instance()
 * produces a valid header and blob, while some tests write the header words by hand to reach its
 * edge cases. A converter reads its blob during construction, so a bad header or blob throws
 * there, and SaveXML and SaveApt work on the finished object. Two parameter tables run the same
 * test bodies for the plain classes and for geometry, whose header is one word longer.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <sstream>

#include "apt/AptAptData.h"
#include "apt/AptConstData.h"
#include "apt/AptDatData.h"
#include "apt/AptGeometryData.h"
#include "Errors.h"
#include "HeadlessHost.h"
#include "ManifestState.h"
#include "ExpectedDeclaration.h"
#include "StreamBuilder.h"
#include "TempDir.h"

namespace velquin {
namespace {

using test::PutBytes;
using test::PutU32;
using test::ReadFileBytes;
using test::TempDir;

using test::Declaration;

// Blob header (with the APT identifier when given) followed by the blob right behind it.
Bytes Instance(const Bytes& blob, std::optional<uint32_t> aptID = std::nullopt) {
  Bytes data;
  PutU32(data, 0xDEADBEEF);
  // The offset counts from the start of the header, so here it equals the header's length: three
  // words make 12 bytes, the identifier makes it 16.
  PutU32(data, aptID ? 16 : 12);
  PutU32(data, static_cast<uint32_t>(blob.size()));
  if (aptID) PutU32(data, *aptID);
  data.insert(data.end(), blob.begin(), blob.end());
  return data;
}

// The iterator pair fixes the string's length, so zero bytes in the data do not end it early.
std::istringstream StreamOf(const Bytes& bytes) {
  return std::istringstream(std::string(bytes.begin(), bytes.end()), std::ios::binary);
}

using MakeApt = std::function<std::unique_ptr<TAptBlobAsset>(std::string, std::istream&)>;
// Gives each converter's constructor the same signature, so one table can hold rows for different
// classes.
template <class T>
MakeApt Make() {
  return [](std::string id, std::istream& source) { return std::make_unique<T>(std::move(id), source); };
}

struct DeclarationCase {
  const char* Name;
  MakeApt Create;
  bool Geometry;
  std::string ID;
  // Goes into the header only when Geometry is true; the other rows leave it at 0.
  uint32_t AptID;
  std::string SideFile;
  std::string Element;  // the element's line without indent and line end
};
// GoogleTest prints a parameter through this function; without it a failure would show the raw
// bytes of the struct.
void PrintTo(const DeclarationCase& c, std::ostream* os) { *os << c.Name; }

class AptDeclaration : public ::testing::TestWithParam<DeclarationCase> {};

TEST_P(AptDeclaration, NamesTheSideFileAndWritesAnEmptyElement) {
  const auto& c = GetParam();
  auto source = StreamOf(Instance(Bytes{1, 2, 3}, c.Geometry ? std::optional(c.AptID) : std::nullopt));
  const auto converter = c.Create(c.ID, source);
  EXPECT_EQ(converter->SideFileName(), c.SideFile);

  TDeclarationDocument document;
  converter->SaveXML(document);
  EXPECT_EQ(document.SaveToString(), Declaration("\r\n\t" + std::string(c.Element) + "\r\n"));
}

// The rows pin the naming rule: a trailing suffix matching the class's own extension is dropped
// once, whatever its letter case, and the extension is added. So "a_dat_dat" gives "a_dat.dat",
// "hud_dat" stays whole for the const class, and a bare "_apt" is kept because nothing would
// remain. Geometry keeps even "_apt" and appends ".ru". Its identifier is written unsigned, so
// 0xFFFFFFFF reads 4294967295.
INSTANTIATE_TEST_SUITE_P(
    Members, AptDeclaration,
    ::testing::Values(
        DeclarationCase{"AptSuffix", Make<TAptAptData>(), false, "menu_apt", 0, "menu.apt",
                        "<AptAptData id=\"menu_apt\" File=\"menu.apt\"/>"},
        DeclarationCase{"AptSuffixUpperCase", Make<TAptAptData>(), false, "MENU_APT", 0, "MENU.apt",
                        "<AptAptData id=\"MENU_APT\" File=\"MENU.apt\"/>"},
        DeclarationCase{"AptNoSuffix", Make<TAptAptData>(), false, "menu", 0, "menu.apt",
                        "<AptAptData id=\"menu\" File=\"menu.apt\"/>"},
        DeclarationCase{"AptOnlySuffix", Make<TAptAptData>(), false, "_apt", 0, "_apt.apt",
                        "<AptAptData id=\"_apt\" File=\"_apt.apt\"/>"},
        DeclarationCase{"ConstMixedCase", Make<TAptConstData>(), false, "hud_Const", 0, "hud.const",
                        "<AptConstData id=\"hud_Const\" File=\"hud.const\"/>"},
        DeclarationCase{"ConstOtherSuffix", Make<TAptConstData>(), false, "hud_dat", 0, "hud_dat.const",
                        "<AptConstData id=\"hud_dat\" File=\"hud_dat.const\"/>"},
        DeclarationCase{"DatOnlyLastSuffix", Make<TAptDatData>(), false, "a_dat_dat", 0, "a_dat.dat",
                        "<AptDatData id=\"a_dat_dat\" File=\"a_dat.dat\"/>"},
        DeclarationCase{"DatDotsAndEscapes", Make<TAptDatData>(), false, "a.b&c_DAT", 0, "a.b&c.dat",
                        "<AptDatData id=\"a.b&amp;c_DAT\" File=\"a.b&amp;c.dat\"/>"},
        DeclarationCase{"GeometryKeepsSuffix", Make<TAptGeometryData>(), true, "shape_apt", 0xFFFFFFFF,
                        "shape_apt.ru",
                        "<AptGeometryData id=\"shape_apt\" File=\"shape_apt.ru\" AptID=\"4294967295\"/>"},
        DeclarationCase{"GeometryZeroID", Make<TAptGeometryData>(), true, "s", 0, "s.ru",
                        "<AptGeometryData id=\"s\" File=\"s.ru\" AptID=\"0\"/>"}),
    [](const auto& param) { return std::string(param.param.Name); });

struct BlobCase {
  const char* Name;
  MakeApt Create;
  bool Geometry;
};
void PrintTo(const BlobCase& c, std::ostream* os) { *os << c.Name; }

class AptBlob : public ::testing::TestWithParam<BlobCase> {};

// The instance data start in the middle of the stream, as they do in a ".bin" file: the blob
// offset counts from there, and the source is left right after the blob.
TEST_P(AptBlob, TakesTheBytesRightBehindTheHeader) {
  const auto& c = GetParam();
  Bytes blob;
  // The low eight bits of i * 7 + 1 differ for all 100 values, so a blob read from a shifted
  // position cannot compare equal.
  for (int i = 0; i < 100; ++i) blob.push_back(static_cast<uint8_t>(i * 7 + 1));
  Bytes stream(37, 0xAA);
  const Bytes instance = Instance(blob, c.Geometry ? std::optional(7u) : std::nullopt);
  stream.insert(stream.end(), instance.begin(), instance.end());
  stream.insert(stream.end(), 5, 0xBB);
  auto source = StreamOf(stream);
  // Offset 12 now means byte 49 of the stream. Counted from the stream's start it would land in
  // the 0xAA padding.
  source.seekg(37);

  const auto converter = c.Create("x", source);
  EXPECT_EQ(converter->AptStream(), blob);
  // For the plain classes this is 37 + 12 + 100 = 149, for geometry 153; the five 0xBB bytes stay
  // unread.
  EXPECT_EQ(source.tellg(), std::streamoff(37 + instance.size()));

  TempDir dir;
  test::WriteFileBytes(dir / "x.side", Bytes(500, 0x55));  // replaced, not kept past the blob
  converter->SaveApt(dir / "x.side");
  EXPECT_EQ(ReadFileBytes(dir / "x.side"), blob);
}

TEST_P(AptBlob, EmptyBlobGivesAnEmptyFileAndNoRead) {
  const auto& c = GetParam();
  // Size 0 with an offset past the end of the file: nothing is read, so nothing fails.
  Bytes data;
  PutU32(data, 0);
  PutU32(data, 1000);
  PutU32(data, 0);
  // Geometry takes this word as its identifier; for the other classes it lies behind the 12-byte
  // header.
  PutU32(data, 9);
  TempDir dir;
  test::WriteFileBytes(dir / "in.bin", data);
  std::ifstream source(dir / "in.bin", std::ios::binary);
  const auto converter = c.Create("e", source);
  EXPECT_TRUE(converter->AptStream().empty());

  converter->SaveApt(dir / "e.bin");
  ASSERT_TRUE(std::filesystem::exists(dir / "e.bin"));
  EXPECT_EQ(std::filesystem::file_size(dir / "e.bin"), 0u);

  TDeclarationDocument document;
  converter->SaveXML(document);
  EXPECT_EQ(document.Root().NodeCount(), 3u);
}

TEST_P(AptBlob, BlobPastTheEndOfTheSourceFails) {
  const auto& c = GetParam();
  // The first pair simply ends past the 64 bytes. The other two overflow 32 bits: 0xFFFFFFF0 + 16
  // wraps to 0 and 16 + 0xFFFFFFFF wraps to 15, so a bounds check on a 32-bit sum would let both
  // through.
  for (const auto& [offset, size] : {std::pair<uint32_t, uint32_t>{12, 200}, {0xFFFFFFF0u, 16}, {16, 0xFFFFFFFFu}}) {
    Bytes data;
    PutU32(data, 0);
    PutU32(data, offset);
    PutU32(data, size);
    PutU32(data, 0);
    // The header is complete for every class, so the error comes from the blob's range and not
    // from a short header.
    data.resize(64, 0x11);
    auto source = StreamOf(data);
    try {
      c.Create("p", source);
      FAIL() << "offset " << offset << " size " << size;
    } catch (const Error& e) {
      EXPECT_STREQ(e.what(), "Stream read error");
    }
  }
}

TEST_P(AptBlob, ShortHeaderFails) {
  const auto& c = GetParam();
  // One byte less than the header needs: 15 of 16 for geometry, 11 of 12 for the others.
  auto source = StreamOf(Bytes(c.Geometry ? 15 : 11, 0));
  EXPECT_THROW(c.Create("h", source), Error);
}

TEST_P(AptBlob, UnwritableSideFileFails) {
  const auto& c = GetParam();
  auto source = StreamOf(Instance(Bytes{1}, c.Geometry ? std::optional(1u) : std::nullopt));
  const auto converter = c.Create("w", source);
  TempDir dir;
  try {
    // Construction has already succeeded; the folder "missing" does not exist, so creating the
    // file inside it is what fails.
    converter->SaveApt(dir / "missing" / "w.apt");
    FAIL();
  } catch (const Error& e) {
    EXPECT_EQ(e.ClassName(), "EFCreateError");
  }
}

INSTANTIATE_TEST_SUITE_P(Members, AptBlob,
                         ::testing::Values(BlobCase{"AptAptData", Make<TAptAptData>(), false},
                                           BlobCase{"AptConstData", Make<TAptConstData>(), false},
                                           BlobCase{"AptDatData", Make<TAptDatData>(), false},
                                           BlobCase{"AptGeometryData", Make<TAptGeometryData>(), true}),
                         [](const auto& param) { return std::string(param.param.Name); });

// Through a real ".bin" file: the second asset's blob is found at its data position, and an
// offset that leaves the file fails with the read error.
TEST(AptData, ReadsFromTheBinFileAtTheDataPosition) {
  TempDir dir;
  test::StreamSpec layout;
  layout.Version = 7;
  auto first = test::MakeAsset("AptAptData", "first_apt", 1, 2);
  first.Instance = Instance(Bytes{9, 9, 9});
  auto second = test::MakeAsset("AptConstData", "second_const", 3, 4);
  second.Instance = Instance(Bytes{'c', 'o', 'n', 's', 't'});
  auto broken = test::MakeAsset("AptDatData", "broken", 5, 6);
  broken.Instance = Instance(Bytes{1, 2});
  // Byte 8 holds the blob size. The patched asset has to be the last one: with another behind it,
  // the third byte would come from that asset and the read would succeed.
  WriteU32(broken.Instance, 8, 3);  // one byte more than the file holds
  layout.Assets = {first, second, broken};
  test::WriteStream(dir / "s.manifest", layout);

  test::HeadlessHost host;
  const ManifestState state = LoadManifest(dir / "s.manifest", host);
  TCaseFoldedLookup files;
  std::ifstream bin(state.CompanionFile(DataFile::Instance, files), std::ios::binary);
  // Assets count from 0, so index 1 is "second_const". The seek must come before construction,
  // which reads from the current position.
  bin.seekg(static_cast<std::streamoff>(state.DataPosition(1, DataFile::Instance)));
  const TAptConstData converter("second_const", bin);
  EXPECT_EQ(converter.AptStream(), (Bytes{'c', 'o', 'n', 's', 't'}));

  bin.seekg(static_cast<std::streamoff>(state.DataPosition(2, DataFile::Instance)));
  EXPECT_THROW(TAptDatData("broken", bin), Error);
}

}  // namespace
}  // namespace velquin
