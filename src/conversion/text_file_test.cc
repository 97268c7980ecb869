#include "conversion/text_file.h"

#include <gtest/gtest.h>

#include <algorithm>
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

bool AllPrintable(const std::string& line) {
  return std::all_of(line.begin(), line.end(), [](char c) { return c >= 0x20 && c <= 0x7E; });
}

// The classes a line found within its block has, bit for bit over the line's bytes (the bits
// past it are of whatever follows).
void ExpectBlockClassifies(const LineBlock& block, const std::string& line, size_t line_no) {
  ASSERT_LT(line.size(), 2 * kLineBlockBytes) << "line " << line_no;
  for (size_t i = 0; i < line.size(); ++i) {
    const auto c = static_cast<uint8_t>(line[i]);
    EXPECT_EQ((block.odd >> i & 1) != 0, c < 0x20 || c > 0x7E) << "line " << line_no << ", " << i;
    EXPECT_EQ((block.blanks >> i & 1) != 0, c == ' ') << "line " << line_no << ", " << i;
  }
}

// Every line, each also checked for what the file says of its bytes. The room said to follow
// a line is read whole, so that the sanitizer finds a room that reaches past the buffer.
// in_block counts the lines found within their block, whose classes Lanes makes.
template <typename Lanes = LineLanes16>
std::vector<std::string> ReadAllLines(TextFile& file, size_t* in_block_lines = nullptr) {
  std::vector<std::string> lines;
  while (!file.AtEnd() && lines.size() < 100) {
    LineBlock block;
    std::string_view text;
    const bool in_block = file.NextLineInBlock<Lanes>(text, block);
    if (!in_block) text = file.NextLine();
    const std::string line(text);
    if (in_block) {
      ExpectBlockClassifies(block, line, lines.size() + 1);
      if (in_block_lines != nullptr) ++*in_block_lines;
    }
    EXPECT_EQ(file.last_line_plain(), AllPrintable(line)) << "line " << lines.size() + 1;
    EXPECT_GE(file.last_line_room(), text.size()) << "line " << lines.size() + 1;
    const std::string room(text.data(), file.last_line_room());
    EXPECT_EQ(room.substr(0, text.size()), line) << "line " << lines.size() + 1;
    // The place the read position tells is the bytes consumed, but in a decoded file, where it
    // must be far past any file's size.
    if (file.decoded()) {
      EXPECT_GT(file.PlainBytesConsumed(), int64_t{1} << 60) << "line " << lines.size() + 1;
    } else {
      EXPECT_EQ(file.PlainBytesConsumed(), file.BytesConsumed()) << "line " << lines.size() + 1;
    }
    lines.push_back(line);
  }
  return lines;
}

const std::string kLong300(300, 'x');
const std::string kLong255(255, 'x');
const std::string k40 = "0 NOTE a line of forty printable bytes ~";
const std::string k255Printable = [] {
  std::string line;
  for (int i = 0; i < 255; ++i) line += static_cast<char>(0x20 + i % 95);
  return line;
}();

// The first n of those bytes.
std::string Printable(size_t n) { return k255Printable.substr(0, n); }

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
      // Bytes outside the printable range, near and past the width of one search step.
      {"letters of the upper half", "1 NAME \x86sa\r\n" + k40 + "\x94\r\n" + k40 + "\x7f\n",
       {"1 NAME \x86sa", k40 + "\x94", k40 + "\x7f"}},
      {"a control byte far into a line", k40 + "\x1f" + k40 + "\r\n", {k40 + "\x1f" + k40}},
      {"printable lines of many lengths", k40 + "\r\n" + k40 + k40 + "\r" + k255Printable,
       {k40, k40 + k40, k255Printable}},
      // Short lines with a long way to the end of the input, which are found within the block
      // of bytes from their start: every line end, a byte at the block's last place, and
      // bytes that end the search for a plain line's end without ending the line.
      {"short lines far from the end",
       "a\r\nbc\n\rd\re\n\n\r\r\n" + std::string(30, 'y') + "\r\n" + std::string(31, 'z') +
           "\r\n\x86\xe8\x7f x\n1 a\tb\r\nq\x1a\r\n" + k40 + "\r\n" + k40,
       {"a", "bc", "d", "e", "", "", std::string(30, 'y'), std::string(31, 'z'),
        "\x86\xe8\x7f x", "1 a\tb", "q"}},
      // Printable lines that end within the second block, found there too, and lines whose
      // first odd byte there is not their end.
      {"lines into the second block far from the end",
       Printable(32) + "\r\n" + Printable(33) + "\n" + Printable(62) + "\r" + Printable(63) +
           "\n\r" + Printable(40) + "\x94\r\n" + Printable(40) + "\tx\r\n" + Printable(64) +
           "\r\n" + k255Printable + "\r\n" + k40 + "\r\n" + k40,
       {Printable(32), Printable(33), Printable(62), Printable(63), Printable(40) + "\x94",
        Printable(40) + "\tx", Printable(64), k255Printable, k40, k40}},
  };
}

