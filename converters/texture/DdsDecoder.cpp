#include "DdsDecoder.h"

#include <sched.h>
#include <squish.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "DdsHeader.h"
#include "Errors.h"

namespace velquin {

namespace {

// The largest side Direct3D textures have; anything beyond is a header that lies.
constexpr uint32_t kMaxSide = 16384;

Error DdsError(const std::string& message) { return Error("EDdsError", message); }

std::string Hex8(uint32_t value) {
  char text[11];
  std::snprintf(text, sizeof text, "0x%08X", value);
  return text;
}

std::string FourCCText(uint32_t code) {
  std::string text;
  for (int i = 0; i < 4; ++i) {
    const char c = static_cast<char>(code >> (8 * i));
    if (c < 0x20 || c > 0x7E) return Hex8(code);
    text += c;
  }
  return "'" + text + "'";
}

Error UnsupportedFormat(const TDdsHeader& h) {
  if (h.PixelFormatFlags & TDdsHeader::DDPF_FOURCC)
    return DdsError("Unsupported DDS pixel format: FourCC " + FourCCText(h.FourCC));
  return DdsError("Unsupported DDS pixel format: flags " + Hex8(h.PixelFormatFlags) + ", " +
                  std::to_string(h.RGBBitCount) + " bits, masks R " + Hex8(h.RBitMask) + " G " + Hex8(h.GBitMask) +
                  " B " + Hex8(h.BBitMask) + " A " + Hex8(h.ABitMask));
}

Error DataEnds() { return DdsError("DDS image data ends before the first mip level"); }

TDecodedImage NewImage(const TDdsHeader& h) {
  TDecodedImage image;
  image.Width = h.Width;
  image.Height = h.Height;
  image.Pixels = std::make_unique_for_overwrite<uint32_t[]>(size_t(h.Width) * h.Height);
  return image;
}

// The cores this thread may run on: its CPU affinity (as taskset or a container sets it), not
// the machine's count. At least 1.
uint32_t UsableCores() {
  cpu_set_t cores;
  if (::sched_getaffinity(0, sizeof cores, &cores) == 0) return static_cast<uint32_t>(std::max(1, CPU_COUNT(&cores)));
  return std::max(1u, std::thread::hardware_concurrency());
}

// Runs work(firstRow, endRow) over the rows [0, rows). A large picture is done in bands on
// several cores, so that showing it stays within a frame; the bands are independent and all
// are done when this returns. `pixels` is the picture's size, which decides the bands.
template <typename TWork>
void RunInBands(uint32_t rows, uint64_t pixels, const TWork& work) {
  const uint32_t bands = DdsDecodeBands(rows, pixels);
  const auto band = [&](uint32_t i) { work(uint64_t(rows) * i / bands, uint64_t(rows) * (i + 1) / bands); };
  std::vector<std::jthread> workers;
  for (uint32_t i = 1; i < bands; ++i) {
    try {
      workers.emplace_back(band, i);
    } catch (const std::system_error&) {
      band(i);  // no thread to be had: this one does the band
    }
  }
  band(0);
}

// ---- block formats ----

struct TBlockFormat {
  int SquishFlags;
  uint32_t BlockBytes;
  // DXT2 and DXT4 store colours multiplied by their alpha.
  bool Premultiplied;
};

std::optional<TBlockFormat> BlockFormatOf(uint32_t fourCC) {
  switch (fourCC) {
    case MakeFourCC("DXT1"): return TBlockFormat{squish::kDxt1, 8, false};
    case MakeFourCC("DXT2"): return TBlockFormat{squish::kDxt3, 16, true};
    case MakeFourCC("DXT3"): return TBlockFormat{squish::kDxt3, 16, false};
    case MakeFourCC("DXT4"): return TBlockFormat{squish::kDxt5, 16, true};
    case MakeFourCC("DXT5"): return TBlockFormat{squish::kDxt5, 16, false};
    default: return std::nullopt;
  }
}

uint32_t Unpremultiply(uint32_t colour, uint32_t alpha) {
  return std::min<uint32_t>(255, (colour * 255 + alpha / 2) / alpha);
}

// Decodes the block rows [firstRow, endRow) into their pixel rows. libsquish gives each block as
// R, G, B, A bytes; they go straight into 0xAARRGGBB pixels, the cut-off edge blocks of a size
// that is no multiple of 4 only as far as the picture reaches.
void DecodeBlockRows(const TDdsHeader& h, const uint8_t* blocks, const TBlockFormat& format, uint32_t firstRow,
                     uint32_t endRow, uint32_t* pixels) {
  const uint32_t blocksWide = (h.Width + 3) / 4;
  const uint8_t* block = blocks + size_t(firstRow) * blocksWide * format.BlockBytes;
  uint8_t rgba[64];
  for (uint32_t row = firstRow; row < endRow; ++row) {
    const uint32_t rows = std::min(4u, h.Height - row * 4);
    uint32_t* rowOut = pixels + size_t(row) * 4 * h.Width;
    for (uint32_t column = 0; column < blocksWide; ++column, block += format.BlockBytes) {
      squish::Decompress(rgba, block, format.SquishFlags);
      const uint32_t columns = std::min(4u, h.Width - column * 4);
      for (uint32_t y = 0; y < rows; ++y) {
        uint32_t* out = rowOut + size_t(y) * h.Width + column * 4;
        const uint8_t* p = rgba + 16 * y;
        for (uint32_t x = 0; x < columns; ++x, p += 4)
          out[x] = uint32_t(p[3]) << 24 | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
      }
    }
    if (format.Premultiplied)
      for (uint32_t* out = rowOut; out < rowOut + size_t(rows) * h.Width; ++out) {
        const uint32_t a = *out >> 24;
        *out = a == 0 ? 0
                      : a << 24 | Unpremultiply(*out >> 16 & 0xFF, a) << 16 | Unpremultiply(*out >> 8 & 0xFF, a) << 8 |
                            Unpremultiply(*out & 0xFF, a);
      }
  }
}

void CheckBlockData(const TDdsHeader& h, std::span<const uint8_t> data, const TBlockFormat& format) {
  const uint64_t blocks = uint64_t((h.Width + 3) / 4) * ((h.Height + 3) / 4);
  if (data.size() / format.BlockBytes < blocks) throw DataEnds();
}

TDecodedImage DecodeBlocks(const TDdsHeader& h, std::span<const uint8_t> data, const TBlockFormat& format) {
  const uint32_t blockRows = (h.Height + 3) / 4;
  const uint64_t blocks = uint64_t((h.Width + 3) / 4) * blockRows;
  TDecodedImage image = NewImage(h);
  RunInBands(blockRows, blocks * 16, [&](uint32_t firstRow, uint32_t endRow) {
    DecodeBlockRows(h, data.data(), format, firstRow, endRow, image.Pixels.get());
  });
  return image;
}

// ---- uncompressed formats ----

// One channel of an uncompressed pixel: where its bits lie and their value widened to 8 bits,
// rounded (a 5-bit 31 is 255, a 5-bit 16 is 132).
struct TChannel {
  uint32_t Mask = 0;
  int Shift = 0;
  uint32_t Max = 0;
  // Widened values of channels of up to 8 bits; wider channels are computed.
  std::array<uint8_t, 256> Table{};

