#include "FuzzSupport.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <vector>

#include "ByteReader.h"
#include "Errors.h"
#include "ExtractSources.h"

namespace velquin::fuzz {

namespace fs = std::filesystem;

namespace {

struct TPrivateFolder {
  TPrivateFolder() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/velquin-fuzz-XXXXXX";
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot create the fuzzing folder");
    Path = pattern;
  }
  ~TPrivateFolder() {
    std::error_code ec;
    fs::remove_all(Path, ec);
  }
  fs::path Path;
};

}  // namespace

const fs::path& PrivateFolder() {
  static const TPrivateFolder folder;
  return folder.Path;
}

std::optional<TExtractInput> DecodeExtractInput(std::span<const uint8_t> data) {
  if (data.size() < 13) return std::nullopt;
  TExtractInput input;
  input.Type = data[0];
  input.TypeHash = ReadU32(data, 1);
  const auto take = [&](size_t length, size_t& at) {
    const size_t n = std::min(length, data.size() - at);
    Bytes part(data.begin() + static_cast<std::ptrdiff_t>(at), data.begin() + static_cast<std::ptrdiff_t>(at + n));
    at += n;
    return part;
  };
  size_t at = 13;
  input.Instance = take(ReadU32(data, 5), at);
  input.Relocation = take(ReadU32(data, 9), at);
  input.Cdata = take(data.size(), at);
  return input;
}

Bytes EncodeExtractInput(const TExtractInput& input) {
  Bytes out{input.Type};
  test::PutU32(out, input.TypeHash);
  test::PutU32(out, static_cast<uint32_t>(input.Instance.size()));
  test::PutU32(out, static_cast<uint32_t>(input.Relocation.size()));
  out.insert(out.end(), input.Instance.begin(), input.Instance.end());
  out.insert(out.end(), input.Relocation.begin(), input.Relocation.end());
  out.insert(out.end(), input.Cdata.begin(), input.Cdata.end());
  return out;
}

test::StreamSpec ExtractStream(const TExtractInput& input) {
  const std::string type(SourceAssetTypes[input.Type % SourceAssetTypes.size()]);
  test::BuiltAsset asset = test::MakeAsset(type, "Fuzz", 0x1000, 0x2000);
  asset.TypeHash = input.TypeHash;
  asset.Instance = input.Instance;
  asset.Relocation = input.Relocation;
  asset.Cdata = input.Cdata;
  asset.References = {{0x1000, 0x2000}, {0x3000, 0x4000}};
  test::StreamSpec layout;
  layout.Assets = {asset, test::MakeAsset("Texture", "Other", 0x3000, 0x4000)};
  return layout;
}

int RunExtractCommand(std::span<const uint8_t> data, TExtractCommand command) {
  const auto input = DecodeExtractInput(data);
  if (!input) return -1;  // too short: keep it out of the corpus
  // The same few names every time: each run replaces the files of the one before.
  const fs::path in = PrivateFolder() / "in";
  const fs::path out = PrivateFolder() / "out";
  fs::create_directories(out);
  test::WriteStream(in / "s.manifest", ExtractStream(*input));
  TFuzzHost host(out);
  const ManifestState state = LoadManifest(in / "s.manifest", host);
  std::vector<const TAssetIndex*> all;
  for (const auto& entry : state.AssetNameList) all.push_back(entry.Index.get());
  TExtractSettings settings{out, {}};
  command(state, all, settings, host);  // reports its own failures to the host
  CheckReportedErrors(host);
  return 0;
}

void CheckReportedErrors(const test::HeadlessHost& host) {
  for (const std::exception_ptr& error : host.Errors) {
    try {
      std::rethrow_exception(error);
    } catch (const Error&) {
    } catch (const std::exception& e) {
      std::fprintf(stderr, "reported failure that is no velquin::Error: %s\n", e.what());
      std::abort();
    }
  }
}

}  // namespace velquin::fuzz
