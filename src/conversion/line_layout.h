// Where the fields of a GEDCOM line lie, found in one scan of its text: the level, the
// cross-reference id of a definition, the tag, the value and a pointer at the value's start,
// and the fault the line is to be logged with. Splitting a line into the current line and
// checking a line that a skip passes over both work from this one scan, so both log exactly
// the same faults; its forms (by blocks of bytes, from a block's classes, a byte at a time)
// give one answer.
#ifndef MORAX_CONVERSION_LINE_LAYOUT_H_
#define MORAX_CONVERSION_LINE_LAYOUT_H_

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "conversion/line_block.h"

namespace morax {

// The faults a scan finds.
inline constexpr std::string_view kLevelNotNumeric = "\"Level number\" \x84r ej numeriskt";
inline constexpr std::string_view kDefinitionUnclosed =
    "Avslutande @ saknas i definition av \"Cross Reference Identifier\"";
inline constexpr std::string_view kReferenceUnclosed =
    "Avslutande @ saknas i referens till \"Cross Reference Identifier\"";

// Places are offsets into the line, which a line of the input keeps short; what is not found
// is an empty range at 0.
struct LineLayout {
  std::string_view fault;  // the message the line is logged with, or empty
  int16_t level = 0;
  uint32_t xref_begin = 0;
  uint32_t xref_end = 0;
  uint32_t tag_begin = 0;
  uint32_t tag_end = 0;
  uint32_t rest = 0;  // after the tag and its blank, the value before trimming; 0 for none
  uint32_t pointer_begin = 0;
  uint32_t pointer_end = 0;
  // The value: the rest trimmed of codes 0 to 32 at both ends.
  uint32_t value_begin = 0;
  uint32_t value_end = 0;

  friend bool operator==(const LineLayout&, const LineLayout&) = default;
};

// The bytes from the line's start that may be read: the scan looks at a whole block of them at
// once where there are enough, and never counts a byte past the line.
constexpr size_t kLineScanBlock = kLineBlockBytes;

// REQUIRES: room >= raw_text.size(), and room bytes from raw_text.data() may be read; layout
// is as constructed.
void ScanLine(std::string_view raw_text, size_t room, LineLayout& layout);

// The same scan from the classes of the line's bytes, where the reader has them already: a few
// shifts and counts of zeros for nearly every line, made where the line is read.
// REQUIRES: raw_text.size() < 2 * kLineBlockBytes and holds no control byte; block classifies
// the kLineBlockBytes bytes from raw_text.data(), or twice as many for a line of
// kLineBlockBytes or more, and they may be read; layout is as constructed. Lanes: as
// line_block.h.
template <typename Lanes = LineLanes16>
inline void ScanLineInBlock(std::string_view raw_text, const LineBlock& block,
                            LineLayout& layout);

// Where a scan in a block puts what it finds, in places of the line: its Level first; then,
// for an unclosed definition, its Fault and nothing more; else the Xref and the Pointer where
// the line has them (none is an empty range at 0, which the places hold from the start), the
// Tag and the Value once each, the Rest before the Pointer where there is one, and the Fault
// of an unclosed reference before the Value. A line's reader takes the fields themselves from
// these calls, with no layout between.
class LayoutPlaces {
 public:
  static constexpr bool kTakesFaults = true;

  explicit LayoutPlaces(LineLayout& layout) : layout_(layout) {}
  void Level(int16_t level) { layout_.level = level; }
  void Xref(size_t begin, size_t end) { Set(begin, end, layout_.xref_begin, layout_.xref_end); }
  void Tag(size_t begin, size_t end) { Set(begin, end, layout_.tag_begin, layout_.tag_end); }
  void Pointer(size_t begin, size_t end) {
    Set(begin, end, layout_.pointer_begin, layout_.pointer_end);
  }
  void Rest(size_t rest) { layout_.rest = static_cast<uint32_t>(rest); }
  void Value(size_t begin, size_t end) {
    Set(begin, end, layout_.value_begin, layout_.value_end);
  }
  void Fault(std::string_view fault) { layout_.fault = fault; }

 private:
  static void Set(size_t begin, size_t end, uint32_t& to_begin, uint32_t& to_end) {
    to_begin = static_cast<uint32_t>(begin);
    to_end = static_cast<uint32_t>(end);
  }

