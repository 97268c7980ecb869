// Helpers for the line reader's tests: the scratch directory (GED.LOG and input files go
// there), and whole-file reading.
#ifndef MORAX_CONVERSION_READER_TEST_SUPPORT_H_
#define MORAX_CONVERSION_READER_TEST_SUPPORT_H_

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/scratch_directory_test_support.h"

namespace morax {

inline void WriteWholeFile(const std::string& name, const std::string& bytes) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out << bytes;
}

inline std::string ReadWholeFile(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace morax

#endif  // MORAX_CONVERSION_READER_TEST_SUPPORT_H_
