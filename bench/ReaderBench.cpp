// Opening, name resolution and data positions over generated version-7 streams, each measured
// against the floor of reading the manifest's bytes into memory in the same run.
#include <benchmark/benchmark.h>

#include <map>
#include <memory>

#include "HeadlessHost.h"
#include "ManifestState.h"
#include "StreamBuilder.h"
#include "TempDir.h"
#include "Text.h"

namespace velquin {
namespace {

namespace fs = std::filesystem;

// A host whose Pump costs what a throttled window pump costs between two event runs.
class BenchHost : public test::HeadlessHost {
 public:
  // Empty, so the progress calls of a load or a name resolution add nothing to the measured time
  // but the call itself.
  void ProgressStart(int, const std::string&) override {}
  void ProgressStep() override {}
};

// Makes the manifest for a count once per process; a non-empty path in the map means it is already
// there. The returned reference stays valid when other counts are added, because std::map never
// moves its elements, and the static folder outlives every benchmark run.
const fs::path& StreamOf(int assets) {
  static test::TempDir dir;
  static std::map<int, fs::path> made;
  auto& path = made[assets];
  if (!path.empty()) return path;
  test::StreamSpec layout;
  layout.Version = 7;
  // The fixed seed gives the same stream in every process, so times of separate runs stay
  // comparable. Adding or reordering calls of next() changes all values after that point.
  uint32_t state = 12345;
  auto next = [&] { return state = state * 1664525u + 1013904223u; };
  for (int i = 0; i < assets; ++i) {
    auto a = test::MakeAsset("Type" + std::to_string(i % 40), "Instance" + std::to_string(i),
                             0x1000 + i % 40, 0x100000 + i);
    a.TypeHash = next();
    a.InstanceHash = next();
    for (int r = 0; r < 3; ++r) {
      // The type is worked out from the target the same way as for the assets themselves, so the
      // first two references hit an existing asset: target 85 gives 0x1005 and 0x100055. The third
      // takes a random instance number, which hardly ever belongs to an asset, so lookups that
      // miss are measured too.
      const uint32_t target = next() % assets;
      a.References.push_back({0x1000 + target % 40, r == 2 ? next() : 0x100000 + target});
    }
    a.SourceFileName = "art/source" + std::to_string(i) + ".xml";
    a.InstanceDataSize = 64 + i % 100;
    // Sizes of 0 to 6 here and 0 to 2 below, so zero lengths occur and positions don't grow by a
    // constant step.
    a.RelocationDataSize = i % 7;
    a.ImportDataSize = i % 3;
    layout.Assets.push_back(std::move(a));
  }
  path = dir / ("stream" + std::to_string(assets) + ".manifest");
  // Only the manifest is written: the sizes above are just declared, with no data files behind
  // them.
  test::WriteFileBytes(path, test::BuildManifestBytes(layout));
  return path;
}

void PerAsset(benchmark::State& state, int assets) {
  // The inverted rate comes out as seconds per asset: 1000 assets in an iteration of 2 ms give 2
  // microseconds.
  state.counters["ns_per_asset"] = benchmark::Counter(
      static_cast<double>(assets), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_ReadManifestBytes(benchmark::State& state) {
  const auto& file = StreamOf(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(ReadWholeFile(file));
  PerAsset(state, static_cast<int>(state.range(0)));
}

void BM_OpenManifest(benchmark::State& state) {
  const auto& file = StreamOf(static_cast<int>(state.range(0)));
  BenchHost host;
  // The loaded state is destroyed within the iteration, so its release is part of the time.
  for (auto _ : state) benchmark::DoNotOptimize(LoadManifest(file, host));
  PerAsset(state, static_cast<int>(state.range(0)));
}

void BM_ReferenceNamesOfEveryAsset(benchmark::State& state) {
  BenchHost host;
  const ManifestState manifest = LoadManifest(StreamOf(static_cast<int>(state.range(0))), host);
  for (auto _ : state) {
    for (uint32_t i = 0; i < manifest.AssetCount(); ++i) {
      // New for each asset, so no names or storage carry over from the one before.
      TReferenceNames names;
      manifest.GetAssetNames(*manifest.Asset(i), names, &host);
      benchmark::DoNotOptimize(names);
    }
  }
  PerAsset(state, static_cast<int>(state.range(0)));
}

void BM_DataPositionsOfEveryAsset(benchmark::State& state) {
  BenchHost host;
  const ManifestState manifest = LoadManifest(StreamOf(static_cast<int>(state.range(0))), host);
  for (auto _ : state) {
    uint64_t sum = 0;
    // Three positions per asset, so the time per asset covers three calls; the sum keeps them from
    // being optimized away.
    for (uint32_t i = 0; i < manifest.AssetCount(); ++i)
      for (const DataFile f : {DataFile::Instance, DataFile::Relocation, DataFile::Import})
        sum += manifest.DataPosition(i, f);
    benchmark::DoNotOptimize(sum);
  }
  PerAsset(state, static_cast<int>(state.range(0)));
}

// The cdata path of every asset of a 20,000-asset stream, with a cdata folder of one file per
// asset: named exactly (arg 0, the floor) or in lower case (arg 1, as copied from Windows). Each
// iteration is one command with a lookup of its own, so the folder's listing is part of the
// measured time.
void BM_CdataLookups(benchmark::State& state) {
  constexpr int kAssets = 20000;
  const bool lowerCase = state.range(0) != 0;
  static test::TempDir dir;
  const fs::path manifest = dir / (lowerCase ? "lower.manifest" : "exact.manifest");
  BenchHost host;
  // The library may call this function several times while it settles the iteration count; the
  // folder is filled only the first time.
  if (!fs::exists(manifest)) {
    fs::copy_file(StreamOf(kAssets), manifest);
    const ManifestState opened = LoadManifest(manifest, host);
    // The folder takes its name from the manifest's stem, so the exact and lower-case files never
    // mix.
    const fs::path folder = dir / manifest.stem() / "cdata";
    fs::create_directories(folder);
    for (uint32_t i = 0; i < opened.AssetCount(); ++i) {
      const std::string name = CdataName(*opened.Asset(i));
      test::WriteFileBytes(folder / (lowerCase ? AsciiLower(name) : name), {});
    }
  }
  const ManifestState opened = LoadManifest(manifest, host);
  // Made ahead of the loop, so that only the path lookups are timed.
  std::vector<std::unique_ptr<TManifestAsset>> assets;
  for (uint32_t i = 0; i < opened.AssetCount(); ++i) assets.push_back(opened.Asset(i));
  for (auto _ : state) {
    TCaseFoldedLookup files;
    for (const auto& asset : assets) benchmark::DoNotOptimize(opened.CdataFile(*asset, files));
  }
  state.SetLabel(lowerCase ? "lower-case names" : "exact names");
  PerAsset(state, kAssets);
}

// The reporter pairs this benchmark with the next by argument and divides their times, so both
// need the same sizes and the same unit.
BENCHMARK(BM_ReadManifestBytes)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OpenManifest)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReferenceNamesOfEveryAsset)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DataPositionsOfEveryAsset)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CdataLookups)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Prints opening time / floor time per size once the runs are done.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const auto& run : runs) {
      const std::string name = run.benchmark_name();
      const auto slash = name.find('/');
      // With --benchmark_repetitions the fastest run of each counts: the machine is shared.
      if (run.run_type != Run::RT_Iteration) continue;
      // "BM_OpenManifest/1000" is stored under "BM_OpenManifest", then "1000".
      auto [at, added] = times[name.substr(0, slash)].try_emplace(name.substr(slash + 1), run.GetAdjustedRealTime());
      if (!added) at->second = std::min(at->second, run.GetAdjustedRealTime());
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    for (const auto& [size, floor] : times["BM_ReadManifestBytes"]) {
      const double open = times["BM_OpenManifest"][size];
      std::printf("assets %-7s opening / reading the bytes = %.2f\n", size.c_str(), open / floor);
    }
    const auto& lookups = times["BM_CdataLookups"];
    // Either case can be missing when a filter selects only some benchmarks; no ratio is printed
    // then.
    if (lookups.count("0") && lookups.count("1"))
      std::printf("cdata lookups, lower-case / exact names = %.2f\n", lookups.at("1") / lookups.at("0"));
  }

 private:
  std::map<std::string, std::map<std::string, double>> times;
};

}  // namespace
}  // namespace velquin

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // Passed in place of the default reporter; its Finalize prints the ratios after the last
  // benchmark.
  velquin::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
