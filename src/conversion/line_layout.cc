#include "conversion/line_layout.h"

#include <bit>
#include <limits>
#include <optional>

#include "conversion/read_number.h"


namespace morax {

namespace {

// The level text read as a number the 16-bit field can hold; false when it is empty or not
// such a number. The one-digit level of nearly every line is read directly.
bool ReadLevelText(std::string_view text, int16_t& level) {
  if (text.size() == 1 && text[0] >= '0' && text[0] <= '9') {
    level = static_cast<int16_t>(text[0] - '0');
    return true;
  }
  if (text.empty()) return false;
  std::optional<int32_t> number = ReadNumber(text);
  if (!number || *number < std::numeric_limits<int16_t>::min() ||
      *number > std::numeric_limits<int16_t>::max()) {
    return false;
  }
  level = static_cast<int16_t>(*number);
  return true;
}

// The searches of a scan a byte at a time. Each answers the first place at or after from that
// holds what it looks for, or the line's size.
class BytewiseSearch {
 public:
  explicit BytewiseSearch(std::string_view text) : text_(text) {}

  uint32_t Blank(uint32_t from) const { return Find(from, [](char c) { return c == ' '; }); }
  uint32_t NonBlank(uint32_t from) const { return Find(from, [](char c) { return c != ' '; }); }
  uint32_t At(uint32_t from) const { return Find(from, [](char c) { return c == '@'; }); }

 private:
  template <typename Holds>
  uint32_t Find(uint32_t from, Holds holds) const {
    while (from < text_.size() && !holds(text_[from])) ++from;
    return from;
  }

  std::string_view text_;
};

// The same searches over the bit masks of the first 32 bytes, so that a search is a shift and
// a count of zeros, not a loop that ends at a different byte on every line (which the branch
// predictor cannot follow). A bit at the line's end, or at bit 32 for a longer line, stops
// every search there; a longer line's search that reaches bit 32 goes on a byte at a time.
// Nearly every line is short enough for the masks to hold it whole, which leaves the search
// nothing to test.
template <bool kWholeLine>
class BlockSearch {
 public:
  // REQUIRES: kLineScanBlock bytes from text.data() may be read.
  explicit BlockSearch(std::string_view text)
      : BlockSearch(text, ClassifyLineBlock(reinterpret_cast<const uint8_t*>(text.data()))) {}

  // REQUIRES: as above, and block classifies the bytes from text.data() on.
  BlockSearch(std::string_view text, const LineBlock& block) : text_(text) {
    // The bytes past the line lie above the stop bit, which every search meets first; only
    // the bytes that are not blanks need cutting off there.
    const size_t seen = text.size() < kLineScanBlock ? text.size() : kLineScanBlock;
    const uint64_t stop = uint64_t{1} << seen;
    const uint64_t blanks = block.blanks;
    blanks_ = blanks | stop;
    non_blanks_ = (~blanks & (stop - 1)) | stop;
    ats_ = AtSigns(reinterpret_cast<const uint8_t*>(text.data())) | stop;
  }

  uint32_t Blank(uint32_t from) const { return Find(blanks_, from, &BytewiseSearch::Blank); }
  uint32_t NonBlank(uint32_t from) const {
    return Find(non_blanks_, from, &BytewiseSearch::NonBlank);
  }
  uint32_t At(uint32_t from) const { return Find(ats_, from, &BytewiseSearch::At); }

 private:
  using Rest = uint32_t (BytewiseSearch::*)(uint32_t) const;

  // REQUIRES: from <= text_.size(). Only a longer line has places past the masks.
  uint32_t Find(uint64_t bits, uint32_t from, Rest rest) const {
    if constexpr (kWholeLine) {
      (void)rest;
      return FirstBit(bits >> from << from);
    }
    if (from > kLineScanBlock) return (BytewiseSearch(text_).*rest)(from);
    const uint32_t at = FirstBit(bits >> from << from);
    if (at < kLineScanBlock || text_.size() <= kLineScanBlock) return at;
    return (BytewiseSearch(text_).*rest)(kLineScanBlock);
  }

  // The bits always hold the stop bit, which bit 63 never passes: the count needs no test
  // for zero.
  static uint32_t FirstBit(uint64_t bits) {
    return static_cast<uint32_t>(std::countr_zero(bits | uint64_t{1} << 63));
  }

