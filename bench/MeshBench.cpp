// Extract Sources over one skinned "W3DMesh" (position, normal, tangent, binormal, colour, two
// texture coordinate sets, blend indices and weights; twice as many triangles as vertices and
// a bounding-box tree of half as many nodes), measured against the floor of writing the same
// ".w3x" bytes to a file in the same run. Reports the time per vertex, the share of the floor's
// throughput, and the conversion's peak of heap memory beside the output's size.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <chrono>
#include <cstdlib>
#include <new>
#include <map>
#include <string>

#include "ConverterFiles.h"
#include "ExtractBenchHost.h"
#include "ExtractSources.h"
#include "HeadlessHost.h"
#include "ManifestState.h"
#include "StreamBuilder.h"
#include "TempDir.h"
#include "W3DMeshBuilder.h"
#include "w3d/W3DMesh.h"

// Heap bytes in use and their peak, counted by the global allocation functions below.
namespace {
int64_t gHeapInUse = 0;
int64_t gHeapPeak = 0;
}  // namespace

// These replacements pair malloc with free themselves; the compiler sees only the free.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(size_t size) {
  void* block = std::malloc(size == 0 ? 1 : size);
  if (!block) throw std::bad_alloc();
  gHeapInUse += static_cast<int64_t>(malloc_usable_size(block));
  gHeapPeak = std::max(gHeapPeak, gHeapInUse);
  return block;
}
void* operator new[](size_t size) { return operator new(size); }
void operator delete(void* block) noexcept {
  if (!block) return;
  gHeapInUse -= static_cast<int64_t>(malloc_usable_size(block));
  std::free(block);
}
void operator delete[](void* block) noexcept { operator delete(block); }
void operator delete(void* block, size_t) noexcept { operator delete(block); }
void operator delete[](void* block, size_t) noexcept { operator delete(block); }
#pragma GCC diagnostic pop