// Sizes that put every line end and every partner byte on a buffer boundary somewhere.
const size_t kBufferSizes[] = {1, 2, 3, 7, 0 /* the standard buffer */, 6400};

TEST(TextFileTest, LineEndsOverlongLinesAndEndOfInput) {
  ScratchDirectory scratch;
  ForEachLineLanes([](auto lanes, const char* form) {
    for (size_t size : kBufferSizes) {
      std::vector<uint8_t> buffer(size == 0 ? 1 : size);
      for (const LineCase& c : LineCases()) {
        SCOPED_TRACE(testing::Message() << c.name << ", buffer " << size << ", " << form);
        WriteWholeFile("in.ged", c.bytes);
        TextFile file;
        file.SetBuffer(size == 0 ? nullptr : buffer.data(), size);
        file.Open("in.ged");
        size_t in_block = 0;
        EXPECT_EQ(ReadAllLines<decltype(lanes)>(file, &in_block), c.lines);
        if (size == 6400 && c.name == std::string("short lines far from the end")) {
          EXPECT_GE(in_block, 8u) << "the lines were not found within their blocks";
        }
        if (size == 6400 &&
            c.name == std::string("lines into the second block far from the end")) {
          EXPECT_EQ(in_block, 4u) << "the printable lines that end in the second block";
        }
        // Every byte up to the end of the input belongs to a line read.
        const size_t input_end = std::min(c.bytes.find('\x1a'), c.bytes.size());
        EXPECT_EQ(file.BytesConsumed(), static_cast<int64_t>(input_end));
        file.Close();
      }
    }
  });
}

