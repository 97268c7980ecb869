#include "conversion/pass_progress.h"

#include <limits>

#include "platform/output_file.h"
#include "screen/console_output.h"
#include "text/int_to_str.h"

namespace morax {

namespace {

// The progress figure stands on this row of the current text window.
constexpr int kProgressRow = 10;
constexpr int16_t kWholeInput = 100;

// The share of the input consumed, in whole percent with halves rounded up; never above 100,
// also when the file grew after it was measured. 0 for an empty input, whose share is
// undefined.
int16_t ProgressPercent(int64_t consumed, int64_t size) {
  if (size <= 0) return 0;
  if (consumed >= size) return kWholeInput;
  return static_cast<int16_t>((consumed * 200 + size) / (size * 2));
}

// The fewest bytes consumed at which the percentage reaches percent + 1: the next half step.
int64_t NextPercentCheck(int16_t percent, int64_t size) {
  if (size <= 0 || percent >= kWholeInput) return std::numeric_limits<int64_t>::max();
  const int64_t half_steps = (2 * static_cast<int64_t>(percent) + 1) * size;
  return (half_steps + 199) / 200;
}

}  // namespace

void PassProgress::Start(std::string_view label) {
  label_.assign(label);
  last_percent_ = -1;
  next_check_ = 0;
}

// Apart from the test, so that the test stays small enough to inline.
[[gnu::noinline]] void PassProgress::Update(int64_t consumed) {
  const int16_t percent = ProgressPercent(consumed, input_size_);
  next_check_ = NextPercentCheck(percent, input_size_);
  if (percent == last_percent_) return;
  last_percent_ = percent;
  // The output files keep pace with the figure the user sees.
  FlushOutputFilesAtProgress();
  GoToXY(1, kProgressRow);
  ClearToEndOfLine();
  std::string figure = label_;
  figure += ' ';
  figure += IntToStr(percent);
  figure += '%';
  ConsoleWrite(figure);
}

}  // namespace morax
