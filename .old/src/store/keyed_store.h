// A keyed store: any number of entries in the order of the page kind's Compare, on pages
// referenced by a chain of directory nodes of 49 references each. Entries are addressed by
// ordinal, found by binary search over ordinals and inserted where the search leaves the
// cursor; a key inserted twice is held twice. Pages may be swapped out at any memory request,
// so every use of a page goes through LoadPage and no page pointer outlives a request.
#ifndef MORAX_STORE_KEYED_STORE_H_
#define MORAX_STORE_KEYED_STORE_H_

#include <cstddef>
#include <cstdint>
#include <vector>

#include "store/directory_node.h"
#include "store/store_page.h"

namespace morax {

// Makes one empty page of the store's kind, or answers nullptr when memory is refused.
using StorePageFactory = StorePage* (*)();

class DirectoryNode;

class KeyedStore {
 public:
  KeyedStore(const KeyedStore&) = delete;
  KeyedStore& operator=(const KeyedStore&) = delete;
  virtual ~KeyedStore();  // Done: leaves the registry; nodes and pages are not released

  // Search for the key; when found, copies the entry's stored bytes into dest and answers
  // true; otherwise false and dest unchanged.
  bool StoreFind(const void* key, void* dest);

  virtual void CopyCurrent(void* dest);
  virtual bool Search(const void* key);
  virtual bool Next();

  void Seek(int32_t n);
  void SeekStart() { Seek(0); }
  // Inserts right after the cursor and leaves the cursor on the new entry. The page under
  // the cursor is pinned while a page or node split asks for memory. A refused memory check
  // (possible only without the program's low-memory handler) ends the program with
  // "Minnet fullt", since the store cannot go on half changed.
  bool InsertAtCursor(const void* data, uint16_t len);
  bool CurrentEntry(uint8_t*& p, uint16_t& len, bool mark_dirty);

  int32_t Count() const { return count_; }

  // For the page cache.
  int32_t OldestStamp() const;
  bool SwapOutStamp(int32_t stamp);
  KeyedStore* registry_next() const { return registry_next_; }
  StorePageFactory page_factory() const { return factory_; }
  // The first node of the chain, for tests that look at the shape of a store.
  const DirectoryNode* first_node() const { return first_node_; }

 protected:
  KeyedStore(uint16_t aux_size, uint16_t entry_length, StorePageFactory factory);

 private:
  friend class DirectoryNode;
  // Seek finds the node of an ordinal in a list of the nodes and the ordinal each one ends
  // with, and the reference within the node in a list of the ordinals each of its references
  // ends with, instead of walking the chain and the node: a search seeks many times between
  // two inserts. Both live outside the program's heap. An insert that adds no node keeps the
  // node list up to date and drops the list of the node it went into; a new node drops all.
  // A node whose Total or Count is not what the lists were made from has them made again.
  struct NodeOrdinals {
    DirectoryNode* node;
    int32_t end;            // ordinal of the node's last entry
    int16_t refs_known;     // references the ends below were made for; -1 when not made
    int16_t last_ref;       // the reference the last seek into the node found, 0 when none
    int32_t ref_ends[kNodeRefs];  // ordinal within the node of each reference's last entry
  };
  void MakeOrdinalIndex();
  // REQUIRES: the index is made; k < its size. The node's reference ends, made if need be.
  NodeOrdinals& RefEndsOf(size_t k);
  size_t NodeOfOrdinal(int32_t n) const;

  std::vector<NodeOrdinals> ordinals_;
  bool ordinal_index_current_ = false;
  int current_ordinal_ = -1;  // position of current_node_ in ordinals_, -1 when unknown

  KeyedStore* registry_next_ = nullptr;
  DirectoryNode* first_node_ = nullptr;
  DirectoryNode* current_node_ = nullptr;
  uint16_t aux_size_;
  uint16_t entry_length_;
  int32_t count_ = 0;
  StorePageFactory factory_;

 protected:
  uint16_t entry_length() const { return entry_length_; }
};

class FixedStore : public KeyedStore {
 public:
  FixedStore(uint16_t entry_length, StorePageFactory factory);
  bool StoreInsert(const void* data);
};

class VariableStore : public KeyedStore {
 public:
  VariableStore(uint16_t aux_size, uint16_t entry_length, StorePageFactory factory);
  bool StoreInsert(const void* data, uint16_t len);
};

// The front of the chain of all stores, newest first.
KeyedStore* StoreRegistry();
// Forgets every store, for tests that start over with a new heap while store objects of an
// earlier run still exist (their destruction then leaves the empty registry alone).
void ResetStoreRegistry();

}  // namespace morax

#endif  // MORAX_STORE_KEYED_STORE_H_
