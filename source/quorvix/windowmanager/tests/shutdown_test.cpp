/* The exit status of the shutdown and what it prints, in a child process (it never returns). */

#include "WM_api.h"

#include "QKE_context.h"
#include "QKE_global.h"
#include "QKE_kernel.h"

#include "MEM_guardedalloc.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

struct Exit {
  int status;
  std::string out;
};

/* Runs the shutdown in a child with the break flag, a leaked block and debug as given; the
 * child's standard input holds input. */
Exit shutdown_in_child(short break_flag, bool leak, bool debug = false, const char *input = "",
                       bool background = true)
{
  int fds[2], in[2];
  EXPECT_EQ(pipe(fds), 0);
  EXPECT_EQ(pipe(in), 0);
  EXPECT_EQ(write(in[1], input, strlen(input)), ssize_t(strlen(input)));
  close(in[1]);
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[1], STDOUT_FILENO);
    dup2(in[0], STDIN_FILENO);
    QKE_globals_init();
    QKE_kernel_init();
    QKE_globals.background = background ? 1 : 0;
    QKE_globals.break_flag = break_flag;
    if (debug) {
      QKE_globals.flags |= QKE_GFLAG_DEBUG;
    }
    if (leak) {
      MEM_alloc_block(16, "left behind");
    }
    WM_shutdown(CTX_create());
  }
  close(fds[1]);
  close(in[0]);
  std::string out;
  char buffer[4096];
  ssize_t n;
  while ((n = read(fds[0], buffer, sizeof(buffer))) > 0) {
    out.append(buffer, size_t(n));
  }
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

TEST(Shutdown, ExitStatusFollowsTheBreakFlag)
{
  const struct {
    const char *name;
    short break_flag;
    int status;
    bool background;
  } rows[] = {{"no break", 0, 0, true},
              {"interrupted render", 1, 1, true},
              {"other value", 2, 0, true},
              /* Escape in the window sets the flag too, to close a menu or end a tool. */
              {"escape pressed in the window", 1, 0, false}};
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    const Exit e = shutdown_in_child(row.break_flag, false, false, "", row.background);
    EXPECT_EQ(e.status, row.status);
    EXPECT_EQ(e.out, "\nQuorvix quit\n");
  }
}

TEST(Shutdown, LeakedBlocksAreCountedBeforeTheGoodbye)
{
  const Exit e = shutdown_in_child(0, true);
  EXPECT_EQ(e.out.rfind("Error Totblock: 1\n", 0), 0u) << e.out;
  EXPECT_TRUE(e.out.ends_with("\nQuorvix quit\n"));
}

TEST(Shutdown, WithDebugItWaitsForAKey)
{
  const Exit e = shutdown_in_child(0, false, true, "\n");
  EXPECT_EQ(e.status, 0);
  EXPECT_EQ(e.out, "\nQuorvix quit\npress enter key to exit...\n\n");
}

} // namespace
