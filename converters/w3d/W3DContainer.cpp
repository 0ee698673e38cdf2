#include "W3DContainer.h"

#include "ByteReader.h"
#include "ManifestState.h"
#include "W3DInstanceData.h"

namespace velquin {

namespace {

constexpr std::string_view kKind = "W3D container";
constexpr uint64_t kHeaderSize = 16;
constexpr uint64_t kSubObjectSize = 16;

}  // namespace

void TW3DContainer::SaveW3X(TDeclarationDocument& XMLDoc, Host& host) const {
  if (FData.size() < kHeaderSize) throw W3DDataError(kKind, "the header");
  const uint32_t count = ReadU32(FData, 8);
  if (!InBounds(FData.size(), ReadU32(FData, 12), kSubObjectSize * count))
    throw W3DDataError(kKind, "the sub-object array");

  TXmlElement& container = XMLDoc.Root().NodeNew("W3DContainer");
  const int64_t hierarchy = StoredReferenceIndex(FData, 4, FTypeHash == kReferencesFromOneContainerTypeHash);
  container.WriteAttributeString("id", FID);
  container.WriteAttributeString("Hierarchy", InstanceNameOf(ReferenceAt(FReferenceNames, hierarchy)));
  SaveSubObjects(container, host);
}

void TW3DContainer::SaveSubObjects(TXmlElement& container, Host& host) const {
  const uint32_t count = ReadU32(FData, 8);
  const uint32_t arrayOffset = ReadU32(FData, 12);
  TInlineNames names(FData, kKind);
  for (uint32_t i = 0; i < count; ++i) {
    host.Pump();
    const uint64_t record = arrayOffset + kSubObjectSize * i;
    TXmlElement& subObject = container.NodeNew("SubObject");
    subObject.WriteAttributeString("SubObjectID", names.Read(record + 4, "the name of sub-object " + std::to_string(i)));
    subObject.WriteAttributeInteger("BoneIndex", static_cast<int32_t>(ReadU32(FData, record)));
    SaveRenderObject(subObject,
                     StoredReferenceIndex(FData, record + 12, FTypeHash == kReferencesFromOneContainerTypeHash));
  }
}

void TW3DContainer::SaveRenderObject(TXmlElement& subObject, int64_t index) const {
  const std::string_view reference = ReferenceAt(FReferenceNames, index);
  TXmlElement& renderObject = subObject.NodeNew("RenderObject");
  WriteNodeValue(renderObject, TypeNameOf(reference) == "W3DCollisionBox" ? "CollisionBox" : "Mesh",
                 InstanceNameOf(reference));
}

}  // namespace velquin
