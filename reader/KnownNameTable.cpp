/*
 * Turns the embedded known-name text into a sorted hash array with parallel names, and finds a
 * name by binary search. The text is parsed once, at the first use of BuiltIn, and LookupKnownName
 * searches that shared table.
 */
#include "KnownNameTable.h"

#include "KnownNameFile.h"

extern "C" const unsigned char velquin_known_names[];
extern "C" const unsigned long long velquin_known_names_size;

namespace velquin {

KnownNameTable::KnownNameTable(std::vector<uint32_t> hashes, const std::vector<std::string_view>& names)
    : KnownNameHashes(std::move(hashes)) {
  // With 300002 names, slots 300000 and 300001 become entries 0 and 1 of KnownNames2.
  const size_t split = std::min<size_t>(names.size(), kFirstSlotOfNames2);
  KnownNames1.assign(names.begin(), names.begin() + static_cast<std::ptrdiff_t>(split));
  KnownNames2.assign(names.begin() + static_cast<std::ptrdiff_t>(split), names.end());
}

const KnownNameTable& KnownNameTable::BuiltIn() {
  // The build has checked the embedded file's form, so parsing cannot fail here.
  static const KnownNameTable table = [] {
    const std::string_view text(reinterpret_cast<const char*>(velquin_known_names),
                                static_cast<size_t>(velquin_known_names_size));
    KnownNameSlots slots = ParseKnownNameFile(text);
    return KnownNameTable(std::move(slots.Hashes), slots.Names);
  }();
  return table;
}

// The returned view points into the table's own strings, so it must not outlive the table.
std::optional<std::string_view> KnownNameTable::Lookup(uint32_t hash) const {
  int64_t low = 0;
  int64_t high = static_cast<int64_t>(KnownNameHashes.size()) - 1;
  bool found = false;
  while (low <= high) {
    const int64_t middle = low + (high - low) / 2;
    if (KnownNameHashes[static_cast<size_t>(middle)] < hash) {
      low = middle + 1;
    } else {
      if (KnownNameHashes[static_cast<size_t>(middle)] == hash) found = true;
      // A match also moves high down, so low ends on the matching slot. With hashes 0, 5, 9 and a
      // search for 5, slot 1 matches, slot 0 is too small, and low stops at 1.
      high = middle - 1;
    }
  }
  if (!found) return std::nullopt;
  const auto slot = static_cast<uint32_t>(low);
  return slot < kFirstSlotOfNames2 ? std::string_view(KnownNames1[slot])
                                   : std::string_view(KnownNames2[slot - kFirstSlotOfNames2]);
}

std::optional<std::string_view> LookupKnownName(uint32_t hash) { return KnownNameTable::BuiltIn().Lookup(hash); }

}  // namespace velquin
