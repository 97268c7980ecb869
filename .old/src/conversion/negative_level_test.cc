// Records begun on a negative level: the empty lines read past the end of the input have
// level 0, which lies inside such a record, so a record loop must end at the end of the
// input instead (as SkipRecord does). Each case converts a small input in a child process
// that an alarm ends if a loop never does; the extract must be what the records give.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "conversion/reader_test_support.h"
#include "conversion/run_sequence.h"
#include "store/heap.h"

namespace morax {
namespace {

constexpr unsigned kSecondsToConvert = 10;

struct Case {
  const char* name;
  const char* input;
  const char* extract;
};

// The person I0 (surname Y) stands first, so that pass 2 starts on a level-0 line and the
// negative records are dispatched like any other.
const Case kCases[] = {
    {"a person at level -1 with an event at level 0",
     "0 @I0@ INDI\r\n1 NAME X /Y/\r\n-1 @I1@ INDI\r\n1 NAME A /Berg/\r\n0 BIRT\r\n"
     "1 DATE 1900\r\n1 PLAC Mora\r\n",
     "Berg\x04Mora\x04" "1900\x04" "4711\r\n"},
    {"a person at level -2 whose event at level -1 ends the input",
     "0 @I0@ INDI\r\n1 NAME X /Y/\r\n-2 @I2@ INDI\r\n-1 NAME A /Ek/\r\n-1 DEAT\r\n"
     "0 DATE 1950\r\n0 PLAC R\x84ttvik\r\n",
     "Ek\x04R\x84ttvik\x04" "1950\x04" "4711\r\n"},
    {"a family at level -1",
     "0 @I0@ INDI\r\n1 NAME X /Y/\r\n0 @I1@ INDI\r\n1 NAME A /Berg/\r\n-1 @F1@ FAM\r\n"
     "0 HUSB @I0@\r\n0 WIFE @I1@\r\n0 MARR\r\n1 DATE 1920\r\n1 PLAC Leksand\r\n",
     "Y\x04Leksand\x04" "1920\x04" "4711\r\nBerg\x04Leksand\x04" "1920\x04" "4711\r\n"},
    {"the same person at level 0 and again at level -1",
     "0 @I1@ INDI\r\n1 NAME A /Berg/\r\n-1 @I1@ INDI\r\n1 BIRT\r\n",
     ""},
};

// In the child: converts, compares, and answers 0 when the extract is as expected.
[[noreturn]] void ConvertAndCompare(const Case& c) {
  alarm(kSecondsToConvert);
  ScratchDirectory scratch;
  WriteWholeFile("in.ged", c.input);
  char program[] = "morax";
  char input[] = "in.ged";
  char extract[] = "ut.txt";
  char member[] = "4711";
  char* argv[] = {program, input, extract, member, nullptr};
  const int status = RunMorax(4, argv, kDefaultHeapBytes);
  const std::string written = ReadWholeFile("ut.txt");
  if (status != 0 || written != c.extract) {
    std::fprintf(stderr, "status %d, extract [%s]\n", status, written.c_str());
    std::_Exit(1);
  }
  std::_Exit(0);
}

TEST(NegativeLevelTest, RecordsEndAtTheEndOfTheInput) {
  for (const Case& c : kCases) {
    EXPECT_EXIT(ConvertAndCompare(c), testing::ExitedWithCode(0), "") << c.name;
  }
}

}  // namespace
}  // namespace morax
