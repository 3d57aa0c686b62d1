/* Asked to quit, or to close its window, while a game runs, the program ends the game first and
 * then quits as it would from the editor: carried out inside the game's loop the request froze
 * the program (the interpreter's lock is the game's) or freed the window under it. */

#include "game_window_fixture.h"

#include <signal.h>
#include <sys/wait.h>

namespace
{

struct GameQuitWindow : GameWindowTest {
  /* The program's exit status once it has ended by itself, -1 when it still runs after 60 s. */
  int exit_status()
  {
    for (int waited = 0; waited < 60000; waited += 50) {
      int status = 0;
      if (waitpid(pid, &status, WNOHANG) == pid) {
        QV_xvfb_wait_windows_gone(pid);
        pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 256 + WTERMSIG(status);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return -1;
  }
};

TEST_F(GameQuitWindow, QuitOrCloseDuringTheGameEndsItThenTheProgram)
{
  struct Case {
    const char *name;
    bool close_window;
    int status;
  };
  const Case cases[] = {
      {"termination signal", false, 128 + SIGTERM},
      {"the window's close button", true, 0},
  };
  make_document("import qpy\nqpy.ops.wm.save_as_mainfile(path='doc.quorv')\n");
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    open_window({"doc.quorv"});
    ASSERT_TRUE(QV_xtest_key_until(display, window, XK_p, [&] { return printed(kGameStarted); }))
        << output();
    if (c.close_window) {
      QV_xtest_close_window(display, window);
    }
    else {
      kill(pid, SIGTERM);
    }
    EXPECT_EQ(exit_status(), c.status) << output();
    EXPECT_TRUE(printed(kGameFinished)) << output();
    EXPECT_NE(output().find("\nQuorvix quit\n"), std::string::npos) << output();
    EXPECT_EQ(output().find("Error Totblock"), std::string::npos) << output();
    QV_test_program_stop(&pid);
    XCloseDisplay(display);
    display = nullptr;
  }
}

}  // namespace
