// The texture preview's DDS decoder over hostile files: a picture of the stated size or one of
// the system's errors.

#include <cstdint>

#include "Errors.h"
#include "texture/DdsDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try {
    const velquin::TDecodedImage image = velquin::DecodeDds({data, size});
    // Every pixel is there: the sanitizer sees a read past the picture.
    volatile uint32_t sum = 0;
    for (const uint32_t pixel : image.View()) sum = sum + pixel;
  } catch (const velquin::Error&) {
  }
  return 0;
}
