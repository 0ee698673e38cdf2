// Extract Sources over generated streams of "Texture" assets of 64 KiB each, measured against
// the floor of copying the same bytes with one std::filesystem::copy_file in the same run, and
// against the floor of the file system for the same output: creating one small and one 64 KiB
// file per asset with plain POSIX writes. Extract Assets over generated streams of mixed sizes
// (half the assets with a cdata file) against the floor of writing the same records and copies
// with plain POSIX writes, and of a stream without cdata files into the manifest's own folder
// against the same run into another folder.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <map>
#include <set>
#include <stdexcept>

#include "ExtractAssets.h"
#include "ExtractBenchHost.h"
#include "ExtractSources.h"
#include "HeadlessHost.h"
#include "ManifestState.h"
#include "StreamBuilder.h"
#include "TempDir.h"

namespace velquin {
namespace {

namespace fs = std::filesystem;

constexpr uint32_t kAssetBytes = 64 * 1024;

using bench::BenchHost;

// A DDS image (DXT5, mipmaps) filling the asset's instance data behind its blob header.
Bytes TextureInstance(uint32_t seed) {
  Bytes out;
  test::PutU32(out, 0);
  test::PutU32(out, 12);
  test::PutU32(out, kAssetBytes - 12);
  test::PutBytes(out, "DDS ");
  test::PutU32(out, 124);
  out.resize(12 + 84, 0);
  test::PutU32(out, 0x4);
  test::PutBytes(out, "DXT5");
  out.resize(12 + 108, 0);
  test::PutU32(out, 0x401000);
  while (out.size() < kAssetBytes) test::PutU32(out, seed = seed * 1664525u + 1013904223u);
  out.resize(kAssetBytes);
  return out;
}

struct Stream {
  fs::path Manifest;
  ManifestState State;
  std::vector<const TAssetIndex*> Selection;
};

// The stream `kind` of `assets` assets made by `make`, written into a folder of its own and
// opened once per process.
Stream& StreamOf(const std::string& kind, int assets, const std::function<test::BuiltAsset(uint32_t)>& make) {
  static test::TempDir dir;
  static std::map<std::pair<std::string, int>, Stream> made;
  Stream& stream = made[{kind, assets}];
  if (!stream.Manifest.empty()) return stream;
  test::StreamSpec layout;
  for (int i = 0; i < assets; ++i) layout.Assets.push_back(make(static_cast<uint32_t>(i)));
  const std::string name = kind + std::to_string(assets);
  stream.Manifest = dir / name / (name + ".manifest");
  test::WriteStream(stream.Manifest, layout);
  test::HeadlessHost opening;
  stream.State = LoadManifest(stream.Manifest, opening);
  for (const auto& entry : stream.State.AssetNameList) stream.Selection.push_back(entry.Index.get());
  return stream;
}

// Textures of 64 KiB each.
Stream& StreamOf(int assets) {
  return StreamOf("textures", assets, [](uint32_t i) {
    auto a = test::MakeAsset("Texture", "texture_" + std::to_string(i), 0x1000, 0x100000 + i);
    a.Instance = TextureInstance(i);
    return a;
  });
}

void PerAssetTime(benchmark::State& state, int assets) {
  state.counters["per_asset"] =
      benchmark::Counter(assets, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void PerAsset(benchmark::State& state, int assets) {
  state.SetBytesProcessed(int64_t(state.iterations()) * assets * int64_t(kAssetBytes));
  PerAssetTime(state, assets);
}

using TExtractCommand = void (*)(const ManifestState&, std::span<const TAssetIndex* const>, TExtractSettings&, Host&);

// Seconds of one run of the command over the whole stream into `folder`, which is also the
// iteration's time.
double RunSeconds(benchmark::State& state, TExtractCommand command, const Stream& stream, const fs::path& folder) {
  BenchHost host;
  host.ChosenFolder = folder;
  TExtractSettings settings;
  const auto start = std::chrono::steady_clock::now();
  command(stream.State, stream.Selection, settings, host);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  state.SetIterationTime(seconds);
  if (!host.Errors.empty()) state.SkipWithError(host.LastErrorMessage().c_str());
  return seconds;
}

// The same into a new folder, removed again.
double ExtractSeconds(benchmark::State& state, TExtractCommand command, const Stream& stream, const fs::path& folder) {
  fs::create_directory(folder);
  const double seconds = RunSeconds(state, command, stream, folder);
  fs::remove_all(folder);
  return seconds;
}

// Seconds to copy the stream's ".bin" file (the same bytes) with one copy_file.
double CopyFileSeconds(const Stream& stream, const fs::path& target) {
  fs::remove(target);
  const auto start = std::chrono::steady_clock::now();
  fs::copy_file(CompanionFileName(stream.Manifest, DataFile::Instance), target);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_CopyFileFloor(benchmark::State& state) {
  const int assets = static_cast<int>(state.range(0));
  const Stream& stream = StreamOf(assets);
  test::TempDir out;
  for (auto _ : state) state.SetIterationTime(CopyFileSeconds(stream, out / "copy.bin"));
  PerAsset(state, assets);
}

// Seconds to write what the extraction writes, in the same layout, with nothing else to do.
double WriteFilesSeconds(int assets, const fs::path& folder) {
  const Bytes image(kAssetBytes - 12, 0x5A), declaration(256, 0x20);
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < assets; ++i) {
    const std::string base = (folder / ("texture_" + std::to_string(i))).string();
    for (const auto& [ending, bytes] : {std::pair{".xml", &declaration}, std::pair{".dds", &image}}) {
      const int file = ::open((base + ending).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
      const bool written = file >= 0 && ::write(file, bytes->data(), bytes->size()) == ssize_t(bytes->size());
      if (file >= 0) ::close(file);
      if (!written) throw std::runtime_error("cannot write " + base + ending);
    }
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_WriteFilesFloor(benchmark::State& state) {
  const int assets = static_cast<int>(state.range(0));
  test::TempDir out;
  for (auto _ : state) {
    fs::create_directory(out / "files");
    state.SetIterationTime(WriteFilesSeconds(assets, out / "files"));
    fs::remove_all(out / "files");
  }
  PerAsset(state, assets);
}

void BM_ExtractSources(benchmark::State& state) {
  const int assets = static_cast<int>(state.range(0));
  Stream& stream = StreamOf(assets);
  test::TempDir out;
  double copyFloor = 0, filesFloor = 0, extract = 0;
  for (auto _ : state) {
    copyFloor += CopyFileSeconds(stream, out / "copy.bin");
    fs::remove(out / "copy.bin");
    fs::create_directory(out / "files");
    filesFloor += WriteFilesSeconds(assets, out / "files");
    fs::remove_all(out / "files");
    extract += ExtractSeconds(state, ExtractSources, stream, out / "sources");
  }
  PerAsset(state, assets);
  // Throughput as a share of each floor's: 1 means as fast as copying the bytes in one piece,
  // or as writing the same files with nothing else to do.
  state.counters["vs_copy_floor"] = copyFloor / extract;
  state.counters["vs_files_floor"] = filesFloor / extract;
}

// An asset for Extract Assets: instance data of 64 bytes to 4 KiB, relocation and import data
// for most assets, a few references, and a cdata file of 256 bytes to 1.25 KiB for every second one.
test::BuiltAsset MixedAsset(uint32_t n) {
  auto a = test::MakeAsset("AudioFile", "sound_" + std::to_string(n), 0x1000, 0x100000 + n);
  a.Instance.assign(64 + n * 7919 % 4032, static_cast<uint8_t>(n));
  if (n % 3) a.Relocation.assign(16, 1);
  if (n % 5) a.Import.assign(8, 2);
  a.References.assign(n % 4, {0x1000, 0x100000});
  a.SourceFileName = "audio/sound_" + std::to_string(n) + ".wav";
  if (n % 2 == 0) a.Cdata = Bytes(256 + n % 1024, static_cast<uint8_t>(n >> 8));
  return a;
}

Stream& MixedStreamOf(int assets) { return StreamOf("mixed", assets, MixedAsset); }

// Seconds to write files of the records' and cdata copies' names and sizes with nothing else to
// do: plainly (open, write, close), or whole as the command writes them (a new temporary file
// beside each, renamed over its name).
double WriteRecordsSeconds(const Stream& stream, const fs::path& folder, bool whole) {
  const ManifestState& s = stream.State;
  TCaseFoldedLookup lookup;
  std::vector<std::pair<std::string, size_t>> files;
  for (uint32_t i = 0; i < s.AssetCount(); ++i) {
    const auto entry = s.Asset(i);
    const std::string_view name = s.AssetNameList[i].Name;
    const std::string source = "audio/" + std::string(InstanceNameOf(name)) + ".wav";
    files.emplace_back((folder / AssetRecordName(name)).string(),
                       40 + 8 * entry->AssetReferenceCount() + name.size() + source.size() +
                           entry->InstanceDataSize() + entry->RelocationDataSize() + entry->ImportDataSize());
    std::error_code ec;
    const fs::path cdata = s.CdataFile(*entry, lookup);
    if (fs::exists(cdata, ec)) files.emplace_back((folder / CdataName(*entry)).string(), fs::file_size(cdata));
  }
  const Bytes bytes(64 * 1024, 0x5A);
  const auto start = std::chrono::steady_clock::now();
  for (const auto& [name, size] : files) {
    const std::string temporary = whole ? name + ".tmp" : name;
    const int file = ::open(temporary.c_str(), O_WRONLY | O_CREAT | (whole ? O_EXCL : O_TRUNC), 0666);
    const bool written = file >= 0 && ::write(file, bytes.data(), size) == ssize_t(size);
    if (file >= 0) ::close(file);
    if (!written || (whole && ::rename(temporary.c_str(), name.c_str()) != 0))
      throw std::runtime_error("cannot write " + name);
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_ExtractAssets(benchmark::State& state) {
  const int assets = static_cast<int>(state.range(0));
  Stream& stream = MixedStreamOf(assets);
  test::TempDir out;
  double floor = 0, wholeFloor = 0, extract = 0;
  for (auto _ : state) {
    for (const bool whole : {false, true}) {
      fs::create_directory(out / "files");
      (whole ? wholeFloor : floor) += WriteRecordsSeconds(stream, out / "files", whole);
      fs::remove_all(out / "files");
    }
    extract += ExtractSeconds(state, ExtractAssets, stream, out / "assets");
  }
  PerAssetTime(state, assets);
  // Throughput as a share of the floors': 1 means as fast as writing the same files plainly, or
  // whole through temporary files.
  state.counters["vs_files_floor"] = floor / extract;
  state.counters["vs_whole_files_floor"] = wholeFloor / extract;
}

// The mixed stream's assets without any cdata file, so that every asset's cdata lookup misses.
Stream& StreamWithoutCdataOf(int assets) {
  return StreamOf("nocdata", assets, [](uint32_t n) {
    auto a = MixedAsset(n);
    a.Cdata.reset();
    return a;
  });
}

// Extract Assets of a stream without cdata files into the manifest's own folder, which every
// record written changes while the cdata lookups go on, and into another folder in the same
// iteration; the plain writes of the same records are the floor.
void BM_ExtractAssetsIntoTheStreamsFolder(benchmark::State& state) {
  const int assets = static_cast<int>(state.range(0));
  Stream& stream = StreamWithoutCdataOf(assets);
  const fs::path ownFolder = stream.Manifest.parent_path();
  std::set<fs::path> before;
  for (const auto& entry : fs::directory_iterator(ownFolder)) before.insert(entry.path());
  test::TempDir out;
  double floor = 0, other = 0, own = 0;
  for (auto _ : state) {
    fs::create_directory(out / "files");
    floor += WriteRecordsSeconds(stream, out / "files", true);
    fs::remove_all(out / "files");
    other += ExtractSeconds(state, ExtractAssets, stream, out / "assets");
    // Last, so that the iteration's time is this run's.
    own += RunSeconds(state, ExtractAssets, stream, ownFolder);
    // The records go again; the stream stays.
    std::vector<fs::path> written;
    for (const auto& entry : fs::directory_iterator(ownFolder))
      if (!before.count(entry.path())) written.push_back(entry.path());
    for (const fs::path& file : written) fs::remove(file);
  }
  PerAssetTime(state, assets);
  state.counters["own_vs_other_folder"] = own / other;
  state.counters["other_vs_whole_files_floor"] = floor / other;
}

BENCHMARK(BM_CopyFileFloor)->Arg(1000)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_WriteFilesFloor)->Arg(1000)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ExtractSources)->Arg(1000)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ExtractAssets)->Arg(1000)->Arg(10000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ExtractAssetsIntoTheStreamsFolder)->Arg(2000)->Arg(20000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace velquin

BENCHMARK_MAIN();
