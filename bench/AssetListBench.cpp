// The asset list's filter and sort and the information text of one asset over a generated
// 100,000-asset stream. Floors measured in the same run: turning every name into the list's
// text (what any listing pays) and reading the manifest's bytes (what the text's file read
// cannot beat). The text of the last asset must cost what the text of the first costs.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QString>

#include "AssetFilter.h"
#include "AssetInformation.h"
#include "HeadlessHost.h"
#include "ManifestState.h"
#include "NameCollation.h"
#include "StreamBuilder.h"
#include "TempDir.h"

namespace velquin {
namespace {

namespace fs = std::filesystem;

constexpr int kAssets = 100000;

class BenchHost : public test::HeadlessHost {
 public:
  void ProgressStart(int, const std::string&) override {}
  void ProgressStep() override {}
};

// Mixed-case names over a few types, in an order that the sort has to change; every third
// asset has no data.
const ManifestState& Stream() {
  static test::TempDir dir;
  static const ManifestState state = [] {
    test::StreamSpec layout;
    uint32_t seed = 2024;
    auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
    const char* types[] = {"Texture", "AudioFile", "W3DMesh", "GameObject", "StringHashTable"};
    for (int i = 0; i < kAssets; ++i) {
      const uint32_t r = next();
      std::string instance = (r & 1 ? "Prop_" : "prop_") + std::to_string(r % 1000003) + "_" + std::to_string(i);
      auto a = test::MakeAsset(types[i % 5], instance, 0x1000 + i % 5, 0x100000 + i);
      for (int k = 0; k < 4; ++k) {
        const uint32_t target = next() % kAssets;
        a.References.push_back({0x1000 + target % 5, 0x100000 + target});
      }
      a.SourceFileName = "art\\source" + std::to_string(i) + ".xml";
      if (i % 3) a.InstanceDataSize = 64 + i % 100;
      layout.Assets.push_back(std::move(a));
    }
    const fs::path file = dir / "bench.manifest";
    test::WriteFileBytes(file, test::BuildManifestBytes(layout));
    BenchHost host;
    return LoadManifest(file, host);
  }();
  return state;
}

void PerName(benchmark::State& state) {
  state.counters["ns_per_name"] = benchmark::Counter(
      kAssets, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_FloorNamesToText(benchmark::State& state) {
  const ManifestState& manifest = Stream();
  for (auto _ : state) {
    TAssetListItems items;
    items.reserve(manifest.AssetNameList.size());
    for (const auto& entry : manifest.AssetNameList) items.push_back({QString::fromUtf8(entry.Name.data(), static_cast<qsizetype>(entry.Name.size())), entry.Index});
    benchmark::DoNotOptimize(items.data());
  }
  PerName(state);
}

// keptOrder: the window's later runs, which reuse the order the first sorted run made; without
// it every run is a first one and sorts the names by their sort keys.
void BM_SetFilter(benchmark::State& state, TAssetFilterOptions options, const char* filterText, bool keptOrder) {
  const ManifestState& manifest = Stream();
  const QCollator collator = NameCollator();
  BenchHost host;
  TSortedNames sorted;
  if (keptOrder) sorted.Order(manifest, collator, host);
  size_t listed = 0;
  for (auto _ : state) {
    if (!keptOrder) sorted.Clear();
    listed = FilterAssetNames(manifest, QString::fromUtf8(filterText), options, collator, sorted, host).size();
  }
  state.counters["listed"] = static_cast<double>(listed);
  PerName(state);
}

void BM_FloorReadManifest(benchmark::State& state) {
  const ManifestState& manifest = Stream();
  for (auto _ : state) benchmark::DoNotOptimize(ReadWholeFile(manifest.ManifestFileName));
}

void BM_InformationText(benchmark::State& state) {
  const ManifestState& manifest = Stream();
  const uint32_t index = state.range(0) ? manifest.AssetCount() - 1 : 0;
  const TextCompare compare = CollatorTextCompare(NameCollator());
  BenchHost host;
  for (auto _ : state) {
    // What one selection reads: the data position and the text.
    benchmark::DoNotOptimize(manifest.DataPosition(index, DataFile::Instance));
    benchmark::DoNotOptimize(
        BuildAssetInformationText(manifest, index, manifest.AssetNameList[index].Name, compare, &host));
  }
  state.SetLabel(state.range(0) ? "last asset" : "first asset");
}

BENCHMARK(BM_FloorNamesToText)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SetFilter, sorted_first_run, TAssetFilterOptions{}, "", false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SetFilter, sorted, TAssetFilterOptions{}, "", true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SetFilter, unsorted, TAssetFilterOptions{false, false, true}, "", true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SetFilter, sorted_full_text, TAssetFilterOptions{false, true, false}, "PROP_1", true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FloorReadManifest)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_InformationText)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace velquin

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
