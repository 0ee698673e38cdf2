// The information text and name resolution of every asset of a manifest opened from hostile
// bytes: each asset either gives its text or fails with one of the system's errors.

#include <cstdint>

#include "AssetInformation.h"
#include "Errors.h"
#include "FuzzSupport.h"
#include "ManifestState.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace velquin;
  const auto file = fuzz::PrivateFolder() / "s.manifest";
  test::WriteFileBytes(file, Bytes(data, data + size));
  fuzz::TFuzzHost host(fuzz::PrivateFolder());
  ManifestState state;
  try {
    state = LoadManifest(file, host);
  } catch (const Error&) {
    return -1;  // not a manifest: keep it out of the corpus
  }
  const TextCompare compare = [](std::string_view a, std::string_view b) { return a.compare(b); };
  for (uint32_t i = 0; i < state.AssetCount(); ++i) {
    try {
      BuildAssetInformationText(state, i, state.AssetNameList.at(i).Name, compare, &host);
      const auto asset = state.Asset(i);
      state.GetAssetString(asset->TypeId(), &host);
      state.GetAssetString(asset->InstanceId(), &host);
    } catch (const Error&) {
    }
  }
  return 0;
}
