/*
 * Keeps a sound's instance data for its declaration element and copies its MP3 file separately.
 * Construction accepts data of any size, since the size is first checked in SaveXML; SaveMP3 uses
 * none of the stored data.
 */
#include "AudioFileMP3Passthrough.h"

#include "AudioFile.h"
#include "ConverterFiles.h"

namespace velquin {

namespace {

// Reaches through the flag byte at 13; the subtitle's two fields end before byte 12.
constexpr uint64_t kInstanceDataNeeded = 14;
constexpr uint64_t kStreamedFlagOffset = 13;

}  // namespace

TAudioFileMP3Passthrough::TAudioFileMP3Passthrough(std::string ID, std::istream& Source,
                                                   const TManifestAsset& ManifestAsset)
    : TAudioFileMP3Passthrough(std::move(ID), ReadStreamBytes(Source, ManifestAsset.InstanceDataSize())) {}

TAudioFileMP3Passthrough::TAudioFileMP3Passthrough(std::string ID, Bytes InstanceData) {
  FID = std::move(ID);
  FData = std::move(InstanceData);
}

void TAudioFileMP3Passthrough::SaveXML(TDeclarationDocument& XMLDoc) const {
  // Checked before the element is appended, so data that are too short leave no partial element
  // behind.
  CheckInstanceDataSize(FData, kInstanceDataNeeded, FID);
  TXmlElement& element = XMLDoc.Root().NodeNew("AudioFileMP3Passthrough");
  element.WriteAttributeString("id", FID);
  element.WriteAttributeString("File", FID + ".mp3");
  // Written only for a zero flag; any other value adds no attribute.
  if (FData[kStreamedFlagOffset] == 0) element.WriteAttributeBool("IsStreamed", false);
  WriteSubtitleStringName(element, FData, FID, FID);
}

void TAudioFileMP3Passthrough::SaveMP3(const std::filesystem::path& CDataFileName,
                                       const std::filesystem::path& MP3FileName) const {
  CopyOutputFile(CDataFileName, MP3FileName);
}

}  // namespace velquin
