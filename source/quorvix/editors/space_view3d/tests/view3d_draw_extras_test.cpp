/* Bounds, outlines and the wire overlay under a real GL context. */
#include "view3d_other_kinds_fixture.h"

#include "MEM_guardedalloc.h"
#include "QKE_displist.h"
#include "QKE_object_bounds.h"
#include "QVI_listbase.h"

#include <algorithm>

namespace
{

using ExtrasDrawTest = OtherKindsDrawTest;

// A single strip from the origin to (1, 0, 0): the zeroed array holds x, y, z for two points, and
// only the second x is set. Drawn as wire it gives one segment, which the overlay test relies on.
DisplayList *segment_list()
{
  DisplayList *dl = QKE_displist_new(DL_SEGMENT);
  dl->parts = 1;
  dl->points = 2;
  dl->verts = MEM_calloc_array<float>(6, "test display list verts");
  dl->verts[3] = 1.0f;
  return dl;
}

// Each type is drawn with a box and again without one. Types 0 to 3 send segments, type 4 sends
// none even with a box, and no type draws when both the object and its curve lack a box.
TEST_F(ExtrasDrawTest, BoundTypesOfABox)
{
  Base *base = add(OB_CURVE);
  Object *ob = base->object;
  Curve *cu = curve_of(base);
  BoundBox *own = cu->bb; /* the object's box stands in front of it; both are taken away */
  cu->bb = nullptr;
  BoundBox bb{};
  const float min[3] = {-1, -1, -1}, max[3] = {1, 1, 1};
  QKE_boundbox_fill_min_max(&bb, min, max);
  struct Case {
    short boundtype;
    bool drawn;
  };
  const Case cases[] = {{0, true}, {1, true}, {2, true}, {3, true}, {4, false}};
  for (const Case &c : cases) {
    ob->boundtype = c.boundtype;
    ob->bb = &bb;
    const Sent with = sent_by([&] { view3d_object_bounds_draw(scene, ob); });
    EXPECT_EQ(!with.segments.empty(), c.drawn) << c.boundtype;
    ob->bb = nullptr;
    const Sent without = sent_by([&] { view3d_object_bounds_draw(scene, ob); });
    EXPECT_TRUE(without.segments.empty()) << c.boundtype;
  }
  ob->boundtype = 0;
  ob->bb = &bb;
  // Type 0 draws the box itself, and a box has twelve edges, one segment each.
  EXPECT_EQ(sent_by([&] { view3d_object_bounds_draw(scene, ob); }).segments.size(), 12u);
  // The box lives on the stack, so the object must let go of it before the test returns; the curve
  // then gets its own box back.
  ob->bb = nullptr;
  cu->bb = own;
}

TEST_F(ExtrasDrawTest, ConeBoundIsShiftedAndStandsAlongY)
{
  /* x -1..1, y 2..4, z 5..9: the cone's base sits at y = 5 around z = 3 and rises to y = 9. */
  BoundBox bb{};
  const float min[3] = {-1, 2, 5}, max[3] = {1, 4, 9};
  QKE_boundbox_fill_min_max(&bb, min, max);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  // With an identity model-view, this projection makes window coordinates a linear function of
  // object coordinates, so the loop below can invert them by hand.
  glOrtho(-10, 10, -10, 10, -10, 10);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  const Sent s = sent_by([&] { view3d_bound_shape_draw(3, bb.vec); });
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  ASSERT_FALSE(s.segment_ends.empty());
  float lo[3] = {1e9f, 1e9f, 1e9f}, hi[3] = {-1e9f, -1e9f, -1e9f};
  for (const auto &w : s.segment_ends) {
    // Window 0..size maps back to -10..10. Depth runs the other way, because glOrtho looks down
    // the negative z axis: depth 0.25 gives (1 - 0.5) * 10 = 5.
    const float obj[3] = {w[0] / kOtherKindsSize * 20.0f - 10.0f,
                          w[1] / kOtherKindsSize * 20.0f - 10.0f, (1.0f - 2.0f * w[2]) * 10.0f};
    for (int k = 0; k < 3; k++) {
      lo[k] = std::min(lo[k], obj[k]);
      hi[k] = std::max(hi[k], obj[k]);
    }
  }
  const float expect_lo[3] = {-1, 5, 2}, expect_hi[3] = {1, 9, 4};
  for (int k = 0; k < 3; k++) {
    EXPECT_NEAR(lo[k], expect_lo[k], 0.05f) << k;
    EXPECT_NEAR(hi[k], expect_hi[k], 0.05f) << k;
  }
}

TEST_F(ExtrasDrawTest, WireOverlayColourBySelectionAndGroup)
{
  Base *base = add(OB_CURVE);
  Object *ob = base->object;
  QVI_list_push_back(&curve_of(base)->disp, segment_list());
  // Adding 0.5 before the cut to int rounds to the nearest byte: 0.5 * 255 = 127.5 becomes 128.
  auto theme = [](int id, int shade = 0) {
    float c[3];
    UI_theme_color_get_shade_float3(id, shade, c);
    return std::array<int, 3>{int(c[0] * 255 + 0.5f), int(c[1] * 255 + 0.5f),
                              int(c[2] * 255 + 0.5f)};
  };
  struct Case {
    bool selected, active, grouped;
    std::array<int, 3> colour;
  };
  // An unselected, ungrouped base takes a fixed grey, not a theme colour. Being active changes the
  // colour of a selected base, and a group member has its own variant of each; selected but not
  // active, it takes the active group colour at shade -16.
  const Case cases[] = {{false, false, false, {80, 80, 80}},
                        {false, false, true, theme(THC_GROUP)},
                        {true, true, false, theme(THC_ACTIVE)},
                        {true, true, true, theme(THC_GROUP_ACTIVE)},
                        {true, false, false, theme(THC_SELECT)},
                        {true, false, true, theme(THC_GROUP_ACTIVE, -16)}};
  for (const Case &c : cases) {
    // Only the one bit is changed, so other flags on the base survive from case to case.
    base->flag = c.selected ? (base->flag | BA_SELECT) : (base->flag & ~BA_SELECT);
    scene->basact = c.active ? base : nullptr;
    ob->flag = c.grouped ? (ob->flag | OB_FROMGROUP) : (ob->flag & ~OB_FROMGROUP);
    const Sent s = sent_by([&] { view3d_wire_overlay_draw(scene, &v3d, &rv3d, base); });
    ASSERT_EQ(s.segments.size(), 1u);
    EXPECT_EQ(s.segments[0], c.colour) << c.selected << c.active << c.grouped;
  }
  scene->basact = nullptr;
}

}  // namespace
