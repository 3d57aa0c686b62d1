/* Reading the index back-buffer of a 1280 x 1024 main region under Mesa's llvmpipe:
 * ED_view3d_backbuf_read (a new image buffer, the pixels read and every one decoded to its
 * index) beside a bare glReadPixels of the same rectangle into a buffer kept between runs, in
 * the same GL context and window. The back buffer holds a different index every 8 x 8 pixels,
 * so every pixel is decoded. */

#include "ED_view3d.h"
#include "ED_view3d_select.h"

#include "IMB_imbuf.h"
#include "IMB_imbuf_types.h"
#include "WM_draw_api.h"

#include "screen_types.h"
#include "view3d_types.h"

#include "bench_glx_window.h"

#include <GL/gl.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

namespace
{

constexpr int kWidth = 1280, kHeight = 1024;

/* The main region over the whole window with its back buffer full of index colours. */
struct Scene3D {
  BenchGLXWindow window;
  View3D v3d{};
  RegionView3D rv3d{};
  ARegion region{};
  ViewContext3D vc{};
  bool ready = false;
  std::string reason;

  Scene3D()
  {
    if (!bench_glx_window_open(&window, kWidth, kHeight, &reason)) {
      return;
    }
    region.winx = kWidth;
    region.winy = kHeight;
    region.winrct = {0, kWidth - 1, 0, kHeight - 1};
    region.regiondata = &rv3d;
    vc.region = &region;
    vc.view3d = &v3d;
    vc.region_view = &rv3d;
    glViewport(0, 0, kWidth, kHeight);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, kWidth, 0, kHeight, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_DITHER);
    glDrawBuffer(GL_BACK);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    /* The colour depth is queried once and kept: not inside glBegin, where GL answers nothing. */
    wm_framebuffer_color_bits();
    unsigned int index = 1;
    glBegin(GL_QUADS);
    for (int y = 0; y < kHeight; y += 8) {
      for (int x = 0; x < kWidth; x += 8, index++) {
        WM_backbuf_index_color_set(index);
        glVertex2i(x, y);
        glVertex2i(x + 8, y);
        glVertex2i(x + 8, y + 8);
        glVertex2i(x, y + 8);
      }
    }
    glEnd();
    glFinish();
    ready = true;
  }
};

Scene3D &scene()
{
  static Scene3D s;
  return s;
}

void BM_BackbufRead_Quorvix(benchmark::State &state)
{
  Scene3D &s = scene();
  if (!s.ready) {
    state.SkipWithError(s.reason.c_str());
    return;
  }
  for (auto _ : state) {
    ImBuf *buf = ED_view3d_backbuf_read(&s.vc, 0, 0, kWidth - 1, kHeight - 1);
    benchmark::DoNotOptimize(buf->byte_pixels[kWidth * 8 + 9]);
    IMB_imbuf_release(buf);
  }
  ImBuf *buf = ED_view3d_backbuf_read(&s.vc, 0, 0, kWidth - 1, kHeight - 1);
  if (!buf || buf->byte_pixels[kWidth * 8 + 9] != kWidth / 8 + 2) {
    state.SkipWithError("the read gave the wrong index");
  }
  IMB_imbuf_release(buf);
}

void BM_BackbufRead_glReadPixels(benchmark::State &state)
{
  Scene3D &s = scene();
  if (!s.ready) {
    state.SkipWithError(s.reason.c_str());
    return;
  }
  std::vector<unsigned int> pixels(size_t(kWidth) * kHeight);
  for (auto _ : state) {
    glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    benchmark::DoNotOptimize(pixels[kWidth * 8 + 9]);
  }
}

} // namespace

BENCHMARK(BM_BackbufRead_Quorvix)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BackbufRead_glReadPixels)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
