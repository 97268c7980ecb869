#include "conversion/ged_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "conversion/char_set.h"
#include "conversion/ged_line_test_fixture.h"
#include "conversion/reader_test_support.h"
#include "conversion/run_log.h"
#include "conversion/text_file.h"
#include "screen/console_output.h"

namespace morax {
namespace {

struct ParseCase {
  std::string raw;
  int16_t level;
  std::string xref_id;
  std::string tag;
  std::string value;
  std::string pointer;
  std::string message;  // the one log entry the line gives, or empty for none
};

TEST_F(GedLineTest, ParseGedLineSplitsTheFields) {
  const std::string tag90(90, 'T');
  const std::string id90(90, 'i');
  const std::vector<ParseCase> cases = {
      {"0 @I1@ INDI", 0, "I1", "INDI", "", "", ""},
      {"1 HUSB @I1@", 1, "", "HUSB", "@I1@", "I1", ""},
      {"1 HUSB  @I1@", 1, "", "HUSB", "@I1@", "", ""},
      {"0 @I1 INDI", 0, "", "", "", "", kNoClosingDefinition},
      {"1 FAMC @F1", 1, "", "FAMC", "@F1", "", kNoClosingReference},
      {"1 NOTE @", 1, "", "NOTE", "@", "", kNoClosingReference},
      {"1 NOTE @N1@ more text", 1, "", "NOTE", "@N1@ more text", "N1", ""},
      {"1 X @a@b@", 1, "", "X", "@a@b@", "a", ""},
      {"0 HEAD", 0, "", "HEAD", "", "", ""},
      {"0   HEAD", 0, "", "HEAD", "", "", ""},
      {"0 @I1@   INDI", 0, "I1", "INDI", "", "", ""},
      {"0 @@ INDI", 0, "", "INDI", "", "", ""},
      {"0 @I1@", 0, "I1", "", "", "", ""},
      {"2 DATE 1 JAN 1900  ", 2, "", "DATE", "1 JAN 1900", "", ""},
      {"1 NOTE \x01\t text \t", 1, "", "NOTE", "text", "", ""},
      {"1 NAME ", 1, "", "NAME", "", "", ""},
      {"1 Name Anna", 1, "", "Name", "Anna", "", ""},
      {"", 0, "", "", "", "", kNotNumeric},
      {"0", 0, "", "", "", "", kNotNumeric},
      {" 0 HEAD", 0, "", "", "", "", kNotNumeric},
      {"0\tHEAD", 0, "", "", "", "", kNotNumeric},
      {"x HEAD", 0, "", "", "", "", kNotNumeric},
      {"+1 NAME x", 1, "", "NAME", "x", "", ""},
      {"-2 X", -2, "", "X", "", "", ""},
      {"$A X", 10, "", "X", "", "", ""},
      {"32767 X", 32767, "", "X", "", "", ""},
      {"-32768 X", -32768, "", "X", "", "", ""},
      {"32768 X", 0, "", "", "", "", kNotNumeric},
      {"-32769 X", 0, "", "", "", "", kNotNumeric},
      {"1 " + tag90 + " v", 1, "", tag90.substr(0, 80), "v", "", ""},
      {"0 @" + id90 + "@ INDI", 0, id90.substr(0, 80), "INDI", "", "", ""},
  };
  GedLineRecord line;
  for (const ParseCase& c : cases) {
    line.level = 99;
    line.xref_id = line.tag = line.value = line.pointer = "stale";
    ParseGedLine(c.raw, line);
    EXPECT_EQ(line.level, c.level) << c.raw;
    EXPECT_EQ(line.xref_id, c.xref_id) << c.raw;
    EXPECT_EQ(line.tag, c.tag) << c.raw;
    EXPECT_EQ(line.value, c.value) << c.raw;
    EXPECT_EQ(line.pointer, c.pointer) << c.raw;
  }
  std::string expected_log;
  for (const ParseCase& c : cases) {
    if (!c.message.empty()) expected_log += Entry(0, c.message, c.raw);
  }
  EXPECT_EQ(Log(), expected_log);
}

TEST_F(GedLineTest, ReadGedLineCountsConvertsNothingAndParses) {
  OpenInput("0 HEAD\r\n" + std::string(300, 'v') + "\r\n1 CHAR IBMPC\r\n");
  ReadGedLine();
  EXPECT_EQ(LineNo(), 1);
  EXPECT_EQ(GedLine().tag, "HEAD");
  ReadGedLine();
  EXPECT_EQ(LineNo(), 2);
  EXPECT_EQ(GedLine().raw_text, std::string(255, 'v'));
  ReadGedLine();
  EXPECT_EQ(LineNo(), 3);
  EXPECT_EQ(GedLine().raw_text, "1 CHAR IBMPC");
  EXPECT_EQ(GedLine().value, "IBMPC");
  EXPECT_TRUE(AtEndOfInput());
  ReadGedLine();  // past the end: an empty, not numeric line
  EXPECT_EQ(LineNo(), 4);
  EXPECT_EQ(GedLine().level, 0);
  EXPECT_EQ(GedLine().raw_text, "");
  EXPECT_EQ(Log(), Entry(2, kNotNumeric, std::string(255, 'v')) + Entry(4, kNotNumeric, ""));
}

TEST_F(GedLineTest, ProgressIsTheShareOfTheBytesConsumed) {
  // Each line counts whole, with its line end, so the figure after a line is its end's place
  // in the file; halves round up. The last figure is 100 whatever the line ends are.
  struct ProgressCase {
    const char* name;
    std::string bytes;
    std::vector<std::string> figures;  // after each line
  };
  const ProgressCase cases[] = {
      // 40 bytes: 10, 20, 30 and 40 consumed.
      {"CR LF", "0 ABCDEF\r\n0 ABCDEF\r\n0 ABCDEF\r\n0 ABCDEF\r\n",
       {"Pass1 25%", "Pass1 50%", "Pass1 75%", "Pass1 100%"}},
      // 40 bytes: 5 (12.5%), 17 (42.5%) and 40 consumed.
      {"LF, halves", "0 AB\n0 ABCDEFGHI\n0 ABCDEFGHIJKLMNOPQRST\n",
       {"Pass1 13%", "Pass1 43%", "Pass1 100%"}},
      // 30 bytes: 9 and 30 consumed.
      {"CR", "0 ABCDEF\r0 ABCDEFGHIJKLMNOPQR\r", {"Pass1 30%", "Pass1 100%"}},
      // 10 bytes: 5 and 10 consumed; the CR after each LF belongs to it.
      {"LF CR", "0 A\n\r0 B\n\r", {"Pass1 50%", "Pass1 100%"}},
      // No line end after the last line: the end of the file ends it.
      {"no last line end", "0 ABCDEF\r\n0 TRLR", {"Pass1 63%", "Pass1 100%"}},
      // A byte-order mark and the rest of an overlong line are consumed with their lines.
      {"mark and overlong line", "\xEF\xBB\xBF" "0 HEAD\r\n" + std::string(300, 'x') + "\r\n",
       {"Pass1 4%", "Pass1 100%"}},  // 11 of 313 bytes
  };
  for (const ProgressCase& c : cases) {
    OpenInput(c.bytes);
    std::vector<std::string> figures;
    while (!AtEndOfInput()) {
      ReadGedLine();
      figures.push_back(ProgressRow());
    }
    EXPECT_EQ(figures, c.figures) << c.name;
    ReadGedLine();  // past the end: nothing more is consumed
    EXPECT_EQ(ProgressRow(), "Pass1 100%") << c.name;
    input_.Close();
  }
}

TEST_F(GedLineTest, ProgressNeverPassesAHundredWhenTheFileGrew) {
  OpenInput("0 HEAD\r\n0 TRLR\r\n");
  SetInputSize(8);  // measured before the second line was added
  ReadGedLine();
  EXPECT_EQ(ProgressRow(), "Pass1 100%");
  ReadGedLine();
  EXPECT_EQ(ProgressRow(), "Pass1 100%");
}

TEST_F(GedLineTest, ProgressRedrawnOnlyWhenThePercentageChanges) {
  // 200 lines of 3 bytes and CR LF: 5 bytes each, against 1000 bytes, so two lines in a row
  // often share a percentage.
  std::string bytes;
  for (int i = 0; i < 200; ++i) bytes += "0 X\r\n";
  OpenInput(bytes);
  ReadGedLine();
  EXPECT_EQ(ProgressRow(), "Pass1 1%");  // 0.5% rounds up, drawn because it is the first
  WriteDirect("marker", 10, 1, 7);
  ReadGedLine();  // 1% is unchanged: left alone
  EXPECT_EQ(ProgressRow(), "marker1%");
  ReadGedLine();  // 1.5% gives 2: drawn
  EXPECT_EQ(ProgressRow(), "Pass1 2%");
  WriteDirect("marker", 10, 1, 7);
  ReadGedLine();  // 2% is unchanged
  EXPECT_EQ(ProgressRow(), "marker2%");
  StartPass("Pass2");  // the first line of a pass always draws
  input_.Open("in.ged");
  ReadGedLine();
  EXPECT_EQ(ProgressRow(), "Pass2 1%");
}

TEST_F(GedLineTest, EmptyInputShowsZeroPercent) {
  OpenInput("");
  SetInputSize(0);
  StartPass("Pass2");
  ReadGedLine();
  EXPECT_EQ(ProgressRow(), "Pass2 0%");
}

// A record read to the end of the input: one on level 0 or more reads the empty line past
// the end, which ends it and is logged like any line without a level; one on a negative level
// would take that line for its own, so it ends at the end instead and logs nothing more.
TEST_F(GedLineTest, ReadRecordLineEndsANegativeRecordAtTheEndOfTheInput) {
  struct RecordCase {
    std::string input;
    int lines_read;  // LineNo once the record has ended
    int16_t level;   // of the line that ended it
    std::string log;
  };
  const RecordCase cases[] = {
      {"0 FAM\r\n1 HUSB @I1@\r\n", 3, 0, Entry(3, kNotNumeric, "")},
      {"-1 FAM\r\n0 HUSB @I1@\r\n", 2, kEndOfInputLevel, ""},
      {"-1 FAM\r\n", 1, kEndOfInputLevel, ""},
      {"-1 FAM\r\n0 HUSB @I1@\r\n-3 X\r\n", 3, -3, ""},
  };
  for (const RecordCase& c : cases) {
    CreateRunLog();
    OpenInput(c.input);
    ReadGedLine();
    const int16_t record_level = GedLine().level;
    int lines = 0;
    do {
      ReadRecordLine(record_level);
    } while (GedLine().level > record_level && ++lines < 10);
    EXPECT_EQ(LineNo(), c.lines_read) << c.input;
    EXPECT_EQ(GedLine().level, c.level) << c.input;
    input_.Close();
    EXPECT_EQ(Log(), c.log) << c.input;
  }
}

TEST_F(GedLineTest, AnselLinesAreConvertedAndFaultyMarksLoggedAsRead) {
  // 0xE8 a is a-diaeresis; 0xE2 z and a mark at the end of the line have no combination.
  const std::string raw = "1 PLAC M\xe8" "alar\xe2z\xe8";
  OpenInput("0 HEAD\r\n" + raw + "\r\n");
  SetCharSet(CharSet::kAnsel);
  ReadGedLine();
  ReadGedLine();
  EXPECT_EQ(GedLine().raw_text, "1 PLAC M\x84lar*");
  EXPECT_EQ(GedLine().value, "M\x84lar*");
  const std::string faulty = "Felaktig diakritisk kombination";
  EXPECT_EQ(Log(), Entry(2, faulty, raw) + Entry(2, faulty, raw));
}

// Entries for a faulty encoding and for a character without a PC form show the converted
// line, the encoding one first, and come before the line's own parse messages.
TEST_F(GedLineTest, UnicodeLinesAreConvertedAndLossesLoggedAsConverted) {
  const std::string bad = "Felaktig teckenkodning, ersatt med ?";
  const std::string unmapped =
      "Tecken utan motsvarighet i PC-teckenupps\x84ttningen, ersatt med ?";
  struct Case {
    CharSet char_set;
    std::string raw;
    std::string converted;
    std::string log;
  };
  const Case cases[] = {
      {CharSet::kUtf8, "1 PLAC T\u00e5rnby", "1 PLAC T\x86rnby", ""},
      {CharSet::kUtf8, "1 NOTE \xc3\x28 \u20ac", "1 NOTE ?( ?",
       Entry(2, bad, "1 NOTE ?( ?") + Entry(2, unmapped, "1 NOTE ?( ?")},
      {CharSet::kUtf8, "\u20ac1 X", "?1 X",
       Entry(2, unmapped, "?1 X") + Entry(2, kNotNumeric, "?1 X")},
      {CharSet::kAnsi, "1 PLAC \xc5s \x80", "1 PLAC \x8fs ?",
       Entry(2, unmapped, "1 PLAC \x8fs ?")},
  };
  for (const Case& c : cases) {
    OpenInput("0 HEAD\r\n" + c.raw + "\r\n");
    SetCharSet(c.char_set);
    ReadGedLine();
    ReadGedLine();
    EXPECT_EQ(GedLine().raw_text, c.converted);
    EXPECT_EQ(Log(), c.log) << c.raw;
    TearDown();  // the next case starts afresh
    SetUp();
  }
}

// A line cut at 255 bytes in the middle of a sequence loses the rest quietly; the same
// sequence at the end of a whole line is a fault.
TEST_F(GedLineTest, SequenceBrokenByTheLineCutIsDroppedQuietly) {
  const std::string head = "1 NOTE " + std::string(247, 'x');  // 254 bytes
  OpenInput("0 HEAD\r\n" + head + "\u00e5\r\n" + head + "\xc3\r\n");
  SetCharSet(CharSet::kUtf8);
  ReadGedLine();
  ReadGedLine();
  EXPECT_EQ(GedLine().raw_text, head);
  ReadGedLine();
  EXPECT_EQ(GedLine().raw_text, head + "?");
  EXPECT_EQ(Log(), Entry(3, "Felaktig teckenkodning, ersatt med ?", head + "?"));
}

TEST_F(GedLineTest, LogLineShowsTheCurrentLineAndNumber) {
  OpenInput("0 HEAD\r\n0 XYZ\r\n");
  ReadGedLine();
  ReadGedLine();
  LogLine("Ok\x84nd \"tag\" med \"level number\" 0, skippas");
  EXPECT_EQ(Log(), "2 Ok\x84nd \"tag\" med \"level number\" 0, skippas\r\n --- 0 XYZ\r\n");
}

}  // namespace
}  // namespace morax