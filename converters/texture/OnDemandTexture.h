#pragma once
// An "OnDemandTexture": the DDS image lies in the asset's cdata file.

#include <filesystem>
#include <string>

#include "Texture.h"

namespace velquin {

class TOnDemandTexture : public TTextureImage {
 public:
  // Reads the image located by the offset and size at bytes 32 and 36 of the cdata file (the
  // offset counted from byte 32). A missing file fails with the file-open error.
  TOnDemandTexture(std::string ID, const std::filesystem::path& CDataFileName);
};

}  // namespace velquin
