#include "store/store_checker.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "store/block_bitmap.h"
#include "store/directory_node.h"
#include "store/keyed_store.h"
#include "store/store_page.h"
#include "store/swap_file.h"
#include "store/swap_order.h"

namespace morax {

namespace {

std::string Where(int store, int node, int ref) {
  return "store " + std::to_string(store) + " node " + std::to_string(node) + " ref " +
         std::to_string(ref) + ": ";
}

// The rule a reference breaks, or nullptr. Whether its block is also another reference's is
// checked over all of them at the end (SharedBlock).
const char* BrokenRefRule(const PageRef& ref) {
  const BlockBitmap& bitmap = ProgramBlockBitmap();
  if (ref.block == 0 || !bitmap.Test(ref.block)) return "its block is not taken in the bitmap";
  if (ref.entry_count < 1) return "its page is empty";
  if (ref.pinned && ref.page == nullptr) return "its page is pinned but out";
  if (ref.page == nullptr) return nullptr;
  if (!ref.page->CountsInBounds()) return "its page's counts are out of bounds";
  if (ref.page->Count() != ref.entry_count) return "its entry count is not its page's Count";
  return nullptr;
}

// The first and last entry the store keeps of a page are the image's own, cut to the kept
// width when the store cuts and zero-padded, or none are kept because one of them is longer
// and the store does not cut; nullptr when that holds.
const char* BrokenBoundsRule(const KeyedStore& store, uint16_t block, const uint8_t* image) {
  const size_t width = store.bound_bytes();
  const uint8_t* kept[2];
  const bool known = store.KeptBoundsOf(block, kept[0], kept[1]);
  const int16_t ends[] = {1, ImageCount(image)};
  bool fit = true;
  for (int k = 0; k < 2; ++k) {
    const uint8_t* entry;
    uint16_t len;
    ImageEntryAt(image, ends[k], entry, len);
    if (len > width && !store.cuts_bounds()) {
      fit = false;
      continue;
    }
    if (!known) continue;
    const size_t kept_len = std::min<size_t>(len, width);
    if (std::memcmp(kept[k], entry, kept_len) != 0 ||
        std::any_of(kept[k] + kept_len, kept[k] + width, [](uint8_t b) { return b != 0; })) {
      return k == 0 ? "its kept first entry is not its page's"
                    : "its kept last entry is not its page's";
    }
  }
  if (known != fit) return "its entries are kept although one is longer, or not although both fit";
  return nullptr;
}

// The places the store keeps of a page's entries, where it keeps them, are the image's own.
const char* BrokenOffsetsRule(const KeyedStore& store, uint16_t block, const uint8_t* image) {
  const int16_t* offsets = store.KnownEntryOffsets(block);
  if (offsets == nullptr) return nullptr;
  constexpr const char* kBroken = "its kept entry offsets are not its page's";
  if (offsets[0] != 0) return kBroken;
  const uint8_t* first = nullptr;
  for (int16_t k = 1; k <= ImageCount(image); ++k) {
    const uint8_t* entry;
    uint16_t len;
    ImageEntryAt(image, k, entry, len);
    if (k == 1) first = entry;
    if (offsets[k - 1] != entry - first || offsets[k] != entry - first + len) return kBroken;
  }
  return nullptr;
}

// Every block of a reference is another than the other references' and taken in the bitmap,
// which holds no more. Sorting the references' blocks costs what the stores hold, where a flag
// for every possible block would cost 64 K flags on every call, and the tests call the
// checker after every operation.
std::string BrokenBlockRule() {
  std::vector<uint16_t> blocks;
  for (const KeyedStore* s = StoreRegistry(); s != nullptr; s = s->registry_next()) {
    for (const DirectoryNode* node = s->first_node(); node != nullptr; node = node->next_node) {
      const int refs = std::min<int>(node->count, kNodeRefs);
      for (int i = 1; i <= refs; ++i) blocks.push_back(node->Ref(i).block);
    }
  }
  std::sort(blocks.begin(), blocks.end());
  const auto twice = std::adjacent_find(blocks.begin(), blocks.end());
  if (twice != blocks.end()) return "block " + std::to_string(*twice) + " belongs to two references";
  if (ProgramBlockBitmap().BlocksTaken() != static_cast<int>(blocks.size())) {
    return "the bitmap holds " + std::to_string(ProgramBlockBitmap().BlocksTaken()) +
           " blocks for " + std::to_string(blocks.size()) + " references";
  }
  return "";
}

bool Registered(const KeyedStore* store) {
  for (const KeyedStore* s = StoreRegistry(); s != nullptr; s = s->registry_next()) {
    if (s == store) return true;
  }
  return false;
}

// The swap order holds one entry for each present page of a registered store, none above its
// page's stamp, as a heap with the smallest stamp on top, and knows where each reference is.
std::string BrokenSwapOrderRule() {
  const std::vector<SwapOrderEntry>& entries = SwapOrderEntries();
  const auto later = [](const SwapOrderEntry& a, const SwapOrderEntry& b) {
    return a.stamp > b.stamp;
  };
  if (!std::is_heap(entries.begin(), entries.end(), later)) {
    return "the swap order is not a heap";
  }
  // Sorted by block, as many as the stores hold: the check runs after every operation of the
  // randomized tests and the fuzzer, so it costs what the stores hold, not the range of block
  // numbers, and allocates once.
  std::vector<SwapOrderEntry> listed;
  listed.reserve(entries.size());
  for (const SwapOrderEntry& e : entries) {
    int slot = 0;
    const DirectoryNode* node = PlacedNode(e.block, slot);
    // Entries of a store that left the registry wait to be dropped when they reach the top.
    if (node == nullptr || !Registered(node->store)) continue;
    listed.push_back(e);
  }
  const auto by_block = [](const SwapOrderEntry& a, const SwapOrderEntry& b) {
    return a.block < b.block;
  };
  std::sort(listed.begin(), listed.end(), by_block);
  for (const KeyedStore* s = StoreRegistry(); s != nullptr; s = s->registry_next()) {
    for (const DirectoryNode* node = s->first_node(); node != nullptr; node = node->next_node) {
      for (int i = 1; i <= node->count; ++i) {
        const PageRef& ref = node->Ref(i);
        int slot = 0;
        const char* broken = nullptr;
        SwapOrderEntry key{};
        key.block = ref.block;
        const auto [first, last] = std::equal_range(listed.begin(), listed.end(), key, by_block);
        const auto times = last - first;
        if (PlacedNode(ref.block, slot) != node || slot != i) {
          broken = " is not placed where its reference stands";
        } else if (ref.page == nullptr && times != 0) {
          broken = " is out but in the swap order";
        } else if (ref.page != nullptr && times != 1) {
          broken = " is present but not once in the swap order";
        } else if (ref.page != nullptr && first->stamp > ref.page->Stamp()) {
          broken = " stands in the swap order above its stamp";
        }
        if (broken != nullptr) return "block " + std::to_string(ref.block) + broken;
      }
    }
  }
  return "";
}

}  // namespace

std::string BrokenStoreRule() {
  if (std::string broken = BrokenBlockRule(); !broken.empty()) return broken;
  int store_number = 0;
  for (const KeyedStore* store = StoreRegistry(); store != nullptr;
       store = store->registry_next()) {
    ++store_number;
    int64_t entries = 0;
    int node_number = 0;
    for (const DirectoryNode* node = store->first_node(); node != nullptr;
         node = node->next_node) {
      ++node_number;
      const auto where = [&] { return Where(store_number, node_number, 0); };
      if (node->count < 1 || node->count > kNodeRefs) {
        return where() + "reference count out of 1..49";
      }
      // A node split under its cursor keeps a cursor past its count until it is positioned.
      if (node->current < 0 || node->current > kNodeRefs) return where() + "cursor out of 0..49";
      int64_t total = 0;
      for (int i = 1; i <= node->count; ++i) {
        const PageRef& ref = node->Ref(i);
        const char* broken = BrokenRefRule(ref);
        if (broken == nullptr && ref.page != nullptr) {
          broken = BrokenBoundsRule(*store, ref.block, ref.page->image());
        }
        if (broken == nullptr && ref.page != nullptr) {
          broken = BrokenOffsetsRule(*store, ref.block, ref.page->image());
        }
        const uint8_t* first = nullptr;
        const uint8_t* last = nullptr;
        if (broken == nullptr && store->every_bound_kept() &&
            !store->KeptBoundsOf(ref.block, first, last)) {
          broken = "its entries are not kept although the store says every page's are";
        }
        if (broken != nullptr) return Where(store_number, node_number, i) + broken;
        total += node->Ref(i).entry_count;
      }
      if (total != node->total) return where() + "Total is not the sum of its entry counts";
      entries += total;
    }
    if (!store->FirstBlocksAreCurrent()) {
      return "store " + std::to_string(store_number) +
             ": its list of the nodes' first blocks is not theirs";
    }
    if (!store->SearchAidsAreCurrent()) {
      return "store " + std::to_string(store_number) +
             ": its ordinal ends, finger codes or pages' first codes are not its nodes' and pages'";
    }
    if (entries != store->Count()) {
      return "store " + std::to_string(store_number) + ": Count is not the sum of its nodes";
    }
  }
  return BrokenSwapOrderRule();
}

std::string BrokenSwapRecord() {
  std::vector<uint8_t> image(kPageBytes);
  int store_number = 0;
  for (const KeyedStore* store = StoreRegistry(); store != nullptr;
       store = store->registry_next()) {
    ++store_number;
    int node_number = 0;
    for (const DirectoryNode* node = store->first_node(); node != nullptr;
         node = node->next_node) {
      ++node_number;
      for (int i = 1; i <= node->count; ++i) {
        const PageRef& ref = node->Ref(i);
        if (ref.page != nullptr) continue;
        const std::string where = Where(store_number, node_number, i);
        if (!PeekSwapRecord(ref.block, image.data(), store->swap_identity())) {
          return where + "its record does not pass its check";
        }
        if (!ImageCountsInBounds(image.data())) {
          return where + "its record's counts are out of bounds";
        }
        if (ImageCount(image.data()) != ref.entry_count) {
          return where + "its record holds another entry count";
        }
        const char* broken = BrokenBoundsRule(*store, ref.block, image.data());
        if (broken == nullptr) broken = BrokenOffsetsRule(*store, ref.block, image.data());
        if (broken != nullptr) return where + broken;
      }
    }
  }
  return "";
}

}  // namespace morax
