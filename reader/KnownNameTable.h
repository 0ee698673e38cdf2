#pragma once
// The built-in table of known names: each 32-bit hash with the name it was made from. The
// system never computes a hash; it only looks them up here, after the open manifest's names.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velquin {

class KnownNameTable {
 public:
  // Slots below this number are in KnownNames1, the rest in KnownNames2.
  static constexpr uint32_t kFirstSlotOfNames2 = 300000;

  // hashes[i] pairs with names[i]; the caller guarantees the form (ascending, slot 0 = 0 and "").
  KnownNameTable(std::vector<uint32_t> hashes, const std::vector<std::string_view>& names);

  // The table embedded into the program, loaded at its first use.
  static const KnownNameTable& BuiltIn();

  // Halving search over the hashes; the name of the slot holding `hash`, or nothing.
  std::optional<std::string_view> Lookup(uint32_t hash) const;
  uint32_t SlotCount() const { return static_cast<uint32_t>(KnownNameHashes.size()); }

 private:
  std::vector<uint32_t> KnownNameHashes;
  std::vector<std::string> KnownNames1;
  std::vector<std::string> KnownNames2;
};

// Lookup in the built-in table.
std::optional<std::string_view> LookupKnownName(uint32_t hash);

}  // namespace velquin
