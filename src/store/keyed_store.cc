#include "store/keyed_store.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "memory/memory_reserve.h"
#include "store/directory_node.h"
#include "store/swap_order.h"
#include "store/internal_error.h"

namespace morax {

namespace {

uint32_t NextSwapIdentity() {
  static uint32_t stores_made = 0;
  return ++stores_made;
}

// offsets[j] = offsets[j - 1] + len for j from last down to first: the new entry first stands
// where entry first stood, and those after it, and the end, move on by len. Going down, each
// place is read before it is written, eight at a time where there are eight.
void ShiftPlacesOn(int16_t* offsets, int first, int last, uint16_t len) {
  int j = last;
#if defined(__SSE2__)
  const __m128i step = _mm_set1_epi16(static_cast<int16_t>(len));
  for (; j - 7 >= first; j -= 8) {
    const __m128i moved = _mm_loadu_si128(reinterpret_cast<const __m128i*>(offsets + j - 8));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(offsets + j - 7), _mm_add_epi16(moved, step));
  }
#endif
  for (; j >= first; --j) offsets[j] = static_cast<int16_t>(offsets[j - 1] + len);
}

KeyedStore*& RegistryFront() {
  static KeyedStore* front = nullptr;
  return front;
}

}  // namespace

KeyedStore* StoreRegistry() { return RegistryFront(); }

void ResetStoreRegistry() {
  RegistryFront() = nullptr;
  // The stores forgotten here release their nodes without knowing they were registered.
  SwapOrderReset();
}

KeyedStore::KeyedStore(uint16_t longest, StorePageFactory page_maker, uint16_t key_bytes,
                       bool coded)
    : coded_(coded),
      registry_next_(RegistryFront()),
      swap_identity_(NextSwapIdentity()),
      entry_length_(longest),
      key_bytes_(key_bytes),
      factory_(page_maker) {
  RegistryFront() = this;
}

KeyedStore::~KeyedStore() {
  for (KeyedStore** link = &RegistryFront(); *link != nullptr; link = &(*link)->registry_next_) {
    if (*link == this) {
      *link = registry_next_;
      ForgetStorePages(*this);
      break;
    }
  }
}

bool KeyedStore::StoreFind(const void* key, void* dest, size_t dest_size) {
  const uint8_t* entry;
  uint16_t len;
  if (!FindEntry(key, entry, len)) return false;
  if (len != 0) std::memcpy(dest, entry, std::min<size_t>(len, dest_size));
  return true;
}

bool KeyedStore::FindEntry(const void* key, const uint8_t*& entry, uint16_t& len) {
  if (!Search(key)) return false;
  if (found_.page == nullptr) {
    uint8_t* current = nullptr;
    if (!CurrentEntry(current, len, false)) len = 0;
    entry = current;
  } else {
    // The entry under the cursor, as CurrentEntry would read it: no memory was asked for
    // since the search read it, and its page is the last one the search stamped, so stamping
    // it again would move no page before or after another in the order of the swap-outs.
    entry = found_.entry;
    len = found_.len;
  }
  return true;
}

void KeyedStore::CopyCurrent(void* dest, size_t dest_size) {
  uint8_t* entry;
  uint16_t len;
  if (CurrentEntry(entry, len, false)) std::memcpy(dest, entry, std::min<size_t>(len, dest_size));
}

bool KeyedStore::CurrentEntry(uint8_t*& p, uint16_t& len, bool mark_dirty) {
  if (count_ == 0) return false;
  const int current = current_node_->current;
  if (current < 1 || current > current_node_->count) return false;
  StorePage& page = current_node_->LoadPage(current);
  // A failed search before the first entry leaves the page's cursor at 0, where a variable
  // page would take its kind tag for a length.
  if (page.Current() < 1 || page.Current() > page.Count()) return false;
  page.GetCurrent(p, len);
  if (mark_dirty) current_node_->Ref(current).dirty = true;
  return true;
}

