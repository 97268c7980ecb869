// For tests: the threads of the process, from the system's own account of them, so that a
// test can find a thread that was started and tell that it has ended.
#ifndef MORAX_PLATFORM_POSIX_THREADS_TEST_SUPPORT_H_
#define MORAX_PLATFORM_POSIX_THREADS_TEST_SUPPORT_H_

#include <dirent.h>

#include <set>
#include <string>

namespace morax {

inline std::set<std::string> ThreadsOfProcess() {
  std::set<std::string> ids;
  DIR* tasks = opendir("/proc/self/task");
  if (tasks == nullptr) return ids;
  while (const dirent* entry = readdir(tasks)) {
    if (entry->d_name[0] != '.') ids.insert(entry->d_name);
  }
  closedir(tasks);
  return ids;
}

}  // namespace morax

#endif  // MORAX_PLATFORM_POSIX_THREADS_TEST_SUPPORT_H_
