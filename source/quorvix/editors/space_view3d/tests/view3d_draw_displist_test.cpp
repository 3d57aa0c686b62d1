/* Display-list drawing under a real GL context: what reaches the rasteriser is read back through
 * GL feedback (line segments and polygons with their colours). */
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

namespace
{

constexpr int kSize = 64;

/* Line segments and polygons a draw sent, each with its first vertex's colour (0..255). */
struct Sent {
  std::vector<std::array<int, 3>> segments, polygons;
};

template <typename Fn> Sent sent_by(Fn &&draw)
{
  std::vector<GLfloat> buffer(1 << 18);
  glFeedbackBuffer(GLsizei(buffer.size()), GL_3D_COLOR, buffer.data());
  glRenderMode(GL_FEEDBACK);
  draw();
  const GLint n = glRenderMode(GL_RENDER);
  Sent out;
  auto colour = [&](GLint at) {
    return std::array<int, 3>{int(buffer[size_t(at + 3)] * 255 + 0.5f),
                              int(buffer[size_t(at + 4)] * 255 + 0.5f),
                              int(buffer[size_t(at + 5)] * 255 + 0.5f)};
  };
  for (GLint i = 0; i < n;) {
    const GLint token = GLint(buffer[size_t(i++)]);
    if (token == GL_LINE_TOKEN || token == GL_LINE_RESET_TOKEN) {
      out.segments.push_back(colour(i));
      i += 14;
    }
    else if (token == GL_POLYGON_TOKEN) {
      const GLint corners = GLint(buffer[size_t(i++)]);
      out.polygons.push_back(colour(i));
      i += 7 * corners;
    }
    else if (token == GL_POINT_TOKEN) {
      i += 7;
    }
    else if (token == GL_PASS_THROUGH_TOKEN) {
      i++;
    }
    else {
      ADD_FAILURE() << "unexpected feedback token " << token;
      break;
    }
  }
  return out;
}

/* A grid of rows x cols points in the xy plane around the origin. */
DisplayList *grid_list(int type, int rows, int cols, short flag)
{
  DisplayList *dl = QKE_displist_new(type);
  dl->parts = rows;
  dl->points = cols;
  dl->flag = flag;
  dl->verts = MEM_calloc_array<float>(3 * size_t(rows * cols), "test display list verts");
  for (int r = 0; r < rows; r++) {
    for (int c = 0; c < cols; c++) {
      float *v = dl->verts + 3 * (r * cols + c);
      v[0] = -1.0f + float(c);
      v[1] = -1.0f + float(r);
    }
  }
  return dl;
}

/* Two triangles over the unit square, as an indexed list with one normal. */
DisplayList *triangles_list()
{
  DisplayList *dl = grid_list(DL_TRIANGLES, 1, 4, 0);
  const float square[4][3] = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
  std::memcpy(dl->verts, square, sizeof(square));
  dl->parts = 2;
  dl->index = MEM_calloc_array<int>(6, "test display list index");
  const int idx[6] = {0, 1, 2, 0, 2, 3};
  std::memcpy(dl->index, idx, sizeof(idx));
  dl->normals = MEM_calloc_array<float>(3, "test display list normal");
  dl->normals[2] = 1.0f;
  return dl;
}

class DisplistDrawTest : public GPUContextTest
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
    rv3d.viewquat[0] = 1.0f;
    rv3d.dist = 10.0f;
    rv3d.persp = RV3D_PERSP;
    glViewport(0, 0, kSize, kSize);
    view3d_matrices_setup(nullptr, nullptr, &v3d, scene, &region);
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(&rv3d.viewmat[0][0]);
  }

  void TearDown() override
  {
    if (IsSkipped()) {
      return;
    }
    if (ofs) {
      GPU_offscreen_unbind(ofs);
      GPU_offscreen_free(ofs);
    }
    QVI_list_free_links(&QKE_userdef.themes);
    QKE_main_destroy(QKE_globals.main);
    QKE_globals.main = nullptr;
    GPU_buffer_pool_free(nullptr);
  }

  Base *add(int type)
  {
    Object *ob = QKE_object_add_of_type(scene, type);
    EXPECT_NE(ob, nullptr);
    return QKE_scene_find_base(ob, scene);
  }
  static Curve *curve_of(Base *base)
  {
    return static_cast<Curve *>(base->object->data);
  }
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

