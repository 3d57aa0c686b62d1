/*
 * Tests the rasteriser from the bottom up: clip codes, filling, clipping, the view test of boxes,
 * the solid pass over a small database and the filling of mask holes. Filling and clipping run on
 * a Raster, whose span points at its own buffers; the triangle clipping test swaps the fill
 * function for one that records polygons. The solid pass tests add quads to one object, make and
 * pack an instance of it, and then read the part's buffers or the samples a callback saw.
 */
#include "zbuf.h"
#include "zbuf_solid.h"

#include "RE_database.h"
#include "RE_pipeline.h"
#include "RE_render_types.h"

#include "MEM_guardedalloc.h"
#include "QVI_listbase.h"
#include "material_types.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{

/* A raster of w x h with depth, face and instance buffers and the mapping of an identity window
 * over the whole raster. */
struct Raster {
  ZSpan zspan;
  std::vector<int> z, p, o;
  // The span keeps raw pointers into the three vectors, so they must not be resized afterwards,
  // and a Raster is used where it was made, not copied. The scale w / 2 spreads x = -1..1 over w
  // pixels.
  Raster(int w, int h)
  {
    zspan_create_edges(&zspan, w, h, 1.0f);
    z.assign(size_t(w * h), ZB_DEPTH_EMPTY);
    p.assign(size_t(w * h), 0);
    o.assign(size_t(w * h), 0);
    zspan.rectz = z.data();
    zspan.rectp = p.data();
    zspan.recto = o.data();
    zspan.scale_x = float(w) / 2.0f;
    zspan.scale_y = float(h) / 2.0f;
    zspan.fill_polygon = fill_solid;
    zspan.fill_line = line_solid;
  }
  ~Raster() { zspan_free_edges(&zspan); }
  int face(int x, int y) const { return p[size_t(y * zspan.width + x)]; }
};

/* Records the raster vertices of every polygon handed on. */
std::vector<std::vector<float>> &polygons()
{
  // The fill function is given no pointer for user data, so the record is static. Each check
  // clears it first, or it would see older polygons.
  static std::vector<std::vector<float>> list;
  return list;
}
void record_polygon(ZSpan *, int, int, const float *v1, const float *v2, const float *v3,
                    const float *v4)
{
  std::vector<float> pts(v1, v1 + 3);
  pts.insert(pts.end(), v2, v2 + 3);
  pts.insert(pts.end(), v3, v3 + 3);
  if (v4) {
    pts.insert(pts.end(), v4, v4 + 3);
  }
  polygons().push_back(pts);
}

TEST(ClipCode, PointsAgainstTheViewVolume)
{
  // A coordinate equal to w' is still inside, as the second case shows with both at 1.1920929e-7;
  // 3e-7 is past the plane.
  const struct {
    float ho[4];
    int code;
  } cases[] = {
      {{0, 0, 0, 0}, 0}, /* w = 0: w' is 1.1920929e-7 */
      {{1.1920929e-7f, 0, 0, 0}, 0},
      {{3e-7f, 0, 0, 0}, ZB_CLIP_XMAX},
      {{-2, 0, 0, 1}, ZB_CLIP_XMIN},
      {{0, 2, 0, 1}, ZB_CLIP_YMAX},
      {{0, -2, 0, 1}, ZB_CLIP_YMIN},
      {{0, 0, -2, 1}, ZB_CLIP_ZNEAR},
      {{0, 0, 2, 1}, ZB_CLIP_ZFAR},
      {{0, 0, 0.5f, -1}, 0}, /* |w| is used */
  };
  for (const auto &c : cases) {
    EXPECT_EQ(clip_code(c.ho), c.code) << c.ho[0] << " " << c.ho[1] << " " << c.ho[2] << " "
                                       << c.ho[3];
  }
}