// A top-up before every line leaves the lines as they were and the bytes buffered where they
// lie in the file; it moves only a few bytes, and only while the file has more.
TEST(TextFileTest, ToppingUpTheBufferKeepsEveryLineAndItsPlace) {
  ScratchDirectory scratch;
  std::vector<LineCase> cases = LineCases();
  LineCase many{"many lines", "", {}};
  for (int i = 0; i < 400; ++i) {
    many.lines.push_back("1 CONT line " + std::to_string(i));
    many.bytes += many.lines.back() + "\r\n";
  }
  cases.push_back(many);
  for (size_t size : {size_t{1}, size_t{2}, size_t{3}, size_t{7}, size_t{0}, size_t{300},
                      size_t{6400}}) {
    std::vector<uint8_t> buffer(size == 0 ? 1 : size);
    for (const LineCase& c : cases) {
      WriteWholeFile("in.ged", c.bytes);
      TextFile file;
      file.SetBuffer(size == 0 ? nullptr : buffer.data(), size);
      file.Open("in.ged");
      std::vector<std::string> lines;
      int top_ups = 0;
      while (!file.AtEnd() && lines.size() < 500) {
        const size_t before = file.Buffered().size();
        if (file.TopUp()) {
          ++top_ups;
          EXPECT_GT(file.Buffered().size(), before) << c.name << ", buffer " << size;
          EXPECT_LE(before, TextFile::kMaxLineBytes + 1) << c.name << ", buffer " << size;
        }
        const auto at = static_cast<size_t>(file.BytesConsumed());
        EXPECT_EQ(file.Buffered(), std::string_view(c.bytes).substr(at, file.Buffered().size()))
            << c.name << ", buffer " << size;
        lines.emplace_back(file.NextLine());
      }
      EXPECT_EQ(lines, c.lines) << c.name << ", buffer " << size;
      const size_t input_end = std::min(c.bytes.find('\x1a'), c.bytes.size());
      EXPECT_EQ(file.BytesConsumed(), static_cast<int64_t>(input_end)) << c.name;
      // Past a Ctrl-Z the file may have more.
      if (input_end == c.bytes.size()) {
        EXPECT_FALSE(file.TopUp()) << c.name << ", buffer " << size;
      }
      if (size == 6400 && c.name == std::string("many lines")) {
        // The first bytes, which are read on their own, and the end of the first fill.
        EXPECT_EQ(top_ups, 2);
      }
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
  ASSERT_TRUE(file.AtEnd());
  file.Open("in.ged");
  EXPECT_FALSE(file.AtEnd());
  file.ReadLine(line);
  EXPECT_EQ(line, "0 HEAD");
  EXPECT_EQ(file.BytesConsumed(), 8);
  file.Close();
}

// A byte-order mark is no part of the first line, and a UTF-16 file reads as UTF-8 behind
// one, whatever the size of the read buffer; the count of bytes read is the file's own.
TEST(TextFileTest, ByteOrderMarksAndUtf16) {
  using namespace std::string_literals;
  struct Case {
    const char* name;
    std::string bytes;
    bool mark;
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases = {
      {"plain", "0 HEAD\r\n1 X\r\n", false, {"0 HEAD", "1 X"}},
      {"UTF-8 mark", "\xef\xbb\xbf" "0 HEAD\r\n1 X\r\n", true, {"0 HEAD", "1 X"}},
      {"UTF-8 mark alone", "\xef\xbb\xbf", true, {}},
      {"mark not at the start", "0 A\r\n\xef\xbb\xbf" "1 X\r\n", false,
       {"0 A", "\xef\xbb\xbf" "1 X"}},
      {"short file", "0", false, {"0"}},
      {"UTF-16 LE", "\xff\xfe" "0\0 \0\xe5\0\r\0\n\0" "1\0\r\0\n\0"s, true,
       {"0 \u00e5", "1"}},
      {"UTF-16 BE unmarked", "\0" "0\0 \0\xe5\0\n\0" "1\0\x1a\0" "2"s, true,
       {"0 \u00e5", "1"}},
  };
  ScratchDirectory scratch;
  for (size_t size : kBufferSizes) {
    std::vector<uint8_t> buffer(size == 0 ? 1 : size);
    for (const Case& c : cases) {
      WriteWholeFile("in.ged", c.bytes);
      TextFile file;
      file.SetBuffer(size == 0 ? nullptr : buffer.data(), size);
      for (int pass = 1; pass <= 2; ++pass) {
        file.Open("in.ged");
        EXPECT_EQ(file.has_byte_order_mark(), c.mark) << c.name;
        // A decoded file lies whole in memory: a top-up has nothing to add to it.
        if (file.decoded()) {
          EXPECT_FALSE(file.TopUp()) << c.name << ", buffer " << size;
        }
        EXPECT_EQ(ReadAllLines(file), c.lines) << c.name << ", buffer " << size;
        if (c.bytes.find('\x1a') == std::string::npos) {
          EXPECT_EQ(file.BytesConsumed(), static_cast<int64_t>(c.bytes.size())) << c.name;
        }
      }
      file.Close();
    }
  }
}

TEST(TextFileTest, KnowsWhenTheLastLineWasCut) {
  ScratchDirectory scratch;
  for (size_t size : kBufferSizes) {
    std::vector<uint8_t> buffer(size == 0 ? 1 : size);
    WriteWholeFile("in.ged", kLong255 + "\r\n" + kLong300 + "\r\nshort\r\n" + kLong300);
    TextFile file;
    file.SetBuffer(size == 0 ? nullptr : buffer.data(), size);
    file.Open("in.ged");
    std::string line;
    for (bool cut : {false, true, false, true}) {
      file.ReadLine(line);
      EXPECT_EQ(file.last_line_cut(), cut) << "buffer " << size;
    }
    file.Close();
  }
}

}  // namespace
}  // namespace morax
