#pragma once
// "W3DContainer": a model binding render objects (meshes, collision boxes) to the bones of a
// hierarchy; the hierarchy and the render objects are positions in the asset's reference names.

#include <cstdint>

#include "BaseAsset.h"
#include "DeclarationDocument.h"
#include "Host.h"

namespace velquin {

// The TypeHash of the layout whose reference indexes count from 1.
inline constexpr uint32_t kReferencesFromOneContainerTypeHash = 0x619DA33F;

class TW3DContainer : public TBaseAsset {
 public:
  using TBaseAsset::TBaseAsset;

  // Appends the "W3DContainer" element to the root with one "SubObject" per record, pumping once
  // per record. The header and the record array are checked before anything is added; a name
  // outside the instance data or a reference index outside the reference names fails there.
  void SaveW3X(TDeclarationDocument& XMLDoc, Host& host) const;

 private:
  void SaveSubObjects(TXmlElement& container, Host& host) const;
  void SaveRenderObject(TXmlElement& subObject, int64_t index) const;
};

}  // namespace velquin
