// The texture preview on 2048 x 2048 pictures: decoding a DXT5 and an A8R8G8B8 image against
// the floor of copying the 16 MiB of pixels they produce, and the whole load of the window
// (read from the ".bin" file, decode, hand to the picture, rewrite the preview file), which must
// stay under one frame of a 60 Hz display (16.7 ms).
#include <benchmark/benchmark.h>

#include <QApplication>

#include <cstring>
#include <memory>
#include <vector>

#include "BaseAsset.h"
#include "ConverterFiles.h"
#include "DdsImage.h"
#include "StreamBuilder.h"
#include "TempDir.h"
#include "Unit_Velquin.h"
#include "texture/DdsDecoder.h"

namespace velquin {
namespace {

namespace fs = std::filesystem;

constexpr uint32_t kSide = 2048;
constexpr size_t kPixelBytes = size_t(kSide) * kSide * 4;

// Pseudo-random bytes: every DXT5 block and every pixel differs.
Bytes Noise(size_t count) {
  Bytes bytes(count);
  uint32_t seed = 2048;
  for (uint8_t& b : bytes) b = static_cast<uint8_t>((seed = seed * 1664525u + 1013904223u) >> 24);
  return bytes;
}

const Bytes& Dxt5Dds() {
  static const Bytes dds = [] {
    test::DdsSpec layout;
    layout.Width = layout.Height = kSide;
    layout.FourCC = "DXT5";
    layout.Pixels = Noise(kPixelBytes / 4);
    return test::MakeDds(layout);
  }();
  return dds;
}

const Bytes& ArgbDds() {
  static const Bytes dds = [] {
    test::DdsSpec layout;
    layout.Width = layout.Height = kSide;
    layout.PixelFormatFlags = 0x41;
    layout.FourCC = "";
    layout.RGBBitCount = 32;
    layout.RBitMask = 0xFF0000, layout.GBitMask = 0xFF00, layout.BBitMask = 0xFF, layout.ABitMask = 0xFF000000;
    layout.Pixels = Noise(kPixelBytes);
    return test::MakeDds(layout);
  }();
  return dds;
}

void PerMebibyteOfPixels(benchmark::State& state) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kPixelBytes));
}

void BM_FloorCopy16MiB(benchmark::State& state) {
  const Bytes source = Noise(kPixelBytes);
  Bytes target(kPixelBytes);
  for (auto _ : state) {
    std::memcpy(target.data(), source.data(), kPixelBytes);
    benchmark::DoNotOptimize(target.data());
    benchmark::ClobberMemory();
  }
  PerMebibyteOfPixels(state);
}

void BM_Decode(benchmark::State& state, const Bytes& (*dds)()) {
  const Bytes& image = dds();
  for (auto _ : state) {
    TDecodedImage decoded = DecodeDds(image);
    benchmark::DoNotOptimize(decoded.Pixels.get());
  }
  PerMebibyteOfPixels(state);
}

// The window's texture load of the asset, as a click on it runs it.
void BM_WholeLoad(benchmark::State& state, const Bytes& (*dds)()) {
  static test::TempDir dir;
  const fs::path file = dir / (std::to_string(reinterpret_cast<uintptr_t>(dds)) + ".manifest");
  test::StreamSpec layout;
  auto asset = test::MakeAsset("Texture", "Big", 0x10, 1);
  asset.Instance = test::EmbedInBlob(dds());
  layout.Assets = {asset};
  test::WriteStream(file, layout);

  TForm1 form;
  form.OpenManifest(file);
  const auto entry = form.State.Asset(0);
  TCaseFoldedLookup files;
  TReadLockedFile bin(form.State.CompanionFile(DataFile::Instance, files));
  const auto position = static_cast<std::streamoff>(form.State.DataPosition(0, DataFile::Instance));
  for (auto _ : state) {
    bin.Stream().seekg(position);
    form.LoadTexturePreview("Texture", *entry, bin.Stream(), {});
  }
  if (form.PreviewImageWidth != kSide) state.SkipWithError("the texture was not shown");
  state.counters["frame_budget_ms"] = 1000.0 / 60;
  PerMebibyteOfPixels(state);
}

BENCHMARK(BM_FloorCopy16MiB)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Decode, Dxt5_2048, Dxt5Dds)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Decode, A8R8G8B8_2048, ArgbDds)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_WholeLoad, Dxt5_2048, Dxt5Dds)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_WholeLoad, A8R8G8B8_2048, ArgbDds)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace velquin

int main(int argc, char** argv) {
  // The window runs offscreen with its folders in a private home.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  velquin::test::TempDir home;
  qputenv("HOME", home.Path().c_str());
  qputenv("XDG_CONFIG_HOME", (home / "config").c_str());
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