void KeyedStore::Seek(int32_t n) {
  if (count_ == 0) return;
  if (n <= 0) {
    current_node_ = first_node_;
    current_ordinal_ = 0;
    current_node_->ToFirst();
    return;
  }
  PlaceCursor(Locate(n));
}

KeyedStore::Place KeyedStore::Locate(int32_t n) {
  // The first node whose entries reach ordinal n, as a walk along the chain would find it.
  MakeOrdinalIndex();
  MakeOrdinalEnds();
  size_t k = NodeOfOrdinal(n);
  int32_t before = k == 0 ? 0 : ordinals_[k - 1].end;
  if (ordinals_[k].node->total != ordinals_[k].end - before) {
    // Counts changed behind the store's back (only tests do that): made anew, sought again.
    ordinal_index_current_ = false;
    MakeOrdinalIndex();
    k = NodeOfOrdinal(n);
    before = k == 0 ? 0 : ordinals_[k - 1].end;
  }
  if (n > ordinals_[k].end) return Place{k, 0, 0};
  // The first reference whose entries reach the rest, as the node's own walk would find it.
  NodeOrdinals& node = RefEndsOf(k);
  const int32_t rest = n - before;
  const int32_t* ends = node.ref_ends;
  int i = node.last_ref;  // the probes of one search mostly stay in one page
  if (i < 1 || i > node.refs_known || ends[i - 1] < rest || (i > 1 && ends[i - 2] >= rest)) {
    const int32_t* ref_end = std::lower_bound(ends, ends + node.refs_known, rest);
    if (ref_end == ends + node.refs_known) InternalError(9909);
    i = static_cast<int>(ref_end - ends) + 1;
    node.last_ref = static_cast<int16_t>(i);
  }
  return Place{k, i, rest - (i == 1 ? 0 : ends[i - 2])};
}

// The node of ordinal n: the first whose last ordinal is n or more, or the last node when n
// is beyond them all. REQUIRES: the index is made and not empty.
size_t KeyedStore::NodeOfOrdinal(int32_t n) const {
  const size_t last = ordinals_.size() - 1;
  if (current_ordinal_ >= 0 && static_cast<size_t>(current_ordinal_) <= last) {
    const auto k = static_cast<size_t>(current_ordinal_);
    if (n <= ordinals_[k].end && (k == 0 || n > ordinals_[k - 1].end)) return k;
  }
  const auto at = std::lower_bound(ordinals_.begin(), ordinals_.end(), n,
                                   [](const NodeOrdinals& o, int32_t m) { return o.end < m; });
  return at == ordinals_.end() ? last : static_cast<size_t>(at - ordinals_.begin());
}

void KeyedStore::MakeOrdinalIndex() {
  if (ordinal_index_current_) return;
  ordinals_.clear();
  first_blocks_.clear();
  int32_t end = 0;
  for (DirectoryNode* node = first_node_; node != nullptr; node = node->next_node) {
    end += node->total;
    ordinals_.push_back(NodeOrdinals{node, end, -1, 0, {}});
    first_blocks_.push_back(node->count > 0 ? node->Ref(1).block : uint16_t{0});
  }
  ordinal_index_current_ = true;
  ends_known_ = ordinals_.size();
  current_ordinal_ = -1;
  // The finger's node place may have moved with the nodes, and so may every page's.
  finger_codes_.known = false;
  first_codes_.current = false;
  first_codes_.quiet_searches = 0;
}

void KeyedStore::MakeOrdinalEnds() {
  for (; ends_known_ < ordinals_.size(); ++ends_known_) {
    const int32_t before = ends_known_ == 0 ? 0 : ordinals_[ends_known_ - 1].end;
    ordinals_[ends_known_].end = before + ordinals_[ends_known_].node->total;
  }
}

