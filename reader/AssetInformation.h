#pragma once
// The information text of one selected asset: its entry's fields, its source file name (read
// from the manifest file again) and the names of its references, sorted and each shown once.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace velquin {

class Host;
class ManifestState;
class TManifestAsset;

// Three-way text comparison (negative, 0, positive); 0 means "the same name". The window passes
// the user's locale collation without regard to case.
using TextCompare = std::function<int(std::string_view, std::string_view)>;

// The text for the asset `assetIndex` of the open manifest, listed as `itemText`. Fails with the
// manifest's read error when the source file name cannot be read, and when the references lie
// outside the reference table; nothing is built then.
std::string BuildAssetInformationText(const ManifestState& state, uint32_t assetIndex, std::string_view itemText,
                                      const TextCompare& compare, Host* host = nullptr);

}  // namespace velquin
