/* The animation context drawing into a square off-screen GL buffer that is read back; a test
 * is skipped where no GL context can be made. */
#pragma once

#include "anim_fixture.h"

#include "gpu_offscreen_fixture.h"

#include <GL/gl.h>

#include <vector>

class AnimDrawFixture : public GPUOffscreenFixture<AnimFixture, 64>
{
protected:
  /* RGBA rows from the bottom, as last read back. */
  std::vector<unsigned char> pixels;

  /* Draws on white, a pixel a unit across and top units up the buffer, and reads it back. */
  template <typename Draw> void draw_read_back(Draw draw, int top = kSize)
  {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, kSize, 0, top, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClearColor(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    draw();
    pixels.assign(size_t(kSize) * kSize * 4, 0);
    glReadPixels(0, 0, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  }
  const unsigned char *pixel(int x, int y) const
  {
    return &pixels[(size_t(y) * kSize + size_t(x)) * 4];
  }
};
