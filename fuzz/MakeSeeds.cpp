// Writes the seed corpora of the fuzzing harnesses (one folder per harness, named like it) and
// their dictionary: streams built by the stream builder, so the repository holds no binary file.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "DdsImage.h"
#include "audio/AudioFile.h"
#include "ExtractSources.h"
#include "SoundBuilder.h"
#include "FuzzSupport.h"
#include "StringHashTable.h"

namespace {

namespace fs = std::filesystem;
using velquin::Bytes;
using velquin::test::BuiltAsset;
using velquin::test::MakeAsset;
using velquin::test::PutBytes;
using velquin::test::PutU32;
using velquin::test::StreamSpec;

// A blob header pointing right behind itself at `body`.
Bytes Blob(const Bytes& body) {
  Bytes out;
  PutU32(out, 0);
  PutU32(out, 12);
  PutU32(out, static_cast<uint32_t>(body.size()));
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

Bytes DdsBody() {
  Bytes dds;
  PutBytes(dds, "DDS ");
  PutU32(dds, 124);
  for (int i = 0; i < 30; ++i) PutU32(dds, i == 2 || i == 3 ? 4 : 0);
  dds.resize(128 + 16, 0x55);
  return dds;
}

// A string hash table of either layout with two entries sharing text.
Bytes HashTable(bool withKind) {
  Bytes out;
  PutU32(out, 0);
  if (withKind) PutU32(out, 2);
  PutU32(out, 2);
  const uint32_t table = withKind ? 16 : 12;
  PutU32(out, table);
  const uint32_t text = table + 24;
  for (uint32_t i = 0; i < 2; ++i) {
    PutU32(out, 0x1234 + i);
    PutU32(out, 5 - i);
    PutU32(out, text + i);
  }
  PutBytes(out, "Hello");
  return out;
}

std::vector<StreamSpec> Manifests() {
  std::vector<StreamSpec> layouts;
  for (const uint16_t version : {5, 6, 7}) {
    StreamSpec layout;
    layout.Version = version;
    BuiltAsset rock = MakeAsset("Texture", "Rock", 0x10, 0x20);
    rock.Instance = Blob(DdsBody());
    rock.References = {{0x30, 0x40}, {0x10, 0x20}, {0x99, 0x98}};
    rock.SourceFileName = "art\\rock.tga";
    BuiltAsset hill = MakeAsset("W3DMesh", "Hill", 0x30, 0x40);
    hill.Relocation = {1, 2, 3, 4};
    hill.Import = {5, 6, 7, 8};
    BuiltAsset raw = MakeAsset("", "", 0x50, 0x60);
    raw.RawName = "NoColon\xE9";
    layout.Assets = {rock, hill, raw, MakeAsset("GameObject", "Ghost", 0x70, 0x80)};
    const std::string names("\x02patch.manifest\0\x01" "base.manifest\0", 30);
    layout.ReferencedManifestNames.assign(names.begin(), names.end());
    layouts.push_back(layout);
  }
  layouts.back().BigEndian = true;
  layouts.back().Linked = true;
  layouts.push_back(StreamSpec{});  // no assets
  return layouts;
}

void WriteSeed(const fs::path& folder, const std::string& name, const Bytes& bytes) {
  fs::create_directories(folder);
  velquin::test::WriteFileBytes(folder / name, bytes);
}

// XAS frames: channel count, then per channel frame four 32-bit words of start values and
// shifts and 60 bytes of 4-bit codes.
Bytes XasFrames(uint8_t channels, int frames) {
  Bytes out{channels};
  for (int f = 0; f < frames * channels; ++f)
    for (uint32_t i = 0; i < 76; ++i) out.push_back(static_cast<uint8_t>(i * 37 + f));
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: velquin_fuzz_seeds <corpus folder> <dictionary file>\n");
    return 2;
  }
  const fs::path corpus = argv[1];
  int n = 0;
  for (const StreamSpec& layout : Manifests()) {
    const Bytes manifest = velquin::test::BuildManifestBytes(layout);
    for (const char* harness : {"fuzz_open_manifest", "fuzz_asset_information"})
      WriteSeed(corpus / harness, "manifest" + std::to_string(n), manifest);
    ++n;
  }

  // Each converted type: no data, zeros, a blob of a DDS image, a blob with a cdata file.
  const fs::path extract = corpus / "fuzz_extract_sources";
  const fs::path assets = corpus / "fuzz_extract_assets";
  for (size_t type = 0; type < velquin::SourceAssetTypes.size(); ++type) {
    const std::string name(velquin::SourceAssetTypes[type]);
    velquin::fuzz::TExtractInput input;
    input.Type = static_cast<uint8_t>(type);
    WriteSeed(extract, name + "-empty", EncodeExtractInput(input));
    input.Instance = Bytes(64, 0);
    input.Relocation = Bytes(8, 0);
    WriteSeed(extract, name + "-zeros", EncodeExtractInput(input));
    input.Instance = Blob(DdsBody());
    WriteSeed(extract, name + "-blob", EncodeExtractInput(input));
    input.Instance = Bytes(16, 0);
    input.Cdata = Bytes(8, 0);
    PutU32(input.Cdata, 8);
    PutU32(input.Cdata, static_cast<uint32_t>(DdsBody().size()));
    const Bytes dds = DdsBody();
    input.Cdata.insert(input.Cdata.end(), dds.begin(), dds.end());
    WriteSeed(extract, name + "-cdata", EncodeExtractInput(input));
    if (name == "AudioFile") {
      // A PCM and a two-channel XAS sound in plain cdata files, and a streamed XAS one.
      using namespace velquin::test;
      velquin::fuzz::TExtractInput sound;
      sound.Type = static_cast<uint8_t>(type);
      sound.Instance = AudioFileInstance({.SampleCount = 256});
      sound.Cdata = PlainCdata(2, BigEndianPCM(Tone(440, 44100, 256, 1)));
      WriteSeed(extract, name + "-pcm", EncodeExtractInput(sound));
      sound.Instance = AudioFileInstance({.SampleCount = 256, .Channels = 2});
      sound.Cdata = PlainCdata(4, EncodeXas(Tone(440, 44100, 256, 2), 2));
      WriteSeed(extract, name + "-xas", EncodeExtractInput(sound));
      sound.Instance = AudioFileInstance({.SampleCount = 128, .HeaderDataSize = 8, .StreamedCodec = 4});
      sound.Cdata = StreamedBlock(128, EncodeXas(Tone(440, 44100, 128, 1), 1));
      WriteSeed(extract, name + "-streamed", EncodeExtractInput(sound));
    }
    if (name == "StringHashTable") {
      velquin::fuzz::TExtractInput table;
      table.Type = static_cast<uint8_t>(type);
      table.Instance = HashTable(false);
      WriteSeed(extract, name + "-table", EncodeExtractInput(table));
      table.TypeHash = velquin::kStringHashBinTypeHash;
      table.Instance = HashTable(true);
      WriteSeed(extract, name + "-bin", EncodeExtractInput(table));
    }
  }

  for (const uint8_t channels : {1, 2, 6}) {
    WriteSeed(corpus / "fuzz_xas_decoder", "xas" + std::to_string(channels), XasFrames(channels, 2));
    Bytes coded{channels};
    const Bytes frames = velquin::test::EncodeXas(velquin::test::Tone(440, 44100, 256, channels), channels);
    coded.insert(coded.end(), frames.begin(), frames.end());
    WriteSeed(corpus / "fuzz_xas_decoder", "tone" + std::to_string(channels), coded);
  }
  // DDS pictures: block formats and masked formats of several depths, a cube map.
  {
    using velquin::test::DdsSpec;
    using velquin::test::MakeDds;
    const fs::path dds = corpus / "fuzz_dds_decoder";
    int d = 0;
    for (const char* fourCC : {"DXT1", "DXT3", "DXT5"}) {
      DdsSpec layout;
      layout.FourCC = fourCC;
      layout.Width = 8, layout.Height = 4;
      layout.PixelBytes = std::string(fourCC) == "DXT1" ? 16 : 32;
      WriteSeed(dds, "dds" + std::to_string(d++), MakeDds(layout));
    }
    const struct {
      uint32_t Flags, Bits, R, G, B, A;
    } masks[] = {{0x41, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000}, {0x40, 24, 0xFF0000, 0xFF00, 0xFF, 0},
                 {0x41, 16, 0x7C00, 0x3E0, 0x1F, 0x8000},         {0x40, 16, 0xF800, 0x7E0, 0x1F, 0},
                 {0x20001, 16, 0xFF, 0, 0, 0xFF00},               {0x20000, 8, 0xFF, 0, 0, 0},
                 {0x2, 8, 0, 0, 0, 0xFF}};
    for (const auto& m : masks) {
      DdsSpec layout;
      layout.PixelFormatFlags = m.Flags;
      layout.FourCC = "";
      layout.RGBBitCount = m.Bits;
      layout.RBitMask = m.R, layout.GBitMask = m.G, layout.BBitMask = m.B, layout.ABitMask = m.A;
      layout.Width = 3, layout.Height = 2;
      layout.Flags = 0x100F;
      layout.PitchOrLinearSize = 3 * m.Bits / 8;
      layout.PixelBytes = 2 * layout.PitchOrLinearSize;
      WriteSeed(dds, "dds" + std::to_string(d++), MakeDds(layout));
    }
    DdsSpec cube;
    cube.Caps2 = 0xFE00;
    cube.PixelBytes = 16 * 6;
    WriteSeed(dds, "dds" + std::to_string(d++), MakeDds(cube));
  }

  // Sound files of the preview: WAV files as the program writes them and MP3 frames.
  {
    const fs::path sounds = corpus / "fuzz_sound_file_decoder";
    for (const uint32_t channels : {1u, 2u}) {
      const auto tone = velquin::test::Tone(440, 22050, 64, channels);
      Bytes wav = velquin::WAVHeader(channels, 22050, static_cast<uint32_t>(tone.size() * 2));
      for (const int16_t sample : tone) velquin::AppendU16(wav, static_cast<uint16_t>(sample));
      WriteSeed(sounds, "wav" + std::to_string(channels), wav);
    }
    WriteSeed(sounds, "mp3", velquin::test::SilentMP3(3));
  }

  // Extract Assets takes the same streams.
  fs::create_directories(assets);
  for (const auto& entry : fs::directory_iterator(extract))
    fs::copy_file(entry.path(), assets / entry.path().filename(), fs::copy_options::overwrite_existing);

  // Dictionary: the converted type names and the magic values of the formats.
  std::ofstream dict(argv[2], std::ios::binary);
  for (const std::string_view type : velquin::SourceAssetTypes) dict << '"' << type << ":\"\n";
  for (const char* word : {"DDS ", "DXT1", "DXT3", "DXT5", "RIFF", "WAVE", "fmt ", "data", "Xing", "\\xFF\\xFB", "Apt Data", ".manifest",
                           "cdata", "Texture:", "AudioFile:", "OnDemandTexture:"})
    dict << '"' << word << "\"\n";
  // Little-endian words: the hash-bin layout, the DDS header size, the manifest versions.
  for (const char* word : {"\\xEB\\xC3\\xFE\\xEB", "\\x7C\\x00\\x00\\x00", "\\x05\\x00", "\\x06\\x00", "\\x07\\x00",
                           "\\xFF\\xFF\\xFF\\xFF", "\\x00\\x00\\x00\\x80"})
    dict << '"' << word << "\"\n";
  return dict ? 0 : 1;
}
