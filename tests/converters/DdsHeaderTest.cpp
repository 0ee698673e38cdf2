#include <gtest/gtest.h>

#include "DdsHeader.h"
#include "StreamBuilder.h"

namespace velquin {
namespace {

// A header with a distinct value in every field that is read.
Bytes DistinctHeader() {
  Bytes out;
  test::PutBytes(out, "DDS ");
  for (uint32_t value : {124u, 0xA0007u, 32u, 64u, 2048u, 3u, 7u}) test::PutU32(out, value);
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
  bytes[3] = 'X';
  EXPECT_FALSE(ReadDdsHeader(bytes));
  EXPECT_FALSE(ReadDdsHeader(Bytes{}));
}

}  // namespace
}  // namespace velquin
