// Writes the seed corpora of the fuzzing harnesses (one folder per harness, named like it) and
// their dictionary: streams built by the test builders, so the repository holds no binary file.
// The extraction seeds give every row of the dispatch table assets of each layout its converter
// tells apart, and the stand-in decoder (FuzzDecoder.cpp) each of its outcomes.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "DdsImage.h"
#include "ExtractSources.h"
#include "FuzzSupport.h"
#include "SoundBuilder.h"
#include "StringHashTable.h"
#include "StringHashTableInstance.h"
#include "W3DInstances.h"
#include "W3DMeshBuilder.h"
#include "audio/AudioFile.h"
#include "w3d/W3DAnimation.h"
#include "w3d/W3DContainer.h"
#include "w3d/W3DHierarchy.h"
#include "w3d/W3DMesh.h"

namespace {

namespace fs = std::filesystem;
using velquin::Bytes;
using velquin::fuzz::TExtractInput;
using namespace velquin::test;

std::vector<StreamSpec> Manifests() {
  std::vector<StreamSpec> layouts;
  for (const uint16_t version : {5, 6, 7}) {
    StreamSpec layout;
    layout.Version = version;
    BuiltAsset rock = MakeAsset("Texture", "Rock", 0x10, 0x20);
    rock.Instance = EmbedInBlob(MakeDds());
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
  WriteFileBytes(folder / name, bytes);
}

// XAS frames: channel count, then per channel frame four 32-bit words of start values and
// shifts and 60 bytes of 4-bit codes.
Bytes XasFrames(uint8_t channels, int frames) {
  Bytes out{channels};
  for (int f = 0; f < frames * channels; ++f)
    for (uint32_t i = 0; i < 76; ++i) out.push_back(static_cast<uint8_t>(i * 37 + f));
  return out;
}

// DDS pictures: block formats, masked formats of several depths, a cube map, a volume and one
// without mipmaps.
std::vector<Bytes> DdsImages() {
  std::vector<Bytes> images;
  for (const char* fourCC : {"DXT1", "DXT3", "DXT5"}) {
    DdsSpec layout;
    layout.FourCC = fourCC;
    layout.Width = 8, layout.Height = 4;
    layout.PixelBytes = std::string(fourCC) == "DXT1" ? 16 : 32;
    images.push_back(MakeDds(layout));
  }
  const struct {
    uint32_t Flags, Bits, R, G, B, A;
  } masks[] = {{0x41, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000}, {0x40, 24, 0xFF0000, 0xFF00, 0xFF, 0},
               {0x41, 16, 0x7C00, 0x3E0, 0x1F, 0x8000},         {0x40, 16, 0xF800, 0x7E0, 0x1F, 0},
               {0x20001, 16, 0xFF, 0, 0, 0xFF00},               {0x20000, 8, 0xFF, 0, 0, 0},
               {0x2, 8, 0, 0, 0, 0xFF},                         {0x40, 32, 0xFF0000, 0xFF00, 0xFF, 0}};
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
    images.push_back(MakeDds(layout));
  }
  DdsSpec cube;
  cube.Caps2 = 0xFE00;
  cube.PixelBytes = 16 * 6;
  images.push_back(MakeDds(cube));
  DdsSpec volume;
  volume.Caps2 = 0x200000;
  volume.Caps = 0x1000;  // and no mipmaps
  images.push_back(MakeDds(volume));
  return images;
}

uint8_t TypeIndex(std::string_view typeName) {
  for (size_t i = 0; i < velquin::SourceAssetTypes.size(); ++i)
    if (velquin::SourceAssetTypes[i] == typeName) return static_cast<uint8_t>(i);
  throw std::invalid_argument("no converted type " + std::string(typeName));
}

// An extraction input for an asset of the type `typeName`, the other fields as by default.
TExtractInput InputOf(std::string_view typeName) {
  TExtractInput input;
  input.Type = TypeIndex(typeName);
  return input;
}

// The extraction seeds: a name and an input each.
using TExtractSeeds = std::vector<std::pair<std::string, TExtractInput>>;

// Each converted type: no data, zeros, a blob of a DDS image, a blob with a cdata file.
void AddGenericSeeds(TExtractSeeds& seeds) {
  for (const std::string_view typeName : velquin::SourceAssetTypes) {
    const std::string name(typeName);
    TExtractInput input = InputOf(typeName);
    seeds.emplace_back(name + "-empty", input);
    input.Instance = Bytes(64, 0);
    input.Relocation = Bytes(8, 0);
    seeds.emplace_back(name + "-zeros", input);
    input.Instance = EmbedInBlob(MakeDds());
    seeds.emplace_back(name + "-blob", input);
    input.Instance = Bytes(16, 0);
    input.Cdata = Bytes(8, 0);
    const Bytes dds = MakeDds();
    PutU32(input.Cdata, 8);
    PutU32(input.Cdata, static_cast<uint32_t>(dds.size()));
    input.Cdata.insert(input.Cdata.end(), dds.begin(), dds.end());
    seeds.emplace_back(name + "-cdata", input);
  }
}

// Coded data whose last byte tells the stand-in decoder what to do (FuzzDecoder.cpp).
Bytes DecoderInput(uint8_t outcome, size_t size = 24) {
  Bytes data(size, 0x5A);
  data.back() = outcome;
  return data;
}

void AddSoundSeeds(TExtractSeeds& seeds) {
  using velquin::kAudioFileChannelAt36TypeHash;
  const auto sound = [&](const std::string& name, const SoundSpec& shape, const Bytes& cdata) {
    TExtractInput input = InputOf("AudioFile");
    input.TypeHash = shape.TypeHash;
    input.Instance = AudioFileInstance(shape);
    input.Cdata = cdata;
    seeds.emplace_back("AudioFile-" + name, input);
  };
  // PCM and XAS, plain and streamed in two blocks; the layout with the channel count at 36.
  sound("pcm", {.SampleCount = 256}, PlainCdata(2, BigEndianPCM(Tone(440, 44100, 256, 1))));
  Bytes blocks = StreamedBlock(100, BigEndianPCM(Tone(440, 22050, 100, 2)));
  Bytes more = StreamedBlock(60, BigEndianPCM(Tone(220, 22050, 60, 2)));
  blocks.insert(blocks.end(), more.begin(), more.end());
  sound("pcm-streamed", {.SampleCount = 160, .SampleRate = 22050, .Channels = 2, .HeaderDataSize = 8, .StreamedCodec = 2},
        blocks);
  sound("xas", {.SampleCount = 256, .Channels = 2}, PlainCdata(4, EncodeXas(Tone(440, 44100, 256, 2), 2)));
  blocks = StreamedBlock(128, EncodeXas(Tone(440, 44100, 128, 1), 1));
  more = StreamedBlock(200, EncodeXas(Tone(660, 44100, 200, 1), 1));
  blocks.insert(blocks.end(), more.begin(), more.end());
  sound("xas-streamed", {.SampleCount = 328, .HeaderDataSize = 8, .StreamedCodec = 4}, blocks);
  sound("xas-at36",
        {.SampleCount = 128, .Channels = 2, .TypeHash = kAudioFileChannelAt36TypeHash, .ChannelsAt28 = 7},
        PlainCdata(4, EncodeXas(Tone(440, 44100, 128, 2), 2)));
  // The subtitle name: the one derived from the ID (left out), and another one.
  sound("subtitle-own", {.SampleCount = 4, .SubtitleName = "DialogEvent:FuzzSubtitle"}, PlainCdata(2, Bytes(8, 1)));
  sound("subtitle-other", {.SampleCount = 4, .SubtitleName = "DialogEvent:Other\xE9"}, PlainCdata(2, Bytes(8, 1)));
  sound("no-samples", {.SampleCount = 0, .Channels = 0}, PlainCdata(2, {}));
  // EALayer3 sounds of each codec byte, plain and streamed, of 1, 2 and 6 channels, each outcome
  // of the decoder.
  int outcome = 0;
  for (const uint8_t codec : {5, 6, 7})
    for (const uint8_t channels : {1, 2, 6}) {
      const std::string shape = std::to_string(codec) + "-" + std::to_string(channels) + "ch";
      sound("ealayer3-" + shape, {.SampleCount = 64, .Channels = channels},
            PlainCdata(codec, DecoderInput(static_cast<uint8_t>(outcome++ % 6))));
      sound("ealayer3-streamed-" + shape,
            {.SampleCount = 64, .Channels = channels, .HeaderDataSize = 8, .StreamedCodec = codec},
            DecoderInput(static_cast<uint8_t>(outcome++ % 6)));
    }

  // MP3 pass-through, streamed and not, with and without a subtitle name.
  for (const uint8_t streamed : {0, 1}) {
    TExtractInput input = InputOf("AudioFileMP3Passthrough");
    input.Instance = MP3PassthroughInstance(streamed, streamed ? "DialogEvent:FuzzSubtitle" : "Other:Line");
    input.Cdata = SilentMP3(3);
    seeds.emplace_back("AudioFileMP3Passthrough-" + std::to_string(streamed), input);
  }

  // Music track containers: three tracks (file headers at 256, filler groups, a gap, 5 channels
  // in the middle), nine (file headers at 512), 26 (right behind the entries), an empty track and
  // none; the tracks end in the decoder's outcomes.
  const auto music = [&](const std::string& name, const Bytes& container) {
    TExtractInput input = InputOf("PathMusicTrack");
    input.Instance = {1, 2, 3, 4};
    input.Cdata = container;
    seeds.emplace_back("PathMusicTrack-" + name, input);
  };
  music("3", MusicContainer({{DecoderInput(0, 10), 4}, {DecoderInput(3, 7), 5, true}, {DecoderInput(1, 5), 4}}, 256, 2));
  std::vector<MusicTrackSpec> tracks;
  for (uint8_t i = 0; i < 9; ++i) tracks.push_back({DecoderInput(i % 6, 5 + i), static_cast<uint8_t>(i % 7), i % 2 == 1});
  music("9", MusicContainer(tracks, 512, 0));
  tracks.clear();
  for (uint8_t i = 0; i < 26; ++i) tracks.push_back({DecoderInput(0, 4), 2});
  music("26", MusicContainer(tracks, 768, 1));
  music("empty-track", MusicContainer({{DecoderInput(0, 4)}, {Bytes{}, 2, true}, {DecoderInput(0, 4)}}, 256, 1));
  Bytes none = MusicContainer({}, 256, 0);
  PutU32(none, 1);  // the first word that is no filler
  music("none", none);
}

void AddTextureSeeds(TExtractSeeds& seeds) {
  int n = 0;
  for (const Bytes& image : DdsImages()) {
    const std::string number = std::to_string(n++);
    TExtractInput texture = InputOf("Texture");
    texture.Instance = EmbedInBlob(image, n % 2 == 0 ? 12 : 20);
    seeds.emplace_back("Texture-" + number, texture);
    TExtractInput onDemand = InputOf("OnDemandTexture");
    onDemand.Instance = Bytes(16, 0);
    onDemand.Cdata = Bytes(32, 0xC3);
    PutU32(onDemand.Cdata, 8);
    PutU32(onDemand.Cdata, static_cast<uint32_t>(image.size()));
    onDemand.Cdata.insert(onDemand.Cdata.end(), image.begin(), image.end());
    seeds.emplace_back("OnDemandTexture-" + number, onDemand);
  }
}

void AddTableAndAptSeeds(TExtractSeeds& seeds) {
  // Both layouts of string hash tables, every named kind and one without a name; texts shared,
  // 8-bit and with characters that the XML text escapes.
  const std::vector<StringHashEntry> entries = {{0x1234, 5, 0}, {0x1235, 4, 1}, {0xFFFFFFFF, 3, 5}, {0, 0, 0}};
  const std::string texts = "Hello<&\xE9\"";
  TExtractInput table = InputOf("StringHashTable");
  table.Instance = StringHashTableInstance(false, 0, entries, texts);
  seeds.emplace_back("StringHashTable-plain", table);
  table.TypeHash = velquin::kStringHashBinTypeHash;
  for (const uint32_t kind : {0, 1, 2, 3, 9}) {
    table.Instance = StringHashTableInstance(true, kind, entries, texts);
    seeds.emplace_back("StringHashTable-bin" + std::to_string(kind), table);
  }

  // APT data with and without the suffix of its side file; the geometry's header holds its APT ID.
  const struct {
    const char* Type;
    const char* Suffix;
  } apts[] = {{"AptAptData", "_apt"}, {"AptConstData", "_const"}, {"AptDatData", "_dat"}, {"AptGeometryData", ""}};
  Bytes aptBody;
  PutBytes(aptBody, "Apt Data:7\x1A");
  aptBody.resize(64, 0x21);
  for (const auto& apt : apts) {
    TExtractInput input = InputOf(apt.Type);
    input.Instance = EmbedInBlob(aptBody, std::string(apt.Type) == "AptGeometryData" ? 16 : 12);
    seeds.emplace_back(std::string(apt.Type) + "-apt", input);
    input.NameSuffix = apt.Suffix;
    seeds.emplace_back(std::string(apt.Type) + "-suffix", input);
  }
}

void AddW3DModelSeeds(TExtractSeeds& seeds) {
  TExtractInput box = InputOf("W3DCollisionBox");
  box.Instance = CollisionBoxInstance({0, 0, 0.5f}, {0.5f, 1e-7f, 123456.0f}, 0);
  seeds.emplace_back("W3DCollisionBox-box", box);
  box.Instance = CollisionBoxInstance({-1, 2, -3}, {4, 5, 6}, 1);
  seeds.emplace_back("W3DCollisionBox-joypad", box);

  // Hierarchies of both pivot layouts, with a suffix that names its file.
  PivotSpec root;
  root.Name = "ROOTTRANSFORM";
  root.NameHash = 0x12345678;
  PivotSpec child;
  child.Name = "Bone\xE9<1>";
  child.NameHash = 0x9ABCDEF0;
  child.Parent = 0;
  child.Translation = {1, 2, 3};
  child.Rotation = {0, 0, 0.7071068f, 0.7071068f};
  TExtractInput hierarchy = InputOf("W3DHierarchy");
  hierarchy.TypeHash = velquin::kInlineNamesHierarchyTypeHash;
  hierarchy.Instance = HierarchyInstance({root, child}, true);
  seeds.emplace_back("W3DHierarchy-inline", hierarchy);
  hierarchy.NameSuffix = "_SKL";
  seeds.emplace_back("W3DHierarchy-suffix", hierarchy);
  hierarchy.NameSuffix.clear();
  hierarchy.TypeHash = 0x11111111;
  hierarchy.Instance = HierarchyInstance({root, child, child}, false);
  seeds.emplace_back("W3DHierarchy-hashes", hierarchy);

  // Containers binding a mesh and a collision box, their references counted from 0 and from 1.
  TExtractInput container = InputOf("W3DContainer");
  container.ReferenceCount = 3;
  container.OtherType = TypeIndex("W3DCollisionBox");
  container.Instance = ContainerInstance(1, {{"Cube", 1, 1}, {"Bounds\xE9", 0, 2}, {"Self", 2, 0}});
  seeds.emplace_back("W3DContainer-from0", container);
  container.TypeHash = velquin::kReferencesFromOneContainerTypeHash;
  container.OtherType = TypeIndex("W3DMesh");
  container.Instance = ContainerInstance(2, {{"Cube", 1, 2}, {"Bounds", 0, 3}});
  container.NameSuffix = "_skn";
  seeds.emplace_back("W3DContainer-from1", container);
  // N sub-objects that all name one mesh of a 64 KiB name: output N × 64 KiB from N × 16 bytes
  // of data, at a size far inside the fuzzing limits.
  container = InputOf("W3DContainer");
  container.OtherType = TypeIndex("W3DMesh");
  container.OtherNameLength = 0xFFFF;
  container.OtherNameByte = 'n';
  container.Instance = ContainerInstance(1, std::vector<SubObjectSpec>(32, {"", 0, 1}));
  seeds.emplace_back("W3DContainer-long-names", container);
  // Sub-objects whose names all span the whole data: refused once the names outgrow it.
  container = InputOf("W3DContainer");
  container.Instance = ContainerInstance(0, std::vector<SubObjectSpec>(20, {"x", 0, 0}));
  for (uint32_t i = 0; i < 20; ++i) {
    SetU32(container.Instance, 16 + 16 * i + 4, static_cast<uint32_t>(container.Instance.size()));
    SetU32(container.Instance, 16 + 16 * i + 8, 0);
  }
  seeds.emplace_back("W3DContainer-names-outgrow-data", container);
}

void AddAnimationSeeds(TExtractSeeds& seeds) {
  // Key lists: a scalar with a gap to fill, quaternions that take the shorter way round and equal
  // ones, a single key held over all frames, visibility.
  const ChannelSpec scalar{.Type = 0, .KeyFrames = {0, 5, 6, 10}, .KeyValues = {0, 1, -2, 3.5f}};
  const ChannelSpec turn{.Type = 3,
                         .VectorLength = 4,
                         .Pivot = 1,
                         .KeyFrames = {0, 4, 8, 10},
                         .KeyValues = {0, 0, 0, 1, 0, 0, 0.7071068f, 0.7071068f, 0, 0, -1, 0, 0, 0, -1, 0}};
  const ChannelSpec held{.Type = 2, .KeyFrames = {3}, .KeyValues = {7}};
  const ChannelSpec visible{.Type = 4, .KeyFrames = {0, 10}, .KeyValues = {0, 1}};
  // Deltas of 4 and 8 bits (two blocks each), scalar and quaternion; visibility clamped both ways.
  const auto blocks = [](int count, int recordSize, int seed) {
    Bytes out;
    for (int k = 0; k < count * recordSize; ++k) out.push_back(static_cast<uint8_t>(k % recordSize == 0 ? 8 + k : seed * k));
    return out;
  };
  const ChannelSpec hop{.Delta = true, .Type = 2, .Scale = 0.05f, .Initial = {0.5f}, .Bits = 4, .Blocks = blocks(2, 9, 0x11)};
  const ChannelSpec spin{.Delta = true,
                         .Type = 3,
                         .VectorLength = 4,
                         .Pivot = 2,
                         .Scale = 0.1f,
                         .Initial = {0, 0, 0, 1},
                         .Bits = 8,
                         .Blocks = blocks(2 * 4, 17, 7)};
  ChannelSpec blink = hop;
  blink.Type = 4;
  blink.Scale = 20;
  blink.Blocks = {255, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 255, 0x99, 0x99, 0x99, 0x99, 0x99, 0x99, 0x99, 0x99};
  ChannelSpec noInitial = hop;
  noInitial.Initial.clear();

  TExtractInput animation = InputOf("W3DAnimation");
  animation.OtherType = TypeIndex("W3DHierarchy");
  animation.Instance = AnimationInstance(1, 11, 30, {scalar, turn, held, visible});
  seeds.emplace_back("W3DAnimation-keys", animation);
  animation.Instance = AnimationInstance(1, 20, 15, {hop, spin, blink, noInitial});
  seeds.emplace_back("W3DAnimation-deltas", animation);
  animation.TypeHash = velquin::kHierarchyFromOneAnimationTypeHash;
  animation.Instance = AnimationInstance(2, 1, 30, {scalar, spin});
  seeds.emplace_back("W3DAnimation-one-frame", animation);
  animation.Instance = AnimationInstance(1, 0, 30, {turn, hop});
  seeds.emplace_back("W3DAnimation-no-frames", animation);
  // A key held over 60,000 frames (a declaration of megabytes), and over more frames than any
  // animation has.
  animation.TypeHash = 0;
  animation.Instance = AnimationInstance(1, 60000, 30, {held});
  seeds.emplace_back("W3DAnimation-long", animation);
  animation.Instance = AnimationInstance(1, 6000000, 30, {held});
  seeds.emplace_back("W3DAnimation-too-many-frames", animation);
  // Deltas that end in a quaternion of four zeros, and in a value beyond single precision.
  ChannelSpec still = spin;
  still.Initial = {0, 0, 0, 0};
  still.Scale = 0;
  animation.Instance = AnimationInstance(1, 3, 30, {still});
  seeds.emplace_back("W3DAnimation-zero-quaternion", animation);
  ChannelSpec far = hop;
  far.Scale = 3e38f;
  far.Initial = {3e38f};
  far.Blocks.assign(far.Blocks.size(), 0x77);
  animation.Instance = AnimationInstance(1, 3, 30, {far});
  seeds.emplace_back("W3DAnimation-overflow", animation);
}

// A mesh of every vertex element, triangles, a constant of each type and one of none, and a tree
// of a branch and a leaf; its declaration as records or as text.
MeshSpec FullMesh(bool textDeclaration, uint32_t textureReference) {
  MeshSpec shape;
  shape.GeometryType = 1;
  shape.Hidden = 1, shape.CastShadow = 1, shape.SortLevel = 2, shape.GeometryPickable = 1;
  shape.TechniqueIndex = 1;
  for (int i = 0; i < 3; ++i) shape.BoxMin[i] = -1.5f, shape.BoxMax[i] = 1.5f, shape.Center[i] = 0.25f;
  shape.Radius = 2.6f;
  shape.VerticesCount = 4;
  shape.VerticesSize = 72;
  for (uint32_t v = 0; v < shape.VerticesCount; ++v) {
    for (const float f : {float(v), v * 0.5f, -1.0f, 0.0f, 1.0f, 0.0f, v * 0.25f, 1 - v * 0.25f}) PutF32(shape.VertexBytes, f);
    shape.VertexBytes.insert(shape.VertexBytes.end(), {uint8_t(10 * v), 128, 255, uint8_t(64 + v)});  // colour
    shape.VertexBytes.insert(shape.VertexBytes.end(), {uint8_t(v % 2), 1, 0, 0});  // bone indexes
    if (textDeclaration) {
      shape.VertexBytes.insert(shape.VertexBytes.end(), {200, 55, 0, 0, 0, 0, 0, 0});
    } else {
      PutF32(shape.VertexBytes, 0.75f);
      PutF32(shape.VertexBytes, 0.25f);
    }
    for (const float f : {1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f}) PutF32(shape.VertexBytes, f);  // tangent, binormal
  }
  if (textDeclaration)
    shape.DeclarationText = "p:0:f n:c:f t:18:f c:20:c i:24:u w:28:u g:30:f b:3C:f e:0:0";
  else
    shape.Elements = {{0, 0}, {12, 3}, {24, 5}, {32, 10}, {36, 2}, {40, 1}, {48, 6}, {60, 7}};
  shape.BoneNumbers = {10, 11};
  shape.Triangles = {{{0, 1, 2}, {0, 0, 1}, 0.5f}, {{0, 2, 3}, {0, 0, -1}, -0.5f}};
  shape.ShaderName = "Skin\xE9.fx";
  shape.TechniqueName = "Default";
  shape.Constants = {{velquin::kConstantFloat, "DiffuseColor", 0, {1.0f, 0.5f, 0.25f}},
                     {velquin::kConstantTexture, "DiffuseTexture", textureReference, {}},
                     {velquin::kConstantBool, "AlphaTest", 2, {}},
                     {velquin::kConstantInt, "Count", 0xFFFFFFFF, {}},
                     {0x01020304, "Unknown", 5, {}}};
  shape.HasTree = true;
  shape.PolyIndices = {0, 1};
  shape.Nodes = {{{-1, -2, -3}, {1, 2, 3}, std::pair{1u, 2u}, std::nullopt},
                 {{-1, -2, -3}, {0, 0, 0}, std::nullopt, std::pair{0u, 2u}},
                 {{0, 0, 0}, {1, 2, 3}, std::nullopt, std::nullopt}};
  return shape;
}

void AddMeshSeeds(TExtractSeeds& seeds) {
  const struct {
    const char* Name;
    uint32_t TypeHash;
  } variants[] = {{"records", velquin::kMeshRecordsTypeHash},
                  {"records2", velquin::kMeshRecordsTypeHash2},
                  {"text", velquin::kMeshTextTypeHash}};
  for (const auto& variant : variants)
    for (const bool text : {false, true}) {
      TExtractInput mesh = InputOf("W3DMesh");
      mesh.TypeHash = variant.TypeHash;
      // The texture reference names the second asset, counted from 1 in the text variant.
      const bool fromOne = variant.TypeHash == velquin::kMeshTextTypeHash;
      mesh.Instance = BuildMesh(FullMesh(text, fromOne ? 2 : 1)).Data;
      seeds.emplace_back(std::string("W3DMesh-") + variant.Name + (text ? "-text-declaration" : "-record-declaration"), mesh);
    }
  // A bone index beyond the bone numbers.
  MeshSpec fewBones = FullMesh(false, 1);
  fewBones.BoneNumbers = {10};
  TExtractInput bones = InputOf("W3DMesh");
  bones.TypeHash = velquin::kMeshRecordsTypeHash;
  bones.Instance = BuildMesh(fewBones).Data;
  seeds.emplace_back("W3DMesh-bone-outside", bones);
  // No vertices: any TypeHash reads; an unknown one with vertices is refused. Each geometry type.
  for (const uint32_t geometry : {0u, 2u, 3u}) {
    MeshSpec shape = FullMesh(false, 1);
    shape.GeometryType = geometry;
    shape.VerticesCount = geometry == 0 ? 0 : 1;
    shape.HasTree = geometry == 2;
    TExtractInput mesh = InputOf("W3DMesh");
    mesh.TypeHash = geometry == 3 ? 0x77777777 : velquin::kMeshRecordsTypeHash;
    mesh.Instance = BuildMesh(shape).Data;
    seeds.emplace_back("W3DMesh-geometry" + std::to_string(geometry), mesh);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: velquin_fuzz_seeds <corpus folder> <dictionary file>\n");
    return 2;
  }
  const fs::path corpus = argv[1];
  fs::remove_all(corpus);  // seeds of an earlier input form would mislead
  int n = 0;
  for (const StreamSpec& layout : Manifests()) {
    const Bytes manifest = BuildManifestBytes(layout);
    for (const char* harness : {"fuzz_open_manifest", "fuzz_asset_information"})
      WriteSeed(corpus / harness, "manifest" + std::to_string(n), manifest);
    ++n;
  }

  TExtractSeeds seeds;
  AddGenericSeeds(seeds);
  AddSoundSeeds(seeds);
  AddTextureSeeds(seeds);
  AddTableAndAptSeeds(seeds);
  AddW3DModelSeeds(seeds);
  AddAnimationSeeds(seeds);
  AddMeshSeeds(seeds);
  // Extract Assets takes the same streams; the manifests of some of them open as they are.
  for (const auto& [name, input] : seeds) {
    const Bytes bytes = EncodeExtractInput(input);
    for (const char* harness : {"fuzz_extract_sources", "fuzz_extract_assets"}) WriteSeed(corpus / harness, name, bytes);
    if (name.ends_with("-from0") || name.ends_with("-keys") || name.ends_with("-pcm"))
      for (const char* harness : {"fuzz_open_manifest", "fuzz_asset_information"})
        WriteSeed(corpus / harness, name, BuildManifestBytes(velquin::fuzz::ExtractStream(input)));
  }

  for (const uint8_t channels : {1, 2, 6}) {
    WriteSeed(corpus / "fuzz_xas_decoder", "xas" + std::to_string(channels), XasFrames(channels, 2));
    Bytes coded{channels};
    const Bytes frames = EncodeXas(Tone(440, 44100, 256, channels), channels);
    coded.insert(coded.end(), frames.begin(), frames.end());
    WriteSeed(corpus / "fuzz_xas_decoder", "tone" + std::to_string(channels), coded);
  }
  int d = 0;
  for (const Bytes& image : DdsImages()) WriteSeed(corpus / "fuzz_dds_decoder", "dds" + std::to_string(d++), image);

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

  // Dictionary: the converted type names, the magic values of the formats, the vertex
  // declaration's letters and the type hashes that choose between layouts.
  std::ofstream dict(argv[2], std::ios::binary);
  for (const std::string_view type : velquin::SourceAssetTypes) dict << '"' << type << ":\"\n";
  for (const char* word : {"DDS ", "DXT1", "DXT3", "DXT5", "RIFF", "WAVE", "fmt ", "data", "Xing", "\\xFF\\xFB",
                           "Apt Data", ".manifest", "cdata", "Texture:", "AudioFile:", "OnDemandTexture:", "p:0:f ",
                           "n:c:f ", "i:24:u ", "w:28:u ", "DialogEvent:", "Subtitle", "_skn", "_skl", "_apt",
                           "_const", "_dat"})
    dict << '"' << word << "\"\n";
  const auto hexWord = [&](uint32_t value) {
    char text[24];
    std::snprintf(text, sizeof text, "\"\\x%02X\\x%02X\\x%02X\\x%02X\"\n", value & 0xFF, (value >> 8) & 0xFF,
                  (value >> 16) & 0xFF, value >> 24);
    dict << text;
  };
  for (const uint32_t value :
       {velquin::kStringHashBinTypeHash, 124u, velquin::kMeshRecordsTypeHash, velquin::kMeshRecordsTypeHash2,
        velquin::kMeshTextTypeHash, velquin::kConstantBool, velquin::kConstantFloat, velquin::kConstantInt,
        velquin::kConstantTexture, velquin::kDeltaCompressedChannelKind, velquin::kHierarchyFromOneAnimationTypeHash,
        velquin::kReferencesFromOneContainerTypeHash, velquin::kInlineNamesHierarchyTypeHash,
        velquin::kAudioFileChannelAt36TypeHash, 0xFFFFFFFFu, 0x80000000u})
    hexWord(value);
  // Little-endian 16-bit words: the manifest versions.
  for (const char* word : {"\\x05\\x00", "\\x06\\x00", "\\x07\\x00"}) dict << '"' << word << "\"\n";
  return dict ? 0 : 1;
}
