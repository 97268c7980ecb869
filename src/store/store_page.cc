#include "store/store_page.h"

#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "memory/heap.h"
#include "memory/memory_reserve.h"
#include "store/internal_error.h"

namespace morax {

namespace {

using page_image::EntryLength;
using page_image::kByteCapacityAt;
using page_image::kBytesUsedAt;
using page_image::kCapacityAt;
using page_image::kCountAt;
using page_image::kCurrentAt;
using page_image::kDataAt;
using page_image::kEntrySizeAt;
using page_image::kKindTagAt;
using page_image::kStampAt;
using page_image::Load16;
using page_image::LoadSigned16;
using page_image::Store16;

constexpr uint16_t kFixedKindTag = 0x4650;     // "PF" in the image
constexpr uint16_t kVariableKindTag = 0x5650;  // "PV" in the image

void StoreSigned16(uint8_t* image, int at, int16_t value) {
  Store16(image, at, static_cast<uint16_t>(value));
}

void SetCount(uint8_t* image, int16_t count) { StoreSigned16(image, kCountAt, count); }

void SetBytesUsed(uint8_t* image, int32_t bytes) {
  StoreSigned16(image, kBytesUsedAt, static_cast<int16_t>(bytes));
}

void SetEntryLength(uint8_t* image, int k, uint16_t length) {
  Store16(image, kDataAt + 2 * (k - 1), length);
}

// Sum of the lengths of entries from + 1..to. Every search of the person index comes here,
// several times, over up to the page's 167 lengths. Where the processor has SSE2, eight
// lengths are read at a time, the last few too, and widened to four 32-bit lanes of sums;
// otherwise, where the host is little-endian like the image, four are read as one 64-bit
// word and added pairwise within it (two 16-bit lengths always fit a 32-bit lane).
int32_t LengthsBetween(const uint8_t* image, int from, int to) {
  const uint8_t* table = image + kDataAt;
  uint64_t sum = 0;
  int i = from;
#if defined(__SSE2__)
  if (i < to) {
    const __m128i zero = _mm_setzero_si128();
    __m128i sums = zero;
    const auto add = [&](__m128i eight) {
      sums = _mm_add_epi32(sums, _mm_add_epi32(_mm_unpacklo_epi16(eight, zero),
                                               _mm_unpackhi_epi16(eight, zero)));
    };
    for (; i + 8 <= to; i += 8) {
      add(_mm_loadu_si128(reinterpret_cast<const __m128i*>(table + 2 * i)));
    }
    // The last few lengths as eight, those past `to` masked off, where the eight lie
    // within the image.
    if (i < to && kDataAt + 2 * (i + 8) <= kPageBytes) {
      const __m128i lanes = _mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7);
      const __m128i wanted = _mm_cmpgt_epi16(_mm_set1_epi16(static_cast<int16_t>(to - i)), lanes);
      add(_mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(table + 2 * i)),
                        wanted));
      i = to;
    }
    sums = _mm_add_epi32(sums, _mm_shuffle_epi32(sums, _MM_SHUFFLE(1, 0, 3, 2)));
    sums = _mm_add_epi32(sums, _mm_shuffle_epi32(sums, _MM_SHUFFLE(2, 3, 0, 1)));
    sum = static_cast<uint32_t>(_mm_cvtsi128_si32(sums));
  }
#endif
  if constexpr (std::endian::native == std::endian::little) {
    constexpr uint64_t kLowHalves = 0x0000FFFF0000FFFFULL;
    for (; i + 4 <= to; i += 4) {
      uint64_t four;
      std::memcpy(&four, table + 2 * i, sizeof four);
      const uint64_t pairs = (four & kLowHalves) + (four >> 16 & kLowHalves);
      sum += (pairs & 0xFFFFFFFFULL) + (pairs >> 32);
    }
  }
  for (; i < to; ++i) sum += EntryLength(image, i + 1);
  return static_cast<int32_t>(sum);
}

// Sum of the lengths of entries 1..k.
int32_t LengthsUpTo(const uint8_t* image, int k) { return LengthsBetween(image, 0, k); }