int32_t KeyedStore::OrdinalOf(const Place& place) {
  MakeOrdinalEnds();
  const NodeOrdinals& ordinals = RefEndsOf(place.node);
  return (place.node == 0 ? 0 : ordinals_[place.node - 1].end) +
         (place.ref == 1 ? 0 : ordinals.ref_ends[place.ref - 2]) + place.entry;
}

KeyedStore::NodeOrdinals& KeyedStore::RefEndsOf(size_t k) {
  NodeOrdinals& ordinals = ordinals_[k];
  const DirectoryNode& node = *ordinals.node;
  if (ordinals.refs_known == node.count &&
      (node.count == 0 || ordinals.ref_ends[node.count - 1] == node.total)) {
    return ordinals;
  }
  int32_t end = 0;
  for (int i = 1; i <= node.count; ++i) {
    end += node.Ref(i).entry_count;
    ordinals.ref_ends[i - 1] = end;
  }
  ordinals.refs_known = node.count;
  ordinals.last_ref = 0;
  return ordinals;
}

void KeyedStore::KeepBounds(const StorePage& page, uint16_t block) {
  const size_t width = bound_bytes();
  finger_codes_.known = false;
  // Put back below when the page's first entry is kept as it was.
  const bool first_codes_current = first_codes_.current;
  first_codes_.current = false;
  // Put back once both entries are kept: a page whose entries cannot be kept ends it.
  const bool every_bound_kept = every_bound_kept_;
  every_bound_kept_ = false;
  if (width == 0) return;
  if (block >= kept_bounds_.size()) kept_bounds_.resize(size_t{block} + 1);
  KeptBounds& kept = kept_bounds_[block];
  kept.known = false;
  const int16_t count = page.Count();
  if (count < 1) return;
  const bool new_page = kept.slot == KeptBounds::kNoSlot;
  if (new_page) {
    kept.slot = static_cast<uint32_t>(bounds_.size() / (2 * width));
    bounds_.resize(bounds_.size() + 2 * width);
  }
  uint8_t* pair = bounds_.data() + size_t{kept.slot} * 2 * width;
  std::memset(pair, 0, 2 * width);
  const int16_t ends[] = {1, count};
  for (int k = 0; k < 2; ++k) {
    const uint8_t* entry;
    uint16_t len;
    page.EntryAt(ends[k], entry, len);
    if (len > width && !cuts_bounds()) return;
    std::memcpy(pair + k * width, entry, std::min<size_t>(len, width));
  }
  if (coded_) {
    const size_t codes_at = size_t{block} * 2;
    if (bound_codes_.size() < codes_at + 2) bound_codes_.resize(codes_at + 2);
    const OrderCode first = LengthPrefixedKeyCode(pair);
    if (!new_page && CompareCodes(first, bound_codes_[codes_at]) == 0) {
      first_codes_.current = first_codes_current;
    } else {
      first_codes_.quiet_searches = 0;
    }
    bound_codes_[codes_at] = first;
    bound_codes_[codes_at + 1] = LengthPrefixedKeyCode(pair + width);
  }
  kept.known = true;
  every_bound_kept_ = every_bound_kept;
}

bool KeyedStore::FirstBlocksAreCurrent() const {
  if (!ordinal_index_current_) return true;
  size_t k = 0;
  for (const DirectoryNode* node = first_node_; node != nullptr; node = node->next_node, ++k) {
    if (k >= first_blocks_.size() || node->count < 1) return false;
    if (first_blocks_[k] != node->Ref(1).block) return false;
  }
  return k == first_blocks_.size();
}

