#include "conversion/event_tags.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "conversion/char_set.h"
#include "conversion/ged_line.h"
#include "conversion/reader_test_support.h"
#include "screen/screen_start.h"

namespace morax {
namespace {

bool Listed(std::string_view tag) {
  return std::find(kEventTags.begin(), kEventTags.end(), tag) != kEventTags.end();
}

// The tag as a line holds it: after a byte of the line, with nothing after it, so that a test
// that read outside the tag's own bytes would see the one before it.
bool EventTagInLine(char before, const std::string& tag) {
  const std::string line = before + tag;
  return IsEventTag(std::string_view(line).substr(1));
}

// Every tag of three and four bytes from letters of both cases, digits and bytes that other
// character sets use, after a blank as in a line: an event tag exactly where it is listed.
TEST(EventTagsTest, EveryShortTagIsAnEventTagExactlyWhereListed) {
  std::string bytes = "ABCDEFGHIJKLMNOPQRSTUVWXYZam0@ ";
  bytes += std::string{'\0', '\x80', '\xad', '\xff'};
  int events = 0;
  int wrong = 0;
  char line[] = {' ', 0, 0, 0, 0};
  for (char a : bytes) {
    line[1] = a;
    for (char b : bytes) {
      line[2] = b;
      for (char c : bytes) {
        line[3] = c;
        const std::string_view three(line + 1, 3);
        events += IsEventTag(three);
        wrong += IsEventTag(three) != Listed(three);
        for (char d : bytes) {
          line[4] = d;
          const std::string_view four(line + 1, 4);
          events += IsEventTag(four);
          wrong += IsEventTag(four) != Listed(four);
        }
      }
    }
  }
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(events, static_cast<int>(kEventTags.size()));
}

// Each event tag, and its near misses: a byte changed, one more or fewer, lower case, and a
// three-letter tag after each byte that would make a listed tag of four with it.
TEST(EventTagsTest, EventTagsAndTheirNearMisses) {
  for (std::string_view listed : kEventTags) {
    const std::string tag(listed);
    for (char before : {' ', '1', '@', 'M', 'E', '\0', '\xff'}) {
      EXPECT_TRUE(EventTagInLine(before, tag)) << before << tag;
    }
    std::vector<std::string> misses = {tag + "S", tag + tag.back(), tag + '\0', "X" + tag,
                                       tag.substr(1), tag.substr(0, tag.size() - 1), "", "1"};
    for (size_t i = 0; i < tag.size(); ++i) {
      for (char changed : {static_cast<char>(tag[i] + 1), static_cast<char>(tag[i] - 1),
                           static_cast<char>(tag[i] | 0x20), static_cast<char>(tag[i] | 0x80),
                           '\0', ' '}) {
        std::string miss = tag;
        miss[i] = changed;
        misses.push_back(miss);
      }
    }
    std::string lower = tag;
    for (char& c : lower) c = static_cast<char>(c | 0x20);
    misses.push_back(lower);
    misses.push_back(tag.substr(0, 1) + lower.substr(1));
    for (const std::string& miss : misses) {
      EXPECT_EQ(EventTagInLine(' ', miss), Listed(miss)) << tag << " as " << miss;
    }
  }
  // The last three bytes of each tag of four, after its first.
  for (std::string_view listed : kEventTags) {
    if (listed.size() == 4) {
      EXPECT_FALSE(IsEventTag(listed.substr(1))) << listed;
    }
  }
  EXPECT_FALSE(EventTagInLine(' ', "BIRTH"));
  EXPECT_FALSE(EventTagInLine(' ', "MARRIAGE"));
}

// A tag is an event tag as the line's character set converts it: bytes that become the
// letters of one make one, bytes that become other letters do not.
TEST(EventTagsTest, ATagIsJudgedAsConverted) {
  ScratchDirectory scratch;
  ScreenStartDetached();
  struct Case {
    CharSet char_set;
    std::string line;
    bool event;
  };
  const Case cases[] = {
      {CharSet::kAnsel, "1 B\xadRI", true},            // U
      {CharSet::kAnsel, "1 C\xacNF", true},            // O
      {CharSet::kAnsel, "1 B\xe8URI", false},          // U with a diaeresis
      {CharSet::kAnsel, "1 BIRT", true},
      {CharSet::kAnsel, "1 B\xadRIT", false},
      {CharSet::kUtf8, "1 B\xc3\x9cRI", false},         // U with a diaeresis
      {CharSet::kUtf8, "1 BU\xcc\x88RI", false},        // the same, combined
      {CharSet::kUtf8, "1 \xef\xbb\xbf" "DEAT", true},   // a zero-width blank, dropped
      {CharSet::kAnsi, "1 D\xc9" "AT", false},
      {CharSet::kIbmPc, "1 B\xadRI", false},
  };
  for (const Case& c : cases) {
    WriteWholeFile("in.ged", "0 HEAD\r\n" + c.line + "\r\n");
    FirstPassReading pass("in.ged", 6400, c.char_set);
    ReadGedLine();
    ReadGedLine();
    EXPECT_EQ(IsEventTag(GedLine().tag), c.event) << c.line;
    EXPECT_EQ(IsEventTag(GedLine().tag), Listed(GedLine().tag)) << c.line;
  }
}

}  // namespace
}  // namespace morax