  std::string_view text_;
  uint64_t blanks_;
  uint64_t non_blanks_;
  uint64_t ats_;
};

// The id between the "@" before from and the next "@": false when there is no closing one.
template <typename Search>
[[gnu::always_inline]] inline bool FindEnclosedId(const Search& search, uint32_t size,
                                                  uint32_t from, uint32_t& begin, uint32_t& end) {
  const uint32_t close = search.At(from);
  if (close == size) return false;
  begin = from;
  end = close;
  return true;
}

// The fields after the level, whose text ends at the blank at from - 1.
template <typename Search>
[[gnu::always_inline]] inline void ScanAfterLevel(std::string_view raw_text, const Search& search,
                                                  uint32_t from, LineLayout& layout) {
  const char* const text = raw_text.data();
  const auto size = static_cast<uint32_t>(raw_text.size());
  uint32_t at = search.NonBlank(from);

  if (at != size && text[at] == '@') {
    if (!FindEnclosedId(search, size, at + 1, layout.xref_begin, layout.xref_end)) {
      layout.fault = kDefinitionUnclosed;
      return;
    }
    at = search.NonBlank(layout.xref_end + 1);
  }

  const uint32_t blank = search.Blank(at);
  layout.tag_begin = at;
  layout.tag_end = blank;
  if (blank == size) return;
  at = blank + 1;
  layout.rest = at;

  // The pointer is looked for in the value as it stands before trimming.
  if (at != size && text[at] == '@' &&
      !FindEnclosedId(search, size, at + 1, layout.pointer_begin, layout.pointer_end)) {
    layout.fault = kReferenceUnclosed;
  }
}

template <typename Search>
void Scan(std::string_view raw_text, const Search& search, LineLayout& layout) {
  const uint32_t blank = search.Blank(0);
  if (blank == raw_text.size() || !ReadLevelText(raw_text.substr(0, blank), layout.level)) {
    layout.level = 0;
    layout.fault = kLevelNotNumeric;
    return;
  }
  ScanAfterLevel(raw_text, search, blank + 1, layout);
}

// Every line but a short one with a one-digit level where the room is enough, apart, so that
// the scan of those, nearly every line, makes no call and keeps to a few registers.
[[gnu::noinline]] void ScanOtherLine(std::string_view raw_text, size_t room,
                                     LineLayout& layout) {
  if (room >= kLineScanBlock) {
    if (raw_text.size() <= kLineScanBlock) {
      Scan(raw_text, BlockSearch<true>(raw_text), layout);
    } else {
      Scan(raw_text, BlockSearch<false>(raw_text), layout);
    }
    return;
  }
  ScanLineBytewise(raw_text, layout);
}

// A one-digit level and its blank open nearly every line.
bool HasDigitLevel(std::string_view raw_text) {
  return raw_text.size() >= 2 && raw_text[1] == ' ' && raw_text[0] >= '0' && raw_text[0] <= '9';
}

bool IsControlOrBlank(char c) { return static_cast<uint8_t>(c) <= 32; }

// The value's bounds, found a byte at a time from the rest.
void SetValue(std::string_view raw_text, LineLayout& layout) {
  if (layout.rest == 0) return;
  uint32_t first = layout.rest;
  auto last = static_cast<uint32_t>(raw_text.size());
  while (first < last && IsControlOrBlank(raw_text[first])) ++first;
  while (last > first && IsControlOrBlank(raw_text[last - 1])) --last;
  layout.value_begin = first;
  layout.value_end = last;
}

}  // namespace

void ScanLine(std::string_view raw_text, size_t room, LineLayout& layout) {
  if (room >= kLineScanBlock && raw_text.size() <= kLineScanBlock && HasDigitLevel(raw_text)) {
    layout.level = static_cast<int16_t>(raw_text[0] - '0');
    ScanAfterLevel(raw_text, BlockSearch<true>(raw_text), 2, layout);
  } else {
    ScanOtherLine(raw_text, room, layout);
  }
  SetValue(raw_text, layout);
}

LineLayout ScanOtherLineInBlock(std::string_view raw_text, const LineBlock& block) {
  LineLayout layout;
  // A line that runs into the second block has the room of both, which the general scan takes.
  if (raw_text.size() >= kLineBlockBytes) {
    ScanLine(raw_text, 2 * kLineBlockBytes, layout);
    return layout;
  }
  Scan(raw_text, BlockSearch<true>(raw_text, block), layout);
  SetValue(raw_text, layout);
  return layout;
}

void ScanLineBytewise(std::string_view raw_text, LineLayout& layout) {
  Scan(raw_text, BytewiseSearch(raw_text), layout);
  SetValue(raw_text, layout);
}

}  // namespace morax
