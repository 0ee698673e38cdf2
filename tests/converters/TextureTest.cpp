/*
 * Checks what a converter writes for DDS images: the one-line XML element that declares the image,
 * and the .dds file itself. The parameterised tests build an image from a DdsSpec, wrap it in a
 * blob, load it through a stream as a TTexture and compare the element cut from the saved
 * document. The format in that element needs a header that fits the image, while the type and
 * mipmap attributes come from the caps fields alone, so damage can cost the first and leave the
 * others. Writing the image does not depend on its being declarable. The on-demand tests check the
 * same output starting from a .cdata file on disk.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "DdsImage.h"
#include "Errors.h"
#include "texture/DdsDecoder.h"
#include "texture/OnDemandTexture.h"
#include "TempDir.h"
#include "texture/Texture.h"

namespace velquin {
namespace {

using test::DdsSpec;
using test::MakeDds;

// The string is built from a range, so zero bytes inside the image survive; a C string would end
// at the first one.
std::istringstream StreamOf(const Bytes& bytes) {
  return std::istringstream(std::string(bytes.begin(), bytes.end()));
}

// The texture element as saved, from the image of a "Texture" with the ID "t".
std::string SavedElement(const Bytes& image) {
  auto source = StreamOf(test::EmbedInBlob(image));
  const TTexture texture("t", source);
  TDeclarationDocument document;
  texture.SaveXML(document);
  const std::string text = document.SaveToString();
  // The element starts at the first tab followed by '<', and start + 1 skips that tab. With the
  // tab at 10 and the line end at 30, substr(11, 19) gives characters 11 to 29. This relies on the
  // element filling exactly one indented line.
  const auto start = text.find("\t<");
  return text.substr(start + 1, text.find("\r\n", start) - start - 1);
}

struct ElementCase {
  const char* Name;
  DdsSpec Spec;
  const char* Expected;
};

class TextureElement : public ::testing::TestWithParam<ElementCase> {};

TEST_P(TextureElement, DescribesTheImage) { EXPECT_EQ(SavedElement(MakeDds(GetParam().Spec)), GetParam().Expected); }

// The two caps values differ only in bit 0x400000. Without that bit the element gains
// GenerateMipMaps="false"; with it the attribute is left out.
constexpr uint32_t kRgb = 0x40, kAlphaRgb = 0x41, kFourCC = 0x4, kMipmaps = 0x401000, kNoMipmaps = 0x1000;

// The two 32-bit cases share their colour masks, so only the alpha flag and mask tell A8R8G8B8
// from X8R8G8B8. Attributes keep the order OutputFormat, Type, GenerateMipMaps, and one that does
// not apply is omitted, not written empty. An image with both the volume and the cube bit counts
// as a volume.
INSTANTIATE_TEST_SUITE_P(
    Formats, TextureElement,
    ::testing::Values(
        ElementCase{"R5G6B5", {kRgb, "", 16, 0xF800, 0x07E0, 0x001F, 0, kMipmaps, 0, 4 * 4 * 2},
                    R"(<Texture id="t" File="t.dds" OutputFormat="R5G6B5"/>)"},
        ElementCase{"X8R8G8B8", {kRgb, "", 32, 0xFF0000, 0xFF00, 0xFF, 0, kMipmaps, 0, 4 * 4 * 4},
                    R"(<Texture id="t" File="t.dds" OutputFormat="X8R8G8B8"/>)"},
        ElementCase{"A8R8G8B8", {kAlphaRgb, "", 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000, kMipmaps, 0, 4 * 4 * 4},
                    R"(<Texture id="t" File="t.dds" OutputFormat="A8R8G8B8"/>)"},
        ElementCase{"DXT5", {kFourCC, "DXT5", 0, 0, 0, 0, 0, kMipmaps},
                    R"(<Texture id="t" File="t.dds" OutputFormat="DXT5"/>)"},
        ElementCase{"DXT3", {kFourCC, "DXT3", 0, 0, 0, 0, 0, kMipmaps},
                    R"(<Texture id="t" File="t.dds" OutputFormat="DXT3"/>)"},
        ElementCase{"DXT1HasNoFormat", {kFourCC, "DXT1", 0, 0, 0, 0, 0, kMipmaps}, R"(<Texture id="t" File="t.dds"/>)"},
        ElementCase{"R8G8B8HasNoFormat", {kRgb, "", 24, 0xFF0000, 0xFF00, 0xFF, 0, kMipmaps},
                    R"(<Texture id="t" File="t.dds"/>)"},
        ElementCase{"VolumeAndCubeIsVolume", {kFourCC, "DXT5", 0, 0, 0, 0, 0, kMipmaps, 0x200000 | 0x200},
                    R"(<Texture id="t" File="t.dds" OutputFormat="DXT5" Type="VolumeTexture"/>)"},
        ElementCase{"Cube", {kFourCC, "DXT3", 0, 0, 0, 0, 0, kMipmaps, 0x200 | 0xFC00},
                    R"(<Texture id="t" File="t.dds" OutputFormat="DXT3" Type="CubeTexture"/>)"},
        ElementCase{"NoMipmaps", {kFourCC, "DXT5", 0, 0, 0, 0, 0, kNoMipmaps},
                    R"(<Texture id="t" File="t.dds" OutputFormat="DXT5" GenerateMipMaps="false"/>)"},
        ElementCase{"AllAttributes", {kRgb, "", 16, 0xF800, 0x07E0, 0x001F, 0, kNoMipmaps, 0x200000, 4 * 4 * 2},
                    R"(<Texture id="t" File="t.dds" OutputFormat="R5G6B5" Type="VolumeTexture" GenerateMipMaps="false"/>)"}),
    [](const auto& param) { return std::string(param.param.Name); });

// Images whose header declares one of the five formats but does not fit the image: the preview's
// decoder refuses them, and the declaration names no format. The image is still written as it is.
struct DamagedCase {
  const char* Name;
  DdsSpec Spec;
  const char* Expected;
};

class DamagedTexture : public ::testing::TestWithParam<DamagedCase> {};

TEST_P(DamagedTexture, IsDeclaredWithoutAFormatAndWrittenUnchanged) {
  const Bytes image = MakeDds(GetParam().Spec);
  // The decoder and the declaration have to agree: an image the preview refuses must not be
  // declared with a format. Here the decoder throws, whereas saving the element below succeeds.
  EXPECT_THROW(DecodeDds(image), Error);
  EXPECT_EQ(SavedElement(image), GetParam().Expected);
  test::TempDir dir;
  // SavedElement read its own stream to the end of the image, so the file check loads the texture
  // again from a new one.
  auto source = StreamOf(test::EmbedInBlob(image));
  TTexture(std::string("t"), source).SaveDDS(dir / "t.dds");
  EXPECT_EQ(test::ReadFileBytes(dir / "t.dds"), image);
}

constexpr uint32_t kPitchFlag = 0x8;

// Each case breaks one thing and keeps the rest plausible. The zero-width image still carries 64
// bytes, enough for 4 x 4 x 4, and the 16385-wide one has all of its 16385 x 4 bytes, so neither
// can be refused for missing data. Fields not named in the designated initialisers keep the DXT5
// defaults.
INSTANTIATE_TEST_SUITE_P(
    Shapes, DamagedTexture,
    ::testing::Values(
        DamagedCase{"DXT5HeaderOnly", {.PixelBytes = 0}, R"(<Texture id="t" File="t.dds"/>)"},
        // 8 x 8 takes four blocks of 16 bytes.
        DamagedCase{"DXT5HalfItsData", {.Caps = kNoMipmaps, .PixelBytes = 32, .Width = 8, .Height = 8},
                    R"(<Texture id="t" File="t.dds" GenerateMipMaps="false"/>)"},
        DamagedCase{"A8R8G8B8WidthZero",
                    {kAlphaRgb, "", 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000, kMipmaps, 0, 64, 0x1007, 0, 4},
                    R"(<Texture id="t" File="t.dds"/>)"},
        // Rows of 4 pixels take 8 bytes; the data would hold 4 rows of 8.
        DamagedCase{"R5G6B5PitchShorterThanARow",
                    {kRgb, "", 16, 0xF800, 0x07E0, 0x001F, 0, kMipmaps, 0x200, 32, 0x1007 | kPitchFlag, 4, 4, 4},
                    R"(<Texture id="t" File="t.dds" Type="CubeTexture"/>)"},
        DamagedCase{"X8R8G8B8WiderThan16384",
                    {kRgb, "", 32, 0xFF0000, 0xFF00, 0xFF, 0, kMipmaps, 0, 16385 * 4, 0x1007, 16385, 1},
                    R"(<Texture id="t" File="t.dds"/>)"}),
    [](const auto& param) { return std::string(param.param.Name); });

// The same images made whole are declared with their formats.
TEST(Texture, TheDamagedShapesMadeWholeGetTheirFormats) {
  EXPECT_EQ(SavedElement(MakeDds()), R"(<Texture id="t" File="t.dds" OutputFormat="DXT5"/>)");
  // 64 bytes are the four 16-byte blocks of 8 x 8, twice what the damaged case had.
  EXPECT_EQ(SavedElement(MakeDds({.Caps = kNoMipmaps, .PixelBytes = 64, .Width = 8, .Height = 8})),
            R"(<Texture id="t" File="t.dds" OutputFormat="DXT5" GenerateMipMaps="false"/>)");
  // A pitch of 8 matches the 4 pixels x 2 bytes of a row, and 4 rows then use exactly the 32
  // bytes.
  EXPECT_EQ(SavedElement(MakeDds({kRgb, "", 16, 0xF800, 0x07E0, 0x001F, 0, kMipmaps, 0x200, 32, 0x1007 | kPitchFlag, 4,
                                  4, 8})),
            R"(<Texture id="t" File="t.dds" OutputFormat="R5G6B5" Type="CubeTexture"/>)");
  // A width of 16384 is still accepted, which puts the limit between this case and the damaged one
  // of 16385.
  EXPECT_EQ(SavedElement(MakeDds({kRgb, "", 32, 0xFF0000, 0xFF00, 0xFF, 0, kMipmaps, 0, 16384 * 4, 0x1007, 16384, 1})),
            R"(<Texture id="t" File="t.dds" OutputFormat="X8R8G8B8"/>)");
}

TEST(Texture, ImageThatIsNoDdsFileStillGetsCapsAttributes) {
  Bytes image = MakeDds({kFourCC, "DXT5", 0, 0, 0, 0, 0, kNoMipmaps, 0x200});
  image[0] = 'X';
  EXPECT_EQ(SavedElement(image), R"(<Texture id="t" File="t.dds" Type="CubeTexture" GenerateMipMaps="false"/>)");
  // 116 bytes hold caps2 but not the whole header.
  image.resize(116);
  // The first byte is restored so that the length alone keeps the format out of this element.
  image[0] = 'D';
  EXPECT_EQ(SavedElement(image), R"(<Texture id="t" File="t.dds" Type="CubeTexture" GenerateMipMaps="false"/>)");
}

TEST(Texture, ShortImageFailsTheDeclarationButIsWrittenUnchanged) {
  test::TempDir dir;
  // 115 is one byte short of the 116 that the previous test declares successfully. Loading accepts
  // all three lengths; the error comes from SaveXML, and SaveDDS still works after it on the same
  // object.
  for (const size_t length : {size_t(0), size_t(4), size_t(115)}) {
    Bytes image = MakeDds();
    image.resize(length);
    auto source = StreamOf(test::EmbedInBlob(image));
    const TTexture texture("t", source);
    TDeclarationDocument document;
    EXPECT_THROW(texture.SaveXML(document), Error) << length;
    texture.SaveDDS(dir / "t.dds");
    EXPECT_EQ(test::ReadFileBytes(dir / "t.dds"), image) << length;
  }
}

TEST(Texture, FollowsTheStoredOffsetAndLeavesTheSourceBehindTheImage) {
  const Bytes image = MakeDds();
  Bytes bin(5, 0x77);  // the asset's instance data start at 5
  const Bytes blob = test::EmbedInBlob(image, 40);
  bin.insert(bin.end(), blob.begin(), blob.end());
  bin.push_back(0x99);
  auto source = StreamOf(bin);
  // Loading starts at the stream's current position, so the five filler bytes must be skipped
  // first.
  source.seekg(5);
  const TTexture texture("t", source);
  EXPECT_EQ(texture.Image(), image);
  // The position left behind is that of the trailing 0x99 byte, the first one after the image.
  EXPECT_EQ(source.tellg(), std::streamoff(bin.size() - 1));
}

TEST(Texture, ImagePastTheEndOfTheSourceFails) {
  Bytes blob = test::EmbedInBlob(MakeDds());
  blob.resize(blob.size() - 1);
  auto source = StreamOf(blob);
  try {
    TTexture texture("t", source);
    FAIL() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(std::string(e.what()), "Stream read error");
  }
}

TEST(OnDemandTexture, TakesTheImageFromByte32PlusTheOffset) {
  test::TempDir dir;
  const Bytes image = MakeDds({kFourCC, "DXT1", 0, 0, 0, 0, 0, kNoMipmaps});
  Bytes cdata(32, 0x55);
  // The offset and the size fill bytes 32 to 39. The offset counts from byte 32, not from the
  // start of the file, so 8 leads to 32 + 8 = 40, where the image begins.
  test::PutU32(cdata, 8);
  test::PutU32(cdata, static_cast<uint32_t>(image.size()));
  cdata.insert(cdata.end(), image.begin(), image.end());
  // A byte after the image shows that the stored size, not the end of the file, ends it.
  cdata.push_back(0xEE);
  test::WriteFileBytes(dir / "x.cdata", cdata);

  const TOnDemandTexture texture("odt", dir / "x.cdata");
  EXPECT_EQ(texture.Image(), image);
  TDeclarationDocument document;
  texture.SaveXML(document);
  EXPECT_EQ(document.SaveToString(),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
            "<AssetDeclaration xmlns=\"uri:ea.com:eala:asset\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\r\n"
            "\t<OnDemandTexture id=\"odt\" File=\"odt.dds\" GenerateMipMaps=\"false\"/>\r\n"
            "</AssetDeclaration>\r\n");
}

TEST(OnDemandTexture, MissingOrShortCdataFileFails) {
  test::TempDir dir;
  try {
    TOnDemandTexture texture("odt", dir / "missing.cdata");
    FAIL() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(e.ClassName(), "EFOpenError");
  }
  Bytes cdata(32, 0);
  test::PutU32(cdata, 8);
  test::PutU32(cdata, 200);  // the image would end past the file
  // The vector grows here from 40 to 100 bytes, while the stored values ask for bytes 40 to 239.
  cdata.resize(100);
  test::WriteFileBytes(dir / "short.cdata", cdata);
  EXPECT_THROW(TOnDemandTexture("odt", dir / "short.cdata"), Error);
}

TEST(OnDemandTexture, SizeZeroGivesAnEmptyImage) {
  test::TempDir dir;
  Bytes cdata(32, 0);
  test::PutU32(cdata, 8);
  test::PutU32(cdata, 0);
  test::WriteFileBytes(dir / "empty.cdata", cdata);
  const TOnDemandTexture texture("odt", dir / "empty.cdata");
  EXPECT_TRUE(texture.Image().empty());
  TDeclarationDocument document;
  // An empty image loads without error but has no header to declare, as with the TTexture of
  // length 0.
  EXPECT_THROW(texture.SaveXML(document), Error);
}

}  // namespace
}  // namespace velquin
