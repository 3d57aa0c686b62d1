/* What a piece of immediate-mode drawing sends to GL, caught in GL's feedback mode: each point,
 * line and polygon after transformation and clipping, in window pixels, with the colour of
 * each vertex. Quads and polygons reach it as triangles. */
#pragma once

#include <GL/gl.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <vector>

struct GPUFeedbackVertex {
  float x, y;
  float rgba[4];
};

struct GPUFeedbackPrimitive {
  GLenum kind; /* GL_POINT_TOKEN, GL_LINE_TOKEN (resets too) or GL_POLYGON_TOKEN */
  std::vector<GPUFeedbackVertex> verts;
};

inline std::vector<GPUFeedbackPrimitive> gpu_test_feedback_capture(
    const std::function<void()> &draw)
{
  std::vector<GLfloat> buffer(1 << 16);
  glFeedbackBuffer(GLsizei(buffer.size()), GL_3D_COLOR, buffer.data());
  glRenderMode(GL_FEEDBACK);
  draw();
  const int n = glRenderMode(GL_RENDER);
  EXPECT_GE(n, 0) << "feedback buffer overflow";
  std::vector<GPUFeedbackPrimitive> out;
  auto vertex = [&](int &i) {
    const GLfloat *f = &buffer[std::size_t(i)];
    i += 7; /* x, y, z, r, g, b, a */
    return GPUFeedbackVertex{f[0], f[1], {f[3], f[4], f[5], f[6]}};
  };
  for (int i = 0; i < n;) {
    const auto token = GLenum(buffer[std::size_t(i++)]);
    GPUFeedbackPrimitive p{token, {}};
    if (token == GL_POINT_TOKEN || token == GL_BITMAP_TOKEN || token == GL_DRAW_PIXEL_TOKEN ||
        token == GL_COPY_PIXEL_TOKEN) {
      p.verts.push_back(vertex(i));
    }
    else if (token == GL_LINE_TOKEN || token == GL_LINE_RESET_TOKEN) {
      p.kind = GL_LINE_TOKEN;
      p.verts.push_back(vertex(i));
      p.verts.push_back(vertex(i));
    }
    else if (token == GL_POLYGON_TOKEN) {
      const int count = int(buffer[std::size_t(i++)]);
      for (int k = 0; k < count; k++) {
        p.verts.push_back(vertex(i));
      }
    }
    else if (token == GL_PASS_THROUGH_TOKEN) {
      i++;
      continue;
    }
    out.push_back(p);
  }
  return out;
}
