/*
 * Checks how hashes turn into text once a manifest is open: through the names of its own assets,
 * then the known-name table, and finally as hexadecimal text. Each test describes a stream, writes
 * it into a temporary directory, loads it, and asks the resulting state for single names or for
 * the lines of an asset's reference list. Broken reference ranges and 8-bit names are covered as
 * well.
 */
#include <gtest/gtest.h>

#include "HeadlessHost.h"
#include "ManifestState.h"
#include "StreamBuilder.h"
#include "TempDir.h"

namespace velquin {
namespace {

using test::MakeAsset;

class NameResolution : public ::testing::Test {
 protected:
  ManifestState Open(const test::StreamSpec& layout) {
    test::WriteStream(dir / "names.manifest", layout);
    return LoadManifest(dir / "names.manifest", host);
  }
  test::TempDir dir;
  test::HeadlessHost host;
};

TEST_F(NameResolution, Precedence) {
  test::StreamSpec layout;
  // The shared hashes fit one rule: the asset with the lowest index wins, and within one asset the
  // instance name beats the type name. That is why 0x300 gives "one" and not "One".
  layout.Assets = {
      MakeAsset("Zero", "zero", 0x100, 0x200),
      MakeAsset("One", "one", 0x300, 0x300),   // same hash as type and instance
      MakeAsset("Two", "two", 0x555, 0x400),   // 0x555 as a type here ...
      MakeAsset("Three", "three", 0x600, 0x700),
      MakeAsset("Four", "four", 0x800, 0x900),
      MakeAsset("Five", "five", 0xA00, 0x555), // ... and as an instance later: the type wins
      MakeAsset("Six", "six", 0xB00, 0x100),   // 0x100 is asset 0's type: the earlier asset wins
  };
  layout.Assets.push_back(MakeAsset("", "", 0xC00, 0xD00));
  layout.Assets.back().RawName = "NoColon";
  layout.Assets.push_back(MakeAsset("", "", 0xE00, 0xF00));
  layout.Assets.back().RawName = "Type:Inst:Extra";
  const ManifestState state = Open(layout);
  struct Row {
    uint32_t hash;
    const char* name;
  };
  // A name is split at its first colon, so later colons stay in the instance part. Without a colon
  // the type is empty and the whole text is the instance. A hash that nothing knows becomes 0x and
  // eight capital digits.
  const Row rows[] = {
      {0x200, "zero"},       {0x300, "one"},        {0x555, "Two"},
      {0x100, "Zero"},       {0xC00, ""},           {0xD00, "NoColon"},
      {0xE00, "Type"},       {0xF00, "Inst:Extra"}, {0, ""},  // slot 0 of the known-name table
      {0x0000ABCD, "0x0000ABCD"}, {0xDEADBEEF, "0xDEADBEEF"},
  };
  for (const auto& row : rows) EXPECT_EQ(state.GetAssetString(row.hash), row.name) << std::hex << row.hash;
}

TEST_F(NameResolution, ReferenceNamesKeepOrderAndDuplicates) {
  test::StreamSpec layout;
  auto a = MakeAsset("Texture", "Rock", 0x10, 0x20);
  auto b = MakeAsset("Mesh", "Hill", 0x30, 0x40);
  // The two halves of a reference are resolved separately, so the last one pairs a known type with
  // an unknown instance and gives "Mesh:0x00000ABC".
  b.References = {{0x10, 0x20}, {0x99, 0x98}, {0x10, 0x20}, {0x30, 0xABC}};
  auto c = MakeAsset("Empty", "none", 0x50, 0x60);
  layout.Assets = {a, b, c};
  const ManifestState state = Open(layout);
  // Starts with an entry to show that lines are appended and the caller's list is not cleared.
  TReferenceNames names{"kept"};
  state.GetAssetNames(*state.Asset(1), names, &host);
  EXPECT_EQ(names, (TReferenceNames{"kept", "Texture:Rock", "0x00000099:0x00000098", "Texture:Rock",
                                             "Mesh:0x00000ABC"}));
  TReferenceNames none;
  state.GetAssetNames(*state.Asset(2), none);
  EXPECT_TRUE(none.empty());
}

// A reference list holds views: equal references share one text, also across calls, whether
// the line is a name of the manifest or is made of texts from elsewhere (here a hash text).
TEST_F(NameResolution, ReferenceLinesAreSharedNotCopiedPerReference) {
  test::StreamSpec layout;
  auto target = MakeAsset("Texture", std::string(10000, 'r'), 0x10, 0x20);
  auto owner = MakeAsset("Mesh", "Hill", 0x30, 0x40);
  // Even positions refer to the unknown instance 0x99 and odd ones to the long name, so equal
  // lines lie two apart.
  for (int i = 0; i < 1000; ++i) owner.References.push_back(i % 2 ? TAssetReference{0x10, 0x20} : TAssetReference{0x10, 0x99});
  layout.Assets = {target, owner};
  const ManifestState state = Open(layout);
  TReferenceNames first, second;
  state.GetAssetNames(*state.Asset(1), first);
  state.GetAssetNames(*state.Asset(1), second);
  ASSERT_EQ(first.size(), 1000u);
  EXPECT_EQ(first[0], "Texture:0x00000099");
  EXPECT_EQ(first[1], "Texture:" + std::string(10000, 'r'));
  for (size_t k = 0; k < first.size(); ++k) {
    // Compares the pointers, not the characters: position k must share its text with position 0 or
    // 1, and the second call must hand out the same text again.
    ASSERT_EQ(first[k].data(), first[k % 2].data()) << k;
    ASSERT_EQ(second[k].data(), first[k].data()) << k;
  }
}

TEST_F(NameResolution, ReferenceOffsetIsARecordNumber) {
  test::StreamSpec layout;
  auto a = MakeAsset("A", "a", 1, 2);
  a.References = {{1, 2}, {3, 4}, {5, 6}};
  // A record takes 8 bytes, so offset 13 is rounded down: 13 / 8 = 1. Two records from there are
  // {3, 4} and {5, 6}.
  a.AssetReferenceOffset = 13;  // inside record 1
  a.AssetReferenceCount = 2;
  layout.Assets = {a};
  const ManifestState state = Open(layout);
  TReferenceNames names;
  state.GetAssetNames(*state.Asset(0), names);
  EXPECT_EQ(names, (TReferenceNames{"0x00000003:0x00000004", "0x00000005:0x00000006"}));
}

TEST_F(NameResolution, ReferencesOutsideTheTableFailBeforeAnythingIsAdded) {
  struct Row {
    uint32_t offset, count;
  };
  // The buffer holds two records, 16 bytes. The rows ask for one record too many, start at its
  // end, start beyond it, and use a start and count whose sum does not fit in 32 bits, which must
  // not wrap into an accepted range.
  const Row rows[] = {{0, 3}, {16, 2}, {24, 1}, {0xFFFFFFF8, 0xFFFFFFFF}};
  for (const auto& row : rows) {
    test::StreamSpec layout;
    auto a = MakeAsset("A", "a", 1, 2);
    a.References = {{1, 2}, {3, 4}};
    a.AssetReferenceOffset = row.offset;
    a.AssetReferenceCount = row.count;
    layout.Assets = {a};
    const ManifestState state = Open(layout);
    TReferenceNames names{"before"};
    EXPECT_THROW(state.GetAssetNames(*state.Asset(0), names), Error) << row.offset << " " << row.count;
    EXPECT_EQ(names, TReferenceNames{"before"});
  }
}

TEST_F(NameResolution, EightBitNamesBecomeUtf8) {
  test::StreamSpec layout;
  layout.Assets = {MakeAsset("", "", 1, 2)};
  // In Windows-1252 the byte 0xE9 is U+00E9, two bytes in UTF-8, while 0x80 is the euro sign
  // U+20AC, which takes three.
  layout.Assets[0].RawName = "Caf\xE9:\x80uro";
  const ManifestState state = Open(layout);
  EXPECT_EQ(state.GetAssetString(1), "Caf\xC3\xA9");
  EXPECT_EQ(state.GetAssetString(2), "\xE2\x82\xACuro");
}

}  // namespace
}  // namespace velquin