// The split both kinds share. When the insertion point is behind the last entry nothing
// moves, so entries arriving in ascending order fill pages completely; otherwise entries
// h + 1..Count go to new_page by the kind's move_upper(h, r), the smaller half staying. The
// answer says whether the cursor stays in this page.
template <class MoveUpper>
bool SplitInHalves(StorePage& page, StorePage& new_page, MoveUpper move_upper) {
  const int16_t count = page.Count();
  const int16_t current = page.Current();
  if (current == count) {
    new_page.ToStart();
    return false;
  }
  const int16_t h = static_cast<int16_t>(count / 2);
  const int16_t r = static_cast<int16_t>(count - h);
  move_upper(h, r);
  SetCount(page.image(), h);
  SetCount(new_page.image(), r);
  if (current <= h) return true;
  new_page.SetCurrent(static_cast<int16_t>(current - h));
  return false;
}

}  // namespace

void ImageEntryAt(const uint8_t* image, int16_t k, const uint8_t*& p, uint16_t& len) {
  const uint16_t size = Load16(image, kEntrySizeAt);
  if (size != 0) {
    len = size;
    p = image + kDataAt + (k - 1) * len;
    return;
  }
  len = EntryLength(image, k);
  // Counted from the nearer end: the entries after k end where the used bytes do.
  const int16_t count = ImageCount(image);
  const int32_t offset =
      k - 1 <= count - k ? LengthsUpTo(image, k - 1)
                         : LoadSigned16(image, kBytesUsedAt) - LengthsBetween(image, k - 1, count);
  p = image + kDataAt + 2 * LoadSigned16(image, kCapacityAt) + offset;
}

int32_t AccessClock() { return page_image::AccessClockValue(); }

void ResetAccessClock() { page_image::AccessClockValue() = 0; }

StorePage::StorePage(int16_t capacity, uint16_t entry_size, int16_t byte_capacity,
                     uint16_t kind_tag) {
  // Bytes behind the used parts are never read; zeros keep swap-file records reproducible.
  std::memset(image_, 0, sizeof(image_));
  StoreSigned16(image_, kCapacityAt, capacity);
  Store16(image_, kEntrySizeAt, entry_size);
  StoreSigned16(image_, kByteCapacityAt, byte_capacity);
  Store16(image_, kKindTagAt, kind_tag);
}

void StorePage::Done() {
  this->~StorePage();
  HeapRelease(this, kPageObjectBytes);
}

void StorePage::UnusedSlot4(const void*) { InternalError(9902); }

void StorePage::ToStart() { SetCurrent(0); }

void StorePage::ToEnd() { SetCurrent(Count()); }

void StorePage::UnusedSlot7(const void*) { InternalError(9905); }

bool StorePage::GoToOrdinal(int32_t& n) {
  if (Count() < n) {
    n -= Count();
    SetCurrent(Count());
    return false;
  }
  SetCurrent(static_cast<int16_t>(n));
  return true;
}

bool StorePage::Next() {
  if (Count() == 0 || Current() >= Count()) return false;
  SetCurrent(static_cast<int16_t>(Current() + 1));
  return true;
}

int16_t StorePage::ByteCapacity() const { return LoadSigned16(image_, kByteCapacityAt); }
int16_t StorePage::BytesUsed() const { return LoadSigned16(image_, kBytesUsedAt); }

int32_t StorePage::Stamp() const {
  return static_cast<int32_t>(Load16(image_, kStampAt) |
                              static_cast<uint32_t>(Load16(image_, kStampAt + 2)) << 16);
}

PageShape StorePage::Shape() const {
  return PageShape{Capacity(), EntrySize(), ByteCapacity(), Load16(image_, kKindTagAt)};
}

bool ImageCountsInBounds(const uint8_t* image) {
  const int32_t capacity = LoadSigned16(image, kCapacityAt);
  const int32_t count = ImageCount(image);
  const int32_t current = LoadSigned16(image, kCurrentAt);
  const int32_t used = LoadSigned16(image, kBytesUsedAt);
  // The cursor of a page split under it may stand past its Count until it is positioned.
  if (capacity < 0 || count < 0 || count > capacity || current < 0 || current > capacity) {
    return false;
  }
  if (const uint16_t size = Load16(image, kEntrySizeAt); size != 0) {
    return used == 0 && kDataAt + capacity * size <= kPageBytes;
  }
  const int32_t byte_capacity = LoadSigned16(image, kByteCapacityAt);
  return byte_capacity >= 0 && kDataAt + 2 * capacity + byte_capacity <= kPageBytes &&
         used >= 0 && used <= byte_capacity && LengthsUpTo(image, count) == used;
}

