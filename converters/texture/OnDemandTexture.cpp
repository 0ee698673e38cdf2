#include "OnDemandTexture.h"

#include "BlobHeader.h"
#include "ConverterFiles.h"

namespace velquin {

namespace {

// The image's offset (counted from byte 32) and size stand at bytes 32 and 36 of the file.
Bytes ReadCdataImage(const std::filesystem::path& cdataFileName) {
  constexpr std::streamoff kBase = 32;
  TReadLockedFile cdata(cdataFileName);
  std::istream& stream = cdata.Stream();
  stream.seekg(kBase);
  const Bytes location = ReadStreamBytes(stream, 8);
  return ReadBlob(stream, kBase, ReadU32(location, 0), ReadU32(location, 4));
}

}  // namespace

TOnDemandTexture::TOnDemandTexture(std::string ID, const std::filesystem::path& CDataFileName)
    : TTextureImage(std::move(ID), "OnDemandTexture", ReadCdataImage(CDataFileName)) {}

}  // namespace velquin
