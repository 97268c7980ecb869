#include "conversion/find_word.h"

#include <bit>

#include "conversion/quiet_lines.h"

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace morax {

namespace {

#if defined(__SSE2__)

// Whether word stands at text, whose first and last bytes are known to be word's: the bytes
// between, a few, compared here rather than by the library's call. REQUIRES: text holds
// word.size() bytes.
bool WordBetweenEnds(const char* text, std::string_view word) {
  for (size_t i = 1; i + 1 < word.size(); ++i) {
    if (text[i] != word[i]) return false;
  }
  return true;
}

// The first of the places (bits, from place base) that holds word.
size_t FirstWordOf(std::string_view text, std::string_view word, size_t base, unsigned places) {
  for (; places != 0; places &= places - 1) {
    const size_t place = base + static_cast<size_t>(std::countr_zero(places));
    if (WordBetweenEnds(text.data() + place, word)) return place;
  }
  return std::string_view::npos;
}

// The places from at on, 16 at a time, while a whole word from each fits in text: the first
// where word stands, npos for none, with at left at the first place not tried.
size_t FindIn16s(std::string_view text, std::string_view word, size_t& at) {
  const size_t last = word.size() - 1;
  const __m128i first_byte = _mm_set1_epi8(word.front());
  const __m128i last_byte = _mm_set1_epi8(word.back());
  for (; at + last + 16 <= text.size(); at += 16) {
    const __m128i firsts = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + at));
    const __m128i lasts =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + at + last));
    const auto places = static_cast<unsigned>(_mm_movemask_epi8(
        _mm_and_si128(_mm_cmpeq_epi8(firsts, first_byte), _mm_cmpeq_epi8(lasts, last_byte))));
    const size_t place = FirstWordOf(text, word, at, places);
    if (place != std::string_view::npos) return place;
  }
  return std::string_view::npos;
}

// The fewer than 16 places left from at on: tried as one lane that ends where the text does
// and overlaps places tried before, which are masked out; one at a time in a text too short
// for a lane.
size_t FindInRest(std::string_view text, std::string_view word, size_t at) {
  const size_t last = word.size() - 1;
  if (text.size() < last + 16) {
    for (; at + last < text.size(); ++at) {
      if (text[at] == word.front() && text[at + last] == word.back() &&
          WordBetweenEnds(text.data() + at, word)) {
        return at;
      }
    }
    return std::string_view::npos;
  }
  const size_t base = text.size() - last - 16;
  const __m128i firsts = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + base));
  const __m128i lasts =
      _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + base + last));
  const auto places = static_cast<unsigned>(_mm_movemask_epi8(
      _mm_and_si128(_mm_cmpeq_epi8(firsts, _mm_set1_epi8(word.front())),
                    _mm_cmpeq_epi8(lasts, _mm_set1_epi8(word.back())))));
  return FirstWordOf(text, word, base, places & (~0u << (at - base)));
}

// The places from at on, 16 at a time and then the rest. Apart from the wide lanes, whose
// search mostly ends in them: kept out of line, it leaves a wide search few registers to save.
[[gnu::noinline]] size_t FindInNarrowLanes(std::string_view text, std::string_view word,
                                           size_t at) {
  const size_t place = FindIn16s(text, word, at);
  if (place != std::string_view::npos) return place;
  return FindInRest(text, word, at);
}

#if defined(__GNUC__)
// The same, 32 at a time.
[[gnu::target("avx2,bmi")]] size_t FindIn32s(std::string_view text, std::string_view word,
                                              size_t& at) {
  const size_t last = word.size() - 1;
  const __m256i first_byte = _mm256_set1_epi8(word.front());
  const __m256i last_byte = _mm256_set1_epi8(word.back());
  for (; at + last + 32 <= text.size(); at += 32) {
    const __m256i firsts =
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text.data() + at));
    const __m256i lasts =
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text.data() + at + last));
    const auto places = static_cast<unsigned>(_mm256_movemask_epi8(_mm256_and_si256(
        _mm256_cmpeq_epi8(firsts, first_byte), _mm256_cmpeq_epi8(lasts, last_byte))));
    const size_t place = FirstWordOf(text, word, at, places);
    if (place != std::string_view::npos) return place;
  }
  return std::string_view::npos;
}
#endif

#endif

// Taken once: the processor does not change under the program.
const WordLanes widest_lanes =
    ProcessorHasWordLanes(WordLanes::k32) ? WordLanes::k32 : WordLanes::k16;

}  // namespace

bool ProcessorHasWordLanes(WordLanes lanes) {
  // The same instructions as the count of quiet lines takes for its 32-byte form.
  return lanes == WordLanes::k16 || ProcessorHasLanes(WindowLanes::k32);
}

size_t FindWord(std::string_view text, std::string_view word, WordLanes lanes) {
#if defined(__SSE2__)
  size_t at = 0;
#if defined(__GNUC__)
  if (lanes == WordLanes::k32) {
    const size_t place = FindIn32s(text, word, at);
    if (place != std::string_view::npos) return place;
  }
#endif
  // The rest of a wide search is shorter than its lanes, but may still be 16 or more places.
  return FindInNarrowLanes(text, word, at);
#else
  (void)lanes;
  return text.find(word);
#endif
}

size_t FindWord(std::string_view text, std::string_view word) {
  return FindWord(text, word, widest_lanes);
}

}  // namespace morax
