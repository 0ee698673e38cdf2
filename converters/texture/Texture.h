#pragma once
// Texture converters: a texture's DDS image written unchanged, and its declaration element
// naming the file with its pixel format, volume or cube kind and missing mipmaps.

#include <filesystem>
#include <istream>
#include <string>

#include "BaseAsset.h"

namespace velquin {

// What both texture kinds share once the image is in memory; they differ in where the image
// lies and in the declaration element's name.
class TTextureImage : public TBaseAsset {
 public:
  // Creates the file or replaces it with the image's bytes, unchanged.
  void SaveDDS(const std::filesystem::path& DDSFileName) const;
  // Appends the element with "id", "File", "OutputFormat", "Type" and "GenerateMipMaps" (each
  // when it applies) to the document's root; "OutputFormat" only for an image that the
  // preview's decoder reads. Fails with "Stream read error" when the image is too short to hold
  // the caps fields.
  void SaveXML(TDeclarationDocument& XMLDoc) const;

  const Bytes& Image() const { return FImageStream; }

 protected:
  TTextureImage(std::string ID, const char* elementName, Bytes image);

  Bytes FImageStream;

 private:
  const char* FElementName;
};

// A "Texture": the DDS image lies inside the instance data, located by its blob header.
class TTexture : public TTextureImage {
 public:
  // Source stands at the first byte of the instance data (its blob header); it is left
  // behind the image.
  TTexture(std::string ID, std::istream& Source);
};

}  // namespace velquin
