#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>

#include "DdsImage.h"
#include "ExtractFixture.h"
#include "SoundBuilder.h"
#include "audio/MusicTrack.h"

namespace velquin {
namespace {

namespace fs = std::filesystem;
using test::BuiltAsset;
using test::HeadlessHost;

using test::MusicContainer;
using test::MusicTrackSpec;

Bytes Track(uint8_t fill, size_t size) { return Bytes(size, fill); }

// One call of the stand-in decoder: its arguments, with the output file shown as "<out>".
using TCall = std::vector<std::string>;

class MusicTrackTest : public test::ExtractCommandTest {
 protected:
  // A stand-in decoder that records its arguments in calls.log and then does `action`
  // ("$1" is the input file, "$out" the file after -o).
  void WriteDecoder(const std::string& action) {
    fs::create_directories(Dir / "bin");
    std::ofstream(Decoder()) << "#!/bin/sh\n"
                                "out=; prev=\n"
                                "for a in \"$@\"; do\n"
                                "  printf '%s|' \"$a\" >> '" << Log().string() << "'\n"
                                "  [ \"$prev\" = -o ] && out=$a\n"
                                "  prev=$a\n"
                                "done\n"
                                "echo >> '" << Log().string() << "'\n"
                             << action << "\n";
    fs::permissions(Decoder(), fs::perms::owner_all);
  }
  void WriteWavingDecoder() { WriteDecoder("{ printf RIFF; cat \"$1\"; } > \"$out\""); }

  void OpenMusic(const Bytes& container, const std::string& id = "m") {
    BuiltAsset music = test::MakeAsset("PathMusicTrack", id, 0x30, 0x31);
    music.Instance = {1, 2, 3, 4};
    music.Cdata = container;
    Open({music});
  }
  void Extract() { ExtractSources(State, AllItems(), Settings, Host); }

