// The sound preview's decoder over hostile files: WAV chunks and MPEG frames give samples in
// whole frames of the stated channel count, or one of the system's errors.

#include <cstdint>
#include <cstdlib>

#include "Errors.h"
#include "FuzzSupport.h"
#include "audio/SoundFileDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace velquin;
  fuzz::TFuzzHost host(fuzz::PrivateFolder());
  try {
    const TPcmSound sound = DecodeSoundFile({data, size}, &host);
    if (sound.ChannelCount == 0 || sound.SampleRate == 0 || sound.Samples.size() % sound.ChannelCount != 0) std::abort();
    // Every sample is there: the sanitizer sees a read past them.
    volatile int32_t sum = 0;
    for (const int16_t sample : sound.Samples) sum = sum + sample;
  } catch (const Error&) {
  }
  return 0;
}
