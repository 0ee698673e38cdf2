#pragma once
// Decodes the main image of a DDS file into 32-bit ARGB pixels for the texture preview: mip
// level 0, and of a cube map or a volume texture the first face or slice (they come first in
// the file). Block formats (DXT1 to DXT5) go through libsquish; the uncompressed formats are
// read by their pixel-format masks (RGB with or without alpha, luminance with or without
// alpha, alpha only).

#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "DdsHeader.h"

namespace velquin {

struct TDecodedImage {
  uint32_t Width = 0;
  uint32_t Height = 0;
  // Width × Height pixels, row after row from the top, each 0xAARRGGBB with straight
  // (not premultiplied) alpha.
  std::unique_ptr<uint32_t[]> Pixels;

  std::span<const uint32_t> View() const { return {Pixels.get(), size_t(Width) * Height}; }
};

// Fails with an "EDdsError" naming the reason: bytes that are not a DDS file, a header that does
// not fit the bytes that follow it (zero or oversized dimensions, a pitch shorter than a row,
// image data that end early), or a pixel format it cannot decode. It reads nothing outside
// `dds` and allocates the picture only once the bytes of its image are known to be present.
TDecodedImage DecodeDds(std::span<const uint8_t> dds);

// The header of a DDS file that DecodeDds decodes, found by the same checks without decoding;
// nothing for one that it refuses.
std::optional<TDdsHeader> DecodableDdsHeader(std::span<const uint8_t> dds);

// The bands a picture of `pixels` pixels in `rows` rows (block rows for the block formats) is
// decoded in, each on a thread of its own: one per 2^17 pixels, at most 8, at most one per row
// and at most one per core that the calling thread may run on (its CPU affinity).
uint32_t DdsDecodeBands(uint32_t rows, uint64_t pixels);

}  // namespace velquin
