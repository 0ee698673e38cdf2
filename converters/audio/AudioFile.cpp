#include "AudioFile.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "ConverterFiles.h"
#include "Errors.h"
#include "ManifestState.h"
#include "OutsideDecoder.h"
#include "Text.h"
#include "XasDecoder.h"

namespace velquin {

namespace {

constexpr uint64_t kWAVHeaderSize = 44;
// Not streamed: the coded data begin at byte 16 of the cdata file.
constexpr uint64_t kPlainDataStart = 16;

uint32_t ReadBigEndianU32(TByteSource& source) {
  const auto bytes = source.Take(4);
  return (uint32_t(bytes[0]) << 24) | (uint32_t(bytes[1]) << 16) | (uint32_t(bytes[2]) << 8) | bytes[3];
}

// The RIFF size field (file size - 8) bounds the samples of a WAV file.
void CheckWAVDataSize(uint64_t dataSize, std::string_view subject) {
  if (dataSize > UINT32_MAX - (kWAVHeaderSize - 8))
    throw SoundError(subject, "its " + std::to_string(dataSize) +
                                  " bytes of samples exceed what the sizes of a WAV file can describe");
}

// The frames that reach `samples` at 128 a frame; at least one.
uint64_t FramesFor(uint64_t samples) {
  return std::max<uint64_t>(1, (samples + kXasFrameSamples - 1) / kXasFrameSamples);
}

// The WAV bytes that `samples` samples per channel decode to: XAS decodes whole frames.
uint64_t WAVBytesFor(bool pcm, uint64_t channels, uint64_t samples) {
  return (pcm ? samples : FramesFor(samples) * kXasFrameSamples) * channels * 2;
}

// Walks a streamed sound's blocks (4 bytes not read, N big-endian, then N samples per channel)
// up to the one whose count reaches the sample count; `block(n)` takes each block's samples.
template <class TBlock>
void WalkStreamedBlocks(TByteSource& source, uint32_t sampleCount, TBlock block) {
  uint64_t total = 0;
  do {
    source.Take(4);
    const uint32_t n = ReadBigEndianU32(source);
    block(n);
    total += n;
  } while (total < sampleCount);
}

// The WAV being built: room for the header first, samples appended little-endian.
class TWAVOutput {
 public:
  explicit TWAVOutput(uint64_t expectedDataSize) {
    FBytes.reserve(kWAVHeaderSize + expectedDataSize);
    FBytes.resize(kWAVHeaderSize);
  }

  // Big-endian 16-bit samples: a plain byte swap each, one turn of the queue per sample.
  void AppendBigEndianSamples(std::span<const uint8_t> bytes, PumpCounter& pump) {
    const size_t start = FBytes.size();
    FBytes.resize(start + bytes.size());
    uint8_t* out = FBytes.data() + start;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
      pump.Turn();
      out[i] = bytes[i + 1];
      out[i + 1] = bytes[i];
    }
  }

  void AppendSamples(const TSmallIntArray& samples) {
    const size_t start = FBytes.size();
    FBytes.resize(start + 2 * samples.size());
    uint8_t* out = FBytes.data() + start;
    if constexpr (std::endian::native == std::endian::little) {
      std::memcpy(out, samples.data(), 2 * samples.size());
    } else {
      for (const int16_t sample : samples) {
        *out++ = static_cast<uint8_t>(sample);
        *out++ = static_cast<uint8_t>(static_cast<uint16_t>(sample) >> 8);
      }
    }
  }

  // The whole file, header filled in; empty when no sample was appended. The size was checked
  // against the header's fields before anything was decoded.
  Bytes Finish(uint32_t channelCount, uint32_t sampleRate) {
    const uint64_t dataSize = FBytes.size() - kWAVHeaderSize;
    if (dataSize == 0) return {};
    const Bytes header = WAVHeader(channelCount, sampleRate, static_cast<uint32_t>(dataSize));
    std::copy(header.begin(), header.end(), FBytes.begin());
    return std::move(FBytes);
  }

