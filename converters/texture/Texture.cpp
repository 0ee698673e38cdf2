#include "Texture.h"

#include <optional>

#include "BlobHeader.h"
#include "ConverterFiles.h"
#include "DdsDecoder.h"
#include "DdsHeader.h"

namespace velquin {

namespace {

std::optional<std::string_view> OutputFormatName(TDdsPixelFormat format) {
  switch (format) {
    case TDdsPixelFormat::R5G6B5: return "R5G6B5";
    case TDdsPixelFormat::X8R8G8B8: return "X8R8G8B8";
    case TDdsPixelFormat::A8R8G8B8: return "A8R8G8B8";
    case TDdsPixelFormat::DXT3: return "DXT3";
    case TDdsPixelFormat::DXT5: return "DXT5";
    default: return std::nullopt;
  }
}

}  // namespace

TTextureImage::TTextureImage(std::string ID, const char* elementName, Bytes image)
    : FImageStream(std::move(image)), FElementName(elementName) {
  FID = std::move(ID);
}

void TTextureImage::SaveDDS(const std::filesystem::path& DDSFileName) const {
  WriteOutputFile(DDSFileName, FImageStream);
}

void TTextureImage::SaveXML(TDeclarationDocument& XMLDoc) const {
  // Caps and caps2 are read whether or not the image is a DDS file we recognise.
  const uint32_t caps2 = ReadU32(FImageStream, TDdsHeader::kCaps2Offset);
  const uint32_t caps = ReadU32(FImageStream, TDdsHeader::kCapsOffset);
  // The format is that of an image the preview's decoder reads: a damaged one (its sizes, data
  // or pitch do not fit its header) is declared without a format rather than ending the run,
  // so that its DDS file is still written as it is.
  const auto header = DecodableDdsHeader(FImageStream);
  const auto format = header ? OutputFormatName(header->PixelFormat()) : std::nullopt;

  TXmlElement& element = XMLDoc.Root().NodeNew(FElementName);
  element.WriteAttributeString("id", FID);
  element.WriteAttributeString("File", FID + ".dds");
  if (format) element.WriteAttributeString("OutputFormat", *format);
  if (caps2 & TDdsHeader::DDSCAPS2_VOLUME)
    element.WriteAttributeString("Type", "VolumeTexture");
  else if (caps2 & TDdsHeader::DDSCAPS2_CUBEMAP)
    element.WriteAttributeString("Type", "CubeTexture");
  if (!(caps & TDdsHeader::DDSCAPS_MIPMAP)) element.WriteAttributeBool("GenerateMipMaps", false);
}

TTexture::TTexture(std::string ID, std::istream& Source)
    : TTextureImage(std::move(ID), "Texture", ReadEmbeddedBlob(Source, false).Blob) {}

}  // namespace velquin
