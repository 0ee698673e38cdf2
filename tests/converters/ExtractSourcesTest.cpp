/*
 * Runs the source extraction over small streams built in a temporary folder, then checks the files
 * written, the overwrite questions asked and the calls made to the headless window. A typical test
 * makes assets, has Open write and load the stream, prepares old files, answers or a decoder, runs
 * Extract over manifest indexes and reads the output folder. Open must come before Extract because
 * it fills State, and it also sets the chosen folder, so a test that wants another folder changes
 * it after Open. Questions pile up over repeated runs within a test, so later checks count from
 * the start of the test.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <fstream>
#include <set>

#include "ChildProcess.h"
#include "ConverterFiles.h"
#include "DdsImage.h"
#include "ExpectedDeclaration.h"
#include "ExtractFixture.h"
#include "ExtractAssets.h"
#include "SoundBuilder.h"
#include "Text.h"
#include "W3DInstances.h"

namespace velquin {
namespace {

namespace fs = std::filesystem;
using test::BuiltAsset;
using test::HeadlessHost;

constexpr Host::Answer kYes = Host::Yes, kNo = Host::No, kYesToAll = Host::YesToAll, kNoToAll = Host::NoToAll;

// TextureAsset embeds these bytes by default, and the tests compare extracted .dds files with them
// byte for byte, so an image must come out unchanged.
const Bytes kImage = test::MakeDds();

// The declaration of a "Texture" with the ID t and the default test image (DXT5 with mipmaps).
constexpr std::string_view kTextureDeclaration =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
    "<AssetDeclaration xmlns=\"uri:ea.com:eala:asset\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\r\n"
    "\t<Texture id=\"t\" File=\"t.dds\" OutputFormat=\"DXT5\"/>\r\n"
    "</AssetDeclaration>\r\n";

BuiltAsset Asset(std::string type, std::string id, Bytes instance = {}) {
  // The counter runs on through the whole process, so assets made here get different numbers: the
  // first gets 0x1001 and 0x2001, the next 0x1002 and 0x2002. The values depend on which tests ran
  // before, so a test that needs a certain number must set it itself.
  static uint32_t next = 1;
  BuiltAsset asset = test::MakeAsset(std::move(type), std::move(id), 0x1000 + next, 0x2000 + next);
  ++next;
  asset.Instance = std::move(instance);
  return asset;
}

BuiltAsset TextureAsset(std::string id, const Bytes& image = kImage) {
  return Asset("Texture", std::move(id), test::EmbedInBlob(image));
}

// An APT blob header (with the identifier for geometry) followed by the blob.
Bytes AptInstance(const Bytes& blob, bool withAptID) {
  Bytes out;
  test::PutU32(out, 0);
  // This word equals the header's length, which is where the blob begins: three words make 12
  // bytes, and the identifier adds a fourth for 16. It must change together with the words written
  // here.
  test::PutU32(out, withAptID ? 16 : 12);
  test::PutU32(out, static_cast<uint32_t>(blob.size()));
  if (withAptID) test::PutU32(out, 7);
  out.insert(out.end(), blob.begin(), blob.end());
  return out;
}

// Each run gets the fixture's own State, Settings and Host, so what it changes there, such as the
// remembered folder, can be checked afterwards and carries into a second run of the same test.
class ExtractSourcesTest : public test::ExtractCommandTest {
 protected:
  // Runs the command over the assets at these manifest indexes, in this order.
  void Extract(const std::vector<uint32_t>& selection) { ExtractSources(State, Items(selection), Settings, Host); }
};

TEST_F(ExtractSourcesTest, WritesTextureDeclarationsAndImagesAndKeepsDotsInIDs) {
  Open({TextureAsset("t"), TextureAsset("a.b")});
  Extract({0, 1});
  // The question offers the folder remembered in Settings, and the answer then replaces it there.
  EXPECT_EQ(Host.FolderQuestions, (std::vector<std::pair<std::string, fs::path>>{{"Extract sources to:", Dir / "last"}}));
  EXPECT_EQ(Settings.ExtractDirectory, Out());
  EXPECT_EQ(Host.Calls, (std::vector<std::string>{"start 2 Extracting Sources:", "step", "step", "end"}));
  // Endings are added to the whole ID. If the part after the dot were replaced instead, "a.b"
  // would give a.xml.
  EXPECT_EQ(Written(), (std::set<std::string>{"t.xml", "t.dds", "a.b.xml", "a.b.dds"}));
  EXPECT_EQ(Text("t.xml"), kTextureDeclaration);
  EXPECT_EQ(test::ReadFileBytes(Out() / "a.b.dds"), kImage);
  EXPECT_TRUE(Host.OverwriteQuestions.empty());
}

TEST_F(ExtractSourcesTest, CancelledFolderQuestionWritesAndChangesNothing) {
  Open({TextureAsset("t")});
  // An empty path stands for a cancelled question. It has to be cleared after Open, which sets it.
  Host.ChosenFolder.clear();
  // Set by hand to false so that the check below shows whether a cancelled run touched it.
  Host.AskOverwrite = false;
  Extract({0});
  EXPECT_TRUE(Host.Calls.empty());
  EXPECT_FALSE(Host.AskOverwrite);
  EXPECT_EQ(Settings.ExtractDirectory, Dir / "last");
  EXPECT_TRUE(Written().empty());
}

TEST_F(ExtractSourcesTest, StepsOnlyForSourceTypesAndEmptyAssetsWriteNothing) {
  BuiltAsset mp3 = Asset("Weather", "music", Bytes(32, 1));
  BuiltAsset empty = Asset("Texture", "empty");
  // This asset holds a good image, so only the lower-case type name can keep it from being
  // written: types are matched with their case.
  BuiltAsset lowerCase = Asset("texture", "lower", test::EmbedInBlob(kImage));
  // Not selected: it would fail if it were touched.
  BuiltAsset broken = Asset("Texture", "broken", Bytes{1, 2, 3});
  Open({mp3, empty, lowerCase, TextureAsset("t"), broken});
  Extract({0, 1, 2, 3});
  // The total is the size of the whole selection, 4, while steps come only for the two assets of
  // type "Texture", one of them empty. The total is therefore not a promise of as many steps.
  EXPECT_EQ(Host.Calls, (std::vector<std::string>{"start 4 Extracting Sources:", "step", "step", "end"}));
  EXPECT_EQ(Written(), (std::set<std::string>{"t.xml", "t.dds"}));
}

// Each sound writes its declaration and its sound file, each after its own question; declining
// the declaration still writes the sound.
TEST_F(ExtractSourcesTest, SoundsWriteDeclarationAndWAVOrMP3) {
  BuiltAsset pcm = Asset("AudioFile", "voice", test::AudioFileInstance({.SampleCount = 1, .SampleRate = 8000}));
  pcm.Cdata = test::PlainCdata(2, Bytes{0x12, 0x34});
  BuiltAsset mp3 = Asset("AudioFileMP3Passthrough", "song", test::MP3PassthroughInstance(0, "s"));
  mp3.Cdata = test::SilentMP3(2);
  Open({pcm, mp3});
  test::WriteFileBytes(Out() / "voice.xml", {'o', 'l', 'd'});
  Host.OverwriteAnswers = {kNo};
  Extract({0, 1});
  EXPECT_EQ(Host.OverwriteQuestions, (std::vector<fs::path>{Out() / "voice.xml"}));
  EXPECT_EQ(Written(), (std::set<std::string>{"voice.xml", "voice.wav", "song.xml", "song.mp3"}));
  EXPECT_EQ(Text("voice.xml"), "old");
  // One 16-bit sample gives 44 header bytes and 2 data bytes, 46 in all; the length is passed
  // because the text holds zero bytes. The RIFF size is 36 + 2 = 0x26, the rate 0x1F40 = 8000 and
  // the byte rate 0x3E80 = 16000. The sample 12 34 comes out as 34 12, its bytes swapped. "data"
  // is a literal of its own because its "da" would otherwise be read as further digits of the \x00
  // before it.
  EXPECT_EQ(Text("voice.wav"),
            std::string("RIFF\x26\x00\x00\x00WAVEfmt \x10\x00\x00\x00\x01\x00\x01\x00\x40\x1F\x00\x00"
                        "\x80\x3E\x00\x00\x02\x00\x10\x00" "data\x02\x00\x00\x00\x34\x12",
                        46));
  EXPECT_EQ(Text("song.xml"),
            test::Declaration("\r\n\t<AudioFileMP3Passthrough id=\"song\" File=\"song.mp3\" IsStreamed=\"false\" "
                              "SubtitleStringName=\"s\"/>\r\n"));
  EXPECT_EQ(test::ReadFileBytes(Out() / "song.mp3"), *mp3.Cdata);
  EXPECT_EQ(Host.Calls.back(), "end");
}

// The extraction asks the decoder for every channel of a sound of more than 2 channels; a
// decoder that is not there ends the run at that sound, with its declaration unsaved.
TEST_F(ExtractSourcesTest, EALayer3SoundsGoToTheDecoder) {
  BuiltAsset surround = Asset("AudioFile", "surround", test::AudioFileInstance({.SampleCount = 1, .Channels = 6}));
  surround.Cdata = Bytes{6, 0, 0, 0};
  Open({surround});
  const fs::path decoder = Dir / "EALayer3";
  {
    // The inner block closes the file before the script is run; Linux refuses to execute a file
    // that is still open for writing.
    std::ofstream script(decoder);
    // The script saves its arguments one per line in args.txt, skips ahead to -o and writes "RIFF"
    // to the file named after it. Finding just those four bytes in surround.wav shows that the
    // decoder's output is kept as it is.
    script << "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" << (Dir / "args.txt").string()
           << "\"\nwhile [ \"$1\" != -o ]; do shift; done\nprintf 'RIFF' > \"$2\"\n";
  }
  fs::permissions(decoder, fs::perms::owner_all);
  Settings.EALayer3FileName = decoder;
  Extract({0});
  EXPECT_EQ(Text("surround.wav"), "RIFF");
  EXPECT_EQ(Text("surround.xml"), test::Declaration("\r\n\t<AudioFile id=\"surround\" File=\"surround.wav\" "
                                                    "PCCompression=\"EALAYER3\" SubtitleStringName=\"\" "
                                                    "GUIPreset=\"Default\"/>\r\n"));
  const Bytes args = test::ReadFileBytes(Dir / "args.txt");
  // The newline in front of -w demands at least one argument before it, and the fixed sequence
  // checks that -mc stands between -w and -o.
  EXPECT_NE(std::string(args.begin(), args.end()).find("\n-w\n-mc\n-o\n"), std::string::npos);

  // The first run's files must go, or they would cause overwrite questions and show up in the
  // final check for an empty folder.
  fs::remove_all(Out());
  fs::create_directories(Out());
  Settings.EALayer3FileName = Dir / "missing";
  Extract({0});
  EXPECT_EQ(Host.LastErrorMessage(), "surround: The EALayer3 decoder is not included in this build");
  EXPECT_TRUE(Written().empty());
}

TEST_F(ExtractSourcesTest, AptSideFilesFollowTheSuffixRules) {
  const Bytes blob{'A', 'P', 'T', 0, 9};
  Open({Asset("AptConstData", "ui_const", AptInstance(blob, false)),
        Asset("AptConstData", "ui", AptInstance(blob, false)),
        Asset("AptConstData", "_const", AptInstance(blob, false)),
        Asset("AptAptData", "MENU_APT", AptInstance(blob, false)),
        Asset("AptDatData", "a_dat_dat", AptInstance(blob, false)),
        Asset("AptGeometryData", "shape_apt", AptInstance(blob, true))});
  // An ID loses the suffix of its own type, in either case, before the ending is added: "MENU_APT"
  // gives MENU.apt. Only one suffix goes, so "a_dat_dat" gives a_dat.dat. An ID that is nothing
  // but the suffix keeps it, as in _const.const, and so does a suffix of another type, as in
  // shape_apt.ru. Declarations keep the full ID.
  Extract({0, 1, 2, 3, 4, 5});
  EXPECT_EQ(Written(), (std::set<std::string>{"ui_const.xml", "ui.xml", "ui.const", "_const.xml", "_const.const",
                                              "MENU_APT.xml", "MENU.apt", "a_dat_dat.xml", "a_dat.dat",
                                              "shape_apt.xml", "shape_apt.ru"}));
  EXPECT_EQ(test::ReadFileBytes(Out() / "ui.const"), blob);
  EXPECT_EQ(test::ReadFileBytes(Out() / "shape_apt.ru"), blob);
  // "ui" and "ui_const" both write ui.const: the second one finds it and asks.
  EXPECT_EQ(Host.OverwriteQuestions, (std::vector<fs::path>{Out() / "ui.const"}));
}

TEST_F(ExtractSourcesTest, StringHashTableWritesOnlyItsDeclaration) {
  Bytes instance;
  for (uint32_t value : {0u, 0u, 12u}) test::PutU32(instance, value);  // no entries
  Open({Asset("StringHashTable", "strings", instance)});
  Extract({0});
  EXPECT_EQ(Written(), (std::set<std::string>{"strings.xml"}));
}

TEST(W3XFileName, ContainerAndHierarchyNames) {
  struct Case {
    const char* ID;
    const char* Suffix;
    const char* OtherEnding;
    const char* Expected;
  };
  // An ID that already ends in the suffix, in either case, gets only ".w3x"; others get the other
  // ending. "_skn" alone counts as having the suffix, unlike the Apt names above. "kn" is shorter
  // than the suffix and must not be read before its start, and "tank_skl.x" has the suffix in the
  // middle, where it does not count.
  for (const Case& c : {Case{"tank_SKN", "_skn", "_CTR.w3x", "tank_SKN.w3x"}, Case{"tank", "_skn", "_CTR.w3x", "tank_CTR.w3x"},
                        Case{"_skn", "_skn", "_CTR.w3x", "_skn.w3x"}, Case{"kn", "_skn", "_CTR.w3x", "kn_CTR.w3x"},
                        Case{"tank_skl", "_skl", "_HRC.w3x", "tank_skl.w3x"}, Case{"tank", "_skl", "_HRC.w3x", "tank_HRC.w3x"},
                        Case{"a.b", "_skl", "_HRC.w3x", "a.b_HRC.w3x"}, Case{"tank_skl.x", "_skl", "_HRC.w3x", "tank_skl.x_HRC.w3x"}})
    EXPECT_EQ(W3XFileName(c.ID, c.Suffix, c.OtherEnding), c.Expected) << c.ID;
}

TEST_F(ExtractSourcesTest, DeclinedDeclarationKeepsTheOldFileAndTheImageIsStillAsked) {
  Open({TextureAsset("t")});
  const Bytes old{'o', 'l', 'd', '\n'};
  test::WriteFileBytes(Out() / "t.xml", old);
  test::WriteFileBytes(Out() / "t.dds", old);
  Host.OverwriteAnswers = {kNo, kYes};
  Extract({0});
  EXPECT_EQ(Host.OverwriteQuestions, (std::vector<fs::path>{Out() / "t.xml", Out() / "t.dds"}));
  EXPECT_EQ(test::ReadFileBytes(Out() / "t.xml"), old);
  EXPECT_EQ(test::ReadFileBytes(Out() / "t.dds"), kImage);
  // Each question is wrapped in a pause and a continue, and the single step follows once both
  // files are dealt with, whatever the answers were.
  EXPECT_EQ(Host.Calls, (std::vector<std::string>{"start 1 Extracting Sources:", "pause", "ask t.xml", "continue",
                                                  "pause", "ask t.dds", "continue", "step", "end"}));
}

TEST_F(ExtractSourcesTest, SameIDOfAnotherTypeAsksAndToAllHoldsForOneRunOnly) {
  Bytes cdata(32, 0);
  // After 32 leading bytes come two words and the image. The first word, 8, is the length of those
  // two words, so counted from byte 32 it leads to the image at byte 40.
  test::PutU32(cdata, 8);
  test::PutU32(cdata, static_cast<uint32_t>(kImage.size()));
  cdata.insert(cdata.end(), kImage.begin(), kImage.end());
  BuiltAsset onDemand = Asset("OnDemandTexture", "t", Bytes(4, 0));
  onDemand.Cdata = cdata;
  Open({TextureAsset("t"), onDemand});

  Extract({0, 1});
  // The first asset finds an empty folder and asks nothing; the second finds both files. With no
  // answers prepared the window agrees to each question, as the replaced declaration below shows.
  EXPECT_EQ(Host.OverwriteQuestions, (std::vector<fs::path>{Out() / "t.xml", Out() / "t.dds"}));
  EXPECT_NE(Text("t.xml").find("<OnDemandTexture id=\"t\""), std::string::npos);

  Host.OverwriteAnswers = {kNoToAll};
  Extract({0, 1});
  // Both files exist already, so the first asset asks about t.xml at once. That answer settles the
  // other three files of the run, which adds one question to the earlier two.
  EXPECT_EQ(Host.OverwriteQuestions.size(), 3u);
  EXPECT_NE(Text("t.xml").find("<OnDemandTexture id=\"t\""), std::string::npos);

  // The next run asks again.
  Host.OverwriteAnswers = {kYesToAll};
  Extract({0, 1});
  // One more question, not four: the first asset overwrites the declaration and the second
  // overwrites it again, so the last one selected remains.
  EXPECT_EQ(Host.OverwriteQuestions.size(), 4u);
  EXPECT_NE(Text("t.xml").find("<OnDemandTexture id=\"t\""), std::string::npos);
}

// Streams copied from Windows often carry lower-case cdata names; each one is still found.
TEST_F(ExtractSourcesTest, OnDemandTexturesWithCdataNamesInAnotherCaseExtractCompletely) {
  Bytes cdata(32, 0);
  test::PutU32(cdata, 8);
  test::PutU32(cdata, static_cast<uint32_t>(kImage.size()));
  cdata.insert(cdata.end(), kImage.begin(), kImage.end());
  constexpr uint32_t kCount = 300;
  std::vector<BuiltAsset> assets;
  std::vector<uint32_t> selection;
  for (uint32_t i = 0; i < kCount; ++i) {
    BuiltAsset asset = Asset("OnDemandTexture", "t" + std::to_string(i), Bytes(4, 0));
    // Replaces the number given by Asset. The highest value, for 299, is 0xABCDF02B, so the digits
    // ABCD stay in all of them and lowering the case changes each file name.
    asset.TypeHash = 0xABCDEF00 + i;  // letters in every name
    asset.Cdata = cdata;
    assets.push_back(std::move(asset));
    selection.push_back(i);
  }
  Open(std::move(assets));
  const fs::path cdataFolder = Dir / "stream" / "cdata";
  for (const auto& entry : fs::directory_iterator(cdataFolder)) {
    const std::string name = entry.path().filename().string();
    // The standard leaves open whether a directory walk shows entries renamed during it. A
    // lower-case name that turns up again is renamed to itself, which does nothing.
    fs::rename(entry.path(), cdataFolder / AsciiLower(name));
  }
  Extract(selection);
  EXPECT_TRUE(Host.Errors.empty());
  for (uint32_t i = 0; i < kCount; ++i)
    ASSERT_EQ(test::ReadFileBytes(Out() / ("t" + std::to_string(i) + ".dds")), kImage) << i;
}

TEST_F(ExtractSourcesTest, FailureAtTheThirdOfFiveEndsTheRunThereAndIsReportedOnce) {
  Bytes farBlob = test::EmbedInBlob(kImage);
  // Byte 7 is the top byte of the little-endian word at byte 4, so the offset becomes at least
  // 0x40000000, 1 GiB.
  farBlob[7] = 0x40;  // the offset now points far past the end of the ".bin" file
  Open({TextureAsset("one"), TextureAsset("two"), Asset("Texture", "three", farBlob), TextureAsset("four"),
        TextureAsset("five")});
  Extract({0, 1, 2, 3, 4});
  EXPECT_EQ(Written(), (std::set<std::string>{"one.xml", "one.dds", "two.xml", "two.dds"}));
  // An error takes the place of the third step, and no "end" follows it. The third asset leaves no
  // declaration either, though its ID and type were fine.
  EXPECT_EQ(Host.Calls,
            (std::vector<std::string>{"start 5 Extracting Sources:", "step", "step", "error Stream read error"}));
}

TEST_F(ExtractSourcesTest, DeclarationThatCannotBeBuiltEndsTheRunBeforeTheImage) {
  Bytes shortImage = kImage;
  // A DDS header takes 128 bytes with its magic, so 100 bytes cut into the header itself. That
  // ends the run, unlike the image below whose header is whole and only its pixels are short.
  shortImage.resize(100);
  Open({TextureAsset("short", shortImage)});
  Extract({0});
  EXPECT_TRUE(Written().empty());
  EXPECT_EQ(Host.Errors.size(), 1u);
}

// A damaged image (here an 8 x 8 DXT5 with half its blocks) is declared without a format and
// written as it is; the run goes on.
TEST_F(ExtractSourcesTest, DamagedImageIsDeclaredWithoutAFormatAndTheRunGoesOn) {
  // 8 x 8 pixels are four DXT5 blocks of 16 bytes, 64 in all, of which 32 are there.
  const Bytes damaged = test::MakeDds({.PixelBytes = 32, .Width = 8, .Height = 8});
  Open({TextureAsset("damaged", damaged), TextureAsset("t")});
  Extract({0, 1});
  EXPECT_EQ(Host.Calls, (std::vector<std::string>{"start 2 Extracting Sources:", "step", "step", "end"}));
  EXPECT_EQ(Text("damaged.xml"), test::Declaration("\r\n\t<Texture id=\"damaged\" File=\"damaged.dds\"/>\r\n"));
  EXPECT_EQ(Read("damaged.dds"), damaged);
  EXPECT_EQ(Text("t.xml"), kTextureDeclaration);
}

TEST_F(ExtractSourcesTest, IDsThatLeaveTheTargetFolderFailBeforeAnythingIsWritten) {
  for (const char* id : {"../evil", "sub/x", "a\\b"}) {
    Open({TextureAsset("ok"), TextureAsset(id), TextureAsset("after")});
    // With this folder in place, "sub/x" could be written if the ID were not refused, so the check
    // really tests the refusal.
    fs::create_directories(Out() / "sub");
    // A new window drops the error of the previous pass, but also the folder that Open had chosen,
    // which is why it is set again.
    Host = HeadlessHost();
    Host.ChosenFolder = Out();
    Extract({0, 1, 2});
    EXPECT_EQ(Host.Errors.size(), 1u) << id;
    EXPECT_EQ(Written(), (std::set<std::string>{"ok.xml", "ok.dds", "sub"})) << id;
    EXPECT_TRUE(fs::is_empty(Out() / "sub")) << id;
    EXPECT_FALSE(fs::exists(Dir / "evil.xml")) << id;
    // The next pass makes this folder again along with "sub".
    fs::remove_all(Out());
  }
}

// Under a file size limit of 16 KiB, run in a child process: a write past the limit fails like
// a full disk, the run reports it and ends there, and no partial or temporary file is left. The
// program ignores the signal at its start; left at its default, the first such write ends the
// process.
TEST_F(ExtractSourcesTest, AFileSizeLimitIsReportedAsAWriteErrorAndLeavesNoPartialFile) {
  constexpr rlim_t kLimit = 16 * 1024;
  BuiltAsset container =
      Asset("W3DContainer", "model", test::ContainerInstance(0, std::vector<test::SubObjectSpec>(1000, {"", 0, 0})));
  // These are the numbers Asset would hand out only for its 4095th asset, far more than the tests
  // here make.
  container.References = {{0x1FFF, 0x2FFF}};
  // The stream is written before any limit is set, so only the output can hit it. The large image
  // has 64 KiB of pixels, four times the limit. The cases select "later" last to show that nothing
  // follows the failure.
  Open({TextureAsset("small"), TextureAsset("large", test::MakeDds({.PixelBytes = 4 * kLimit})), container,
        TextureAsset("later")});
  struct Case {
    const char* Name;
    bool Ignored;
    std::function<void()> Run;
    std::string Result;
  };
  // What the run reported, then the files it left. A declaration is saved after its image.
  const Case cases[] = {
      {"a DDS file", true, [&] { Extract({0, 1, 3}); }, "Stream write error| small.dds small.xml"},
      {"a streamed W3X file", true, [&] { Extract({0, 2, 3}); }, "Stream write error| small.dds small.xml"},
      {"an asset record", true, [&] { ExtractAssets(State, Items({0, 1, 3}), Settings, Host); },
       "Stream write error| Texture.small.asset"},
      {"the signal not ignored", false, [&] { Extract({1}); }, "ended by signal " + std::to_string(SIGXFSZ)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    fs::remove_all(Out());
    fs::create_directories(Out());
    // The limit, the signal setting and the changes to Host stay in the child, so each case starts
    // from the same state. Files do outlast it, hence the emptied folder above.
    const std::string result = test::RunInChild([&] {
      if (c.Ignored)
        IgnoreFileSizeLimitSignal();
      else
        signal(SIGXFSZ, SIG_DFL);
      rlimit limit{};
      // Reading the limits first lets the hard limit be passed back unchanged; only the soft one
      // is lowered.
      getrlimit(RLIMIT_FSIZE, &limit);
      limit.rlim_cur = kLimit;
      setrlimit(RLIMIT_FSIZE, &limit);
      c.Run();
      std::string text = Host.LastErrorMessage() + "|";
      for (const std::string& name : Written()) text += " " + name;
      return text;
    });
    EXPECT_EQ(result, c.Result);
  }
}

// Every output name adds an ending to the ID, so "." and ".." name ordinary files.
TEST_F(ExtractSourcesTest, DotAndDotDotIDsNameFilesInTheTargetFolder) {
  Open({TextureAsset("."), TextureAsset(".."), Asset("W3DHierarchy", ".", test::HierarchyInstance({}, false))});
  Extract({0, 1, 2});
  EXPECT_TRUE(Host.Errors.empty()) << Host.LastErrorMessage();
  // "." plus ".xml" gives "..xml", and ".." gives "...xml", so the two textures and the hierarchy
  // do not collide.
  EXPECT_EQ(Written(), (std::set<std::string>{"..xml", "..dds", "...xml", "...dds", "._HRC.w3x"}));
  EXPECT_EQ(Read("..dds"), kImage);
  EXPECT_EQ(Read("...dds"), kImage);
  EXPECT_EQ(Text("...xml"),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
            "<AssetDeclaration xmlns=\"uri:ea.com:eala:asset\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\r\n"
            "\t<Texture id=\"..\" File=\"...dds\" OutputFormat=\"DXT5\"/>\r\n"
            "</AssetDeclaration>\r\n");
  EXPECT_EQ(Text("._HRC.w3x"),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
            "<AssetDeclaration xmlns=\"uri:ea.com:eala:asset\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\r\n"
            "\t<W3DHierarchy id=\".\"/>\r\n"
            "</AssetDeclaration>\r\n");
}

TEST_F(ExtractSourcesTest, MissingBinFileFailsBeforeAnyAsset) {
  Open({TextureAsset("t")});
  // The manifest is already loaded, so only the extraction can notice that the file is gone.
  fs::remove(Dir / "stream.bin");
  Extract({0});
  // The entries are indexed below, so a wrong count has to stop the test here.
  ASSERT_EQ(Host.Calls.size(), 2u);
  EXPECT_EQ(Host.Calls[0], "start 1 Extracting Sources:");
  // A match at position 0 checks only how the message begins, leaving the path and the system's
  // reason open.
  EXPECT_EQ(Host.Calls[1].rfind("error Cannot open file", 0), 0u) << Host.Calls[1];
  EXPECT_TRUE(Written().empty());
}

}  // namespace
}  // namespace velquin