TEST(ZSpanFill, RowCoversPixelsRightOfTheLeftEdgeUpToTheRight)
{
  Raster r(10, 10);
  // Edges at x = 2 and x = 5 give pixels 3, 4 and 5. With the left end out and the right end in,
  // two polygons sharing an edge neither leave a gap nor draw a pixel twice.
  const float v1[3] = {2.0f, 0.0f, 0.0f}, v2[3] = {5.0f, 0.0f, 0.0f}, v3[3] = {5.0f, 6.0f, 0.0f},
              v4[3] = {2.0f, 6.0f, 0.0f};
  fill_solid(&r.zspan, 0, 7, v1, v2, v3, v4);
  for (int x = 0; x < 10; x++) {
    EXPECT_EQ(r.face(x, 3), (x >= 3 && x <= 5) ? 7 : 0) << x;
  }
}

TEST(ZSpanFill, DegenerateTrianglesDrawNothing)
{
  Raster r(10, 10);
  const float a[3] = {1, 1, 0}, b[3] = {4, 4, 0}, c[3] = {7, 7, 0};
  fill_solid(&r.zspan, 0, 1, a, b, c, nullptr);
  const float d[3] = {1, 5, 0}, e[3] = {8, 5, 0}, f[3] = {4, 5, 0}; /* one row, no area */
  fill_solid(&r.zspan, 0, 1, d, e, f, nullptr);
  for (int v : r.p) {
    EXPECT_EQ(v, 0);
  }
}

TEST(ZSpanFill, EqualDepthKeepsTheFirstFaceInBothDirections)
{
  for (ZSpanFillPolygon fill : {fill_solid, fill_solid_inverted}) {
    Raster r(8, 8);
    const float a[3] = {0, 0, 1000}, b[3] = {8, 0, 1000}, c[3] = {0, 8, 1000};
    fill(&r.zspan, 0, 1, a, b, c, nullptr);
    fill(&r.zspan, 0, 2, a, b, c, nullptr);
    EXPECT_EQ(r.face(1, 1), 1);
    const float n[3] = {0, 0, 10}, m[3] = {8, 0, 10}, k[3] = {0, 8, 10};
    fill(&r.zspan, 0, 3, n, m, k, nullptr);
    // Depth 10 is nearer than 1000, so the normal fill takes face 3, while the inverted one keeps
    // the farther face 1. Both need a real difference, which is why face 2 at equal depth changed
    // nothing.
    EXPECT_EQ(r.face(1, 1), fill == fill_solid ? 3 : 1);
  }
}

TEST(Clipping, TrianglesOutsideOrAcrossThePlanes)
{
  Raster r(100, 100);
  r.zspan.fill_polygon = record_polygon;
  /* Entirely left of the raster. */
  const float l1[4] = {-3, 0, 0, 1}, l2[4] = {-2, 0.5f, 0, 1}, l3[4] = {-2, -0.5f, 0, 1};
  polygons().clear();
  draw_triangle_clipped(&r.zspan, 0, 1, l1, l2, l3, clip_code(l1), clip_code(l2), clip_code(l3));
  EXPECT_TRUE(polygons().empty());

  /* Crossing the left plane: only the visible part is passed on. */
  const float c1[4] = {-3, 0, 0, 1}, c2[4] = {0.5f, 0.5f, 0, 1}, c3[4] = {0.5f, -0.5f, 0, 1};
  polygons().clear();
  draw_triangle_clipped(&r.zspan, 0, 1, c1, c2, c3, clip_code(c1), clip_code(c2), clip_code(c3));
  ASSERT_FALSE(polygons().empty());
  for (const auto &poly : polygons()) {
    for (size_t i = 0; i < poly.size(); i += 3) {
      // The edges from x = -3 to 0.5 are cut at x = -1, the raster's left border at 0; the
      // allowance is for rounding.
      EXPECT_GE(poly[i], -1e-3f); /* raster x of the plane x = -w */
    }
  }
}

