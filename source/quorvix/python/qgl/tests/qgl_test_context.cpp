/* A GLX context for the OpenGL script module's tests (kept apart: the X headers' macros clash
 * with the test framework's). */

#include "qv_test_xvfb.h"

#include <GL/glx.h>
#include <X11/Xlib.h>

#include <string>

// Makes one GLX context on a 64 by 64 window the first time it is called and leaves it current for
// the tests. The outcome is kept in statics, so later calls only repeat it. A failed first call is
// not tried again: the same failure text comes back through reason.
bool gl_context(std::string *reason)
{
  static int state = 0;
  static std::string failure;
  if (state == 0) {
    // Set before the work starts, so each early return below leaves the failed state behind.
    state = -1;
    if (!QV_xvfb_start(&failure)) {
      *reason = failure;
      return false;
    }
    Display *display = XOpenDisplay(nullptr);
    int attribs[] = {GLX_RGBA, GLX_RED_SIZE, 8, GLX_GREEN_SIZE, 8, GLX_BLUE_SIZE, 8, GLX_DEPTH_SIZE, 24, None};
    XVisualInfo *visual = display ? glXChooseVisual(display, DefaultScreen(display), attribs) : nullptr;
    if (!visual) {
      failure = "no display or GLX visual";
      *reason = failure;
      return false;
    }
    XSetWindowAttributes swa = {};
    swa.colormap = XCreateColormap(display, RootWindow(display, visual->screen), visual->visual, AllocNone);
    Window window = XCreateWindow(display, RootWindow(display, visual->screen), 0, 0, 64, 64, 0,
                                  visual->depth, InputOutput, visual->visual, CWColormap, &swa);
    GLXContext context = glXCreateContext(display, visual, nullptr, True);
    XFree(visual);
    if (!context || !glXMakeCurrent(display, window, context)) {
      failure = "cannot make a GLX context current";
      *reason = failure;
      return false;
    }
    state = 1;
  }
  *reason = failure;
  return state > 0;
}

