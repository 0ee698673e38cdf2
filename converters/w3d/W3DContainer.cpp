/*
 * Turns a model's instance data into its W3X element in two passes over the sub-object records.
 * SaveW3X checks the header and the record array, then reads each record once to test and count
 * its names; only after that does it open the element and write. Both passes go through
 * ReadSubObject, so the second meets no index that the first has not tested.
 */
#include "W3DContainer.h"

#include "ByteReader.h"
#include "ManifestState.h"
#include "Text.h"
#include "W3DInstanceData.h"

namespace velquin {

namespace {

constexpr std::string_view kKind = "W3D container";
constexpr uint64_t kHeaderSize = 16;
constexpr uint64_t kSubObjectSize = 16;

}  // namespace

TW3DContainer::TSubObject TW3DContainer::ReadSubObject(uint32_t i) const {
  // SaveW3X has checked that the array holds record i, so its 16 bytes can be read. With the array
  // at 16, record 2 starts at 16 + 16 × 2 = 48.
  const uint64_t record = ReadU32(FData, 12) + kSubObjectSize * i;
  const auto name = InlineName(FData, record + 4, kKind, "the name of sub-object " + std::to_string(i));
  const int64_t renderObject =
      StoredReferenceIndex(FData, record + 12, FTypeHash == kReferencesFromOneContainerTypeHash);
  return {static_cast<int32_t>(ReadU32(FData, record)), name, ReferenceAt(FReferenceNames, renderObject)};
}

void TW3DContainer::SaveW3X(TDeclarationStream& out, Host& host) const {
  if (FData.size() < kHeaderSize) throw W3DDataError(kKind, "the header");
  const uint32_t count = ReadU32(FData, 8);
  if (!InBounds(FData.size(), ReadU32(FData, 12), kSubObjectSize * count))
    throw W3DDataError(kKind, "the sub-object array");
  const std::string_view hierarchy = InstanceNameOf(
      ReferenceAt(FReferenceNames, StoredReferenceIndex(FData, 4, FTypeHash == kReferencesFromOneContainerTypeHash)));
  // Everything is checked, and the names counted, before the file grows.
  TNameBudget names(FData.size(), kKind);
  names.Spend(hierarchy.size());
  for (uint32_t i = 0; i < count; ++i) {
    const TSubObject s = ReadSubObject(i);
    names.Spend(s.Name.size());
    names.Spend(InstanceNameOf(s.RenderObject).size());
  }

  TXmlElement container("W3DContainer");
  container.WriteAttributeString("id", FID);
  container.WriteAttributeString("Hierarchy", hierarchy);
  out.Open(container);
  for (uint32_t i = 0; i < count; ++i) {
    host.Pump();
    const TSubObject s = ReadSubObject(i);
    TXmlElement subObject("SubObject");
    subObject.WriteAttributeString("SubObjectID", Cp1252ToUtf8(s.Name));
    subObject.WriteAttributeInteger("BoneIndex", s.BoneIndex);
    // A reference of any type other than a collision box is written as a mesh, without an error.
    WriteNodeValue(subObject.NodeNew("RenderObject"),
                   TypeNameOf(s.RenderObject) == "W3DCollisionBox" ? "CollisionBox" : "Mesh",
                   InstanceNameOf(s.RenderObject));
    out.Write(subObject);
  }
  out.Close();
}

}  // namespace velquin
