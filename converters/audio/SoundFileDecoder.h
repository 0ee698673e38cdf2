#pragma once
// A sound file as the preview plays it: a WAV file of 16-bit PCM samples or an MP3 file,
// decoded whole into interleaved 16-bit samples. Like the other decoders it is a plain
// function of bytes to samples; its only tie to the window is the optional pump.

#include <cstdint>
#include <span>
#include <vector>

#include "Host.h"

namespace velquin {

struct TPcmSound {
  uint32_t SampleRate = 0;
  uint32_t ChannelCount = 0;
  // Interleaved: sample t of channel c stands at t x ChannelCount + c.
  std::vector<int16_t> Samples;

  uint64_t FrameCount() const { return ChannelCount ? Samples.size() / ChannelCount : 0; }
  // Whole milliseconds, rounded down.
  uint64_t DurationMs() const { return SampleRate ? FrameCount() * 1000 / SampleRate : 0; }
};

// A file that starts with "RIFF" and "WAVE" is read as a WAV file: its "fmt " chunk must name
// 16-bit PCM (plain or extensible) with at least one channel and a sample rate; its "data"
// chunk gives the samples (a size beyond the file's end takes the bytes up to it). Any other
// file is decoded as MPEG audio, every frame whole (no delay or padding trimmed); the samples
// end at the first change of rate or channel count.
// Fails with "The sound cannot be played" for a WAV file without those chunks, and for a file
// in which no MPEG frame decodes.
TPcmSound DecodeSoundFile(std::span<const uint8_t> file, Host* host);

}  // namespace velquin
