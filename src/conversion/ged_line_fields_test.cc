// The fields of the lines ReadGedLine reads, whichever way the reader takes for a line (split
// straight into the fields, through a layout, read apart, across buffers) and whichever lanes
// classify its bytes, held to the byte-wise scan of the same text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "conversion/char_set.h"
#include "conversion/ged_line.h"
#include "conversion/line_layout.h"
#include "conversion/reader_test_support.h"
#include "screen/screen_start.h"

namespace morax {
namespace {

std::string Entry(int line_no, std::string_view message, const std::string& raw) {
  return std::to_string(line_no) + " " + std::string(message) + "\r\n --- " + raw + "\r\n";
}

// Every field of a line, and its log entry, as the byte-wise scan finds them; the lines here
// are short enough for no field to be cut.
struct Fields {
  int16_t level = 0;
  std::string xref_id;
  std::string tag;
  std::string pointer;
  std::string value;
  std::string raw_text;

  friend bool operator==(const Fields&, const Fields&) = default;
};

std::ostream& operator<<(std::ostream& out, const Fields& f) {
  return out << f.level << "|" << f.xref_id << "|" << f.tag << "|" << f.pointer << "|"
             << f.value << "|" << f.raw_text;
}

Fields Expected(const std::string& raw, std::string_view& fault) {
  LineLayout layout;
  ScanLineBytewise(raw, layout);
  fault = layout.fault;
  const auto field = [&](uint32_t begin, uint32_t end) { return raw.substr(begin, end - begin); };
  return {layout.level,
          field(layout.xref_begin, layout.xref_end),
          field(layout.tag_begin, layout.tag_end),
          field(layout.pointer_begin, layout.pointer_end),
          field(layout.value_begin, layout.value_end),
          raw};
}

Fields Current() {
  const GedLineRecord& line = GedLine();
  return {line.level,           std::string(line.xref_id), std::string(line.tag),
          std::string(line.pointer), std::string(line.value),   std::string(line.raw_text)};
}

// Lines of every form, and of the lengths about the ends of the first and the second block of
// 32 bytes, where the reader's ways part: a field or a blank or an @ as the last byte of a
// block, a line ending right before or after one.
std::vector<std::string> Lines() {
  std::vector<std::string> lines = {
      "0 HEAD", "0 @I1@ INDI", "1 HUSB @I1@", "1 HUSB  @I1@", "0 @I1 INDI", "1 FAMC @F1",
      "1 NOTE @", "1 NOTE @N1@ more text", "1 X @a@b@", "0   HEAD", "0 @I1@   INDI",
      "0 @@ INDI", "0 @I1@", "0 @I1@ ", "2 DATE 1 JAN 1900  ", "1 NAME ", "1 NAME", "1 Name Anna",
      "1  ", "1 ", "1", "0", "", " 0 HEAD", "x HEAD", "+1 NAME x", "-2 X", "12 X y", "$A X",
      "1 NAME \x84sa /\x94st/", "1 NOTE a\x01" "b", "1 NOTE \x7f", "1 @X@ NOTE @Y@ z",
      "1 `X y", "1 @", "1 X@ y"};
  for (size_t size : {29, 30, 31, 32, 33, 34, 62, 63, 64, 65}) {
    const auto fill = [&](size_t used, char c) { return std::string(size - used, c); };
    lines.push_back("1 NOTE " + fill(7, 'v'));
    lines.push_back("1 NOTE " + fill(9, 'v') + "  ");
    lines.push_back("1 NOTE " + fill(9, ' ') + "vv");
    lines.push_back("1 NOTE @" + fill(9, 'p') + "@");
    lines.push_back("1 NOTE @" + fill(8, 'p'));
    lines.push_back("0 @" + fill(8, 'i') + "@ X");
    lines.push_back("0 @" + fill(3, 'i'));
    lines.push_back("1 " + fill(2, 'T'));
    lines.push_back("1 " + fill(4, 'T') + " v");
    lines.push_back("12 NOTE " + fill(8, 'v'));
  }
  return lines;
}

std::string File(const std::vector<std::string>& lines) {
  std::string file;
  for (const std::string& line : lines) file += line + "\r\n";
  return file;
}

// A buffer of a few bytes makes every line cross buffers; the others end lines at every place
// of a block.
constexpr size_t kBufferSizes[] = {1, 40, 41, 97, 6400};

TEST(GedLineFieldsTest, EveryWayOfReadingALineGivesTheFieldsOfTheByteWiseScan) {
  ScratchDirectory scratch;
  ScreenStartDetached();
  const std::vector<std::string> lines = Lines();
  std::vector<Fields> expected;
  std::string expected_log;
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string_view fault;
    expected.push_back(Expected(lines[i], fault));
    if (!fault.empty()) expected_log += Entry(static_cast<int>(i + 1), fault, lines[i]);
  }
  WriteWholeFile("in.ged", File(lines));
  for (const bool widest : {false, true}) {
    for (size_t buffer_size : kBufferSizes) {
      SCOPED_TRACE(testing::Message() << "buffer " << buffer_size << (widest ? ", widest" : ""));
      FirstPassReading pass("in.ged", buffer_size, CharSet::kIbmPc);
      ged_line_internal::UseWidestLineLanes(widest);
      for (size_t i = 0; i < lines.size(); ++i) {
        ReadGedLine();
        ASSERT_EQ(LineNo(), static_cast<int32_t>(i + 1));
        EXPECT_EQ(Current(), expected[i]) << "line " << i + 1;
      }
      EXPECT_TRUE(AtEndOfInput());
      EXPECT_EQ(pass.Finish(), expected_log);
    }
  }
}

// Where the character set converts lines, the plain ones among them are split as they stand
// and the others as converted: each as the byte-wise scan splits the text the reader keeps.
TEST(GedLineFieldsTest, ConvertedAndPlainLinesMixedAreSplitAsTheirText) {
  ScratchDirectory scratch;
  ScreenStartDetached();
  std::vector<std::string> lines = Lines();
  lines.insert(lines.end(), {"1 PLAC M\xe8" "alar", "0 @I\xe8@ INDI", "1 HUSB @\xe2" "a@",
                             "\xe8" "1 X", "1 NOTE " + std::string(30, '\xe8'),
                             "1 NOTE \xc3\xa5 \xc3\x28", "1 \xc3\xa5\xc3\xa5\xc3\xa5 v",
                             "2 PLAC V\xe8" "aster\xe5" "as, V\xe8" "astmanland, Sverige  ",
                             "1 @I\xe8" "1234567890123456789012345678@ INDI"});
  WriteWholeFile("in.ged", File(lines));
  for (CharSet char_set : {CharSet::kAnsel, CharSet::kUtf8, CharSet::kAnsi}) {
    for (const bool widest : {false, true}) {
      for (size_t buffer_size : kBufferSizes) {
        SCOPED_TRACE(testing::Message() << "buffer " << buffer_size << " set "
                                        << static_cast<int>(char_set)
                                        << (widest ? ", widest" : ""));
        FirstPassReading pass("in.ged", buffer_size, char_set);
        ged_line_internal::UseWidestLineLanes(widest);
        for (size_t i = 0; i < lines.size(); ++i) {
          ReadGedLine();
          const std::string text(GedLine().raw_text);
          std::string_view fault;
          EXPECT_EQ(Current(), Expected(text, fault)) << "line " << i + 1;
        }
        EXPECT_TRUE(AtEndOfInput());
      }
    }
  }
}

}  // namespace
}  // namespace morax
