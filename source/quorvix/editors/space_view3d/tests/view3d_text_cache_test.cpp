/* The view text cache and the short projections: positions through a plain matrix into a small
 * region; drawn labels read back as the glyph quads of GL feedback. */
#include "view3d_text_cache.h"

#include "ED_view3d.h"

#include "gpu_test_context.h"

#include "GPU_extensions.h"
#include "MEM_guardedalloc.h"
#include "QKE_curve.h"
#include "QKE_displist.h"
#include "QKE_global.h"
#include "QVF_api.h"
#include "QVI_listbase.h"
#include "QVI_math_matrix.h"

#include "curve_types.h"
#include "lattice_types.h"
#include "object_types.h"
#include "screen_types.h"
#include "view3d_types.h"

#include <GL/gl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace
{

/* A region of width x height whose object-to-screen and world matrices are the identity, so a
 * point's x and y are its normalised device coordinates. */
struct FlatRegion {
  ARegion region{};
  RegionView3D rv3d{};
  // The rectangle's maxima are inclusive, so a width of 100 gives xmin 0 and xmax 99 while winx
  // stays 100. With identity matrices, x from -1 to 1 spreads over the width as width / 2 * (1 +
  // x), so one unit is 50 pixels at width 100.
  explicit FlatRegion(short width, short height = 100)
  {
    region.winx = width;
    region.winy = height;
    region.winrct.xmin = 0;
    region.winrct.xmax = width - 1;
    region.winrct.ymin = 0;
    region.winrct.ymax = height - 1;
    // regiondata points at the rv3d member of this same object. A copied FlatRegion would still
    // point at the rv3d of the one it was copied from, so pass it by reference.
    region.regiondata = &rv3d;
    QVI_m4_identity(rv3d.persmat);
    QVI_m4_identity(rv3d.persmatob);
  }
  /* Clip planes keeping x > limit (world and local alike). */
  void clip_left_of(float limit)
  {
    rv3d.rflag |= RV3D_FLAG_CLIPPING;
    // All six planes get the same equation, x - limit, so the outcome does not depend on how many
    // of them the tested code looks at. clip and clip_local match because the object matrix is the
    // identity.
    for (int a = 0; a < 6; a++) {
      const float plane[4] = {1.0f, 0.0f, 0.0f, -limit};
      std::memcpy(rv3d.clip[a], plane, sizeof(plane));
      std::memcpy(rv3d.clip_local[a], plane, sizeof(plane));
    }
  }
};

TEST(ShortProjection, RegionEdgesClipPlanesAndDepth)
{
  struct Case {
    const char *what;
    short width;
    float co[3];
    float clip_limit;   /* clip planes at x = limit; NaN: none */
    int clip_x, clip_y; /* 12000 in clip_x: not visible */
    int noclip_x, noclip_y;
  };
  // NaN marks a case without clip planes, which leaves every real number, zero included, usable as
  // a limit. It never compares equal to itself, hence the isnan test below.
  const float none = std::nanf("");
  // The pixel is floor(width / 2 * (1 + co)). For 0.019 that is floor(50.95) = 50 and for -0.019
  // floor(49.05) = 49. The clipping variant rejects results on the region's border, 0 and 100
  // here, which the other variant returns. At x = 700 the result would be 35050, above the short
  // maximum of 32767, so both variants refuse it. A point exactly on a clip plane has distance 0
  // and counts as clipped.
  const Case cases[] = {
      {"left edge", 100, {-1.0f, 0.0f, 0.0f}, none, 12000, 0, 0, 50},
      {"centre of an odd width", 101, {0.0f, 0.0f, 0.0f}, none, 50, 50, 50, 50},
      {"floor, not rounding", 100, {0.019f, -0.019f, 0.0f}, none, 50, 49, 50, 49},
      {"right edge", 100, {1.0f, 0.0f, 0.0f}, none, 12000, 0, 100, 50},
      {"far outside", 100, {-3.0f, 0.0f, 0.0f}, none, 12000, 0, -100, 50},
      {"beyond the short range", 100, {700.0f, 0.0f, 0.0f}, none, 12000, 0, 12000, 0},
      {"behind a clip plane", 100, {0.2f, 0.0f, 0.0f}, 0.5f, 12000, 0, 60, 50},
      {"on a clip plane", 100, {0.5f, 0.0f, 0.0f}, 0.5f, 12000, 0, 75, 50},
      {"inside the clip planes", 100, {0.6f, 0.0f, 0.0f}, 0.5f, 80, 50, 80, 50},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    FlatRegion r(c.width);
    if (!std::isnan(c.clip_limit)) {
      r.clip_left_of(c.clip_limit);
    }
    // Both values of local must agree, because the fixture stores the same planes for world and
    // local space.
    for (int local = 0; local < 2; local++) {
      // No case expects -1 in x, so a call that leaves s[0] unwritten fails the comparison.
      short s[2] = {-1, -1};
      view3d_project_short_clip(&r.region, c.co, s, local);
      EXPECT_EQ(s[0], c.clip_x);
      // For a refused point just the x marker is checked; y has no promised value then.
      if (c.clip_x != 12000) {
        EXPECT_EQ(s[1], c.clip_y);
      }
    }
    short s[2] = {-1, -1};
    view3d_project_short_noclip(&r.region, c.co, s);
    EXPECT_EQ(s[0], c.noclip_x);
    if (c.noclip_x != 12000) {
      EXPECT_EQ(s[1], c.noclip_y);
    }
  }
}

TEST(ShortProjection, PointsAtOrBehindTheEyeAreInvalid)
{
  FlatRegion r(100);
  /* w = z: the eye at z = 0 looking along +z. */
  r.rv3d.persmatob[2][3] = 1.0f;
  // With this and the line above, w = z, so the perspective divide is by the point's own depth.
  // The change is in persmatob, the matrix both short projections go through.
  r.rv3d.persmatob[3][3] = 0.0f;
  // 0.0005 lies in front of the eye and is still refused: w has to exceed a small positive
  // minimum, not merely zero, before it is divided by.
  for (const float z : {-1.0f, 0.0f, 0.0005f}) {
    const float co[3] = {0.0f, 0.0f, z};
    short s[2];
    view3d_project_short_clip(&r.region, co, s, 0);
    EXPECT_EQ(s[0], PROJECT_INVALID_SHORT) << z;
    view3d_project_short_noclip(&r.region, co, s);
    EXPECT_EQ(s[0], PROJECT_INVALID_SHORT) << z;
  }
  // 0.5 / 2 = 0.25 after the divide, and 50 + 0.25 * 50 = 62.5 is floored to 62.
  const float co[3] = {0.5f, 0.0f, 2.0f};
  short s[2];
  view3d_project_short_clip(&r.region, co, s, 0);
  EXPECT_EQ(s[0], 62);
}

/* Nothing stays open or allocated between tests; the test main checks for leaked blocks. */
class TextCacheTest : public GPUContextTest
{
protected:
  static constexpr int kSize = 100;
  GPUOffScreen *ofs = nullptr;
  View3D v3d{};
  FlatRegion flat{kSize, kSize};

  void SetUp() override
  {
    GPUContextTest::SetUp();
    // A skip in the base SetUp returns from that function alone, so it has to be tested again here
    // before anything uses the GL context. GoogleTest still calls TearDown after a skip, which is
    // why the same test stands there.
    if (IsSkipped()) {
      return;
    }
    ofs = gpu_test_offscreen_begin(kSize);
    ASSERT_NE(ofs, nullptr);
    ASSERT_EQ(QVF_library_init(11, 72), 0);
    ASSERT_GE(
        QVF_font_load_from_memory("default", QVF_builtin_font_data(), QVF_builtin_font_size()), 0);
    v3d.zbuf = 1;
  }
  void TearDown() override
  {
    if (IsSkipped()) {
      return;
    }
    // Each draw call closes one level, so this empties whatever a test left open, on purpose or
    // after a failed assertion. It has to run while the font library and the offscreen buffer
    // still exist, since closing a level draws its strings.
    while (view3d_cached_text_levels() > 0) {
      view3d_cached_text_draw(&v3d, &flat.region, 0, nullptr);
    }
    QVF_library_exit();
    // ofs is still null when SetUp failed before the buffer was made.
    if (ofs) {
      GPU_offscreen_unbind(ofs);
      GPU_offscreen_free(ofs);
    }
  }

  /* The lower-left corner of everything the closing of the newest level drew (a glyph quad
   * may come back as two triangles); x 1e9 when nothing was drawn. */
  std::array<float, 2> drawn_corner(int depth_write, float mat[4][4])
  {
    std::vector<GLfloat> buffer(1 << 16);
    // GL wants the feedback buffer set before feedback mode is entered. GL_2D makes each vertex
    // exactly two floats, x and y in window pixels, and the loop below relies on that stride.
    glFeedbackBuffer(GLsizei(buffer.size()), GL_2D, buffer.data());
    glRenderMode(GL_FEEDBACK);
    view3d_cached_text_draw(&v3d, &flat.region, depth_write, mat);
    // Leaving feedback mode returns the number of floats written, or a negative number if the
    // buffer overflowed. In that case the loop does not run and the corner stays at 1e9.
    const GLint n = glRenderMode(GL_RENDER);
    std::array<float, 2> low{1e9f, 1e9f};
    for (GLint i = 0; i < n;) {
      const GLint token = GLint(buffer[size_t(i++)]);
      if (token == GL_POLYGON_TOKEN) {
        // A polygon token is followed by its corner count and then that many x, y pairs, so quads
        // and triangles are read alike.
        const GLint corners = GLint(buffer[size_t(i++)]);
        for (GLint k = 0; k < corners; k++, i += 2) {
          low[0] = std::min(low[0], buffer[size_t(i)]);
          low[1] = std::min(low[1], buffer[size_t(i + 1)]);
        }
      } else if (token == GL_PASS_THROUGH_TOKEN) {
        i++;
      } else {
        // The length of any other record is not known here, so the position of the next token is
        // lost and reading has to stop.
        ADD_FAILURE() << "unexpected feedback token " << token;
        break;
      }
    }
    return low;
  }
};

TEST_F(TextCacheTest, StringsAreCutAt127CharactersAndKeepTheCurrentColour)
{
  ASSERT_EQ(view3d_cached_text_begin(), 1);
  const float co[3] = {0.1f, 0.2f, 0.3f};
  // 127 characters are the longest string that is kept whole; the 200 characters are cut to their
  // first 127.
  const std::string whole(127, 'a'), longer(200, 'b');
  glColor4f(0.25f, 0.5f, 0.75f, 1.0f);
  view3d_cached_text_add(co, whole.c_str(), 3, 0);
  // Changing the colour between the two calls shows that each string takes the GL colour current
  // when it is added, not the one current when it is drawn.
  glColor4f(1.0f, 0.0f, 0.0f, 0.5f);
  view3d_cached_text_add(co, longer.c_str(), 0, V3D_CACHE_TEXT_WORLDSPACE);
  ListBase *level = view3d_cached_text_newest();
  ASSERT_NE(level, nullptr);
  ASSERT_EQ(QVI_list_count(level), 2);
  // Strings are linked in the order they were added, so first is the one with the offset of 3.
  auto *first = static_cast<ViewCachedString *>(level->first);
  auto *second = first->next;
  EXPECT_EQ(std::string(first->str), whole);
  EXPECT_EQ(std::string(second->str), longer.substr(0, 127));
  EXPECT_FLOAT_EQ(first->col[2], 0.75f);
  EXPECT_FLOAT_EQ(second->col[3], 0.5f);
  EXPECT_EQ(first->xoffs, 3);
  EXPECT_EQ(second->flag, V3D_CACHE_TEXT_WORLDSPACE);
  EXPECT_FLOAT_EQ(first->vec[2], 0.3f);
}

TEST_F(TextCacheTest, AFourthLevelAndDrawingWithNoneOpenAreRefused)
{
  const float co[3] = {0.0f, 0.0f, 0.0f};
  for (int level = 1; level <= 3; level++) {
    ASSERT_EQ(view3d_cached_text_begin(), 1);
    view3d_cached_text_add(co, "outer", 0, 0);
    EXPECT_EQ(view3d_cached_text_levels(), level);
  }
  // Kept so that the list of level 3 can still be counted while refused levels are nested above
  // it.
  ListBase *third = view3d_cached_text_newest();
  /* Refused levels nest too: each takes one draw call without touching level 3. */
  EXPECT_EQ(view3d_cached_text_begin(), 0);
  EXPECT_EQ(view3d_cached_text_begin(), 0);
  // The newest level is a refused one, so the string is dropped and does not slip into level 3,
  // whose count stays 1.
  view3d_cached_text_add(co, "dropped", 0, 0);
  EXPECT_EQ(view3d_cached_text_levels(), 3);
  EXPECT_EQ(QVI_list_count(third), 1);
  // These two calls pair with the two refused begins. A caller may therefore match every begin
  // with a draw without looking at what begin returned.
  view3d_cached_text_draw(&v3d, &flat.region, 0, nullptr);
  view3d_cached_text_draw(&v3d, &flat.region, 0, nullptr);
  EXPECT_EQ(view3d_cached_text_levels(), 3);
  EXPECT_EQ(QVI_list_count(third), 1);

  for (int level = 3; level >= 1; level--) {
    view3d_cached_text_draw(&v3d, &flat.region, 0, nullptr);
    EXPECT_EQ(view3d_cached_text_levels(), level - 1);
  }
  EXPECT_EQ(view3d_cached_text_newest(), nullptr);
  // With no level open, drawing and adding both do nothing and the count stays at 0 instead of
  // going negative.
  view3d_cached_text_draw(&v3d, &flat.region, 0, nullptr);
  view3d_cached_text_add(co, "no level", 0, 0);
  EXPECT_EQ(view3d_cached_text_levels(), 0);
  /* The cache works normally again afterwards. */
  EXPECT_EQ(view3d_cached_text_begin(), 1);
}

TEST_F(TextCacheTest, WorldSpaceTextKeepsItsPlaceUnderAnObjectMatrix)
{
  float obmat[4][4];
  QVI_m4_identity(obmat);
  // persmat is the identity, so persmatob becomes equal to obmat and moves x = 0 to 0.5.
  obmat[3][0] = 0.5f; /* 25 pixels to the right */
  /* The object's own projection includes its matrix, as while the object is drawn. */
  QVI_m4_mul(flat.rv3d.persmatob, obmat, flat.rv3d.persmat);
  struct Case {
    short flag;
    float expect_x;
  };
  // The point has x = 0. Without the flag it goes through the object matrix and lands at 50 + 0.5
  // * 50 = 75; the world-space string ignores that matrix and stays at 50. In both cases y = -0.5
  // gives 25.
  for (const Case c : {Case{0, 75.0f}, Case{V3D_CACHE_TEXT_WORLDSPACE, 50.0f}}) {
    SCOPED_TRACE(c.flag);
    ASSERT_EQ(view3d_cached_text_begin(), 1);
    const float co[3] = {0.0f, -0.5f, 0.0f};
    view3d_cached_text_add(co, "I", 0, c.flag);
    const std::array<float, 2> corner = drawn_corner(1, obmat);
    // The tolerance leaves room for the small gap between the text's origin and the edge of the
    // glyph quad.
    EXPECT_NEAR(corner[0], c.expect_x, 3.0f);
    EXPECT_NEAR(corner[1], 25.0f, 3.0f);
  }
}

TEST_F(TextCacheTest, OnlyVisibleStringsAreDrawnAtTheirOffset)
{
  flat.clip_left_of(-0.5f);
  ASSERT_EQ(view3d_cached_text_begin(), 1);
  // clipped fails the plane at -0.5 although it is inside the region, at x pixel 10. outside
  // passes the planes but falls below the region, at y pixel -25. Each string thus tests one
  // reason for being left out.
  const float clipped[3] = {-0.8f, 0.0f, 0.0f}, outside[3] = {0.0f, -1.5f, 0.0f},
              shown[3] = {0.0f, 0.0f, 0.0f};
  view3d_cached_text_add(clipped, "I", 0, 0);
  view3d_cached_text_add(outside, "I", 0, 0);
  view3d_cached_text_add(shown, "I", 10, 0);
  /* Either of the others would be drawn further left or lower. */
  const std::array<float, 2> corner = drawn_corner(0, nullptr);
  // 50 for the centre plus the string's own offset of 10 pixels.
  EXPECT_NEAR(corner[0], 60.0f, 3.0f);
  EXPECT_NEAR(corner[1], 50.0f, 3.0f);
  EXPECT_EQ(view3d_cached_text_levels(), 0);
  /* The clip planes come back on after the pixel-space drawing. */
  EXPECT_TRUE(glIsEnabled(GL_CLIP_PLANE0));
  EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST) == GL_FALSE);
  // Starts as GL_FALSE so that a query that writes nothing cannot pass. The draw was made with
  // depth writes off and has to turn them on again.
  GLboolean mask = GL_FALSE;
  glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
  EXPECT_EQ(mask, GL_TRUE);
  // The draw leaves the planes enabled, as checked above, so the test switches them off itself.
  ED_view3d_clipping_disable();
}