  LineLayout& layout_;
};

// What a skip of records looks at in a line it stops at: the level, the tag to choose the next
// record by, and the fault to log, as a LineLayout would hold them. A scan into it leaves out
// the other fields, which nobody reads for a record that is skipped.
struct RecordStart {
  std::string_view fault;
  int16_t level = 0;
  uint32_t tag_begin = 0;
  uint32_t tag_end = 0;

  explicit RecordStart() = default;
  explicit RecordStart(const LineLayout& layout)
      : fault(layout.fault),
        level(layout.level),
        tag_begin(layout.tag_begin),
        tag_end(layout.tag_end) {}
};

// The same as ScanLineInBlock, into a record start, which it keeps as the layout's scan would.
// REQUIRES: as ScanLineInBlock, for start.
template <typename Lanes = LineLanes16>
inline void ScanLineInBlock(std::string_view raw_text, const LineBlock& block,
                            RecordStart& start);

// ScanLineInBlock of a line whose level is one digit and a blank, nearly every line, with no
// call, into places: false for any other line, which ScanOtherLineInBlock takes, and for a line
// with a fault where Places::kTakesFaults is false (what was put is then unfinished).
// REQUIRES: as ScanLineInBlock, but for the layout; Places is a LayoutPlaces or has its
// members. Lanes: as line_block.h.
template <typename Places, typename Lanes = LineLanes16>
inline bool ScanDigitLineInBlock(std::string_view raw_text, const LineBlock& block,
                                 Places& places);

// ScanLineInBlock of a line whose level is not one digit and a blank. The layout is the
// answer, so that the caller's stays in registers.
LineLayout ScanOtherLineInBlock(std::string_view raw_text, const LineBlock& block);

// The same scan a byte at a time, which ScanLine takes where the room is short; exposed so
// that tests and fuzzing hold every form to the same answer.
// REQUIRES: layout is as constructed.
void ScanLineBytewise(std::string_view raw_text, LineLayout& layout);

namespace line_layout_internal {

// The first set bit at or above from. REQUIRES: one is set there, which spares the count
// its test for none.
inline size_t FirstFrom(uint64_t bits, size_t from) {
  return FirstBit(bits >> from << from);
}

// True for a byte that is neither a blank nor an @, so that a field of a line without control
// bytes begins there and no identifier or pointer does: the test is one instruction, which
// also says false for a zero and a `, where the longer ways find the field all the same.
inline bool PlainlyBeginsField(char c) { return (static_cast<uint8_t>(c) & ~(' ' | '@')) != 0; }

// The value's bounds from the bits of the bytes that are not blanks (the line's words, and
// the same with the stop bit at the line's end), which in a line without control bytes are the
// bytes a trim keeps: from the first word byte at or after rest (or the line's end) to the end
// of the last one (or there, where none follows rest). REQUIRES: rest is at most the line's
// size, and bit 0 is a word byte (a level's digit).
template <typename Places>
inline void SetValueInBlock(uint64_t words, uint64_t words_and_stop, size_t rest,
                            Places& places) {
  const size_t first = FirstFrom(words_and_stop, rest);
  // Bit 0 is set, so the count needs no test for none.
  const size_t last_end = BitWidth(words | 1);
  places.Value(first, last_end > first ? last_end : first);
}

}  // namespace line_layout_internal

template <typename Lanes>
inline void ScanLineInBlock(std::string_view raw_text, const LineBlock& block,
                            LineLayout& layout) {
  LayoutPlaces places(layout);
  if (!ScanDigitLineInBlock<LayoutPlaces, Lanes>(raw_text, block, places)) {
    layout = ScanOtherLineInBlock(raw_text, block);
  }
}

// Where a scan in a block puts what a record start holds; the other places it drops.
class RecordStartPlaces {
 public:
  static constexpr bool kTakesFaults = true;

  explicit RecordStartPlaces(RecordStart& start) : start_(start) {}
  void Level(int16_t level) { start_.level = level; }
  void Xref(size_t, size_t) {}
  void Tag(size_t begin, size_t end) {
    start_.tag_begin = static_cast<uint32_t>(begin);
    start_.tag_end = static_cast<uint32_t>(end);
  }
  void Pointer(size_t, size_t) {}
  void Rest(size_t) {}
  void Value(size_t, size_t) {}
  void Fault(std::string_view fault) { start_.fault = fault; }

