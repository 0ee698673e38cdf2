// Opening a manifest from hostile bytes: the opening either gives a state or fails with one of
// the system's errors; nothing else may happen.

#include <cstdint>

#include "Errors.h"
#include "FuzzSupport.h"
#include "ManifestState.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace velquin;
  const auto file = fuzz::PrivateFolder() / "s.manifest";
  test::WriteFileBytes(file, Bytes(data, data + size));
  fuzz::TFuzzHost host(fuzz::PrivateFolder());
  try {
    const ManifestState state = LoadManifest(file, host);
  } catch (const Error&) {
  }
  return 0;
}
