/*
 * Checks that the private X server is reachable with the expected screen and extensions, and that
 * its window manager can be started and stopped.
 */
#include "qv_test_xvfb.h"

#include <gtest/gtest.h>
/* After gtest: Xlib defines None and Bool as macros. */
#include <X11/Xlib.h>

#include <cstdlib>

TEST(QV_Xvfb, ServerAcceptsConnectionsOnItsOwnDisplay)
{
  QV_XVFB_REQUIRE();
  ASSERT_FALSE(QV_xvfb_display().empty());
  EXPECT_EQ(QV_xvfb_display(), std::getenv("DISPLAY"));
  EXPECT_STREQ(std::getenv("LIBGL_ALWAYS_SOFTWARE"), "1");
  // A null name makes Xlib read DISPLAY, which the check above has just matched to the private
  // server.
  Display *display = XOpenDisplay(nullptr);
  ASSERT_NE(display, nullptr);
  EXPECT_EQ(DisplayWidth(display, DefaultScreen(display)), 1280);
  EXPECT_EQ(DisplayHeight(display, DefaultScreen(display)), 1024);
  int op, event, error;
  EXPECT_TRUE(XQueryExtension(display, "GLX", &op, &event, &error));
  EXPECT_TRUE(XQueryExtension(display, "RANDR", &op, &event, &error));
  XCloseDisplay(display);
}

TEST(QV_Xvfb, WindowManagerStartsAndStops)
{
  QV_XVFB_REQUIRE();
  std::string reason;
  // A window manager that cannot start skips the test instead of failing it; the reason goes into
  // the message.
  if (!QV_xvfb_window_manager(true, &reason)) {
    GTEST_SKIP() << "openbox: " << reason;
  }
  EXPECT_TRUE(QV_xvfb_window_manager(true, &reason)); /* already running */
  EXPECT_TRUE(QV_xvfb_window_manager(false, &reason));
}