TEST_F(DisplistDrawTest, CurveWithoutFacesIsWireInEveryDrawType)
{
  Base *base = add(OB_CURVE);
  QVI_list_push_back(&curve_of(base)->disp, grid_list(DL_SEGMENT, 1, 3, 0));
  for (int dt : {OB_WIRE, OB_SOLID, OB_SHADED}) {
    int r = -1;
    const Sent s = draw(base, dt, &r);
    EXPECT_EQ(r, 0) << dt;
    EXPECT_EQ(s.segments.size(), 2u) << dt;
    EXPECT_TRUE(s.polygons.empty()) << dt;
  }
}

TEST_F(DisplistDrawTest, EditCurveGetsBlackWireOnlyWithoutBevelOrExtrusion)
{
  Base *base = add(OB_CURVE);
  Curve *cu = curve_of(base);
  QVI_list_push_back(&cu->disp, triangles_list());
  QVI_list_push_back(&cu->disp, grid_list(DL_POLYGON, 1, 4, 0));
  ListBase editnurb{};
  struct Case {
    bool editing;
    float ext1, ext2;
    size_t black_segments;
  };
  const Case cases[] = {
      {false, 0, 0, 0}, {true, 0, 0, 4}, {true, 0.1f, 0, 0}, {true, 0, 0.2f, 0}};
  for (const Case &c : cases) {
    cu->editnurb = c.editing ? &editnurb : nullptr;
    cu->ext1 = c.ext1;
    cu->ext2 = c.ext2;
    glColor3ub(255, 255, 255);
    const Sent s = draw(base, OB_SOLID);
    EXPECT_EQ(s.polygons.size(), 2u);
    size_t black = 0;
    for (const auto &col : s.segments) {
      black += col == std::array<int, 3>{0, 0, 0};
    }
    EXPECT_EQ(s.segments.size(), c.black_segments) << c.editing << " " << c.ext1 << c.ext2;
    EXPECT_EQ(black, c.black_segments);
  }
  cu->editnurb = nullptr;
}

TEST_F(DisplistDrawTest, SurfaceWireClosesRowsAndColumnsByCyclicFlags)
{
  struct Case {
    short flag;
    size_t segments; /* 2 rows x 3 columns */
  };
  const Case cases[] = {{0, 2 * 2 + 3 * 1},
                        {DL_CYCLIC_U, 2 * 3 + 3 * 1},
                        {DL_CYCLIC_V, 2 * 2 + 3 * 2},
                        {DL_CYCLIC_U | DL_CYCLIC_V, 2 * 3 + 3 * 2}};
  for (const Case &c : cases) {
    ListBase list{};
    QVI_list_push_back(&list, grid_list(DL_SURFACE, 2, 3, c.flag));
    const Sent s = sent_by([&] { EXPECT_EQ(view3d_displist_wire_draw(&list), 0); });
    EXPECT_EQ(s.segments.size(), c.segments) << c.flag;
    QKE_displist_free_list(&list);
  }
}

TEST_F(DisplistDrawTest, WireSkipsUnknownTypesEmptyListsAndIndexListsOnRequest)
{
  EXPECT_EQ(view3d_displist_wire_draw(nullptr), 1);
  ListBase list{};
  QVI_list_push_back(&list, grid_list(3, 1, 3, 0));
  QVI_list_push_back(&list, grid_list(DL_SEGMENT, 0, 3, 0));
  QVI_list_push_back(&list, triangles_list());
  const Sent s = sent_by([&] { EXPECT_EQ(view3d_displist_wire_draw(&list), 0); });
  EXPECT_EQ(s.segments.size(), 6u); /* both triangles' edges, nothing else */
  QKE_displist_free_list(&list);

  /* A curve's own wire leaves its fill triangles out. */
  Base *base = add(OB_CURVE);
  QVI_list_push_back(&curve_of(base)->disp, triangles_list());
  const Sent wire = draw(base, OB_WIRE);
  EXPECT_TRUE(wire.segments.empty());
  EXPECT_TRUE(wire.polygons.empty());
}

