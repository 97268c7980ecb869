// Records begun on a negative level: the empty lines read past the end of the input have
// level 0, which lies inside such a record, so a record loop must end at the end of the
// input instead (as SkipRecord does), without reading the line past the end, which would log
// a "Level number" entry for a line the file does not have. Each case converts a small input
// in a child process that a watchdog thread ends if a loop never does; the extract must be what the
// records give and the log's line entries those of the input's own lines.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "conversion/reader_test_support.h"
#include "conversion/run_sequence.h"
#include "memory/heap.h"

namespace morax {
namespace {

constexpr std::chrono::seconds kTimeToConvert{10};
constexpr int kHungStatus = 2;

struct Case {
  const char* name;
  const char* input;
  const char* extract;
  const char* line_entries;  // the entry lines of GED.LOG, each ended by a line feed
};

constexpr const char* kPastEndEntry8 = "8 \"Level number\" \x84r ej numeriskt\n";

// The person I0 (surname Y) stands first, so that pass 2 starts on a level-0 line and the
// negative records are dispatched like any other.
// The person I0 (surname Y) stands first, so that pass 2 starts on a level-0 line and the
// negative records are dispatched like any other. An event on level 0 ends on the line past
// the end, as every record of level 0 does, and logs it.
const Case kCases[] = {
    {"a person at level -1 with an event at level 0",
     "0 @I0@ INDI\r\n1 NAME X /Y/\r\n-1 @I1@ INDI\r\n1 NAME A /Berg/\r\n0 BIRT\r\n"
     "1 DATE 1900\r\n1 PLAC Mora\r\n",
     "Berg\x04Mora\x04" "1900\x04" "4711\r\n", kPastEndEntry8},
    {"a person at level -2 whose event at level -1 ends the input",
     "0 @I0@ INDI\r\n1 NAME X /Y/\r\n-2 @I2@ INDI\r\n-1 NAME A /Ek/\r\n-1 DEAT\r\n"
     "0 DATE 1950\r\n0 PLAC R\x84ttvik\r\n",
     "Ek\x04R\x84ttvik\x04" "1950\x04" "4711\r\n", ""},
    {"a family at level -1",
     "0 @I0@ INDI\r\n1 NAME X /Y/\r\n0 @I1@ INDI\r\n1 NAME A /Berg/\r\n-1 @F1@ FAM\r\n"
     "0 HUSB @I0@\r\n0 WIFE @I1@\r\n0 MARR\r\n1 DATE 1920\r\n1 PLAC Leksand\r\n",
     "Y\x04Leksand\x04" "1920\x04" "4711\r\nBerg\x04Leksand\x04" "1920\x04" "4711\r\n",
     "11 \"Level number\" \x84r ej numeriskt\n"},
    {"a family at level -1 whose partners end the input",
     "0 @I0@ INDI\r\n1 NAME X /Y/\r\n0 @I1@ INDI\r\n1 NAME A /Berg/\r\n-1 @F1@ FAM\r\n"
     "0 HUSB @I0@\r\n0 WIFE @I1@\r\n",
     "", ""},
    {"a family at level -2 whose event at level -1 ends the input",
     "0 @I0@ INDI\r\n1 NAME X /Y/\r\n0 @I1@ INDI\r\n1 NAME A /Berg/\r\n-2 @F1@ FAM\r\n"
     "-1 HUSB @I0@\r\n-1 WIFE @I1@\r\n-1 MARR\r\n0 DATE 1930\r\n",
     "Y\x04\x04" "1930\x04" "4711\r\nBerg\x04\x04" "1930\x04" "4711\r\n", ""},
    {"a family at level -2 whose last line starts an event at level -1",
     "0 @I0@ INDI\r\n1 NAME X /Y/\r\n0 @I1@ INDI\r\n1 NAME A /Berg/\r\n-2 @F1@ FAM\r\n"
     "-1 HUSB @I0@\r\n-1 WIFE @I1@\r\n-1 MARR\r\n",
     "", ""},
    {"a record at level -1 on the last line",
     "0 @I0@ INDI\r\n1 NAME X /Y/\r\n-1 NOTE\r\n",
     "", ""},
    {"the same person at level 0 and again at level -1",
     "0 @I1@ INDI\r\n1 NAME A /Berg/\r\n-1 @I1@ INDI\r\n1 BIRT\r\n",
     "", ""},
};

// The entry lines of a log (those that begin with a line number), without the line ends'
// carriage returns; the " --- " lines that follow them show the lines and are left out.
std::string LineEntries(const std::string& log) {
  std::string entries;
  size_t start = 0;
  while (start < log.size()) {
    size_t end = log.find('\n', start);
    if (end == std::string::npos) end = log.size();
    std::string line = log.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line[0] >= '0' && line[0] <= '9') entries += line + '\n';
    start = end + 1;
  }
  return entries;
}

// In the child, in the parent's scratch directory (the child ends without removing
// anything): converts, compares, and answers 0 when the extract and the log are as expected.
[[noreturn]] void ConvertAndCompare(const Case& c) {
  std::thread([] {
    std::this_thread::sleep_for(kTimeToConvert);
    std::_Exit(kHungStatus);
  }).detach();
  WriteWholeFile("in.ged", c.input);
  char program[] = "morax";
  char input[] = "in.ged";
  char extract[] = "ut.txt";
  char member[] = "4711";
  char* argv[] = {program, input, extract, member, nullptr};
  const int status = RunMorax(4, argv, kDefaultHeapBytes);
  const std::string written = ReadWholeFile("ut.txt");
  const std::string entries = LineEntries(ReadWholeFile("GED.LOG"));
  if (status != 0 || written != c.extract || entries != c.line_entries) {
    std::fprintf(stderr, "status %d, extract [%s], log entries [%s]\n", status, written.c_str(),
                 entries.c_str());
    std::_Exit(1);
  }
  std::_Exit(0);
}

TEST(NegativeLevelTest, RecordsEndAtTheEndOfTheInput) {
  ScratchDirectory scratch("NegativeLevelTest", testing::internal::InDeathTestChild());
  for (const Case& c : kCases) {
    EXPECT_EXIT(ConvertAndCompare(c), testing::ExitedWithCode(0), "") << c.name;
  }
}

}  // namespace
}  // namespace morax
