/*
 * Runs TextFile over small files written to a scratch directory and compares the lines it yields.
 * The main test repeats each input with several buffer sizes, because a line inside one buffer and
 * a line that crosses buffers take different paths in NextLine and must give the same result. The
 * other tests cover reads past the end and a second Open.
 */
#include "conversion/text_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "conversion/reader_test_support.h"

namespace morax {
namespace {

struct LineCase {
  const char* name;
  std::string bytes;
  std::vector<std::string> lines;  // every line read before the end-of-input test holds
};

// AtEnd is asked before each read, since a read at the end would add an empty line that the input
// does not hold. The limit of 100 stops the loop if the end is never reported.
std::vector<std::string> ReadAllLines(TextFile& file) {
  std::vector<std::string> lines;
  std::string line;
  while (!file.AtEnd() && lines.size() < 100) {
    file.ReadLine(line);
    lines.push_back(line);
  }
  return lines;
}

// With the standard buffer of 128 bytes this line arrives as 128, 128 and 44: the first two give
// 128 + 127 = 255 kept bytes, and the rest is skipped.
const std::string kLong300(300, 'x');
const std::string kLong255(255, 'x');

// A line end takes at most one partner byte: in "a\n\r\nb" the LF CR ends "a", and the second LF
// ends an empty line.
std::vector<LineCase> LineCases() {
  return {
      {"CR", "a\rbc\r", {"a", "bc"}},
      {"CR LF", "a\r\nbc\r\n", {"a", "bc"}},
      {"LF", "a\nbc\n", {"a", "bc"}},
      {"LF CR", "a\n\rbc\n\r", {"a", "bc"}},
      {"empty line between CRs", "a\r\rb\r", {"a", "", "b"}},
      {"empty line between LFs", "a\n\nb\n", {"a", "", "b"}},
      {"empty line in CR LF", "a\r\n\r\nb\r\n", {"a", "", "b"}},
      {"empty line in LF CR", "a\n\r\n\rb\n\r", {"a", "", "b"}},
      {"LF CR then a lone LF", "a\n\r\nb", {"a", "", "b"}},
      {"no line end at the end", "a\r\nlast", {"a", "last"}},
      {"nothing", "", {}},
      {"only a line end", "\r\n", {""}},
      {"Ctrl-Z after the last line", "a\r\n\x1a", {"a"}},
      {"Ctrl-Z ends the input", "a\r\nb\x1a\r\nc\r\n", {"a", "b"}},
      {"Ctrl-Z at the start", "\x1a" "a\r\n", {}},
      {"tab and other controls stay", "a\tb\x01\r\n", {"a\tb\x01"}},
      {"255 bytes kept whole", kLong255 + "\r\nnext\r\n", {kLong255, "next"}},
      {"overlong with CR LF", kLong300 + "\r\nnext\r\n", {kLong255, "next"}},
      {"overlong with CR", kLong300 + "\rnext\r", {kLong255, "next"}},
      {"overlong with LF", kLong300 + "\nnext\n", {kLong255, "next"}},
      {"overlong with LF CR", kLong300 + "\n\rnext\n\r", {kLong255, "next"}},
      {"overlong then an empty line", kLong300 + "\n\nnext\n", {kLong255, "", "next"}},
      {"overlong at the end", "a\r\n" + kLong300, {"a", kLong255}},
      {"overlong cut by Ctrl-Z", kLong300 + "\x1a" "next\r\n", {kLong255}},
  };
}

// Sizes that put every line end and every partner byte on a buffer boundary somewhere.
const size_t kBufferSizes[] = {1, 2, 3, 7, 0 /* the standard buffer */, 6400};

TEST(TextFileTest, LineEndsOverlongLinesAndEndOfInput) {
  ScratchDirectory scratch;
  for (size_t size : kBufferSizes) {
    std::vector<uint8_t> buffer(size == 0 ? 1 : size);
    for (const LineCase& c : LineCases()) {
      WriteWholeFile("in.ged", c.bytes);
      TextFile file;
      // Size 0 passes nullptr, which selects the standard buffer; the one-byte vector then goes
      // unused.
      file.SetBuffer(size == 0 ? nullptr : buffer.data(), size);
      file.Open("in.ged");
      EXPECT_EQ(ReadAllLines(file), c.lines) << c.name << ", buffer " << size;
      file.Close();
    }
  }
}

TEST(TextFileTest, ReadingAtTheEndYieldsEmptyLines) {
  ScratchDirectory scratch;
  for (const std::string bytes : {"0 TRLR\r\n", "0 TRLR", "0 TRLR\x1a" "1 X\r\n"}) {
    WriteWholeFile("in.ged", bytes);
    TextFile file;
    file.Open("in.ged");
    std::string line;
    file.ReadLine(line);
    EXPECT_EQ(line, "0 TRLR");
    for (int i = 0; i < 3; ++i) {
      EXPECT_TRUE(file.AtEnd());
      // Old content shows that ReadLine clears the string at the end instead of leaving it
      // untouched.
      line = "stale";
      file.ReadLine(line);
      EXPECT_EQ(line, "");
    }
    file.Close();
  }
}

TEST(TextFileTest, ReopeningStartsAgainFromTheFirstByte) {
  ScratchDirectory scratch;
  WriteWholeFile("in.ged", "0 HEAD\r\n0 TRLR\r\n");
  TextFile file;
  file.Open("in.ged");
  std::string line;
  file.ReadLine(line);
  file.ReadLine(line);
  // This call finds the physical end, a state that the next Open must clear before anything can be
  // read again.
  ASSERT_TRUE(file.AtEnd());
  file.Open("in.ged");
  EXPECT_FALSE(file.AtEnd());
  file.ReadLine(line);
  EXPECT_EQ(line, "0 HEAD");
  file.Close();
}

}  // namespace
}  // namespace morax
