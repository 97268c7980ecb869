// A pass that takes the runs of quiet lines the pass before it kept must land on the same
// lines and log the same as one that counts them all itself, whatever records either pass
// reads, wherever its buffer's fills and progress fall.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/char_set.h"
#include "conversion/ged_line.h"
#include "conversion/quiet_runs.h"
#include "conversion/reader_test_support.h"
#include "conversion/run_log.h"
#include "conversion/text_file.h"
#include "screen/screen_start.h"

namespace morax {
namespace {

RecordChoice ReadPersons(std::string_view tag) {
  return tag == "INDI" ? RecordChoice::kRead : RecordChoice::kSkip;
}

RecordChoice ReadFamiliesLogOthers(std::string_view tag) {
  return tag == "FAM" ? RecordChoice::kRead : RecordChoice::kSkipLogged;
}

// Records of every kind, whose lines are mostly quiet, with lines that stop a count among them
// (faults, levels that end a record or lie deeper than one digit, long lines, marks that do
// not combine, controls), with every kind of line end.
std::string RandomRecords(std::mt19937& random) {
  const std::string kinds[] = {"NOTE", "SOUR", "INDI", "FAM", "REPO"};
  const std::string lines[] = {
      "1 NAME G\xE8oran /Berg/", "2 CONT abc def",      "1 FAMS @F12@",
      "1 PLAC Sk\xEA" "ane",     "3 DATE 1 JAN 1900",   "2 SOUR @S1@",
      "1 NOTE @N1",              "2 CONT ab\xE8z",      "2 @X1 CONT",
      "12 X",                    "1\tX",                "1 PLAC \xE8\xE8" "a",
      "1 NOTE " + std::string(150, 'n'), "1 NOTE " + std::string(300, 'n'),
      "1 NAME G\xC3\xB6ran",     "2 CONT a\x01" "b",    "",
  };
  const std::string ends[] = {"\r\n", "\r\n", "\r\n", "\n", "\r", "\n\r"};
  std::string records;
  for (int record = 0; record < 1500; ++record) {
    records += "0 @R" + std::to_string(record) + "@ " + kinds[random() % std::size(kinds)] +
               ends[random() % std::size(ends)];
    const int deeper = static_cast<int>(random() % 12);
    for (int line = 0; line < deeper; ++line) {
      // Most lines are quiet, so that runs of them are long.
      const size_t pick = random() % 6 == 0 ? random() % std::size(lines) : random() % 6;
      records += lines[pick] + ends[random() % std::size(ends)];
    }
  }
  return records + "0 TRLR\r\n";
}

// What a pass saw: each line a record it read held, and its log.
struct PassSeen {
  std::string lines;
  std::string log;
  size_t runs_taken = 0;
};

// Reads the records choose says to, line by line, and skips the others.
std::string PassOverRecords(RecordChoice (*choose)(std::string_view)) {
  std::string seen;
  ReadGedLine();
  while (!AtEndOfInput()) {
    if (choose(GedLine().tag) != RecordChoice::kRead) {
      SkipRecords(choose, "skipped");
      continue;
    }
    const int16_t record_level = GedLine().level;
    do {
      seen += std::to_string(LineNo()) + " " + std::string(GedLine().raw_text) + "\n";
      ReadRecordLine(record_level);
    } while (GedLine().level > record_level);
  }
  return seen;
}

// Pass 2 over in.ged through a buffer of second_buffer bytes, after a pass 1 through one of
// first_buffer bytes that kept its runs where runs is kTake, none where it is kNone.
PassSeen SecondPass(CharSet char_set, size_t first_buffer, size_t second_buffer,
                    QuietRunUse runs) {
  std::vector<uint8_t> first(first_buffer);
  std::vector<uint8_t> second(second_buffer);
  TextFile input;
  input.SetBuffer(first.data(), first.size());
  input.Open("in.ged");
  GedLineReset();
  SetCharSet(char_set);
  SetInputFile(&input);
  SetInputSize(static_cast<int64_t>(std::filesystem::file_size("in.ged")));
  CreateRunLog();
  StartPass("Pass1", runs == QuietRunUse::kTake ? QuietRunUse::kKeep : QuietRunUse::kNone);
  PassOverRecords(ReadPersons);
  CloseRunLog();

  input.Close();
  input.SetBuffer(second.data(), second.size());
  CreateRunLog();
  StartPass("Pass2", runs);
  input.Open("in.ged");
  PassSeen seen;
  seen.lines = PassOverRecords(ReadFamiliesLogOthers);
  seen.runs_taken = QuietRunsTaken();
  CloseRunLog();
  seen.log = ReadWholeFile(kRunLogName);
  SetInputFile(nullptr);
  return seen;
}

TEST(QuietRunsPassTest, TakingTheRunsLandsAndLogsAsCountingThem) {
  ScratchDirectory scratch;
  ScreenStartDetached();
  std::mt19937 random(5);
  for (int input = 0; input < 3; ++input) {
    WriteWholeFile("in.ged", RandomRecords(random));
    for (CharSet char_set : {CharSet::kAnsel, CharSet::kIbmPc, CharSet::kUtf8}) {
      // The same buffer in both passes, as a run has, and buffers of other sizes, whose fills
      // fall elsewhere.
      const size_t buffers[][2] = {{6400, 6400}, {6400, 4000}, {3000, 6400}, {6400, 300}};
      for (const auto& buffer : buffers) {
        const std::string name = "input " + std::to_string(input) + " set " +
                                 std::to_string(static_cast<int>(char_set)) + " buffers " +
                                 std::to_string(buffer[0]) + "/" + std::to_string(buffer[1]);
        const PassSeen counted = SecondPass(char_set, buffer[0], buffer[1], QuietRunUse::kNone);
        const PassSeen taken = SecondPass(char_set, buffer[0], buffer[1], QuietRunUse::kTake);
        EXPECT_EQ(taken.lines, counted.lines) << name;
        EXPECT_EQ(taken.log, counted.log) << name;
        // A comparison of two passes that counted alike would prove nothing.
        if (buffer[0] == buffer[1] && ProcessorHasLanes(WindowLanes::k16)) {
          EXPECT_GT(taken.runs_taken, 300u) << name;
        }
        EXPECT_NE(counted.log.find("skipped"), std::string::npos) << name;
      }
    }
  }
  CharSetReset();
}

}  // namespace
}  // namespace morax
