/*
 * Turns a flat byte string into a two-asset stream on disk, runs an extraction command over it and
 * checks the failures the command reported. The bytes are decoded into a TExtractInput, built into
 * a stream specification, written below the private folder and loaded back as a manifest. Encoding
 * is the reverse of decoding, so seeds and mutated inputs share one form. Private folder and
 * decoder path are set up once per process, while the output folder is emptied for each run.
 */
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
    // mkdtemp replaces the six X characters in place, so the pattern holds the real folder name
    // only after this call.
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot create the fuzzing folder");
    Path = pattern;
  }
  ~TPrivateFolder() {
    // The error code overload keeps a failed removal from throwing out of a destructor, which
    // would end the process.
    std::error_code ec;
    fs::remove_all(Path, ec);
  }
  fs::path Path;
};

}  // namespace

const fs::path& PrivateFolder() {
  // Created on the first call; if the constructor throws, the next call tries again.
  static const TPrivateFolder folder;
  return folder.Path;
}

namespace {

// Sum of the fixed fields: 1 + 4 + 4 + 4 + 2 + 1 + 2 + 1 + 1. The length check against it keeps
// the reads at fixed offsets inside the data.
constexpr size_t kExtractHeaderSize = 20;

}  // namespace

std::optional<TExtractInput> DecodeExtractInput(std::span<const uint8_t> data) {
  if (data.size() < kExtractHeaderSize) return std::nullopt;
  TExtractInput input;
  input.Type = data[0];
  input.TypeHash = ReadU32(data, 1);
  input.ReferenceCount = ReadU16(data, 13);
  input.OtherType = data[15];
  input.OtherNameLength = ReadU16(data, 16);
  input.OtherNameByte = data[18];
  size_t at = kExtractHeaderSize;
  // Takes the next part, cut to what is left. The position never passes the end, so the
  // subtraction cannot wrap. With 30 bytes in all, a suffix length of 4 and an instance length of
  // 100, the suffix gets 4 bytes, the instance 6, relocation and cdata none.
  const auto take = [&](size_t length) {
    const size_t n = std::min(length, data.size() - at);
    const auto part = data.subspan(at, n);
    at += n;
    return Bytes(part.begin(), part.end());
  };
  const Bytes suffix = take(data[19]);
  input.NameSuffix.assign(suffix.begin(), suffix.end());
  input.Instance = take(ReadU32(data, 5));
  input.Relocation = take(ReadU32(data, 9));
  input.Cdata = take(data.size());
  return input;
}

// Fields must go out in the order and widths that DecodeExtractInput reads.
Bytes EncodeExtractInput(const TExtractInput& input) {
  Bytes out{input.Type};
  test::PutU32(out, input.TypeHash);
  test::PutU32(out, static_cast<uint32_t>(input.Instance.size()));
  test::PutU32(out, static_cast<uint32_t>(input.Relocation.size()));
  AppendU16(out, input.ReferenceCount);
  out.push_back(input.OtherType);
  AppendU16(out, input.OtherNameLength);
  out.push_back(input.OtherNameByte);
  // The length has one byte, so length and text are both cut at 255; otherwise the surplus would
  // be decoded as instance data.
  out.push_back(static_cast<uint8_t>(std::min<size_t>(input.NameSuffix.size(), 255)));
  test::PutBytes(out, input.NameSuffix.substr(0, 255));
  out.insert(out.end(), input.Instance.begin(), input.Instance.end());
  out.insert(out.end(), input.Relocation.begin(), input.Relocation.end());
  out.insert(out.end(), input.Cdata.begin(), input.Cdata.end());
  return out;
}

test::StreamSpec ExtractStream(const TExtractInput& input) {
  const auto typeName = [](uint8_t index) { return std::string(SourceAssetTypes[index % SourceAssetTypes.size()]); };
  test::BuiltAsset asset = test::MakeAsset(typeName(input.Type), "Fuzz" + input.NameSuffix, 0x1000, 0x2000);
  asset.TypeHash = input.TypeHash;
  asset.Instance = input.Instance;
  asset.Relocation = input.Relocation;
  if (!input.Cdata.empty()) asset.Cdata = input.Cdata;
  // The ID pairs must match those given to MakeAsset for the two assets. A count of 3 gives
  // "Fuzz", second, second; a count of 0 leaves the list empty, hence the check before the first
  // entry is replaced.
  asset.References.assign(input.ReferenceCount, {0x3000, 0x4000});
  if (!asset.References.empty()) asset.References[0] = {0x1000, 0x2000};
  test::BuiltAsset other = test::MakeAsset(typeName(input.OtherType),
                                           std::string(input.OtherNameLength, static_cast<char>(input.OtherNameByte)),
                                           0x3000, 0x4000);
  test::StreamSpec layout;
  layout.Assets = {std::move(asset), std::move(other)};
  return layout;
}

namespace {

// The stand-in decoder lies beside the harness.
fs::path StandInDecoder() {
  std::error_code ec;
  // The link names the running binary, so the result does not depend on the working directory; an
  // unreadable link gives an empty path.
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::path() : self.parent_path() / "velquin_fuzz_decoder";
}

}  // namespace

int RunExtractCommand(std::span<const uint8_t> data, TExtractCommand command) {
  const auto input = DecodeExtractInput(data);
  if (!input) return -1;  // too short: keep it out of the corpus
  static const fs::path decoder = StandInDecoder();
  // The input files keep their names from run to run; the output folder starts empty each time,
  // since the names of what is written follow the input.
  const fs::path in = PrivateFolder() / "in";
  const fs::path out = PrivateFolder() / "out";
  fs::remove_all(out);
  fs::create_directories(out);
  test::WriteStream(in / "s.manifest", ExtractStream(*input));
  TFuzzHost host(out);
  const ManifestState state = LoadManifest(in / "s.manifest", host);
  // The pointers refer to index entries owned by the state, which must outlive the command.
  std::vector<const TAssetIndex*> all;
  for (const auto& entry : state.AssetNameList) all.push_back(entry.Index.get());
  TExtractSettings settings{out, decoder};
  command(state, all, settings, host);  // reports its own failures to the host
  CheckReportedErrors(host);
  return 0;
}

void CheckReportedErrors(const test::HeadlessHost& host) {
  for (const std::exception_ptr& error : host.Errors) {
    try {
      // Rethrowing is the way to learn the type behind an exception_ptr. The handler for Error
      // comes first, so those failures pass before the wider one aborts.
      std::rethrow_exception(error);
    } catch (const Error&) {
    } catch (const std::exception& e) {
      std::fprintf(stderr, "reported failure that is no velquin::Error: %s\n", e.what());
      std::abort();
    }
  }
}

}  // namespace velquin::fuzz