 private:
  RecordStart& start_;
};

template <typename Lanes>
inline void ScanLineInBlock(std::string_view raw_text, const LineBlock& block,
                            RecordStart& start) {
  RecordStartPlaces places(start);
  if (!ScanDigitLineInBlock<RecordStartPlaces, Lanes>(raw_text, block, places)) {
    start = RecordStart(ScanOtherLineInBlock(raw_text, block));
  }
}

template <typename Places, typename Lanes>
inline bool ScanDigitLineInBlock(std::string_view raw_text, const LineBlock& block,
                                 Places& places) {
  using line_layout_internal::FirstFrom;
  const char* const text = raw_text.data();
  const size_t size = raw_text.size();
  // A bit at the line's end stops every search there, before the bytes that follow it. The
  // masks made with it, and the bytes that are not blanks, only the longer ways need.
  const auto stop = [&] { return uint64_t{1} << size; };
  const auto blanks = [&] { return block.blanks | stop(); };
  const auto line_words = [&] { return ~block.blanks & (stop() - 1); };
  const auto words = [&] { return line_words() | stop(); };
  // The first @ at or after from, or the line's end. Most lines hold no @, which only then
  // are looked for, and the second block only where the first holds neither: nearly every
  // identifier closes there, and the fewer values its search keeps live, the fewer registers
  // every line's scan must save.
  const auto close_from = [&](size_t from) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(text);
    const uint64_t first = (uint64_t{Lanes::Ats(bytes)} | stop()) >> from << from;
    if (static_cast<uint32_t>(first) != 0) return FirstBit(first);
    return FirstFrom(uint64_t{Lanes::Ats(bytes + kLineBlockBytes)} << kLineBlockBytes | stop(),
                     from);
  };
  // A line of two bytes or more has its own second byte among the block's blanks.
  if (size < 2 || (block.blanks & 2) == 0 || static_cast<uint8_t>(text[0] - '0') > 9) {
    return false;
  }
  places.Level(static_cast<int16_t>(text[0] - '0'));
  size_t blank;
  // Nearly every tag begins right after the level's blank. The two bytes before are the
  // level's, so the tag's blank is the first one past them, or the line's end where that
  // comes first (a bit past every line saves the count its test for none).
  if (line_layout_internal::PlainlyBeginsField(text[2])) {
    const size_t first_blank = FirstBit((block.blanks & ~uint64_t{3}) | uint64_t{1} << 63);
    blank = first_blank < size ? first_blank : size;
    places.Tag(2, blank);
  } else {
    // An identifier there, as every record's first line has, needs no search for its @ (the
    // byte past a line of two is not the line's).
    size_t at = 2;
    if ((text[2] == '@' && size != 2) ||
        ((at = FirstFrom(words(), 2)) != size && text[at] == '@')) {
      const size_t close = close_from(at + 1);
      if (close == size) {
        if constexpr (Places::kTakesFaults) {
          places.Fault(kDefinitionUnclosed);
          return true;
        } else {
          return false;
        }
      }
      places.Xref(at + 1, close);
      at = FirstFrom(words(), close + 1);
    }
    blank = FirstFrom(blanks(), at);
    places.Tag(at, blank);
  }
  if (blank == size) {
    places.Value(0, 0);
    return true;
  }
  const size_t rest = blank + 1;
  places.Rest(rest);
  // Nearly every value begins right after the tag's blank and ends with the line. (Where the
  // line ends with the tag's blank there is no value: the blank tells it.)
  if (line_layout_internal::PlainlyBeginsField(text[rest]) && text[size - 1] != ' ') {
    places.Value(rest, size);
    return true;
  }
  if (rest != size && text[rest] == '@') {
    const size_t close = close_from(rest + 1);
    if (close == size) {
      if constexpr (Places::kTakesFaults) {
        places.Fault(kReferenceUnclosed);
      } else {
        return false;
      }
    } else {
      places.Pointer(rest + 1, close);
    }
  }
  line_layout_internal::SetValueInBlock(line_words(), words(), rest, places);
  return true;
}

}  // namespace morax

#endif  // MORAX_CONVERSION_LINE_LAYOUT_H_
