#include "conversion/ged_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "conversion/char_set.h"
#include "conversion/reader_test_support.h"
#include "conversion/run_log.h"
#include "conversion/text_file.h"
#include "screen/console_output.h"
#include "screen/screen_start.h"

namespace morax {
namespace {


std::string Entry(int line_no, const std::string& message, const std::string& raw) {
  return std::to_string(line_no) + " " + message + "\r\n --- " + raw + "\r\n";
}

// Each test runs in its own directory with GED.LOG open and the reader at the program's start.
class GedLineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ScreenStartDetached();
    GedLineReset();
    CharSetReset();
    CreateRunLog();
  }
  void TearDown() override {
    if (input_.is_open()) input_.Close();
    SetInputFile(nullptr);
    if (RunLogOpen()) CloseRunLog();
    CharSetReset();
  }
  std::string Log() {
    CloseRunLog();
    return ReadWholeFile(kRunLogName);
  }
  void OpenInput(const std::string& bytes) {
    WriteWholeFile("in.ged", bytes);
    input_.Open("in.ged");
    SetInputFile(&input_);
    SetInputSize(static_cast<int32_t>(bytes.size()));
    StartPass("Pass1");
  }
  std::string ProgressRow() {
    uint8_t cells[kScreenColumns];
    ReadCharacters(10, 1, kScreenColumns, cells);
    std::string row(reinterpret_cast<char*>(cells), kScreenColumns);
    return row.substr(0, row.find_last_not_of(' ') + 1);
  }

  ScratchDirectory scratch_;
  TextFile input_;
};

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
