// What the screen layer's tests share: a detached screen over a fresh heap, and readers of the
// cell model as text.
#ifndef MORAX_SCREEN_SCREEN_TEST_SUPPORT_H_
#define MORAX_SCREEN_SCREEN_TEST_SUPPORT_H_

#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "screen/console_output.h"
#include "screen/screen_start.h"
#include "store/heap.h"
#include "store/memory_reserve.h"

namespace morax {

class ScreenTest : public testing::Test {
 protected:
  void SetUp() override { Start(""); }

  static void Start(const char* keys) {
    HeapStart(kDefaultHeapBytes);
    MemoryReserveStart();
    ScreenStartDetached(keys);
  }

  // Characters of an absolute row, columns first to last.
  static std::string Row(int row, int first = 1, int last = kScreenColumns) {
    std::string text(static_cast<size_t>(last - first + 1), '\0');
    ReadCharacters(row, first, last - first + 1, reinterpret_cast<uint8_t*>(text.data()));
    return text;
  }

  static uint8_t Attribute(int row, int column) {
    uint8_t attribute;
    ReadAttributes(row, column, 1, &attribute);
    return attribute;
  }

  static std::string Blanks(int n) { return std::string(static_cast<size_t>(n), ' '); }
};

}  // namespace morax

#endif  // MORAX_SCREEN_SCREEN_TEST_SUPPORT_H_
