/*
 * Starts the X server, then sets up the display, visual, window and context in the order each
 * depends on the one before, storing the handles in the caller's struct and stopping with a reason
 * at the first failure.
 */
#include "bench_glx_window.h"

#include "GPU_extensions.h"

#include "qv_test_xvfb.h"

#include <GL/glx.h>
#include <X11/Xlib.h>

bool bench_glx_window_open(BenchGLXWindow *w, int width, int height, std::string *reason)
{
  if (!QV_xvfb_start(reason)) {
    return false;
  }
  // A null name means the DISPLAY environment variable, so the server has to be up first.
  w->display = XOpenDisplay(nullptr);
  if (!w->display) {
    *reason = "cannot open display " + QV_xvfb_display();
    return false;
  }
  int attribs[] = {GLX_RGBA,       GLX_RED_SIZE, 8, GLX_GREEN_SIZE,   8,   GLX_BLUE_SIZE, 8,
                   GLX_DEPTH_SIZE, 24,           GLX_DOUBLEBUFFER, None};
  XVisualInfo *visual = glXChooseVisual(w->display, DefaultScreen(w->display), attribs);
  if (!visual) {
    *reason = "no GLX visual";
    return false;
  }
  XSetWindowAttributes swa = {};
  // The chosen visual may differ from the root window's, and X then refuses a window without a
  // matching colormap.
  swa.colormap = XCreateColormap(w->display, RootWindow(w->display, visual->screen),
                                 visual->visual, AllocNone);
  w->window = XCreateWindow(w->display, RootWindow(w->display, visual->screen), 0, 0,
                            unsigned(width), unsigned(height), 0, visual->depth, InputOutput,
                            visual->visual, CWColormap, &swa);
  XMapWindow(w->display, w->window);
  XSync(w->display, False);
  w->context = glXCreateContext(w->display, visual, nullptr, True);
  XFree(visual);
  if (!w->context || !glXMakeCurrent(w->display, w->window, w->context)) {
    *reason = "cannot make a GLX context current";
    return false;
  }
  GPU_platform_init();
  return true;
}
