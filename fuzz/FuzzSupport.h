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

// Input of the extraction harnesses: the asset "Fuzz" of a converted type with hostile data, and
// a second asset, without data, that its references name. All numbers little-endian.
//   byte 0        type of "Fuzz": index into SourceAssetTypes (taken modulo its size)
//   bytes 1-4     its TypeHash
//   bytes 5-8     length of its instance data (cut to what follows)
//   bytes 9-12    length of its relocation data (cut to what follows)
//   bytes 13-14   its reference count: reference 0 names "Fuzz" itself, every later one the second asset
//   byte 15       type of the second asset: index into SourceAssetTypes (taken modulo its size)
//   bytes 16-17   length of the second asset's instance name (up to 65,535 bytes) ...
//   byte 18       ... made of this byte repeated
//   byte 19       length of the text added to the instance name "Fuzz" (cut to what follows)
//   then          that text, the instance data, the relocation data, and the rest as the cdata
//                 file of "Fuzz" (none when nothing is left)
// So a few bytes ask for long names and many references: a container of N sub-objects that all
// name one asset of a 64 KiB name is N × 16 bytes of instance data.
struct TExtractInput {
  uint8_t Type = 0;
  uint32_t TypeHash = 0;
  uint16_t ReferenceCount = 2;
  uint8_t OtherType = 4;  // "Texture"
  uint16_t OtherNameLength = 5;
  uint8_t OtherNameByte = 'o';
  std::string NameSuffix;
  Bytes Instance;
  Bytes Relocation;
  Bytes Cdata;
};
std::optional<TExtractInput> DecodeExtractInput(std::span<const uint8_t> data);
Bytes EncodeExtractInput(const TExtractInput& input);

// The stream of an extraction input: "Fuzz" first, then the second asset.
test::StreamSpec ExtractStream(const TExtractInput& input);

// A host for headless runs: the folder question gives `folder`, the overwrite question Yes.
class TFuzzHost : public test::HeadlessHost {
 public:
  explicit TFuzzHost(std::filesystem::path folder) { ChosenFolder = std::move(folder); }
  void ProgressStep() override {}
};

// Runs an extraction command (ExtractSources or ExtractAssets) over every asset of the stream
// of an extraction input, in the process's private folder, with the stand-in decoder (see
// FuzzDecoder.cpp) as the EALayer3 decoder; checks what it reported.
using TExtractCommand = void (*)(const ManifestState&, std::span<const TAssetIndex* const>, TExtractSettings&, Host&);
int RunExtractCommand(std::span<const uint8_t> data, TExtractCommand command);

// Every failure a command reported must be one of the system's errors (velquin::Error); any
// other exception (a standard library's range or allocation failure) is a fault: abort.
void CheckReportedErrors(const test::HeadlessHost& host);

}  // namespace velquin::fuzz
