#pragma once
// "W3DCollisionBox": an axis-aligned box (centre and extent) written as its W3X declaration.

#include <istream>
#include <string>

#include "BaseAsset.h"
#include "DeclarationDocument.h"
#include "OrvixManifest.h"

namespace velquin {

class TW3DCollisionBox : public TBaseAsset {
 public:
  // Source stands at the asset's first instance byte; its InstanceDataSize bytes are copied.
  TW3DCollisionBox(std::string ID, std::istream& Source, const TManifestAsset& ManifestAsset);

  // Appends the "W3DCollisionBox" element to the root. Instance data shorter than the 29 bytes
  // of the box fails before anything is added.
  void SaveW3X(TDeclarationDocument& XMLDoc) const;
};

}  // namespace velquin
