// The XAS decoder over hostile frames: byte 0 is the channel count, the rest the frames, decoded
// one after the other until one is cut short.

#include <cstdint>

#include "Errors.h"
#include "FuzzSupport.h"
#include "audio/XasDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace velquin;
  if (size < 1) return -1;
  TByteSource stream(std::span(data + 1, size - 1));
  fuzz::TFuzzHost host(fuzz::PrivateFolder());
  PumpCounter pump(&host);
  TSmallIntArray samples;
  try {
    while (true) {
      const uint64_t before = stream.Position();
      DecodeXASFrame(stream, data[0], samples, pump);
      if (stream.Position() == before) return 0;  // a frame must take bytes, or this loops for ever
    }
  } catch (const Error&) {
  }
  return 0;
}
