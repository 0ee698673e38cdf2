#include <gtest/gtest.h>

#include <fstream>

#include "CompanionFiles.h"
#include "HeadlessHost.h"
#include "ManifestState.h"
#include "StreamBuilder.h"
#include "TempDir.h"

namespace velquin {
namespace {

namespace fs = std::filesystem;

TEST(CompanionFiles, NamesReplaceTheLastExtension) {
  struct Row {
    const char* manifest;
    const char* bin;
    const char* relo;
    const char* imp;
    const char* cdataFolder;
  };
  const Row rows[] = {
      {"/d/global.manifest", "/d/global.bin", "/d/global.relo", "/d/global.imp", "/d/global/cdata"},
      {"/d/patch.v2.manifest", "/d/patch.v2.bin", "/d/patch.v2.relo", "/d/patch.v2.imp", "/d/patch.v2/cdata"},
      {"/d/noext", "/d/noext.bin", "/d/noext.relo", "/d/noext.imp", "/d/noext/cdata"},
  };
  TManifestAsset asset(7);
  for (const auto& row : rows) {
    EXPECT_EQ(CompanionFileName(row.manifest, DataFile::Instance), fs::path(row.bin));
    EXPECT_EQ(CompanionFileName(row.manifest, DataFile::Relocation), fs::path(row.relo));
    EXPECT_EQ(CompanionFileName(row.manifest, DataFile::Import), fs::path(row.imp));
    EXPECT_EQ(CdataFileName(row.manifest, asset).parent_path(), fs::path(row.cdataFolder));
  }
}

TEST(CompanionFiles, CdataNameOrderAndPadding) {
  TManifestAsset asset(7);
  WriteU32(asset.Data(), 0, 0x1A2B3C);    // TypeId
  WriteU32(asset.Data(), 4, 0xFFFFFFFF);  // InstanceId
  WriteU32(asset.Data(), 8, 0);           // TypeHash
  WriteU32(asset.Data(), 12, 0xabcdef01); // InstanceHash
  EXPECT_EQ(CdataName(asset), "001A2B3C.00000000.FFFFFFFF.ABCDEF01.cdata");
}

TEST(CompanionFiles, DataPositionsArePrefixSums) {
  test::TempDir dir;
  for (uint16_t version : {5, 6, 7}) {
    SCOPED_TRACE(version);
    test::StreamSpec layout;
    layout.Version = version;
    auto a = test::MakeAsset("T", "a", 1, 1);
    a.Instance = Bytes(10, 1);
    a.Relocation = Bytes(3, 1);
    auto empty = test::MakeAsset("T", "empty", 1, 2);  // no data: shifts nothing
    auto b = test::MakeAsset("T", "b", 1, 3);
    b.Instance = Bytes(5, 2);
    b.Import = Bytes(7, 2);
    auto c = test::MakeAsset("T", "c", 1, 4);
    c.Relocation = Bytes(2, 3);
    layout.Assets = {a, empty, b, c};
    const fs::path manifest = dir / ("v" + std::to_string(version) + ".manifest");
    test::WriteStream(manifest, layout);
    test::HeadlessHost host;
    const ManifestState state = LoadManifest(manifest, host);
    const uint64_t h = version == 7 ? 8 : 4;
    struct Row {
      uint32_t index;
      uint64_t bin, relo, imp;
    };
    const Row rows[] = {{0, h, h, h}, {1, h + 10, h + 3, h}, {2, h + 10, h + 3, h}, {3, h + 15, h + 3, h + 7}};
    for (const auto& row : rows) {
      EXPECT_EQ(state.DataPosition(row.index, DataFile::Instance), row.bin) << row.index;
      EXPECT_EQ(state.DataPosition(row.index, DataFile::Relocation), row.relo) << row.index;
      EXPECT_EQ(state.DataPosition(row.index, DataFile::Import), row.imp) << row.index;
    }
    // The bytes at b's position in the ".bin" file are b's.
    TCaseFoldedLookup files;
    const Bytes bin = test::ReadFileBytes(state.CompanionFile(DataFile::Instance, files));
    EXPECT_EQ(bin[state.DataPosition(2, DataFile::Instance)], 2);
  }
}

TEST(CompanionFiles, SumsDoNotWrapAt32Bits) {
  test::TempDir dir;
  test::StreamSpec layout;
  for (uint32_t i = 0; i < 3; ++i) {
    auto a = test::MakeAsset("T", "a" + std::to_string(i), 1, i);
    a.InstanceDataSize = 0xF0000000;  // claimed only; the files are not that long
    layout.Assets.push_back(a);
  }
  test::WriteStream(dir / "big.manifest", layout);
  test::HeadlessHost host;
  const ManifestState state = LoadManifest(dir / "big.manifest", host);
  EXPECT_EQ(state.DataPosition(2, DataFile::Instance), 8 + 2 * 0xF0000000ull);
}

TEST(CompanionFiles, CaseInsensitiveFallback) {
  test::TempDir dir;
  fs::create_directories(dir / "Stream" / "CDATA");
  std::ofstream(dir / "Stream" / "CDATA" / "0000000a.0000000b.0000000c.0000000d.cdata") << "x";
  std::ofstream(dir / "stream.BIN") << "x";
  const fs::path manifest = dir / "Stream.manifest";
  TManifestAsset asset(7);
  WriteU32(asset.Data(), 0, 0xA);
  WriteU32(asset.Data(), 8, 0xB);
  WriteU32(asset.Data(), 4, 0xC);
  WriteU32(asset.Data(), 12, 0xD);
  EXPECT_EQ(FindExistingIgnoringCase(CdataFileName(manifest, asset)),
            dir / "Stream" / "CDATA" / "0000000a.0000000b.0000000c.0000000d.cdata");
  EXPECT_EQ(FindExistingIgnoringCase(CompanionFileName(manifest, DataFile::Instance)), dir / "stream.BIN");
  // Nothing matches: the exact path comes back, so the caller reports the file it looked for.
  EXPECT_EQ(FindExistingIgnoringCase(CompanionFileName(manifest, DataFile::Import)), dir / "Stream.imp");
  // Two entries that differ only in case: ambiguous, so no guess.
  std::ofstream(dir / "stream.relo") << "x";
  std::ofstream(dir / "STREAM.RELO") << "x";
  EXPECT_EQ(FindExistingIgnoringCase(CompanionFileName(manifest, DataFile::Relocation)), dir / "Stream.relo");
  // An exact name is taken as it is.
  std::ofstream(dir / "Stream.imp") << "x";
  EXPECT_EQ(FindExistingIgnoringCase(dir / "Stream.imp"), dir / "Stream.imp");
}

// One lookup serves one command: the path as asked wins whenever it exists, a listed entry
// counts only while it is still there, and an entry added in another spelling after the
// folder's listing is left to the next command's lookup.
TEST(CompanionFiles, OneLookupTriesTheExactPathFirstAndListsEachFolderOnce) {
  test::TempDir dir;
  const fs::path folder = dir / "cdata";
  fs::create_directories(folder);
  std::ofstream(folder / "first.cdata") << "x";
  TCaseFoldedLookup lookup;
  EXPECT_EQ(lookup.Find(folder / "FIRST.cdata"), folder / "first.cdata");
  // The exact name added beside the listed one.
  std::ofstream(folder / "FIRST.cdata") << "x";
  EXPECT_EQ(lookup.Find(folder / "FIRST.cdata"), folder / "FIRST.cdata");
  fs::remove(folder / "FIRST.cdata");
  EXPECT_EQ(lookup.Find(folder / "FIRST.cdata"), folder / "first.cdata");
  // The listed entry gone: the path as asked.
  fs::remove(folder / "first.cdata");
  EXPECT_EQ(lookup.Find(folder / "FIRST.cdata"), folder / "FIRST.cdata");
  // Added after the listing: exact names are found at once, other spellings by the next lookup.
  std::ofstream(folder / "later.cdata") << "x";
  EXPECT_EQ(lookup.Find(folder / "later.cdata"), folder / "later.cdata");
  EXPECT_EQ(lookup.Find(folder / "LATER.cdata"), folder / "LATER.cdata");
  EXPECT_EQ(TCaseFoldedLookup().Find(folder / "LATER.cdata"), folder / "later.cdata");
}

// Each new lookup sees the folders as they are now: a file added later is found, a second
// spelling added later makes the name ambiguous, and folders are looked up by the same rule.
TEST(CompanionFiles, EachLookupSeesTheFoldersAsTheyAreNow) {
  test::TempDir dir;
  const fs::path folder = dir / "cdata";
  fs::create_directories(folder);
  std::ofstream(folder / "first.cdata") << "x";
  EXPECT_EQ(TCaseFoldedLookup().Find(folder / "FIRST.cdata"), folder / "first.cdata");
  // Missing: the asked path comes back.
  EXPECT_EQ(TCaseFoldedLookup().Find(folder / "LATER.cdata"), folder / "LATER.cdata");
  // Added with the folder's time kept, as an archive or a copy that keeps times leaves it.
  const auto time = fs::last_write_time(folder);
  std::ofstream(folder / "later.cdata") << "x";
  fs::last_write_time(folder, time);
  EXPECT_EQ(TCaseFoldedLookup().Find(folder / "LATER.cdata"), folder / "later.cdata");
  EXPECT_EQ(TCaseFoldedLookup().Find(folder / "First.CDATA"), folder / "first.cdata");
  // A second spelling added later: not guessed.
  std::ofstream(folder / "FIRST.CDATA") << "x";
  EXPECT_EQ(TCaseFoldedLookup().Find(folder / "First.cdata"), folder / "First.cdata");
  // A folder that differs in case is found, and so are the files in it; a folder of the exact
  // name beside it is the one taken.
  fs::create_directories(dir / "Sub");
  std::ofstream(dir / "Sub" / "a.bin") << "x";
  EXPECT_EQ(TCaseFoldedLookup().Find(dir / "SUB" / "A.BIN"), dir / "Sub" / "a.bin");
  fs::create_directories(dir / "SUB");
  std::ofstream(dir / "SUB" / "A.bin") << "x";
  EXPECT_EQ(TCaseFoldedLookup().Find(dir / "SUB" / "A.BIN"), dir / "SUB" / "A.bin");
}

// Paths relative to the working folder, as a manifest named on the command line gives them.
TEST(CompanionFiles, RelativePathsAreLookedUpFromTheWorkingFolder) {
  test::TempDir dir;
  fs::create_directories(dir / "Stream" / "CDATA");
  std::ofstream(dir / "Stream" / "CDATA" / "a.cdata") << "x";
  std::ofstream(dir / "stream.BIN") << "x";
  const fs::path before = fs::current_path();
  fs::current_path(dir.Path());
  TCaseFoldedLookup lookup;
  EXPECT_EQ(lookup.Find("Stream.bin"), fs::path("stream.BIN"));
  EXPECT_EQ(lookup.Find("Stream/cdata/A.cdata"), fs::path("Stream/CDATA/a.cdata"));
  EXPECT_EQ(lookup.Find("Stream.imp"), fs::path("Stream.imp"));
  fs::current_path(before);
}

}  // namespace
}  // namespace velquin
