// The progress figure of a pass: the share of its input consumed, in whole percent, shown on
// the progress row whenever it changes, with the output files flushed to keep pace with what
// the user sees. The test for a change is one compare, made inline for every line; the figure
// is worked out only where it may have changed.
#ifndef MORAX_CONVERSION_PASS_PROGRESS_H_
#define MORAX_CONVERSION_PASS_PROGRESS_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace morax {

class PassProgress {
 public:
  PassProgress() = default;
  PassProgress(const PassProgress&) = delete;
  PassProgress& operator=(const PassProgress&) = delete;

  // A new pass, whose figure is shown after label; nothing is shown until the first Advance.
  void Start(std::string_view label);
  // The input's size, for the share; 0 (an empty input, or none yet) shows 0%.
  void SetInputSize(int64_t bytes) { input_size_ = bytes; }

  // Shows the figure for consumed bytes where it may have changed.
  void Advance(int64_t consumed) {
    if (consumed >= next_check_) Update(consumed);
  }
  // Below this many bytes consumed the figure cannot have changed.
  int64_t next_check() const { return next_check_; }

 private:
  void Update(int64_t consumed);

  int64_t input_size_ = 0;
  int64_t next_check_ = 0;
  int16_t last_percent_ = -1;
  std::string label_;
};

}  // namespace morax

#endif  // MORAX_CONVERSION_PASS_PROGRESS_H_
