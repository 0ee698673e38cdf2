// "Extract Assets..." over the streams of the extraction harness (the input form is in
// FuzzSupport.h): every asset either gives its record and cdata copy or one of the system's
// errors.

#include <cstdint>

#include "ExtractAssets.h"
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return velquin::fuzz::RunExtractCommand({data, size}, velquin::ExtractAssets);
}
