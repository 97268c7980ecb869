// The search for a word in the input's buffer ahead of a collect, which runs over most of
// the input: places are tried many at a time on the word's first and last byte, which
// leaves few to compare whole. 32 at a time where the processor has AVX2, chosen when the
// program starts, otherwise 16.
#ifndef MORAX_CONVERSION_FIND_WORD_H_
#define MORAX_CONVERSION_FIND_WORD_H_

#include <cstddef>
#include <string_view>

namespace morax {

// The ways of trying places, for the tests to reach each; FindWord takes the widest the
// processor has.
enum class WordLanes { k16, k32 };

bool ProcessorHasWordLanes(WordLanes lanes);

// Where word first stands in text, npos for nowhere. REQUIRES: word is not empty;
// ProcessorHasWordLanes(lanes).
size_t FindWord(std::string_view text, std::string_view word, WordLanes lanes);
size_t FindWord(std::string_view text, std::string_view word);

}  // namespace morax

#endif  // MORAX_CONVERSION_FIND_WORD_H_