TEST(Clipping, LineBehindTheCameraMovesToTheDepthPlane)
{
  float a[4] = {0.2f, 0.1f, 0.0f, 1.0f}, b[4] = {0.4f, 0.3f, -9.0f, 1.0f};
  // The ends are changed in place: a is inside and stays, b moves from z = -9 to -1, and its x
  // becomes 0.2 + 0.2 / 9 = 0.2222.
  ASSERT_TRUE(clip_line_homogeneous(a, b));
  EXPECT_FLOAT_EQ(a[0], 0.2f);
  EXPECT_FLOAT_EQ(a[2], 0.0f);
  /* z = -w at u = 1/9 */
  EXPECT_NEAR(b[2], -1.0f, 1e-5f);
  EXPECT_NEAR(b[0], 0.2f + 0.2f / 9.0f, 1e-5f);
  EXPECT_NEAR(b[1], 0.1f + 0.2f / 9.0f, 1e-5f);
  EXPECT_FLOAT_EQ(b[3], 1.0f);
}

TEST(ObjectOutsideView, BoxesAgainstTheVolume)
{
  float identity[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
  // Each corner is outside in x, but four on one side and four on the other, so no single plane
  // has the whole box beyond it. far_box, with z from 2 to 3, lies entirely past one.
  const float crossing[6] = {-2, -2, -0.5f, 2, 2, 0.5f};
  EXPECT_EQ(object_outside_view(crossing, nullptr, identity), 0);
  const float far_box[6] = {-0.5f, -0.5f, 2, 0.5f, 0.5f, 3};
  EXPECT_TRUE(object_outside_view(far_box, nullptr, identity) & 0x20);
}

/* ---- The solid pass over a small database ---- */

struct SolidPassTest : testing::Test {
  void SetUp() override
  {
    std::memset(static_cast<void *>(render_active), 0, sizeof(*render_active));
    re = render_active;
    re->win_width = re->win_height = 16;
    re->clip_crop = 1.0f;
    for (int i = 0; i < 4; i++) {
      re->win_mat[i][i] = 1.0f;
    }
    part = MEM_calloc_struct<RenderPart>("test part");
    part->disp_rect = rcti{0, 16, 0, 16};
    part->width = part->height = 16;
    rl = MEM_calloc_struct<RenderLayer>("test layer");
    rl->visible_layers = 1;
    obr = rdb_new_object(re, nullptr, nullptr, 0, 0, 1);
    for (int i = 0; i < 6; i++) {
      obr->bbox[i] = i < 3 ? -1.0f : 1.0f;
    }
    std::memset(&ma, 0, sizeof(ma));
  }
  void TearDown() override
  {
    rdb_free(re);
    // A buffer that the test's passes did not make is still null from the zeroed part.
    for (int *b : {part->rectz, part->rectp, part->recto, part->rectmask}) {
      if (b) {
        MEM_free_block(b);
      }
    }
    MEM_free_block(part);
    MEM_free_block(rl);
  }
  RenderVertex *vert(float x, float y, float z)
  {
    RenderVertex *v = findOrAddVert(obr, obr->totvert++);
    v->co[0] = x;
    v->co[1] = y;
    v->co[2] = z;
    return v;
  }
  RenderFace *quad(float z)
  {
    RenderFace *f = findOrAddVlak(obr, obr->totface++);
    f->v1 = vert(-1, -1, z);
    f->v2 = vert(1, -1, z);
    f->v3 = vert(1, 1, z);
    f->v4 = vert(-1, 1, z);
    f->mat = &ma;
    return f;
  }
  void finish()
  {
    rdb_new_instance(re, obr, nullptr, nullptr, 0, 0, nullptr, 1);
    rdb_pack_instances(re);
  }
  int face_at(int x, int y) const { return part->rectp[y * part->width + x]; }

  RenderSession *re = nullptr;
  RenderPart *part = nullptr;
  RenderLayer *rl = nullptr;
  ObjectRen *obr = nullptr;
  Material ma;
};

struct SampleCalls {
  std::vector<int> samples;
};
void record_sample(RenderPart *, ZSpan *, int sample, void *data)
{
  static_cast<SampleCalls *>(data)->samples.push_back(sample);
}

TEST_F(SolidPassTest, SubSampleSpansPerCall)
{
  quad(0.0f);
  finish();
  const struct {
    int sample_count, first;
    std::vector<int> expected;
  } cases[] = {
      {0, 0, {0}},
      {8, 0, {0, 1, 2, 3}},
      {8, 4, {4, 5, 6, 7}},
      {5, 4, {4}},
  };
  for (const auto &c : cases) {
    // A count of 0 means one draw, as sample 0. Otherwise a call draws from first up to the
    // smaller of first + 4 and the count, so 5 samples from 4 leave just sample 4.
    re->sample_count = short(c.sample_count);
    part->sample_group = short(c.first);
    SampleCalls calls;
    zpass_solid(part, rl, record_sample, &calls);
    EXPECT_EQ(calls.samples, c.expected) << c.sample_count << " from " << c.first;
  }
}

TEST_F(SolidPassTest, QuadHalvesDifferInTheSecondTriangleBit)
{
  quad(0.0f);
  finish();
  zpass_solid(part, rl, nullptr, nullptr);
  /* v1-v2-v3 covers the lower right, v1-v3-v4 the upper left. */
  EXPECT_EQ(face_at(12, 3), 1);
  EXPECT_EQ(face_at(3, 12), 1 + ZB_QUAD_SECOND);
  EXPECT_EQ(part->rectz[0] != ZB_DEPTH_EMPTY, true);
}

TEST_F(SolidPassTest, SkyMaterialWritesDepthWithoutAFace)
{
  ma.mode = ZB_MA_ENV;
  quad(0.0f);
  finish();
  zpass_solid(part, rl, nullptr, nullptr);
  EXPECT_EQ(face_at(3, 12), -1);
  EXPECT_EQ(face_at(12, 3), -1);
}

TEST_F(SolidPassTest, NearerFaceWinsAndShadowOnlyFacesAreSkipped)
{
  quad(0.5f);
  quad(-0.5f);
  static Material only_cast;
  only_cast.mode = ZB_MA_ONLYCAST;
  quad(-0.9f)->mat = &only_cast;
  finish();
  zpass_solid(part, rl, nullptr, nullptr);
  // Face 2 is the quad at -0.5. The one at -0.9 is nearer and would show as 3 if it were drawn.
  EXPECT_EQ(face_at(12, 3), 2);
}

TEST_F(SolidPassTest, ObjectOnlyInZmaskLayersIsDepthOnlyWithAllZ)
{
  quad(0.0f);
  obr->lay = 2;
  rdb_new_instance(re, obr, nullptr, nullptr, 0, 0, nullptr, 2);
  rdb_pack_instances(re);
  rl->zmask_layers = 0;
  zpass_solid(part, rl, nullptr, nullptr);
  // Layer 2 is not among the visible layers, so the quad leaves no face at first. With
  // RE_LAYER_ALL_Z it writes -1, the same mark as a sky material.
  EXPECT_EQ(face_at(12, 3), 0);
  rl->layer_flags = RE_LAYER_ALL_Z;
  zpass_solid(part, rl, nullptr, nullptr);
  EXPECT_EQ(face_at(12, 3), -1);
}

TEST(ZmaskHoles, NeighboursFillHolesAndTheRestIsClosed)
{
  /* 3 x 1: a covered pixel at x = 2 fills x = 1; x = 0 has no covered neighbour. */
  int z[3] = {0, 0, 90}, p[3] = {0, 0, 5};
  // A last argument of 1 leaves open what no neighbour fills. x = 0 stays open although x = 1 gets
  // filled, so only pixels covered from the start count as neighbours.
  fill_zmask_holes(z, p, 3, 1, 1);
  EXPECT_EQ(p[1], -1);
  EXPECT_EQ(z[1], 90);
  EXPECT_EQ(p[0], 0);
  int z2[3] = {0, 0, 90}, p2[3] = {0, 0, 5};
  fill_zmask_holes(z2, p2, 3, 1, 0);
  EXPECT_EQ(p2[1], -1);
  EXPECT_EQ(p2[0], -1);
  // One above the smallest int, about the nearest depth there is, so a closed pixel hides what
  // lies behind it.
  EXPECT_EQ(z2[0], -2147483647);
}

}  // namespace
