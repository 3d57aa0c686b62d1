/* The GL fixture of the drawing tests of curves, surfaces, texts, metaballs, empties and
 * force fields: a scene, view and main region over a small off-screen buffer, looking down -z
 * from 10 units; what reaches the rasteriser is read back through GL feedback. */
#pragma once

#include "view3d_draw_object.h"
#include "view3d_object_flags.h"

#include "ED_view3d.h"
#include "view3d_intern.h"

#include "gpu_test_context.h"

#include "GPU_draw.h"
#include "GPU_extensions.h"
#include "GPU_vertex_buffers.h"
#include "MEM_guardedalloc.h"
#include "QKE_curve.h"
#include "QKE_displist.h"
#include "QKE_geometry.h"
#include "QKE_global.h"
#include "QKE_kernel.h"
#include "QKE_main.h"
#include "QKE_object.h"
#include "QKE_scene.h"
#include "QVI_listbase.h"
#include "UI_resources.h"
#include "curve_types.h"
#include "object_types.h"
#include "scene_types.h"
#include "screen_types.h"
#include "userdef_types.h"
#include "view3d_types.h"

#include <GL/gl.h>

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>


/* Segments, polygons and points a draw sent, each with its first vertex's colour (0..255). */
struct Sent {
  std::vector<std::array<int, 3>> segments, polygons, points;
  std::vector<std::array<float, 3>> segment_ends; /* window x, y and depth, two per segment */
};

/* Runs draw in GL feedback mode and decodes the values GL wrote instead of pixels. The buffer has
   to be set before GL_FEEDBACK is entered, and leaving that mode is what returns the number of
   values written. GL answers an overflowing buffer with a negative count, so the loop then never
   runs and the result is empty. */
template <typename Fn> inline Sent sent_by(Fn &&draw)
{
  std::vector<GLfloat> buffer(1 << 18);
  glFeedbackBuffer(GLsizei(buffer.size()), GL_3D_COLOR, buffer.data());
  glRenderMode(GL_FEEDBACK);
  draw();
  const GLint n = glRenderMode(GL_RENDER);
  Sent out;
  /* A GL_3D_COLOR vertex in RGBA mode is seven floats: x, y, depth, red, green, blue, alpha. The
     index given is that of x, so colour starts three further on. Adding 0.5 rounds to the nearest
     byte value. */
  auto colour = [&](GLint at) {
    return std::array<int, 3>{int(buffer[size_t(at + 3)] * 255 + 0.5f),
                              int(buffer[size_t(at + 4)] * 255 + 0.5f),
                              int(buffer[size_t(at + 5)] * 255 + 0.5f)};
  };
  for (GLint i = 0; i < n;) {
    const GLint token = GLint(buffer[size_t(i++)]);
    if (token == GL_LINE_TOKEN || token == GL_LINE_RESET_TOKEN) {
      out.segments.push_back(colour(i));
      /* The two ends lie 7 floats apart, so a segment adds one colour but two entries to
         segment_ends: segment k owns entries 2k and 2k + 1. */
      for (GLint end = i; end < i + 14; end += 7) {
        out.segment_ends.push_back(
            {buffer[size_t(end)], buffer[size_t(end + 1)], buffer[size_t(end + 2)]});
      }
      i += 14;
    }
    else if (token == GL_POLYGON_TOKEN) {
      /* Polygons alone carry a corner count after the token. A triangle takes 1 + 1 + 3 * 7 = 23
         values. */
      const GLint corners = GLint(buffer[size_t(i++)]);
      out.polygons.push_back(colour(i));
      i += 7 * corners;
    }
    else if (token == GL_POINT_TOKEN) {
      out.points.push_back(colour(i));
      i += 7;
    }
    else if (token == GL_PASS_THROUGH_TOKEN) {
      i++;
    }
    else {
      /* The length of an unknown record is unknown too, so decoding can't find the next token and
         stops here. */
      ADD_FAILURE() << "unexpected feedback token " << token;
      break;
    }
  }
  return out;
}

inline constexpr int kOtherKindsSize = 64;

class OtherKindsDrawTest : public GPUContextTest
{
protected:
  GPUOffScreen *ofs = nullptr;
  Scene *scene = nullptr;
  ARegion region{};
  RegionView3D rv3d{};
  View3D v3d{};

  void SetUp() override
  {
    GPUContextTest::SetUp();
    /* A skip in the base SetUp returns only from that method, so this one must leave by itself
       before it touches GL. */
    if (IsSkipped()) {
      return;
    }
    QKE_globals_init();
    QKE_kernel_init();
    QKE_geometry_init();
    QKE_curve_register_types();
    GPU_hooks_install();
    UI_theme_default_init();
    UI_theme_set(1, 0);
    view3d_object_draw_install();
    ofs = gpu_test_offscreen_begin(kOtherKindsSize);
    ASSERT_NE(ofs, nullptr);
    scene = QKE_scene_add("Scene");
    ASSERT_NE(scene, nullptr);
    region.winx = kOtherKindsSize;
    region.winy = kOtherKindsSize;
    /* The region borrows the rv3d member, so view changes made by a test are seen through either
       of them. */
    region.regiondata = &rv3d;
    v3d.lens = 35.0f;
    v3d.near = 0.01f;
    v3d.far = 500.0f;
    v3d.lay = 1;
    v3d.drawtype = OB_SOLID;
    rv3d.viewquat[0] = 1.0f;
    rv3d.dist = 10.0f;
    rv3d.persp = RV3D_PERSP;
    glViewport(0, 0, kOtherKindsSize, kOtherKindsSize);
    view3d_matrices_setup(nullptr, nullptr, &v3d, scene, &region);
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(&rv3d.viewmat[0][0]);
  }

  void TearDown() override
  {
    if (IsSkipped()) {
      return;
    }
    /* A failed ASSERT ends SetUp but TearDown still runs, so the buffer may be null here. */
    if (ofs) {
      GPU_offscreen_unbind(ofs);
      GPU_offscreen_free(ofs);
    }
    QVI_list_free_links(&QKE_userdef.themes);
    QKE_main_destroy(QKE_globals.main);
    QKE_globals.main = nullptr;
    GPU_buffer_pool_free(nullptr);
  }

  /* Adds an object to the scene and returns its base. The check is an EXPECT because gtest's
     ASSERT macros need a function returning void. */
  Base *add(int type)
  {
    Object *ob = QKE_object_add_of_type(scene, type);
    EXPECT_NE(ob, nullptr);
    return QKE_scene_find_base(ob, scene);
  }
  /* The cast is unchecked: pass only a base whose object data is a Curve. */
  static Curve *curve_of(Base *base)
  {
    return static_cast<Curve *>(base->object->data);
  }
  /* Records what the displist drawing of one base sends. The drawing's own return value goes to
     r_result when that is given. */
  Sent draw(Base *base, int dt, int *r_result = nullptr)
  {
    return sent_by([&] {
      const int r = view3d_displist_draw(scene, &v3d, &rv3d, base, dt);
      if (r_result) {
        *r_result = r;
      }
    });
  }
};

