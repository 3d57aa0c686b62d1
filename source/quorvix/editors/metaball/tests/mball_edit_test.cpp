/* Metaball edit mode: the active element on entry, new elements, the ring pick and its start
 * element, the element operators and undo with the active element. */

#include "ED_mball.h"

#include "../../curve/tests/edit_context_fixture.h"

#include "ED_mesh.h"
#include "QVI_listbase.h"

#include "metaball_types.h"

namespace
{

// Runs the edit-mode functions and operators on a real metaball whose elements each test builds by
// hand. Tests call add first and enter afterwards, because entering derives the active element
// from the flags present at that moment. The helpers at and count read mb->elems, the same list
// editelems points at, so they see what the operators and undo do to it. In the flags, 1 is the
// select bit and 16 the ring bit.
class MetaballEdit : public EditContextFixture
{
protected:
  Object *ob = nullptr;
  MetaBall *mb = nullptr;

  void SetUp() override
  {
    EditContextFixture::SetUp();
    ED_metaball_operatortypes_register();
    ob = active(OB_META);
    mb = static_cast<MetaBall *>(ob->data);
    /* The new metaball's own element goes: every test makes its own. */
    while (MetaElem *ml = static_cast<MetaElem *>(mb->elems.first)) {
      QVI_list_unlink(&mb->elems, ml);
      MEM_free_block(ml);
    }
  }
  // The undo steps own element copies, so they are cleared while the metaball still exists.
  // Leaving edit mode also drops the pick's start, which would otherwise outlive the test.
  void TearDown() override
  {
    ED_editmode_undo_clear();
    ED_metaball_edit_load(ob);
    EditContextFixture::TearDown();
  }
  // selcol1 and selcol2 are the names the pick compares with the hits; tests that don't pick leave
  // them at 0.
  MetaElem *add(int flag, short selcol1 = 0, short selcol2 = 0)
  {
    MetaElem *ml = MEM_calloc_struct<MetaElem>("test metaelem");
    ml->flag = short(flag);
    ml->selcol1 = selcol1;
    ml->selcol2 = selcol2;
    QVI_list_push_back(&mb->elems, ml);
    return ml;
  }
  void enter()
  {
    set_edit(ob);
    ED_metaball_edit_make(ob);
  }
  MetaElem *at(int i)
  {
    return static_cast<MetaElem *>(QVI_list_link_at(&mb->elems, i));
  }
  int count()
  {
    return QVI_list_count(&mb->elems);
  }
};

TEST_F(MetaballEdit, TheLastSelectedElementBecomesActive)
{
  add(0);
  add(1);
  add(0);
  MetaElem *third = add(1);
  enter();
  EXPECT_EQ(mb->lastelem, third);
  EXPECT_EQ(mb->editelems, &mb->elems);
  ED_metaball_edit_load(ob);
  EXPECT_EQ(mb->editelems, nullptr);
  EXPECT_EQ(mb->lastelem, nullptr);
}

TEST_F(MetaballEdit, NewElementsBySize)
{
  MetaElem *old = add(1);
  enter();
  // The last row is the translation, so a new element has to land at (1, 2, 3).
  const float mat[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {1, 2, 3, 1}};
  struct Case {
    int type;
    float ext[3];
  };
  // Only the ellipsoid gets uneven extents; the other types keep 1 on each axis.
  const Case cases[] = {{MB_ELIPSOID, {1.2f, 0.8f, 1.0f}}, {MB_BALL, {1, 1, 1}}, {MB_CUBE, {1, 1, 1}}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.type);
    MetaElem *ml = ED_metaball_element_add(C, mat, c.type);
    ASSERT_NE(ml, nullptr);
    EXPECT_EQ(ml->type, c.type);
    EXPECT_FLOAT_EQ(ml->expx, c.ext[0]);
    EXPECT_FLOAT_EQ(ml->expy, c.ext[1]);
    EXPECT_FLOAT_EQ(ml->expz, c.ext[2]);
    EXPECT_EQ(ml->rad, 2.0f);
    EXPECT_EQ(ml->s, 2.0f);
    EXPECT_EQ(ml->flag, 17);
    EXPECT_EQ(ml->quat[0], 1.0f);
    EXPECT_EQ(ml->z, 3.0f);
    EXPECT_EQ(mb->lastelem, ml);
    EXPECT_EQ(old->flag & 1, 0) << "the others are deselected";
    // Appending is the caller's part. Once in the list, the element is deselected by the next add
    // and is owned by the metaball.
    QVI_list_push_back(mb->editelems, ml);
  }
}

