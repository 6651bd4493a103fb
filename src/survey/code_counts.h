// Entries by code, in a table of open addressing kept at most half full: a
// data base has few codes and millions of entries.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <vector>

namespace kestrel::survey {

struct CodeTally {
  float code = 0;
  std::uint64_t entries = 0;
};

class CodeCounts {
 public:
  void add(float code, std::uint64_t entries = 1) {
    std::uint32_t key = std::bit_cast<std::uint32_t>(code + 0.0f);  // -0 counts as +0
    for (std::size_t slot = slotOf(key);; slot = (slot + 1) & (slots_.size() - 1)) {
      Slot& s = slots_[slot];
      if (s.entries > 0 && s.key != key) continue;
      bool isNew = s.entries == 0;
      s.key = key;
      s.entries += entries;
      if (isNew && 2 * ++used_ > slots_.size()) grow();
      return;
    }
  }
  void add(const CodeCounts& other) {
    for (const Slot& s : other.slots_) {
      if (s.entries > 0) add(std::bit_cast<float>(s.key), s.entries);
    }
  }
  // Every code counted, ascending.
  std::vector<float> codes() const {
    std::vector<float> all;
    for (const Slot& s : slots_) {
      if (s.entries > 0) all.push_back(std::bit_cast<float>(s.key));
    }
    std::sort(all.begin(), all.end());
    return all;
  }
  // The `most` codes with the most entries, then by code.
  std::vector<CodeTally> mostCommon(std::size_t most) const {
    std::vector<CodeTally> common;
    for (const Slot& s : slots_) {
      if (s.entries > 0) common.push_back({std::bit_cast<float>(s.key), s.entries});
    }
    auto order = [](const CodeTally& x, const CodeTally& y) {
      return x.entries != y.entries ? x.entries > y.entries : x.code < y.code;
    };
    std::size_t kept = std::min(common.size(), most);
    std::partial_sort(common.begin(), common.begin() + std::ptrdiff_t(kept), common.end(), order);
    common.resize(kept);
    return common;
  }

 private:
  struct Slot {
    std::uint32_t key = 0;
    std::uint64_t entries = 0;  // 0: the slot is free
  };
  std::size_t slotOf(std::uint32_t key) const {
    return std::size_t((std::uint64_t(key) * 0x9E3779B97F4A7C15ull) >> 40) & (slots_.size() - 1);
  }
  void grow() {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(2 * old.size(), Slot{});
    for (const Slot& s : old) {
      if (s.entries == 0) continue;
      std::size_t slot = slotOf(s.key);
      while (slots_[slot].entries > 0) slot = (slot + 1) & (slots_.size() - 1);
      slots_[slot] = s;
    }
  }
  std::vector<Slot> slots_ = std::vector<Slot>(256);
  std::size_t used_ = 0;
};

}  // namespace kestrel::survey
