#include "conversion/find_word.h"

#include <string>
#include <string_view>

#include <gtest/gtest.h>

namespace morax {
namespace {

constexpr WordLanes kEveryLanes[] = {WordLanes::k16, WordLanes::k32};

// A word whose first and last bytes stand in many places without it, at every place of
// texts as long as two or three of the widest lanes, so that it starts in each lane, on
// each side of the lanes' ends, and in the rest that no whole lane covers.
TEST(FindWordTest, AWordAtEveryPlaceIsFoundFirstWhereItStands) {
  const std::string words[] = {"NAME", "N", "NE", "NAMENAME"};
  for (WordLanes lanes : kEveryLanes) {
    if (!ProcessorHasWordLanes(lanes)) continue;
    for (const std::string& word : words) {
      for (size_t size = word.size(); size <= 100; ++size) {
        for (size_t place = 0; place + word.size() <= size; ++place) {
          // NxxE and N..E pairs everywhere else: candidates that fail the whole compare.
          std::string text(size, 'x');
          for (size_t i = 0; i < size; i += 5) text[i] = 'N';
          for (size_t i = 3; i < size; i += 5) text[i] = 'E';
          text.replace(place, word.size(), word);
          const size_t expected = std::string_view(text).find(word);
          ASSERT_EQ(FindWord(text, word, lanes), expected)
              << "word " << word << " at " << place << " of " << size;
        }
      }
    }
  }
}

TEST(FindWordTest, NowhereWhenTheWordIsAbsentOrLongerThanTheText) {
  const struct {
    std::string text;
    std::string word;
  } cases[] = {
      {"", "NAME"},
      {"NAM", "NAME"},
      {std::string(200, 'N') + "AM", "NAME"},         // every first byte, no last
      {std::string(200, 'E'), "NAME"},                // every last byte, no first
      {"1 NAM\r\n" + std::string(100, 'x') + "AME", "NAME"},
      {std::string(64, 'x') + "NAM", "NAME"},         // cut by the text's end after a lane
  };
  for (WordLanes lanes : kEveryLanes) {
    if (!ProcessorHasWordLanes(lanes)) continue;
    for (const auto& c : cases) {
      EXPECT_EQ(FindWord(c.text, c.word, lanes), std::string_view::npos) << c.text;
    }
  }
}

}  // namespace
}  // namespace morax
