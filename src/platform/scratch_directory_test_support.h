// For tests: a new, empty directory under the system's temporary directory that is the
// current directory for the life of the object, removed with all it holds at the end, and the
// reading and making of whole files in it. Made with the standard library alone, so that the
// tests of every folder build on every system.
//
// A death test's child on Windows is a new process that runs the test again from its start,
// in the directory the test program started in: a test whose child writes files for the
// parent to read names its directory by a key, and the child joins the parent's.
#ifndef MORAX_PLATFORM_SCRATCH_DIRECTORY_TEST_SUPPORT_H_
#define MORAX_PLATFORM_SCRATCH_DIRECTORY_TEST_SUPPORT_H_

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>

namespace morax {

class ScratchDirectory {
 public:
  ScratchDirectory() : previous_(std::filesystem::current_path()) {
    std::random_device random;
    // create_directory answers false for a name that exists: another one is drawn.
    do {
      path_ = std::filesystem::temp_directory_path() /
              ("morax-" + std::to_string(random()) + "-" + std::to_string(random()));
    } while (!std::filesystem::create_directory(path_));
    std::filesystem::current_path(path_);
  }
  // The directory of the key (with the directory the program started in), emptied first
  // unless joined.
  ScratchDirectory(const std::string& key, bool join)
      : previous_(std::filesystem::current_path()) {
    const std::string name = previous_.string() + "|" + key;
    path_ = std::filesystem::temp_directory_path() /
            ("morax-" + std::to_string(std::hash<std::string>{}(name)));
    if (!join) std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
    std::filesystem::current_path(path_);
  }
  ~ScratchDirectory() {
    std::error_code ignored;
    std::filesystem::current_path(previous_, ignored);
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path previous_;
  std::filesystem::path path_;
};

// The whole of a file, as bytes; empty where there is none.
inline std::string FileContents(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A file that holds exactly the bytes.
inline void WriteFileContents(const std::string& name, const std::string& bytes) {
  std::ofstream(name, std::ios::binary) << bytes;
}

// n bytes that tell their place, so that a piece of them lost, doubled or out of order shows.
inline std::string NumberedBytes(size_t n) {
  std::string bytes;
  for (size_t i = 0; bytes.size() < n; ++i) bytes += std::to_string(i) + ',';
  bytes.resize(n);
  return bytes;
}

// A file of the given size, written out (not sparse), so that emptying it frees real blocks.
inline void WriteFileOfSize(const std::string& name, size_t bytes) {
  std::ofstream(name, std::ios::binary) << std::string(bytes, 'o');
}

}  // namespace morax

#endif  // MORAX_PLATFORM_SCRATCH_DIRECTORY_TEST_SUPPORT_H_
