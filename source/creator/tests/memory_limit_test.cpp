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
#include <vector>
#include <fcntl.h>

namespace
{

struct Limited {
  int status = -1; /* exit status, 128 + signal, or -2 when it had to be stopped */
  std::string out, err;
};

/* `quorvix -b` and args with its address space limited to kib KiB; stopped after seconds. */
Limited run_limited(const std::filesystem::path &folder, rlim_t kib, int seconds,
                    const std::vector<std::string> &args = {})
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
    std::vector<char *> argv = {const_cast<char *>(QV_QUORVIX_EXE), const_cast<char *>("-b")};
    for (const std::string &arg : args) {
      argv.push_back(const_cast<char *>(arg.c_str()));
    }
    argv.push_back(nullptr);
    char *envp[] = {const_cast<char *>(home.c_str()), const_cast<char *>("PATH=/usr/bin:/bin"),
                    nullptr};
    execve(argv[0], argv.data(), envp);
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

/* A subdivision level the room left under the limit cannot hold is refused, and the modifier
 * passes the cube through; one that fits runs. The room is what the limit leaves after the whole
 * address space, which the script fills with a block of its own as a window's graphics driver
 * does: the guarded blocks alone made the level look as if it fitted, and its arrays failed. */
TEST(MemoryLimit, SubdivisionLevelBeyondTheRoomIsRefused)
{
#ifdef QV_WITH_SANITIZER
  GTEST_SKIP() << "a sanitizer's shadow memory does not fit an address-space limit";
#endif
  std::string pattern = (std::filesystem::temp_directory_path() / "qv_limit_XXXXXX").string();
  const std::filesystem::path folder = mkdtemp(pattern.data());
  const rlim_t kib = 3000000;
  std::ofstream(folder / "subsurf.py")
      << "import sys, qpy\n"
         "limit, level = int(sys.argv[-2]) * 1024, int(sys.argv[-1])\n"
         "scene = qpy.data.scenes[0]\n"
         "ob = [o for o in scene.objects if o.type == 'MESH'][0]\n"
         "ob.modifiers.new('', 'SUBSURF').levels = level\n"
         "size = int(open('/proc/self/statm').read().split()[0]) * 4096\n"
         "pad = bytearray(limit - size - (300 << 20))\n"
         "me = ob.create_mesh(scene, True, 'PREVIEW')\n"
         "print('evaluated', len(me.verts), len(me.faces))\n";
  struct Case {
    int level;
    const char *evaluated;
  };
  /* Level 10 of the cube takes some 650 MB, level 8 some 40 MB. */
  for (const Case &c : {Case{10, "evaluated 8 6\n"}, Case{8, "evaluated 393218 393216\n"}}) {
    SCOPED_TRACE("level " + std::to_string(c.level));
    const Limited run = run_limited(folder, kib, 120,
                                    {"-P", (folder / "subsurf.py").string(), "--",
                                     std::to_string(kib), std::to_string(c.level)});
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_NE(run.out.find(c.evaluated), std::string::npos) << run.out << run.err;
    EXPECT_NE(run.out.find("Quorvix quit"), std::string::npos) << run.out << run.err;
    EXPECT_EQ(run.err.find("returns null"), std::string::npos) << run.err;
  }
  std::filesystem::remove_all(folder);
}

} // namespace
