/*
 * Pins down the byte layouts of the manifest header and of the asset entries for versions 5, 6 and
 * 7, and how the version is found before a layout can be chosen. Records are filled from built
 * manifest bytes or from a counting pattern, then read back through their accessors. The last
 * tests cover the entry list: an item taken from it is independent of the table, and an index at
 * or past the count throws.
 */
#include <gtest/gtest.h>

#include "OrvixManifest.h"
#include "StreamBuilder.h"

namespace velquin {
namespace {

struct LayoutRow {
  uint16_t version;
  uint8_t headerSize;
  uint8_t assetSize;
};

TEST(ManifestRecords, LayoutsByVersion) {
  // A version without a layout gives size 0 instead of an error, so its records and lists hold no
  // bytes. The neighbours 4 and 8 guard both ends of the supported range.
  const LayoutRow rows[] = {{5, 48, 44}, {6, 48, 48}, {7, 52, 48}, {4, 0, 0}, {8, 0, 0}, {2, 0, 0}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.version);
    EXPECT_EQ(TManifestHeader(row.version).HeaderSize(), row.headerSize);
    EXPECT_EQ(TManifestHeader(row.version).Data().size(), row.headerSize);
    EXPECT_EQ(TManifestAsset(row.version).AssetSize(), row.assetSize);
    EXPECT_EQ(TManifestAssetList(row.version, 3).Data().size(), 3u * row.assetSize);
  }
}

TEST(ManifestRecords, VersionProbe) {
  struct Row {
    Bytes head;
    uint16_t version;
  };
  // The version is the little-endian 16-bit value at bytes 2 and 3, or, when that is zero, the one
  // at bytes 4 and 5. So {1, 1, 6, 0, 9, 9} gives 6 without looking at the nines, and four bytes
  // are enough for {0, 0, 2, 0}.
  const Row rows[] = {
      {{0, 0, 5, 0, 0, 0}, 5},
      {{1, 1, 6, 0, 9, 9}, 6},
      {{0xAA, 0xBB, 0, 0, 7, 0}, 7},  // version 7: zero upper half of the first field
      {{0, 0, 0, 0, 7, 0, 1, 0}, 7},
      {{0, 0, 9, 0, 7, 0}, 9},        // a non-zero upper half is taken as the version
      {{0, 0, 2, 0}, 2},
  };
  for (const auto& row : rows) EXPECT_EQ(ProbeManifestVersion(row.head), row.version);
}

TEST(ManifestRecords, ProbeOfShortFileIsReadError) {
  // Three bytes cut the first candidate in half. Five bytes hold a zero first candidate but only
  // half of the second, so both steps of the probe need their own length check.
  for (const Bytes& head : {Bytes{}, Bytes{5, 0, 5}, Bytes{0, 0, 0, 0, 7}}) {
    try {
      ProbeManifestVersion(head);
      FAIL() << "no error for " << head.size() << " bytes";
    } catch (const Error& e) {
      EXPECT_STREQ(e.what(), "Stream read error");
      EXPECT_EQ(e.ClassName(), "EReadError");
    }
  }
}

TEST(ManifestRecords, HeaderFieldsOfBothLayouts) {
  test::StreamSpec layout;
  layout.BigEndian = true;
  layout.Linked = false;
  layout.StreamChecksum = 0x11223344;
  layout.AllTypesHash = 0x55667788;
  layout.MaxInstanceChunkSize = 10;
  layout.MaxRelocationChunkSize = 11;
  layout.MaxImportChunkSize = 12;
  layout.Assets.push_back(test::MakeAsset("T", "I", 1, 2));
  for (uint16_t version : {5, 6, 7}) {
    SCOPED_TRACE(version);
    layout.Version = version;
    // Versions 5 and 6 are expected to report 0 here; the version 7 header is 4 bytes longer, 52
    // against 48.
    layout.Unknown = version == 7 ? 0x0000BEEF : 0;
    const Bytes file = test::BuildManifestBytes(layout);
    TManifestHeader header(version);
    header.SetData(std::span(file).subspan(0, header.HeaderSize()));
    EXPECT_EQ(header.Version(), version);
    EXPECT_TRUE(header.BigEndian());  // shown only: every field is still read little-endian
    EXPECT_FALSE(header.Linked());
    EXPECT_EQ(header.Unknown(), version == 7 ? 0x0000BEEFu : 0u);
    EXPECT_EQ(header.StreamChecksum(), 0x11223344u);
    EXPECT_EQ(header.AllTypesHash(), 0x55667788u);
    EXPECT_EQ(header.AssetCount(), 1u);
    EXPECT_EQ(header.MaxInstanceChunkSize(), 10u);
    EXPECT_EQ(header.MaxRelocationChunkSize(), 11u);
    EXPECT_EQ(header.MaxImportChunkSize(), 12u);
    EXPECT_EQ(header.AssetReferenceBufferSize(), 0u);
    EXPECT_EQ(header.AssetNameBufferSize(), 4u);       // "T:I" and NUL
    EXPECT_EQ(header.SourceFileNameBufferSize(), 1u);  // the empty name's NUL
  }
}

TEST(ManifestRecords, EntryFieldsAndTokenizedByVersion) {
  for (uint16_t version : {5, 6, 7}) {
    SCOPED_TRACE(version);
    TManifestAssetList table(version, 2);
    Bytes& data = table.Data();
    // Every byte holds its own offset, so a field read from a wrong place shows where it came
    // from. The largest table has 96 bytes, so no value wraps.
    for (uint32_t k = 0; k < data.size(); ++k) data[k] = static_cast<uint8_t>(k);
    const auto entry = table.Items(1);
    const uint32_t base = table.AssetSize();
    // Gives the little-endian value that the pattern puts into a field of entry 1. In version 7
    // the entry starts at 48, so field 1 covers bytes 52 to 55 and reads 0x37363534.
    auto expected = [&](uint32_t field) {
      const uint32_t b = base + 4 * field;
      return b | (b + 1) << 8 | (b + 2) << 16 | (b + 3) << 24;
    };
    EXPECT_EQ(entry->TypeId(), expected(0));
    EXPECT_EQ(entry->InstanceId(), expected(1));
    EXPECT_EQ(entry->TypeHash(), expected(2));
    EXPECT_EQ(entry->InstanceHash(), expected(3));
    EXPECT_EQ(entry->AssetReferenceOffset(), expected(4));
    EXPECT_EQ(entry->AssetReferenceCount(), expected(5));
    EXPECT_EQ(entry->AssetNameOffset(), expected(6));
    EXPECT_EQ(entry->SourceFileNameOffset(), expected(7));
    EXPECT_EQ(entry->InstanceDataSize(), expected(8));
    EXPECT_EQ(entry->RelocationDataSize(), expected(9));
    EXPECT_EQ(entry->ImportDataSize(), expected(10));
    // A version 5 entry has 44 bytes, which is fields 0 to 10. Field 11 would lie past its end, so
    // the accessor must answer 0 there instead of reading on.
    EXPECT_EQ(entry->IsTokenized(), version == 5 ? 0u : expected(11));
  }
}

TEST(ManifestRecords, ItemsGivesACopy) {
  TManifestAssetList table(7, 2);
  // Offset 48 is the first field, the type id, of entry 1 in a version 7 table.
  WriteU32(table.Data(), 48, 0xCAFE);
  auto copy = table.Items(1);
  WriteU32(copy->Data(), 0, 0xBEEF);
  EXPECT_EQ(copy->TypeId(), 0xBEEFu);
  EXPECT_EQ(table.Items(1)->TypeId(), 0xCAFEu);
  EXPECT_EQ(table.Count(), 2u);
}

TEST(ManifestRecords, ItemsChecksItsIndex) {
  TManifestAssetList table(6, 2);
  EXPECT_THROW(table.Items(2), Error);
  EXPECT_THROW(TManifestAssetList(6, 0).Items(0), Error);
}

}  // namespace
}  // namespace velquin