bool StorePage::CountsInBounds() const { return ImageCountsInBounds(image_); }

void StorePage::EntryAt(int16_t k, const uint8_t*& p, uint16_t& len) const {
  ImageEntryAt(image_, k, p, len);
}

int16_t StorePage::FirstNotBefore(const void* key, int16_t low, int16_t high, int16_t guess) {
  return FindNotBefore(key, low, high, guess).entry;
}

StorePage::NotBefore StorePage::FindNotBefore(const void* key, int16_t low, int16_t high,
                                              int16_t guess, const int16_t* offsets) {
  return FindNotBeforeBy([&](const uint8_t* entry) { return Compare(entry, key); }, low, high,
                         guess, offsets);
}

StorePage::NotBefore StorePage::FindNotBefore(const OrderCode& key, int16_t low, int16_t high,
                                              int16_t guess, const int16_t* offsets) {
  return FindNotBeforeBy(
      [&](const uint8_t* entry) { return CompareCodes(LengthPrefixedKeyCode(entry), key); }, low,
      high, guess, offsets);
}

void StorePage::EntryOffsets(int16_t* offsets) const {
  const int16_t count = Count();
  int32_t offset = 0;
  for (int k = 1; k <= count; ++k) {
    offsets[k - 1] = static_cast<int16_t>(offset);
    offset += EntryLength(image_, k);
  }
  offsets[count] = static_cast<int16_t>(offset);
}

template <class Order>
StorePage::NotBefore StorePage::FindNotBeforeBy(Order order, int16_t low, int16_t high,
                                                int16_t guess, const int16_t* offsets) {
  if (const uint16_t size = EntrySize(); size != 0) {
    return BisectSlots(order, low, high, guess, size);
  }
  if (offsets != nullptr) return BisectByOffsets(order, low, high, guess, offsets);
  // The same guesses as BisectKnowing's, each entry's place counted on from the one before.
  constexpr int16_t kUnknown = NotBefore::kOrderUnknown;
  // The order of entry high against the key, once a probe has compared it.
  int16_t high_order = kUnknown;
  // Where entry low stands, when the guess has shown it.
  const uint8_t* low_entry = nullptr;
  if (low < guess && guess <= high) {
    const uint8_t* entry;
    uint16_t len;
    EntryAt(static_cast<int16_t>(guess - 1), entry, len);
    const int16_t before_guess = order(entry);
    if (before_guess >= 0) {
      high = static_cast<int16_t>(guess - 1);
      high_order = before_guess;
      if (low == high) return NotBefore{high, entry, len, high_order};
    } else {
      EntryAfter(static_cast<int16_t>(guess - 1), entry, len);
      if (guess == high) return NotBefore{guess, entry, len, kUnknown};
      const int16_t at_guess = order(entry);
      if (at_guess >= 0) return NotBefore{guess, entry, len, at_guess};
      EntryAfter(guess, entry, len);
      if (guess + 1 == high) return NotBefore{high, entry, len, kUnknown};
      const int16_t after_guess = order(entry);
      if (after_guess >= 0) {
        return NotBefore{static_cast<int16_t>(guess + 1), entry, len, after_guess};
      }
      low = static_cast<int16_t>(guess + 2);
      EntryAfter(static_cast<int16_t>(guess + 1), entry, len);
      low_entry = entry;
    }
  }
  // Each entry's place is counted on from the lowest one still in question, so the lengths
  // added over the whole bisection come to about the page's count once.
  const uint8_t* contents = image_ + kDataAt + 2 * Capacity();
  int32_t low_offset = low_entry != nullptr ? static_cast<int32_t>(low_entry - contents)
                                            : LengthsUpTo(image_, low - 1);
  while (low < high) {
    const auto mid = static_cast<int16_t>((low + high) / 2);
    const int32_t offset = low_offset + LengthsBetween(image_, low - 1, mid - 1);
    const int16_t c = order(contents + offset);
    if (c < 0) {
      low_offset = offset + EntryLength(image_, mid);
      low = static_cast<int16_t>(mid + 1);
    } else {
      high = mid;
      high_order = c;
    }
  }
  return NotBefore{low, contents + low_offset, EntryLength(image_, low), high_order};
}

