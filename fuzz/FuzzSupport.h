#pragma once
// Shared pieces of the fuzzing harnesses: the process's private folder for the hostile files,
// the input form of the extraction harness, and a host that answers every question.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

#include "ExtractSources.h"
#include "HeadlessHost.h"
#include "ManifestState.h"
#include "OrvixManifest.h"
#include "StreamBuilder.h"

namespace velquin::fuzz {

// A folder of this process alone (libFuzzer may run several jobs at once), removed at exit.
const std::filesystem::path& PrivateFolder();

// Input of the extraction harnesses: one asset of a converted type with hostile data.
//   byte 0        index into SourceAssetTypes (taken modulo its size)
//   bytes 1-4     the asset's TypeHash (little-endian)
//   bytes 5-8     length of the instance data (cut to what follows)
//   bytes 9-12    length of the relocation data (cut to what follows)
//   then          the instance data, the relocation data, and the rest as the asset's cdata file
struct TExtractInput {
  uint8_t Type = 0;
  uint32_t TypeHash = 0;
  Bytes Instance;
  Bytes Relocation;
  Bytes Cdata;
};
std::optional<TExtractInput> DecodeExtractInput(std::span<const uint8_t> data);
Bytes EncodeExtractInput(const TExtractInput& input);

// The stream of an extraction input: the asset "Fuzz" of the chosen type, referencing itself
// and one other asset, and that other asset without data.
test::StreamSpec ExtractStream(const TExtractInput& input);

// A host for headless runs: the folder question gives `folder`, the overwrite question Yes.
class TFuzzHost : public test::HeadlessHost {
 public:
  explicit TFuzzHost(std::filesystem::path folder) { ChosenFolder = std::move(folder); }
  void ProgressStep() override {}
};

// Runs an extraction command (ExtractSources or ExtractAssets) over every asset of the stream
// of an extraction input, in the process's private folder; checks what it reported.
using TExtractCommand = void (*)(const ManifestState&, std::span<const TAssetIndex* const>, TExtractSettings&, Host&);
int RunExtractCommand(std::span<const uint8_t> data, TExtractCommand command);

// Every failure a command reported must be one of the system's errors (velquin::Error); any
// other exception (a standard library's range or allocation failure) is a fault: abort.
void CheckReportedErrors(const test::HeadlessHost& host);

}  // namespace velquin::fuzz
