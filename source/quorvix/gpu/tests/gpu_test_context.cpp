/*
 * Brings up one GL context on a private X server for the whole program and makes off-screen
 * buffers to draw into. The first require call does all the work and leaves the context current;
 * its outcome stays in function statics, so later calls only report it. The off-screen function
 * calls GL directly and so needs a successful require before it.
 */
#include "gpu_test_context.h"

#include <GL/glew.h>
#include <GL/glx.h>
#include <X11/Xlib.h>

#include "GPU_extensions.h"
#include "qv_test_xvfb.h"

/* Kept for the program's life; the server goes away at exit. */
static Display *gpu_test_display = nullptr;
static GLXContext gpu_test_glx = nullptr;

bool gpu_test_context_require(std::string *reason)
{
  static int state = 0; /* 0 untried, 1 ready, -1 failed */
  static std::string failure;
  if (state == 0) {
    // Counts as failed until the last step succeeds, so every early return below is remembered and
    // a later call gives the same reason without trying again.
    state = -1;
    if (!QV_xvfb_start(&failure)) {
      *reason = failure;
      return false;
    }
    gpu_test_display = XOpenDisplay(nullptr);
    Display *display = gpu_test_display;
    if (!display) {
      failure = "cannot open display " + QV_xvfb_display();
      *reason = failure;
      return false;
    }
    int attribs[] = {GLX_RGBA, GLX_RED_SIZE,   8,  GLX_GREEN_SIZE,   8,   GLX_BLUE_SIZE,
                     8,        GLX_DEPTH_SIZE, 24, GLX_DOUBLEBUFFER, None};
    XVisualInfo *visual = glXChooseVisual(display, DefaultScreen(display), attribs);
    if (!visual) {
      failure = "no GLX visual with 8-bit RGBA and depth";
      *reason = failure;
      return false;
    }
    XSetWindowAttributes swa = {};
    // A window whose visual differs from its parent's needs a colormap of that visual, or X
    // refuses it with BadMatch.
    swa.colormap =
        XCreateColormap(display, RootWindow(display, visual->screen), visual->visual, AllocNone);
    Window window = XCreateWindow(display, RootWindow(display, visual->screen), 0, 0, 64, 64, 0,
                                  visual->depth, InputOutput, visual->visual, CWColormap, &swa);
    gpu_test_glx = glXCreateContext(display, visual, nullptr, True);
    GLXContext context = gpu_test_glx;
    XFree(visual);
    if (!context || !glXMakeCurrent(display, window, context)) {
      failure = "cannot create or make current a GLX context";
      *reason = failure;
      return false;
    }
    GPU_platform_init();
    state = 1;
  }
  if (state < 0) {
    *reason = failure;
  }
  return state > 0;
}

GPUOffScreen *gpu_test_offscreen_begin(int size)
{
  GPUOffScreen *ofs = GPU_offscreen_new(size, size);
  if (!ofs) {
    return nullptr;
  }
  GPU_offscreen_bind(ofs);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glDisable(GL_LIGHTING);
  glDisable(GL_DEPTH_TEST);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  return ofs;
}
