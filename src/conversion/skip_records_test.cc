// SkipRecords against the record loop it stands for: a pass that reads the records it reads,
// and skips each of the others with SkipRecord, logging it first with LogLine where it is to be
// logged. Both must land on the same lines, with the same fields, and log the same entries in
// the same order, wherever the buffer boundaries fall.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "conversion/char_set.h"
#include "conversion/ged_line.h"
#include "conversion/reader_test_support.h"
#include "conversion/run_log.h"
#include "conversion/text_file.h"
#include "screen/screen_start.h"

namespace morax {
namespace {

constexpr std::string_view kSkipped = "skipped";

// More choices than any input here has records: a skip that never stopped would otherwise
// log lines past the end of the input until the disk is full.
constexpr int kMostChoices = 1000;
int choices_left = kMostChoices;

RecordChoice ChooseByTag(std::string_view tag) {
  if (--choices_left < 0) return RecordChoice::kRead;
  if (tag == "INDI" || tag == "FAM") return RecordChoice::kRead;
  if (tag == "HEAD" || tag == "SOUR") return RecordChoice::kSkip;
  return RecordChoice::kSkipLogged;
}

std::string Entry(int line_no, const std::string& message, const std::string& raw) {
  return std::to_string(line_no) + " " + message + "\r\n --- " + raw + "\r\n";
}

std::string Fields() {
  const GedLineRecord& line = GedLine();
  std::string fields = std::to_string(LineNo()) + "|" + std::to_string(line.level);
  for (std::string_view field : {line.xref_id, line.tag, line.value, line.pointer, line.raw_text}) {
    fields += "|";
    fields += field;
  }
  return fields;
}

// What a pass saw of the lines it read (not those it skipped), and the log it wrote.
struct Pass {
  std::vector<std::string> lines;
  std::string log;
};

// The pass over input, through a buffer of buffer_size bytes, reading each record's lines with
// ReadRecordLine where ChooseByTag says to read it; the others are skipped with SkipRecords, or,
// with by_record, one at a time as SkipRecords stands for. widest: the reader may take the
// widest lanes the processor has, else the 16-byte ones.
Pass RunPass(const std::string& input, size_t buffer_size, bool by_record, bool widest = true) {
  WriteWholeFile("in.ged", input);
  ScreenStartDetached();
  Pass pass;
  choices_left = kMostChoices;
  {
    FirstPassReading reading("in.ged", buffer_size, CharSet::kIbmPc);
    ged_line_internal::UseWidestLineLanes(widest);
    ReadGedLine();
    while (!AtEndOfInput() && pass.lines.size() < 100) {
      const RecordChoice choice = ChooseByTag(GedLine().tag);
      if (choice == RecordChoice::kRead) {
        const int16_t record_level = GedLine().level;
        do {
          pass.lines.push_back(Fields());
          ReadRecordLine(record_level);
        } while (GedLine().level > record_level);
      } else if (!by_record) {
        SkipRecords(ChooseByTag, kSkipped);
      } else {
        if (choice == RecordChoice::kSkipLogged) LogLine(kSkipped);
        SkipRecord();
      }
    }
    pass.lines.push_back(Fields());
    pass.log = reading.Finish();
  }
  return pass;
}

class SkipRecordsTest : public ::testing::Test {
 protected:
  ScratchDirectory scratch_;
};

TEST_F(SkipRecordsTest, LandsOnTheRecordToReadAndLogsEachSkippedAsChosen) {
  const std::string input =
      "0 HEAD\r\n1 CHAR IBMPC\r\n"
      "0 @N1@ NOTE text\r\n1 CONT a\r\n"
      "0 @S1@ SOUR\r\n1 TITL x\r\n"
      "0 @N2@ NOTE\r\n"
      "0 @I1@ INDI @P1@ \r\n1 NAME A\r\n"
      "0 XYZ\r\n"
      "0 TRLR\r\n";
  const Pass pass = RunPass(input, 6400, false);
  const std::vector<std::string> lines = {
      "8|0|I1|INDI|@P1@|P1|0 @I1@ INDI @P1@ ",
      "9|1||NAME|A||1 NAME A",
      // The last line stays current, and is never taken for a record: the input ends there.
      "11|0||TRLR|||0 TRLR",
  };
  EXPECT_EQ(pass.lines, lines);
  EXPECT_EQ(pass.log, Entry(3, std::string(kSkipped), "0 @N1@ NOTE text") +
                          Entry(7, std::string(kSkipped), "0 @N2@ NOTE") +
                          Entry(10, std::string(kSkipped), "0 XYZ"));
}

// Faults of the lines a record begins on come before that record's own entry; a record on a
// negative level ends at the end of the input; a skip may also begin on a deeper line.
TEST_F(SkipRecordsTest, GivesTheLinesAndLogOfSkippingOneRecordAtATime) {
  const std::string input =
      "1 NOTE deeper\r\n2 CONT\r\n"
      "0 HEAD\r\n1 CHAR IBMPC\r\n"
      "0 @N1 NOTE\r\n1 CONC @N2\r\n2 @X1 CONC\r\n1 NOTE " + std::string(300, 'n') + "\r\n"
      "0 @N3@ NOTE @R1@ " + std::string(90, 'r') + "\r\n"
      "bad\r\n"
      "0 @I1@ INDI @P1@ \r\n1 NAME Anna /Svensson/\r\n"
      "0 SOUR\r\n0 NOTE\r\n0 @F1@ FAM\r\n1 HUSB @I1@\r\n"
      "-1 NEG\r\n1 X\r\nbad\r\n0 @F2@ FAM\r\n1 LAST @p@\r\n";
  for (size_t size : {1, 2, 3, 5, 7, 16, 64, 6400}) {
    const Pass one_at_a_time = RunPass(input, size, true);
    // The run of skips reads by the lanes the reader is told to, which must not change it.
    for (bool widest : {false, true}) {
      const Pass together = RunPass(input, size, false, widest);
      EXPECT_EQ(together.lines, one_at_a_time.lines) << "buffer " << size << " widest " << widest;
      EXPECT_EQ(together.log, one_at_a_time.log) << "buffer " << size << " widest " << widest;
    }
    // The cases the comparison is meant to hold: a fault before its record's entry, and the
    // negative record's end at the end of the input.
    EXPECT_NE(one_at_a_time.log.find(Entry(5, kNoClosingDefinition, "0 @N1 NOTE") +
                                     Entry(5, std::string(kSkipped), "0 @N1 NOTE")),
              std::string::npos)
        << "buffer " << size;
    EXPECT_EQ(one_at_a_time.lines.back(), "21|" + std::to_string(kEndOfInputLevel) + "|||||");
  }
}

}  // namespace
}  // namespace morax
