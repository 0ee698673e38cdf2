// "Extract Assets..." over the streams of the extraction harness (the input form is in
// FuzzSupport.h): every asset either gives its record and cdata copy or one of the system's
// errors.

#include <cstdint>
#include <vector>

#include "ExtractAssets.h"
#include "FuzzSupport.h"
#include "ManifestState.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace velquin;
  const auto input = fuzz::DecodeExtractInput({data, size});
  if (!input) return -1;
  const auto in = fuzz::PrivateFolder() / "in";
  const auto out = fuzz::PrivateFolder() / "out";
  std::filesystem::create_directories(out);
  test::WriteStream(in / "s.manifest", fuzz::ExtractStream(*input));
  fuzz::TFuzzHost host(out);
  const ManifestState state = LoadManifest(in / "s.manifest", host);
  std::vector<const TAssetIndex*> all;
  for (const auto& entry : state.AssetNameList) all.push_back(entry.Index.get());
  TExtractSettings settings{out, {}};
  ExtractAssets(state, all, settings, host);  // reports its own failures to the host
  fuzz::CheckReportedErrors(host);
  return 0;
}
