// The DDS decoder of the texture preview: every pixel format the game's textures use, with the
// expected pixels worked out by hand from each format's definition, and headers that lie.

#include <gtest/gtest.h>
#include <sched.h>

#include <vector>

#include "ChildProcess.h"
#include "DdsImage.h"
#include "Errors.h"
#include "StreamBuilder.h"
#include "texture/DdsDecoder.h"

namespace velquin {
namespace {

constexpr uint32_t RGB = 0x40, ALPHAPIXELS = 0x1, ALPHA = 0x2, FOURCC = 0x4, LUMINANCE = 0x20000;
constexpr uint32_t PITCH = 0x8;

test::DdsSpec Masked(uint32_t width, uint32_t height, uint32_t flags, uint32_t bits, uint32_t r, uint32_t g,
                     uint32_t b, uint32_t a, Bytes pixels) {
  test::DdsSpec layout;
  layout.Width = width, layout.Height = height;
  layout.PixelFormatFlags = flags;
  layout.FourCC = "";
  layout.RGBBitCount = bits;
  layout.RBitMask = r, layout.GBitMask = g, layout.BBitMask = b, layout.ABitMask = a;
  layout.Pixels = std::move(pixels);
  return layout;
}

test::DdsSpec Blocks(uint32_t width, uint32_t height, const char* fourCC, Bytes blocks) {
  test::DdsSpec layout;
  layout.Width = width, layout.Height = height;
  layout.PixelFormatFlags = FOURCC;
  layout.FourCC = fourCC;
  layout.Pixels = std::move(blocks);
  return layout;
}

struct TFormatCase {
  const char* Name;
  test::DdsSpec Layout;
  uint32_t Width, Height;
  std::vector<uint32_t> Pixels;  // 0xAARRGGBB, row after row
};

std::vector<TFormatCase> FormatCases() {
  std::vector<TFormatCase> cases;
  // Uncompressed: each pixel little-endian, channels widened to 8 bits rounded (v * 255 / max).
  cases.push_back({"A8R8G8B8", Masked(2, 1, RGB | ALPHAPIXELS, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000,
                                      {0x10, 0x20, 0x30, 0x40, 0xFF, 0x00, 0x80, 0x7F}),
                   2, 1, {0x40302010, 0x7F8000FF}});
  cases.push_back({"X8R8G8B8 ignores the fourth byte", Masked(2, 1, RGB, 32, 0xFF0000, 0xFF00, 0xFF, 0,
                                                              {0x10, 0x20, 0x30, 0x40, 0xFF, 0x00, 0x80, 0x7F}),
                   2, 1, {0xFF302010, 0xFF8000FF}});
  cases.push_back({"R8G8B8", Masked(2, 1, RGB, 24, 0xFF0000, 0xFF00, 0xFF, 0, {0x10, 0x20, 0x30, 0xAA, 0xBB, 0xCC}),
                   2, 1, {0xFF302010, 0xFFCCBBAA}});
  {
    test::DdsSpec padded = Masked(1, 2, RGB, 24, 0xFF0000, 0xFF00, 0xFF, 0, {1, 2, 3, 0xEE, 4, 5, 6});
    padded.Flags |= PITCH;
    padded.PitchOrLinearSize = 4;
    cases.push_back({"R8G8B8 rows at the declared pitch", padded, 1, 2, {0xFF030201, 0xFF060504}});
  }
  // 0x8401: red 16 of 31 -> 132, green 32 of 63 -> 130, blue 1 of 31 -> 8.
  cases.push_back({"R5G6B5", Masked(2, 1, RGB, 16, 0xF800, 0x07E0, 0x001F, 0, {0x01, 0x84, 0x00, 0xF8}), 2, 1,
                   {0xFF848208, 0xFFFF0000}});
  // 0xFC10: alpha 1, red 31, green 0, blue 16; 0x0600: alpha 0, red 1 -> 8, green 16 -> 132.
  cases.push_back({"A1R5G5B5", Masked(2, 1, RGB | ALPHAPIXELS, 16, 0x7C00, 0x03E0, 0x001F, 0x8000,
                                      {0x10, 0xFC, 0x00, 0x06}),
                   2, 1, {0xFFFF0084, 0x00088400}});
  cases.push_back({"X1R5G5B5 ignores the top bit", Masked(2, 1, RGB, 16, 0x7C00, 0x03E0, 0x001F, 0,
                                                          {0x10, 0xFC, 0x00, 0x06}),
                   2, 1, {0xFFFF0084, 0xFF088400}});
  // 0x8F3C: 4-bit values times 17.
  cases.push_back({"A4R4G4B4", Masked(1, 1, RGB | ALPHAPIXELS, 16, 0x0F00, 0x00F0, 0x000F, 0xF000, {0x3C, 0x8F}), 1,
                   1, {0x88FF33CC}});
  cases.push_back({"A8 has black colour", Masked(2, 1, ALPHA, 8, 0, 0, 0, 0xFF, {0x00, 0x80}), 2, 1,
                   {0x00000000, 0x80000000}});
  cases.push_back({"L8", Masked(2, 1, LUMINANCE, 8, 0xFF, 0, 0, 0, {0x00, 0x7F}), 2, 1, {0xFF000000, 0xFF7F7F7F}});
  cases.push_back({"A8L8", Masked(1, 1, LUMINANCE | ALPHAPIXELS, 16, 0x00FF, 0, 0, 0xFF00, {0x40, 0x80}), 1, 1,
                   {0x80404040}});
  {
    // A cube map's first face and a volume's first slice come first; mip levels follow.
    test::DdsSpec cube = Masked(1, 1, RGB | ALPHAPIXELS, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000,
                                {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
    cube.Caps2 = 0x200 | 0xFC00;
    cases.push_back({"cube map: the first face", cube, 1, 1, {0x04030201}});
  }

  // DXT1, 5 x 3: two blocks side by side, each colour0, colour1 (R5G6B5), then 2-bit indices,
  // one byte a row, the first pixel in the lowest bits.
  // Left block: red > black, four colours: red, black, 2/3 red = 170, 1/3 red = 85.
  // Right block: black <= 16/31 red (132), three colours and transparent: black, 132, 66, none.
  cases.push_back({"DXT1 with its 1-bit alpha, 5 x 3",
                   Blocks(5, 3, "DXT1",
                          {0x00, 0xF8, 0x00, 0x00, 0xE4, 0x1B, 0x00, 0xFF,  //
                           0x00, 0x00, 0x00, 0x80, 0x03, 0x02, 0x01, 0x00}),
                   5, 3,
                   {0xFFFF0000, 0xFF000000, 0xFFAA0000, 0xFF550000, 0x00000000,  //
                    0xFF550000, 0xFFAA0000, 0xFF000000, 0xFFFF0000, 0xFF420000,  //
                    0xFFFF0000, 0xFFFF0000, 0xFFFF0000, 0xFFFF0000, 0xFF840000}});

  // DXT3, 5 x 3: 4-bit alpha a pixel (times 17), then a four-colour block.
  // Left: blue, black, 170 blue, 85 blue in the first row, blue below.  Right: green.
  cases.push_back({"DXT3, 5 x 3",
                   Blocks(5, 3, "DXT3",
                          {0x50, 0xFA, 0xFF, 0xFF, 0x88, 0x88, 0x00, 0x00, 0x1F, 0x00, 0x00, 0x00, 0xE4, 0x00, 0x00, 0x00,
                           0x03, 0x00, 0x0C, 0x00, 0x01, 0x00, 0x00, 0x00, 0xE0, 0x07, 0x00, 0x00, 0x00, 0x00, 0x00,
                           0x00}),
                   5, 3,
                   {0x000000FF, 0x55000000, 0xAA0000AA, 0xFF000055, 0x3300FF00,  //
                    0xFF0000FF, 0xFF0000FF, 0xFF0000FF, 0xFF0000FF, 0xCC00FF00,  //
                    0x880000FF, 0x880000FF, 0x880000FF, 0x880000FF, 0x1100FF00}});

  // DXT5, 5 x 3: alpha0, alpha1, 3-bit indices (first pixel lowest), then the colour block.
  // Left: 70 > 0, eight alphas 70, 0, 60, 50, 40, 30, 20, 10 over white.
  // Right: 0 <= 100, six alphas 0, 100, 20, 40, 60, 80 and 0, 255 over red; indices 6, 7, 3.
  cases.push_back({"DXT5, 5 x 3",
                   Blocks(5, 3, "DXT5",
                          {70, 0, 0x88, 0xC6, 0xFA, 0x77, 0x09, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                           0, 100, 0x06, 0x70, 0x00, 0x03, 0x00, 0x00, 0x00, 0xF8, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}),
                   5, 3,
                   {0x46FFFFFF, 0x00FFFFFF, 0x3CFFFFFF, 0x32FFFFFF, 0x00FF0000,  //
                    0x28FFFFFF, 0x1EFFFFFF, 0x14FFFFFF, 0x0AFFFFFF, 0xFFFF0000,  //
                    0x0AFFFFFF, 0x14FFFFFF, 0x1EFFFFFF, 0x28FFFFFF, 0x28FF0000}});

  // DXT2 and DXT4 store colour times alpha; the picture gets it back (rounded, 0 where alpha is 0).
  // DXT2: red 132 at alphas 255, 136, 0 -> 132, 132 * 255 / 136 = 247.5 -> 248, none.
  cases.push_back({"DXT2 premultiplied",
                   Blocks(3, 1, "DXT2",
                          {0x8F, 0x00, 0, 0, 0, 0, 0, 0, 0x00, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}),
                   3, 1, {0xFF840000, 0x88F80000, 0x00000000}});
  // DXT4: red 8 of 31 -> 66 at alpha 128 -> 66 * 255 / 128 = 131.5 -> 131.
  cases.push_back({"DXT4 premultiplied",
                   Blocks(1, 1, "DXT4", {128, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x40, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}), 1, 1,
                   {0x80830000}});
  return cases;
}

TEST(DdsDecoder, DecodesEveryFormatToTheHandComputedPixels) {
  for (const TFormatCase& c : FormatCases()) {
    SCOPED_TRACE(c.Name);
    const TDecodedImage image = DecodeDds(test::MakeDds(c.Layout));
    EXPECT_EQ(image.Width, c.Width);
    EXPECT_EQ(image.Height, c.Height);
    const std::span<const uint32_t> pixels = image.View();
    EXPECT_EQ(std::vector<uint32_t>(pixels.begin(), pixels.end()), c.Pixels);
  }
}

std::string DecodeError(const Bytes& dds) {
  try {
    DecodeDds(dds);
  } catch (const Error& e) {
    EXPECT_EQ(e.ClassName(), "EDdsError");
    return e.what();
  }
  return "decoded";
}

TEST(DdsDecoder, RefusesBytesAndHeadersThatDoNotFit) {
  const auto argb = [](uint32_t width, uint32_t height, size_t bytes) {
    return Masked(width, height, RGB | ALPHAPIXELS, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000, Bytes(bytes, 0x7F));
  };
  const auto dxt = [](const char* fourCC, uint32_t width, uint32_t height, size_t bytes) {
    return Blocks(width, height, fourCC, Bytes(bytes, 0x55));
  };
  const Bytes whole = test::MakeDds(argb(1, 1, 4));
  struct Row {
    const char* what;
    Bytes dds;
    std::string message;
  };
  const std::vector<Row> rows = {
      {"no bytes", {}, "DDS image is empty"},
      {"not DDS", {'B', 'M', 6, 0, 0, 0}, "Not a DDS image: the bytes do not begin with \"DDS \""},
      {"three bytes", {'D', 'D', 'S'}, "Not a DDS image: the bytes do not begin with \"DDS \""},
      {"header cut", Bytes(whole.begin(), whole.begin() + 100), "DDS header is incomplete: 100 of 128 bytes"},
      {"zero width", test::MakeDds(argb(0, 4, 64)), "DDS image size 0 x 4 is outside 1 to 16384 pixels a side"},
      {"huge height", test::MakeDds(argb(4, 0x80000000, 64)),
       "DDS image size 4 x 2147483648 is outside 1 to 16384 pixels a side"},
      {"pixels one byte short", test::MakeDds(argb(4, 4, 63)), "DDS image data ends before the first mip level"},
      {"no pixels at all", test::MakeDds(argb(1, 1, 0)), "DDS image data ends before the first mip level"},
      {"blocks one byte short", test::MakeDds(dxt("DXT5", 5, 3, 31)), "DDS image data ends before the first mip level"},
      {"a huge DXT1 with one block", test::MakeDds(dxt("DXT1", 16384, 16384, 8)),
       "DDS image data ends before the first mip level"},
      {"unknown FourCC", test::MakeDds(dxt("ATI2", 4, 4, 16)), "Unsupported DDS pixel format: FourCC 'ATI2'"},
      {"numeric FourCC", test::MakeDds(dxt("q", 4, 4, 64)), "Unsupported DDS pixel format: FourCC 0x00000071"},
      {"masks not side by side", test::MakeDds(Masked(1, 1, RGB, 16, 0xF00F, 0x00F0, 0x0F00, 0, {0, 0})),
       "Unsupported DDS pixel format: flags 0x00000040, 16 bits, masks R 0x0000F00F G 0x000000F0 B 0x00000F00 A "
       "0x00000000"},
      {"mask beyond the pixel", test::MakeDds(Masked(1, 1, RGB, 16, 0xFF0000, 0xFF00, 0xFF, 0, {0, 0})),
       "Unsupported DDS pixel format: flags 0x00000040, 16 bits, masks R 0x00FF0000 G 0x0000FF00 B 0x000000FF A "
       "0x00000000"},
      {"12 bits a pixel", test::MakeDds(Masked(1, 1, RGB, 12, 0xF00, 0xF0, 0xF, 0, {0, 0})),
       "Unsupported DDS pixel format: flags 0x00000040, 12 bits, masks R 0x00000F00 G 0x000000F0 B 0x0000000F A "
       "0x00000000"},
      {"no format flags", test::MakeDds(Masked(1, 1, 0, 32, 0xFF0000, 0xFF00, 0xFF, 0, {0, 0, 0, 0})),
       "Unsupported DDS pixel format: flags 0x00000000, 32 bits, masks R 0x00FF0000 G 0x0000FF00 B 0x000000FF A "
       "0x00000000"},
  };
  for (const Row& row : rows) EXPECT_EQ(DecodeError(row.dds), row.message) << row.what;
}

TEST(DdsDecoder, RefusesAPitchThatDoesNotFit) {
  test::DdsSpec shortRows = Masked(4, 2, RGB, 24, 0xFF0000, 0xFF00, 0xFF, 0, Bytes(100, 1));
  shortRows.Flags |= PITCH;
  shortRows.PitchOrLinearSize = 10;
  EXPECT_EQ(DecodeError(test::MakeDds(shortRows)), "DDS pitch 10 is shorter than a row of 4 pixels (12 bytes)");
  test::DdsSpec longRows = shortRows;
  longRows.PitchOrLinearSize = 0x80000000;
  EXPECT_EQ(DecodeError(test::MakeDds(longRows)), "DDS image data ends before the first mip level");
  // Without the pitch flag the field is a size hint only.
  test::DdsSpec hint = shortRows;
  hint.Flags &= ~PITCH;
  EXPECT_EQ(DecodeDds(test::MakeDds(hint)).Width, 4u);
}

// Large pictures are decoded in bands on several cores: every row must come out as if decoded
// in one go, across the seams of the bands too.
TEST(DdsDecoder, LargePicturesComeOutWholeFromTheirBands) {
  constexpr uint32_t width = 1030, height = 1022;  // no multiple of 4, several bands
  {
    Bytes pixels;
    for (uint32_t i = 0; i < width * height; ++i) test::PutU32(pixels, i * 2654435761u);
    const TDecodedImage image =
        DecodeDds(test::MakeDds(Masked(width, height, RGB | ALPHAPIXELS, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000, pixels)));
    const std::span<const uint32_t> decoded = image.View();
    size_t wrong = 0;
    for (uint32_t i = 0; i < width * height; ++i) wrong += decoded[i] != i * 2654435761u;
    EXPECT_EQ(wrong, 0u);
  }
  {
    // DXT1 blocks of one colour each (colour0 = colour1, all indices 0), R5G6B5 widened by
    // repeating its top bits.
    const uint32_t blocksWide = (width + 3) / 4, blocksHigh = (height + 3) / 4;
    const auto colourOf = [](uint32_t block) { return static_cast<uint16_t>(block * 2654435761u >> 16); };
    Bytes blocks;
    for (uint32_t b = 0; b < blocksWide * blocksHigh; ++b) {
      const uint16_t c = colourOf(b);
      blocks.insert(blocks.end(), {uint8_t(c), uint8_t(c >> 8), uint8_t(c), uint8_t(c >> 8), 0, 0, 0, 0});
    }
    const TDecodedImage image = DecodeDds(test::MakeDds(Blocks(width, height, "DXT1", blocks)));
    const std::span<const uint32_t> decoded = image.View();
    size_t wrong = 0;
    for (uint32_t y = 0; y < height; ++y)
      for (uint32_t x = 0; x < width; ++x) {
        const uint16_t c = colourOf(y / 4 * blocksWide + x / 4);
        const uint32_t r = c >> 11, g = c >> 5 & 0x3F, b = c & 0x1F;
        const uint32_t expected = 0xFF000000 | (r << 3 | r >> 2) << 16 | (g << 2 | g >> 4) << 8 | (b << 3 | b >> 2);
        wrong += decoded[size_t(y) * width + x] != expected;
      }
    EXPECT_EQ(wrong, 0u);
  }
}

// The bands (one thread each) follow the cores the process may run on, not the machine's count:
// under an affinity of one core a 2048 x 2048 picture is decoded by the calling thread alone.
// Run in child processes whose affinity is set to the first one and two of the allowed cores.
TEST(DdsDecoder, DecodesOnAsManyThreadsAsItsAffinityAllows) {
  cpu_set_t allowed;
  ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
  const int cores = CPU_COUNT(&allowed);
  constexpr uint32_t kBlockRows = 2048 / 4;
  constexpr uint64_t kPixels = 2048 * 2048;
  for (int pinned = 1; pinned <= std::min(cores, 2); ++pinned) {
    SCOPED_TRACE(pinned);
    const std::string bands = test::RunInChild([&] {
      cpu_set_t set;
      CPU_ZERO(&set);
      for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < pinned; ++cpu)
        if (CPU_ISSET(cpu, &allowed)) CPU_SET(cpu, &set), ++taken;
      if (sched_setaffinity(0, sizeof set, &set) != 0) return std::string("affinity refused");
      return std::to_string(DdsDecodeBands(kBlockRows, kPixels));
    });
    EXPECT_EQ(bands, std::to_string(pinned));
  }
  EXPECT_EQ(DdsDecodeBands(kBlockRows, kPixels), static_cast<uint32_t>(std::min(cores, 8)));
  // Small pictures stay on one thread whatever the cores.
  EXPECT_EQ(DdsDecodeBands(64, 256 * 256), 1u);
}

}  // namespace
}  // namespace velquin