/* ---- Curve and lattice points ---- */

/* An edit object of data at the origin, seen through r. */
struct EditObject {
  Object ob{};
  ViewContext3D vc{};
  // vc points at the ob member and at r, so an EditObject must not be copied and r must outlive
  // it.
  EditObject(FlatRegion &r, void *data)
  {
    ob.data = data;
    QVI_m4_identity(ob.obmat);
    vc.edit_object = &ob;
    vc.region = &r.region;
    vc.region_view = &r.rv3d;
  }
};

struct PointHit {
  int kind; /* -1 a BPoint, 0 to 2 a Bezier handle or knot */
  int x, y;
};

TEST(ScreenPoints, BezierHandlesFollowTheHideFlagAndHiddenOrClippedPointsAreSkipped)
{
  FlatRegion r(100);
  r.clip_left_of(-0.9f);
  BezTriple bezt[2] = {};
  // The third position, -0.95, is still inside the region at pixel 2.5, so nothing but the clip
  // plane at -0.9 can remove it.
  const float knot[3][3] = {{-0.5f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {-0.95f, 0.0f, 0.0f}};
  std::memcpy(bezt[0].vec, knot, sizeof(knot));
  // Apart from the hide flag this point is all zeros and would project to the visible centre, so a
  // missed flag would show up as extra hits.
  bezt[1].hide = 1;
  BPoint bp[4] = {};
  // The points fall at x pixels 50, 60, 70 and 80, with the one at 70 hidden next.
  for (int i = 0; i < 4; i++) {
    bp[i].vec[0] = 0.2f * float(i);
  }
  bp[2].hide = 1;
  Nurb bez{}, poly{};
  bez.type = CU_BEZIER;
  bez.pntsu = 2;
  bez.bezt = bezt;
  poly.pntsu = 2;
  poly.pntsv = 2;
  poly.bp = bp;
  ListBase editnurb{};
  QVI_list_push_back(&editnurb, &bez);
  QVI_list_push_back(&editnurb, &poly);
  Curve cu{};
  cu.editnurb = &editnurb;
  EditObject edit_ob(r, &cu);
  ViewContext3D &vc = edit_ob.vc;

  auto walk = [&]() {
    std::vector<PointHit> hits;
    // The callback captures nothing, so it converts to a plain function pointer, and the result
    // vector travels through the user pointer instead.
    view3d_nurbs_foreach_screen_vert(
        &vc,
        [](void *user, Nurb *, BPoint *p, BezTriple *b, int index, int x, int y) {
          // Exactly one of the two pointers is set: the BezTriple for a Bezier curve, the BPoint
          // for other curves.
          EXPECT_TRUE((p == nullptr) != (b == nullptr));
          static_cast<std::vector<PointHit> *>(user)->push_back({index, x, y});
        },
        &hits);
    return hits;
  };
  struct Case {
    short drawflag;
    std::vector<int> kinds;
  };
  /* The third handle lies behind the clip plane; bp[2] is hidden. */
  for (const Case &c : {Case{0, {0, 1, -1, -1, -1}}, Case{0x1, {1, -1, -1, -1}}}) {
    cu.drawflag = c.drawflag;
    const std::vector<PointHit> hits = walk();
    std::vector<int> kinds;
    for (const PointHit &h : hits) {
      kinds.push_back(h.kind);
    }
    EXPECT_EQ(kinds, c.kinds) << c.drawflag;
    ASSERT_FALSE(hits.empty());
    // The last visible point has x = 0.6, so 50 + 30 = 80.
    EXPECT_EQ(hits.back().x, 80);
  }
}

TEST(ScreenPoints, LatticePointsComeFromTheDeformedListWhenItCoversThem)
{
  FlatRegion r(100);
  BPoint def[2] = {};
  def[0].vec[0] = 0.2f;
  def[1].vec[0] = 0.4f;
  Lattice edit{};
  edit.pntsu = 2;
  edit.pntsv = 1;
  edit.pntsw = 1;
  edit.def = def;
  Lattice lt{};
  // The points are read from the edit lattice; lt itself holds none.
  lt.editlatt = &edit;
  EditObject edit_ob(r, &lt);
  ViewContext3D &vc = edit_ob.vc;
  // The deformed positions mirror the lattice's own, so the pixel tells which source was used: 40
  // and 30 from this list, 60 and 70 from def.
  float deformed[2][3] = {{-0.2f, 0.0f, 0.0f}, {-0.4f, 0.0f, 0.0f}};
  DisplayList dl{};
  dl.type = DL_VERTS;
  dl.parts = 1;
  dl.verts = &deformed[0][0];
  QVI_list_push_back(&edit_ob.ob.disp, &dl);

  struct Case {
    int points_in_list;
    std::vector<int> xs;
  };
  // A list of two covers both lattice points and is used. A list of one is too short, so both
  // points fall back to def rather than the first coming from the list and the second from def.
  for (const Case &c : {Case{2, {40, 30}}, Case{1, {60, 70}}}) {
    dl.points = c.points_in_list;
    std::vector<int> xs;
    view3d_lattice_foreach_screen_point(
        &vc,
        [](void *user, BPoint *, int x, int) {
          static_cast<std::vector<int> *>(user)->push_back(x);
        },
        &xs);
    EXPECT_EQ(xs, c.xs) << c.points_in_list;
  }
  // dl.points is still 1 from the last case, so the point left visible is reported at its own
  // position, 70.
  def[0].hide = 1;
  std::vector<int> xs;
  view3d_lattice_foreach_screen_point(
      &vc,
      [](void *user, BPoint *, int x, int) { static_cast<std::vector<int> *>(user)->push_back(x); },
      &xs);
  EXPECT_EQ(xs, std::vector<int>{70});
}

} // namespace