 private:
  Bytes FBytes;
};

// The bytes of samples that a streamed sound's blocks give, from their headers alone, each block
// present in the cdata. The running size is checked at every block, so a sound too large for a
// WAV file is refused before anything is decoded and while nothing beyond the cdata is held.
uint64_t StreamedDataSize(std::span<const uint8_t> cdata, bool pcm, uint64_t channels, uint32_t sampleCount,
                          std::string_view subject, PumpCounter& pump) {
  TByteSource source(cdata);
  uint64_t dataSize = 0;
  WalkStreamedBlocks(source, sampleCount, [&](uint32_t n) {
    pump.Turn();
    dataSize += WAVBytesFor(pcm, channels, n);
    CheckWAVDataSize(dataSize, subject);
    source.Take(pcm ? uint64_t(n) * channels * 2 : FramesFor(n) * channels * kXasChannelFrameSize);
  });
  return dataSize;
}

// Decodes `frames` XAS frames from source, appending every frame's samples as they come.
void AppendXasFrames(TWAVOutput& output, TByteSource& source, uint32_t channelCount, uint64_t frames,
                     TSmallIntArray& samples, PumpCounter& pump) {
  source.Require(frames * channelCount * kXasChannelFrameSize);
  for (uint64_t i = 0; i < frames; ++i) {
    pump.Turn();
    DecodeXASFrame(source, channelCount, samples, pump);
    output.AppendSamples(samples);
  }
}

}  // namespace

Error SoundError(std::string_view subject, const std::string& what) {
  return Error("EAudioFileError", "Sound " + std::string(subject) + ": " + what);
}

void CheckInstanceDataSize(std::span<const uint8_t> data, uint64_t needed, std::string_view subject) {
  if (data.size() < needed)
    throw SoundError(subject, "its instance data hold " + std::to_string(data.size()) + " bytes, fewer than the " +
                                  std::to_string(needed) + " that its fields need");
}

Bytes WAVHeader(uint32_t channelCount, uint32_t sampleRate, uint32_t dataSize) {
  Bytes header;
  header.reserve(kWAVHeaderSize);
  const auto text = [&](std::string_view four) { header.insert(header.end(), four.begin(), four.end()); };
  text("RIFF");
  AppendU32(header, dataSize + uint32_t(kWAVHeaderSize - 8));
  text("WAVE");
  text("fmt ");
  AppendU32(header, 16);
  AppendU16(header, 1);
  AppendU16(header, static_cast<uint16_t>(channelCount));
  AppendU32(header, sampleRate);
  AppendU32(header, sampleRate * channelCount * 2);
  AppendU16(header, static_cast<uint16_t>(channelCount * 2));
  AppendU16(header, 16);
  text("data");
  AppendU32(header, dataSize);
  return header;
}

void WriteSubtitleStringName(TXmlElement& element, std::span<const uint8_t> data, std::string_view ID,
                             std::string_view subject) {
  const uint32_t length = ReadU32(data, 4);
  const uint32_t offset = ReadU32(data, 8);
  if (!InBounds(data.size(), offset, length))
    throw SoundError(subject, "the subtitle name lies outside the instance data");
  const std::string name = Cp1252ToUtf8(data.subspan(offset, length));
  if (AsciiLower(name) != "dialogevent:" + AsciiLower(ID) + "subtitle")
    element.WriteAttributeString("SubtitleStringName", name);
}

TAudioFile::TAudioFile(std::string ID, const std::filesystem::path& CDataFileName, std::istream& Source,
                       const TManifestAsset& ManifestAsset)
    : TAudioFile(std::move(ID), CDataFileName, ReadStreamBytes(Source, ManifestAsset.InstanceDataSize()),
                 ManifestAsset.TypeHash(), ReadWholeFile(CDataFileName)) {}

TAudioFile::TAudioFile(std::string ID, const std::filesystem::path& CDataFileName, Bytes InstanceData,
                       uint32_t TypeHash, Bytes CData)
    : FTypeHash(TypeHash), FCDataFileName(CDataFileName) {
  FID = std::move(ID);
  FData = std::move(InstanceData);
  const uint64_t channelOffset = FTypeHash == kAudioFileChannelAt36TypeHash ? 36 : 28;
  CheckInstanceDataSize(FData, channelOffset + 1, Subject());
  FHeaderDataSize = ReadU32(FData, 24);
  FChannelCount = ReadU8(FData, channelOffset);
  FAudioStream = std::move(CData);
  if (FHeaderDataSize != 0) {
    const uint32_t codecHeader = ReadU32(FData, 20);
    if (codecHeader >= FData.size()) throw SoundError(Subject(), "its codec header lies outside the instance data");
    FCompressionType = FData[codecHeader];
  } else {
    FCompressionType = ReadU8(FAudioStream, 0);
  }
}