namespace velquin {
namespace {

namespace fs = std::filesystem;

using bench::BenchHost;

uint32_t NextRandom(uint32_t& seed) { return seed = seed * 1664525u + 1013904223u; }
float RandomFloat(uint32_t& seed) { return static_cast<float>(NextRandom(seed) >> 8) / 65536.0f - 128.0f; }

Bytes SkinnedMesh(uint32_t vertices) {
  test::MeshSpec shape;
  shape.GeometryType = 1;
  shape.VerticesCount = vertices;
  shape.VerticesSize = 88;
  // position 0, normal 12, tangent 24, binormal 36, colour 48, texcoords 52 and 60, blend
  // indices 68, blend weights 72
  shape.Elements = {{0, 0}, {12, 3}, {24, 6}, {36, 7}, {48, 10}, {52, 5}, {60, 5}, {68, 2}, {72, 1}};
  shape.BoneNumbers = {0, 1, 2, 3, 4, 5, 6, 7};
  uint32_t seed = vertices;
  shape.VertexBytes.reserve(size_t(vertices) * shape.VerticesSize);
  for (uint32_t i = 0; i < vertices; ++i) {
    for (int f = 0; f < 12; ++f) test::PutF32(shape.VertexBytes, RandomFloat(seed));
    test::PutU32(shape.VertexBytes, NextRandom(seed));
    for (int f = 0; f < 4; ++f) test::PutF32(shape.VertexBytes, RandomFloat(seed) / 128);
    test::PutU32(shape.VertexBytes, NextRandom(seed) & 0x07070707u);
    test::PutF32(shape.VertexBytes, 0.75f);
    test::PutF32(shape.VertexBytes, 0.25f);
    shape.VertexBytes.resize(shape.VertexBytes.size() + 8);
  }
  shape.Triangles.resize(2 * size_t(vertices));
  for (uint32_t t = 0; t < 2 * vertices; ++t)
    shape.Triangles[t] = {{t % vertices, (t + 1) % vertices, (t * 7 + 3) % vertices},
                         {RandomFloat(seed), RandomFloat(seed), RandomFloat(seed)}, RandomFloat(seed)};
  shape.ShaderName = "NormalMapped.fx";
  shape.TechniqueName = "Default";
  shape.Constants = {{kConstantFloat, "BumpScale", 0, {1.5f}}, {kConstantBool, "AlphaTestEnable", 1, {}},
                    {kConstantInt, "NumLights", 3, {}}};
  shape.HasTree = true;
  for (uint32_t t = 0; t < 2 * vertices; ++t) shape.PolyIndices.push_back(t);
  const uint32_t nodes = vertices / 2;
  for (uint32_t n = 0; n < nodes; ++n) {
    test::MeshNode node{{RandomFloat(seed), RandomFloat(seed), RandomFloat(seed)},
                        {RandomFloat(seed), RandomFloat(seed), RandomFloat(seed)}, std::nullopt, std::nullopt};
    if (2 * n + 2 < nodes)
      node.Children = std::pair{2 * n + 1, 2 * n + 2};
    else
      node.Polys = std::pair{4 * n % (2 * vertices), 4u};
    shape.Nodes.push_back(node);
  }
  return test::BuildMesh(shape).Data;
}

struct Stream {
  fs::path Manifest;
  ManifestState State;
  std::vector<const TAssetIndex*> Selection;
};

Stream& StreamOf(uint32_t vertices) {
  static test::TempDir dir;
  static std::map<uint32_t, Stream> made;
  Stream& stream = made[vertices];
  if (!stream.Manifest.empty()) return stream;
  test::StreamSpec layout;
  auto mesh = test::MakeAsset("W3DMesh", "mesh", 0x1000, 0x2000);
  mesh.TypeHash = kMeshRecordsTypeHash;
  mesh.Instance = SkinnedMesh(vertices);
  layout.Assets.push_back(std::move(mesh));
  stream.Manifest = dir / ("mesh" + std::to_string(vertices) + ".manifest");
  test::WriteStream(stream.Manifest, layout);
  test::HeadlessHost opening;
  stream.State = LoadManifest(stream.Manifest, opening);
  stream.Selection.push_back(stream.State.AssetNameList.at(0).Index.get());
  return stream;
}

double Seconds(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_ExtractMesh(benchmark::State& state) {
  const auto vertices = static_cast<uint32_t>(state.range(0));
  Stream& stream = StreamOf(vertices);
  test::TempDir out;
  const fs::path w3x = out / "mesh.w3x";
  double extract = 0, floor = 0;
  int64_t outputBytes = 0, peakOverBase = 0;
  for (auto _ : state) {
    fs::remove(w3x);
    BenchHost host;
    host.ChosenFolder = out.Path();
    TExtractSettings settings;
    const int64_t base = gHeapInUse;
    gHeapPeak = base;
    auto start = std::chrono::steady_clock::now();
    ExtractSources(stream.State, stream.Selection, settings, host);
    const double seconds = Seconds(start);
    peakOverBase = std::max(peakOverBase, gHeapPeak - base);
    if (!host.Errors.empty()) state.SkipWithError(host.LastErrorMessage().c_str());
    state.SetIterationTime(seconds);
    extract += seconds;

    // The floor: the same bytes written to a file through the same whole-or-nothing path.
    state.PauseTiming();
    const Bytes bytes = test::ReadFileBytes(w3x);
    outputBytes = static_cast<int64_t>(bytes.size());
    fs::remove(w3x);
    start = std::chrono::steady_clock::now();
    WriteOutputFile(w3x, bytes);
    floor += Seconds(start);
    state.ResumeTiming();
  }
  state.counters["per_vertex"] =
      benchmark::Counter(vertices, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["vs_write_floor"] = floor / extract;
  state.counters["output_MB"] = double(outputBytes) / 1e6;
  state.counters["heap_peak_MB"] = double(peakOverBase) / 1e6;
  state.counters["peak_vs_output"] = double(peakOverBase) / double(outputBytes);
}

BENCHMARK(BM_ExtractMesh)->Arg(10000)->Arg(50000)->Arg(200000)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velquin

BENCHMARK_MAIN();
