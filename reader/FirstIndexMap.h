#pragma once
// Key (a hash, or a pair of them) -> the first index given for it, e.g. the first asset that
// carries a hash. Built once per opening over up to millions of assets, so it is one flat
// open-addressing array instead of a node per entry.
//
// The keys come from the file, so the slot of a key must not be predictable from the key alone:
// each Reset draws a new seed for the hash, and an insert that would probe further than
// kMaxProbes slots (which random keys practically never do) rebuilds the table larger under a
// new seed. Every insert and every lookup therefore touches at most kMaxProbes + 1 slots. The
// table also doubles when it is half full, so a small expected count is only a first size.

#include <atomic>
#include <bit>
#include <cstdint>
#include <optional>
#include <random>
#include <vector>

namespace velquin {

template <class TKey>
class TFirstIndexMap {
 public:
  static constexpr size_t kMaxProbes = 64;

  void Reset(size_t expected) {
    size_t capacity = 16;
    while (capacity < expected * 2) capacity <<= 1;
    FCount = 0;
    Rebuild(capacity, {});
  }

  // Keeps the first index given for a key.
  void InsertFirst(TKey key, uint32_t index) {
    if (FSlots.empty()) Reset(0);
    while (!TryInsert(key, index) || FCount * 2 > FSlots.size()) {
      std::vector<Slot> old = std::move(FSlots);
      Rebuild(old.size() * 2, old);
    }
  }

  // Asks the processor to fetch the home slot of a key that will be inserted soon: a walk over
  // a large table then overlaps its cache misses instead of waiting for each in turn.
  void Prefetch(TKey key) const { __builtin_prefetch(&FSlots[Home(key)]); }

  std::optional<uint32_t> Find(TKey key) const {
    if (FSlots.empty()) return std::nullopt;
    size_t at = Home(key);
    for (size_t probe = 0; probe <= FLongestProbe; ++probe, at = (at + 1) & FMask) {
      const Slot& slot = FSlots[at];
      if (slot.IndexPlusOne == 0) return std::nullopt;
      if (slot.Key == key) return slot.IndexPlusOne - 1;
    }
    return std::nullopt;
  }

  // The most slots past its home that any key needed (at most kMaxProbes).
  size_t LongestProbe() const { return FLongestProbe; }

 private:
  // An all-zero slot is empty, so a new table is one zero fill.
  struct Slot {
    TKey Key;
    uint32_t IndexPlusOne;  // asset indexes stay below UINT32_MAX, the table's count
  };

  // Multiply-add-shift with a random odd multiplier and a random addend: a universal hash
  // (strongly universal for 32-bit keys), so keys from a file cannot be chosen to share slots.
  size_t Home(TKey key) const { return static_cast<size_t>((FMultiplier * uint64_t(key) + FAddend) >> FShift); }

  // False when the key would land further than kMaxProbes slots from its home.
  bool TryInsert(TKey key, uint32_t index) {
    size_t at = Home(key);
    for (size_t probe = 0; probe <= kMaxProbes; ++probe, at = (at + 1) & FMask) {
      Slot& slot = FSlots[at];
      if (slot.IndexPlusOne == 0) {
        slot = {key, index + 1};
        ++FCount;
        if (probe > FLongestProbe) FLongestProbe = probe;
        return true;
      }
      if (slot.Key == key) return true;
    }
    return false;
  }

  // Seeds from one draw of the system's random source per process, stepped by SplitMix64.
  static uint64_t NextSeed() {
    static std::atomic<uint64_t> state = [] {
      std::random_device source;
      return uint64_t(source()) << 32 | source();
    }();
    uint64_t z = state.fetch_add(0x9E3779B97F4A7C15ull, std::memory_order_relaxed) + 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }

  void Rebuild(size_t capacity, const std::vector<Slot>& entries) {
    FMultiplier = NextSeed() | 1;
    FAddend = NextSeed();
    FSlots.assign(capacity, Slot{});
    FMask = capacity - 1;
    FShift = 64 - std::countr_zero(capacity);
    FLongestProbe = 0;
    FCount = 0;
    for (const Slot& slot : entries)
      if (slot.IndexPlusOne != 0 && !TryInsert(slot.Key, slot.IndexPlusOne - 1)) return Rebuild(capacity * 2, entries);
  }

  std::vector<Slot> FSlots;
  size_t FMask = 0;
  uint64_t FMultiplier = 1, FAddend = 0;
  int FShift = 64;
  size_t FLongestProbe = 0;
  size_t FCount = 0;
};

// By TypeId or InstanceId.
using FirstIndexMap = TFirstIndexMap<uint32_t>;

}  // namespace velquin