TEST_F(DisplistDrawTest, NothingToDrawIsReported)
{
  struct Case {
    int type, dt, result;
  };
  const Case cases[] = {{OB_CURVE, OB_SOLID, 1}, {OB_SURFACE, OB_SOLID, 1},
                        {OB_TEXT, OB_SOLID, 1},  {OB_CURVE, OB_WIRE, 0},
                        {OB_META, OB_SOLID, 1},  {OB_EMPTY, OB_SOLID, 0}};
  for (const Case &c : cases) {
    Base *base = add(c.type);
    int r = -1;
    draw(base, c.dt, &r);
    EXPECT_EQ(r, c.result) << c.type << " " << c.dt;
  }
}

TEST_F(DisplistDrawTest, SurfaceSolidDrawsItsQuadsLitAndKeepsItsEdgesUnlit)
{
  Base *base = add(OB_SURFACE);
  Curve *cu = curve_of(base);
  DisplayList *grid = grid_list(DL_SURFACE, 2, 2, 0);
  QKE_displist_surface_indices(grid);
  QVI_list_push_back(&cu->disp, grid);
  QVI_list_push_back(&cu->disp, grid_list(DL_SEGMENT, 1, 2, 0));
  glColor3ub(10, 200, 30);
  int r = -1;
  const Sent s = draw(base, OB_SOLID, &r);
  EXPECT_EQ(r, 0);
  EXPECT_EQ(s.polygons.size(), 2u); /* one quad, split by the rasteriser's feedback */
  ASSERT_EQ(s.segments.size(), 1u);
  EXPECT_EQ(s.segments[0], (std::array<int, 3>{10, 200, 30}));
  EXPECT_NE(grid->normals, nullptr);
  EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
}

TEST_F(DisplistDrawTest, PointArraysSendTheVerticesOfEachStyle)
{
  std::vector<float> verts(3 * 4 * 6, 0.0f);
  for (size_t i = 0; i < verts.size(); i += 3) {
    verts[i] = float(i % 7) * 0.1f;
    verts[i + 1] = float(i % 5) * 0.1f;
  }
  glEnableClientState(GL_VERTEX_ARRAY);
  glVertexPointer(3, GL_FLOAT, 0, verts.data());
  struct Case {
    int draw_as, dt, select;
    size_t segments, polygons;
    int points;
  };
  const Case cases[] = {{3, OB_SOLID, 0, 6, 0, 0},  {4, OB_SOLID, 0, 6, 0, 0},
                        {5, OB_SOLID, 0, 2, 0, 0},  {1, OB_SOLID, 0, 0, 0, 2},
                        {9, OB_SOLID, 0, 0, 4, 0},  {9, OB_WIRE, 0, 8, 0, 0},
                        {9, OB_SOLID, 1, 8, 0, 0}};
  for (const Case &c : cases) {
    GLint fed_points = 0;
    const Sent s = sent_by([&] {
      view3d_point_array_draw(c.draw_as, 2, c.dt, c.select);
    });
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    std::vector<GLfloat> buffer(4096);
    glFeedbackBuffer(GLsizei(buffer.size()), GL_3D, buffer.data());
    glRenderMode(GL_FEEDBACK);
    view3d_point_array_draw(c.draw_as, 2, c.dt, c.select);
    const GLint n = glRenderMode(GL_RENDER);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    for (GLint i = 0; i < n && c.points; i += 4) {
      fed_points += GLint(buffer[size_t(i)]) == GL_POINT_TOKEN;
    }
    EXPECT_EQ(s.segments.size(), c.segments) << c.draw_as;
    EXPECT_EQ(s.polygons.size(), c.polygons) << c.draw_as;
    EXPECT_EQ(fed_points, c.points) << c.draw_as;
  }
  glDisableClientState(GL_VERTEX_ARRAY);
}

}  // namespace
