#include "store/swap_order.h"

#include <algorithm>
#include <vector>

#include "store/directory_node.h"
#include "store/keyed_store.h"

namespace morax {

namespace {

// For the standard heap functions, which keep the largest on top: the smallest stamp goes up.
bool LaterStamp(const SwapOrderEntry& a, const SwapOrderEntry& b) { return a.stamp > b.stamp; }

struct Place {
  DirectoryNode* node = nullptr;
  int16_t slot = 0;
};

struct Order {
  std::vector<SwapOrderEntry> heap;
  std::vector<Place> places;       // indexed by block
  std::vector<SwapOrderEntry> put_back;  // kept between choices so a choice allocates nothing
};

// Never destroyed: a store that outlives it at the program's exit still forgets its pages.
Order& TheOrder() {
  static Order& order = *new Order;
  return order;
}

void Push(Order& order, SwapOrderEntry candidate) {
  order.heap.push_back(candidate);
  std::push_heap(order.heap.begin(), order.heap.end(), LaterStamp);
}

SwapOrderEntry Pop(Order& order) {
  std::pop_heap(order.heap.begin(), order.heap.end(), LaterStamp);
  const SwapOrderEntry top = order.heap.back();
  order.heap.pop_back();
  return top;
}

void SetPlace(Order& order, uint16_t block, DirectoryNode* node, int slot) {
  if (block >= order.places.size()) order.places.resize(size_t{block} + 1);
  order.places[block] = Place{node, static_cast<int16_t>(slot)};
}

// The reference of a block whose page is present, or nullptr when its page is out or its
// store is gone.
PageRef* PresentRef(const Order& order, uint16_t block) {
  if (block >= order.places.size()) return nullptr;
  const Place place = order.places[block];
  if (place.node == nullptr) return nullptr;
  PageRef& ref = place.node->Ref(place.slot);
  if (ref.block != block || ref.page == nullptr) return nullptr;
  return &ref;
}

// Registry order, then chain order, then reference order, as a scan over every reference of
// every store meets the pages.
bool MetEarlier(const Order& order, uint16_t a, uint16_t b) {
  const Place pa = order.places[a];
  const Place pb = order.places[b];
  if (pa.node == pb.node) return pa.slot < pb.slot;
  const KeyedStore* store_a = pa.node->store;
  const KeyedStore* store_b = pb.node->store;
  if (store_a != store_b) {
    for (const KeyedStore* s = StoreRegistry(); s != nullptr; s = s->registry_next()) {
      if (s == store_a) return true;
      if (s == store_b) return false;
    }
    return false;
  }
  for (const DirectoryNode* n = store_a->first_node(); n != nullptr; n = n->next_node) {
    if (n == pa.node) return true;
    if (n == pb.node) return false;
  }
  return false;
}

}  // namespace

void SwapOrderReset() {
  Order& order = TheOrder();
  order.heap.clear();
  order.places.clear();
}

void NotePagePresent(DirectoryNode& node, int slot) {
  Order& order = TheOrder();
  const PageRef& ref = node.Ref(slot);
  SetPlace(order, ref.block, &node, slot);
  Push(order, SwapOrderEntry{ref.page->Stamp(), ref.block});
}

void NoteRefsPlaced(DirectoryNode& node, int first, int last) {
  Order& order = TheOrder();
  for (int i = first; i <= last; ++i) SetPlace(order, node.Ref(i).block, &node, i);
}

void ForgetStorePages(const KeyedStore& store) {
  Order& order = TheOrder();
  for (const DirectoryNode* node = store.first_node(); node != nullptr; node = node->next_node) {
    for (int i = 1; i <= node->count; ++i) {
      const uint16_t block = node->Ref(i).block;
      if (block < order.places.size() && order.places[block].node == node) {
        order.places[block] = Place{};
      }
    }
  }
  // Their entries would be dropped when they reach the top; dropping them now keeps the heap
  // to the pages that can still be chosen.
  std::erase_if(order.heap,
                [&](const SwapOrderEntry& c) { return PresentRef(order, c.block) == nullptr; });
  std::make_heap(order.heap.begin(), order.heap.end(), LaterStamp);
}

bool TakeSwapVictim(DirectoryNode*& node, int& slot) {
  Order& order = TheOrder();
  order.put_back.clear();
  bool found = false;
  SwapOrderEntry best{};
  while (!order.heap.empty()) {
    // Past the first valid entry only more pages of stamp 0 can still tie with it.
    if (found && (best.stamp != 0 || order.heap.front().stamp != 0)) break;
    const SwapOrderEntry top = Pop(order);
    const PageRef* ref = PresentRef(order, top.block);
    if (ref == nullptr) continue;
    const int32_t stamp = ref->page->Stamp();
    if (stamp != top.stamp) {
      Push(order, SwapOrderEntry{stamp, top.block});
      continue;
    }
    if (ref->pinned) {
      order.put_back.push_back(top);
      continue;
    }
    if (!found) {
      best = top;
      found = true;
    } else if (MetEarlier(order, top.block, best.block)) {
      order.put_back.push_back(best);
      best = top;
    } else {
      order.put_back.push_back(top);
    }
  }
  for (const SwapOrderEntry& c : order.put_back) Push(order, c);
  if (!found) return false;
  const Place place = order.places[best.block];
  node = place.node;
  slot = place.slot;
  return true;
}

const std::vector<SwapOrderEntry>& SwapOrderEntries() { return TheOrder().heap; }

const DirectoryNode* PlacedNode(uint16_t block, int& slot) {
  const Order& order = TheOrder();
  if (block >= order.places.size()) return nullptr;
  slot = order.places[block].slot;
  return order.places[block].node;
}

}  // namespace morax