FixedPage::FixedPage(int16_t capacity, uint16_t entry_size)
    : StorePage(capacity, entry_size, 0, kFixedKindTag) {}

void FixedPage::GetCurrent(uint8_t*& p, uint16_t& len) {
  const uint8_t* entry;
  EntryAt(Current(), entry, len);
  p = const_cast<uint8_t*>(entry);
  StampAccess();
}

bool FixedPage::Insert(const void* data, uint16_t /*len*/) {
  const int16_t count = Count();
  if (count >= Capacity()) return false;
  // The slot size is the page's own; the fixed store passes it as len anyway.
  const uint16_t size = EntrySize();
  const int16_t current = Current();
  uint8_t* slots = image_ + kDataAt;
  if (current != count) {
    std::memmove(slots + size * (current + 1), slots + size * current,
                 static_cast<size_t>(size) * (count - current));
  }
  SetCurrent(static_cast<int16_t>(current + 1));
  SetCount(image_, static_cast<int16_t>(count + 1));
  uint8_t* slot;
  uint16_t slot_size;
  GetCurrent(slot, slot_size);
  std::memcpy(slot, data, slot_size);
  return true;
}

bool FixedPage::Search(const void* key) {
  for (int16_t k = 1; k <= Count(); ++k) {
    SetCurrent(k);
    uint8_t* slot;
    uint16_t size;
    GetCurrent(slot, size);
    if (Compare(key, slot) == 0) return true;
  }
  return false;
}

bool FixedPage::Split(StorePage& new_page) {
  return SplitInHalves(*this, new_page, [&](int16_t h, int16_t r) {
    const uint16_t size = EntrySize();
    std::memcpy(new_page.image() + kDataAt, image_ + kDataAt + size * h,
                static_cast<size_t>(size) * r);
  });
}

VariablePage::VariablePage(int16_t capacity, int16_t byte_capacity)
    : StorePage(capacity, 0, byte_capacity, kVariableKindTag) {}

void VariablePage::GetCurrent(uint8_t*& p, uint16_t& len) {
  const uint8_t* entry;
  EntryAt(Current(), entry, len);
  p = const_cast<uint8_t*>(entry);
  StampAccess();
}

bool VariablePage::Insert(const void* data, uint16_t len) {
  return InsertKnowing(data, len, LengthsUpTo(image_, Current()));
}

bool VariablePage::InsertKnowing(const void* data, uint16_t len, int32_t before) {
  const int16_t count = Count();
  const int32_t used = BytesUsed();
  if (count >= Capacity() || used + int32_t{len} > ByteCapacity()) return false;
  const int16_t current = Current();
  const int32_t tail = used - before;
  uint8_t* contents = image_ + kDataAt + 2 * Capacity();
  if (current < count) {
    std::memmove(contents + before + len, contents + before, static_cast<size_t>(tail));
    uint8_t* table = image_ + kDataAt;
    std::memmove(table + 2 * (current + 1), table + 2 * current,
                 2 * static_cast<size_t>(count - current));
  }
  SetCurrent(static_cast<int16_t>(current + 1));
  SetCount(image_, static_cast<int16_t>(count + 1));
  SetBytesUsed(image_, used + len);
  SetEntryLength(image_, current + 1, len);
  // The new entry starts where the ones before it end, and is read as the cursor's entry
  // is, which stamps the page.
  StampAccess();
  std::memcpy(contents + before, data, len);
  return true;
}

bool VariablePage::Search(const void*) { InternalError(9907); }

bool VariablePage::Split(StorePage& new_page) {
  return SplitInHalves(*this, new_page, [&](int16_t h, int16_t r) {
    const int32_t kept = LengthsUpTo(image_, h);
    const int32_t moved = BytesUsed() - kept;
    const int16_t capacity = Capacity();
    std::memcpy(new_page.image() + kDataAt + 2 * capacity,
                image_ + kDataAt + 2 * capacity + kept, static_cast<size_t>(moved));
    std::memcpy(new_page.image() + kDataAt, image_ + kDataAt + 2 * h,
                2 * static_cast<size_t>(r));
    SetBytesUsed(image_, kept);
    SetBytesUsed(new_page.image(), moved);
  });
}

void* AllocatePageMemory() {
  if (!CheckMemory(kPageBytes, true)) return nullptr;
  return HeapAllocate(kPageObjectBytes);
}

}  // namespace morax
