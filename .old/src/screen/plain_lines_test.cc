/*
 * Checks which lines come out when text on a screen row is rewritten in place. Most tests drive
 * the console calls as the program does and compare what the detached display gathered; the last
 * one feeds PlainLines directly through a sink of its own.
 */
#include "screen/plain_lines.h"

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "screen/console_output.h"
#include "screen/display.h"
#include "screen/program_exit.h"
#include "screen/screen_test_support.h"

namespace morax {
namespace {

// The program's progress figure: rewritten in place at column 1 of row 10.
void Progress(const std::string& text) {
  GoToXY(1, 10);
  ClearToEndOfLine();
  ConsoleWrite(text);
}

// Both ends are inclusive and a last figure of -1 skips the pass: Passes(37, -1) writes Pass1 0%
// to 37% and no Pass2.
void Passes(int last1, int last2) {
  ClearWindow();
  for (int p = 0; p <= last1; ++p) Progress("Pass1 " + std::to_string(p) + "%");
  for (int p = 0; p <= last2; ++p) Progress("Pass2 " + std::to_string(p) + "%");
}

class PlainOutputTest : public ScreenTest {
 protected:
  static std::string Output() { return DetachedOutputForTest(); }
};

TEST_F(PlainOutputTest, ARunLeavesOneLinePerPassThenItsClosingLines) {
  ConsoleWriteLine("early");
  // Writes 201 figures, of which two survive: Pass1 100% because Pass2 differs in its first word,
  // and Pass2 99% because Klart! does.
  Passes(100, 99);
  GoToXY(1, 10);
  ClearToEndOfLine();
  ConsoleWriteLine("Klart!");
  ConsoleWriteLine();
  ConsoleWriteLine("5 personer");
  EXPECT_EQ(Output(), "early\nPass1 100%\nPass2 99%\nKlart!\n\n5 personer\n");
}

TEST_F(PlainOutputTest, HeldTextAtTheEndOrBeforeAClearIsPrinted) {
  struct Case {
    const char* name;
    std::function<void()> steps;
    const char* output;
  };
  const Case cases[] = {
      {"end during a pass", [] { Passes(37, -1); RestoreTerminal(); }, "Pass1 37%\n"},
      {"end in pass 2", [] { Passes(100, 12); RestoreTerminal(); }, "Pass1 100%\nPass2 12%\n"},
      {"a clear", [] { Passes(3, -1); ClearWindow(); }, "Pass1 3%\n"},
      {"a line end", [] { Passes(4, -1); ConsoleWrite("\r\n"); }, "Pass1 4%\n"},
      {"a line end after more text",
       [] { Passes(4, -1); ConsoleWriteLine(" and more"); }, "Pass1 4% and more\n"},
      {"a move to another row",
       [] { Passes(2, -1); GoToXY(1, 12); ConsoleWriteLine("x"); }, "Pass1 2%\nx\n"},
      {"text written in pieces",
       [] {
         ClearWindow();
         for (int p = 0; p < 3; ++p) {
           GoToXY(1, 10);
           ClearToEndOfLine();
           // No cursor move comes between the pieces, so they are joined into one text; only the
           // next GoToXY back to the row lets the following write replace it.
           ConsoleWrite("Pass1");
           ConsoleWrite(" ");
           ConsoleWrite(std::to_string(p) + "%");
         }
         ConsoleWriteLine("");
       },
       "Pass1 2%\n"},
      {"a line ended by a line feed alone", [] { ConsoleWrite("one\ntwo\r\n"); }, "one\ntwo\n"},
      {"a line end on the row of a held figure",
       [] { Passes(1, -1); GoToXY(1, 10); ConsoleWriteLine(); }, "Pass1 1%\n"},
      {"a wrapped line is one line",
       [] { ConsoleWriteLine(std::string(100, 'w')); }, nullptr},
      {"nothing", [] { RestoreTerminal(); }, ""},
  };
  for (const Case& c : cases) {
    // Each case needs a fresh start, or its output would follow that of the case before.
    Start("");
    c.steps();
    // A null output marks the wrapped-line case, whose expected text is built here.
    const std::string expected = c.output != nullptr ? c.output : std::string(100, 'w') + "\n";
    EXPECT_EQ(Output(), expected) << c.name;
  }
}

TEST_F(PlainOutputTest, CodePage437IsKeptUntilItIsWritten) {
  // The captured bytes are still code page 437; EndProgram turns them into UTF-8 only when it
  // writes them.
  ConsoleWriteLine("K\x94rfel \x86\x84");
  EXPECT_EQ(Output(), "K\x94rfel \x86\x84\n");
}

// The rule on its own, for orders of events the program does not make.
TEST(PlainLinesTest, OverwritingWithTheSameFirstWordDropsTheEarlierText) {
  // The sink is a plain function pointer, so its lambda cannot capture; out must be static, and is
  // cleared in case the test runs again in the same process.
  static std::string out;
  out.clear();
  PlainLines lines([](std::string_view line) { out.append(line); });
  lines.Text("Pass1 1%", 10);
  lines.MovedTo(10);
  lines.Text("Pass1 2%", 10);
  lines.MovedTo(10);
  lines.Text("Other", 10);
  lines.MovedTo(10);
  // Writing Other only moved Pass1 2% into the held text. This write settles it: the first words
  // differ, so Pass1 2% is printed, and Other is held in its turn until Flush drops it for Other
  // 2.
  lines.Text("Other 2", 10);
  EXPECT_EQ(out, "Pass1 2%\n");
  lines.Flush();
  EXPECT_EQ(out, "Pass1 2%\nOther 2\n");
  lines.Text("dropped", 3);
  lines.Discard();
  lines.Flush();
  EXPECT_EQ(out, "Pass1 2%\nOther 2\n");
}

}  // namespace
}  // namespace morax
