#pragma once
// An "AudioFileMP3Passthrough" sound: its cdata file holds MP3 data, which is copied unchanged
// as the ".mp3" file beside its declaration element.

#include <filesystem>
#include <istream>
#include <string>

#include "BaseAsset.h"
#include "DeclarationDocument.h"
#include "OrvixManifest.h"

namespace velquin {

class TAudioFileMP3Passthrough : public TBaseAsset {
 public:
  // Source stands at the asset's first instance byte and is left behind its InstanceDataSize bytes.
  TAudioFileMP3Passthrough(std::string ID, std::istream& Source, const TManifestAsset& ManifestAsset);
  TAudioFileMP3Passthrough(std::string ID, Bytes InstanceData);

  // Appends the "AudioFileMP3Passthrough" element to the root. Instance data shorter than 14
  // bytes, or a subtitle name outside them, fail.
  void SaveXML(TDeclarationDocument& XMLDoc) const;

  // Copies the cdata file byte for byte to MP3FileName, whole or not at all; a missing cdata
  // file fails with the file-open error, a target that cannot be written with its error.
  void SaveMP3(const std::filesystem::path& CDataFileName, const std::filesystem::path& MP3FileName) const;
};

}  // namespace velquin