  fs::path Decoder() const { return Settings.EALayer3FileName; }
  fs::path Log() const { return Dir / "calls.log"; }
  // The decoder calls so far; each output file must lie in the target folder.
  std::vector<TCall> Calls() const {
    std::vector<TCall> calls;
    std::ifstream in(Log());
    for (std::string line; std::getline(in, line);) {
      TCall call;
      std::istringstream fields(line);
      for (std::string field; std::getline(fields, field, '|');) call.push_back(field);
      for (size_t k = 1; k < call.size(); ++k)
        if (call[k - 1] == "-o") {
          EXPECT_EQ(fs::path(call[k]).parent_path(), Out());
          call[k] = "<out>";
        }
      calls.push_back(std::move(call));
    }
    return calls;
  }
  TCall CallFor(const std::string& temporaryName, bool multiChannel) const {
    TCall call{(Out() / temporaryName).string(), "-w"};
    if (multiChannel) call.push_back("-mc");
    call.insert(call.end(), {"-o", "<out>"});
    return call;
  }
  Bytes Wav(const Bytes& data) const {
    Bytes wav{'R', 'I', 'F', 'F'};
    wav.insert(wav.end(), data.begin(), data.end());
    return wav;
  }
};

// Three tracks: file headers at 256, two filler groups, a zero gap before the second track and
// none before the third; channel counts 4, 5, 4 give "-mc" for the second only.
TEST_F(MusicTrackTest, ThreeTracksBecomeThreeWavFilesAndNothingElse) {
  WriteWavingDecoder();
  const std::vector<MusicTrackSpec> tracks{{Track(0x41, 10), 4}, {Track(0x42, 7), 5, true}, {Track(0x43, 5), 4}};
  OpenMusic(MusicContainer(tracks, 256, 2));
  Extract();
  EXPECT_EQ(Host.Calls, (std::vector<std::string>{"start 1 Extracting Sources:", "step", "end"}));
  EXPECT_EQ(Written(), (std::set<std::string>{"m_1.wav", "m_2.wav", "m_3.wav"}));
  EXPECT_EQ(Calls(), (std::vector<TCall>{CallFor("m_1.temp", false), CallFor("m_2.temp", true),
                                         CallFor("m_3.temp", false)}));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Read("m_" + std::to_string(i + 1) + ".wav"), Wav(tracks[i].Data)) << i;
}

// Where the file headers begin: after padding to the next multiple of 256, or right behind
// the entries when those end on one.
TEST_F(MusicTrackTest, FileHeadersStartAtTheNextMultipleOf256) {
  WriteWavingDecoder();
  struct Case {
    int Tracks;
    uint32_t FileHeaderOffset;
  };
  for (const Case c : {Case{9, 512}, Case{26, 768}}) {
    SCOPED_TRACE(c.Tracks);
    std::vector<MusicTrackSpec> tracks;
    for (int i = 0; i < c.Tracks; ++i)
      tracks.push_back({Track(static_cast<uint8_t>(0x50 + i), 5 + i), static_cast<uint8_t>(i == c.Tracks - 1 ? 6 : 1),
                        i % 2 == 1});
    OpenMusic(MusicContainer(tracks, c.FileHeaderOffset, 0), "m" + std::to_string(c.Tracks));
    fs::remove(Log());
    Extract();
    const std::vector<TCall> calls = Calls();
    ASSERT_EQ(calls.size(), size_t(c.Tracks));
    for (int i = 0; i < c.Tracks; ++i) {
      const std::string name = "m" + std::to_string(c.Tracks) + "_" + std::to_string(i + 1);
      EXPECT_EQ(Read(name + ".wav"), Wav(tracks[i].Data)) << i;
      EXPECT_EQ(calls[i], CallFor(name + ".temp", i == c.Tracks - 1)) << i;
    }
    fs::remove_all(Out());
    fs::create_directories(Out());
  }
}

// A track without data gets an empty temporary file and is decoded all the same; a declined
// WAV question skips only that track's decoder run.
TEST_F(MusicTrackTest, EmptyTrackIsDecodedAndDeclinedTrackIsSkipped) {
  WriteWavingDecoder();
  OpenMusic(MusicContainer({{Track(0x41, 4)}, {Bytes{}, 2, true}, {Track(0x43, 4)}}, 256, 1));
  test::WriteFileBytes(Out() / "m_3.wav", {'o', 'l', 'd'});
  Host.OverwriteAnswers = {Host::No};
  Extract();
  EXPECT_EQ(Calls(), (std::vector<TCall>{CallFor("m_1.temp", false), CallFor("m_2.temp", false)}));
  EXPECT_EQ(Read("m_2.wav"), Wav({}));
  EXPECT_EQ(Read("m_3.wav"), (Bytes{'o', 'l', 'd'}));
  EXPECT_EQ(Written(), (std::set<std::string>{"m_1.wav", "m_2.wav", "m_3.wav"}));
}

TEST_F(MusicTrackTest, ContainerWithoutTracksWritesNothing) {
  WriteWavingDecoder();
  Bytes container = MusicContainer({}, 256, 0);
  test::PutU32(container, 1);
  OpenMusic(container);
  Extract();
  EXPECT_TRUE(Host.Errors.empty()) << Host.LastErrorMessage();
  EXPECT_TRUE(Written().empty());
  EXPECT_TRUE(Calls().empty());
}

// A file of the temporary name that was there before stays as it was; another name is used.
TEST_F(MusicTrackTest, ExistingTemporaryFileIsLeftUntouched) {
  WriteWavingDecoder();
  const Bytes mine{'m', 'i', 'n', 'e'};
  test::WriteFileBytes(Out() / "m_1.temp", mine);
  OpenMusic(MusicContainer({{Track(0x41, 4)}}, 256, 0));
  Extract();
  EXPECT_EQ(Calls(), (std::vector<TCall>{CallFor("m_1~1.temp", false)}));
  EXPECT_EQ(Read("m_1.temp"), mine);
  EXPECT_EQ(Read("m_1.wav"), Wav(Track(0x41, 4)));
  EXPECT_EQ(Written(), (std::set<std::string>{"m_1.temp", "m_1.wav"}));
}

// A decoder that fails or writes nothing ends the run at the asset with an error naming the
// track; the WAV files of earlier tracks stay and no temporary file is left.
TEST_F(MusicTrackTest, DecoderFailuresEndTheRunWithAClearError) {
  struct Case {
    std::string Action;
    std::string Message;
  };
  const Case cases[] = {
      {"[ \"${1##*_}\" = 2.temp ] && exit 1; { printf RIFF; cat \"$1\"; } > \"$out\"",
       "Track 2 of the music track \"m\": The EALayer3 decoder ended with status 1 and wrote no WAV file"},
      {"[ \"${1##*_}\" = 2.temp ] && exit 0; { printf RIFF; cat \"$1\"; } > \"$out\"",
       "Track 2 of the music track \"m\": The EALayer3 decoder wrote no WAV file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Action);
    WriteDecoder(c.Action);
    OpenMusic(MusicContainer({{Track(0x41, 4)}, {Track(0x42, 4)}, {Track(0x43, 4)}}, 256, 0));
    Host.Errors.clear();
    Extract();
    EXPECT_EQ(Host.LastErrorMessage(), c.Message);
    EXPECT_EQ(Written(), (std::set<std::string>{"m_1.wav"}));
    fs::remove_all(Out());
    fs::create_directories(Out());
  }
}

TEST_F(MusicTrackTest, MissingDecoderFailsNamingTheTrack) {
  OpenMusic(MusicContainer({{Track(0x41, 4)}}, 256, 0));
  Extract();
  EXPECT_EQ(Host.LastErrorMessage(),
            "Track 1 of the music track \"m\": The EALayer3 decoder is not included in this build");
  EXPECT_TRUE(Written().empty());
}

// A track that reaches past the container's end fails when it is reached, after the earlier
// tracks were written; its temporary file is gone.
TEST_F(MusicTrackTest, ShortContainerFailsAtTheTrackThatIsCut) {
  WriteWavingDecoder();
  Bytes container = MusicContainer({{Track(0x41, 4)}, {Track(0x42, 8)}}, 256, 0);
  container.resize(container.size() - 1);
  OpenMusic(container);
  Extract();
  EXPECT_EQ(Host.LastErrorMessage(), "Stream read error");
  EXPECT_EQ(Written(), (std::set<std::string>{"m_1.wav"}));
}

// The ".bin" stream is positioned anew for the asset after a music track.
TEST_F(MusicTrackTest, AssetAfterAMusicTrackReadsItsOwnInstanceData) {
  WriteWavingDecoder();
  BuiltAsset music = test::MakeAsset("PathMusicTrack", "m", 0x30, 0x31);
  music.Instance = Bytes(9, 0x77);
  music.Cdata = MusicContainer({{Track(0x41, 4)}}, 256, 0);
  BuiltAsset texture = test::MakeAsset("Texture", "t", 0x40, 0x41);
  const Bytes image = test::MakeDds();
  texture.Instance = test::EmbedInBlob(image);
  Open({music, texture});
  Extract();
  EXPECT_TRUE(Host.Errors.empty()) << Host.LastErrorMessage();
  EXPECT_EQ(Read("t.dds"), image);
  EXPECT_EQ(Written(), (std::set<std::string>{"m_1.wav", "t.xml", "t.dds"}));
}

// Containers too short for a part, or whose entry count claims more than the bytes hold, fail
// with the read error before anything is allocated for the tables.
TEST(ReadPathMusicTrack, ShortContainersFail) {
  const Bytes good = MusicContainer({{Track(0x41, 4)}}, 256, 1);
  Bytes hugeCount = good;
  WriteU32(hugeCount, 4, 0xFFFFFFFF);
  struct Case {
    const char* Name;
    Bytes Container;
  };
  const Case cases[] = {
      {"header", Bytes(good.begin(), good.begin() + 39)},
      {"entries", Bytes(good.begin(), good.begin() + 40 + 27)},
      {"file headers", Bytes(good.begin(), good.begin() + 256 + 15)},
      {"filler word", Bytes(good.begin(), good.begin() + 256 + 16 + 16 + 3)},
      {"entry count", hugeCount},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_THROW(ReadPathMusicTrack(c.Container), Error);
  }
  const TPathMusicTrack music = ReadPathMusicTrack(good);
  EXPECT_EQ(music.Header.EntryCount, 1u);
  EXPECT_EQ(music.FileHeaders.at(0).ChannelCount, 2u);
  EXPECT_EQ(music.Entries.at(0).EntrySize, 4u);
  EXPECT_EQ(music.DataStart, 256u + 16 + 16);
}

}  // namespace
}  // namespace velquin
