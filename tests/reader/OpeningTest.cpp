/*
 * Tests the opening of a manifest file from the bytes on disk to the finished state: the
 * information text, the asset names, the reference records and the progress calls to the host.
 * Most tests start from a stream description, bend one size, offset or byte, and write and load
 * the result. Failures are compared by their message, and unusual file kinds must give an error
 * without blocking. The last tests read source file names, which happens after the opening and
 * goes back to the file.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <fstream>

#include "HeadlessHost.h"
#include "ManifestState.h"
#include "StreamBuilder.h"
#include "TempDir.h"
#include "Text.h"

namespace velquin {
namespace {

namespace fs = std::filesystem;
using test::MakeAsset;

// Holds a fresh directory and host for each test, so the recorded host calls start empty. A second
// write under the same name replaces the earlier stream.
class Opening : public ::testing::Test {
 protected:
  fs::path Write(const test::StreamSpec& layout, const std::string& name = "stream.manifest") {
    test::WriteStream(dir / name, layout);
    return dir / name;
  }
  ManifestState Open(const test::StreamSpec& layout) { return LoadManifest(Write(layout), host); }
  // Turns an expected failure into its message, so that a table of cases can be compared as text.
  // A load that succeeds gives "no failure", which matches none of the expected messages.
  std::string FailureOf(const fs::path& file) {
    try {
      LoadManifest(file, host);
    } catch (const std::exception& e) {
      return e.what();
    }
    return "no failure";
  }
  static test::StreamSpec TwoAssets() {
    test::StreamSpec layout;
    layout.Version = 7;
    layout.BigEndian = true;
    layout.StreamChecksum = 0xBEEF;
    layout.AllTypesHash = 0xA1B2C3D4;
    layout.MaxInstanceChunkSize = 100;
    layout.MaxRelocationChunkSize = 200;
    layout.MaxImportChunkSize = 300;
    auto a = MakeAsset("Texture", "Rock", 0x10, 0x20);
    a.Instance = Bytes(10, 1);
    a.References = {{0x30, 0x40}};
    a.SourceFileName = "a.xml";
    layout.Assets = {a, MakeAsset("Mesh", "Hill", 0x30, 0x40)};
    // The explicit length 19 keeps the embedded NULs: 7 bytes for the patch entry and 6 for each
    // of the other two. The literals are split after \x01 because the b and c that follow are
    // hexadecimal digits and would join the escape.
    const std::string names("\x02patch\0\x01" "base\0\x01" "core\0", 19);
    layout.ReferencedManifestNames.assign(names.begin(), names.end());
    return layout;
  }
  test::TempDir dir;
  test::HeadlessHost host;
};

TEST_F(Opening, ManifestInformationText) {
  const fs::path file = Write(TwoAssets());
  const ManifestState state = LoadManifest(file, host);
  // The sizes follow from the two assets: "Texture:Rock" and "Mesh:Hill" with their NULs take 13 +
  // 10 = 23 bytes, "a.xml" and an empty name take 6 + 1 = 7, and the single reference takes 8.
  EXPECT_EQ(state.ManifestInfoText,
            "File: " + file.string() +
                "\r\n"
                "\r\n"
                "Big Endian: True\r\n"
                "Linked: False\r\n"
                "Version: 7\r\n"
                "Checksum: 0x0000BEEF\r\n"
                "All Types Hash: 0xA1B2C3D4\r\n"
                "Asset Count: 2\r\n"
                "Total Binary Data Size: 10\r\n"
                "Max Binary Chunk Size: 100\r\n"
                "Max Relocation Chunk Size: 200\r\n"
                "Max Import Chunk Size: 300\r\n"
                "Asset Reference Buffer Size: 8\r\n"
                "Referenced Manifest Buffer Size: 19\r\n"
                "Asset Name Buffer Size: 23\r\n"
                "Source File Name Buffer Size: 7\r\n"
                "\r\n"
                "Patch: patch\r\n"
                "\r\n"
                "References:\r\n"
                "base\r\n"
                "core");
  EXPECT_EQ(state.ManifestFileName, file);
  EXPECT_EQ(state.ManifestVersion, 7);
  EXPECT_EQ(state.DataFileHeaderSize, 8);
  // The host is told the asset count once and then gets one step per asset.
  EXPECT_EQ(host.Calls, (std::vector<std::string>{"start 2 Opening Manifest:", "step", "step"}));
  ASSERT_EQ(state.AssetNameList.size(), 2u);
  EXPECT_EQ(state.AssetNameList[0].Name, "Texture:Rock");
  EXPECT_EQ(state.AssetNameList[1].Name, "Mesh:Hill");
  EXPECT_EQ(state.AssetNameList[1].Index->AssetIndex(), 1u);
  EXPECT_EQ(state.AssetReferences, (TAssetReferenceList{{0x30, 0x40}}));
}

TEST_F(Opening, ReferencedManifestBufferCases) {
  struct Row {
    std::string buffer;
    std::string tail;  // what follows the "Source File Name Buffer Size: 2" line
  };
  using namespace std::string_literals;
  // An entry starting with byte 2 names the patch, but a second one is listed among the
  // references. An entry of nothing but its NUL still gives an empty reference line, a last entry
  // without a NUL counts up to the end of the buffer, and a CR LF inside the buffer separates
  // lines as a NUL does.
  const Row rows[] = {
      {""s, ""},
      {"\x02only\0"s, "\r\n\r\nPatch: only"},
      {"\x02one\0\x02two\0"s, "\r\n\r\nPatch: one\r\n\r\nReferences:\r\ntwo"},
      {"\0\x02p\0\x01r\0"s, "\r\n\r\nPatch: p\r\n\r\nReferences:\r\n\r\nr"},
      {"\x01last"s, "\r\n\r\nReferences:\r\nlast"},
      {"\x01" "a\0\0"s, "\r\n\r\nReferences:\r\na\r\n"},
      {"\x01" "a\r\n\x01" "b\0"s, "\r\n\r\nReferences:\r\na\r\nb"},
      {"\x02\0"s, "\r\n\r\nPatch: "},
      // Each byte is the character of the same code: 0x80 is U+0080, 0xE9 is U+00E9.
      {"\x02p\x80\0\x01\xE9\0"s, "\r\n\r\nPatch: p\xC2\x80\r\n\r\nReferences:\r\n\xC3\xA9"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::PrintToString(row.buffer));
    test::StreamSpec layout;
    layout.Version = 6;
    layout.ReferencedManifestNames.assign(row.buffer.begin(), row.buffer.end());
    layout.Assets = {MakeAsset("", "", 1, 2)};
    layout.Assets[0].RawName = "";
    const ManifestState state = Open(layout);
    // The single asset has an empty source file name, whose NUL makes the buffer 1 byte long. What
    // comes after this line is the part built from the row's buffer.
    const std::string last = "Source File Name Buffer Size: 1";
    const auto at = state.ManifestInfoText.find(last);
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(state.ManifestInfoText.substr(at + last.size()), row.tail);
  }
}

TEST_F(Opening, EmptyManifestShowsAllSixteenLines) {
  test::StreamSpec layout;
  layout.Version = 5;
  const ManifestState state = Open(layout);
  EXPECT_EQ(state.ManifestInfoText,
            "File: " + (dir / "stream.manifest").string() +
                "\r\n\r\nBig Endian: False\r\nLinked: False\r\nVersion: 5\r\nChecksum: 0x00000000\r\n"
                "All Types Hash: 0x00000000\r\nAsset Count: 0\r\nTotal Binary Data Size: 0\r\n"
                "Max Binary Chunk Size: 0\r\nMax Relocation Chunk Size: 0\r\nMax Import Chunk Size: 0\r\n"
                "Asset Reference Buffer Size: 0\r\nReferenced Manifest Buffer Size: 0\r\n"
                "Asset Name Buffer Size: 0\r\nSource File Name Buffer Size: 0");
  EXPECT_TRUE(state.AssetNameList.empty());
  EXPECT_EQ(state.AssetCount(), 0u);
  EXPECT_TRUE(state.IsOpen());
  EXPECT_EQ(state.DataFileHeaderSize, 4);
  EXPECT_EQ(host.Calls, (std::vector<std::string>{"start 0 Opening Manifest:"}));
}

TEST_F(Opening, ProgressStartsBeforeTheTableIsRead) {
  test::StreamSpec layout = TwoAssets();
  layout.AssetCount = 0xFFFFFFFF;  // a table far past the end of the file
  EXPECT_EQ(FailureOf(Write(layout)), "Stream read error");
  // The count 0xFFFFFFFF is capped at 2147483647, the largest signed 32-bit value, before it
  // reaches the host. No step follows, because reading the table fails.
  EXPECT_EQ(host.Calls, (std::vector<std::string>{"start 2147483647 Opening Manifest:"}));
}

TEST_F(Opening, NameCutting) {
  test::StreamSpec layout;
  layout.Version = 6;
  auto empty = MakeAsset("", "", 1, 1);
  empty.RawName = "";
  auto beyond = MakeAsset("A", "b", 2, 2);
  beyond.AssetNameOffset = 1000;
  auto atEnd = MakeAsset("A", "b", 3, 3);
  auto unterminated = MakeAsset("", "", 4, 4);
  unterminated.RawName = "Tail";
  layout.Assets = {empty, beyond, atEnd, MakeAsset("Two", "colons:here", 5, 5), unterminated};
  // The name buffer ends the file (no source file names), and its last name lacks the NUL.
  layout.SourceFileNameBufferSize = 0;
  // The built file still ends with five source file names of one NUL each, although the header
  // says 0. Cutting these 5 bytes makes the NUL of "Tail" the last byte, and overwriting it leaves
  // that name unterminated.
  layout.PatchManifest = [](Bytes& file) {
    file.resize(file.size() - 5);
    file.back() = 'x';
  };
  // Lengths with their NULs: the empty name 1, "A:b" twice 4, "Two:colons:here" 16 and "Tail" 5,
  // together 30.
  const uint32_t nameBufferSize = 1 + 4 + 4 + 16 + 5;
  layout.Assets[2].AssetNameOffset = nameBufferSize;  // exactly at the end of the buffer
  const ManifestState state = Open(layout);
  ASSERT_EQ(state.ManifestHeader->AssetNameBufferSize(), nameBufferSize);
  std::vector<std::string> names;
  for (const auto& entry : state.AssetNameList) names.emplace_back(entry.Name);
  // An offset past the buffer, an offset exactly at its end and a name without a NUL give an empty
  // name instead of an error, so one bad entry does not stop the opening.
  EXPECT_EQ(names, (std::vector<std::string>{"", "", "", "Two:colons:here", ""}));
}

// Entries that share one long name, or start inside it, hold views of one decoded copy of the
// name buffer: the names take memory within a small multiple of the buffer, not one copy each.
TEST_F(Opening, NamesSharedByOffsetAreHeldOnce) {
  const std::string longName = std::string(8000, '\xE9') + ":\x80";  // 8-bit: longer in UTF-8
  const std::string decoded = Cp1252ToUtf8(longName);
  constexpr uint32_t kAssets = 1000;
  test::StreamSpec layout;
  for (uint32_t i = 0; i < kAssets; ++i) {
    auto a = MakeAsset("T", "a", 1, i);
    a.RawName = i == 0 ? longName : std::string();
    // Offsets up to 999 stay inside the 8000 leading \xE9 bytes, so each asset's name is a shorter
    // tail of the same text.
    a.AssetNameOffset = i;  // asset i starts i bytes into the long name
    layout.Assets.push_back(a);
  }
  const ManifestState state = Open(layout);
  ASSERT_EQ(state.AssetNameList.size(), kAssets);
  const char* lowest = state.AssetNameList[0].Name.data();
  const char* highest = lowest;
  for (uint32_t i = 0; i < kAssets; ++i) {
    const std::string_view name = state.AssetNameList[i].Name;
    ASSERT_EQ(name, std::string_view(decoded).substr(2 * i)) << i;  // each \xE9 takes two bytes
    lowest = std::min(lowest, name.data());
    highest = std::max(highest, name.data() + name.size());
  }
  // One decoded copy takes 16000 + 1 + 3 = 16004 bytes, while the buffer has 8003 + 999 = 9002,
  // which allows 27006. A separate copy for every asset would need about 15 million bytes and
  // could not lie within that span.
  EXPECT_LE(static_cast<size_t>(highest - lowest), 3u * state.ManifestHeader->AssetNameBufferSize());
}

TEST_F(Opening, ReferenceBufferKeepsWholeRecordsOnly) {
  for (const uint32_t tail : {4u, 5u}) {  // buffers of 12 and 13 bytes
    test::StreamSpec layout;
    auto a = MakeAsset("A", "a", 1, 2);
    a.References = {{7, 8}};
    layout.Assets = {a};
    // A record has 8 bytes, so 12 or 13 bytes hold one record and a remainder, which is dropped
    // without an error.
    layout.ReferenceBufferTail = Bytes(tail, 0xFF);
    const ManifestState state = Open(layout);
    EXPECT_EQ(state.AssetReferences, (TAssetReferenceList{{7, 8}})) << tail;
  }
}

TEST_F(Opening, OpeningTwiceGivesTheSameStateWithNewIndexObjects) {
  const fs::path file = Write(TwoAssets());
  ManifestState state = LoadManifest(file, host);
  // A weak pointer watches the first state's index object without keeping it alive. It expires on
  // the assignment below only if nothing but the old state owned the object.
  const std::weak_ptr<const TAssetIndex> first = state.AssetNameList[0].Index;
  const std::string text = state.ManifestInfoText;
  state = LoadManifest(file, host);
  EXPECT_TRUE(first.expired());
  EXPECT_EQ(state.ManifestInfoText, text);
  EXPECT_EQ(state.AssetNameList[0].Name, "Texture:Rock");
}

TEST_F(Opening, Failures) {
  const std::string readError = "Stream read error";
  struct Row {
    const char* what;
    std::function<void(test::StreamSpec&)> change;
    std::string message;
  };
  // Returns a patch that holds its size by value, so the patch stays valid after this call has
  // ended. The rows hold truncateTo itself by reference, so it must outlive them.
  auto truncateTo = [](size_t size) { return [size](Bytes& file) { file.resize(size); }; };
  const Row rows[] = {
      {"header cut short", [&](auto& s) { s.PatchManifest = truncateTo(30); }, readError},
      {"file too short for the probe", [&](auto& s) { s.PatchManifest = truncateTo(3); }, readError},
      {"empty file", [&](auto& s) { s.PatchManifest = truncateTo(0); }, readError},
      {"table past the end", [&](auto& s) { s.AssetCount = 3; }, readError},
      {"huge asset count", [&](auto& s) { s.AssetCount = 0xFFFFFFFF; }, readError},
      {"reference buffer past the end", [&](auto& s) { s.AssetReferenceBufferSize = 1000; }, readError},
      {"manifest names past the end", [&](auto& s) { s.ReferencedManifestNameBufferSize = 1000; }, readError},
      {"asset names past the end", [&](auto& s) { s.AssetNameBufferSize = 1000; }, readError},
      {"sizes whose sum wraps at 32 bits",
       [&](auto& s) {
         // Added in 32 bits these two sizes wrap to 0x10, which would seem to fit into the file.
         // The sum has to be checked in a wider type or one buffer at a time.
         s.AssetReferenceBufferSize = 0xFFFFFFF0;
         s.ReferencedManifestNameBufferSize = 0x20;
       },
       readError},
      {"version 2", [&](auto& s) { s.PatchManifest = [](Bytes& f) { f[4] = 2; }; },
       "Unsupported manifest version 2: only versions 5, 6 and 7 can be opened."},
      {"version 4", [&](auto& s) { s.PatchManifest = [](Bytes& f) { f[4] = 4; }; },
       "Unsupported manifest version 4: only versions 5, 6 and 7 can be opened."},
      {"version 8", [&](auto& s) { s.PatchManifest = [](Bytes& f) { f[4] = 8; }; },
       "Unsupported manifest version 8: only versions 5, 6 and 7 can be opened."},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    test::StreamSpec layout = TwoAssets();
    row.change(layout);
    EXPECT_EQ(FailureOf(Write(layout)), row.message);
  }
}

TEST_F(Opening, SourceFileNameBufferIsNotReadWhenOpening) {
  test::StreamSpec layout = TwoAssets();
  // The file is far shorter than this size. Opening succeeds because this buffer is checked only
  // when a source file name is asked for.
  layout.SourceFileNameBufferSize = 1000000;
  EXPECT_NO_THROW(Open(layout));
}

TEST_F(Opening, FilesThatCannotBeRead) {
  fs::create_directories(dir / "folder.manifest");
  // A FIFO without a writer: opening it must not wait for one.
  ASSERT_EQ(::mkfifo((dir / "fifo.manifest").c_str(), 0600), 0);
  const std::pair<fs::path, std::string> cases[] = {
      {dir / "missing.manifest", "No such file or directory"},
      {dir / "folder.manifest", "Is a directory"},
      {dir / "fifo.manifest", "It is not a regular file"}};
  // The message is the quoted path followed by a reason. The directory and the FIFO exist, so they
  // have to be told apart from regular files and not merely found.
  for (const auto& [file, reason] : cases) {
    try {
      LoadManifest(file, host);
      FAIL() << file;
    } catch (const Error& e) {
      EXPECT_EQ(e.ClassName(), "EFOpenError");
      EXPECT_EQ(std::string(e.what()), "Cannot open file \"" + file.string() + "\". " + reason);
    }
  }
}

TEST_F(Opening, SourceFileNames) {
  test::StreamSpec layout = TwoAssets();
  layout.Assets[1].SourceFileName = "art\\Hill.w3x";
  const ManifestState state = Open(layout);
  EXPECT_EQ(state.SourceFileName(*state.Asset(0)), "a.xml");
  EXPECT_EQ(state.SourceFileName(*state.Asset(1)), "art\\Hill.w3x");

  // The manifest replaced by a FIFO after the opening: a clear failure, no wait.
  fs::remove(state.ManifestFileName);
  ASSERT_EQ(::mkfifo(state.ManifestFileName.c_str(), 0600), 0);
  try {
    state.SourceFileName(*state.Asset(1));
    FAIL();
  } catch (const Error& e) {
    EXPECT_EQ(std::string(e.what()), "Cannot open file \"" + state.ManifestFileName.string() + "\". It is not a regular file");
  }
}

TEST_F(Opening, SourceFileNameOutsideItsBufferIsReadError) {
  test::StreamSpec layout = TwoAssets();
  // The buffer has 7 bytes, "a.xml" with its NUL and one empty name, so offset 50 lies outside it.
  // The opening itself still succeeds, and the error comes with the request.
  layout.Assets[1].SourceFileNameOffset = 50;
  const ManifestState state = Open(layout);
  try {
    state.SourceFileName(*state.Asset(1));
    FAIL();
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(), "Stream read error");
  }
}

}  // namespace
}  // namespace velquin
