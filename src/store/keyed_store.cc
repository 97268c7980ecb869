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

void KeyedStore::CopyCurrent(void* dest) {
  uint8_t* entry;
  uint16_t len;
  if (CurrentEntry(entry, len, false)) std::memcpy(dest, entry, len);
}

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
  if (n <= 0) {
    current_node_ = first_node_;
    current_node_->ToFirst();
    return;
  }
  // The first node whose entries reach ordinal n, as a walk along the chain would find it.
  MakeOrdinalIndex();
  const auto end = std::lower_bound(ordinal_ends_.begin(), ordinal_ends_.end(), n);
  if (end == ordinal_ends_.end()) {
    current_node_ = ordinal_nodes_.back();
    current_node_->ToLast();
    return;
  }
  const auto k = static_cast<size_t>(end - ordinal_ends_.begin());
  int32_t rest = k == 0 ? n : n - ordinal_ends_[k - 1];
  current_node_ = ordinal_nodes_[k];
  current_node_->GoToOrdinal(rest);
}

void KeyedStore::MakeOrdinalIndex() {
  if (ordinal_index_current_) return;
  ordinal_nodes_.clear();
  ordinal_ends_.clear();
  int32_t end = 0;
  for (DirectoryNode* node = first_node_; node != nullptr; node = node->next_node) {
    end += node->total;
    ordinal_nodes_.push_back(node);
    ordinal_ends_.push_back(end);
  }
  ordinal_index_current_ = true;
}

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
  Seek(lo);
  return false;
}

bool KeyedStore::Next() {
  if (current_node_ == nullptr) return false;
  for (;;) {
    if (current_node_->Next()) return true;
    if (current_node_->next_node == nullptr) return false;
    current_node_ = current_node_->next_node;
    current_node_->ToFirst();
  }
}

bool KeyedStore::InsertAtCursor(const void* data, uint16_t len) {
  ordinal_index_current_ = false;
  if (first_node_ == nullptr) {
    first_node_ = DirectoryNode::Create(factory_, this);
    current_node_ = first_node_;
  }
  if (current_node_->InsertAtCurrent(data, len)) {
    ++count_;
    return true;
  }

  // The node is full and so is the page under the cursor. That page holds the cursor the
  // insert goes on from, so it must not be swapped out while the new node is made.
  DirectoryNode* node = current_node_;
  PageRef& cursor_ref = node->Ref(node->current);
  cursor_ref.pinned = true;
  const uint16_t cursor_block = cursor_ref.block;
  DirectoryNode* new_node = DirectoryNode::Create(factory_, this);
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

int32_t KeyedStore::OldestStamp() const {
  int32_t oldest = kNoStamp;
  for (const DirectoryNode* node = first_node_; node != nullptr; node = node->next_node) {
    const int32_t stamp = node->OldestStamp();
    if (stamp < oldest) oldest = stamp;
  }
  return oldest;
}

bool KeyedStore::SwapOutStamp(int32_t stamp) {
  for (DirectoryNode* node = first_node_; node != nullptr; node = node->next_node) {
    if (node->SwapOutStamp(stamp)) return true;
  }
  return false;
}

FixedStore::FixedStore(uint16_t length, StorePageFactory page_maker)
    : KeyedStore(length, length, page_maker) {}

bool FixedStore::StoreInsert(const void* data) {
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