TEST_F(MetaballEdit, ThePickWalksFromItsStartAndForgetsFreedElements)
{
  MetaElem *a = add(0, 10, 11);
  MetaElem *b = add(0, 20, 21);
  enter();
  /* A's first ring and B's second ring under the mouse: A comes first in the walk. */
  const unsigned int hits[] = {1, 0, 0, 21, 1, 0, 0, 10};
  EXPECT_EQ(metaball_pick_from_hits(mb->editelems, hits, 2), a);
  EXPECT_EQ(ED_metaball_pick_start(), a);
  EXPECT_TRUE(a->flag & 16);
  const unsigned int second_ring[] = {1, 0, 0, 21};
  // The walk starts at a, whose names 10 and 11 don't match 21, and goes on to b.
  EXPECT_EQ(metaball_pick_from_hits(mb->editelems, second_ring, 1), b);
  EXPECT_FALSE(b->flag & 16);
  EXPECT_EQ(metaball_pick_from_hits(mb->editelems, second_ring, 0), nullptr);

  /* Deleting the start element forgets it before it is freed. */
  a->flag |= 1;
  // The pick itself never sets the select bit, so a is the only selected element and b survives.
  EXPECT_EQ(exec(op("MBALL_OT_delete_metaelems")), OPERATOR_FINISHED);
  EXPECT_EQ(ED_metaball_pick_start(), nullptr);
  // With the start forgotten, the walk begins at the first element left, which is now b.
  EXPECT_EQ(metaball_pick_from_hits(mb->editelems, second_ring, 1), b);
  EXPECT_EQ(ED_metaball_pick_start(), b);
}

TEST_F(MetaballEdit, SelectionDuplicateHideAndReveal)
{
  MetaElem *a = add(1);
  add(0);
  MetaElem *c = add(1);
  enter();
  // One operator is run twice to show the toggle: flags 1, 0, 1 become 0, 0, 0 and then 1, 1, 1.
  // The inverse that follows brings them back to 0, 0, 0.
  wmOperator *all = op("MBALL_OT_select_all");
  EXPECT_EQ(exec(all), OPERATOR_FINISHED);
  EXPECT_EQ(a->flag & 1, 0) << "toggle with a selection deselects";
  EXPECT_EQ(exec(all), OPERATOR_FINISHED);
  EXPECT_EQ(at(1)->flag & 1, 1);
  EXPECT_EQ(exec(op("MBALL_OT_select_inverse_metaelems")), OPERATOR_FINISHED);
  EXPECT_EQ(at(1)->flag & 1, 0);

  a->flag |= 1;
  c->flag |= 1;
  // Different radii tell the two copies apart below.
  a->rad = 1.0f;
  c->rad = 3.0f;
  EXPECT_EQ(exec(op("MBALL_OT_duplicate_metaelems")), OPERATOR_FINISHED);
  ASSERT_EQ(count(), 5);
  // The list is now a, the middle element, c, the copy of c and the copy of a, with radii 1, 0, 3,
  // 3, 1.
  EXPECT_EQ(at(3)->rad, 3.0f) << "the walk goes backward";
  EXPECT_EQ(at(4)->rad, 1.0f);
  EXPECT_EQ(mb->lastelem, at(4));
  EXPECT_EQ(a->flag & 1, 0);

  wmOperator *hide = op("MBALL_OT_hide_metaelems");
  // Only the two copies are selected after duplicating, so this hides the three originals.
  RNA_boolean_set(hide->ptr, "unselected", 1);
  exec(hide);
  EXPECT_TRUE(a->flag & MB_HIDE);
  EXPECT_FALSE(at(4)->flag & MB_HIDE);
  exec(op("MBALL_OT_reveal_metaelems"));
  EXPECT_FALSE(a->flag & MB_HIDE);

  wmOperator *random = op("MBALL_OT_select_random_metaelems");
  RNA_float_set(random->ptr, "percent", 0.0f);
  EXPECT_EQ(exec(random), OPERATOR_CANCELLED);
}

TEST_F(MetaballEdit, UndoRestoresTheElementsAndTheActiveOneByIndex)
{
  add(0);
  add(1);
  enter();
  ASSERT_EQ(mb->lastelem, at(1));
  ED_metaball_undo_push(C, "Start");
  // The second element is selected already; with the first one added, the delete empties the list.
  at(0)->flag |= 1;
  EXPECT_EQ(exec(op("MBALL_OT_delete_metaelems")), OPERATOR_FINISHED);
  EXPECT_EQ(count(), 0);
  EXPECT_EQ(mb->lastelem, nullptr);
  // This step holds an empty list and no active element, so stepping back leads to "Start".
  ED_metaball_undo_push(C, "Delete");

  const unsigned int hit[] = {1, 0, 0, 5};
  metaball_pick_from_hits(mb->editelems, hit, 1); /* empty list: no start */
  ED_editmode_undo_step(C, 1);
  ASSERT_EQ(count(), 2);
  // The element is a new copy at another address, so it can only be found again by its index, 1.
  EXPECT_EQ(mb->lastelem, at(1)) << "the restored element at the same index";
  EXPECT_EQ(ED_metaball_pick_start(), nullptr);
}

} // namespace
