#pragma once
// "W3DContainer": a model binding render objects (meshes, collision boxes) to the bones of a
// hierarchy; the hierarchy and the render objects are positions in the asset's reference names.

#include <cstdint>
#include <span>
#include <string_view>

#include "BaseAsset.h"
#include "DeclarationDocument.h"
#include "Host.h"

namespace velquin {

// The TypeHash of the layout whose reference indexes count from 1.
inline constexpr uint32_t kReferencesFromOneContainerTypeHash = 0x619DA33F;

class TW3DContainer : public TBaseAsset {
 public:
  using TBaseAsset::TBaseAsset;

  // Writes the "W3DContainer" element into the open root of `out`, one "SubObject" at a time
  // (sub-objects may repeat a long reference name thousands of times), pumping once per record.
  // The header, the record array, every name and reference index, and the length of all names
  // the output repeats together (the sub-object names, the render objects' and the hierarchy's
  // instance names, against the bound of TNameBudget) are checked before anything is written.
  void SaveW3X(TDeclarationStream& out, Host& host) const;

 private:
  struct TSubObject {
    int32_t BoneIndex;
    std::span<const uint8_t> Name;
    std::string_view RenderObject;  // its reference name, "type:instance"
  };
  // Record i, its name inside the instance data and its reference inside the reference names.
  TSubObject ReadSubObject(uint32_t i) const;
};

}  // namespace velquin