std::string TAudioFile::Subject() const { return FID.empty() ? FCDataFileName.filename().string() : FID; }

void TAudioFile::SaveXML(TDeclarationDocument& XMLDoc) const {
  TXmlElement& element = XMLDoc.Root().NodeNew("AudioFile");
  element.WriteAttributeString("id", FID);
  element.WriteAttributeString("File", FID + ".wav");
  if (FCompressionType == kCodecXAS) element.WriteAttributeString("PCCompression", "XAS");
  if (IsEALayer3()) element.WriteAttributeString("PCCompression", "EALAYER3");
  if (FHeaderDataSize != 0) element.WriteAttributeBool("IsStreamedOnPC", true);
  WriteSubtitleStringName(element, FData, FID, Subject());
  element.WriteAttributeString("GUIPreset", "Default");
}

Bytes TAudioFile::BuildWAV(Host* host) const {
  const bool pcm = FCompressionType == kCodecPCM;
  if (!pcm && FCompressionType != kCodecXAS) return {};
  if (!pcm && FChannelCount == 0) throw SoundError(Subject(), "an XAS sound needs at least one channel");
  const uint32_t sampleCount = ReadU32(FData, 12);
  const uint32_t sampleRate = ReadU32(FData, 16);
  const uint64_t channels = FChannelCount;
  const bool streamed = FHeaderDataSize != 0;
  PumpCounter pump(host);
  TByteSource source(FAudioStream, streamed ? 0 : kPlainDataStart);

  // The size is settled before anything is decoded: from the counts of a sound that is not
  // streamed, from the block headers of a streamed one.
  const uint64_t promised = streamed ? StreamedDataSize(FAudioStream, pcm, channels, sampleCount, Subject(), pump)
                                     : WAVBytesFor(pcm, channels, sampleCount);
  if (!streamed) CheckWAVDataSize(promised, Subject());
  // Room for what the counts promise, but never beyond what the cdata bytes can hold.
  const uint64_t bytesIn = FAudioStream.size() > source.Position() ? FAudioStream.size() - source.Position() : 0;
  const uint64_t possible =
      pcm ? bytesIn : bytesIn / (channels * kXasChannelFrameSize) * channels * kXasFrameSamples * 2;
  TWAVOutput output(std::min(promised, possible));

  TSmallIntArray samples;
  if (!streamed) {
    // No samples read nothing, however short the file is.
    if (pcm && promised > 0)
      output.AppendBigEndianSamples(source.Take(promised), pump);
    else if (!pcm)
      AppendXasFrames(output, source, FChannelCount, FramesFor(sampleCount), samples, pump);
  } else {
    WalkStreamedBlocks(source, sampleCount, [&](uint32_t n) {
      if (pcm)
        output.AppendBigEndianSamples(source.Take(uint64_t(n) * channels * 2), pump);
      else
        AppendXasFrames(output, source, FChannelCount, FramesFor(n), samples, pump);
    });
  }
  return output.Finish(FChannelCount, sampleRate);
}

void TAudioFile::SaveWAV(const std::filesystem::path& EALayer3Name, const std::filesystem::path& WAVFileName,
                         std::string_view EALayer3Parameter, Host& host) const {
  if (IsEALayer3()) {
    const bool multiChannel = FChannelCount > 2 && AsciiLower(EALayer3Parameter).find(" -mc") != std::string::npos;
    RunEALayer3Decoder(EALayer3Name, FCDataFileName, WAVFileName, multiChannel, host, Subject());
    return;
  }
  const Bytes wav = BuildWAV(&host);
  if (!wav.empty()) WriteOutputFile(WAVFileName, wav);
}

}  // namespace velquin
