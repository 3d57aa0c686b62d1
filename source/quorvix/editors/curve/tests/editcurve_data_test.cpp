/* The edit spline list: the active spline on entry, writing back into the curve or a shape key,
 * the display-aware selection count and undo of the list with its active point. */

#include "ED_curve.h"

#include "edit_context_fixture.h"

#include "ED_mesh.h"
#include "QKE_curve.h"
#include "QKE_key.h"
#include "QVI_listbase.h"

#include "curve_types.h"
#include "key_types.h"

namespace
{

// Checks the life of the edit spline list: made from the curve's own splines or the active shape
// key, changed, written back, freed and restored by undo. Both lists hang off the curve, and the
// edit list holds copies, so a change there reaches the curve only on load. The active spline is
// an index and the active point a raw pointer, so the tests check how both are reset or rebuilt
// when the list changes. Splines are added to the curve before the edit list is made from them.
Nurb *poly_spline(int points, float x, bool selected)
{
  Nurb *nu = MEM_calloc_struct<Nurb>("test nurb");
  nu->type = CU_POLY;
  nu->pntsu = short(points);
  nu->pntsv = 1;
  nu->orderu = nu->orderv = 1;
  nu->resolu = nu->resolv = 4;
  nu->bp = MEM_calloc_array<BPoint>(size_t(points), "test bp");
  for (int i = 0; i < points; i++) {
    nu->bp[i].vec[0] = x;
    nu->bp[i].vec[1] = float(i);
    nu->bp[i].vec[3] = 1.0f;
    nu->bp[i].f1 = selected ? 1 : 0;
  }
  return nu;
}

class CurveEditData : public EditContextFixture
{
protected:
  Object *ob = nullptr;
  Curve *cu = nullptr;

