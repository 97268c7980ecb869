#include "store/store_checker.h"

#include <cstdint>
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

// The rule a reference breaks, or nullptr.
const char* BrokenRefRule(const PageRef& ref, std::vector<bool>& blocks_seen) {
  const BlockBitmap& bitmap = ProgramBlockBitmap();
  if (ref.block == 0 || !bitmap.Test(ref.block)) return "its block is not taken in the bitmap";
  if (blocks_seen[ref.block]) return "its block belongs to another reference too";
  blocks_seen[ref.block] = true;
  if (ref.entry_count < 1) return "its page is empty";
  if (ref.pinned && ref.page == nullptr) return "its page is pinned but out";
  if (ref.page == nullptr) return nullptr;
  if (!ref.page->CountsInBounds()) return "its page's counts are out of bounds";
  if (ref.page->Count() != ref.entry_count) return "its entry count is not its page's Count";
  return nullptr;
}

}  // namespace

std::string BrokenStoreRule() {
  std::vector<bool> blocks_seen(65536, false);
  int refs = 0;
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
      if (node->count < 1 || node->count > kNodeRefs) return where() + "reference count out of 1..49";
      // A node split under its cursor keeps a cursor past its count until it is positioned.
      if (node->current < 0 || node->current > kNodeRefs) return where() + "cursor out of 0..49";
      int64_t total = 0;
      for (int i = 1; i <= node->count; ++i) {
        const char* broken = BrokenRefRule(node->Ref(i), blocks_seen);
        if (broken != nullptr) return Where(store_number, node_number, i) + broken;
        total += node->Ref(i).entry_count;
        ++refs;
      }
      if (total != node->total) return where() + "Total is not the sum of its entry counts";
      entries += total;
    }
    if (entries != store->Count()) {
      return "store " + std::to_string(store_number) + ": Count is not the sum of its nodes";
    }
  }
  if (ProgramBlockBitmap().BlocksTaken() != refs) {
    return "the bitmap holds " + std::to_string(ProgramBlockBitmap().BlocksTaken()) +
           " blocks for " + std::to_string(refs) + " references";
  }
  return SwapOrderBrokenRule();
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
        if (ImageCount(image.data()) != ref.entry_count) return where + "its record holds another entry count";
      }
    }
  }
  return "";
}

}  // namespace morax
