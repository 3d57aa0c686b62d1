/* Lattice edit mode: the edit copy and its writing back (points or shape key), Select All over
 * hidden points, Make Regular's point limit and undo steps from before a resolution change. */

#include "ED_lattice.h"

#include "../../curve/tests/edit_context_fixture.h"

#include "ED_mesh.h"
#include "QKE_key.h"
#include "QKE_lattice.h"
#include "RNA_access.h"

#include "curve_types.h"
#include "key_types.h"
#include "lattice_types.h"

namespace
{

// Fixture for the tests below. SetUp takes a lattice object from the base fixture and keeps
// shortcuts to it and its data. enter() then builds the edit copy in lt->editlatt, which the tests
// change directly before they call an operator, an undo step or the write-back. The object's own
// points in lt->def stay separate from that copy until ED_lattice_edit_load runs.
class LatticeEdit : public EditContextFixture
{
protected:
  Object *ob = nullptr;
  Lattice *lt = nullptr;

  void SetUp() override
  {
    EditContextFixture::SetUp();
    WM_operatortype_register(LATTICE_OT_select_all);
    WM_operatortype_register(LATTICE_OT_make_regular);
    ob = active(OB_LATTICE);
    lt = static_cast<Lattice *>(ob->data);
  }
  void TearDown() override
  {
    // The undo steps and the edit copy go before the base TearDown, because ob is still used here.
    ED_editmode_undo_clear();
    ED_lattice_edit_free(ob);
    EditContextFixture::TearDown();
  }
  void enter()
  {
    set_edit(ob);
    ED_lattice_edit_make(ob);
    ASSERT_NE(lt->editlatt, nullptr);
  }
  BPoint *edit_points()
  {
    // Read through lt->editlatt on each call, so the result stays right after the edit copy is
    // rebuilt or resized.
    return lt->editlatt->def;
  }
  int points() const
  {
    // Counts come from lt and not from the edit copy, so resizing the copy alone does not change
    // this number.
    return lt->pntsu * lt->pntsv * lt->pntsw;
  }
};

// Writes back twice: without a key the edit lands in lt->def, and with an active shape key it
// lands in that key's block while lt->def is left alone.
TEST_F(LatticeEdit, WritingBackGoesToThePointsOrTheActiveShapeKey)
{
  ASSERT_EQ(points(), 8);
  enter();
  edit_points()[0].vec[0] = 4.0f;
  ED_lattice_edit_load(ob);
  EXPECT_EQ(lt->def[0].vec[0], 4.0f);

  Key *key = QKE_key_create_for_id(&lt->id);
  ASSERT_NE(key, nullptr);
  lt->key = key;
  KeyBlock *basis = QKE_key_append_block(key, nullptr);
  KeyBlock *shape = QKE_key_append_block(key, nullptr);
  QKE_key_block_fill_from_lattice(lt, basis);
  QKE_key_block_fill_from_lattice(lt, shape);
  // Key data is a flat float array with three values per point, so index 1 is the y of point 0 and
  // index 2 below is its z.
  static_cast<float *>(shape->data)[1] = 6.0f;
  // The shape number counts from one: 1 is the basis and 2 is the block appended second.
  ob->shapenr = 2;
  // The edit copy is made anew so that it picks up the positions of the key that has just become
  // active.
  ED_lattice_edit_make(ob);
  EXPECT_EQ(edit_points()[0].vec[1], 6.0f) << "entering shows the key's positions";
  edit_points()[0].vec[2] = 8.0f;
  // Point 1 is moved away from its stored value, so a write-back that also touched lt->def would
  // show up in the last check.
  const float before = lt->def[1].vec[2];
  edit_points()[1].vec[2] = before + 1.0f;
  ED_lattice_edit_load(ob);
  EXPECT_EQ(static_cast<float *>(shape->data)[2], 8.0f);
  EXPECT_EQ(shape->totelem, 8);
  EXPECT_EQ(lt->def[1].vec[2], before) << "the lattice's own points stay";
}

TEST_F(LatticeEdit, SelectAllTreatsOnlyHiddenSelectedPointsAsNoSelection)
{
  enter();
  for (int i = 0; i < points(); i++) {
    edit_points()[i].f1 = 0;
  }
  // Point 0 is the sole selected point and it is hidden. If it counted as a selection, the first
  // run would deselect instead of selecting the other seven.
  edit_points()[0].hide = 1;
  edit_points()[0].f1 = 1;
  wmOperator *all = op("LATTICE_OT_select_all");
  EXPECT_EQ(exec(all), OPERATOR_FINISHED);
  for (int i = 1; i < points(); i++) {
    EXPECT_EQ(edit_points()[i].f1, 1) << i;
  }
  EXPECT_EQ(exec(all), OPERATOR_FINISHED);
  EXPECT_EQ(edit_points()[3].f1, 0);
  EXPECT_EQ(edit_points()[0].f1, 1) << "hidden points keep their flag";
  // Point 3 is at 0 after the second run, and action 3 brings it back to 1.
  RNA_enum_set(all->ptr, "action", 3);
  exec(all);
  EXPECT_EQ(edit_points()[3].f1, 1);
  ED_lattice_select_flags_set(ob, 0);
  EXPECT_EQ(edit_points()[3].f1, 0);
  EXPECT_EQ(edit_points()[0].f1, 1);
}

TEST_F(LatticeEdit, MakeRegularKeepsTheCountsWithinTheLimit)
{
  /* Stored counts above the limit (as an old document may hold them). */
  lt->def[0].vec[0] = 5.0f;
  // The moved point is set before entering, so the edit copy starts with 5.0 and the last check
  // can tell whether the grid was rebuilt.
  enter();
  // Just the counts change here, 40 * 40 * 40 = 64000 points, while def keeps its old allocation.
  // The operator therefore cannot walk the old array with these counts.
  lt->editlatt->pntsu = 40;
  lt->editlatt->pntsv = 40;
  lt->editlatt->pntsw = 40;
  EXPECT_EQ(exec(op("LATTICE_OT_make_regular")), OPERATOR_FINISHED);
  const Lattice *e = lt->editlatt;
  EXPECT_LE(e->pntsu * e->pntsv * e->pntsw, LT_MAX_POINTS);
  // One 40 x 40 layer is 1600 points, so the result may fall short of the limit by less than one
  // such layer. This catches a reduction that cuts away far more than needed.
  EXPECT_GT(e->pntsu * e->pntsv * e->pntsw, LT_MAX_POINTS - 40 * 40);
  EXPECT_NE(e->def[0].vec[0], 5.0f) << "back on the grid";
}

TEST_F(LatticeEdit, AStepFromBeforeAResolutionChangeIsDropped)
{
  enter();
  edit_points()[0].vec[0] = 1.5f;
  ED_lattice_undo_push(C, "Moved");
  edit_points()[0].vec[0] = 2.5f;
  ED_lattice_undo_push(C, "Moved again");
  // The last push holds 2.5, so one step back restores the 1.5 of the first push.
  ED_editmode_undo_step(C, 1);
  EXPECT_EQ(edit_points()[0].vec[0], 1.5f) << "same counts: applied";

  // The copy now has 3 * 2 * 2 = 12 points while the stored steps hold 8. Stepping forward must
  // leave both the 9.0 and the new counts untouched.
  QKE_lattice_resize(lt->editlatt, 3, 2, 2, nullptr);
  edit_points()[0].vec[0] = 9.0f;
  ED_editmode_undo_step(C, -1);
  EXPECT_EQ(edit_points()[0].vec[0], 9.0f) << "the old step does not fit any more";
  EXPECT_EQ(lt->editlatt->pntsu, 3);
}

} // namespace

