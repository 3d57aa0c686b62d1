/* A scene, view and main region over a small off-screen buffer under a real GL context, looking
 * down the -z axis from 10 units with the default theme current for the 3D view; and reading a
 * draw back through GL feedback. */
#pragma once

#include "ED_view3d.h"
#include "view3d_intern.h"
#include "view3d_object_flags.h"

#include "gpu_test_context.h"

#include "GPU_draw.h"
#include "GPU_extensions.h"
#include "GPU_vertex_buffers.h"
#include "QKE_global.h"
#include "QKE_kernel.h"
#include "QKE_main.h"
#include "QKE_scene.h"
#include "QVI_listbase.h"
#include "QVI_math_matrix.h"
#include "UI_resources.h"
#include "scene_types.h"
#include "screen_types.h"
#include "userdef_types.h"
#include "view3d_types.h"

#include <GL/gl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

/* Tests derive from this class, add objects to the scene and draw them, often through feedback_of.
   SetUp leaves the buffer bound and the view matrix loaded. */
class View3DGLSceneTest : public GPUContextTest
{
protected:
  /* Buffer, viewport and region share this size, so region coordinates are also pixels of the
     buffer. */
  static constexpr int kSize = 128;
  GPUOffScreen *ofs = nullptr;
  Scene *scene = nullptr;
  ARegion region{};
  RegionView3D rv3d{};
  View3D v3d{};
  int saved_flags = 0;

  void SetUp() override
  {
    GPUContextTest::SetUp();
    if (IsSkipped()) {
      return;
    }
    QKE_globals_init();
    QKE_kernel_init();
    GPU_hooks_install();
    UI_theme_default_init();
    UI_theme_set(1, 0);
    saved_flags = QKE_globals.flags;
    ofs = gpu_test_offscreen_begin(kSize);
    ASSERT_NE(ofs, nullptr);
    scene = QKE_scene_add("Scene");
    ASSERT_NE(scene, nullptr);
    region.winx = kSize;
    region.winy = kSize;
    region.regiondata = &rv3d;
    v3d.lens = 35.0f;
    v3d.near = 0.01f;
    v3d.far = 500.0f;
    v3d.lay = 1;
    v3d.drawtype = OB_SOLID;
    v3d.zbuf = 1;
    /* With x, y and z at zero this is the identity rotation. */
    rv3d.viewquat[0] = 1.0f;
    rv3d.dist = 10.0f;
    rv3d.persp = RV3D_PERSP;
    glViewport(0, 0, kSize, kSize);
    /* The setup works from the region's size and the view's lens, distance and rotation, so all of
       them are filled in first. */
    view3d_matrices_setup(nullptr, nullptr, &v3d, scene, &region);
    /* An object matrix of identity makes the combined view and object matrix equal to the view
       matrix. */
    QVI_m4_copy(rv3d.viewmatob, rv3d.viewmat);
    load_view();
  }

  void TearDown() override
  {
    if (IsSkipped()) {
      return;
    }
    QKE_globals.flags = saved_flags;
    /* Null when SetUp stopped before the buffer was made. */
    if (ofs) {
      GPU_offscreen_unbind(ofs);
      GPU_offscreen_free(ofs);
    }
    QVI_list_free_links(&QKE_userdef.themes);
    QKE_main_destroy(QKE_globals.main);
    QKE_globals.main = nullptr;
    GPU_buffer_pool_free(nullptr);
  }

  void load_view()
  {
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(&rv3d.viewmat[0][0]);
  }
};

/* What a draw sent, in window coordinates. */
struct FedLine {
  float a[3], b[3];
};
struct Fed {
  std::vector<FedLine> lines;
  std::vector<std::array<float, 3>> points;
  int polygons = 0;
  int bitmaps = 0;
};

/* Runs the draw in GL feedback mode, where nothing is rasterised, and sorts the returned tokens
   into lines, points and counts. */
template <typename Fn> Fed feedback_of(Fn &&draw)
{
  std::vector<GLfloat> buffer(1 << 21);
  /* GL_3D returns x, y and z for each vertex and no colour, so every vertex takes three floats.
     The buffer has to be set before the mode is entered. */
  glFeedbackBuffer(GLsizei(buffer.size()), GL_3D, buffer.data());
  glRenderMode(GL_FEEDBACK);
  draw();
  /* Leaving feedback mode returns the number of values written, or a negative number on overflow,
     in which case the loop does not run. */
  const GLint n = glRenderMode(GL_RENDER);
  EXPECT_GE(n, 0) << "feedback buffer overflowed";
  Fed out;
  for (GLint i = 0; i < n;) {
    const GLint token = GLint(buffer[size_t(i++)]);
    if (token == GL_LINE_TOKEN || token == GL_LINE_RESET_TOKEN) {
      FedLine l;
      std::copy_n(&buffer[size_t(i)], 3, l.a);
      std::copy_n(&buffer[size_t(i) + 3], 3, l.b);
      out.lines.push_back(l);
      i += 6;
    }
    else if (token == GL_POINT_TOKEN) {
      out.points.push_back({buffer[size_t(i)], buffer[size_t(i) + 1], buffer[size_t(i) + 2]});
      i += 3;
    }
    else if (token == GL_BITMAP_TOKEN || token == GL_DRAW_PIXEL_TOKEN ||
             token == GL_COPY_PIXEL_TOKEN) {
      out.bitmaps += token == GL_BITMAP_TOKEN;
      i += 3;
    }
    else if (token == GL_POLYGON_TOKEN) {
      /* The vertex count comes first, then the vertices: a triangle takes 1 + 3 * 3 = 10 values. */
      i += GLint(buffer[size_t(i)]) * 3 + 1;
      out.polygons++;
    }
    else if (token == GL_PASS_THROUGH_TOKEN) {
      i++;
    }
    else {
      /* The length of an unknown token is not known, so the rest cannot be read in step. */
      ADD_FAILURE() << "unexpected feedback token " << token;
      break;
    }
  }
  return out;
}
