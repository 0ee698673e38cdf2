// "Extract Sources..." over one asset of each converted type with hostile instance data,
// relocation data and cdata file (the input form is in FuzzSupport.h): every converter of the
// dispatch table either writes its files or reports one of the system's errors.

#include <cstdint>

#include "ExtractSources.h"
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return velquin::fuzz::RunExtractCommand({data, size}, velquin::ExtractSources);
}