#include "ED_view3d.h"
#include "QVI_listbase.h"
#include "QVI_math_matrix.h"
#include "space_types.h"
#include "view3d_types.h"

namespace
{

/* A 200 x 100 3D-view region whose projection maps world x, y in [-2, 2] onto it. */
class LatticePick : public LatticeEdit
{
protected:
  ScrArea area{};
  ARegion region{};
  View3D v3d{};
  RegionView3D rv3d{};

  void SetUp() override
  {
    LatticeEdit::SetUp();
    region.winx = 200;
    region.winy = 100;
    region.regiondata = &rv3d;
    region.regiontype = RGN_TYPE_WINDOW;
    QVI_m4_identity(rv3d.persmat);
    // A scale of 0.5 takes -2..2 to -1..1, which the region spreads over its 200 x 100 pixels.
    rv3d.persmat[0][0] = rv3d.persmat[1][1] = 0.5f;
    QVI_m4_identity(rv3d.viewmat);
    v3d.spacetype = area.spacetype = SPACE_VIEW3D;
    QVI_list_push_back(&area.spacedata, &v3d);
    QVI_list_push_back(&area.regionbase, &region);
    CTX_set_area(C, &area);
    CTX_set_region(C, &region);
    // With an identity object matrix the local point positions are also world positions, which
    // pixel_of relies on.
    QVI_m4_identity(ob->obmat);
    enter();
  }
  short pixel_of(int i, int axis)
  {
    // Repeats the projection by hand: x = 1 gives 100 * 1.5 = pixel 150, and y = 1 gives 50 * 1.5
    // = pixel 75.
    const float co = edit_points()[i].vec[axis];
    return short(axis == 0 ? 100.0f * (1.0f + 0.5f * co) : 50.0f * (1.0f + 0.5f * co));
  }
};

TEST_F(LatticePick, TheNearestPointIsPickedAndExtendToggles)
{
  // Everything starts selected, so the plain click has to clear the other points as well as pick
  // one.
  ED_lattice_select_flags_set(ob, 1);
  const short on_first[2] = {pixel_of(0, 0), pixel_of(0, 1)};
  ASSERT_EQ(ED_lattice_mouse_select(C, on_first, 0), 1);
  EXPECT_EQ(edit_points()[0].f1 & 1, 1);
  for (int i = 1; i < points(); i++) {
    // Points with the same x and y as point 0 fall on the same pixel, so they are left out of this
    // check.
    if (edit_points()[i].vec[0] != edit_points()[0].vec[0] ||
        edit_points()[i].vec[1] != edit_points()[0].vec[1]) {
      EXPECT_EQ(edit_points()[i].f1 & 1, 0) << i;
    }
  }
  /* The first point and the one behind it share the pixel: the unselected one wins. */
  EXPECT_EQ(ED_lattice_mouse_select(C, on_first, 1), 1);
  int selected = 0;
  for (int i = 0; i < points(); i++) {
    selected += edit_points()[i].f1 & 1;
  }
  // Point 0 stays selected and the one behind it joins. Had the extending click hit point 0 again,
  // it would have been toggled off and the count would be 0.
  EXPECT_EQ(selected, 2);
  const short far_away[2] = {199, 99};
  EXPECT_EQ(ED_lattice_mouse_select(C, far_away, 0), 0) << "nothing within 100 pixels";
}

} // namespace
