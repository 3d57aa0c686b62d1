/* A mapped double-buffered GLX window on the tests' private Xvfb (Mesa llvmpipe) with its
 * context current and the GPU layer's platform state initialised, for benchmarks that draw or
 * read pixels. */
#pragma once

#include <string>

struct _XDisplay;
struct __GLXcontextRec;

struct BenchGLXWindow {
  _XDisplay *display = nullptr;
  unsigned long window = 0;
  __GLXcontextRec *context = nullptr;
};

/* False with the reason when no server, visual or context can be had. */
bool bench_glx_window_open(BenchGLXWindow *w, int width, int height, std::string *reason);
