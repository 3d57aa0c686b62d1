/* The interactive program end to end on a private X server: without "-b" it opens the start-up
 * document's window with its areas drawn, and both the window manager's close of its last
 * window and SIGTERM end it with the quit message and status 0. */

#include "qv_test_wait.h"
#include "qv_test_xvfb.h"

#include <gtest/gtest.h>

/* After gtest: Xlib's macros would clash with its names. */
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <set>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::chrono_literals;

pid_t spawn(const std::vector<std::string> &args, const std::vector<std::string> &env_strings,
            const std::filesystem::path &out, const std::filesystem::path &folder)
{
  std::vector<std::string> argv_strings = args, env_copy = env_strings;
  std::vector<char *> argv, env;
  for (std::string &a : argv_strings) {
    argv.push_back(a.data());
  }
  argv.push_back(nullptr);
  for (std::string &e : env_copy) {
    env.push_back(e.data());
  }
  env.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, (out.string() + ".err").c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), env.data()) != 0) {
    pid = -1;
  }
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

std::string file_text(const std::filesystem::path &path)
{
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

uint32_t be32(const std::string &data, size_t word)
{
  const auto *p = reinterpret_cast<const unsigned char *>(data.data()) + 4 * word;
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

/* The colours of a 32-bit xwd dump of the screen (empty when it cannot be read). */
std::set<uint32_t> screenshot_colours(const std::filesystem::path &folder)
{
  const std::filesystem::path dump = folder / "screen.xwd";
  const pid_t pid = spawn({"/usr/bin/xwd", "-root", "-silent", "-out", dump.string()},
                          {"DISPLAY=" + QV_xvfb_display()}, folder / "xwd.txt", folder);
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) ||
      WEXITSTATUS(status) != 0) {
    return {};
  }
  const std::string data = file_text(dump);
  if (data.size() < 100 || be32(data, 11) != 32) {
    return {};
  }
  const size_t offset = be32(data, 0) + size_t(be32(data, 19)) * 12;
  const bool lsb_first = be32(data, 7) == 0;
  std::set<uint32_t> colours;
  for (size_t at = offset; at + 4 <= data.size(); at += 4) {
    const auto *p = reinterpret_cast<const unsigned char *>(data.data()) + at;
    const uint32_t pixel = lsb_first ? uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16
                                     : uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
    colours.insert(pixel);
  }
  return colours;
}

class Program : public testing::Test {
 protected:
  std::filesystem::path folder;
  Display *display = nullptr;
  pid_t pid = -1;

  void SetUp() override
  {
    QV_XVFB_REQUIRE();
    if (access("/usr/bin/xwd", X_OK) != 0) {
      GTEST_SKIP() << "xwd (package x11-apps) is not installed";
    }
    std::string pattern = (std::filesystem::temp_directory_path() / "qv_screen_XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr) << pattern;
    folder = std::filesystem::canonical(pattern);
    display = XOpenDisplay(QV_xvfb_display().c_str());
    ASSERT_NE(display, nullptr);
  }

  void TearDown() override
  {
    QV_test_program_stop(&pid);
    if (display) {
      XCloseDisplay(display);
    }
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }

  void start()
  {
    pid = spawn({QV_QUORVIX_EXE},
                {"HOME=" + folder.string(), "TEMP=" + folder.string(), "PATH=/usr/bin:/bin",
                 "DISPLAY=" + QV_xvfb_display(), "LIBGL_ALWAYS_SOFTWARE=1",
                 /* The GL driver's own allocations are not the program's: its blocks are
                  * counted by the guarded allocator at exit instead. */
                 "ASAN_OPTIONS=detect_leaks=0"},
                folder / "out.txt", folder);
    ASSERT_GT(pid, 0) << QV_QUORVIX_EXE;
  }

  /* The program's top-level window once it is mapped. */
  Window program_window() { return QV_xvfb_top_window(display, 100, 30000); }

  /* Waits until the screen shows the area borders: black lines over lighter areas. */
  bool areas_drawn()
  {
    return QV_wait_until(
        [&] {
          const std::set<uint32_t> colours = screenshot_colours(folder);
          return colours.count(0) && colours.size() >= 3;
        },
        30s, 100ms);
  }

  /* The exit status, or -1 when the program did not end in time. */
  int wait_exit()
  {
    int status = 0;
    if (!QV_wait_until([&] { return waitpid(pid, &status, WNOHANG) == pid; }, 30s, 20ms)) {
      return -1;
    }
    QV_xvfb_wait_windows_gone(pid);
    pid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  std::string output()
  {
    return file_text(folder / "out.txt");
  }
};

TEST_F(Program, WindowCloseOfTheLastWindowQuits)
{
  start();
  const Window window = program_window();
  ASSERT_NE(window, 0u) << "no window opened\n" << output();
  ASSERT_TRUE(areas_drawn()) << "the screenshot stayed blank\n" << output();

  XEvent event = {};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, window, False, NoEventMask, &event);
  XFlush(display);
  EXPECT_EQ(wait_exit(), 0) << output();
  EXPECT_TRUE(output().ends_with("\nQuorvix quit\n")) << output();
  EXPECT_EQ(output().find("Error Totblock"), std::string::npos) << output();
}

TEST_F(Program, TerminationSignalQuits)
{
  start();
  ASSERT_NE(program_window(), 0u) << "no window opened\n" << output();
  ASSERT_TRUE(areas_drawn()) << "the screenshot stayed blank\n" << output();
  kill(pid, SIGTERM);
  EXPECT_EQ(wait_exit(), 0) << output();
  EXPECT_TRUE(output().ends_with("\nQuorvix quit\n")) << output();
  EXPECT_EQ(output().find("Error Totblock"), std::string::npos) << output();
}

} // namespace