bool KeyedStore::SearchAidsAreCurrent() const {
  if (!ordinal_index_current_) return true;
  int32_t end = 0;
  for (size_t k = 0; k < ordinals_.size(); ++k) {
    const NodeOrdinals& ordinals = ordinals_[k];
    end += ordinals.node->total;
    if (k < ends_known_ && ordinals.end != end) return false;
    if (ordinals.refs_known < 0) continue;
    if (ordinals.refs_known != ordinals.node->count) continue;  // made anew when asked for
    int32_t ref_end = 0;
    for (int i = 1; i <= ordinals.node->count; ++i) {
      ref_end += ordinals.node->Ref(i).entry_count;
      if (ordinals.ref_ends[i - 1] != ref_end) return false;
    }
  }
  if (first_codes_.current && !FirstCodesAreCurrent()) return false;
  if (!finger_codes_.known) return true;
  size_t k = finger_.node;
  int i = finger_.ref;
  if (!every_bound_kept_ || k >= ordinals_.size() || i < 1 || i > ordinals_[k].node->count ||
      ordinals_[k].node->Ref(i).block != finger_.block) {
    return false;
  }
  const auto same = [](const OrderCode& a, const OrderCode& b) { return CompareCodes(a, b) == 0; };
  if (!same(finger_codes_.first, KeptCode(finger_.block, PageEnd::kFirst))) return false;
  if (finger_codes_.has_next != PageAfter(k, i)) return false;
  return !finger_codes_.has_next ||
         same(finger_codes_.next_first, KeptCode(ordinals_[k].node->Ref(i).block, PageEnd::kFirst));
}

bool KeyedStore::FirstCodesAreCurrent() const {
  if (!every_bound_kept_) return false;
  size_t page = 0;
  for (size_t k = 0; k < ordinals_.size(); ++k) {
    const DirectoryNode& node = *ordinals_[k].node;
    for (int i = 1; i <= node.count; ++i, ++page) {
      if (page >= first_codes_.codes.size()) return false;
      const PagePlace& place = first_codes_.places[page];
      if (place.node != k || place.ref != i ||
          CompareCodes(first_codes_.codes[page], KeptCode(node.Ref(i).block, PageEnd::kFirst)) !=
              0) {
        return false;
      }
    }
  }
  return page == first_codes_.codes.size();
}

bool KeyedStore::Next() {
  if (current_node_ == nullptr) return false;
  for (;;) {
    if (current_node_->Next()) return true;
    if (current_node_->next_node == nullptr) return false;
    current_node_ = current_node_->next_node;
    if (current_ordinal_ >= 0) ++current_ordinal_;
    current_node_->ToFirst();
  }
}

bool KeyedStore::InsertAtCursor(const void* data, uint16_t len) {
  if (first_node_ == nullptr) {
    first_node_ = MakeNode();
    current_node_ = first_node_;
    ordinal_index_current_ = false;
  }
  const int16_t pages_before = current_node_->count;
  if (current_node_->InsertAtCurrent(data, len)) {
    ++count_;
    const PageRef& inserted = current_node_->Ref(current_node_->current);
    if (current_node_->count != pages_before) {
      ForgetOffsetsAroundCursor();
    } else if (inserted.page != nullptr) {
      MoveOffsetsOn(*inserted.page, inserted.block, len);
    }
    // Pass 1 inserts ids mostly in the order they sort in: the next one after this one.
    if (inserted.block == finger_.block && inserted.page != nullptr) {
      finger_.next_entry = static_cast<int16_t>(inserted.page->Current() + 1);
    }
    // One entry more in the current node: the later ordinals move up by one.
    if (ordinal_index_current_ && current_ordinal_ >= 0 &&
        static_cast<size_t>(current_ordinal_) < ordinals_.size() &&
        ordinals_[current_ordinal_].node == current_node_) {
      // They and the node's reference ends are counted again when next asked for.
      ordinals_[current_ordinal_].refs_known = -1;
      ends_known_ = std::min(ends_known_, static_cast<size_t>(current_ordinal_));
    } else {
      ordinal_index_current_ = false;
    }
    return true;
  }
  ordinal_index_current_ = false;

  // The node is full and so is the page under the cursor. That page holds the cursor the
  // insert goes on from, so it must not be swapped out while the new node is made.
  DirectoryNode* node = current_node_;
  PageRef& cursor_ref = node->Ref(node->current);
  cursor_ref.pinned = true;
  const uint16_t cursor_block = cursor_ref.block;
  DirectoryNode* new_node = MakeNode();
  new_node->next_node = node->next_node;
  node->next_node = new_node;
  if (!node->SplitInto(*new_node)) current_node_ = new_node;
  for (DirectoryNode* holder : {node, new_node}) {
    for (int i = 1; i <= holder->count; ++i) {
      if (holder->Ref(i).block == cursor_block) holder->Ref(i).pinned = false;
    }
  }

  if (!current_node_->InsertAtCurrent(data, len)) InternalError(9911);
  ++count_;
  ForgetOffsetsAroundCursor();
  return true;
}

