// What the console's tests share: a detached screen with the given keys pending, a fresh heap
// and console, a scratch directory as the current one, and readers of the cell model.
#ifndef MORAX_CONSOLE_CONSOLE_TEST_SUPPORT_H_
#define MORAX_CONSOLE_CONSOLE_TEST_SUPPORT_H_

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "console/attributes.h"
#include "console/key_reader.h"
#include "screen/console_output.h"
#include "screen/screen_start.h"
#include "store/heap.h"
#include "store/memory_reserve.h"

namespace morax {

class ConsoleTest : public testing::Test {
 protected:
  void SetUp() override {
    previous_directory_ = std::filesystem::current_path();
    directory_ = std::filesystem::temp_directory_path() /
                 ("morax_console_" + std::to_string(::getpid()) + "_" +
                  testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(directory_);
    std::filesystem::create_directories(directory_);
    std::filesystem::current_path(directory_);
    Start("");
  }

  void TearDown() override {
    ConsoleReset();
    KeyReaderReset();
    std::filesystem::current_path(previous_directory_);
    std::filesystem::remove_all(directory_);
  }

  // A new run whose keyboard holds the given bytes (their end reads as Esc).
  void Start(const char* keys) {
    HeapStart(kDefaultHeapBytes);
    MemoryReserveStart();
    ScreenStartDetached(keys);
    ConsoleReset();
    KeyReaderReset();
  }

  // The helpers are public so that free functions of the tests can use them.
 public:
  // Every cell different from its neighbours: letters in changing attributes.
  static uint8_t PatternChar(int row, int column) {
    return static_cast<uint8_t>('A' + (7 * row + column) % 26);
  }
  static uint8_t PatternAttr(int row, int column) {
    return static_cast<uint8_t>(16 * (row % 8) + 1 + column % 15);
  }
  static void FillScreen() {
    for (int row = 1; row <= kScreenRows; ++row) {
      for (int column = 1; column <= kScreenColumns; ++column) {
        const char c = static_cast<char>(PatternChar(row, column));
        WriteDirect(std::string(1, c), row, column, PatternAttr(row, column));
      }
    }
  }

  static uint8_t CharAt(int row, int column) {
    uint8_t c;
    ReadCharacters(row, column, 1, &c);
    return c;
  }
  static uint8_t AttrAt(int row, int column) {
    uint8_t a;
    ReadAttributes(row, column, 1, &a);
    return a;
  }
  static std::string RowText(int row, int column = 1, int n = kScreenColumns) {
    std::string text(n, ' ');
    ReadCharacters(row, column, n, reinterpret_cast<uint8_t*>(text.data()));
    return text;
  }

  static std::string ReadFile(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  // SCREEN.SCR read back as the 24 rows of characters and attributes it holds; fails the
  // test when the file is not 102 well-formed lines.
  struct Dump {
    uint8_t chars[24][80];
    uint8_t attrs[24][80];
    uint8_t Char(int row, int column) const { return chars[row - 1][column - 1]; }
    uint8_t Attr(int row, int column) const { return attrs[row - 1][column - 1]; }
    std::string Text(int row, int column, int n) const {
      return std::string(reinterpret_cast<const char*>(&chars[row - 1][column - 1]), n);
    }
  };
  static Dump ReadDump() {
    Dump dump{};
    const std::string content = ReadFile("SCREEN.SCR");
    EXPECT_EQ(content.size(), 102u * 162) << "SCREEN.SCR";
    if (content.size() != 102u * 162) return dump;
    for (int row = 0; row < 24; ++row) {
      for (int kind = 0; kind < 2; ++kind) {
        uint8_t* out = kind == 0 ? dump.chars[row] : dump.attrs[row];
        for (int half = 0; half < 2; ++half) {
          const size_t line = static_cast<size_t>(4 * row + 2 * kind + half) * 162;
          EXPECT_EQ(content.substr(line + 160, 2), "\r\n");
          for (int i = 0; i < 40; ++i) {
            out[half * 40 + i] =
                static_cast<uint8_t>(std::stoi(content.substr(line + 4 * i, 4)));
          }
        }
      }
    }
    return dump;
  }

  std::filesystem::path directory_;

 private:
  std::filesystem::path previous_directory_;
};

}  // namespace morax

#endif  // MORAX_CONSOLE_CONSOLE_TEST_SUPPORT_H_