  void SetUp() override
  {
    // The base class goes first because it creates the scene that active puts the object in.
    EditContextFixture::SetUp();
    ob = active(OB_CURVE);
    cu = static_cast<Curve *>(ob->data);
    cu->flag |= CU_3D;
  }
  void TearDown() override
  {
    ED_editmode_undo_clear();
    ED_curve_edit_free(ob);
    EditContextFixture::TearDown();
  }
  void add(Nurb *nu)
  {
    QVI_list_push_back(&cu->nurb, nu);
  }
  Nurb *edit_spline(int index)
  {
    return static_cast<Nurb *>(QVI_list_link_at(cu->editnurb, index));
  }
};

TEST_F(CurveEditData, TheFirstSplineWithASelectedPointIsActive)
{
  add(poly_spline(2, 0.0f, false));
  add(poly_spline(3, 1.0f, true));
  add(poly_spline(2, 2.0f, true));
  // This points into the curve's own splines, which the edit list only copies, so entering edit
  // mode must clear it.
  cu->lastsel = &static_cast<Nurb *>(cu->nurb.first)->bp[0];
  ED_curve_edit_make(ob);
  ASSERT_NE(cu->editnurb, nullptr);
  EXPECT_EQ(QVI_list_count(cu->editnurb), 3);
  EXPECT_EQ(cu->actnu, 1);
  EXPECT_EQ(cu->lastsel, nullptr);
  EXPECT_EQ(ED_curve_edit_list(ob), cu->editnurb);

  /* Built again on the same list: no spline selected gives none. */
  curve_select_flags_set(&cu->nurb, 0);
  ED_curve_edit_make(ob);
  EXPECT_EQ(QVI_list_count(cu->editnurb), 3);
  EXPECT_EQ(cu->actnu, -1);
}

TEST_F(CurveEditData, WritingBackReplacesTheSplinesAndResetsTheActiveOne)
{
  add(poly_spline(2, 0.0f, true));
  ED_curve_edit_make(ob);
  edit_spline(0)->bp[1].vec[2] = 5.0f;
  QVI_list_push_back(cu->editnurb, poly_spline(4, 3.0f, false));
  ED_curve_edit_load(ob);
  EXPECT_EQ(cu->actnu, -1);
  ASSERT_EQ(QVI_list_count(&cu->nurb), 2);
  EXPECT_EQ(static_cast<Nurb *>(cu->nurb.first)->bp[1].vec[2], 5.0f);
  EXPECT_NE(static_cast<Nurb *>(cu->nurb.first), edit_spline(0)) << "copies, not the edit splines";
  ED_curve_edit_free(ob);
  EXPECT_EQ(cu->editnurb, nullptr);
  ED_curve_edit_free(ob); /* nothing left: nothing happens */
}

TEST_F(CurveEditData, ANonReferenceShapeKeyTakesTheEditAlone)
{
  add(poly_spline(2, 0.0f, false));
  Key *key = QKE_key_create_for_id(&cu->id);
  ASSERT_NE(key, nullptr);
  cu->key = key;
  KeyBlock *basis = QKE_key_append_block(key, nullptr);
  KeyBlock *shape = QKE_key_append_block(key, nullptr);
  QKE_key_block_fill_from_curve(cu, basis, &cu->nurb);
  QKE_key_block_fill_from_curve(cu, shape, &cu->nurb);
  // 7 differs from the 0 in the curve and the basis, so the edit list shows which block it was
  // filled from.
  static_cast<float *>(shape->data)[0] = 7.0f; /* x of the shape's first point */

  struct Case {
    const char *name;
    short shapenr;
    float curve_x;
  };
  // Order matters: the reference row also writes 9 into the curve, so run first it would spoil the
  // 0 the other row expects. shapenr counts from 1.
  const Case cases[] = {{"the second block", 2, 0.0f}, {"the reference block", 1, 9.0f}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ob->shapenr = c.shapenr;
    KeyBlock *kb = QKE_object_active_key_block(ob);
    ASSERT_NE(kb, nullptr);
    ED_curve_edit_make(ob);
    EXPECT_EQ(edit_spline(0)->bp[0].vec[0], static_cast<float *>(kb->data)[0])
        << "the edit shows the active block";
    edit_spline(0)->bp[0].vec[0] = 9.0f;
    ED_curve_edit_load(ob);
    EXPECT_EQ(static_cast<float *>(kb->data)[0], 9.0f);
    EXPECT_EQ(static_cast<Nurb *>(cu->nurb.first)->bp[0].vec[0], c.curve_x);
  }
}

TEST_F(CurveEditData, HiddenHandlesCountBezierPointsByTheirCentre)
{
  Nurb *nu = MEM_calloc_struct<Nurb>("test nurb");
  nu->type = CU_BEZIER;
  nu->pntsu = 3;
  nu->pntsv = 1;
  nu->bezt = MEM_calloc_array<BezTriple>(3, "test bezt");
  nu->bezt[0].f1 = 1;
  nu->bezt[1].f2 = 1;
  nu->bezt[2].f3 = 1;
  add(nu);
  EXPECT_EQ(curve_spline_count_selected(cu, nu), 3);
  cu->drawflag |= 1;
  // Each of the three points has a different part selected; with the handles hidden only the
  // middle point, whose centre flag f2 is set, still counts.
  EXPECT_EQ(curve_spline_count_selected(cu, nu), 1);
  EXPECT_EQ(curve_spline_has_selection(nu), 1);
  curve_select_flags_set(&cu->nurb, 0);
  EXPECT_EQ(curve_spline_has_selection(nu), 0);
}

TEST_F(CurveEditData, UndoBringsBackADeletedSplineWithItsActivePoint)
{
  add(poly_spline(2, 0.0f, false));
  add(poly_spline(3, 1.0f, true));
  set_edit(ob);
  ED_curve_edit_make(ob);
  cu->lastsel = &edit_spline(1)->bp[2];
  ED_curve_undo_push(C, "Select");

  Nurb *gone = edit_spline(1);
  QVI_list_unlink(cu->editnurb, gone);
  QKE_nurb_free(gone);
  // lastsel pointed into the spline just freed, so it is cleared before the undo step records the
  // active point.
  cu->lastsel = nullptr;
  ED_curve_undo_push(C, "Delete");

  ED_editmode_undo_step(C, 1);
  ASSERT_EQ(QVI_list_count(cu->editnurb), 2);
  EXPECT_EQ(edit_spline(1)->pntsu, 3);
  // The old spline was freed, so the point is compared by its place, third in the second spline,
  // and not with its former address.
  EXPECT_EQ(cu->lastsel, &edit_spline(1)->bp[2]);

  /* The active index is not kept in the step: one past the restored list is cleared. */
  ED_editmode_undo_step(C, -1);
  // Only one spline is left after the redo, so index 1 is out of range; step 0 loads the same
  // state again and must clear it.
  cu->actnu = 1;
  ED_editmode_undo_step(C, 0);
  EXPECT_EQ(QVI_list_count(cu->editnurb), 1);
  EXPECT_EQ(cu->actnu, -1);
  EXPECT_EQ(cu->lastsel, nullptr);
}

} // namespace
