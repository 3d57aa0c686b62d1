/* An off-screen GL buffer of size x size under a pixel projection (0..size each way), on the GPU
 * tests' private Xvfb; the test is skipped when no context can be had. */
#pragma once

#include "GPU_extensions.h"

#include "gpu_test_context.h"

#include <GL/glew.h>

#include <array>

using GLRgb = std::array<int, 3>;

/* R, G, B of the pixel at (x, y) of the bound buffer. */
inline GLRgb gl_pixel_rgb(int x, int y)
{
  unsigned char px[4];
  glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
  return {px[0], px[1], px[2]};
}

template <int Size> class InterfaceGLTest : public GPUContextTest
{
protected:
  static constexpr int kSize = Size;
  GPUOffScreen *ofs = nullptr;
  void SetUp() override
  {
    GPUContextTest::SetUp();
    if (IsSkipped()) {
      return;
    }
    ofs = gpu_test_offscreen_begin(Size);
    ASSERT_NE(ofs, nullptr);
    glMatrixMode(GL_PROJECTION);
    glOrtho(0, Size, 0, Size, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glViewport(0, 0, Size, Size);
    glScissor(0, 0, Size, Size);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor4f(1, 1, 1, 1);
  }
  void TearDown() override
  {
    if (ofs) {
      GPU_offscreen_unbind(ofs);
      GPU_offscreen_free(ofs);
    }
  }
};
