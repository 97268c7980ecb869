// A store page: exactly 2048 bytes holding a run of entries in key order, a cursor into that
// run and an access stamp. The image is the page itself, byte for byte what the page cache
// writes to the swap file, little-endian:
//   0 Capacity (i16)  2 EntrySize (u16)  4 ByteCapacity (i16)  6 Count (i16)
//   8 BytesUsed (i16) 10 Current (i16)  12 Stamp (i32)       16 kind tag (u16)  18 data
// A page never decides where an entry goes: it inserts at its cursor, the store positions it.
// Pages live in the program's heap; make them with MakeStorePage and end them with Done.
#ifndef MORAX_STORE_STORE_PAGE_H_
#define MORAX_STORE_STORE_PAGE_H_

#include <cstdint>
#include <new>

#include "store/order_code.h"

namespace morax {

constexpr int kPageBytes = 2048;
// What one page object takes of the heap: the image and the object's own bookkeeping.
constexpr uint32_t kPageObjectBytes = kPageBytes + 16;

// Where the image's fields stand, and how they are read: the searches read them on every
// probe, so they are inline here.
namespace page_image {

constexpr int kCapacityAt = 0;
constexpr int kEntrySizeAt = 2;
constexpr int kByteCapacityAt = 4;
constexpr int kCountAt = 6;
constexpr int kBytesUsedAt = 8;
constexpr int kCurrentAt = 10;
constexpr int kStampAt = 12;
constexpr int kKindTagAt = 16;
constexpr int kDataAt = 18;

// The image is little-endian whatever the host is, because it is also the swap-file record.
inline uint16_t Load16(const uint8_t* image, int at) {
  return static_cast<uint16_t>(image[at] | image[at + 1] << 8);
}

inline int16_t LoadSigned16(const uint8_t* image, int at) {
  return static_cast<int16_t>(Load16(image, at));
}

inline void Store16(uint8_t* image, int at, uint16_t value) {
  image[at] = static_cast<uint8_t>(value);
  image[at + 1] = static_cast<uint8_t>(value >> 8);
}

// The access clock's one value (AccessClock below), here for StampAccess, which every read of
// an entry asks.
inline int32_t& AccessClockValue() {
  static int32_t clock = 0;
  return clock;
}

// The length table of a variable page begins right after the header; entry k's length is
// slot k - 1.
inline uint16_t EntryLength(const uint8_t* image, int k) {
  return Load16(image, kDataAt + 2 * (k - 1));
}

}  // namespace page_image

// The Count field of a page image, read where no page object holds it.
inline int16_t ImageCount(const uint8_t* image) {
  return page_image::LoadSigned16(image, page_image::kCountAt);
}
// Whether a page image's shape fits in its 2048 bytes and its counts and length table lie
// within its shape, as StorePage::CountsInBounds; for an image read from a record, before
// anything is read through its counts.
bool ImageCountsInBounds(const uint8_t* image);
// Entry k of a page image, as StorePage::EntryAt finds it. REQUIRES: 1 <= k <= Count.
void ImageEntryAt(const uint8_t* image, int16_t k, const uint8_t*& p, uint16_t& len);

// The program-wide access clock: every GetCurrent on any page advances it by one and stamps
// that page with the new value.
int32_t AccessClock();
void ResetAccessClock();

// The fields a page kind fixes when it makes a page; a page read back must have them.
struct PageShape {
  int16_t capacity;
  uint16_t entry_size;
  int16_t byte_capacity;
  uint16_t kind_tag;
  bool operator==(const PageShape&) const = default;
};

class StorePage {
 public:
  StorePage(const StorePage&) = delete;
  StorePage& operator=(const StorePage&) = delete;

  // Slot 0: destroys the page and releases its memory.
  virtual void Done();
  // Slot 1. REQUIRES: 1 <= Current <= Count.
  virtual void GetCurrent(uint8_t*& p, uint16_t& len) = 0;
  // Slot 2: a copy of the entry right after the cursor, cursor onto it; false when full.
  virtual bool Insert(const void* data, uint16_t len) = 0;
  // Slot 3: a is the entry in the page, b the key; -1, 0 or +1.
  virtual int16_t Compare(const void* a, const void* b) = 0;
  // Slots 4 and 7 are not used by the program; calling them is internal error 9902 / 9905.
  virtual void UnusedSlot4(const void* p);
  virtual void ToStart();  // slot 5
  virtual void ToEnd();    // slot 6
  virtual void UnusedSlot7(const void* p);
  // Slot 8: linear search (FixedPage); internal error 9907 on a VariablePage.
  virtual bool Search(const void* key) = 0;
  // Slot 9: moves the upper entries to new_page, an empty page of the same kind; true when
  // the cursor stays in this page.
  virtual bool Split(StorePage& new_page) = 0;

