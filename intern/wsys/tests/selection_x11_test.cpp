#include "x11_testing.h"

#include "MEM_guardedalloc.h"

#include <cstdio>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

/* Runs xclip with stdin from in_path (or /dev/null) and stdout to out_path; 0 when it
 * cannot start. */
pid_t run_xclip(const std::vector<const char *> &args, const char *in_path, const char *out_path)
{
  const pid_t pid = fork();
  if (pid != 0) {
    return pid < 0 ? 0 : pid;
  }
  const int in = open(in_path ? in_path : "/dev/null", O_RDONLY);
  const int out = open(out_path ? out_path : "/dev/null", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const int quiet = open("/dev/null", O_WRONLY);
  dup2(in, 0);
  dup2(out, 1);
  dup2(quiet, 2);
  std::vector<const char *> argv = {"xclip"};
  argv.insert(argv.end(), args.begin(), args.end());
  argv.push_back(nullptr);
  execvp("xclip", const_cast<char *const *>(argv.data()));
  _exit(127);
}

std::string read_file(const std::string &path)
{
  std::string text;
  if (FILE *f = std::fopen(path.c_str(), "rb")) {
    char buf[256];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof(buf), f)) > 0) {
      text.append(buf, n);
    }
    std::fclose(f);
  }
  return text;
}

class WSYS_X11Selection : public WSYS_X11Test
{
protected:
  void SetUp() override
  {
    WSYS_X11Test::SetUp();
    if (IsSkipped() || HasFatalFailure()) {
      return;
    }
    const int rc = std::system("command -v xclip >/dev/null 2>&1");
    if (rc != 0) {
      GTEST_SKIP() << "xclip is not installed (Debian package xclip)";
    }
    dir = testing::TempDir();
  }
  /* Waits for the child while our system answers the selection requests. */
  int finish(pid_t pid)
  {
    int status = -1;
    const bool exited = pump([&] { return waitpid(pid, &status, WNOHANG) == pid; }, 5000);
    if (!exited) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  /* Text another program puts on the clipboard as target (null: xclip's own choice), as our
   * clipboard read gives it back; the program's exit is checked too. */
  void paste_from_xclip(const char *bytes, const char *target, std::string *text)
  {
    const std::string in = dir + "/wsys_xclip_in.txt";
    FILE *f = std::fopen(in.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs(bytes, f);
    std::fclose(f);
    std::vector<const char *> args = {"-i", "-selection", "clipboard", "-quiet", "-loops", "1"};
    if (target) {
      args.insert(args.end(), {"-t", target});
    }
    const pid_t pid = run_xclip(args, in.c_str(), nullptr);
    ASSERT_NE(pid, 0);
    const Atom clipboard = XInternAtom(display, "CLIPBOARD", False);
    ASSERT_TRUE(pump([&] {
      const Window owner = XGetSelectionOwner(display, clipboard);
      return owner != 0 && waitpid(pid, nullptr, WNOHANG) == 0;
    }));
    char *got = WSYS_api_clipboard_get(0);
    ASSERT_NE(got, nullptr);
    *text = got;
    MEM_free_block(got);
    EXPECT_EQ(finish(pid), 0);
  }
  std::string dir;
};

} // namespace

TEST_P(WSYS_X11Selection, OtherProgramsReadWhatWePut)
{
  for (int selection : {0, 1}) {
    SCOPED_TRACE(selection ? "primary" : "clipboard");
    const std::string text = selection ? "primary words" : "clipboard words äö";
    WSYS_api_clipboard_put(text.c_str(), selection);
    const std::string out = dir + "/wsys_xclip_out.txt";
    const pid_t pid =
        run_xclip({"-o", "-selection", selection ? "primary" : "clipboard"}, nullptr, out.c_str());
    ASSERT_NE(pid, 0);
    ASSERT_EQ(finish(pid), 0);
    EXPECT_EQ(read_file(out), text);
    char *own = WSYS_api_clipboard_get(selection); /* our own copy, without a round trip */
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(std::string(own), text);
    MEM_free_block(own);
  }
}

TEST_P(WSYS_X11Selection, WeReadWhatOtherProgramsPut)
{
  std::string text;
  ASSERT_NO_FATAL_FAILURE(paste_from_xclip("from another program", nullptr, &text));
  EXPECT_EQ(text, "from another program");
}

/* An owner offering only the STRING target gives Latin-1 bytes; they arrive as UTF-8, not as
 * bytes that are no text to the interface. */
TEST_P(WSYS_X11Selection, LatinOneStringOfAnotherProgramArrivesAsUtf8)
{
  std::string text;
  ASSERT_NO_FATAL_FAILURE(paste_from_xclip("caf\xe9 \xbd \xff", "STRING", &text));
  EXPECT_EQ(text, "caf\xc3\xa9 \xc2\xbd \xc3\xbf");
}

/* A program that asks for STRING gets Latin-1, with '?' for what Latin-1 lacks. */
TEST_P(WSYS_X11Selection, ProgramsAskingForStringGetLatinOne)
{
  WSYS_api_clipboard_put("caf\xc3\xa9 \xc2\xbd \xe2\x82\xac.", 0);
  const std::string out = dir + "/wsys_xclip_latin1_out.txt";
  const pid_t pid = run_xclip({"-o", "-selection", "clipboard", "-t", "STRING"}, nullptr,
                              out.c_str());
  ASSERT_NE(pid, 0);
  ASSERT_EQ(finish(pid), 0);
  EXPECT_EQ(read_file(out), "caf\xe9 \xbd ?.");
}

/* UTF8_STRING that is no UTF-8 (a stray, cut or overlong sequence, a surrogate): each byte
 * that starts no whole character arrives as U+FFFD, the valid characters as they were; the
 * console and the text editor cannot hand such bytes to scripts. */
TEST_P(WSYS_X11Selection, BrokenUtf8OfAnotherProgramArrivesRepaired)
{
  std::string text;
  ASSERT_NO_FATAL_FAILURE(paste_from_xclip(
      "a\xff b\xc3( c\xe2\x28\xa1 d\xc0\xaf e\xed\xa0\x80 \xc3\xa9\xe2\x82\xac\xe2\x82",
      "UTF8_STRING", &text));
  const std::string r = "\xef\xbf\xbd";
  EXPECT_EQ(text, "a" + r + " b" + r + "( c" + r + "(" + r + " d" + r + r + " e" + r + r + r +
                      " \xc3\xa9\xe2\x82\xac" + r + r);
}

INSTANTIATE_TEST_SUITE_P(WindowManager, WSYS_X11Selection, testing::Values(false, true),
                         wsys_test_param_name);
