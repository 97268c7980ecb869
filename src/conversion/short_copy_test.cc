#include "conversion/short_copy.h"

#include <gtest/gtest.h>

#include <string>

namespace morax {
namespace {

// Every count a field can have, from every offset of the source: exactly the count's bytes
// arrive, in order, and the bytes around them stay as they were.
TEST(ShortCopyTest, CopiesExactlyTheCountsBytes) {
  constexpr size_t kMost = 80;
  constexpr char kUntouched = '#';
  std::string source;
  for (size_t i = 0; i < kMost + 8; ++i) source.push_back(static_cast<char>('a' + i % 26));
  for (size_t count = 0; count <= kMost; ++count) {
    for (size_t from = 0; from < 8; ++from) {
      // Room on both sides of the copy, to see that nothing lands outside it.
      std::string room(kMost + 32, kUntouched);
      char* const to = room.data() + 16;
      CopyShort(to, source.data() + from, count);
      std::string expected(kMost + 32, kUntouched);
      expected.replace(16, count, source, from, count);
      ASSERT_EQ(room, expected) << "count " << count << ", from " << from;
      if (count <= 16) {
        std::string narrow(kMost + 32, kUntouched);
        CopyUpTo16(narrow.data() + 16, source.data() + from, count);
        ASSERT_EQ(narrow, expected) << "CopyUpTo16, count " << count << ", from " << from;
      }
    }
  }
}

}  // namespace
}  // namespace morax
