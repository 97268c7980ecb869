// The search for a word in the input's bytes ahead of a collect, remembered from one search to
// the next: a count that stopped short of the word, at a line it had to read, searches on
// from where the last search ended rather than again from its own start. Places are the
// input's own, counted from its first byte, so what was learnt holds for as long as the same
// input is read.
#ifndef MORAX_CONVERSION_WORD_AHEAD_H_
#define MORAX_CONVERSION_WORD_AHEAD_H_

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "conversion/find_word.h"

namespace morax {

class WordAhead {
 public:
  // Forgets what the searches learnt: the input read from now on is another.
  void Forget();

  // Where word first stands in ahead, npos for nowhere; ahead starts at place at of the input.
  // A place searched before for the same word is not searched again. REQUIRES: word is not
  // empty; ahead holds the input's own bytes, which stand at the same place on every read.
  size_t Find(std::string_view ahead, std::string_view word, int64_t at);

 private:
  // No place from searched_from_ up to free_to_ starts word_, and it stands at free_to_ where
  // found_.
  std::string word_;
  int64_t searched_from_ = 0;
  int64_t free_to_ = -1;
  bool found_ = false;
};

// Inline: the search runs ahead of every collect, in the count's loop.
namespace word_ahead_internal {

template <typename Word>
inline Word WordAt(const char* bytes) {
  Word word;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

// A word of a few letters, compared here rather than by the library's call: in the words of
// 4 or 8 bytes that cover it and overlap at its end, which never reach outside either text.
inline bool SameWord(std::string_view word, const std::string& other) {
  const size_t n = word.size();
  if (n != other.size()) return false;
  const char* const a = word.data();
  const char* const b = other.data();
  if (n >= 8) {
    for (size_t at = 0; at + 8 < n; at += 8) {
      if (WordAt<uint64_t>(a + at) != WordAt<uint64_t>(b + at)) return false;
    }
    return WordAt<uint64_t>(a + n - 8) == WordAt<uint64_t>(b + n - 8);
  }
  if (n >= 4) {
    return ((WordAt<uint32_t>(a) ^ WordAt<uint32_t>(b)) |
            (WordAt<uint32_t>(a + n - 4) ^ WordAt<uint32_t>(b + n - 4))) == 0;
  }
  for (size_t i = 0; i < n; ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

}  // namespace word_ahead_internal

inline void WordAhead::Forget() {
  word_.clear();
  free_to_ = -1;
  found_ = false;
}

inline size_t WordAhead::Find(std::string_view ahead, std::string_view word, int64_t at) {
  size_t from = 0;
  const bool same_word = word_ahead_internal::SameWord(word, word_);
  if (same_word && at >= searched_from_ && at <= free_to_ &&
      static_cast<size_t>(free_to_ - at) <= ahead.size()) {
    from = static_cast<size_t>(free_to_ - at);
    if (found_ && from + word.size() <= ahead.size()) return from;
  } else {
    // Nearly every search after the first is for the same word, from a record further on.
    if (!same_word) word_.assign(word);
    searched_from_ = at;
  }
  const size_t place = FindWord(ahead.substr(from), word);
  found_ = place != std::string_view::npos;
  if (found_) {
    free_to_ = at + static_cast<int64_t>(from + place);
    return from + place;
  }
  // Every place where the whole word would still fit was tried.
  const size_t tried_to = ahead.size() + 1 >= word.size() ? ahead.size() + 1 - word.size() : 0;
  free_to_ = at + static_cast<int64_t>(tried_to > from ? tried_to : from);
  return std::string_view::npos;
}

}  // namespace morax

#endif  // MORAX_CONVERSION_WORD_AHEAD_H_