  bool GoToOrdinal(int32_t& n);
  bool Next();

  int16_t Capacity() const { return page_image::LoadSigned16(image_, page_image::kCapacityAt); }
  uint16_t EntrySize() const { return page_image::Load16(image_, page_image::kEntrySizeAt); }
  int16_t ByteCapacity() const;
  int16_t Count() const { return ImageCount(image_); }
  int16_t BytesUsed() const;
  int16_t Current() const { return page_image::LoadSigned16(image_, page_image::kCurrentAt); }
  int32_t Stamp() const;
  void SetCurrent(int16_t current) {
    page_image::Store16(image_, page_image::kCurrentAt, static_cast<uint16_t>(current));
  }
  PageShape Shape() const;
  // Count, Current, BytesUsed and the length table within what the page's shape allows.
  // The cursor may stand past Count (a split leaves it so), never past Capacity.
  bool CountsInBounds() const;
  // Entry k without moving the cursor or stamping the page; the first and the last take no
  // counting. REQUIRES: 1 <= k <= Count.
  void EntryAt(int16_t k, const uint8_t*& p, uint16_t& len) const;
  // From entry k, as EntryAt gave it in p and len, on to entry k + 1 without counting its
  // place again. REQUIRES: 1 <= k < Count; p and len are entry k's.
  void EntryAfter(int16_t k, const uint8_t*& p, uint16_t& len) const {
    // Entries lie one after the other on both kinds of page.
    p += len;
    if (EntrySize() == 0) len = page_image::EntryLength(image_, k + 1);
  }
  // The first of entries low..high that Compare does not put before the key, by bisection,
  // without moving the cursor or stamping the page. REQUIRES: 1 <= low <= high <= Count; the
  // entries are in Compare order and entry high is not before the key. guess is where the
  // answer is likely: when low < guess <= high, entries guess - 1 and guess are compared
  // first and only the side they leave open is bisected, which gives the same answer.
  int16_t FirstNotBefore(const void* key, int16_t low, int16_t high, int16_t guess = 0);
  // What FirstNotBefore found, with where the entry stands and, when a probe compared it, its
  // order against the key, so that a search goes on from it without finding it again.
  struct NotBefore {
    static constexpr int16_t kOrderUnknown = 2;
    int16_t entry;
    const uint8_t* p;
    uint16_t len;
    int16_t order;  // Compare(entry, key), or kOrderUnknown
  };
  // FirstNotBefore's answer and its entry. offsets, when given, are this page's EntryOffsets,
  // which spare counting lengths on a page of variable entries. Same REQUIRES.
  NotBefore FindNotBefore(const void* key, int16_t low, int16_t high, int16_t guess = 0,
                          const int16_t* offsets = nullptr);
  // The same for the key whose LengthPrefixedKeyCode is given, the entries compared by theirs.
  // REQUIRES: the page kind orders entries as their codes do.
  NotBefore FindNotBefore(const OrderCode& key, int16_t low, int16_t high, int16_t guess = 0,
                          const int16_t* offsets = nullptr);
  // FindNotBefore by codes, inline where no length needs counting (a page of fixed entries,
  // or one of variable entries whose EntryOffsets are given): a search that stays on one page
  // bisects it with no call. Same REQUIRES as FindNotBefore's.
  NotBefore FindNotBeforeByCode(const OrderCode& key, int16_t low, int16_t high, int16_t guess,
                                const int16_t* offsets) {
    const auto order = [&](const uint8_t* entry) { return CompareEntryCode(entry, key); };
    if (const uint16_t size = EntrySize(); size != 0) {
      return BisectSlots(order, low, high, guess, size);
    }
    if (offsets != nullptr) return BisectByOffsets(order, low, high, guess, offsets);
    return FindNotBefore(key, low, high, guess, offsets);
  }
  // On a page of variable entries: where each entry starts among the entries' bytes, in
  // offsets[0..Count - 1], and offsets[Count] the bytes used. REQUIRES: offsets has room for
  // Count + 1; CountsInBounds.
  void EntryOffsets(int16_t* offsets) const;
  // Advances the access clock and stamps this page, as reading its current entry does. The
  // clock counts in unsigned arithmetic so that even a wrap would be defined.
  void StampAccess() {
    int32_t& clock = page_image::AccessClockValue();
    const uint32_t stamp = static_cast<uint32_t>(clock) + 1u;
    clock = static_cast<int32_t>(stamp);
    page_image::Store16(image_, page_image::kStampAt, static_cast<uint16_t>(stamp));
    page_image::Store16(image_, page_image::kStampAt + 2, static_cast<uint16_t>(stamp >> 16));
  }

  uint8_t* image() { return image_; }
  const uint8_t* image() const { return image_; }

 protected:
  StorePage(int16_t capacity, uint16_t entry_size, int16_t byte_capacity, uint16_t kind_tag);
  virtual ~StorePage() = default;

