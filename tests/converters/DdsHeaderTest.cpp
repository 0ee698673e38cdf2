/*
 * Checks how ReadDdsHeader turns raw bytes into header fields and how PixelFormat() classifies
 * them. One test builds the 128 bytes by hand to pin the offsets, the next damages the same bytes
 * to see the header refused, and the last runs a table of layouts through test::MakeDds.
 */
#include <gtest/gtest.h>

#include "texture/DdsHeader.h"
#include "DdsImage.h"
#include "StreamBuilder.h"

namespace velquin {
namespace {

// A header with a distinct value in every field that is read.
Bytes DistinctHeader() {
  Bytes out;
  test::PutBytes(out, "DDS ");
  // In file order: size 124, flags, height before width, pitch, depth, mip count. With the 4 magic
  // bytes this fills offsets 0 to 31.
  for (uint32_t value : {124u, 0xA0007u, 32u, 64u, 2048u, 3u, 7u}) test::PutU32(out, value);
  // Eleven filler words at offsets 32 to 75. No check below expects their values, so a field read
  // from here fails.
  for (int i = 0; i < 11; ++i) test::PutU32(out, 0xDEAD0000u + i);
  for (uint32_t value : {32u, 0x41u, 0u, 32u, 0xFF0000u, 0xFF00u, 0xFFu, 0xFF000000u, 0x401008u, 0x200u, 0u, 0u, 0u})
    test::PutU32(out, value);
  return out;
}

TEST(DdsHeader, ReadsEveryFieldAtItsOffset) {
  const auto header = ReadDdsHeader(DistinctHeader());
  ASSERT_TRUE(header);
  EXPECT_EQ(header->Flags, 0xA0007u);
  EXPECT_EQ(header->Height, 32u);
  EXPECT_EQ(header->Width, 64u);
  EXPECT_EQ(header->PitchOrLinearSize, 2048u);
  EXPECT_EQ(header->Depth, 3u);
  EXPECT_EQ(header->MipMapCount, 7u);
  EXPECT_EQ(header->PixelFormatFlags, 0x41u);
  EXPECT_EQ(header->RGBBitCount, 32u);
  EXPECT_EQ(header->ABitMask, 0xFF000000u);
  EXPECT_EQ(header->Caps, 0x401008u);
  EXPECT_EQ(header->Caps2, 0x200u);
  EXPECT_EQ(header->PixelFormat(), TDdsPixelFormat::A8R8G8B8);
}

TEST(DdsHeader, NoHeaderWithoutTheMagicNumberOrTheWholeHeader) {
  Bytes bytes = DistinctHeader();
  EXPECT_FALSE(ReadDdsHeader(Bytes(bytes.begin(), bytes.end() - 1)));
  // At full length again, unlike the 127 bytes above, so only the changed magic can cause the
  // refusal.
  bytes[3] = 'X';
  EXPECT_FALSE(ReadDdsHeader(bytes));
  EXPECT_FALSE(ReadDdsHeader(Bytes{}));
}

// The alpha mask counts only together with the alpha flag: mask 0xFF000000 without the flag gives
// X8R8G8B8, and so does the flag with mask 0. With both present the mask must match exactly, so
// 0x0F000000 gives Unknown. The colour masks must match in order too.
TEST(DdsHeader, PixelFormatsByFlagsAndMasks) {
  constexpr uint32_t RGB = 0x40, ALPHA = 0x1, FOURCC = 0x4;
  struct Row {
    const char* what;
    test::DdsSpec layout;
    TDdsPixelFormat format;
  };
  auto rgb = [](uint32_t flags, uint32_t bits, uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
    test::DdsSpec layout;
    layout.PixelFormatFlags = flags;
    layout.RGBBitCount = bits;
    layout.RBitMask = r, layout.GBitMask = g, layout.BBitMask = b, layout.ABitMask = a;
    return layout;
  };
  auto fourCC = [](const char* code) {
    test::DdsSpec layout;
    layout.PixelFormatFlags = FOURCC;
    layout.FourCC = code;
    return layout;
  };
  const Row rows[] = {
      {"R5G6B5", rgb(RGB, 16, 0xF800, 0x07E0, 0x001F, 0), TDdsPixelFormat::R5G6B5},
      {"A1R5G5B5 is none of the five", rgb(RGB | ALPHA, 16, 0x7C00, 0x03E0, 0x001F, 0x8000), TDdsPixelFormat::Unknown},
      {"X8R8G8B8", rgb(RGB, 32, 0xFF0000, 0xFF00, 0xFF, 0), TDdsPixelFormat::X8R8G8B8},
      {"A8R8G8B8", rgb(RGB | ALPHA, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000), TDdsPixelFormat::A8R8G8B8},
      {"alpha mask without the alpha flag", rgb(RGB, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000),
       TDdsPixelFormat::X8R8G8B8},
      {"alpha flag without a mask", rgb(RGB | ALPHA, 32, 0xFF0000, 0xFF00, 0xFF, 0), TDdsPixelFormat::X8R8G8B8},
      {"another alpha mask", rgb(RGB | ALPHA, 32, 0xFF0000, 0xFF00, 0xFF, 0x0F000000), TDdsPixelFormat::Unknown},
      {"A8B8G8R8 (swapped masks)", rgb(RGB | ALPHA, 32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000), TDdsPixelFormat::Unknown},
      {"R8G8B8", rgb(RGB, 24, 0xFF0000, 0xFF00, 0xFF, 0), TDdsPixelFormat::R8G8B8},
      {"luminance (no RGB flag)", rgb(0x20000, 8, 0xFF, 0, 0, 0), TDdsPixelFormat::Unknown},
      {"DXT1", fourCC("DXT1"), TDdsPixelFormat::DXT1},
      {"DXT3", fourCC("DXT3"), TDdsPixelFormat::DXT3},
      {"DXT5", fourCC("DXT5"), TDdsPixelFormat::DXT5},
      {"ATI2", fourCC("ATI2"), TDdsPixelFormat::Unknown},
  };
  for (const auto& row : rows) {
    const auto header = ReadDdsHeader(test::MakeDds(row.layout));
    // Stops the test when there is no header, because the next line dereferences it.
    ASSERT_TRUE(header) << row.what;
    EXPECT_EQ(header->PixelFormat(), row.format) << row.what;
  }
}

}  // namespace
}  // namespace velquin
