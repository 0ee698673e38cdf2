/*
 * Checks the text that describes one asset of a manifest by writing a synthetic stream to a
 * temporary folder, loading it and comparing the resulting string. Each test fills a stream
 * layout, and the fixture turns it into a file and then into a loaded state from which the text is
 * built. The manifest file must still be there at that last step, because the source file name is
 * read from it then and not at load. Several failures therefore appear only when the text is
 * built, after a load that succeeded.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "AssetInformation.h"
#include "HeadlessHost.h"
#include "ManifestState.h"
#include "StreamBuilder.h"
#include "TempDir.h"
#include "Text.h"

namespace velquin {
namespace {

using test::BuiltAsset;
using test::MakeAsset;
using test::StreamSpec;

// Stands in for the window's locale collation: case-insensitive for ASCII, byte order otherwise.
int CompareIgnoringAsciiCase(std::string_view a, std::string_view b) { return AsciiLower(a).compare(AsciiLower(b)); }

class AssetInformation : public ::testing::Test {
 protected:
  // Each call uses the same path, so a test that opens several streams must finish with one state
  // before it opens the next: the text would otherwise take its source file name from the newer
  // file.
  ManifestState Open(const StreamSpec& layout) {
    WriteStream(ManifestFile, layout);
    return LoadManifest(ManifestFile, Host);
  }
  // The asset's own loaded name goes in as the heading, and at() turns a bad index into an
  // exception instead of an out-of-range read.
  std::string Text(const ManifestState& state, uint32_t index) {
    return BuildAssetInformationText(state, index, state.AssetNameList.at(index).Name, CompareIgnoringAsciiCase,
                                     &Host);
  }

  test::TempDir Dir;
  // Initialized from Dir, so it has to stay declared after it.
  std::filesystem::path ManifestFile = Dir / "stream.manifest";
  test::HeadlessHost Host;
};

// Two textures whose names differ in case only, and a mesh that refers to both, twice to one,
// to itself and to a hash that no name carries.
StreamSpec ReferencingStream(uint16_t version) {
  StreamSpec layout;
  layout.Version = version;
  BuiltAsset rock = MakeAsset("Texture", "Rock", 0x100, 0x200);
  rock.Instance = {1, 2, 3};
  rock.SourceFileName = "art\\rock.dds";
  BuiltAsset rockUpper = MakeAsset("Texture", "ROCK", 0x100, 0x201);
  rockUpper.Instance = {4};
  BuiltAsset mesh = MakeAsset("W3DMesh", "Stone", 0x300, 0x400);
  mesh.TypeHash = 0xA1B2C3D4;
  // The leading zeros show that hashes are padded to eight digits.
  mesh.InstanceHash = 0x0000BEEF;
  // Three different sizes, so that a mix-up between the data kinds changes the text.
  mesh.Instance = Bytes(10, 0);
  mesh.Relocation = Bytes(8, 0);
  mesh.Import = Bytes(4, 0);
  mesh.IsTokenized = 1;
  mesh.SourceFileName = "art\\stone.w3x";
  // ROCK (0x201) is referenced before Rock (0x200). The order matters, because the two names count
  // as equal when case is ignored and only one of them is listed.
  mesh.References = {{0x300, 0x400}, {0x100, 0x201}, {0x100, 0x200}, {0xDEAD0001, 0xDEAD0002}, {0x100, 0x201}};
  layout.Assets = {rock, rockUpper, mesh};
  return layout;
}

TEST_F(AssetInformation, FullAssetWithSortedDistinctReferences) {
  const ManifestState state = Open(ReferencingStream(7));
  // The count stays 5, as stored, while the list shrinks to three lines: the repeated pair is
  // dropped, and Rock merges into ROCK. The name offset is two entries of "Texture:" plus four
  // letters and a NUL, 2 x 13 = 26; the source offset is 12 + 1 for the first name plus 1 for the
  // empty second, 14.
  EXPECT_EQ(Text(state, 2),
            "Asset: W3DMesh:Stone\r\n"
            "Index: 2\r\n"
            "\r\n"
            "Type ID: 0x00000300\r\n"
            "Instance ID: 0x00000400\r\n"
            "Type Hash: 0xA1B2C3D4\r\n"
            "Instance Hash: 0x0000BEEF\r\n"
            "\r\n"
            "Asset Reference Offset: 0\r\n"
            "Asset Reference Count: 5\r\n"
            "Asset Name Offset: 26\r\n"
            "Source File Name Offset: 14\r\n"
            "\r\n"
            "Binary Data Size: 10\r\n"
            "Relocation Data Size: 8\r\n"
            "Import Data Size: 4\r\n"
            "Tokenized: True\r\n"
            "\r\n"
            "Source File: art\\stone.w3x\r\n"
            "\r\n"
            "References:\r\n"
            "0xDEAD0001:0xDEAD0002\r\n"
            "Texture:ROCK\r\n"
            "W3DMesh:Stone");
}

// Many references to a few long names: the text is built from the distinct ID pairs, so the
// sort compares two lines, not twenty thousand, and each line appears once.
TEST_F(AssetInformation, ManyReferencesToLongNamesCostWhatTheirDistinctPairsCost) {
  StreamSpec layout;
  const std::string longInstance(20000, 'x');
  BuiltAsset target = MakeAsset("Texture", longInstance, 0x100, 0x200);
  BuiltAsset owner = MakeAsset("W3DMesh", "Stone", 0x300, 0x400);
  // Half the references resolve to the long name. The other half have a known type but an unknown
  // instance, so only the instance part is printed as hex.
  for (int i = 0; i < 20000; ++i)
    owner.References.push_back(i % 2 ? TAssetReference{0x100, 0x200} : TAssetReference{0x100, 0xDEAD0001});
  layout.Assets = {target, owner};
  const ManifestState state = Open(layout);
  int comparisons = 0;
  const auto counting = [&](std::string_view a, std::string_view b) {
    ++comparisons;
    return CompareIgnoringAsciiCase(a, b);
  };
  const std::string text = BuildAssetInformationText(state, 1, "W3DMesh:Stone", counting, &Host);
  // Sorting two lines takes one comparison; the rest of the limit leaves room for dropping equal
  // neighbours.
  EXPECT_LE(comparisons, 4);
  EXPECT_TRUE(text.ends_with("\r\nReferences:\r\nTexture:0xDEAD0001\r\nTexture:" + longInstance)) << text.size();
}

TEST_F(AssetInformation, ExternalAssetOfVersion5) {
  StreamSpec layout;
  layout.Version = 5;
  BuiltAsset external = MakeAsset("Texture", "Far", 0x10, 0x20);
  external.IsTokenized = 1;  // version 5 entries have no such field; the line is left out anyway
  layout.Assets = {MakeAsset("GameObject", "A", 1, 2), external};
  const ManifestState state = Open(layout);
  // Without references the text stops after the source file line, with no "References:" heading.
  // The source offset is 1 because the first asset's empty name still takes its NUL.
  EXPECT_EQ(Text(state, 1),
            "External Asset: Texture:Far\r\n"
            "Index: 1\r\n"
            "\r\n"
            "Type ID: 0x00000010\r\n"
            "Instance ID: 0x00000020\r\n"
            "Type Hash: 0x00000000\r\n"
            "Instance Hash: 0x00000000\r\n"
            "\r\n"
            "Asset Reference Offset: 0\r\n"
            "Asset Reference Count: 0\r\n"
            "Asset Name Offset: 13\r\n"
            "Source File Name Offset: 1\r\n"
            "\r\n"
            "Binary Data Size: 0\r\n"
            "Relocation Data Size: 0\r\n"
            "Import Data Size: 0\r\n"
            "\r\n"
            "Source File: ");
}

TEST_F(AssetInformation, TokenizedLineAboveVersion5) {
  struct Row {
    uint16_t version;
    uint32_t tokenized;
    const char* line;  // the line between "Import Data Size: 1" and the empty line
  };
  // The value 7 shows that any nonzero field counts as true, not just 1.
  const Row rows[] = {{6, 0, "\r\nTokenized: False"}, {6, 7, "\r\nTokenized: True"}, {7, 0, "\r\nTokenized: False"},
                      {5, 0, ""}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.version);
    StreamSpec layout;
    layout.Version = row.version;
    BuiltAsset asset = MakeAsset("Texture", "T", 1, 2);
    asset.Import = {9};
    asset.IsTokenized = row.tokenized;
    asset.SourceFileName = "t.dds";
    layout.Assets = {asset};
    const std::string text = Text(Open(layout), 0);
    // Matching through the blank line proves that version 5 leaves no gap where the tokenized line
    // would be.
    EXPECT_NE(text.find(std::string("Import Data Size: 1") + row.line + "\r\n\r\nSource File: t.dds"),
              std::string::npos)
        << text;
  }
}

TEST_F(AssetInformation, SourceFileNameEndsAtItsBuffer) {
  StreamSpec layout;
  BuiltAsset asset = MakeAsset("Texture", "T", 1, 2);
  asset.SourceFileName = "abcdef";
  layout.Assets = {asset};
  layout.SourceFileNameBufferSize = 4;  // cuts the name before its NUL
  const std::string text = Text(Open(layout), 0);
  // With no references the source file is the last line, so the text after the final line break is
  // enough.
  EXPECT_EQ(text.substr(text.rfind("\r\n") + 2), "Source File: abcd");
}

TEST_F(AssetInformation, SourceFileNameIsCodePage1252) {
  StreamSpec layout;
  BuiltAsset asset = MakeAsset("Texture", "T", 1, 2);
  asset.SourceFileName = "caf\xE9\x80.dds";
  layout.Assets = {asset};
  const std::string text = Text(Open(layout), 0);
  // Byte 0x80 tells the code page from Latin-1: it is the euro sign, U+20AC, or E2 82 AC in UTF-8,
  // while 0xE9 is the same letter in both.
  EXPECT_EQ(text.substr(text.rfind("\r\n") + 2), "Source File: caf\xC3\xA9\xE2\x82\xAC.dds");
}

TEST_F(AssetInformation, UnreadableSourceFileNameFails) {
  struct Row {
    const char* what;
    std::optional<uint32_t> sourceOffset;
    bool removeManifest;
    const char* messageStart;
  };
  const Row rows[] = {
      {"offset beyond the buffer", 1000, false, "Stream read error"},
      {"offset inside the buffer, beyond the file", std::nullopt, false, "Stream read error"},
      {"manifest gone", std::nullopt, true, "Cannot open file \""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    StreamSpec layout;
    BuiltAsset asset = MakeAsset("Texture", "T", 1, 2);
    asset.SourceFileName = "t.dds";
    asset.SourceFileNameOffset = row.sourceOffset;
    layout.Assets = {asset};
    if (!row.sourceOffset) {
      // The file ends in the middle of the source file name buffer.
      layout.SourceFileNameBufferSize = 100;
      asset.SourceFileNameOffset = 50;
      // The layout holds a copy of the asset, so the changed offset has to be stored again.
      layout.Assets = {asset};
    }
    // Outside the try block on purpose: loading has to succeed in every row, and only building the
    // text may fail.
    const ManifestState state = Open(layout);
    if (row.removeManifest) std::filesystem::remove(ManifestFile);
    try {
      Text(state, 0);
      FAIL() << "no error";
    } catch (const Error& e) {
      // rfind with position 0 is a prefix test; the rest of the message can vary, such as the
      // temporary path.
      EXPECT_EQ(std::string(e.what()).rfind(row.messageStart, 0), 0u) << e.what();
    }
  }
}

TEST_F(AssetInformation, ReferencesOutsideTheTableFail) {
  StreamSpec layout;
  BuiltAsset asset = MakeAsset("W3DMesh", "M", 1, 2);
  asset.References = {{1, 2}};
  // Claims three references where the table holds one. The load accepts this, and the error comes
  // when the list is built.
  asset.AssetReferenceCount = 3;
  layout.Assets = {asset};
  const ManifestState state = Open(layout);
  EXPECT_THROW(Text(state, 0), Error);
}

}  // namespace
}  // namespace velquin
