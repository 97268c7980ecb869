#include "store/keyed_store.h"

#include <algorithm>
#include <cstring>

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

// The ordinal where a bisection over ordinals 1..count meets an entry equal to the key, the
// entries being `below` before the key, `equal` equal to it and the rest after it: it probes
// the first entry, the last, then (lo + hi) / 2 until it meets one. REQUIRES: equal >= 1.
int32_t FirstEqualMet(int32_t count, int32_t below, int32_t equal) {
  if (equal == 1) return below + 1;  // the only one there is to meet
  const auto sign = [&](int32_t n) { return n <= below ? -1 : n <= below + equal ? 0 : 1; };
  if (sign(1) == 0) return 1;
  if (sign(count) == 0) return count;
  int32_t lo = 1;
  int32_t hi = count;
  while (hi - lo > 1) {
    const int32_t mid = (lo + hi) / 2;
    const int c = sign(mid);
    if (c == 0) return mid;
    if (c > 0) {
      hi = mid;
    } else {
      lo = mid;
    }
  }
  return lo;  // not reached: an equal entry stays strictly between lo and hi until met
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

KeyedStore::KeyedStore(uint16_t longest, StorePageFactory page_maker, uint16_t key_bytes)
    : registry_next_(RegistryFront()),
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
  if (!Search(key)) return false;
  if (found_.page == nullptr) {
    CopyCurrent(dest, dest_size);
  } else {
    // The entry under the cursor, as CopyCurrent would read it: no memory was asked for
    // since the search read it, and reading it stamps its page.
    found_.page->StampAccess();
    std::memcpy(dest, found_.entry, std::min<size_t>(found_.len, dest_size));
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

void KeyedStore::PlaceCursor(const Place& place) {
  current_ordinal_ = static_cast<int>(place.node);
  current_node_ = ordinals_[place.node].node;
  if (place.ref == 0) {
    current_node_->ToLast();
  } else {
    current_node_->GoToEntry(place.ref, place.entry);
  }
}

KeyedStore::Place KeyedStore::Locate(int32_t n) {
  // The first node whose entries reach ordinal n, as a walk along the chain would find it.
  MakeOrdinalIndex();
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
  current_ordinal_ = -1;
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
  // Put back once both entries are kept: a page whose entries cannot be kept ends it.
  const bool every_bound_kept = every_bound_kept_;
  every_bound_kept_ = false;
  if (width == 0) return;
  if (block >= kept_bounds_.size()) kept_bounds_.resize(size_t{block} + 1);
  KeptBounds& kept = kept_bounds_[block];
  kept.known = false;
  const int16_t count = page.Count();
  if (count < 1) return;
  if (kept.slot == KeptBounds::kNoSlot) {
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
  kept.known = true;
  every_bound_kept_ = every_bound_kept;
}

bool KeyedStore::KeptBoundsOf(uint16_t block, const uint8_t*& first,
                              const uint8_t*& last) const {
  if (block >= kept_bounds_.size() || !kept_bounds_[block].known) return false;
  first = bounds_.data() + size_t{kept_bounds_[block].slot} * 2 * bound_bytes();
  last = first + bound_bytes();
  return true;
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

bool KeyedStore::Search(const void* key) {
  found_ = FoundEntry{};
  if (count_ == 0) return false;
  MakeOrdinalIndex();
  judge_ = nullptr;
  Place last{0, 1, 0};  // before entry 1 of the first page while no entry is before the key
  const int32_t below = EntriesBefore(key, last);
  Place next = last;
  const int32_t equal = below < count_ && PlaceAfter(next) ? EqualFrom(next, key) : 0;
  if (equal == 0) {
    // The bisection keeps an entry before the key at lo and one after it at hi, so it ends
    // with lo on the last entry before the key.
    if (below == 0) {
      Seek(0);
    } else {
      PlaceCursor(last);
    }
    return false;
  }
  const int32_t met = FirstEqualMet(count_, below, equal);
  if (met == below + 1) {
    PlaceCursor(next);
  } else {
    found_ = FoundEntry{};
    Seek(met);
  }
  return true;
}

bool KeyedStore::PlaceAfter(Place& place) const {
  const DirectoryNode& node = *ordinals_[place.node].node;
  if (place.entry < node.Ref(place.ref).entry_count) {
    ++place.entry;
  } else if (place.ref < node.count) {
    place = Place{place.node, place.ref + 1, 1};
  } else if (place.node + 1 < ordinals_.size()) {
    place = Place{place.node + 1, 1, 1};
  } else {
    return false;
  }
  return true;
}

StorePage& KeyedStore::ReadPage(DirectoryNode& node, int i) {
  StorePage& page = node.LoadPage(i);
  page.StampAccess();
  // A read may have swapped the judge out; the page read is present until the next one.
  judge_ = &page;
  return page;
}

bool KeyedStore::ComparedByKept(uint16_t block, StorePage* present, PageEnd end,
                                const void* key, int16_t& c) {
  const uint8_t* first;
  const uint8_t* last;
  if (!KeptBoundsOf(block, first, last)) return false;
  // Compare belongs to the page kind and reads only its two arguments, so any present page
  // of the store can judge: the page itself, one read in this search, or the cursor's.
  StorePage* judge = present != nullptr ? present : judge_;
  if (judge == nullptr && current_node_ != nullptr && current_node_->current >= 1 &&
      current_node_->current <= current_node_->count) {
    judge = current_node_->Ref(current_node_->current).page;
  }
  if (judge == nullptr) return false;
  judge_ = judge;
  c = judge->Compare(end == PageEnd::kFirst ? first : last, key);
  return true;
}

int16_t KeyedStore::CompareEnd(DirectoryNode& node, int i, PageEnd end, const void* key) {
  const PageRef& ref = node.Ref(i);
  int16_t c;
  if (ComparedByKept(ref.block, ref.page, end, key, c)) return c;
  StorePage& page = ReadPage(node, i);
  const uint8_t* entry;
  uint16_t len;
  page.EntryAt(end == PageEnd::kFirst ? 1 : page.Count(), entry, len);
  return page.Compare(entry, key);
}

bool KeyedStore::KeptFirstBefore(StorePage& judge, size_t k, int i, const void* key,
                                 bool& before) const {
  const uint8_t* first;
  const uint8_t* last;
  if (!KeptBoundsOf(ordinals_[k].node->Ref(i).block, first, last)) return false;
  before = judge.Compare(first, key) < 0;
  return true;
}

bool KeyedStore::PageAfter(size_t& k, int& i) const {
  if (i < ordinals_[k].node->count) {
    ++i;
  } else if (k + 1 < ordinals_.size()) {
    ++k;
    i = 1;
  } else {
    return false;
  }
  return true;
}

bool KeyedStore::PageByFinger(const void* key, size_t& k, int& i) {
  if (finger_.ref == 0 || !every_bound_kept_ || current_node_ == nullptr) return false;
  const int current = current_node_->current;
  if (current < 1 || current > current_node_->count) return false;
  StorePage* judge = current_node_->Ref(current).page;
  if (judge == nullptr) return false;
  k = finger_.node;
  i = finger_.ref;
  if (k >= ordinals_.size() || i > ordinals_[k].node->count ||
      ordinals_[k].node->Ref(i).block != finger_.block) {
    return false;
  }
  bool before = false;
  if (!KeptFirstBefore(*judge, k, i, key, before) || !before) return false;
  // The finger's page, or the one after it: the page whose first entry is before the key
  // while the next page's is not, or which is the store's last.
  for (int step = 0; step < 2; ++step) {
    size_t next_k = k;
    int next_i = i;
    if (!PageAfter(next_k, next_i)) return true;
    if (!KeptFirstBefore(*judge, next_k, next_i, key, before)) return false;
    if (!before) return true;
    k = next_k;
    i = next_i;
  }
  return false;
}

bool KeyedStore::PageByBisection(const void* key, size_t& k, int& i) {
  // Entries are in key order, so are the nodes' first entries and a node's pages' first
  // entries: the key falls in the last page whose first entry is before it.
  size_t lo = 0;
  size_t hi = ordinals_.size();
  while (lo < hi) {
    const size_t mid = (lo + hi) / 2;
    // The node's first block, from a list of its own: the nodes themselves lie far apart.
    int16_t c;
    if (!ComparedByKept(first_blocks_[mid], nullptr, PageEnd::kFirst, key, c)) {
      c = CompareEnd(*ordinals_[mid].node, 1, PageEnd::kFirst, key);
    }
    if (c < 0) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  if (lo == 0) return false;
  k = lo - 1;
  DirectoryNode& node = *ordinals_[k].node;
  int first = 2;
  int past = node.count + 1;
  while (first < past) {
    const int mid = (first + past) / 2;
    if (CompareEnd(node, mid, PageEnd::kFirst, key) < 0) {
      first = mid + 1;
    } else {
      past = mid;
    }
  }
  i = first - 1;
  return true;
}

int32_t KeyedStore::EntriesBefore(const void* key, Place& last) {
  size_t k = 0;
  int i = 0;
  if (!PageByFinger(key, k, i) && !PageByBisection(key, k, i)) return 0;
  DirectoryNode& node = *ordinals_[k].node;
  const uint16_t block = node.Ref(i).block;
  const int16_t guess = finger_.block == block ? finger_.next_entry : int16_t{0};
  finger_ = Finger{k, i, block, 0};
  NodeOrdinals& ordinals = RefEndsOf(k);
  const int32_t before =
      (k == 0 ? 0 : ordinals_[k - 1].end) + (i == 1 ? 0 : ordinals.ref_ends[i - 2]);
  if (CompareEnd(node, i, PageEnd::kLast, key) < 0) {
    last = Place{k, i, node.Ref(i).entry_count};
    return before + last.entry;
  }
  // Entry 1 is before the key and the last entry is not.
  StorePage& page = ReadPage(node, i);
  const int16_t count = page.Count();
  last = Place{k, i, (count < 2 ? 1 : page.FirstNotBefore(key, 2, count, guess)) - 1};
  // The next key mostly falls right after this one, or after the entry inserted here.
  finger_.next_entry = static_cast<int16_t>(last.entry + 2);
  return before + last.entry;
}

int32_t KeyedStore::EqualFrom(const Place& place, const void* key) {
  size_t k = place.node;
  int i = place.ref;
  int32_t entry = place.entry;
  int32_t equal = 0;
  for (;;) {
    DirectoryNode& node = *ordinals_[k].node;
    bool whole_page = false;
    if (entry == 1) {
      if (CompareEnd(node, i, PageEnd::kFirst, key) != 0) return equal;
      whole_page = CompareEnd(node, i, PageEnd::kLast, key) == 0;
    }
    if (whole_page) {
      equal += node.Ref(i).entry_count;
    } else {
      StorePage& page = ReadPage(node, i);
      const int16_t count = page.Count();
      const uint8_t* stored;
      uint16_t len;
      for (const int32_t from = entry; entry <= count; ++entry) {
        if (entry == from) {
          page.EntryAt(static_cast<int16_t>(entry), stored, len);
        } else {
          page.EntryAfter(static_cast<int16_t>(entry - 1), stored, len);
        }
        if (page.Compare(stored, key) != 0) return equal;
        if (equal == 0) found_ = FoundEntry{&page, stored, len};
        ++equal;
      }
    }
    // The next page may have to be read, which may take the found one away.
    found_ = FoundEntry{};
    entry = 1;
    if (++i > node.count) {
      i = 1;
      if (++k == ordinals_.size()) return equal;
    }
  }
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
  if (current_node_->InsertAtCurrent(data, len)) {
    ++count_;
    // One entry more in the current node: the later ordinals move up by one.
    if (ordinal_index_current_ && current_ordinal_ >= 0 &&
        static_cast<size_t>(current_ordinal_) < ordinals_.size() &&
        ordinals_[current_ordinal_].node == current_node_) {
      // The reference ends from the entry's reference on move up by one too; a page split
      // within the node adds a reference, and the ends are made again.
      NodeOrdinals& ordinals = ordinals_[current_ordinal_];
      if (ordinals.refs_known == current_node_->count && current_node_->current >= 1) {
        for (int j = current_node_->current - 1; j < ordinals.refs_known; ++j) {
          ++ordinals.ref_ends[j];
        }
      } else {
        ordinals.refs_known = -1;
      }
      for (size_t k = static_cast<size_t>(current_ordinal_); k < ordinals_.size(); ++k) {
        ++ordinals_[k].end;
      }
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
  return true;
}

DirectoryNode* KeyedStore::MakeNode() {
  if (!CheckMemory(kNodeCheckBytes, true)) StopForRefusedMemory();
  nodes_.push_back(std::make_unique<DirectoryNode>(factory_, this));
  return nodes_.back().get();
}

FixedStore::FixedStore(uint16_t length, StorePageFactory page_maker, uint16_t key_bytes)
    : KeyedStore(length, page_maker, key_bytes) {}

bool FixedStore::StoreInsert(const void* data) {
  Search(data);
  return InsertAtCursor(data, entry_length());
}

VariableStore::VariableStore(uint16_t longest, StorePageFactory page_maker, uint16_t key_bytes)
    : KeyedStore(longest, page_maker, key_bytes) {}

bool VariableStore::StoreInsert(const void* data, uint16_t len) {
  Search(data);
  return InsertAtCursor(data, len);
}

}  // namespace morax
