#pragma once
// Hash -> the first asset index that carries it. Built once per opening over up to millions of
// assets, so it is one flat open-addressing array instead of a node per entry.

#include <cstdint>
#include <optional>
#include <vector>

namespace velquin {

class FirstIndexMap {
 public:
  void Reset(size_t expected) {
    size_t capacity = 16;
    while (capacity < expected * 2) capacity <<= 1;
    FSlots.assign(capacity, Slot{0, kEmpty});
    FMask = capacity - 1;
  }

  // Keeps the first index given for a key.
  void InsertFirst(uint32_t key, uint32_t index) {
    for (size_t at = Home(key);; at = (at + 1) & FMask) {
      Slot& slot = FSlots[at];
      if (slot.Index == kEmpty) {
        slot = {key, index};
        return;
      }
      if (slot.Key == key) return;
    }
  }

  std::optional<uint32_t> Find(uint32_t key) const {
    if (FSlots.empty()) return std::nullopt;
    for (size_t at = Home(key);; at = (at + 1) & FMask) {
      const Slot& slot = FSlots[at];
      if (slot.Index == kEmpty) return std::nullopt;
      if (slot.Key == key) return slot.Index;
    }
  }

 private:
  static constexpr uint32_t kEmpty = UINT32_MAX;  // asset indexes stay below the table's count
  struct Slot {
    uint32_t Key;
    uint32_t Index;
  };
  size_t Home(uint32_t key) const { return (static_cast<uint64_t>(key) * 0x9E3779B97F4A7C15ull >> 32) & FMask; }

  std::vector<Slot> FSlots;
  size_t FMask = 0;
};

}  // namespace velquin
