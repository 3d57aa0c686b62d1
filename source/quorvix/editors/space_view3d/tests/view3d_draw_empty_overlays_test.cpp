/* Empties, curve and metaball edit overlays and force-field limits under a real GL context. */
#include "view3d_other_kinds_fixture.h"

#include "MEM_guardedalloc.h"
#include "QKE_curve.h"
#include "QKE_mball.h"
#include "QKE_text_layout.h"
#include "QVI_listbase.h"
#include "QVI_math_matrix.h"
#include "metaball_types.h"
#include "physics_types.h"

#include <cmath>

namespace
{

using EmptyOverlaysDrawTest = OtherKindsDrawTest;

// Probes ids 1 to 4095 in the current GL context and counts those that name a display list. Lists
// with higher ids are not seen, so the result is meant for comparing before and after.
int display_lists_in_use()
{
  int n = 0;
  for (GLuint id = 1; id < 4096; id++) {
    n += glIsList(id) == GL_TRUE;
  }
  return n;
}

TEST_F(EmptyOverlaysDrawTest, EveryEmptyTypeDrawsAtSizeZeroAndTheSphereKeepsOneList)
{
  glLoadMatrixf(&rv3d.viewmat[0][0]);
  // The draw calls below take viewmatob as their matrix, so it has to be filled first.
  QVI_m4_copy(rv3d.viewmatob, rv3d.viewmat);
  for (int type = 0; type <= 8; type++) {
    const Sent s = sent_by([&] { view3d_empty_draw(&rv3d, rv3d.viewmatob, 0.0f, 0, type); });
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << type;
  }
  // Taken after the loop has already drawn type 6 once, so a list made on first use is included
  // and any later increase means another was made.
  const int lists = display_lists_in_use();
  size_t previous = 0;
  for (float size : {0.0f, 1.0f, 2.5f}) {
    const Sent s = sent_by([&] { view3d_empty_draw(&rv3d, rv3d.viewmatob, size, 0, 6); });
    EXPECT_GT(s.segments.size(), 0u);
    // Zero marks the first pass, which has nothing to compare with. After that the segment count
    // must stay the same for every size, including 0.
    if (previous) {
      EXPECT_EQ(s.segments.size(), previous);
    }
    previous = s.segments.size();
  }
  EXPECT_EQ(display_lists_in_use(), lists);
}

/* A two-point Bezier curve in edit mode, both knots and handles selected or not. */
struct EditCurve {
  ListBase nurbs{};
  Nurb *nu = nullptr;
  explicit EditCurve(Curve *cu, bool selected)
  {
    // The spline and its points are zeroed, so fields not set here are 0. The curve borrows the
    // list inside this object, so the object must stay in place while editnurb points at it.
    nu = MEM_calloc_struct<Nurb>("test Nurb");
    nu->type = CU_BEZIER;
    nu->pntsu = 2;
    nu->resolu = 12;
    nu->bezt = MEM_calloc_array<BezTriple>(2, "test BezTriple");
    for (int i = 0; i < 2; i++) {
      BezTriple &b = nu->bezt[i];
      for (int h = 0; h < 3; h++) {
        // Index 1 is the knot and 0 and 2 are its handles. Knot 0 sits at (-1, 0) with handles at
        // (-1.3, -0.2) and (-0.7, 0.2); knot 1 is the same shape moved to x = 1.
        b.vec[h][0] = float(i) * 2.0f - 1.0f + 0.3f * float(h - 1);
        b.vec[h][1] = 0.2f * float(h - 1);
      }
      b.f1 = b.f2 = b.f3 = selected ? 1 : 0;
    }
    QVI_list_push_back(&nurbs, nu);
    cu->editnurb = &nurbs;
  }
  ~EditCurve()
  {
    // The points are reached through nu, so they are freed before the list gives up its links. The
    // curve's editnurb is not cleared here; each test does that itself.
    MEM_free_block(nu->bezt);
    QVI_list_free_links(&nurbs);
  }
};

TEST_F(EmptyOverlaysDrawTest, BezierHandlesShowOnlyWhenDrawHandlesIsOn)
{
  Base *base = add(OB_CURVE);
  Curve *cu = curve_of(base);
  unsigned char act[4];
  UI_theme_color_get_bytes4(THC_ACT_SPLINE, act);
  struct Case {
    short drawflag;
    int actnu;
    size_t points, segments, active_segments;
  };
  // With bit 0x1 clear, two knots with two handles each give 6 points and 4 handle lines, and
  // making spline 0 active adds 4 lines in the active colour. With the bit set, the 2 knots remain
  // and no lines are drawn, whatever actnu is.
  const Case cases[] = {{0, -1, 6, 4, 0}, {0, 0, 6, 8, 4}, {0x1, 0, 2, 0, 0}, {0x1, -1, 2, 0, 0}};
  EditCurve edit(cu, false);
  for (const Case &c : cases) {
    cu->drawflag = c.drawflag;
    cu->actnu = c.actnu;
    const Sent s = sent_by([&] { view3d_curve_edit_draw(scene, &v3d, &rv3d, base, OB_WIRE); });
    size_t active = 0;
    for (const auto &col : s.segments) {
      // The theme colour has four bytes but alpha is left out, as the captured colours hold three
      // components.
      active += col == std::array<int, 3>{act[0], act[1], act[2]};
    }
    EXPECT_EQ(s.points.size(), c.points) << c.drawflag << " " << c.actnu;
    EXPECT_EQ(s.segments.size(), c.segments) << c.drawflag << " " << c.actnu;
    EXPECT_EQ(active, c.active_segments) << c.drawflag << " " << c.actnu;
  }
  cu->editnurb = nullptr;
}

TEST_F(EmptyOverlaysDrawTest, NormalsOnlyForThreeDimensionalCurvesAboveTheMinimumSize)
{
  Base *base = add(OB_CURVE);
  Curve *cu = curve_of(base);
  // Handles are hidden so that they add no segments and the counts below come from the normals
  // alone.
  cu->drawflag = 0x1;
  EditCurve edit(cu, false);
  constexpr int kBevelPoints = 3;
  // Header and points share one block, with the points found through QKE_bevel_points. The size
  // must therefore cover all the points that count announces, and freeing the link releases them
  // too.
  auto *bl = static_cast<CurveBevelList *>(MEM_alloc_block_zeroed(
      sizeof(CurveBevelList) + kBevelPoints * sizeof(CurveBevelPoint), "test bevel list"));
  bl->count = kBevelPoints;
  for (int i = 0; i < kBevelPoints; i++) {
    CurveBevelPoint &p = QKE_bevel_points(bl)[i];
    p.co[0] = float(i) - 1.0f;
    p.radius = 1.0f;
    p.orientation[0] = 1.0f;
    p.direction[0] = 1.0f;
  }
  QVI_list_push_back(&cu->bev, bl);
  ToolSettings ts{};
  ToolSettings *saved = scene->toolsettings;
  // The scene borrows a local ToolSettings so that normalsize can vary; the saved pointer must go
  // back before ts goes out of scope.
  scene->toolsettings = &ts;
  struct Case {
    short flag, drawflag;
    float normalsize;
    size_t segments;
  };
  // Normals take two segments per bevel point, so 6 for three points. They vanish without CU_3D,
  // at a size of 0.0015, or when bit 0x2 of drawflag is set.
  const Case cases[] = {{CU_3D, 0x1, 0.1f, 2 * kBevelPoints},
                        {0, 0x1, 0.1f, 0},
                        {CU_3D, 0x1, 0.0015f, 0},
                        {CU_3D, 0x1 | 0x2, 0.1f, 0}};
  for (const Case &c : cases) {
    cu->flag = c.flag;
    cu->drawflag = c.drawflag;
    ts.normalsize = c.normalsize;
    const Sent s = sent_by([&] { view3d_curve_edit_draw(scene, &v3d, &rv3d, base, OB_WIRE); });
    EXPECT_EQ(s.segments.size(), c.segments) << c.flag << " " << c.normalsize;
  }
  scene->toolsettings = saved;
  QVI_list_free_links(&cu->bev);
  cu->editnurb = nullptr;
}

TEST_F(EmptyOverlaysDrawTest, MetaballWithoutElementsReportsNothingDrawn)
{
  Base *base = add(OB_META);
  MetaBall *mb = static_cast<MetaBall *>(base->object->data);
  QVI_m4_copy(rv3d.viewmatob, rv3d.viewmat);
  // The return value is 1 when nothing was drawn and 0 otherwise. It stays 1 with no edit list and
  // with an empty one, and changes once an element is added.
  EXPECT_EQ(view3d_mball_draw(scene, &region, &v3d, &rv3d, base, OB_WIRE), 1);
  ListBase edit{};
  mb->editelems = &edit;
  EXPECT_EQ(view3d_mball_draw(scene, &region, &v3d, &rv3d, base, OB_WIRE), 1);
  MetaElem *ml = MEM_calloc_struct<MetaElem>("test MetaElem");
  ml->rad = 1.0f;
  ml->s = 2.0f;
  QVI_list_push_back(&edit, ml);
  const Sent s = sent_by(
      [&] { EXPECT_EQ(view3d_mball_draw(scene, &region, &v3d, &rv3d, base, OB_WIRE), 0); });
  /* The radius and the stiffness circle, over whatever surface the element makes. */
  size_t radius = 0, stiffness = 0;
  // The number of surface segments is not fixed, so the circles are picked out by colour and
  // checked at 32 segments each.
  for (const auto &col : s.segments) {
    radius += col == std::array<int, 3>{160, 48, 48};
    stiffness += col == std::array<int, 3>{48, 160, 48};
  }
  EXPECT_EQ(radius, 32u);
  EXPECT_EQ(stiffness, 32u);
  QVI_list_free_links(&edit);
  // The curve-like rule holds here as well: editelems points at a local list and must be cleared
  // before the test returns.
  mb->editelems = nullptr;
  QKE_cube_table_free(); /* the polygoniser's table lives until the program ends */
}

TEST_F(EmptyOverlaysDrawTest, FalloffLimitsByShapeAndFlags)
{
  Base *base = add(OB_EMPTY);
  Object *ob = base->object;
  PartDeflect pd{};
  pd.forcefield = 3; /* a field without a shape of its own */
  pd.falloff = 2;
  pd.maxdist = 2.0f;
  pd.maxrad = 30.0f;
  pd.mindist = 1.0f;
  pd.minrad = 10.0f;
  // The object borrows a local struct whose two limit distances and two limit angles all differ
  // and are nonzero, and it must let go of it at the end.
  ob->pd = &pd;
  QVI_m4_copy(rv3d.viewmatob, rv3d.viewmat);
  // A cone is one 32-segment circle plus 4 lines, 36 in all; a tube is two such circles plus 4
  // lines, 68 in all.
  constexpr size_t kCone = 32 + 4, kTube = 2 * 32 + 4;
  struct Case {
    short falloff;
    int flag;
    size_t segments;
  };
  // For falloff 2, flag 0x1 gives two cones, 72 segments, and 0x20 leaves one, 36. Adding 0x100 to
  // that pair brings a second cone, back to 72. A tube ignores 0x20, and 0x100 doubles it to 136.
  // Falloff 0 has plain circles, 64 segments for two limits.
  const Case cases[] = {{2, 0x1, 2 * kCone},
                        {2, 0x1 | 0x20, kCone},
                        {2, 0x1 | 0x100 | 0x400, 4 * kCone},
                        {2, 0x1 | 0x100 | 0x20, 2 * kCone},
                        {2, 0, 0},
                        {1, 0x1, kTube},
                        {1, 0x1 | 0x20, kTube},
                        {1, 0x1 | 0x100, 2 * kTube},
                        {0, 0x1 | 0x100, 2 * 32}};
  for (const Case &c : cases) {
    pd.falloff = c.falloff;
    pd.flag = c.flag;
    const Sent s = sent_by([&] { view3d_force_field_draw(scene, &v3d, &rv3d, base); });
    EXPECT_EQ(s.segments.size(), c.segments) << c.falloff << " " << c.flag;
  }
  ob->pd = nullptr;
}

TEST_F(EmptyOverlaysDrawTest, TextEditShowsWrapLineAndOutlinesOnlyWhereTheyHaveSize)
{
  Base *base = add(OB_TEXT);
  Curve *cu = curve_of(base);
  EditFont *ef = MEM_calloc_struct<EditFont>("test EditFont");
  const float cursor[4][2] = {{0, 0}, {0.1f, 0}, {0.1f, 1}, {0, 1}};
  std::memcpy(ef->textcurs, cursor, sizeof(cursor));
  cu->editfont = ef;
  TextBox boxes[2] = {{0, 0, 0, 1}, {0, 0, 2, 1}};
  TextBox *own_boxes = cu->tb;
  const int own_total = cu->totbox;
  // The curve's own boxes and count are saved and put back, because the replacement array lives on
  // the stack.
  cu->tb = boxes;
  struct Case {
    float linewidth;
    float first_width;
    size_t segments;
  };
  // The second box always has a size and gives 4 segments. A nonzero linewidth adds one line, and
  // a first box of width 2 adds 4 more, so both together give 9.
  const Case cases[] = {{0, 0, 4}, {3, 0, 5}, {0, 2, 8}, {3, 2, 9}};
  for (const Case &c : cases) {
    cu->linewidth = c.linewidth;
    boxes[0].w = c.first_width;
    cu->totbox = 2;
    const Sent s = sent_by([&] { view3d_text_edit_draw(scene, &v3d, &rv3d, base, OB_WIRE); });
    EXPECT_EQ(s.segments.size(), c.segments) << c.linewidth << " " << c.first_width;
    EXPECT_FALSE(s.polygons.empty()); /* the cursor */
  }
  // Logic op left enabled would change how later drawing combines with the colours already in the
  // buffer.
  EXPECT_FALSE(glIsEnabled(GL_COLOR_LOGIC_OP));
  cu->tb = own_boxes;
  cu->totbox = own_total;
  // The edit data is detached from the curve before it is freed, so the curve never holds a
  // dangling pointer.
  cu->editfont = nullptr;
  MEM_free_block(ef);
}

}  // namespace
