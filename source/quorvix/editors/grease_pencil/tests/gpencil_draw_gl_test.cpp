/* Drawing grease-pencil data into a real GL context, caught in GL's feedback mode: which frames
 * are drawn as onion skins and how faded, lines against bands, and which passes show the live
 * stroke buffer. */
#include "ED_gpencil.h"
#include "gpencil_intern.h"

#include "GPU_extensions.h"
#include "gpu_test_context.h"
#include "gpu_test_feedback.h"

#include "IMB_imbuf_types.h"
#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QKE_global.h"
#include "QKE_gpencil.h"
#include "QKE_kernel.h"
#include "QKE_main.h"
#include "QKE_scene.h"
#include "QVI_listbase.h"

#include "gpencil_types.h"
#include "scene_types.h"
#include "screen_types.h"
#include "space_editors_types.h"
#include "space_types.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <vector>

namespace
{

constexpr int kSize = 64;

using FeedbackVertex = GPUFeedbackVertex;
using Primitive = GPUFeedbackPrimitive;

class GpencilDrawGL : public ::testing::Test
{
protected:
  GPUOffScreen *ofs = nullptr;
  bGPdata *gpd = nullptr;
  bGPDlayer *layer = nullptr;

  static void SetUpTestSuite()
  {
    static bool started = false;
    if (!started) {
      QKE_kernel_init();
      started = true;
    }
  }
  void SetUp() override
  {
    std::string reason;
    if (!gpu_test_context_require(&reason)) {
      GTEST_SKIP() << "no GL context: " << reason;
    }
    QKE_globals_init();
    ofs = gpu_test_offscreen_begin(kSize);
    ASSERT_NE(ofs, nullptr);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, kSize, 0, kSize, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    gpd = QKE_gpencil_data_create("GPencil");
    layer = QKE_gpencil_layer_create(gpd);
    layer->color[3] = 1.0f;
  }
  void TearDown() override
  {
    if (IsSkipped()) {
      return;
    }
    QKE_globals.flags &= ~GP_GLOBAL_PAINTING;
    if (gpd && gpd->sbuffer) {
      MEM_free_block(gpd->sbuffer);
      gpd->sbuffer = nullptr;
    }
    if (ofs) {
      GPU_offscreen_unbind(ofs);
      GPU_offscreen_free(ofs);
    }
    QKE_main_destroy(QKE_globals.main);
    QKE_globals.main = nullptr;
  }

  /* A screen stroke (percent of the region) across the region at height y pixels. */
  static void add_stroke(bGPDframe *frame, float y, short flag = 0)
  {
    auto *s = MEM_calloc_struct<bGPDstroke>("gp_stroke");
    s->totpoints = 2;
    s->points = MEM_calloc_array<bGPDspoint>(2, "gp_stroke_points");
    s->points[0] = {10.0f / kSize * 100, y / kSize * 100, 0, 1};
    s->points[1] = {50.0f / kSize * 100, y / kSize * 100, 0, 1};
    s->flag = flag;
    QVI_list_push_back(&frame->strokes, s);
  }
  /* Frames 1, 3 and 10, each with one stroke at the height of its number. */
  void three_frames()
  {
    for (int f : {1, 3, 10}) {
      add_stroke(QKE_gpencil_frame_create(layer, f), float(f * 5));
    }
  }

