// Decoding a stereo 44.1 kHz XAS sound to a WAV file through SaveWAV, with the window's real
// throttled pump and with a host whose pump does nothing: the difference is what the 64 turns
// per channel frame cost. 1 and 10 minutes show that the time per frame stays flat. Floor
// measured in the same run: writing the same number of WAV bytes as one output file. On a
// busy machine the two decodes differ by more than the pump costs; BM_WindowPumpCall gives the
// cost of one call that reaches the window, and BuildWAV counts those calls (PumpCount). The
// streamed decode of the same frames in blocks of 4096 samples shows what summing the block
// headers before decoding costs.
#include <benchmark/benchmark.h>

#include <QApplication>

#include <algorithm>
#include <map>
#include <memory>
#include <span>
#include <utility>

#include "ConverterFiles.h"
#include "HeadlessHost.h"
#include "SoundBuilder.h"
#include "TempDir.h"
#include "Unit_Velquin.h"
#include "audio/AudioFile.h"

namespace velquin {
namespace {

constexpr uint32_t kRate = 44100;

// Samples per block of a streamed sound: 32 frames.
constexpr uint32_t kBlockSamples = 4096;

// `minutes` of stereo XAS: frames of pseudo-random bytes decode like any other. Streamed, the
// same frames stand in blocks of kBlockSamples, whose headers are summed before decoding.
const TAudioFile& Sound(int minutes, bool streamed = false) {
  static std::map<std::pair<int, bool>, std::unique_ptr<TAudioFile>> sounds;
  auto& sound = sounds[{minutes, streamed}];
  if (!sound) {
    const uint32_t samples = kRate * 60u * static_cast<uint32_t>(minutes);
    const uint64_t frames = (samples + 127) / 128;
    Bytes coded(frames * 2 * 76);
    uint32_t seed = 12345;
    for (uint8_t& byte : coded) byte = static_cast<uint8_t>((seed = seed * 1664525u + 1013904223u) >> 24);
    Bytes cdata;
    if (streamed) {
      constexpr uint64_t kBlockBytes = kBlockSamples / 128 * 2 * 76;
      for (uint64_t at = 0; at < coded.size(); at += kBlockBytes) {
        const auto blockFrames = std::span(coded).subspan(at, std::min<uint64_t>(kBlockBytes, coded.size() - at));
        const Bytes block =
            test::StreamedBlock(static_cast<uint32_t>(blockFrames.size() / (2 * 76) * 128), blockFrames);
        cdata.insert(cdata.end(), block.begin(), block.end());
      }
    } else {
      cdata = test::PlainCdata(4, coded);
    }
    sound = std::make_unique<TAudioFile>(
        "bench", "bench.cdata",
        test::AudioFileInstance({.SampleCount = samples, .SampleRate = kRate, .Channels = 2,
                                 .HeaderDataSize = streamed ? 1u : 0u, .StreamedCodec = 4}),
        0, std::move(cdata));
  }
  return *sound;
}

test::TempDir& Dir() {
  static test::TempDir dir;
  return dir;
}

// The real main window, whose Pump runs the event loop at most every few milliseconds.
TForm1& Window() {
  static TForm1* window = new TForm1;
  return *window;
}

class QuietHost : public test::HeadlessHost {
 public:
  void Pump() override {}
};

void Report(benchmark::State& state, int minutes) {
  const double frames = (kRate * 60.0 * minutes + 127) / 128;
  // Seconds per stereo frame, and seconds of sound per second of work.
  state.counters["s_per_frame"] =
      benchmark::Counter(frames, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["x_real_time"] = benchmark::Counter(60.0 * minutes, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_SaveWAV_QuietPump(benchmark::State& state) {
  const int minutes = static_cast<int>(state.range(0));
  const TAudioFile& sound = Sound(minutes);
  QuietHost host;
  for (auto _ : state) sound.SaveWAV({}, Dir() / "quiet.wav", {}, host);
  Report(state, minutes);
}

void BM_SaveWAV_WindowPump(benchmark::State& state) {
  const int minutes = static_cast<int>(state.range(0));
  const TAudioFile& sound = Sound(minutes);
  for (auto _ : state) sound.SaveWAV({}, Dir() / "window.wav", {}, Window());
  Report(state, minutes);
}

// The decode alone (no file), counting the calls that reach the host.
void BM_BuildWAV_CountedPump(benchmark::State& state) {
  const int minutes = static_cast<int>(state.range(0));
  const TAudioFile& sound = Sound(minutes);
  test::HeadlessHost host;
  for (auto _ : state) benchmark::DoNotOptimize(sound.BuildWAV(&host));
  state.counters["host_pumps"] = benchmark::Counter(double(host.PumpCount), benchmark::Counter::kAvgIterations);
  Report(state, minutes);
}

// The same decode of the sound in streamed blocks: the difference is what summing the block
// headers first costs.
void BM_BuildWAV_Streamed_CountedPump(benchmark::State& state) {
  const int minutes = static_cast<int>(state.range(0));
  const TAudioFile& sound = Sound(minutes, true);
  test::HeadlessHost host;
  for (auto _ : state) benchmark::DoNotOptimize(sound.BuildWAV(&host));
  state.counters["host_pumps"] = benchmark::Counter(double(host.PumpCount), benchmark::Counter::kAvgIterations);
  Report(state, minutes);
}

// One call of the window's pump between two of its event-loop turns: what each call that
// reaches the window costs.
void BM_WindowPumpCall(benchmark::State& state) {
  TForm1& window = Window();
  for (auto _ : state) window.Pump();
}

void BM_FloorWriteWAVBytes(benchmark::State& state) {
  const int minutes = static_cast<int>(state.range(0));
  const Bytes wav(44 + uint64_t(kRate) * 60 * minutes * 4, 0x5A);
  for (auto _ : state) WriteOutputFile(Dir() / "floor.wav", wav);
  Report(state, minutes);
}

BENCHMARK(BM_FloorWriteWAVBytes)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveWAV_QuietPump)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveWAV_WindowPump)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildWAV_CountedPump)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildWAV_Streamed_CountedPump)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WindowPumpCall);

}  // namespace
}  // namespace velquin

int main(int argc, char** argv) {
  // The window keeps its folders under a home of its own.
  static velquin::test::TempDir home;
  qputenv("HOME", home.Path().c_str());
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