  static std::optional<TChannel> Of(uint32_t mask) {
    TChannel c;
    c.Mask = mask;
    if (mask == 0) return c;
    c.Shift = std::countr_zero(mask);
    c.Max = mask >> c.Shift;
    if ((c.Max & (c.Max + 1)) != 0) return std::nullopt;  // bits not side by side
    if (c.Max <= 255)
      for (uint32_t v = 0; v <= c.Max; ++v) c.Table[v] = Widen(v, c.Max);
    return c;
  }

  static uint8_t Widen(uint64_t value, uint64_t max) { return static_cast<uint8_t>((value * 255 + max / 2) / max); }

  uint32_t Value(uint32_t pixel) const {
    const uint32_t v = (pixel & Mask) >> Shift;
    return Max <= 255 ? Table[v] : Widen(v, Max);
  }
};

// How a pixel's bits make A, R, G and B. A missing colour channel reads 0, a missing alpha 255.
struct TMaskLayout {
  uint32_t BytesPerPixel;
  TChannel R, G, B, A;
  bool Luminance;
  bool HasAlpha;
};

std::optional<TMaskLayout> MaskLayoutOf(const TDdsHeader& h) {
  const uint32_t flags = h.PixelFormatFlags;
  const bool rgb = flags & TDdsHeader::DDPF_RGB;
  const bool luminance = !rgb && (flags & TDdsHeader::DDPF_LUMINANCE);
  const bool alphaOnly = !rgb && !luminance && (flags & TDdsHeader::DDPF_ALPHA);
  if (!rgb && !luminance && !alphaOnly) return std::nullopt;
  if (h.RGBBitCount != 8 && h.RGBBitCount != 16 && h.RGBBitCount != 24 && h.RGBBitCount != 32) return std::nullopt;
  const bool hasAlpha = alphaOnly || ((flags & TDdsHeader::DDPF_ALPHAPIXELS) && h.ABitMask != 0);
  const uint32_t bitsMask = h.RGBBitCount == 32 ? 0xFFFFFFFF : (1u << h.RGBBitCount) - 1;
  const uint32_t r = alphaOnly ? 0 : h.RBitMask, g = rgb ? h.GBitMask : 0, b = rgb ? h.BBitMask : 0;
  const uint32_t a = hasAlpha ? h.ABitMask : 0;
  if (((r | g | b | a) & ~bitsMask) != 0 || (!alphaOnly && r == 0 && g == 0 && b == 0)) return std::nullopt;
  const auto R = TChannel::Of(r), G = TChannel::Of(g), B = TChannel::Of(b), A = TChannel::Of(a);
  if (!R || !G || !B || !A) return std::nullopt;
  return TMaskLayout{h.RGBBitCount / 8, *R, *G, *B, *A, luminance, hasAlpha};
}

template <uint32_t N>
uint32_t LoadPixel(const uint8_t* p) {
  uint32_t value = 0;
  for (uint32_t i = 0; i < N; ++i) value |= uint32_t(p[i]) << (8 * i);
  return value;
}

template <uint32_t N>
void DecodeMaskedRows(const TMaskLayout& layout, const uint8_t* source, size_t pitch, TDecodedImage& image,
                      uint32_t firstRow, uint32_t endRow) {
  const uint32_t alphaFill = layout.HasAlpha ? 0 : 0xFF000000;
  for (uint32_t y = firstRow; y < endRow; ++y) {
    const uint8_t* row = source + y * pitch;
    uint32_t* out = image.Pixels.get() + size_t(y) * image.Width;
    for (uint32_t x = 0; x < image.Width; ++x) {
      const uint32_t pixel = LoadPixel<N>(row + N * x);
      const uint32_t r = layout.R.Value(pixel);
      const uint32_t g = layout.Luminance ? r : layout.G.Value(pixel);
      const uint32_t b = layout.Luminance ? r : layout.B.Value(pixel);
      out[x] = (alphaFill | layout.A.Value(pixel) << 24) | r << 16 | g << 8 | b;
    }
  }
}

// A8R8G8B8 and X8R8G8B8 are already the pixels we want, little-endian: copied row by row.
void DecodeArgbRows(const uint8_t* source, size_t pitch, bool hasAlpha, TDecodedImage& image, uint32_t firstRow,
                    uint32_t endRow) {
  for (uint32_t y = firstRow; y < endRow; ++y) {
    const uint8_t* row = source + y * pitch;
    uint32_t* out = image.Pixels.get() + size_t(y) * image.Width;
    if constexpr (std::endian::native == std::endian::little) std::memcpy(out, row, size_t(image.Width) * 4);
    else
      for (uint32_t x = 0; x < image.Width; ++x) out[x] = LoadPixel<4>(row + 4 * x);
    if (!hasAlpha)
      for (uint32_t x = 0; x < image.Width; ++x) out[x] |= 0xFF000000;
  }
}

// The distance from one row to the next; the rows must lie inside `data`.
uint64_t CheckedPitch(const TDdsHeader& h, std::span<const uint8_t> data, const TMaskLayout& layout) {
  const uint64_t rowBytes = uint64_t(h.Width) * layout.BytesPerPixel;
  uint64_t pitch = rowBytes;
  if ((h.Flags & TDdsHeader::DDSD_PITCH) && h.PitchOrLinearSize != 0) {
    if (h.PitchOrLinearSize < rowBytes)
      throw DdsError("DDS pitch " + std::to_string(h.PitchOrLinearSize) + " is shorter than a row of " +
                     std::to_string(h.Width) + " pixels (" + std::to_string(rowBytes) + " bytes)");
    pitch = h.PitchOrLinearSize;
  }
  if (data.size() < pitch * (h.Height - 1) + rowBytes) throw DataEnds();
  return pitch;
}

TDecodedImage DecodeMasked(const TDdsHeader& h, std::span<const uint8_t> data, const TMaskLayout& layout,
                           uint64_t pitch) {
  TDecodedImage image = NewImage(h);
  const bool argb = layout.BytesPerPixel == 4 && !layout.Luminance && layout.R.Mask == 0x00FF0000 &&
                    layout.G.Mask == 0x0000FF00 && layout.B.Mask == 0x000000FF &&
                    (layout.A.Mask == 0xFF000000 || !layout.HasAlpha);
  RunInBands(h.Height, uint64_t(h.Width) * h.Height, [&](uint32_t firstRow, uint32_t endRow) {
    const uint8_t* source = data.data();
    if (argb) DecodeArgbRows(source, pitch, layout.HasAlpha, image, firstRow, endRow);
    else if (layout.BytesPerPixel == 1) DecodeMaskedRows<1>(layout, source, pitch, image, firstRow, endRow);
    else if (layout.BytesPerPixel == 2) DecodeMaskedRows<2>(layout, source, pitch, image, firstRow, endRow);
    else if (layout.BytesPerPixel == 3) DecodeMaskedRows<3>(layout, source, pitch, image, firstRow, endRow);
    else DecodeMaskedRows<4>(layout, source, pitch, image, firstRow, endRow);
  });
  return image;
}

// A DDS file's main image as the decoder reads it, every check passed: the header, the image
// data, and how its pixels are laid out.
struct TDdsPlan {
  TDdsHeader Header;
  std::span<const uint8_t> Data;
  std::optional<TBlockFormat> Blocks;  // block formats; otherwise the masks and the pitch
  TMaskLayout Masks{};
  uint64_t Pitch = 0;
};

TDdsPlan PlanDds(std::span<const uint8_t> dds) {
  if (dds.empty()) throw DdsError("DDS image is empty");
  if (dds.size() < 4 || std::memcmp(dds.data(), "DDS ", 4) != 0)
    throw DdsError("Not a DDS image: the bytes do not begin with \"DDS \"");
  const auto header = ReadDdsHeader(dds);
  if (!header)
    throw DdsError("DDS header is incomplete: " + std::to_string(dds.size()) + " of " +
                   std::to_string(TDdsHeader::kSize) + " bytes");
  TDdsPlan plan;
  plan.Header = *header;
  plan.Data = dds.subspan(TDdsHeader::kSize);
  const TDdsHeader& h = plan.Header;
  if (h.Width == 0 || h.Height == 0 || h.Width > kMaxSide || h.Height > kMaxSide)
    throw DdsError("DDS image size " + std::to_string(h.Width) + " x " + std::to_string(h.Height) +
                   " is outside 1 to " + std::to_string(kMaxSide) + " pixels a side");
  if (h.PixelFormatFlags & TDdsHeader::DDPF_FOURCC) {
    plan.Blocks = BlockFormatOf(h.FourCC);
    if (!plan.Blocks) throw UnsupportedFormat(h);
    CheckBlockData(h, plan.Data, *plan.Blocks);
    return plan;
  }
  const auto layout = MaskLayoutOf(h);
  if (!layout) throw UnsupportedFormat(h);
  plan.Masks = *layout;
  plan.Pitch = CheckedPitch(h, plan.Data, plan.Masks);
  return plan;
}

}  // namespace

uint32_t DdsDecodeBands(uint32_t rows, uint64_t pixels) {
  constexpr uint64_t kPixelsPerBand = 1 << 17;
  constexpr uint32_t kMaxBands = 8;
  return static_cast<uint32_t>(std::clamp<uint64_t>(std::min<uint64_t>(pixels / kPixelsPerBand, UsableCores()), 1,
                                                    std::max(1u, std::min(kMaxBands, rows))));
}

TDecodedImage DecodeDds(std::span<const uint8_t> dds) {
  const TDdsPlan plan = PlanDds(dds);
  if (plan.Blocks) return DecodeBlocks(plan.Header, plan.Data, *plan.Blocks);
  return DecodeMasked(plan.Header, plan.Data, plan.Masks, plan.Pitch);
}

std::optional<TDdsHeader> DecodableDdsHeader(std::span<const uint8_t> dds) {
  try {
    return PlanDds(dds).Header;
  } catch (const Error&) {
    return std::nullopt;
  }
}

}  // namespace velquin
