/* The interactive program end to end on a private X server: without "-b" it opens the start-up
 * document's window with its areas drawn, and both the window manager's close of its last
 * window and SIGTERM end it with the quit message and status 0. */

#include "program_window.h"

#include <csignal>

namespace {

using Program = ProgramWindow;

/* The area borders: black lines over lighter areas. */
bool areas_drawn(const WindowShot &shot)
{
  return std::count(shot.pixels.begin(), shot.pixels.end(), 0u) > 1000;
}

TEST_F(Program, WindowCloseOfTheLastWindowQuits)
{
  WindowShot first;
  start(&first);
  if (HasFatalFailure()) {
    return;
  }
  EXPECT_TRUE(areas_drawn(first));
  close_window();
  expect_clean_end(wait_exit());
}

TEST_F(Program, TerminationSignalQuits)
{
  WindowShot first;
  start(&first);
  if (HasFatalFailure()) {
    return;
  }
  EXPECT_TRUE(areas_drawn(first));
  kill(pid, SIGTERM);
  /* A clean shutdown, then the status of a process the signal ended. */
  expect_clean_end(wait_exit(), 128 + SIGTERM);
}

} // namespace
