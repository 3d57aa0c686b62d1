/* Running code short of memory: in a forked child, which may limit its own address space without
 * touching the test process, with the subdivision's memory check pointed at system figures that
 * leave the process's own holdings out (a terabyte of memory, no swap), so that it lets any level
 * through and the allocations themselves meet the limit. */
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace qv_test
{

/* Process-wide size of the address space, from proc/self/statm. */
inline size_t address_space_bytes()
{
  long pages = 0;
  std::ifstream("/proc/self/statm") >> pages;
  return size_t(pages) * size_t(sysconf(_SC_PAGESIZE));
}

/* Limits the address space to what it is now and `more` bytes; false when refused. */
inline bool limit_address_space(size_t more)
{
  const rlim_t limit = rlim_t(address_space_bytes() + more);
  const rlimit rl = {limit, limit};
  return setrlimit(RLIMIT_AS, &rl) == 0;
}

/* Runs child(root) in a forked process; root is the folder holding the figures (proc/meminfo).
 * child returns the number of its failures, each told on standard error; the test fails unless
 * it returns 0 and exits normally. name tells the folders of tests running at once apart. */
template <typename Child> void run_with_limited_address_space(const char *name, Child &&child)
{
#ifdef QV_WITH_SANITIZER
  GTEST_SKIP() << "a sanitizer's shadow memory does not fit an address-space limit";
#endif
  const std::filesystem::path base = std::filesystem::path(testing::TempDir()) /
                                     (std::string(name) + "_" + std::to_string(getpid()));
  std::filesystem::create_directories(base / "proc");
  std::ofstream(base / "proc/meminfo") << "MemTotal: 1073741824 kB\nSwapTotal: 0 kB\n";
  fflush(stdout);
  fflush(stderr);
  const pid_t pid = fork();
  if (pid == 0) {
    const std::string root = base.string();
    _exit(child(root));
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  std::filesystem::remove_all(base);
}

}  // namespace qv_test
