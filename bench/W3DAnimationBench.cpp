// Converting a 2,000-frame animation of 200 channels (half delta-compressed quaternions, half key
// lists) to its ".w3x" file, against the floor of writing the same output bytes to a file the
// same way (whole, through a temporary file) in the same run.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <chrono>
#include <cmath>
#include <sstream>

#include "ConverterFiles.h"
#include "HeadlessHost.h"
#include "StreamBuilder.h"
#include "TempDir.h"
#include "W3DInstances.h"
#include "w3d/W3DAnimation.h"

namespace velquin {
namespace {

namespace fs = std::filesystem;

constexpr uint32_t kFrames = 2000;
constexpr int kChannels = 200;

class BenchHost : public test::HeadlessHost {
 public:
  void Pump() override {}
};

// Delta quaternions of 8-bit deltas with varied header bytes; key lists with a key every 10
// frames, alternating translations and orientations.
Bytes AnimationData() {
  std::vector<test::ChannelSpec> channels;
  uint32_t seed = 12345;
  const auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
  for (int c = 0; c < kChannels; ++c) {
    test::ChannelSpec channel;
    channel.Pivot = static_cast<uint32_t>(c);
    if (c % 2 == 0) {
      channel.Delta = true;
      channel.Type = 3;
      channel.VectorLength = 4;
      channel.Scale = 0.01f;
      channel.Initial = {0, 0, 0, 1};
      channel.Bits = 8;
      for (uint32_t block = 0; block < (kFrames + 14) / 16; ++block)
        for (int component = 0; component < 4; ++component) {
          channel.Blocks.push_back(static_cast<uint8_t>(8 + next() % 200));
          for (int i = 0; i < 16; ++i) channel.Blocks.push_back(static_cast<uint8_t>(next() % 64 - 32));
        }
    } else {
      const bool quaternion = c % 4 == 1;
      channel.Type = quaternion ? 3 : c % 3;
      channel.VectorLength = quaternion ? 4 : 1;
      for (uint32_t f = 0; f < kFrames; f += 10) {
        channel.KeyFrames.push_back(static_cast<uint16_t>(f));
        if (quaternion) {
          const float angle = static_cast<float>(next() % 1000) / 1000.0f;
          for (const float v : {0.0f, 0.0f, std::sin(angle), std::cos(angle)}) channel.KeyValues.push_back(v);
        } else {
          channel.KeyValues.push_back(static_cast<float>(next() % 10000) / 100.0f);
        }
      }
    }
    channels.push_back(std::move(channel));
  }
  return test::AnimationInstance(0, kFrames, 30, channels);
}

const Bytes& Data() {
  static const Bytes data = AnimationData();
  return data;
}

TManifestAsset Entry() {
  TManifestAsset entry(7);
  WriteU32(entry.Data(), 4u * kInstanceDataSize, static_cast<uint32_t>(Data().size()));
  return entry;
}

// The conversion as Extract Sources runs it: the converter reads its instance data and streams
// its text into the output file.
void Convert(const fs::path& fileName) {
  std::istringstream source(std::string(Data().begin(), Data().end()), std::ios::binary);
  TW3DAnimation animation("anim", source, Entry(), {"W3DHierarchy:skl"});
  TDeclarationDocument document;
  BenchHost host;
  TOutputFile file(fileName);
  TDeclarationStream out(document, [&file](std::string_view text) { file.Write(text); });
  animation.SaveW3X(out, host);
  out.Finish();
  file.Commit();
}

template <class F>
double Seconds(F&& f) {
  const auto start = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_W3DAnimationToW3X(benchmark::State& state) {
  test::TempDir out;
  const fs::path file = out / "anim.w3x";
  Convert(file);
  const Bytes output = test::ReadFileBytes(file);
  double floor = 0, conversion = 0;
  for (auto _ : state) {
    floor += Seconds([&] { WriteOutputFile(out / "floor.w3x", output); });
    const double seconds = Seconds([&] { Convert(file); });
    conversion += seconds;
    state.SetIterationTime(seconds);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(output.size()));
  state.counters["frames"] = 1.0 * kFrames * kChannels;
  state.counters["output_MB"] = output.size() / 1e6;
  // Throughput as a share of the floor's: 1 means as fast as writing the finished bytes.
  state.counters["vs_write_floor"] = floor / conversion;
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["max_rss_MB"] = usage.ru_maxrss / 1024.0;
}
BENCHMARK(BM_W3DAnimationToW3X)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2);

}  // namespace
}  // namespace velquin

BENCHMARK_MAIN();
