#include <gtest/gtest.h>

#include <map>

#include "ExtractAssets.h"
#include "ExtractFixture.h"
#include "Text.h"

namespace velquin {
namespace {

namespace fs = std::filesystem;
using namespace std::string_view_literals;
using test::BuiltAsset;
using test::HeadlessHost;

constexpr Host::Answer kYes = Host::Yes, kNo = Host::No, kYesToAll = Host::YesToAll;

Bytes B(std::string_view bytes) { return Bytes(bytes.begin(), bytes.end()); }

// An asset with data of its own; ids count up so that cdata names differ.
BuiltAsset Full(std::string type, std::string id, Bytes instance, Bytes relocation = {}, Bytes import = {}) {
  static uint32_t next = 1;
  BuiltAsset asset = test::MakeAsset(std::move(type), std::move(id), 0x1000 + next, 0x2000 + next);
  ++next;
  asset.Instance = std::move(instance);
  asset.Relocation = std::move(relocation);
  asset.Import = std::move(import);
  return asset;
}

// Texture:ui:button with two references, a source file name and data in all three files.
BuiltAsset ButtonAsset() {
  BuiltAsset asset = test::MakeAsset("Texture", "ui:button", 0x11223344, 0x55667788);
  asset.TypeHash = 0x99AABBCC;
  asset.InstanceHash = 0xDDEEFF00;
  asset.References = {{1, 2}, {3, 4}};
  asset.SourceFileName = "art/ui.psd";
  asset.Instance = {1, 2, 3};
  asset.Relocation = {4, 5};
  asset.Import = {6};
  asset.IsTokenized = 1;
  return asset;
}

// Its record: the eight entry fields, the references, the two names with their lengths and
// the instance, relocation and import bytes. IsTokenized is not kept.
const Bytes kButtonRecord = B(
    "\x44\x33\x22\x11" "\x88\x77\x66\x55" "\xCC\xBB\xAA\x99" "\x00\xFF\xEE\xDD"
    "\x02\x00\x00\x00" "\x03\x00\x00\x00" "\x02\x00\x00\x00" "\x01\x00\x00\x00"
    "\x01\x00\x00\x00" "\x02\x00\x00\x00" "\x03\x00\x00\x00" "\x04\x00\x00\x00"
    "\x11\x00\x00\x00" "Texture:ui:button"
    "\x0A\x00\x00\x00" "art/ui.psd"
    "\x01\x02\x03" "\x04\x05" "\x06"sv);

class ExtractAssetsTest : public test::ExtractCommandTest {
 protected:
  // Runs the command over the assets at these manifest indexes, in this order.
  void Extract(const std::vector<uint32_t>& selection) {
    Host.Calls.clear();
    ExtractAssets(State, Items(selection), Settings, Host);
  }
  std::string CdataNameOf(uint32_t index) const { return CdataName(*State.Asset(index)); }
};

TEST(AssetRecordName, EveryColonBecomesADot) {
  EXPECT_EQ(AssetRecordName("Texture:ui_button"), "Texture.ui_button.asset");
  EXPECT_EQ(AssetRecordName("Texture:ui:button"), "Texture.ui.button.asset");
  EXPECT_EQ(AssetRecordName("NoColon"), "NoColon.asset");
}

// The same record from a version-5 and a version-7 manifest, behind an asset whose data shift
// all three positions by different amounts.
TEST_F(ExtractAssetsTest, RecordLayoutIsTheSameForEveryVersion) {
  for (const uint16_t version : {5, 7}) {
    SCOPED_TRACE(version);
    Open({Full("Texture", "before", Bytes(5, 0xAA), Bytes(1, 0xBB), Bytes(7, 0xCC)), ButtonAsset()}, version);
    Extract({1});
    EXPECT_EQ(Host.FolderQuestions.back(), (std::pair<std::string, fs::path>{"Extract assets to:", Dir / "last"}));
    EXPECT_EQ(Host.Calls, (std::vector<std::string>{"start 1 Extracting Assets:", "step", "end"}));
    EXPECT_EQ(Written(), (std::set<std::string>{"Texture.ui.button.asset"}));
    EXPECT_EQ(Read("Texture.ui.button.asset"), kButtonRecord);
    fs::remove_all(Out());
    fs::create_directories(Out());
    Settings.ExtractDirectory = Dir / "last";
  }
}

// No references: the name's length stands at offset 32. No relocation bytes: the import bytes
// follow the instance bytes. The source file name is the last one of its buffer and has no NUL
// before the buffer's end: it runs to that end.
TEST_F(ExtractAssetsTest, RecordWithoutReferencesOrRelocationsAndAnUnendedName) {
  BuiltAsset asset = test::MakeAsset("a", "b", 1, 2);
  asset.SourceFileName = "s.txt";
  asset.Instance = {9};
  asset.Import = {7, 7};
  Open({asset}, 6, [](test::StreamSpec& layout) { layout.SourceFileNameBufferSize = 5; });
  Extract({0});
  EXPECT_EQ(Read("a.b.asset"), B("\x01\x00\x00\x00" "\x02\x00\x00\x00" "\x00\x00\x00\x00" "\x00\x00\x00\x00"
                                 "\x00\x00\x00\x00" "\x01\x00\x00\x00" "\x00\x00\x00\x00" "\x02\x00\x00\x00"
                                 "\x03\x00\x00\x00" "a:b"
                                 "\x05\x00\x00\x00" "s.txt"
                                 "\x09" "\x07\x07"sv));
}

TEST_F(ExtractAssetsTest, CancelledFolderQuestionWritesAndChangesNothing) {
  Open({ButtonAsset()});
  Host.ChosenFolder.clear();
  Host.AskOverwrite = false;
  Extract({0});
  EXPECT_TRUE(Host.Calls.empty());
  EXPECT_FALSE(Host.AskOverwrite);
  EXPECT_EQ(Settings.ExtractDirectory, Dir / "last");
  EXPECT_TRUE(Written().empty());
}

// An asset without data is not asked about even when its record exists, and takes one step;
// an unselected asset that would fail is never touched; a cdata file is copied unchanged
// under its own name; an asset without a cdata file asks no cdata question.
TEST_F(ExtractAssetsTest, EmptyAssetsAndUnselectedItemsAreLeftAlone) {
  BuiltAsset empty = Full("Texture", "empty", {});
  BuiltAsset broken = Full("Texture", "broken", {1});
  broken.InstanceDataSize = 1000;
  BuiltAsset withCdata = Full("AudioFile", "sound", {1, 2});
  withCdata.Cdata = Bytes{'c', 'd', 0, 1};
  Open({empty, withCdata, Full("Texture", "plain", {3}), broken});
  test::WriteFileBytes(Out() / "Texture.empty.asset", B("old"));
  Extract({0, 1, 2});
  EXPECT_TRUE(Host.OverwriteQuestions.empty());
  EXPECT_EQ(Host.Calls, (std::vector<std::string>{"start 3 Extracting Assets:", "step", "step", "step", "end"}));
  EXPECT_EQ(Written(), (std::set<std::string>{"Texture.empty.asset", "AudioFile.sound.asset", CdataNameOf(1),
                                              "Texture.plain.asset"}));
  EXPECT_EQ(Read("Texture.empty.asset"), B("old"));
  EXPECT_EQ(Read(CdataNameOf(1)), (Bytes{'c', 'd', 0, 1}));
}

// Declining the record still asks for the cdata copy, which is that same asset's file.
TEST_F(ExtractAssetsTest, NoForTheRecordAndYesForTheCdataWritesOnlyTheCopy) {
  BuiltAsset first = Full("AudioFile", "one", {1});
  first.Cdata = B("first cdata");
  BuiltAsset second = Full("AudioFile", "two", {2});
  second.Cdata = B("second cdata");
  Open({first, second});
  test::WriteFileBytes(Out() / "AudioFile.two.asset", B("old record"));
  test::WriteFileBytes(Out() / CdataNameOf(1), B("old copy"));
  Host.OverwriteAnswers = {kNo, kYes};
  Extract({1});
  EXPECT_EQ(Host.OverwriteQuestions, (std::vector<fs::path>{Out() / "AudioFile.two.asset", Out() / CdataNameOf(1)}));
  EXPECT_EQ(Read("AudioFile.two.asset"), B("old record"));
  EXPECT_EQ(Read(CdataNameOf(1)), B("second cdata"));
  EXPECT_EQ(Written().size(), 2u);
}

// Yes to All replaces every record and copy of its run without asking; the next run asks
// again. Runs into the same folder give identical files.
TEST_F(ExtractAssetsTest, YesToAllHoldsForOneRunAndRunsRepeatByteForByte) {
  BuiltAsset a = Full("AudioFile", "a", {1, 2, 3}, {4}, {5});
  a.Cdata = B("cdata of a");
  Open({a, ButtonAsset()});
  Extract({0, 1});
  EXPECT_TRUE(Host.OverwriteQuestions.empty());
  std::map<std::string, Bytes> first;
  for (const std::string& name : Written()) first[name] = Read(name);
  ASSERT_EQ(first.size(), 3u);

  Host.OverwriteAnswers = {kYesToAll};
  Extract({0, 1});
  EXPECT_EQ(Host.OverwriteQuestions, (std::vector<fs::path>{Out() / "AudioFile.a.asset"}));
  for (const auto& [name, bytes] : first) EXPECT_EQ(Read(name), bytes) << name;

  Host.OverwriteAnswers = {kNo, kNo, kNo};
  Extract({0, 1});
  EXPECT_EQ(Host.OverwriteQuestions.size(), 4u);
  EXPECT_EQ(Host.Calls.back(), "end");
}

// A failure at the third of five assets keeps the files of the first two, writes nothing of
// the third (no partial record) and reports once.
TEST_F(ExtractAssetsTest, FailureAtTheThirdAssetKeepsTheFirstTwo) {
  std::vector<BuiltAsset> assets;
  for (const char* id : {"a", "b", "c", "d", "e"}) assets.push_back(Full("Texture", id, Bytes(4, 1), {}, Bytes(4, 2)));
  assets[0].Cdata = B("a's cdata");
  // The third asset's import data reach past the end of the ".imp" file.
  assets[2].ImportDataSize = 1000;
  assets[2].Cdata = B("c's cdata");
  Open(assets);
  Extract({0, 1, 2, 3, 4});
  EXPECT_EQ(Host.Calls, (std::vector<std::string>{"start 5 Extracting Assets:", "step", "step",
                                                  "error Stream read error"}));
  EXPECT_EQ(Written(), (std::set<std::string>{"Texture.a.asset", CdataNameOf(0), "Texture.b.asset"}));
}

// All three companion files must exist, even for an asset whose size for one of them is 0.
TEST_F(ExtractAssetsTest, MissingImportFileFailsEvenWithoutImportData) {
  Open({Full("Texture", "t", {1, 2})});
  fs::remove(CompanionFileName(ManifestFile(), DataFile::Import));
  Extract({0});
  ASSERT_EQ(Host.Errors.size(), 1u);
  EXPECT_NE(Host.LastErrorMessage().find("stream.imp"), std::string::npos) << Host.LastErrorMessage();
  EXPECT_TRUE(Written().empty());
}

TEST_F(ExtractAssetsTest, BadNamesFailBeforeAnythingOfTheAssetIsWritten) {
  struct Case {
    const char* Name;
    std::function<void(BuiltAsset&, test::StreamSpec&)> Break;
    std::string Message;
  };
  const Case cases[] = {
      {"asset name offset beyond its buffer",
       [](BuiltAsset& a, test::StreamSpec&) { a.AssetNameOffset = 100; },
       "The name offset 100 lies beyond the end of the asset name buffer of 4 bytes."},
      {"source name offset beyond its buffer",
       [](BuiltAsset& a, test::StreamSpec&) { a.SourceFileNameOffset = 2; },
       "The name offset 2 lies beyond the end of the source file name buffer of 1 bytes."},
      {"item text with a slash", [](BuiltAsset& a, test::StreamSpec&) { a.InstanceName = "a/b"; },
       "The asset name \"T:a/b\" does not name a file in the target folder."},
      {"item text with a backslash", [](BuiltAsset& a, test::StreamSpec&) { a.InstanceName = "a\\b"; },
       "The asset name \"T:a\\b\" does not name a file in the target folder."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    BuiltAsset asset = Full("T", "x", {1});
    asset.Cdata = B("cdata");
    Open({asset}, 7, [&](test::StreamSpec& layout) { c.Break(layout.Assets[0], layout); });
    Host.Errors.clear();
    Extract({0});
    EXPECT_EQ(Host.LastErrorMessage(), c.Message);
    EXPECT_TRUE(Written().empty());
    fs::remove_all(Dir / "stream");
  }
}

// The copy of a cdata file found in another case has the stream's name for it, so an earlier
// copy is asked about and replaced, and no second copy appears beside it.
TEST_F(ExtractAssetsTest, CopyOfALowerCaseCdataFileReplacesTheCopyOfItsName) {
  BuiltAsset asset = test::MakeAsset("AudioFile", "sound", 0x1A, 0x2B);
  asset.TypeHash = 0xABCDEF12;
  asset.Instance = {1};
  asset.Cdata = B("lower-case file");
  Open({asset});
  const fs::path folder = Dir / "stream" / "cdata";
  fs::rename(folder / "0000001A.ABCDEF12.0000002B.00000000.cdata", folder / "0000001a.abcdef12.0000002b.00000000.cdata");
  const fs::path copy = Out() / "0000001A.ABCDEF12.0000002B.00000000.cdata";
  test::WriteFileBytes(copy, B("old copy"));
  Host.OverwriteAnswers = {kNo};
  Extract({0});
  EXPECT_EQ(Host.OverwriteQuestions, (std::vector<fs::path>{copy}));
  EXPECT_EQ(Read(copy.filename()), B("old copy"));
  Host.OverwriteAnswers = {kYes};
  Extract({0});
  EXPECT_EQ(Host.OverwriteQuestions, (std::vector<fs::path>{copy, Out() / "AudioFile.sound.asset", copy}));
  EXPECT_EQ(Read(copy.filename()), B("lower-case file"));
  EXPECT_EQ(Written(), (std::set<std::string>{"AudioFile.sound.asset", copy.filename()}));
}

// A folder under the cdata file's name, exact or in another case, is no cdata file: nothing is
// asked or copied for it, and the run goes on.
TEST_F(ExtractAssetsTest, FolderNamedLikeACdataFileIsSkipped) {
  for (const bool lowerCase : {false, true}) {
    SCOPED_TRACE(lowerCase);
    fs::remove_all(Dir / "stream");
    fs::remove_all(Out());
    fs::create_directories(Out());
    BuiltAsset second = Full("AudioFile", "two", {2});
    second.Cdata = B("second cdata");
    Open({Full("AudioFile", "one", {1}), second});
    const std::string name = CdataNameOf(0);
    fs::create_directories(Dir / "stream" / "cdata" / (lowerCase ? AsciiLower(name) : name) / "inside");
    Host = HeadlessHost();
    Host.ChosenFolder = Out();
    Extract({0, 1});
    EXPECT_TRUE(Host.Errors.empty()) << Host.LastErrorMessage();
    EXPECT_TRUE(Host.OverwriteQuestions.empty());
    EXPECT_EQ(Written(), (std::set<std::string>{"AudioFile.one.asset", "AudioFile.two.asset", CdataNameOf(1)}));
  }
}

// A cdata copy that cannot be written ends the run like every other failure.
TEST_F(ExtractAssetsTest, FailingCdataCopyIsReported) {
  BuiltAsset first = Full("AudioFile", "one", {1});
  first.Cdata = B("cdata");
  Open({first, Full("Texture", "two", {2})});
  fs::create_directory(Out() / CdataNameOf(0));
  Extract({0, 1});
  ASSERT_EQ(Host.Errors.size(), 1u);
  EXPECT_EQ(Host.Calls.back().rfind("error ", 0), 0u);
  EXPECT_EQ(Written(), (std::set<std::string>{"AudioFile.one.asset", CdataNameOf(0)}));
}

}  // namespace
}  // namespace velquin
