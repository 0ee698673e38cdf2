/*
 * Copies an asset's instance bytes and writes the box read from them at fixed offsets as one
 * element.
 */
#include "W3DCollisionBox.h"

#include "ByteReader.h"
#include "W3DInstanceData.h"

namespace velquin {

namespace {

constexpr uint64_t kCenterOffset = 4;
constexpr uint64_t kExtentOffset = 16;
constexpr uint64_t kJoypadPickingOnlyOffset = 28;

}  // namespace

TW3DCollisionBox::TW3DCollisionBox(std::string ID, std::istream& Source, const TManifestAsset& ManifestAsset) {
  FID = std::move(ID);
  FData = ReadStreamBytes(Source, ManifestAsset.InstanceDataSize());
}

void TW3DCollisionBox::SaveW3X(TDeclarationDocument& XMLDoc) const {
  // The flag byte is the last one read, so this single test also covers both vectors: the extent
  // ends at 16 + 12 = 28.
  if (FData.size() <= kJoypadPickingOnlyOffset) throw W3DDataError("W3D collision box", "the box");
  TXmlElement& box = XMLDoc.Root().NodeNew("W3DCollisionBox");
  box.WriteAttributeString("id", FID);
  box.WriteAttributeBool("JoypadPickingOnly", FData[kJoypadPickingOnlyOffset] != 0);
  WriteVector3(box, "Center", FData, kCenterOffset);
  WriteVector3(box, "Extent", FData, kExtentOffset);
}

}  // namespace velquin