 private:
  // FindNotBefore with order(entry) for Compare(entry, key).
  template <class Order>
  NotBefore FindNotBeforeBy(Order order, int16_t low, int16_t high, int16_t guess,
                            const int16_t* offsets);
  // FindNotBeforeBy where every entry's place is known without counting: at(k) is where entry
  // k stands and length(k) how long it is. A plain bisection, after the guess.
  template <class Order, class At, class Length>
  static NotBefore BisectKnowing(Order order, At at, Length length, int16_t low, int16_t high,
                                 int16_t guess) {
    int16_t high_order = NotBefore::kOrderUnknown;
    if (low < guess && guess <= high) {
      const int16_t before_guess = order(at(static_cast<int16_t>(guess - 1)));
      if (before_guess >= 0) {
        high = static_cast<int16_t>(guess - 1);
        high_order = before_guess;
      } else if (guess == high) {
        return NotBefore{guess, at(guess), length(guess), NotBefore::kOrderUnknown};
      } else {
        const int16_t at_guess = order(at(guess));
        if (at_guess >= 0) return NotBefore{guess, at(guess), length(guess), at_guess};
        // An id whose number ends in 0 mostly has the id one digit shorter right before it
        // (I2521 between I25209 and I25210), so the entry after the guess is tried too.
        const auto after = static_cast<int16_t>(guess + 1);
        if (after == high) return NotBefore{high, at(high), length(high), NotBefore::kOrderUnknown};
        const int16_t after_guess = order(at(after));
        if (after_guess >= 0) return NotBefore{after, at(after), length(after), after_guess};
        low = static_cast<int16_t>(guess + 2);
      }
    }
    while (low < high) {
      const auto mid = static_cast<int16_t>((low + high) / 2);
      const int16_t c = order(at(mid));
      if (c < 0) {
        low = static_cast<int16_t>(mid + 1);
      } else {
        high = mid;
        high_order = c;
      }
    }
    return NotBefore{low, at(low), length(low), high_order};
  }
  // BisectKnowing on a page of variable entries whose EntryOffsets are given.
  template <class Order>
  NotBefore BisectByOffsets(Order order, int16_t low, int16_t high, int16_t guess,
                            const int16_t* offsets) const {
    const uint8_t* contents = image_ + page_image::kDataAt + 2 * Capacity();
    return BisectKnowing(
        order, [&](int16_t k) { return contents + offsets[k - 1]; },
        [&](int16_t k) { return static_cast<uint16_t>(offsets[k] - offsets[k - 1]); }, low, high,
        guess);
  }
  // BisectKnowing on a page of fixed entries of the given size.
  template <class Order>
  NotBefore BisectSlots(Order order, int16_t low, int16_t high, int16_t guess,
                        uint16_t size) const {
    const uint8_t* slots = image_ + page_image::kDataAt;
    return BisectKnowing(
        order, [&](int16_t k) { return slots + (k - 1) * size; },
        [&](int16_t) { return size; }, low, high, guess);
  }

 protected:

  alignas(8) uint8_t image_[kPageBytes];
};

class FixedPage : public StorePage {
 public:
  void GetCurrent(uint8_t*& p, uint16_t& len) override;
  bool Insert(const void* data, uint16_t len) override;
  bool Search(const void* key) override;
  bool Split(StorePage& new_page) override;

 protected:
  // REQUIRES: 18 + capacity * entry_size <= 2048.
  FixedPage(int16_t capacity, uint16_t entry_size);
};

class VariablePage : public StorePage {
 public:
  void GetCurrent(uint8_t*& p, uint16_t& len) override;
  bool Insert(const void* data, uint16_t len) override;
  // Insert, told where the entries after the cursor start among the entries' bytes (the
  // offsets[Current] of EntryOffsets), which spares counting the lengths before them.
  // REQUIRES: entries_before is that offset.
  bool InsertKnowing(const void* data, uint16_t len, int32_t entries_before);
  bool Search(const void* key) override;  // internal error 9907
  bool Split(StorePage& new_page) override;

 protected:
  // REQUIRES: 18 + 2 * capacity + byte_capacity <= 2048.
  VariablePage(int16_t capacity, int16_t byte_capacity);
};

// Memory for one page object in the program's heap, after CheckMemory for 2048 bytes with
// the stop flag; nullptr when the check refuses.
void* AllocatePageMemory();

// The work of a store's page factory: an empty Page in the program's heap, or nullptr.
template <class Page>
StorePage* MakeStorePage() {
  static_assert(sizeof(Page) <= kPageObjectBytes, "a page kind adds no fields to the image");
  void* memory = AllocatePageMemory();
  return memory == nullptr ? nullptr : new (memory) Page();
}

}  // namespace morax

#endif  // MORAX_STORE_STORE_PAGE_H_
