#include "conversion/quiet_lines.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/ansel.h"
#include "conversion/char_set.h"
#include "conversion/ged_line.h"
#include "conversion/reader_test_support.h"
#include "conversion/run_log.h"
#include "conversion/text_file.h"
#include "screen/screen_start.h"

namespace morax {
namespace {

// Enough lines after the one looked at that it lies well inside the bytes.
const std::string kTail = std::string(20, 'x') + "\r\n0 TAIL " + std::string(80, 'y') + "\r\n";

// Quiet lines of exactly n bytes (n = 0 or n >= 8), so that what follows lands where a case
// wants it in the 64-byte windows.
std::string QuietBytes(size_t n) {
  std::string lines;
  for (; n >= 28; n -= 20) lines += "2 " + std::string(16, 'q') + "\r\n";
  if (n > 0) lines += "2 " + std::string(n - 4, 'q') + "\r\n";
  return lines;
}

// A processor without 16-byte lanes counts no lines: they are all read.
bool CountsLines() { return ProcessorHasLanes(WindowLanes::k16); }

int32_t LinesIn(const std::string& bytes) {
  int32_t lines = 0;
  for (size_t at = 0; at < bytes.size(); ++at) {
    if (bytes[at] == '\r' || bytes[at] == '\n') {
      ++lines;
      at += at + 1 < bytes.size() && bytes[at + 1] == (bytes[at] ^ ('\r' ^ '\n'));
    }
  }
  return lines;
}

struct LineCase {
  CharSet char_set;
  int16_t record_level;
  std::string line;  // with its line end
  bool quiet;
};

// Whether the first line of the bytes is counted: a line that reading would log, or that would
// end the skip, must never be.
TEST(QuietLinesTest, CountsOnlyLinesThatReadingWouldPassWithoutAWord) {
  if (!CountsLines()) GTEST_SKIP();
  const LineCase cases[] = {
      {CharSet::kIbmPc, 0, "1 NAME Anna /Berg/\r\n", true},
      {CharSet::kIbmPc, 0, "1 FAMS @F1@\r\n", true},
      {CharSet::kIbmPc, 0, "1 @X1@ NOTE @N1@ text\r\n", true},
      {CharSet::kIbmPc, 0, "1 NOTE mail a@b.se\r\n", true},
      {CharSet::kIbmPc, 0, "1  NAME two blanks\r\n", true},
      {CharSet::kIbmPc, 0, "9 X\n", true},
      {CharSet::kIbmPc, 0, "1 X\n\r", true},
      {CharSet::kIbmPc, 0, "1 X\r", true},
      {CharSet::kIbmPc, 0, "1 PLAC V\x84xj\x94\r\n", true},  // the PC set is not converted
      {CharSet::kIbmPc, 0, "0 NOTE\r\n", false},   // ends the skip
      {CharSet::kIbmPc, 0, "1 NOTE @N1\r\n", false},  // a reference without its closing @
      {CharSet::kIbmPc, 0, "1 @X1 NOTE\r\n", false},  // a definition without its closing @
      {CharSet::kIbmPc, 0, "1 @X1@ NOTE @N\r\n", false},
      {CharSet::kIbmPc, 0, "1 NOTE @ x\r\n", false},
      {CharSet::kIbmPc, 0, "12 X\r\n", false},  // levels of two digits are read
      {CharSet::kIbmPc, 0, "1\tX\r\n", false},
      {CharSet::kIbmPc, 0, "1X\r\n", false},
      {CharSet::kIbmPc, 0, "1\r\n", false},
      {CharSet::kIbmPc, 0, "\r\n", false},
      {CharSet::kIbmPc, 0, "x1 X\r\n", false},
      {CharSet::kIbmPc, 0, "@1 X\r\n", false},  // nothing before the bytes is looked at
      {CharSet::kIbmPc, 0, "1 X\x1A\r\n", false},  // Ctrl-Z ends the input
      {CharSet::kIbmPc, 0, "1 NOTE " + std::string(150, 'n') + "\r\n", true},
      {CharSet::kIbmPc, 0, "1 NOTE " + std::string(300, 'n') + "\r\n", false},  // cut
      // Lines that go on into the next 64 bytes carry what their start held.
      {CharSet::kIbmPc, 0, "1 @X" + std::string(70, 'x') + " NOTE\r\n", false},
      {CharSet::kIbmPc, 0, "1 @X" + std::string(70, 'x') + "@ NOTE\r\n", true},
      {CharSet::kIbmPc, 0, "1 NOTE\t" + std::string(70, 'x') + "\r\n", false},
      {CharSet::kIbmPc, 1, "1 X\r\n", false},
      {CharSet::kIbmPc, 1, "2 X\r\n", true},
      {CharSet::kIbmPc, 9, "9 X\r\n", false},
      {CharSet::kIbmPc, -1, "1 X\r\n", false},
      {CharSet::kAnsel, 0, "1 NAME G\xE8oran\r\n", true},
      {CharSet::kAnsel, 0, "1 PLAC \xB1od\xE8z\r\n", false},  // no such combination
      {CharSet::kAnsel, 0, "1 PLAC \xB1od\xE8\r\n", false},  // a mark at the line end
      {CharSet::kAnsel, 0, "1 PLAC \xE8\xE8" "a\r\n", false},  // the mark takes the mark
      {CharSet::kAnsel, 0, "1 FAMS \xE8@F1@\r\n", false},  // the mark takes the @
      {CharSet::kAnsel, 0, "1 PLAC \xB1\x85\xC5\r\n", true},
      {CharSet::kUtf8, 0, "1 NAME Anna\r\n", true},
      {CharSet::kUtf8, 0, "1 NAME G\xC3\xB6ran\r\n", false},
      {CharSet::kAnsi, 0, "1 NAME G\xF6ran\r\n", false},
  };
  for (const LineCase& c : cases) {
    const std::string bytes = c.line + kTail;
    const QuietLines counted = CountQuietLines(bytes, c.record_level, c.char_set, 1);
    const bool quiet = counted.lines == 1;
    EXPECT_EQ(quiet, c.quiet) << c.line;
    EXPECT_EQ(counted.bytes, quiet ? c.line.size() : 0) << c.line;
  }
}

TEST(QuietLinesTest, CountEndsWhereTheProgressIsDueOrTheBytesGrowShort) {
  if (!CountsLines()) GTEST_SKIP();
  std::string bytes;
  for (int i = 0; i < 40; ++i) bytes += "2 CONT line " + std::to_string(i % 10) + "\r\n";
  const size_t line = 15;
  const QuietLines to_progress = CountQuietLines(bytes, 1, CharSet::kIbmPc, 2 * line + 1);
  EXPECT_EQ(to_progress.lines, 3);
  EXPECT_EQ(to_progress.bytes, 3 * line);
  // Every line counted lies whole in the bytes, its partner with it: here all of them.
  const QuietLines all = CountQuietLines(bytes, 1, CharSet::kIbmPc, 1 << 30);
  EXPECT_EQ(all.lines, 40);
  EXPECT_EQ(all.bytes, bytes.size());
  EXPECT_EQ(CountQuietLines(bytes.substr(0, 63), 1, CharSet::kIbmPc, 1 << 30).lines, 4);
  // The progress falls due inside a line, at its start, and in the window's last line.
  for (const size_t progress : {size_t{1}, line, line + 1, 4 * line, 4 * line + 14}) {
    const QuietLines counted = CountQuietLines(bytes, 1, CharSet::kIbmPc,
                                               static_cast<int64_t>(progress));
    const size_t lines = (progress + line - 1) / line;
    EXPECT_EQ(counted.lines, static_cast<int32_t>(lines)) << progress;
    EXPECT_EQ(counted.bytes, lines * line) << progress;
  }
}

// The count goes up to the last whole line of the bytes, wherever they end in a window (before
// a first window ends, at a window's end, just after it, inside the last): a line end last in
// them has its partner out of sight and is not counted; with its partner last, or a byte of
// the next line after it, the line counts.
TEST(QuietLinesTest, CountGoesUpToTheLastWholeLineWhereverTheBytesEnd) {
  if (!CountsLines()) GTEST_SKIP();
  const struct {
    std::string last;  // the bytes' last lines
    int32_t lines;     // how many of them count
    size_t uncounted;  // the bytes after the last line counted
  } cases[] = {
      {"2 abcde\r", 0, 8},      {"2 abcde\n", 0, 8},      {"2 abcd\r\n", 1, 0},
      {"2 abcd\n\r", 1, 0},    {"2 abcd\r\r", 1, 1},    {"2 abc\r\n2", 1, 1},
      {"2 ab\r\n2 x", 1, 3},   {"2 abc\n2 ", 1, 2},      {"2 a\r\n0", 1, 1},
      {"0 ab\r\n", 0, 6},      {"2 ab\r\n0 a\r\n", 1, 5}, {"2 a\r\n2 b\r\n", 2, 0},
      {"2 NOTE @N\r\n", 0, 11}, {"2 NOTE @N@\r\n", 1, 0}, {"2 a\tb\r\n", 0, 7},
      {"2 \r\n", 1, 0},        {"2 \r", 0, 3},          {"2 \n2", 1, 1},
  };
  for (size_t before_size = 0; before_size <= 140; before_size += before_size == 0 ? 8 : 1) {
    const std::string before = QuietBytes(before_size);
    for (const auto& c : cases) {
      const std::string bytes = before + c.last;
      // The progress due far past the bytes, just past them, and at their end, where only
      // the last line can take the count to it.
      const auto size = static_cast<int64_t>(bytes.size());
      for (const int64_t progress_at : {int64_t{1} << 30, size + 1, size}) {
        const QuietLines counted = CountQuietLines(bytes, 1, CharSet::kIbmPc, progress_at);
        EXPECT_EQ(counted.lines, LinesIn(before) + c.lines)
            << before_size << " " << c.last << " " << progress_at;
        EXPECT_EQ(counted.bytes, bytes.size() - c.uncounted)
            << before_size << " " << c.last << " " << progress_at;
      }
    }
  }
}

// What a line holds where two windows meet, or over several of them, decides as it does
// anywhere else; the count then goes on, or stops at that line.
TEST(QuietLinesTest, LinesAcrossWindowEdgesCountAsAnywhereElse) {
  if (!CountsLines()) GTEST_SKIP();
  struct EdgeCase {
    size_t at;         // where the text begins
    std::string text;  // its lines
    int32_t counted;   // how many of them count
    bool through;      // whether the count goes on after them
  };
  const std::string limit_line = "1 " + std::string(198, 'x');
  const EdgeCase cases[] = {
      {58, "1 ABC\r\n", 1, true},    // CR last in a window, LF first in the next
      {58, "1 ABC\n\r", 1, true},
      {57, "1 ABC\r\n", 1, true},    // both last in a window
      {59, "1 ABC\r\n", 1, true},    // both first in a window
      {58, "1 ABC\r\r\n", 1, false},  // an empty line after the edge
      {58, "1 ABC\n\n", 1, false},
      {57, "1 ABC\r\n\r\n", 1, false},
      {20, "1 ABC\r\r2 X\r\n", 1, false},  // and inside one
      {20, "1 ABC\n\n2 X\r\n", 1, false},
      {20, "1 ABC\r\n\n2 X\r\n", 1, false},
      {20, "1 ABC\r\n\r2 X\r\n", 1, false},
      {64, "0 X\r\n", 0, false},     // the level first in a window
      {63, "0 X\r\n", 0, false},     // and last
      {63, "1 X\r\n", 1, true},
      {63, "1\tX\r\n", 0, false},   // the blank after the level in the next window
      {62, "1 X\r\n", 1, true},
      {60, "1 X\r\n0 X\r\n", 1, false},
      {10, limit_line + "\r\n", 1, true},  // over four windows
      {10, limit_line + "x\r\n", 0, false},
      {70, limit_line + "x\r\n", 0, false},
      // A long line begun right after a line end at a window's end: the line before it ended
      // in the window before, or its partner did.
      {59, "1 A\r\n" + limit_line + "\r\n", 2, true},
      {59, "1 A\r\n" + limit_line + "x\r\n", 1, false},
      {60, "1 A\r\n" + limit_line + "\r\n", 2, true},
      {60, "1 A\r\n" + limit_line + "x\r\n", 1, false},
      {60, "1 A\r" + limit_line + "\r", 2, true},
      {60, "1 A\r" + limit_line + "x\r", 1, false},
      // A long line and a line longer than a window after it, its start at a window's
      // start: the line that ends in the next window is the second.
      {54, limit_line + "\r\n1 " + std::string(70, 'x') + "\r\n", 2, true},
      {55, limit_line + "\r\n1 " + std::string(70, 'x') + "\r\n", 2, true},
      {55, limit_line + "\r1 " + std::string(70, 'x') + "\r", 2, true},
      // A long line after a long one, their ends in one window.
      {10, limit_line + "\r\n1 A\r\n" + limit_line + "\r\n", 3, true},
      {10, limit_line + "\r\n1 A\r\n" + limit_line + "x\r\n", 2, false},
      {20, "1 FAMS @F1@\r\n", 1, true},
      {20, "1 NOTE @N1\r\n", 0, false},
      {20, "1 NOTE @N1@ @\r\n", 0, false},
      {20, "1 NOTE a @x@y\r\n", 1, true},
      {57, "1 FAMS @F1@\r\n", 1, true},  // the blank last in a window, the @ first
      {57, "1 NOTE @N1\r\n", 0, false},
      {56, "1 FAMS @F1@\r\n", 1, true},  // the opening @ last in a window
      {56, "1 NOTE @N1\r\n", 0, false},
      {50, "1 NOTE @N" + std::string(70, 'n') + "\r\n", 0, false},
      {50, "1 NOTE @N" + std::string(70, 'n') + "@\r\n", 1, true},
      {40, "1 NOTE " + std::string(30, 'n') + "\t\r\n", 0, false},
      {60, "1 A\r\n\r\n", 1, false},  // an empty line after a pair across the edge
      {61, "1 A\r\n\n", 1, false},
      {62, "1 A\r\r\n", 1, false},
      {54, "1 NOTE @N\r\n", 0, false},  // the last @ of a line at a window's end
      {55, "1 NOTE @N\r\n", 0, false},
      {55, "1 NOTE x@\r\n", 1, true},
  };
  for (const EdgeCase& c : cases) {
    const std::string before = QuietBytes(c.at);
    const std::string after = QuietBytes(100);
    const std::string bytes = before + c.text + after + "0 TRLR\r\n" + std::string(200, 'z');
    const int32_t expected = LinesIn(before) + c.counted + (c.through ? LinesIn(after) : 0);
    EXPECT_EQ(CountQuietLines(bytes, 0, CharSet::kIbmPc, 1 << 30).lines, expected)
        << c.at << " " << c.text;
  }
}

// The lines that the bytes up to cut hold whole, each with its partner or a byte after its
// end that shows it has none, of the first lines of bytes.
int32_t WholeLinesBefore(std::string_view bytes, size_t cut, int32_t lines) {
  int32_t whole = 0;
  for (size_t at = 0; whole < lines; ++whole) {
    const size_t end = bytes.find_first_of("\r\n", at);
    const bool partner = bytes[end + 1] == (bytes[end] ^ ('\r' ^ '\n'));
    at = end + (partner ? 2 : 1);
    if (at > cut || (at == cut && !partner)) break;
  }
  return whole;
}

QuietLines OneByOne(std::string_view bytes, CharSet char_set) {
  QuietLines counted;
  for (;;) {
    const QuietLines one = CountQuietLines(bytes.substr(counted.bytes), 0, char_set, 1);
    if (one.lines == 0) return counted;
    counted.lines += one.lines;
    counted.bytes += one.bytes;
  }
}

// Lines of many kinds, most of them quiet so that a count goes far, each with one of the line
// ends; line_starts gets where each begins and line_ends where its end is.
std::string RandomLines(std::mt19937& random, std::vector<size_t>& line_starts,
                        std::vector<size_t>& line_ends) {
  static const std::string texts[] = {"1 NAME Anna /Berg/", "2 CONT abc", "1 FAMS @F1@", "3 X",
                                      "1 NOTE a@b",         "1 NOTE @N1", "1 @X1 NOTE",  "0 X",
                                      "1  X",               "1\tX",       "12 X",        "",
                                      "1 PLAC G\xC3\xB6ra", "1 @",        "1 A @B@ @C",  "2 D",
                                      "1 PLAC \xEA" "Asa",  "1 X \xE8z", "1 X \xE8\xE8" "a",
                                      "1 X \xE2" "e\xE8" "a", "1 NOTE @N" + std::string(180, 'n'),
                                      "1 NOTE " + std::string(175, 'n') + "@N1@",
                                      "1 G\xE8o", "2 \xE8" "a\xEA" "a"};
  static const std::string ends[] = {"\r\n", "\n\r", "\n", "\r", "\r\n"};
  std::string bytes;
  const int lines = 5 + static_cast<int>(random() % 40);
  for (int i = 0; i < lines; ++i) {
    const size_t pick = random() % 8 == 0 ? random() % std::size(texts) : random() % 4;
    line_starts.push_back(bytes.size());
    bytes += texts[pick] + std::string(random() % 50, 'w');
    line_ends.push_back(bytes.size());
    bytes += ends[random() % std::size(ends)];
  }
  return bytes;
}

// However the lines fall into windows, and wherever the bytes end, counting many at once stops
// at the same line as counting them one at a time, and short of the bytes' end only at the
// last whole line they hold.
TEST(QuietLinesTest, CountingAtOnceStopsWhereCountingOneByOneDoes) {
  std::mt19937 random(11);
  for (int round = 0; round < 1000; ++round) {
    std::vector<size_t> line_starts;
    std::vector<size_t> line_ends;
    std::string bytes = RandomLines(random, line_starts, line_ends);
    const size_t text_size = bytes.size();
    bytes += "0 TRLR\r\n" + std::string(200, 'z');
    // Where the bytes are cut: just before, at and after a line end, anywhere.
    const size_t end = line_ends[random() % line_ends.size()];
    const size_t cuts[] = {end - 1, end, end + 1, end + 2, 1 + random() % text_size};
    for (CharSet char_set : {CharSet::kIbmPc, CharSet::kUtf8, CharSet::kAnsel}) {
      const QuietLines at_once = CountQuietLines(bytes, 0, char_set, 1 << 30);
      const QuietLines one_by_one = OneByOne(bytes, char_set);
      EXPECT_EQ(at_once.lines, one_by_one.lines) << round;
      EXPECT_EQ(at_once.bytes, one_by_one.bytes) << round;
      for (const size_t cut : cuts) {
        const std::string_view part = std::string_view(bytes).substr(0, cut);
        const QuietLines part_at_once = CountQuietLines(part, 0, char_set, 1 << 30);
        const QuietLines part_one_by_one = OneByOne(part, char_set);
        EXPECT_EQ(part_at_once.lines, part_one_by_one.lines) << round << " " << cut;
        EXPECT_EQ(part_at_once.bytes, part_one_by_one.bytes) << round << " " << cut;
        EXPECT_EQ(part_at_once.lines, WholeLinesBefore(bytes, cut, at_once.lines))
            << round << " " << cut;
      }
    }
  }
}

// A count that had kQuietLineView bytes in view past the line it stopped at stops there with
// any more bytes in view: a later pass takes that from a kept run (conversion/quiet_runs)
// without counting. The bytes are cut that far past each line's start, where a line that is
// quiet but longer than the view would be taken for one that stops the count.
TEST(QuietLinesTest, ACountStopsAtTheSameLineWithMoreThanItsViewInView) {
  if (!CountsLines()) GTEST_SKIP();
  std::mt19937 random(12);
  int stops_told = 0;
  for (int round = 0; round < 400; ++round) {
    std::vector<size_t> line_starts;
    std::vector<size_t> line_ends;
    const std::string bytes = RandomLines(random, line_starts, line_ends) + "0 TRLR\r\n" +
                              std::string(2 * kQuietLineView, 'z');
    for (CharSet char_set : {CharSet::kIbmPc, CharSet::kUtf8, CharSet::kAnsel}) {
      const QuietLines all = CountQuietLines(bytes, 0, char_set, 1 << 30);
      for (const size_t start : line_starts) {
        for (const size_t cut : {start + kQuietLineView, start + kQuietLineView + 1}) {
          const QuietLines part =
              CountQuietLines(std::string_view(bytes).substr(0, cut), 0, char_set, 1 << 30);
          if (part.bytes + kQuietLineView > cut) continue;
          ++stops_told;
          EXPECT_EQ(part.bytes, all.bytes) << round << " " << cut;
          EXPECT_EQ(part.lines, all.lines) << round << " " << cut;
        }
      }
    }
  }
  EXPECT_GT(stops_told, 1000);
}

// A skip through buffers too small to look into reads every line; through the large one it
// passes most of them where they lie. Both must land on the same lines and log the same.
TEST(QuietLinesTest, SkippingLandsAndLogsAlikeWithAndWithoutCounting) {
  ScratchDirectory scratch;
  ScreenStartDetached();
  std::string records;
  const std::string deep[] = {
      "1 NAME G\xE8oran /Berg/", "1 NOTE @N1",         "2 CONT ab\xE8z",    "1 FAMS @F12@",
      "2 @X1 CONT",              "1 PLAC x\xE8",       "3 NOTE a@b",        "1 NOTE @ x",
      "12 X",                    "1\tX",               "1 NAME G\xC3\xB6ran", "1 PLAC \xE8\xE8" "a",
      "1 NOTE " + std::string(300, 'n'),               "1 X",               "2 SOUR @S1@",
  };
  for (int i = 0; i < 400; ++i) {
    records += "0 @N" + std::to_string(i) + "@ NOTE\r\n";
    for (int j = 0; j <= i % 7; ++j) records += deep[(i * 3 + j) % std::size(deep)] + "\r\n";
  }
  records += "0 TRLR\r\n";
  WriteWholeFile("in.ged", records);
  for (CharSet char_set : {CharSet::kIbmPc, CharSet::kAnsel, CharSet::kUtf8}) {
    auto run = [&](size_t buffer_size) {
      FirstPassReading pass("in.ged", buffer_size, char_set);
      std::string seen;
      ReadGedLine();
      while (!AtEndOfInput()) {
        SkipRecord();
        seen += std::to_string(LineNo()) + " " + std::string(GedLine().raw_text) + "\n";
      }
      return seen + pass.Finish();
    };
    const std::string line_by_line = run(7);
    EXPECT_NE(line_by_line.find("Avslutande @ saknas"), std::string::npos);
    EXPECT_EQ(run(6400), line_by_line) << static_cast<int>(char_set);
  }
  CharSetReset();
}

}  // namespace
}  // namespace morax
