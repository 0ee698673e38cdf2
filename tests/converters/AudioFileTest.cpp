/*
 * Runs the sound converters on generated instance data and cdata and compares the WAV, MP3 and XML
 * results with expected values spelled out here. The AudioFileTest fixture writes the cdata file,
 * constructs a TAudioFile from a stream, and returns the saved WAV or nothing if no file appeared.
 * The codec number decides the path: 2 is PCM and 4 is XAS, both decoded without a helper program,
 * while 5 to 7 are EALayer3 and go to an external decoder, replaced here by a shell script.
 * TAudioFileMP3Passthrough is tested separately, since it copies its cdata unchanged.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <sstream>

#include "ChildProcess.h"
#include "ExpectedDeclaration.h"
#include "HeadlessHost.h"
#include "SoundBuilder.h"
#include "StreamBuilder.h"
#include "TempDir.h"
#include "audio/AudioFile.h"
#include "audio/AudioFileMP3Passthrough.h"

namespace velquin {
namespace {

namespace fs = std::filesystem;
using test::SoundSpec;

std::string AsText(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// A manifest entry with this instance size and type hash.
TManifestAsset Entry(size_t instanceSize, uint32_t typeHash) {
  TManifestAsset entry(7);
  WriteU32(entry.Data(), 8, typeHash);
  // The converter learns from this field how many bytes of the stream belong to the asset; the
  // type hash at byte 8 decides where it finds the channel count.
  WriteU32(entry.Data(), 32, static_cast<uint32_t>(instanceSize));
  return entry;
}

class AudioFileTest : public ::testing::Test {
 protected:
  // A TAudioFile as the extraction creates it: instance data read from a stream, cdata from a file.
  TAudioFile Sound(const SoundSpec& shape, const Bytes& cdata, std::string id = "snd") {
    // The file has to exist before the constructor runs, because this form of it loads the cdata
    // from the path.
    test::WriteFileBytes(CdataFile(), cdata);
    const Bytes instance = test::AudioFileInstance(shape);
    // The extra text stands for a following asset. If the constructor read past its own instance
    // data, the position check below would fail.
    std::istringstream source(AsText(instance) + "next asset");
    TAudioFile sound(std::move(id), CdataFile(), source, Entry(instance.size(), shape.TypeHash));
    EXPECT_EQ(source.tellg(), std::streamoff(instance.size()));
    return sound;
  }

  // The WAV file that SaveWAV writes, or nothing.
  std::optional<std::string> SavedWAV(const TAudioFile& sound) {
    // The decoder path does not exist, so this helper suits only sounds that are decoded without
    // one. An EALayer3 sound would throw here.
    sound.SaveWAV(Dir / "no decoder", WAVFile(), " -mc", Host);
    // A missing file gives nullopt, which keeps "no file written" apart from a file that is empty.
    if (!fs::exists(WAVFile())) return std::nullopt;
    return AsText(test::ReadFileBytes(WAVFile()));
  }

  fs::path CdataFile() const { return Dir / "cdata" / "00000001.00000002.00000003.00000004.cdata"; }
  fs::path WAVFile() const { return Dir / "out.wav"; }

  test::TempDir Dir;
  test::HeadlessHost Host;
};

// Five stored PCM samples (big-endian) and the same as written (little-endian): a plain swap.
const Bytes kStoredPCM = {0x00, 0x01, 0xFF, 0xFF, 0x7F, 0xFF, 0x80, 0x00, 0x00, 0x00};
// The explicit length is needed because the data contain zero bytes, at which a view built from
// the bare literal would end.
constexpr std::string_view kWrittenPCM("\x01\x00" "\xFF\xFF" "\xFF\x7F" "\x00\x80" "\x00\x00", 10);

// Mono, 8000 Hz, 10 bytes of samples.
constexpr std::string_view kMonoHeader10(
    "RIFF\x2E\x00\x00\x00WAVEfmt \x10\x00\x00\x00\x01\x00\x01\x00\x40\x1F\x00\x00\x80\x3E\x00\x00\x02\x00\x10\x00"
    "data\x0A\x00\x00\x00",
    44);
// Stereo, 22050 Hz, 512 bytes of samples (128 per channel).
constexpr std::string_view kStereoHeader512(
    "RIFF\x24\x02\x00\x00WAVEfmt \x10\x00\x00\x00\x01\x00\x02\x00\x22\x56\x00\x00\x88\x58\x01\x00\x04\x00\x10\x00"
    "data\x00\x02\x00\x00",
    44);
// Mono, 22050 Hz, 512 bytes of samples (256).
constexpr std::string_view kMonoHeader512(
    "RIFF\x24\x02\x00\x00WAVEfmt \x10\x00\x00\x00\x01\x00\x01\x00\x22\x56\x00\x00\x44\xAC\x00\x00\x02\x00\x10\x00"
    "data\x00\x02\x00\x00",
    44);

// Five 16-bit samples make 10 bytes, so the RIFF size in the header is 36 + 10 = 46, or 0x2E. Each
// stored pair is swapped: 7F FF becomes FF 7F.
TEST_F(AudioFileTest, PlainPCMIsWrittenByteSwapped) {
  const auto wav = SavedWAV(Sound({.SampleCount = 5, .SampleRate = 8000}, test::PlainCdata(2, kStoredPCM)));
  ASSERT_TRUE(wav);
  EXPECT_EQ(*wav, std::string(kMonoHeader10) + std::string(kWrittenPCM));
}

// Blocks of 3 and 2 samples; the codec byte comes from the instance data, although the cdata
// file's first byte says otherwise.
TEST_F(AudioFileTest, StreamedPCMReadsItsBlocks) {
  Bytes cdata = test::StreamedBlock(3, std::span(kStoredPCM).first(6));
  const Bytes second = test::StreamedBlock(2, std::span(kStoredPCM).subspan(6));
  cdata.insert(cdata.end(), second.begin(), second.end());
  // A 4 would select XAS if the cdata's first byte counted. The expected PCM output shows that
  // StreamedCodec = 2 decides for a streamed sound.
  cdata[0] = 4;
  const auto wav =
      SavedWAV(Sound({.SampleCount = 5, .SampleRate = 8000, .HeaderDataSize = 9, .StreamedCodec = 2}, cdata));
  ASSERT_TRUE(wav);
  EXPECT_EQ(*wav, std::string(kMonoHeader10) + std::string(kWrittenPCM));
}

// Zero samples or zero channels is a quiet outcome for PCM: no file, no exception and no message
// to the host. XAS treats both differently, as later tests show.
TEST_F(AudioFileTest, PCMWithoutSamplesOrChannelsWritesNoFile) {
  EXPECT_FALSE(SavedWAV(Sound({.SampleCount = 0}, test::PlainCdata(2, kStoredPCM))));
  EXPECT_FALSE(SavedWAV(Sound({.SampleCount = 5, .Channels = 0}, test::PlainCdata(2, kStoredPCM))));
  // Nothing is read for them, so a cdata file of the codec byte alone is enough.
  EXPECT_FALSE(SavedWAV(Sound({.SampleCount = 0}, {2})));
  EXPECT_FALSE(SavedWAV(Sound({.SampleCount = 5, .Channels = 0}, {2})));
  EXPECT_TRUE(Host.Errors.empty());
}

// Sub-block 0 of a frame: index 0, sample 0 = 0x1200, shift 12, sample 1 = 0x3400, every row
// 0x1F (nibbles 1 and -1: +256, -256). All else zero, so all else decodes to 0.
Bytes XasFrame() {
  // A frame is 76 bytes: four 4-byte sub-block headers, then 15 rows with one byte per sub-block.
  // Each sub-block yields 2 header samples and 30 from its nibbles, 32 in all, so a frame holds
  // 128 samples for one channel.
  Bytes frame(76, 0);
  frame[0] = 0x00, frame[1] = 0x12, frame[2] = 0x04, frame[3] = 0x34;
  // Steps of 4 stay in the column of sub-block 0, from byte 16 to byte 72; the bytes between
  // belong to the other three sub-blocks.
  for (int j = 0; j < 15; ++j) frame[16 + 4 * j] = 0x1F;
  return frame;
}
// That frame's first 32 samples, little-endian; the other 96 are 0.
const std::string kXasFrameStart = [] {
  std::string bytes("\x00\x12\x00\x34", 4);
  // 256 is 0x0100, stored as 00 01, and -256 is 0xFF00, stored as 00 FF. With the two header
  // samples that makes 64 bytes.
  for (int j = 0; j < 15; ++j) bytes += std::string("\x00\x01\x00\xFF", 4);
  return bytes;
}();

// XAS output is not trimmed to SampleCount. The 126 surplus samples of the second frame stay in,
// giving 256 samples or 512 bytes, of which the first 64 are not silent.
TEST_F(AudioFileTest, PlainXASGetsWholeFrames) {
  Bytes coded = XasFrame();
  coded.resize(2 * 76, 0);  // a second, silent frame
  // 130 samples take two frames: 256 samples.
  const auto wav = SavedWAV(Sound({.SampleCount = 130, .SampleRate = 22050}, test::PlainCdata(4, coded)));
  ASSERT_TRUE(wav);
  EXPECT_EQ(*wav, std::string(kMonoHeader512) + kXasFrameStart + std::string(512 - 64, '\0'));
}

// Unlike PCM, an XAS sound with SampleCount 0 still writes a file: one frame for each channel,
// here 128 samples x 2 channels x 2 bytes = 512 bytes.
TEST_F(AudioFileTest, PlainXASWithoutSamplesStillGetsOneFrame) {
  const Bytes coded = XasFrame();
  Bytes frames = coded;
  frames.insert(frames.end(), coded.begin(), coded.end());  // a second frame in the file is not read
  const auto wav = SavedWAV(Sound({.SampleCount = 0, .SampleRate = 22050, .Channels = 2}, test::PlainCdata(4, frames)));
  ASSERT_TRUE(wav);
  // Channel 0 the frame, channel 1 the second frame (the same): interleaved.
  std::string samples;
  // Each step adds one sample for both channels. The first 32 repeat the 2 bytes at position 2 *
  // i, the rest are 4 zero bytes.
  for (size_t i = 0; i < 128; ++i) samples += i < 32 ? kXasFrameStart.substr(2 * i, 2) + kXasFrameStart.substr(2 * i, 2)
                                                     : std::string(4, '\0');
  EXPECT_EQ(*wav, std::string(kStereoHeader512) + samples);
}

// Blocks of 100 and 30 samples take one frame each.
TEST_F(AudioFileTest, StreamedXASDecodesFramesPerBlock) {
  // The first block gives 128 samples, not 100, because its frame is kept whole. The two blocks
  // together make 256 samples, the 512 bytes in the header.
  Bytes cdata = test::StreamedBlock(100, XasFrame());
  const Bytes second = test::StreamedBlock(30, Bytes(76, 0));
  cdata.insert(cdata.end(), second.begin(), second.end());
  const auto wav = SavedWAV(
      Sound({.SampleCount = 130, .SampleRate = 22050, .HeaderDataSize = 1, .StreamedCodec = 4}, cdata));
  ASSERT_TRUE(wav);
  EXPECT_EQ(*wav, std::string(kMonoHeader512) + kXasFrameStart + std::string(512 - 64, '\0'));
}

TEST_F(AudioFileTest, DecodingFailuresWriteNothing) {
  struct TCase {
    const char* Name;
    SoundSpec Spec;
    Bytes Cdata;
    std::string Message;
  };
  // The short PCM case needs 12 bytes and has 10; the short XAS case needs two frames and has one;
  // the streamed case lacks the block for its last 30 samples. The size cases work out as 2^25
  // frames x 128 samples x 2 channels x 2 bytes = 2^34, and 2^31 samples x 2 bytes = 2^32. Their
  // cdata are far too short as well, so the size message shows that the limit is checked before
  // the samples are read.
  const TCase cases[] = {
      {"PCM cut short", {.SampleCount = 6}, test::PlainCdata(2, kStoredPCM), "Stream read error"},
      {"XAS cut short", {.SampleCount = 129}, test::PlainCdata(4, XasFrame()), "Stream read error"},
      {"streamed block cut short", {.SampleCount = 130, .HeaderDataSize = 1, .StreamedCodec = 4},
       test::StreamedBlock(100, XasFrame()), "Stream read error"},
      {"XAS without channels", {.SampleCount = 1, .Channels = 0}, test::PlainCdata(4, XasFrame()),
       "Sound snd: an XAS sound needs at least one channel"},
      // 2^25 frames of 2 x 128 samples.
      {"WAV beyond 4 GiB", {.SampleCount = 0xFFFFFFFF, .Channels = 2}, test::PlainCdata(4, XasFrame()),
       "Sound snd: its 17179869184 bytes of samples exceed what the sizes of a WAV file can describe"},
      {"PCM WAV beyond 4 GiB", {.SampleCount = 0x80000000}, test::PlainCdata(2, kStoredPCM),
       "Sound snd: its 4294967296 bytes of samples exceed what the sizes of a WAV file can describe"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const TAudioFile sound = Sound(c.Spec, c.Cdata);
    try {
      sound.SaveWAV({}, WAVFile(), "", Host);
      ADD_FAILURE();
    } catch (const Error& e) {
      EXPECT_EQ(e.what(), c.Message);
    }
    // The cases share one output path, so this also ensures that no case starts with a file left
    // by the one before.
    EXPECT_FALSE(fs::exists(WAVFile()));
  }
}

// What AddressSanitizer adds to `held` bytes: an eighth more of shadow memory.
constexpr uint64_t SanitizerShadow(uint64_t held) {
#if defined(__SANITIZE_ADDRESS__)
  // AddressSanitizer keeps one shadow byte for every 8 bytes of memory, and that shadow counts as
  // resident memory too.
  return held / 8;
#else
  // The result is 0, and the parameter is still used in this branch.
  return held * 0;
#endif
}

// 2048 blocks of 2^20 samples in silent XAS frames: 1.28 GB of cdata whose WAV would need 2^32
// bytes of samples, more than its sizes can describe. Summing the block headers refuses it with
// nothing held beyond the cdata; building the WAV first held 4 GiB more before the refusal.
TEST_F(AudioFileTest, StreamedSoundTooLargeForAWAVIsRefusedWithinTheCdatasMemory) {
  constexpr uint32_t kBlocks = 2048, kBlockSamples = 1u << 20;
  // A block is an 8-byte header and 2^20 / 128 = 8192 frames of 76 bytes, 622600 bytes in all. The
  // casts to 64 bits matter once this is multiplied up to the whole cdata.
  constexpr uint64_t kBlockBytes = 8 + uint64_t(kBlockSamples) / 128 * 76;
  constexpr uint64_t kCdataBytes = kBlocks * kBlockBytes;
  constexpr uint64_t kMargin = 32 << 20;
  // VmHWM is the peak resident size of a process and does not fall when memory is freed. A child
  // process keeps the measurement apart from later tests, and its result comes back as text: the
  // message, a line break, then the growth in bytes.
  const std::string result = test::RunInChild([&] {
    const uint64_t before = test::ProcessMemory("VmRSS");
    // Filling the vector with zeros touches its pages, so the cdata count fully towards the
    // measured memory. Only the block headers have to be written afterwards.
    Bytes cdata(kCdataBytes);  // zeros: silent frames
    const Bytes header = test::StreamedBlock(kBlockSamples, {});
    for (uint64_t i = 0; i < kBlocks; ++i)
      std::copy(header.begin(), header.end(), cdata.begin() + static_cast<std::ptrdiff_t>(i * kBlockBytes));
    // The vector is moved in, because a second copy of 1.28 GB would break the memory limit by
    // itself. The sample count, 2048 x 2^20 = 2^31, still fits in 32 bits.
    const TAudioFile sound(
        "snd", CdataFile(),
        test::AudioFileInstance({.SampleCount = kBlocks * kBlockSamples, .HeaderDataSize = 1, .StreamedCodec = 4}), 0,
        std::move(cdata));
    // Stays in place if SaveWAV does not throw, and then fails the message comparison in the
    // parent.
    std::string message = "no error";
    try {
      sound.SaveWAV({}, WAVFile(), "", Host);
    } catch (const Error& e) {
      message = e.what();
    }
    const uint64_t peak = test::ProcessMemory("VmHWM");
    // Both values are unsigned, so a peak below the starting value is reported as 0 instead of
    // wrapping to a huge number.
    return message + "\n" + std::to_string(peak > before ? peak - before : 0);
  });
  // Without a line break the child did not deliver its result, and the substr and stoull calls
  // below would work on the wrong text.
  const size_t lineEnd = result.find('\n');
  ASSERT_NE(lineEnd, std::string::npos) << result;
  EXPECT_EQ(result.substr(0, lineEnd),
            "Sound snd: its 4294967296 bytes of samples exceed what the sizes of a WAV file can describe");
  const uint64_t grown = std::stoull(result.substr(lineEnd + 1));
  // Without the sanitizer the limit is 1275084800 bytes of cdata plus a margin of 32 MiB. Building
  // the 4 GiB of samples first would exceed it about threefold.
  EXPECT_LT(grown, kCdataBytes + SanitizerShadow(kCdataBytes) + kMargin)
      << "the cdata holds " << kCdataBytes << " bytes";
  EXPECT_FALSE(fs::exists(WAVFile()));
}

// Codec 3 is none of the handled ones. SaveWAV then returns without a file and without throwing,
// so a caller learns nothing from it.
TEST_F(AudioFileTest, UnknownCodecWritesNoFileAndNoError) {
  EXPECT_FALSE(SavedWAV(Sound({.SampleCount = 5}, test::PlainCdata(3, kStoredPCM))));
}

TEST_F(AudioFileTest, ConstructionFailures) {
  SoundSpec shape{.SampleCount = 1};
  EXPECT_THROW(TAudioFile("snd", Dir / "missing.cdata", test::AudioFileInstance(shape), 0, {}), Error);
  try {
    // The channel count is the byte at offset 28, so 29 bytes are the minimum. With the special
    // type hash it moves to offset 36, which raises the minimum to 37.
    TAudioFile("snd", CdataFile(), Bytes(28, 0), 0, {2});
    ADD_FAILURE();
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(), "Sound snd: its instance data hold 28 bytes, fewer than the 29 that its fields need");
  }
  try {
    TAudioFile("snd", CdataFile(), Bytes(36, 0), kAudioFileChannelAt36TypeHash, {2});
    ADD_FAILURE();
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(), "Sound snd: its instance data hold 36 bytes, fewer than the 37 that its fields need");
  }
  Bytes streamed = test::AudioFileInstance({.HeaderDataSize = 1});
  // Byte 20 holds the offset of the codec header. An offset equal to the data's size is the first
  // one outside. The id passed below is empty, so the message names the sound by its file,
  // "x.cdata".
  WriteU32(streamed, 20, static_cast<uint32_t>(streamed.size()));
  try {
    TAudioFile("", Dir / "x.cdata", streamed, 0, {2});
    ADD_FAILURE();
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(), "Sound x.cdata: its codec header lies outside the instance data");
  }
  // The instance stream ends early.
  std::istringstream shortSource("abc");
  // The cdata file is valid here, so the error comes from the instance stream, which has 3 of the
  // 29 bytes the entry announces.
  test::WriteFileBytes(CdataFile(), {2});
  EXPECT_THROW(TAudioFile("snd", CdataFile(), shortSource, Entry(29, 0)), Error);
}

TEST_F(AudioFileTest, ChannelCountComesFromOffset28OrFor0xA372B6C3From36) {
  EXPECT_EQ(Sound({.Channels = 3, .TypeHash = 0x12345678}, {2}).ChannelCount(), 3);
  // ChannelsAt28 puts a 1 at the usual place, so the expected 6 proves that byte 36 was read for
  // this type hash.
  EXPECT_EQ(Sound({.Channels = 6, .TypeHash = kAudioFileChannelAt36TypeHash, .ChannelsAt28 = 1}, {2}).ChannelCount(), 6);
}

struct TElementCase {
  const char* Name;
  SoundSpec Spec;
  // First byte of the cdata file. It names the codec unless the instance data mark the sound as
  // streamed.
  uint8_t CdataCodec;
  std::string ID;
  std::string Element;
};

// AudioFileTest already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in that base a second time.
class AudioFileElement : public AudioFileTest, public ::testing::WithParamInterface<TElementCase> {};

TEST_P(AudioFileElement, AttributesInTheirOrder) {
  const TElementCase& c = GetParam();
  const TAudioFile sound = Sound(c.Spec, {c.CdataCodec, 0, 0}, c.ID);
  TDeclarationDocument document;
  sound.SaveXML(document);
  EXPECT_EQ(document.SaveToString(), test::Declaration("\r\n\t" + c.Element + "\r\n"));
}

// PCCompression appears for codec 4 as XAS and for 5 to 7 as EALAYER3, and is left out for PCM and
// unknown codecs. The subtitle is left out only if it equals "DialogEvent:" + id + "Subtitle",
// ignoring case; for "foo_01" one added letter is enough to keep it. An empty subtitle is still
// written, as an empty attribute.
const TElementCase kElements[] = {
    {"pcm", {.SubtitleName = "x"}, 2, "foo_01",
     R"(<AudioFile id="foo_01" File="foo_01.wav" SubtitleStringName="x" GUIPreset="Default"/>)"},
    {"xas", {.SubtitleName = "x"}, 4, "a", R"(<AudioFile id="a" File="a.wav" PCCompression="XAS" SubtitleStringName="x" GUIPreset="Default"/>)"},
    {"ealayer3_5", {.SubtitleName = "x"}, 5, "a",
     R"(<AudioFile id="a" File="a.wav" PCCompression="EALAYER3" SubtitleStringName="x" GUIPreset="Default"/>)"},
    {"ealayer3_6", {.SubtitleName = "x"}, 6, "a",
     R"(<AudioFile id="a" File="a.wav" PCCompression="EALAYER3" SubtitleStringName="x" GUIPreset="Default"/>)"},
    {"ealayer3_7", {.SubtitleName = "x"}, 7, "a",
     R"(<AudioFile id="a" File="a.wav" PCCompression="EALAYER3" SubtitleStringName="x" GUIPreset="Default"/>)"},
    {"unknownCodec", {.SubtitleName = "x"}, 8, "a", R"(<AudioFile id="a" File="a.wav" SubtitleStringName="x" GUIPreset="Default"/>)"},
    // Streamed: the codec byte of the instance data wins over the cdata file's.
    {"streamed", {.HeaderDataSize = 7, .StreamedCodec = 4, .SubtitleName = "x"}, 2, "a",
     R"(<AudioFile id="a" File="a.wav" PCCompression="XAS" IsStreamedOnPC="true" SubtitleStringName="x" GUIPreset="Default"/>)"},
    {"subtitleOfTheSoundItself", {.SubtitleName = "DialogEvent:FOO_01Subtitle"}, 2, "foo_01",
     R"(<AudioFile id="foo_01" File="foo_01.wav" GUIPreset="Default"/>)"},
    {"subtitleOfAnotherSound", {.SubtitleName = "DialogEvent:foo_02Subtitle"}, 2, "foo_01",
     R"(<AudioFile id="foo_01" File="foo_01.wav" SubtitleStringName="DialogEvent:foo_02Subtitle" GUIPreset="Default"/>)"},
    {"subtitleOneCharacterOff", {.SubtitleName = "DialogEvent:foo_01Subtitles"}, 2, "foo_01",
     R"(<AudioFile id="foo_01" File="foo_01.wav" SubtitleStringName="DialogEvent:foo_01Subtitles" GUIPreset="Default"/>)"},
    {"emptySubtitle", {}, 2, "foo_01", R"(<AudioFile id="foo_01" File="foo_01.wav" SubtitleStringName="" GUIPreset="Default"/>)"},
    // 8-bit names are Windows-1252.
    {"subtitleIn1252", {.SubtitleName = "caf\xE9"}, 2, "a",
     "<AudioFile id=\"a\" File=\"a.wav\" SubtitleStringName=\"caf\xC3\xA9\" GUIPreset=\"Default\"/>"},
};

INSTANTIATE_TEST_SUITE_P(Table, AudioFileElement, ::testing::ValuesIn(kElements),
                         [](const auto& test) { return std::string(test.param.Name); });

TEST_F(AudioFileTest, SubtitleNameOutsideTheInstanceDataFails) {
  Bytes instance = test::AudioFileInstance({.SubtitleName = "abc"});
  // Byte 4 holds the length of the name, which is raised from 3 to 4. The constructor accepts
  // this; the name is checked only when SaveXML reads it.
  WriteU32(instance, 4, 4);  // one byte too long
  const TAudioFile sound("snd", CdataFile(), instance, 0, {2});
  TDeclarationDocument document;
  EXPECT_THROW(sound.SaveXML(document), Error);
}

// ---- EALayer3 through a stand-in decoder program ----

class EALayer3Test : public AudioFileTest {
 protected:
  // A decoder that records its arguments one a line and, unless told otherwise, writes a WAV
  // at the path after "-o"; then exits with `status`.
  fs::path Decoder(bool writesWav, int status) {
    const fs::path program = Dir / "decoder folder" / "EALayer3";
    fs::create_directories(program.parent_path());
    std::ofstream script(program);
    script << "#!/bin/sh\n"
           << "printf '%s\\n' \"$@\" > \"" << ArgsFile().string() << "\"\n"
           << "while [ $# -gt 0 ]; do\n"
           << "  if [ \"$1\" = -o ] && " << (writesWav ? "true" : "false") << "; then printf 'RIFF decoded' > \"$2\"; fi\n"
           << "  shift\n"
           << "done\n"
           << "exit " << status << "\n";
    // The script must be closed before it runs: its text may still be buffered, and Linux refuses
    // to execute a file that is open for writing.
    script.close();
    // A newly created file has no execute permission, so the decoder could not be started without
    // this.
    fs::permissions(program, fs::perms::owner_all);
    return program;
  }
  fs::path ArgsFile() const { return Dir / "args.txt"; }
  std::vector<std::string> Arguments() const {
    std::ifstream in(ArgsFile());
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  // An EALayer3 sound whose cdata file lies in a folder with spaces and quotes.
  TAudioFile Layer3(uint8_t channels) {
    const fs::path cdata = Dir / "my \"sound\" folder" / "a b.cdata";
    // The first byte, 5, makes this an EALayer3 sound. The decoder receives the path of this file,
    // not the bytes held in memory.
    test::WriteFileBytes(cdata, {5, 1, 2, 3});
    return TAudioFile("snd", cdata, test::AudioFileInstance({.SampleCount = 10, .Channels = channels}), 0,
                      test::ReadFileBytes(cdata));
  }
};

TEST_F(EALayer3Test, DecoderGetsAnArgumentVectorWithMcOnlyForMoreThanTwoChannels) {
  struct TCase {
    uint8_t Channels;
    const char* Parameter;
    bool Mc;
  };
  // The switch counts in either letter case, but is passed on only with more than two channels: 6
  // with " -MC" gives "-mc", while 2 with " -mc" gives nothing.
  for (const TCase c : {TCase{6, " -mc", true}, TCase{6, " -MC", true}, TCase{2, " -mc", false}, TCase{6, "", false}}) {
    SCOPED_TRACE(std::to_string(c.Channels) + c.Parameter);
    // Removes the WAV of the previous pass, which would otherwise satisfy the content check even
    // if this run wrote nothing.
    fs::remove(WAVFile());
    Layer3(c.Channels).SaveWAV(Decoder(true, 0), WAVFile(), c.Parameter, Host);
    const std::vector<std::string> args = Arguments();
    // The arguments are the cdata path, -w, optionally -mc, -o and the output path. The assertion
    // stops the test before the indexing below can leave the vector.
    ASSERT_EQ(args.size(), c.Mc ? 5u : 4u);
    // The path arrives as one argument with its spaces and quotes intact, which shows that it was
    // not split like a shell command line.
    EXPECT_EQ(args[0], (Dir / "my \"sound\" folder" / "a b.cdata").string());
    EXPECT_EQ(args[1], "-w");
    if (c.Mc) {
      EXPECT_EQ(args[2], "-mc");
    }
    EXPECT_EQ(args[args.size() - 2], "-o");
    EXPECT_EQ(AsText(test::ReadFileBytes(WAVFile())), "RIFF decoded");
  }
}

TEST_F(EALayer3Test, DecoderFailuresAreReportedWithTheSoundsName) {
  struct TCase {
    const char* Name;
    bool Present;
    bool WritesWav;
    int Status;
    std::string Message;
  };
  // A missing program, a failing status and a clean exit without a WAV each have their own
  // message. All three begin with the sound's id, so an error can be traced to its asset.
  const TCase cases[] = {
      {"no decoder", false, true, 0, "snd: The EALayer3 decoder is not included in this build"},
      {"exits 1", true, false, 1, "snd: The EALayer3 decoder ended with status 1 and wrote no WAV file"},
      {"writes nothing", true, false, 0, "snd: The EALayer3 decoder wrote no WAV file"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const fs::path decoder = c.Present ? Decoder(c.WritesWav, c.Status) : Dir / "absent" / "EALayer3";
    try {
      Layer3(2).SaveWAV(decoder, WAVFile(), " -mc", Host);
      ADD_FAILURE();
    } catch (const Error& e) {
      EXPECT_EQ(e.what(), c.Message);
    }
    EXPECT_FALSE(fs::exists(WAVFile()));
  }
}

// ---- MP3 pass-through ----

struct TMP3Case {
  const char* Name;
  // 0 writes IsStreamed="false"; the non-zero values in the table, 1 and 2, leave the attribute
  // out.
  uint8_t StreamedFlag;
  std::string Subtitle;
  std::string Element;
};

class MP3Element : public ::testing::TestWithParam<TMP3Case> {};

TEST_P(MP3Element, AttributesInTheirOrder) {
  const TMP3Case& c = GetParam();
  const TAudioFileMP3Passthrough sound("foo_01", test::MP3PassthroughInstance(c.StreamedFlag, c.Subtitle));
  TDeclarationDocument document;
  sound.SaveXML(document);
  EXPECT_EQ(document.SaveToString(), test::Declaration("\r\n\t" + c.Element + "\r\n"));
}

// The sound's own subtitle is recognized as for AudioFile, ignoring case:
// "dialogevent:FOO_01subtitle" is dropped for "foo_01", while an empty name is written.
const TMP3Case kMP3Elements[] = {
    {"notStreamed", 0, "x", R"(<AudioFileMP3Passthrough id="foo_01" File="foo_01.mp3" IsStreamed="false" SubtitleStringName="x"/>)"},
    {"streamed", 1, "x", R"(<AudioFileMP3Passthrough id="foo_01" File="foo_01.mp3" SubtitleStringName="x"/>)"},
    {"ownSubtitle", 0, "dialogevent:FOO_01subtitle", R"(<AudioFileMP3Passthrough id="foo_01" File="foo_01.mp3" IsStreamed="false"/>)"},
    {"emptySubtitle", 2, "", R"(<AudioFileMP3Passthrough id="foo_01" File="foo_01.mp3" SubtitleStringName=""/>)"},
};

INSTANTIATE_TEST_SUITE_P(Table, MP3Element, ::testing::ValuesIn(kMP3Elements),
                         [](const auto& test) { return std::string(test.param.Name); });

TEST(MP3Passthrough, ShortInstanceDataFails) {
  // The constructor accepts data that are too short; the fields are checked when SaveXML reads
  // them.
  const TAudioFileMP3Passthrough sound("m", Bytes(13, 0));
  TDeclarationDocument document;
  EXPECT_THROW(sound.SaveXML(document), Error);
  Bytes outside = test::MP3PassthroughInstance(0, "ab");
  // Removing a single byte from valid data is enough to make SaveXML fail instead of writing a
  // shortened name.
  outside.pop_back();
  TDeclarationDocument second;
  EXPECT_THROW(TAudioFileMP3Passthrough("m", outside).SaveXML(second), Error);
}

TEST(MP3Passthrough, CopiesTheCdataFileByteForByteAndReportsAFailedCopy) {
  test::TempDir dir;
  Bytes data = test::SilentMP3(3);
  // The two bytes after the MP3 frames show that the copy takes the whole file and does not stop
  // where the audio ends.
  data.push_back(0);
  data.push_back(0xFF);
  test::WriteFileBytes(dir / "a.cdata", data);
  const TAudioFileMP3Passthrough sound("m", test::MP3PassthroughInstance(0, ""));
  sound.SaveMP3(dir / "a.cdata", dir / "m.mp3");
  EXPECT_EQ(test::ReadFileBytes(dir / "m.mp3"), data);
  EXPECT_THROW(sound.SaveMP3(dir / "missing.cdata", dir / "n.mp3"), Error);
  // A failed copy must leave no output behind, since an empty MP3 could pass for a converted
  // sound.
  EXPECT_FALSE(fs::exists(dir / "n.mp3"));
}

}  // namespace
}  // namespace velquin