const int16_t* KeyedStore::MakeEntryOffsets(const StorePage& page, uint16_t block,
                                            bool again_on_page) {
  size_t made;
  if (!free_place_tables_.empty()) {
    made = static_cast<size_t>(free_place_tables_.back());
    free_place_tables_.pop_back();
  } else if (place_tables_.size() < kPlaceTables) {
    made = place_tables_.size();
    place_tables_.emplace_back();
  } else if (again_on_page) {
    made = next_place_table_;
    next_place_table_ = (next_place_table_ + 1) % kPlaceTables;
  } else {
    return nullptr;
  }
  PlaceTable& table = place_tables_[made];
  if (table.block >= 0) table_of_block_[static_cast<size_t>(table.block)] = -1;
  table.block = block;
  if (block >= table_of_block_.size()) table_of_block_.resize(size_t{block} + 1, -1);
  table_of_block_[block] = static_cast<int16_t>(made);
  table.offsets.resize(static_cast<size_t>(page.Capacity()) + 1);
  page.EntryOffsets(table.offsets.data());
  return table.offsets.data();
}

void KeyedStore::ForgetPlaces(uint16_t block) {
  if (block >= table_of_block_.size() || table_of_block_[block] < 0) return;
  place_tables_[static_cast<size_t>(table_of_block_[block])].block = -1;
  free_place_tables_.push_back(table_of_block_[block]);
  table_of_block_[block] = -1;
}

void KeyedStore::MoveOffsetsOn(const StorePage& page, uint16_t block, uint16_t len) {
  if (block >= table_of_block_.size() || table_of_block_[block] < 0) return;
  int16_t* offsets = place_tables_[static_cast<size_t>(table_of_block_[block])].offsets.data();
  const int16_t k = page.Current();
  const int16_t count = page.Count();
  if (count < k) return;
  ShiftPlacesOn(offsets, k, count, len);
}

void KeyedStore::ForgetOffsetsAroundCursor() {
  const DirectoryNode& node = *current_node_;
  for (int i = node.current - 1; i <= node.current + 1; ++i) {
    if (i < 1 || i > node.count) continue;
    ForgetPlaces(node.Ref(i).block);
  }
}

DirectoryNode* KeyedStore::MakeNode() {
  if (!CheckMemory(kNodeCheckBytes, true)) StopForRefusedMemory();
  nodes_.push_back(std::make_unique<DirectoryNode>(factory_, this));
  return nodes_.back().get();
}

FixedStore::FixedStore(uint16_t length, StorePageFactory page_maker, uint16_t key_bytes,
                       bool coded)
    : KeyedStore(length, page_maker, key_bytes, coded) {}

bool FixedStore::StoreInsert(const void* data) {
  Search(data);
  return InsertAtCursor(data, entry_length());
}

VariableStore::VariableStore(uint16_t longest, StorePageFactory page_maker, uint16_t key_bytes,
                             bool coded)
    : KeyedStore(longest, page_maker, key_bytes, coded) {}

bool VariableStore::StoreInsert(const void* data, uint16_t len) {
  Search(data);
  return InsertAtCursor(data, len);
}

}  // namespace morax