  std::vector<Primitive> capture(int cfra, int dflag)
  {
    return capture([&] { gp_draw_data(gpd, 0, 0, kSize, kSize, cfra, dflag); });
  }
  /* What draw sends to GL. */
  static std::vector<Primitive> capture(const std::function<void()> &draw)
  {
    return gpu_test_feedback_capture(draw);
  }
  /* The alpha each stroke height was drawn with (heights rounded to pixels). */
  static std::map<int, float> alpha_by_height(const std::vector<Primitive> &prims)
  {
    std::map<int, float> out;
    for (const Primitive &p : prims) {
      for (const FeedbackVertex &v : p.verts) {
        out[int(std::lround(v.y))] = v.rgba[3];
      }
    }
    return out;
  }
};

TEST_F(GpencilDrawGL, OnionSkinsFadeWithTheirDistance)
{
  three_frames();
  layer->flag |= GP_LAYER_ONIONSKIN;
  layer->thickness = 2;
  const struct {
    const char *name;
    int gstep, cfra;
    std::map<int, float> expected; /* height: alpha */
  } cases[] = {
      {"range 5 at frame 10: frame 3 is 7 away", 5, 10, {{50, 1.0f}}},
      {"range 5 at frame 3: frame 1 at 2/5 less", 5, 3, {{5, 0.6f}, {15, 1.0f}}},
      {"range 0: the previous at a seventh, the next at a quarter", 0, 3,
       {{5, 1.0f / 7}, {15, 1.0f}, {50, 0.25f}}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    layer->gstep = short(c.gstep);
    const std::map<int, float> got = alpha_by_height(capture(c.cfra, 0));
    ASSERT_EQ(got.size(), c.expected.size());
    for (const auto &[height, alpha] : c.expected) {
      ASSERT_EQ(got.count(height), 1u) << "height " << height;
      EXPECT_NEAR(got.at(height), alpha, 1.0f / 255) << "height " << height;
    }
  }
}

TEST_F(GpencilDrawGL, ThinStrokesAreLinesAndThickOnesCappedBands)
{
  add_stroke(QKE_gpencil_frame_create(layer, 1), 32);
  layer->thickness = 2;
  std::vector<Primitive> prims = capture(1, 0);
  ASSERT_FALSE(prims.empty());
  for (const Primitive &p : prims) {
    EXPECT_EQ(p.kind, GLenum(GL_LINE_TOKEN));
  }

  layer->thickness = 3;
  prims = capture(1, 0);
  ASSERT_FALSE(prims.empty());
  float xmin = 1e9f, xmax = -1e9f;
  for (const Primitive &p : prims) {
    EXPECT_EQ(p.kind, GLenum(GL_POLYGON_TOKEN));
    for (const FeedbackVertex &v : p.verts) {
      xmin = std::min(xmin, v.x);
      xmax = std::max(xmax, v.x);
    }
  }
  /* Caps reach 0.75 of the width beyond the ends at 10 and 50. */
  EXPECT_NEAR(xmin, 10 - 0.75f * 3, 0.01f);
  EXPECT_NEAR(xmax, 50 + 0.75f * 3, 0.01f);
}

TEST_F(GpencilDrawGL, BandCornersFollowTheWidthAndCaps)
{
  const float points[3][2] = {{0, 0}, {10, 0}, {10, 10}};
  const float pressures[3] = {1.0f, 0.5f, 1.0f};
  float verts[16][2];
  ASSERT_EQ(gp_stroke_2d_band(points, pressures, 3, 4, verts), 16);
  /* Start cap: 3 back, half the width to each side. */
  EXPECT_FLOAT_EQ(verts[0][0], -3);
  EXPECT_FLOAT_EQ(std::fabs(verts[0][1]), 2);
  /* The first point is offset by the whole width. */
  EXPECT_FLOAT_EQ(std::fabs(verts[2][1]), 4);
  /* The corner joint follows the mean of both sides' normals, scaled by its pressure. */
  const float joint = std::hypot(verts[6][0] - 10, verts[6][1]);
  EXPECT_NEAR(joint, 2.0f, 1e-4f);
  EXPECT_NEAR(std::fabs(verts[6][0] - 10), std::fabs(verts[6][1]), 1e-4f);
  /* End cap past (10, 10) along the last segment. */
  EXPECT_FLOAT_EQ(verts[14][1], 13);
  EXPECT_FLOAT_EQ(verts[15][1], 13);
}

TEST_F(GpencilDrawGL, TheLiveBufferStaysOutOfThe3DAndViewPasses)
{
  bGPDframe *frame = QKE_gpencil_frame_create(layer, 1);
  frame->flag |= GP_FRAME_PAINT;
  auto *points = MEM_calloc_array<GPBufferPoint>(GP_STROKE_BUFFER_MAX, "gp_session_strokebuffer");
  points[0] = {5, 40, 1.0f};
  points[1] = {60, 40, 1.0f};
  gpd->sbuffer = points;
  gpd->sbuffer_size = 2;
  QKE_globals.flags |= GP_GLOBAL_PAINTING;
  const struct {
    const char *name;
    int dflag;
    bool drawn;
  } cases[] = {
      {"screen pass", 0, true},
      {"3D pass", GP_DRAWDATA_ONLY3D | GP_DRAWDATA_ONLYV2D_BASE, false},
      {"2D view pass", GP_DRAWDATA_ONLYV2D | GP_DRAWDATA_ONLYV2D_BASE, false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(alpha_by_height(capture(1, c.dflag)).count(40), c.drawn ? 1u : 0u);
  }
  /* Not while painting, or in a frame not being painted on: not drawn either. */
  QKE_globals.flags &= ~GP_GLOBAL_PAINTING;
  EXPECT_TRUE(capture(1, 0).empty());
}

TEST_F(GpencilDrawGL, SequencerImageStrokesFollowItsZoomAndOffset)
{
  /* Across the middle of the image, and a screen stroke the image pass leaves out. */
  bGPDframe *frame = QKE_gpencil_frame_create(layer, 1);
  add_stroke(frame, 32, GP_STROKE_2DIMAGE);
  auto *image_stroke = static_cast<bGPDstroke *>(frame->strokes.first);
  image_stroke->points[0] = {0.0f, 0.5f, 0, 1};
  image_stroke->points[1] = {1.0f, 0.5f, 0, 1};
  add_stroke(frame, 60);
  layer->thickness = 2;

  Scene *scene = QKE_scene_add("Scene");
  scene->gpd = gpd;
  SpaceSeq sseq{};
  sseq.spacetype = SPACE_SEQ;
  sseq.xof = 3;
  ScrArea area{};
  area.spacetype = SPACE_SEQ;
  QVI_list_push_back(&area.spacedata, &sseq);
  ARegion region{};
  region.winx = region.winy = kSize;
  ImBuf ibuf{};
  ibuf.width = ibuf.height = 40;
  const CTX_ServiceHooks saved_hooks = CTX_hooks;
  bContext *C = CTX_create();
  CTX_set_scene(C, scene);
  CTX_set_area(C, &area);
  CTX_set_region(C, &region);

  const struct {
    const char *name;
    float zoom, xmin, xmax;
  } cases[] = {
      /* Shown at 20 pixels, centred, then 3 to the right. */
      {"zoom 0.5", 0.5f, 25, 45},
      {"a negative zoom shrinks", -2.0f, 25, 45},
      {"zoom 0 counts as 1", 0.0f, 15, 55},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    sseq.zoom = c.zoom;
    const std::vector<Primitive> prims = capture([&] { ED_gpencil_draw_2dimage(C, &ibuf); });
    ASSERT_FALSE(prims.empty());
    float xmin = 1e9f, xmax = -1e9f;
    for (const Primitive &p : prims) {
      for (const FeedbackVertex &v : p.verts) {
        xmin = std::min(xmin, v.x);
        xmax = std::max(xmax, v.x);
        EXPECT_NEAR(v.y, 32, 0.5f) << "only the image stroke";
      }
    }
    EXPECT_NEAR(xmin, c.xmin, 0.5f);
    EXPECT_NEAR(xmax, c.xmax, 0.5f);
  }
  EXPECT_TRUE(capture([&] { ED_gpencil_draw_2dimage(C, nullptr); }).empty()) << "no buffer";
  CTX_free(C);
  CTX_hooks = saved_hooks;
}

} // namespace
