/*
 * Keeps entries in order over a chain of directory nodes, with one cursor made up of current_node_
 * and that node's own page and entry position. StoreInsert first searches, which leaves the cursor
 * on the entry the new one must follow, and then inserts there. Search probes by ordinal, 1 to
 * count_, and Seek turns an ordinal into node, page and entry through cached running totals. An
 * insert either corrects those totals or marks them stale for the next Seek to rebuild. Each store
 * also links itself into a registry chain when constructed and leaves it when destroyed.
 */
#include "store/keyed_store.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "console/boxes.h"
#include "store/directory_node.h"

namespace morax {

namespace {

constexpr int32_t kNoStamp = std::numeric_limits<int32_t>::max();

KeyedStore*& RegistryFront() {
  static KeyedStore* front = nullptr;
  return front;
}

}  // namespace

KeyedStore* StoreRegistry() { return RegistryFront(); }

void ResetStoreRegistry() { RegistryFront() = nullptr; }

KeyedStore::KeyedStore(uint16_t aux_size, uint16_t longest, StorePageFactory page_maker)
    : registry_next_(RegistryFront()),
      aux_size_(aux_size),
      entry_length_(longest),
      factory_(page_maker) {
  RegistryFront() = this;
}

KeyedStore::~KeyedStore() {
  // link is the pointer that leads to a store, be it the front or a predecessor's field, so both
  // cases unlink alike. A store that is not in the chain changes nothing.
  for (KeyedStore** link = &RegistryFront(); *link != nullptr; link = &(*link)->registry_next_) {
    if (*link == this) {
      *link = registry_next_;
      break;
    }
  }
}

bool KeyedStore::StoreFind(const void* key, void* dest) {
  if (!Search(key)) return false;
  CopyCurrent(dest);
  return true;
}

// dest needs room for the stored length of the entry; on an empty store it is left as it was.
void KeyedStore::CopyCurrent(void* dest) {
  uint8_t* entry;
  uint16_t len;
  if (CurrentEntry(entry, len, false)) std::memcpy(dest, entry, len);
}

// p points into the page itself, so it must be used before anything asks for memory and may swap
// the page out.
bool KeyedStore::CurrentEntry(uint8_t*& p, uint16_t& len, bool mark_dirty) {
  if (count_ == 0) return false;
  const int current = current_node_->current;
  StorePage& page = current_node_->LoadedPage(current);
  page.GetCurrent(p, len);
  if (mark_dirty) current_node_->Ref(current).dirty = true;
  return true;
}

void KeyedStore::Seek(int32_t n) {
  if (count_ == 0) return;
  // Ordinal 0 is the place before the first entry, where an insert puts a new lowest entry.
  if (n <= 0) {
    current_node_ = first_node_;
    current_ordinal_ = 0;
    current_node_->ToFirst();
    return;
  }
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
  current_ordinal_ = static_cast<int>(k);
  current_node_ = ordinals_[k].node;
  if (n > ordinals_[k].end) {
    current_node_->ToLast();
    return;
  }
  // The first reference whose entries reach the rest, as the node's own walk would find it.
  NodeOrdinals& node = RefEndsOf(k);
  // With nodes ending at 100 and 180, Seek(130) takes the second node with rest 30. If its pages
  // end at 20, 45 and 80, the second page is chosen and the entry is 30 - 20 = 10.
  const int32_t rest = n - before;
  const int32_t* ends = node.ref_ends;
  int i = node.last_ref;  // the probes of one search mostly stay in one page
  if (i < 1 || i > node.refs_known || ends[i - 1] < rest || (i > 1 && ends[i - 2] >= rest)) {
    const int32_t* ref_end = std::lower_bound(ends, ends + node.refs_known, rest);
    if (ref_end == ends + node.refs_known) InternalError(9909);
    i = static_cast<int>(ref_end - ends) + 1;
    node.last_ref = static_cast<int16_t>(i);
  }
  current_node_->GoToEntry(i, rest - (i == 1 ? 0 : ends[i - 2]));
}

// The node of ordinal n: the first whose last ordinal is n or more, or the last node when n
// is beyond them all. REQUIRES: the index is made and not empty.
size_t KeyedStore::NodeOfOrdinal(int32_t n) const {
  const size_t last = ordinals_.size() - 1;
  // Successive seeks often stay in the current node, so it is tried before the binary search.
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
  int32_t end = 0;
  for (DirectoryNode* node = first_node_; node != nullptr; node = node->next_node) {
    end += node->total;
    ordinals_.push_back(NodeOrdinals{node, end, -1, 0, {}});
  }
  ordinal_index_current_ = true;
  current_ordinal_ = -1;
}

KeyedStore::NodeOrdinals& KeyedStore::RefEndsOf(size_t k) {
  NodeOrdinals& ordinals = ordinals_[k];
  const DirectoryNode& node = *ordinals.node;
  // The last end must equal the node's total as well as the reference count matching, because an
  // insert can add an entry without adding a page.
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

// On a miss the cursor rests on the last entry below the key, or before the first when there is
// none. On a match it rests on the first equal entry probed, which among duplicates need not be
// the lowest.
bool KeyedStore::Search(const void* key) {
  if (count_ == 0) return false;
  Seek(1);
  int16_t c = current_node_->CompareCurrent(key);
  if (c == 0) return true;
  if (c > 0) {
    Seek(0);
    return false;
  }
  if (count_ == 1) return false;
  Seek(count_);
  c = current_node_->CompareCurrent(key);
  if (c == 0) return true;
  if (c < 0) return false;
  // Both ends have been compared by now, so entry lo is below the key and entry hi above it
  // throughout the loop. With entries 10, 20, 30, 40 and key 25, mid 2 raises lo to 2, mid 3
  // lowers hi to 3, and the loop ends.
  int32_t lo = 1;
  int32_t hi = count_;
  while (hi - lo > 1) {
    const int32_t mid = (lo + hi) / 2;
    Seek(mid);
    c = current_node_->CompareCurrent(key);
    if (c == 0) return true;
    if (c > 0) {
      hi = mid;
    } else {
      lo = mid;
    }
  }
  // The last probe may have been at hi, so the cursor is put back on lo for a following insert.
  Seek(lo);
  return false;
}

bool KeyedStore::Next() {
  if (current_node_ == nullptr) return false;
  for (;;) {
    if (current_node_->Next()) return true;
    if (current_node_->next_node == nullptr) return false;
    current_node_ = current_node_->next_node;
    // Keeps the position in ordinals_ in step with current_node_; the insert below relies on the
    // pair matching.
    if (current_ordinal_ >= 0) ++current_ordinal_;
    current_node_->ToFirst();
  }
}

bool KeyedStore::InsertAtCursor(const void* data, uint16_t len) {
  if (first_node_ == nullptr) {
    first_node_ = DirectoryNode::Create(factory_, this);
    current_node_ = first_node_;
    ordinal_index_current_ = false;
  }
  if (current_node_->InsertAtCurrent(data, len)) {
    ++count_;
    // One entry more in the current node: the later ordinals move up by one.
    if (ordinal_index_current_ && current_ordinal_ >= 0 &&
        static_cast<size_t>(current_ordinal_) < ordinals_.size() &&
        ordinals_[current_ordinal_].node == current_node_) {
      // The page counts in this node have changed, perhaps through a page split, so its reference
      // ends are dropped. Node ends need only an addition: 100 and 180 become 101 and 181 after an
      // insert into the first node.
      ordinals_[current_ordinal_].refs_known = -1;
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
  // The split may move this reference to another node and position. The block number goes with it
  // and belongs to one page only, so it finds the pin again.
  const uint16_t cursor_block = cursor_ref.block;
  DirectoryNode* new_node = DirectoryNode::Create(factory_, this);
  new_node->next_node = node->next_node;
  // Linked in before SplitInto, which reads next_node to see whether the new node is the last.
  node->next_node = new_node;
  if (!node->SplitInto(*new_node)) current_node_ = new_node;
  for (DirectoryNode* holder : {node, new_node}) {
    for (int i = 1; i <= holder->count; ++i) {
      if (holder->Ref(i).block == cursor_block) holder->Ref(i).pinned = false;
    }
  }

  // The node with the cursor now has free references, being either halved or empty, so a second
  // refusal is an internal error.
  if (!current_node_->InsertAtCurrent(data, len)) InternalError(9911);
  ++count_;
  return true;
}

// Gives kNoStamp when no node has an unpinned page in memory.
int32_t KeyedStore::OldestStamp() const {
  int32_t oldest = kNoStamp;
  for (const DirectoryNode* node = first_node_; node != nullptr; node = node->next_node) {
    const int32_t stamp = node->OldestStamp();
    if (stamp < oldest) oldest = stamp;
  }
  return oldest;
}

// Evicts at most one page per call, from the first node in the chain that has a match.
bool KeyedStore::SwapOutStamp(int32_t stamp) {
  for (DirectoryNode* node = first_node_; node != nullptr; node = node->next_node) {
    if (node->SwapOutStamp(stamp)) return true;
  }
  return false;
}

FixedStore::FixedStore(uint16_t length, StorePageFactory page_maker)
    : KeyedStore(length, length, page_maker) {}

bool FixedStore::StoreInsert(const void* data) {
  // The answer is not needed: found or not, the cursor is where the new entry goes in behind. data
  // serves as the key too, so the page's Compare must be able to read it as one.
  Search(data);
  return InsertAtCursor(data, entry_length());
}

VariableStore::VariableStore(uint16_t aux_size, uint16_t longest, StorePageFactory page_maker)
    : KeyedStore(aux_size, longest, page_maker) {}

bool VariableStore::StoreInsert(const void* data, uint16_t len) {
  Search(data);
  return InsertAtCursor(data, len);
}

}  // namespace morax
