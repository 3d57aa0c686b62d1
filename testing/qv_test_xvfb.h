/* A private X server for tests that open real windows: Xvfb on a display number it picks
 * itself (so parallel test programs never share one), with GLX (Mesa, software) and RandR,
 * and optionally the openbox window manager on it. One server per test program, started on
 * first use and stopped when the program exits. */
#pragma once

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

/* Starts the server once (later calls answer at once) and sets DISPLAY and
 * LIBGL_ALWAYS_SOFTWARE=1. False when no X server can start; the reason says why. */
bool QV_xvfb_start(std::string *reason);
/* Starts or stops openbox on the server; waits until it manages the screen. False with a
 * reason when the server is not running or openbox cannot start. */
bool QV_xvfb_window_manager(bool running, std::string *reason);
/* The display name in use (":N"), empty before a successful start. */
const std::string &QV_xvfb_display();

/* Runs the program exe as a child on the server, in folder (also its home and temporary
 * folder), on document when one is given, its output in folder/out.txt; -1 when it cannot fork.
 * QV_test_program_stop kills and reaps it, waits until the server has dropped its windows (so
 * that the next program's window is not mistaken for them) and sets *pid to -1. */
int QV_test_program_start(const char *exe, const std::string &folder, const std::string &document);
/* The same with the program's whole argument list. */
int QV_test_program_start(const char *exe, const std::string &folder,
                          const std::vector<std::string> &args);
void QV_test_program_stop(int *pid);
/* Waits until the server has dropped the windows of the ended (and reaped) program pid. */
void QV_xvfb_wait_windows_gone(int pid);

struct _XDisplay;
/* A viewable top-level window wider than min_width on display (a program under test once it has
 * mapped its window), waiting up to timeout_ms; 0 when none appears. Windows the server still
 * shows for an ended program do not count. */
unsigned long QV_xvfb_top_window(_XDisplay *display, int min_width, int timeout_ms);

/* Asks every running program's windows on display to answer once they have handled all input
 * sent before and drawn (the window system's sync request), and waits up to timeout_ms for the
 * answers. False when no program window is open or one did not answer in time. */
bool QV_xtest_sync(_XDisplay *display, int timeout_ms = 30000);

/* Presses and releases the key sym with the modifier keys held (XTest), then waits until the
 * programs have handled it (QV_xtest_sync). A sym of no key of the keyboard ("eacute") is put
 * on a spare key first. */
void QV_xtest_key(_XDisplay *display, unsigned long sym,
                  std::initializer_list<unsigned long> modifiers = {});
/* Ctrl+S, answering the save-over question; true once the program has written document anew
 * (within 60 s). */
bool QV_xtest_save(_XDisplay *display, const std::string &document);
/* Ctrl+S, then a copy of document at copy once the program has written it anew; empty when it
 * is not written within 60 s. */
std::string QV_xtest_save_copy(_XDisplay *display, const std::string &document,
                               const std::string &copy);
/* Moves the pointer to the middle of window (XTest), where the start-up layout's 3D view lies,
 * so that keys go to that area. */
void QV_xtest_pointer_to_middle(_XDisplay *display, unsigned long window);
/* Presses sym over the middle of window until done() holds, at most tries times: a key sent
 * before the program has laid its window out can land outside the area meant for it. */
bool QV_xtest_key_until(_XDisplay *display, unsigned long window, unsigned long sym,
                        const std::function<bool()> &done, int tries = 3);
/* Asks the program's top-level window to close, as a window manager's close button does. */
void QV_xtest_close_window(_XDisplay *display, unsigned long window);

/* In a test body: skips the test with the reason when no X server can start. */
#define QV_XVFB_REQUIRE()                                                                          \
  do {                                                                                             \
    std::string qv_xvfb_reason_;                                                                   \
    if (!QV_xvfb_start(&qv_xvfb_reason_)) {                                                        \
      GTEST_SKIP() << "no X server: " << qv_xvfb_reason_;                                          \
    }                                                                                              \
  } while (0)
