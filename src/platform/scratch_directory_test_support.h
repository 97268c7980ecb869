// For tests: a new, empty directory of its own that is the current directory for the life of
// the object (the program's files go there), removed with all it holds at the end.
#ifndef MORAX_PLATFORM_SCRATCH_DIRECTORY_TEST_SUPPORT_H_
#define MORAX_PLATFORM_SCRATCH_DIRECTORY_TEST_SUPPORT_H_

#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>

namespace morax {

class ScratchDirectory {
 public:
  ScratchDirectory() : previous_(std::filesystem::current_path()) {
    std::string pattern = (std::filesystem::temp_directory_path() / "morax-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("no scratch directory");
    path_ = pattern;
    std::filesystem::current_path(path_);
  }
  ~ScratchDirectory() {
    std::filesystem::current_path(previous_);
    std::filesystem::remove_all(path_);
  }
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path previous_;
  std::filesystem::path path_;
};

}  // namespace morax

#endif  // MORAX_PLATFORM_SCRATCH_DIRECTORY_TEST_SUPPORT_H_
