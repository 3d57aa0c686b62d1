/* Records every file and folder synced through fsync(2) by the code a test runs: the program's
 * fsync is this one (the libraries are linked into the test), which notes what was synced and
 * what the probe says at that moment, then syncs as the system would. Include it in one file per
 * test program. */
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <cstdio>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace qv_test
{

struct Sync {
  std::string path; /* canonical */
  bool folder;
  std::string probe; /* what the probe returned then */
};

inline std::vector<Sync> &syncs()
{
  static std::vector<Sync> list;
  return list;
}

/* The folders among syncs(). */
inline std::vector<Sync> folder_syncs()
{
  std::vector<Sync> out;
  for (const Sync &sync : syncs()) {
    if (sync.folder) {
      out.push_back(sync);
    }
  }
  return out;
}

/* Asked at each sync, to tell what state the files were in then. */
inline std::function<std::string()> &sync_probe()
{
  static std::function<std::string()> probe;
  return probe;
}

} // namespace qv_test

extern "C" int fsync(int fd)
{
  struct stat st;
  char link[64];
  std::snprintf(link, sizeof(link), "/proc/self/fd/%d", fd);
  char target[4096];
  const ssize_t n = readlink(link, target, sizeof(target) - 1);
  if (fstat(fd, &st) == 0 && n > 0) {
    target[n] = '\0';
    const std::function<std::string()> &probe = qv_test::sync_probe();
    qv_test::syncs().push_back({target, S_ISDIR(st.st_mode), probe ? probe() : std::string()});
  }
  return int(syscall(SYS_fsync, fd));
}
