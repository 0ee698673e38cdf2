#pragma once
// An "AudioFile" sound: its declaration element and its WAV file of 16-bit PCM samples. PCM
// (big-endian) and XAS ADPCM are decoded here; EALayer3 goes to the outside decoder program.

#include <cstdint>
#include <filesystem>
#include <istream>
#include <span>
#include <string>
#include <string_view>

#include "BaseAsset.h"
#include "DeclarationDocument.h"
#include "Errors.h"
#include "Host.h"
#include "OrvixManifest.h"

namespace velquin {

// The TypeHash of the layout that keeps the channel count at offset 36 instead of 28.
inline constexpr uint32_t kAudioFileChannelAt36TypeHash = 0xA372B6C3;

// The codec bytes of the cdata file (or of a streamed sound's codec header).
enum : uint8_t { kCodecPCM = 2, kCodecXAS = 4, kCodecEALayer3First = 5, kCodecEALayer3Last = 7 };

// The failures of the two sound converters name the sound: "Sound <subject>: <what>".
Error SoundError(std::string_view subject, const std::string& what);
// Fails unless the instance data hold `needed` bytes.
void CheckInstanceDataSize(std::span<const uint8_t> data, uint64_t needed, std::string_view subject);

// The 44-byte RIFF WAVE header of 16-bit PCM samples for `dataSize` bytes of samples.
Bytes WAVHeader(uint32_t channelCount, uint32_t sampleRate, uint32_t dataSize);

// Adds "SubtitleStringName" unless the subtitle name (length at offset 4, offset at offset 8 of
// the instance data) is "dialogevent:" + the instance name + "subtitle" apart from the case of
// A to Z; an empty name differs. A name outside the instance data fails, naming `subject`.
void WriteSubtitleStringName(TXmlElement& element, std::span<const uint8_t> data, std::string_view ID,
                             std::string_view subject);

class TAudioFile : public TBaseAsset {
 public:
  // Source stands at the asset's first instance byte and is left behind its InstanceDataSize
  // bytes; the whole cdata file is read (a missing one fails with the file-open error). The
  // instance data must hold every field read: 29 bytes, 37 for the TypeHash 0xA372B6C3, and a
  // streamed sound's codec byte.
  TAudioFile(std::string ID, const std::filesystem::path& CDataFileName, std::istream& Source,
             const TManifestAsset& ManifestAsset);
  // The same from bytes in memory: the instance data and the cdata file's bytes (CDataFileName
  // then only names the file for the outside decoder and for messages).
  TAudioFile(std::string ID, const std::filesystem::path& CDataFileName, Bytes InstanceData, uint32_t TypeHash,
             Bytes CData);

  uint8_t ChannelCount() const { return FChannelCount; }
  bool IsEALayer3() const { return FCompressionType >= kCodecEALayer3First && FCompressionType <= kCodecEALayer3Last; }

  // Appends the "AudioFile" element to the document's root.
  void SaveXML(TDeclarationDocument& XMLDoc) const;

  // Writes the sound to WAVFileName, whole or not at all. PCM and XAS are decoded here; an
  // EALayer3 sound is decoded by the program EALayer3Name, with "-mc" when EALayer3Parameter
  // holds " -mc" (any case) and the sound has more than 2 channels; a decoder that is missing
  // or fails is reported. Nothing is written for PCM without samples or an unknown codec byte.
  void SaveWAV(const std::filesystem::path& EALayer3Name, const std::filesystem::path& WAVFileName,
               std::string_view EALayer3Parameter, Host& host) const;

  // The WAV file's bytes for a PCM or XAS sound; empty for PCM without samples, for EALayer3
  // and for an unknown codec byte. Fails with the read error when the cdata file ends before
  // the counted samples, blocks or frames, and for XAS without channels or a WAV whose data
  // exceed the 32-bit sizes of its header.
  Bytes BuildWAV(Host* host) const;

 private:
  // How errors name this sound: its instance name, else its cdata file.
  std::string Subject() const;

  uint8_t FCompressionType = 0;
  uint8_t FChannelCount = 0;
  uint32_t FHeaderDataSize = 0;
  // The asset's TypeHash; the base class's field of the same name stays 0.
  uint32_t FTypeHash = 0;
  std::filesystem::path FCDataFileName;
  Bytes FAudioStream;
};

}  // namespace velquin
