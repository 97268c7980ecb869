#include "conversion/ged_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "conversion/char_set.h"
#include "conversion/ged_line_test_fixture.h"
#include "conversion/reader_test_support.h"
#include "conversion/text_file.h"
#include "screen/screen_start.h"

namespace morax {
namespace {

TEST_F(GedLineTest, SkipRecordStopsAtTheFirstLineNotDeeper) {
  struct SkipCase {
    std::string input;
    int lines_read;  // LineNo after the skip, begun on line 1
    int16_t level;
    std::string tag;
  };
  const SkipCase cases[] = {
      {"0 NOTE\r\n1 CONT a\r\n2 X\r\n0 INDI\r\n0 TRLR\r\n", 4, 0, "INDI"},
      {"2 PLAC\r\n3 X\r\n2 SOUR\r\n1 BIRT\r\n", 3, 2, "SOUR"},
      {"2 PLAC\r\n1 BIRT\r\n", 2, 1, "BIRT"},
      {"0 NOTE\r\n0 INDI\r\n", 2, 0, "INDI"},
      {"1 NOTE\r\n2 CONT\r\n", 3, 0, ""},  // the end of the input reads as level 0
      // Begun on a negative level, the skip ends at the end of the input, reading nothing
      // past it, and leaves the end-of-input line current.
      {"-1 NOTE\r\n1 CONT\r\n0 TRLR\r\n", 3, kEndOfInputLevel, ""},
      {"-1 NOTE\r\n-2 X\r\n0 TRLR\r\n", 2, -2, "X"},
      {"-1 NOTE\r\n", 1, kEndOfInputLevel, ""},
  };
  for (const SkipCase& c : cases) {
    OpenInput(c.input);
    ReadGedLine();
    SkipRecord();
    EXPECT_EQ(LineNo(), c.lines_read) << c.input;
    EXPECT_EQ(GedLine().level, c.level) << c.input;
    EXPECT_EQ(GedLine().tag, c.tag) << c.input;
    input_.Close();
  }
  // Only the one skip that reads past the end meets an empty line.
  EXPECT_EQ(Log(), Entry(3, kNotNumeric, ""));
}

TEST_F(GedLineTest, SkipRecordLogsTheFaultsOfPassedLinesAndLeavesTheLastWhole) {
  OpenInput(
      "0 @N1@ NOTE @R1@ text\r\n"
      "1 CONC @N2\r\n"      // a reference without its closing @
      "1 @X1 CONC\r\n"      // a definition without its closing @
      "2 SOUR @S1@\r\n"
      "0 @I1@ INDI @P1@ \r\n"
      "-1 X\r\n"
      "bad\r\n"             // not numeric: level 0, which does not end a skip on level -1
      "1 HUSB @I2@\r\n"
      "-1 END\r\n");
  ReadGedLine();
  SkipRecord();
  EXPECT_EQ(LineNo(), 5);
  EXPECT_EQ(GedLine().level, 0);
  EXPECT_EQ(GedLine().xref_id, "I1");
  EXPECT_EQ(GedLine().tag, "INDI");
  EXPECT_EQ(GedLine().value, "@P1@");
  EXPECT_EQ(GedLine().pointer, "P1");
  ReadGedLine();
  SkipRecord();
  EXPECT_EQ(LineNo(), 9);
  EXPECT_EQ(GedLine().level, -1);
  EXPECT_EQ(GedLine().xref_id, "");
  EXPECT_EQ(GedLine().tag, "END");
  EXPECT_EQ(GedLine().value, "");
  EXPECT_EQ(GedLine().pointer, "");
  EXPECT_EQ(Log(), Entry(2, kNoClosingReference, "1 CONC @N2") +
                       Entry(3, kNoClosingDefinition, "1 @X1 CONC") +
                       Entry(7, kNotNumeric, "bad"));
}

// Lines that a skip passes over are read where they lie in the buffer; the lines it lands on
// must come out whole wherever the buffer boundaries fall.
TEST_F(GedLineTest, SkippingGivesTheSameLinesAndLogForEveryBufferSize) {
  const std::string input =
      "0 HEAD\r\n1 CHAR IBMPC\r\n"
      "0 @N1@ NOTE @R1@ a note\r\n1 CONC @N2\r\n2 @X1 CONC\r\n1 NOTE " +
      std::string(300, 'n') + "\r\n"
      "0 @I1@ INDI @P1@ \r\n1 NAME Anna /Svensson/\r\n"
      "-1 NEG\r\n1 X\r\nbad\r\n0 @F1@ FAM\r\n1 LAST @p@\r\n";
  auto run = [&](size_t buffer_size) {
    std::vector<uint8_t> buffer(buffer_size);
    WriteWholeFile("in.ged", input);
    input_.SetBuffer(buffer.data(), buffer.size());
    input_.Open("in.ged");
    SetInputFile(&input_);
    SetInputSize(static_cast<int32_t>(input.size()));
    StartPass("Pass1");
    std::vector<std::string> seen;
    ReadGedLine();
    while (!AtEndOfInput() && seen.size() < 50) {
      const GedLineRecord& line = GedLine();
      std::string fields = std::to_string(LineNo()) + "|" + std::to_string(line.level);
      for (std::string_view field :
           {line.xref_id, line.tag, line.value, line.pointer, line.raw_text}) {
        fields += "|";
        fields += field;
      }
      seen.push_back(fields);
      SkipRecord();
    }
    const GedLineRecord& last = GedLine();
    seen.push_back(std::to_string(LineNo()) + "|" + std::string(last.tag) + "|" +
                   std::string(last.pointer) + "|" + std::string(last.raw_text));
    input_.Close();
    input_.SetBuffer(nullptr, 0);
    return seen;
  };
  const std::vector<std::string> expected = {
      "1|0||HEAD|||0 HEAD",
      "3|0|N1|NOTE|@R1@ a note|R1|0 @N1@ NOTE @R1@ a note",
      "7|0|I1|INDI|@P1@|P1|0 @I1@ INDI @P1@ ",
      "9|-1||NEG|||-1 NEG",
      "13|||",  // the skip on level -1 ends at the end of the input
  };
  for (size_t size : {1, 2, 3, 5, 7, 16, 6400}) {
    EXPECT_EQ(run(size), expected) << "buffer " << size;
  }
  const std::string once = Entry(4, kNoClosingReference, "1 CONC @N2") +
                           Entry(5, kNoClosingDefinition, "2 @X1 CONC") +
                           Entry(11, kNotNumeric, "bad");
  std::string expected_log;
  for (int i = 0; i < 7; ++i) expected_log += once;
  EXPECT_EQ(Log(), expected_log);
}

// A pass over quiet lines leaves the line it began on whole, also when the lines it passes
// end at the last byte the buffer holds: asking for the end of the input after it must not
// refill the buffer under that line. The input goes on after its Ctrl-Z, so a refill would
// put those bytes under the line.
TEST(GedLineQuietPassTest, PassingQuietLinesLeavesTheCurrentLineWhole) {
  ScratchDirectory scratch;
  ScreenStartDetached();
  std::string file = "0 HEAD " + std::string(45, 'x') + "\r\n0 @I1@ INDI\r\n";
  for (int i = 0; i < 12; ++i) file += "1 " + std::string(12, 'q') + "\r\n";
  file += "\x1A" + std::string(100000, 'Z');  // progress steps far apart: one count
  WriteWholeFile("in.ged", file);
  for (size_t buffer_size = 240; buffer_size <= 272; ++buffer_size) {
    SCOPED_TRACE(buffer_size);
    FirstPassReading pass("in.ged", buffer_size, CharSet::kIbmPc);
    ReadGedLine();
    ReadGedLine();
    ASSERT_EQ(GedLine().raw_text, "0 @I1@ INDI");
    PassQuietLinesWithout(0, "NAME");
    AtEndOfInput();
    EXPECT_EQ(GedLine().raw_text, "0 @I1@ INDI");
    EXPECT_EQ(GedLine().tag, "INDI");
    SkipRecord();
    EXPECT_EQ(LineNo(), 15);
    EXPECT_TRUE(AtEndOfInput());
  }
}

// A pass for a word that stops short of it, at a line it must read, goes on to the same
// word as a search from where it stands would find it, also when the buffer was refilled in
// between; and a new pass over another input finds the word where that input has it, not
// where the last one had it. Every line read is the input's line of that number.
TEST(GedLineQuietPassTest, PassesForAWordStopAtEveryLineOfIt) {
  ScratchDirectory scratch;
  ScreenStartDetached();
  auto quiet = [](int lines) {
    std::string text;
    for (int i = 0; i < lines; ++i) text += "2 NOTE abcdefghij\r\n";
    return text;
  };
  // The @ that opens no identifier stops a count: that line is read, and the pass goes on.
  const std::string files[] = {
      "0 HEAD\r\n0 @I1@ INDI\r\n" + quiet(20) + "1 SEX @M\r\n" + quiet(10) +
          "1 NAME Anna /A/\r\n" + quiet(10) + "0 @I2@ INDI\r\n" + quiet(5) +
          "1 NAME Bo /B/\r\n0 TRLR\r\n",
      "0 HEAD\r\n0 @I1@ INDI\r\n" + quiet(3) + "1 NAME Anna /A/\r\n1 SEX @M\r\n" + quiet(30) +
          "0 @I2@ INDI\r\n1 NAME Bo /B/\r\n" + quiet(12) + "0 TRLR\r\n",
      // Searched for NAME up to its end from early on; the next is first asked for NAME
      // inside that stretch, where it has one.
      "0 HEAD\r\n0 @I1@ INDI\r\n1 NAME Anna /A/\r\n" + quiet(30) + "0 TRLR\r\n",
      "0 HEAD " + std::string(40, 'x') + "\r\n0 @I1@ INDI\r\n" + quiet(3) + "1 NAME Bo /B/\r\n" +
          quiet(40) + "0 TRLR\r\n",
  };
  for (size_t buffer_size : {100, 240, 333, 6400}) {
    for (const std::string& file : files) {
      SCOPED_TRACE(testing::Message() << "buffer " << buffer_size << " file " << file.size());
      std::vector<std::string> tags;  // of each line, from its number
      for (size_t at = 0; at < file.size();) {
        const size_t end = file.find("\r\n", at);
        const std::string line = file.substr(at, end - at);
        std::string rest = line.substr(line.find(' ') + 1);
        if (rest[0] == '@') rest = rest.substr(rest.find(' ') + 1);
        tags.push_back(rest.substr(0, rest.find(' ')));
        at = end + 2;
      }
      WriteWholeFile("in.ged", file);
      FirstPassReading pass("in.ged", buffer_size, CharSet::kIbmPc);
      std::vector<int32_t> names_read;
      ReadGedLine();
      ReadGedLine();
      while (!AtEndOfInput() && GedLine().tag == "INDI") {
        do {
          PassQuietLinesWithout(0, "NAME");
          ReadGedLine();
          ASSERT_EQ(GedLine().tag, tags.at(static_cast<size_t>(LineNo() - 1))) << LineNo();
          if (GedLine().tag == "NAME") names_read.push_back(LineNo());
        } while (GedLine().level > 0);
      }
      std::vector<int32_t> names;
      for (size_t i = 0; i < tags.size(); ++i) {
        if (tags[i] == "NAME") names.push_back(static_cast<int32_t>(i + 1));
      }
      EXPECT_EQ(names_read, names);
    }
  }
}

}  // namespace
}  // namespace morax
