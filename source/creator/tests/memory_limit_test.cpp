/* The program under an address-space limit, as `ulimit -v 1500000` sets one: it used to wait for
 * ever at start-up while the BLAS's threads retried their buffers. */

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <fcntl.h>

namespace
{

struct Limited {
  int status = -1; /* exit status, 128 + signal, or -2 when it had to be stopped */
  std::string out, err;
};

/* `quorvix -b` with its address space limited to kib KiB; stopped after seconds. */
Limited run_limited(const std::filesystem::path &folder, rlim_t kib, int seconds)
{
  const std::string out_name = (folder / "out.txt").string();
  const std::string err_name = (folder / "err.txt").string();
  const std::string home = "HOME=" + folder.string();
  const pid_t pid = fork();
  if (pid == 0) {
    const int out = open(out_name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = open(err_name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(out, STDOUT_FILENO);
    dup2(err, STDERR_FILENO);
    const struct rlimit limit = {kib * 1024, kib * 1024};
    setrlimit(RLIMIT_AS, &limit);
    char *argv[] = {const_cast<char *>(QV_QUORVIX_EXE), const_cast<char *>("-b"), nullptr};
    char *envp[] = {const_cast<char *>(home.c_str()), const_cast<char *>("PATH=/usr/bin:/bin"),
                    nullptr};
    execve(argv[0], argv, envp);
    _exit(127);
  }
  Limited run;
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      run.status = -2;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  if (run.status != -2) {
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  std::ifstream out(out_name), err(err_name);
  run.out.assign(std::istreambuf_iterator<char>(out), std::istreambuf_iterator<char>());
  run.err.assign(std::istreambuf_iterator<char>(err), std::istreambuf_iterator<char>());
  return run;
}

TEST(MemoryLimit, BackgroundStartUpFinishes)
{
#ifdef QV_WITH_SANITIZER
  GTEST_SKIP() << "a sanitizer's shadow memory does not fit an address-space limit";
#endif
  std::string pattern = (std::filesystem::temp_directory_path() / "qv_limit_XXXXXX").string();
  const std::filesystem::path folder = mkdtemp(pattern.data());
  /* 1.2 and 1.5 GB: both hung on a machine of 15 cores, depending on where the threads' buffers
   * fell. */
  for (rlim_t kib : {rlim_t(1200000), rlim_t(1500000)}) {
    SCOPED_TRACE(std::to_string(kib) + " KiB");
    const Limited run = run_limited(folder, kib, 60);
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("Quorvix quit"), std::string::npos) << run.out << run.err;
  }
  std::filesystem::remove_all(folder);
}

} // namespace
