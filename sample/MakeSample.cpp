// Writes the sample stream that the README's run command opens: a small version-7 stream with a
// texture, an on-demand texture, a small W3D model and assets that reference one another.
#include <cstdio>
#include <filesystem>

#include "DdsImage.h"
#include "SoundBuilder.h"
#include "StreamBuilder.h"
#include "W3DInstances.h"
#include "W3DMeshBuilder.h"
#include "w3d/W3DMesh.h"

namespace {

using velquin::Bytes;
using namespace velquin::test;
using velquin::TAssetReference;

// A DDS file: magic, the 124-byte header with the given pixel format block, then the pixels.
Bytes Dds(uint32_t width, uint32_t height, bool compressed, const Bytes& pixels) {
  Bytes dds;
  PutBytes(dds, "DDS ");
  const uint32_t flags = 0x1 | 0x2 | 0x4 | 0x1000 | (compressed ? 0x80000 : 0x8);
  for (uint32_t v : {124u, flags, height, width, compressed ? static_cast<uint32_t>(pixels.size()) : width * 4, 0u, 1u})
    PutU32(dds, v);
  for (int i = 0; i < 11; ++i) PutU32(dds, 0);
  PutU32(dds, 32);  // pixel format block
  if (compressed) {
    PutU32(dds, 0x4);  // DDPF_FOURCC
    PutBytes(dds, "DXT1");
    for (int i = 0; i < 5; ++i) PutU32(dds, 0);
  } else {
    PutU32(dds, 0x41);  // DDPF_RGB | DDPF_ALPHAPIXELS
    PutU32(dds, 0);
    for (uint32_t v : {32u, 0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0xFF000000u}) PutU32(dds, v);
  }
  PutU32(dds, 0x1000);  // caps: texture, no mipmaps
  for (int i = 0; i < 4; ++i) PutU32(dds, 0);
  dds.insert(dds.end(), pixels.begin(), pixels.end());
  return dds;
}

Bytes GradientPixels(uint32_t size) {
  Bytes pixels;
  for (uint32_t y = 0; y < size; ++y)
    for (uint32_t x = 0; x < size; ++x) {
      pixels.push_back(static_cast<uint8_t>(x * 255 / (size - 1)));          // blue
      pixels.push_back(static_cast<uint8_t>(y * 255 / (size - 1)));          // green
      pixels.push_back(static_cast<uint8_t>(255 - x * 255 / (size - 1)));    // red
      pixels.push_back(static_cast<uint8_t>((x + y) % 32 < 16 ? 255 : 128)); // alpha stripes
    }
  return pixels;
}

// DXT1 blocks of one colour each, in a checkerboard of two colours.
Bytes CheckerBlocks(uint32_t size) {
  Bytes blocks;
  for (uint32_t by = 0; by < size / 4; ++by)
    for (uint32_t bx = 0; bx < size / 4; ++bx) {
      const uint16_t colour = ((bx / 2 + by / 2) % 2) ? 0xF800 : 0x07FF;
      blocks.push_back(static_cast<uint8_t>(colour));
      blocks.push_back(static_cast<uint8_t>(colour >> 8));
      blocks.push_back(0);
      blocks.push_back(0);
      for (int i = 0; i < 4; ++i) blocks.push_back(0);
    }
  return blocks;
}

// The cube "SampleBox_Cube" of the sample model: 1 unit wide around its pivot, so it fills the
// model's collision box; four vertices per face with the face normal and texture coordinates,
// two triangles per face, one leaf holding all twelve in its bounding-box tree, and the sample
// gradient as its texture.
BuiltAsset SampleCubeMesh(const BuiltAsset& texture) {
  MeshSpec shape;
  for (int i = 0; i < 3; ++i) shape.BoxMin[i] = -0.5f, shape.BoxMax[i] = 0.5f;
  shape.Radius = 0.8660254f;
  shape.VerticesSize = 32;
  shape.Elements = {{0, 0}, {12, 3}, {24, 5}};  // POSITION, NORMAL, TEXCOORD
  const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
  for (int axis = 0; axis < 3; ++axis)
    for (const float side : {1.0f, -1.0f}) {
      const uint32_t first = shape.VerticesCount;
      for (const auto& corner : corners) {
        float position[3], normal[3] = {0, 0, 0};
        position[axis] = side / 2;
        position[(axis + 1) % 3] = corner[0] * side / 2;
        position[(axis + 2) % 3] = corner[1] / 2;
        normal[axis] = side;
        for (const float v : position) PutF32(shape.VertexBytes, v);
        for (const float v : normal) PutF32(shape.VertexBytes, v);
        PutF32(shape.VertexBytes, (corner[0] + 1) / 2);
        PutF32(shape.VertexBytes, (1 - corner[1]) / 2);
        ++shape.VerticesCount;
      }
      float faceNormal[3] = {0, 0, 0};
      faceNormal[axis] = side;
      for (const auto& indexes : {std::vector<uint32_t>{first, first + 1, first + 2},
                                  std::vector<uint32_t>{first, first + 2, first + 3}})
        shape.Triangles.push_back({indexes, {faceNormal[0], faceNormal[1], faceNormal[2]}, 0.5f});
    }
  shape.ShaderName = "DefaultW3D.fx";
  shape.TechniqueName = "Default";
  shape.Constants = {{velquin::kConstantTexture, "Texture_0", 0, {}},
                    {velquin::kConstantFloat, "ColorDiffuse", 0, {1, 1, 1}},
                    {velquin::kConstantBool, "AlphaTestEnable", 0, {}}};
  shape.HasTree = true;
  for (uint32_t t = 0; t < shape.Triangles.size(); ++t) shape.PolyIndices.push_back(t);
  shape.Nodes = {{{-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, std::nullopt, std::pair{0u, 12u}}};

  auto mesh = MakeAsset("W3DMesh", "SampleBox_Cube", 0x2E0F1B44, 0x6C0B1E01);
  mesh.TypeHash = velquin::kMeshRecordsTypeHash;
  mesh.Instance = BuildMesh(shape).Data;
  mesh.References = {{texture.TypeId, texture.InstanceId}};
  mesh.SourceFileName = "art\\w3d\\SampleBox_Cube.w3x";
  return mesh;
}

// A small box model: a skeleton of two pivots, its container binding the mesh "SampleBox_Cube"
// (added with the meshes) and a collision box to them, and a short animation of the skeleton.
void AddW3DSampleAssets(std::vector<BuiltAsset>& assets) {
  constexpr uint32_t kMeshType = 0x2E0F1B44, kHierarchyType = 0x2E0F1B45, kContainerType = 0x2E0F1B46,
                     kAnimationType = 0x2E0F1B47, kBoxType = 0x2E0F1B48;
  constexpr TAssetReference kCube{kMeshType, 0x6C0B1E01}, kSkeleton{kHierarchyType, 0x6C0B1E02},
      kBounds{kBoxType, 0x6C0B1E05};

  PivotSpec root;
  root.Name = "ROOTTRANSFORM";
  PivotSpec cube;
  cube.Name = "Cube";
  cube.Parent = 0;
  cube.Translation = {0, 0, 0.5f};
  auto skeleton = MakeAsset("W3DHierarchy", "SampleBox_skl", kSkeleton.TypeId, kSkeleton.InstanceId);
  skeleton.TypeHash = 0x3BC26A7A;  // pivots with inline names
  skeleton.Instance = HierarchyInstance({root, cube}, true);
  skeleton.SourceFileName = "art\\w3d\\SampleBox_skl.w3x";

  auto bounds = MakeAsset("W3DCollisionBox", "SampleBox_Bounds", kBounds.TypeId, kBounds.InstanceId);
  bounds.Instance = CollisionBoxInstance({0, 0, 0.5f}, {0.5f, 0.5f, 0.5f}, 0);
  bounds.SourceFileName = "art\\w3d\\SampleBox_Bounds.w3x";

  auto container = MakeAsset("W3DContainer", "SampleBox_skn", kContainerType, 0x6C0B1E03);
  container.References = {kSkeleton, kCube, kBounds};
  container.Instance = ContainerInstance(0, {{"Cube", 1, 1}, {"Bounds", 0, 2}});
  container.SourceFileName = "art\\w3d\\SampleBox_skn.w3x";

  // A half turn about Z as keys, and a small hop of the cube as 4-bit deltas.
  ChannelSpec turn;
  turn.Type = 3;
  turn.VectorLength = 4;
  turn.Pivot = 1;
  turn.KeyFrames = {0, 15, 30};
  turn.KeyValues = {0, 0, 0, 1, 0, 0, 0.7071068f, 0.7071068f, 0, 0, 1, 0};
  ChannelSpec hop;
  hop.Delta = true;
  hop.Type = 2;
  hop.Pivot = 1;
  hop.Scale = 0.05f;
  hop.Initial = {0.5f};
  hop.Bits = 4;
  // Up for 16 frames, down for the rest: one block of 4-bit deltas each (+1 or -1 at every position).
  for (const uint8_t steps : {0x11, 0xFF}) {
    hop.Blocks.push_back(8);
    hop.Blocks.insert(hop.Blocks.end(), 8, steps);
  }
  auto spin = MakeAsset("W3DAnimation", "SampleBox_skl.Spin", kAnimationType, 0x6C0B1E04);
  spin.References = {kSkeleton};
  spin.Instance = AnimationInstance(0, 31, 30, {turn, hop});
  spin.SourceFileName = "art\\w3d\\SampleBox_skl.Spin.w3x";

  assets.insert(assets.end(), {skeleton, bounds, container, spin});
}

// The texture preview's sample: a DXT5 texture whose alpha rises from 0 at the left edge to
// 255 at the right over a colour ramp, so the background shows through by degrees.
void AddTexturePreviewSamples(std::vector<BuiltAsset>& assets) {
  constexpr uint32_t width = 256, height = 128;
  const auto rgb565 = [](uint32_t r, uint32_t g, uint32_t b) { return uint16_t((r >> 3) << 11 | (g >> 2) << 5 | b >> 3); };
  const auto put16 = [](Bytes& out, uint16_t v) { out.insert(out.end(), {uint8_t(v), uint8_t(v >> 8)}); };
  Bytes blocks;
  for (uint32_t by = 0; by < height / 4; ++by)
    for (uint32_t bx = 0; bx < width / 4; ++bx) {
      // Alpha: eight-value block from the left pixel's alpha (alpha1) to the right one's
      // (alpha0); the four columns take codes 1, 6, 3, 0 (about 0, 1/3, 2/3, 1 of the way).
      const auto alphaAt = [](uint32_t x) { return uint8_t(x * 255 / (width - 1)); };
      const uint8_t left = alphaAt(bx * 4), right = alphaAt(bx * 4 + 3);
      blocks.insert(blocks.end(), {right, left});
      constexpr uint8_t columnCodes[] = {1, 6, 3, 0};
      uint64_t indices = 0;
      for (uint32_t i = 0; i < 16; ++i) indices |= uint64_t(columnCodes[i % 4]) << (3 * i);
      for (int k = 0; k < 6; ++k) blocks.push_back(uint8_t(indices >> (8 * k)));
      // Colour: red to blue across, green down; the columns run from colour0 to colour1.
      const uint32_t g = by * 255 / (height / 4 - 1);
      const auto red = [](uint32_t x) { return 255 - x * 255 / (width - 1); };
      put16(blocks, rgb565(red(bx * 4), g, 255 - red(bx * 4)));
      put16(blocks, rgb565(red(bx * 4 + 3), g, 255 - red(bx * 4 + 3)));
      for (int row = 0; row < 4; ++row) blocks.push_back(0 | 2 << 2 | 3 << 4 | 1 << 6);
    }
  DdsSpec layout;
  layout.Width = width, layout.Height = height;
  layout.FourCC = "DXT5";
  layout.Caps = 0x1000;  // no mipmaps
  layout.PitchOrLinearSize = static_cast<uint32_t>(blocks.size());
  layout.Pixels = blocks;

  auto texture = MakeAsset("Texture", "SampleAlphaGradient", 0x21E8AC34, 0x5D3A2F20);
  texture.Instance = EmbedInBlob(MakeDds(layout));
  texture.SourceFileName = "art\\textures\\SampleAlphaGradient.tga";
  assets.push_back(texture);
}

// Two sounds to press play on: a second of an XAS chord and half a second of a PCM beep.
void AddSoundSamples(std::vector<BuiltAsset>& assets) {
  constexpr uint32_t kAudioFileType = 0x166B084D, kRate = 22050;
  std::vector<int16_t> chord = Tone(440, kRate, kRate, 2, 6000);
  const std::vector<int16_t> fifth = Tone(660, kRate, kRate, 2, 4000);
  for (size_t i = 0; i < chord.size(); ++i) chord[i] = static_cast<int16_t>(chord[i] + fifth[i]);
  auto xas = MakeAsset("AudioFile", "SampleChord", kAudioFileType, 0x5A5A0001);
  xas.TypeHash = 0x0C3D4E5F;
  xas.InstanceHash = 0x33333333;
  xas.Instance = AudioFileInstance({.SampleCount = kRate, .SampleRate = kRate, .Channels = 2,
                                    .SubtitleName = "DialogEvent:SampleChordSubtitle"});
  xas.Cdata = PlainCdata(4, EncodeXas(chord, 2));
  xas.SourceFileName = "audio\\SampleChord.wav";

  auto pcm = MakeAsset("AudioFile", "SampleBeep", kAudioFileType, 0x5A5A0002);
  pcm.TypeHash = 0x0C3D4E5F;
  pcm.InstanceHash = 0x44444444;
  pcm.Instance = AudioFileInstance({.SampleCount = kRate / 2, .SampleRate = kRate, .Channels = 1});
  pcm.Cdata = PlainCdata(2, BigEndianPCM(Tone(880, kRate, kRate / 2, 1, 8000)));
  pcm.SourceFileName = "audio\\SampleBeep.wav";
  assets.push_back(std::move(xas));
  assets.push_back(std::move(pcm));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: velquin_make_sample <manifest to write>\n");
    return 2;
  }
  StreamSpec layout;
  layout.Version = 7;
  layout.StreamChecksum = 0x5A17C0DE;
  layout.AllTypesHash = 0x7E57AB1E;
  const std::string referenced("\x02" "base.manifest\0\x01" "shared.manifest\0", 32);
  layout.ReferencedManifestNames.assign(referenced.begin(), referenced.end());

  auto texture = MakeAsset("Texture", "SampleGradient", 0x21E8AC34, 0x5D3A2F10);
  texture.TypeHash = 0x0A1B2C3D;
  texture.InstanceHash = 0x11111111;
  const Bytes gradient = Dds(64, 64, false, GradientPixels(64));
  PutU32(texture.Instance, 0);
  PutU32(texture.Instance, 12);
  PutU32(texture.Instance, static_cast<uint32_t>(gradient.size()));
  texture.Instance.insert(texture.Instance.end(), gradient.begin(), gradient.end());
  texture.Relocation = Bytes(8, 0);
  texture.SourceFileName = "art\\textures\\SampleGradient.tga";

  auto onDemand = MakeAsset("OnDemandTexture", "SampleChecker", 0x3C7F9D21, 0x6E4B1A02);
  onDemand.TypeHash = 0x0B2C3D4E;
  onDemand.InstanceHash = 0x22222222;
  onDemand.Instance = Bytes(16, 0);
  Bytes cdata(32, 0);
  const Bytes checker = Dds(64, 64, true, CheckerBlocks(64));
  PutU32(cdata, 8);
  PutU32(cdata, static_cast<uint32_t>(checker.size()));
  cdata.insert(cdata.end(), checker.begin(), checker.end());
  onDemand.Cdata = cdata;
  onDemand.SourceFileName = "art\\textures\\SampleChecker.dds";

  auto object = MakeAsset("GameObject", "SampleUnit", 0x4F11C0B3, 0x7A5C2B13);
  object.Instance = Bytes(64, 0x2A);
  object.References = {{texture.TypeId, texture.InstanceId}, {onDemand.TypeId, onDemand.InstanceId},
                       {0x4F11C0B3, 0xDEADBEEF}};
  object.SourceFileName = "data\\ini\\SampleUnit.xml";
  object.IsTokenized = 1;

  auto external = MakeAsset("GameObject", "ExternalUnit", 0x4F11C0B3, 0x7A5C2B14);
  external.SourceFileName = "data\\ini\\ExternalUnit.xml";

  layout.Assets = {texture, onDemand, object, external};
  layout.Assets.push_back(SampleCubeMesh(texture));
  AddW3DSampleAssets(layout.Assets);
  AddTexturePreviewSamples(layout.Assets);
  AddSoundSamples(layout.Assets);
  WriteStream(argv[1], layout);
  return 0;
}
