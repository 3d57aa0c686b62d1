/* The outliner's operators over a real scene: opening and closing rows, the view, the
 * restriction columns and toggles, renaming and the right-click menus. */
#include "outliner_ops_fixture.h"

#include "MEM_guardedalloc.h"
#include "QKE_armature.h"
#include "QKE_group.h"
#include "QKE_material.h"
#include "MOD_modifiertypes.h"
#include "QKE_modifier.h"
#include "QKE_report.h"
#include "QKE_texture.h"
#include "RNA_access.h"

#include "armature_types.h"
#include "bone_types.h"
#include "group_types.h"
#include "material_types.h"
#include "modifier_types.h"
#include "pose_types.h"
#include "texture_types.h"

namespace
{

using OutlinerView = OutlinerOpsFixture;

// Both toggles look at the whole tree before they act. With nothing closed, everything closes, and
// one closed row is enough to open everything. Selection works the other way round: one selected
// row clears the selection, and an empty selection selects every row.
TEST_F(OutlinerView, ExpandCollapseAllAndToggleSelected)
{
  family();
  rebuild();
  outliner_flag_set_all(&soops, &soops.tree, STORE_CLOSED, false);
  // Built again after the opening, so that the rows counted are those of an open tree.
  rebuild();
  const int rows = count_rows();
  ASSERT_GE(rows, 4);
  EXPECT_EQ(exec(op("OUTLINER_OT_expanded_toggle")), OPERATOR_FINISHED);
  EXPECT_EQ(count_flag(STORE_CLOSED), rows);
  /* One collapsed element among open ones: everything opens. */
  outliner_flag_set_all(&soops, &soops.tree, STORE_CLOSED, false);
  close(row("Child"));
  EXPECT_EQ(exec(op("OUTLINER_OT_expanded_toggle")), OPERATOR_FINISHED);
  EXPECT_EQ(count_flag(STORE_CLOSED), 0);

  select(row("Child"));
  EXPECT_EQ(exec(op("OUTLINER_OT_selected_toggle")), OPERATOR_FINISHED);
  EXPECT_EQ(count_flag(STORE_SELECTED), 0);
  // Selection changes no structure, so the operator asks for the rows to be kept at the next
  // build.
  EXPECT_TRUE(soops.storeflag & STOREFLAG_KEEP_TREE);
  EXPECT_EQ(exec(op("OUTLINER_OT_selected_toggle")), OPERATOR_FINISHED);
  EXPECT_EQ(count_flag(STORE_SELECTED), rows);
}

/* An undo between two draws leaves the tree of the freed document: the operators walked it. */
TEST_F(OutlinerView, OperatorsWorkOnTheTreeOfTheDataInUse)
{
  // "Added" is made after the build, so the tree at hand has no row for it until something
  // rebuilds.
  family();
  rebuild();
  mesh("Added");
  // The keep flag alone would hold on to the old rows. The stale flag beside it has to win, which
  // the lookup of "Added" proves: the operator rebuilt before it selected.
  soops.storeflag |= STOREFLAG_KEEP_TREE | STOREFLAG_TREE_STALE;
  EXPECT_EQ(exec(op("OUTLINER_OT_selected_toggle")), OPERATOR_FINISHED);
  ASSERT_NE(row("Added"), nullptr);
  EXPECT_EQ(count_flag(STORE_SELECTED), count_rows());
}

TEST_F(OutlinerView, ShowOneLevel)
{
  family();
  rebuild();
  outliner_flag_set_all(&soops, &soops.tree, STORE_CLOSED, false);
  rebuild();
  // Parent is at depth 1, Child at 2 and the child's mesh at 3.
  ASSERT_EQ(outliner_max_depth(&soops, &soops.tree, 0), 3);
  /* Nothing collapsed, "open" false: every element from depth 2 down closes. */
  wmOperator *hide = op("OUTLINER_OT_show_one_level");
  RNA_boolean_set(hide->ptr, "open", 0);
  EXPECT_EQ(exec(hide), OPERATOR_FINISHED);
  EXPECT_FALSE(closed(row("Parent")));
  EXPECT_TRUE(closed(row("Child")));
  each([&](TreeElem *te) {
    // Top-level rows have no parent and stay open; the rows below them must be closed.
    if (te->parent) {
      EXPECT_TRUE(closed(te)) << te->name;
    }
  });
  /* Fully collapsed, "open" true: only the top level opens. */
  outliner_flag_set_all(&soops, &soops.tree, STORE_CLOSED, true);
  EXPECT_EQ(exec(op("OUTLINER_OT_show_one_level")), OPERATOR_FINISHED);
  EXPECT_FALSE(closed(row("Parent")));
  EXPECT_TRUE(closed(row("Child")));
  /* An empty tree: nothing to do, still finished. */
  outliner_tree_free(&soops.tree);
  // The operator still carries "open" false from above, which makes no difference without rows.
  EXPECT_EQ(exec(hide), OPERATOR_FINISHED);
}

// Object rows are set by whether another object lies below them, and the modifier list closes. A
// material row is left as it was found, so it is tried once open and once closed.
TEST_F(OutlinerView, ShowHierarchyKeepsDataBlocksAndClosesGroups)
{
  Family fam = family();
  QKE_object_material_assign(fam.parent, QKE_material_add("Red"), 1);
  MOD_modifiers_init();
  ModifierData *md = QKE_modifier_create(MODIFIER_TYPE_SUBSURF);
  ASSERT_NE(md, nullptr);
  QVI_list_push_back(&fam.parent->modifiers, md);
  rebuild();
  outliner_flag_set_all(&soops, &soops.tree, STORE_CLOSED, false);
  // The modifier and material rows are looked up after this build, as it replaces the rows made
  // before it.
  rebuild();
  TreeElem *red = row("Red");
  TreeElem *modifiers = row("Modifiers");
  ASSERT_NE(red, nullptr);
  ASSERT_NE(modifiers, nullptr);
  EXPECT_EQ(exec(op("OUTLINER_OT_show_hierarchy")), OPERATOR_FINISHED);
  EXPECT_FALSE(closed(row("Parent"))); /* has an object below it */
  EXPECT_TRUE(closed(row("Child")));   /* has none */
  EXPECT_TRUE(closed(modifiers));
  EXPECT_FALSE(closed(red));
  close(red);
  EXPECT_EQ(exec(op("OUTLINER_OT_show_hierarchy")), OPERATOR_FINISHED);
  EXPECT_TRUE(closed(red));
}

// The active row is centred in a view 400 units high, so the top edge belongs 200 above the row,
// but it may not rise above 0. A row at ys -19 would give 181 and is held at 0; one at ys -760
// gives a view from -560 down to -960.
TEST_F(OutlinerView, ShowActive)
{
  std::vector<Object *> obs;
  for (int i = 0; i < 40; i++) {
    obs.push_back(mesh(("Ob" + std::to_string(100 + i)).c_str()));
  }
  struct Case {
    int index;
    bool top_at_zero;
  };
  for (const Case &c : {Case{0, true}, Case{39, false}}) {
    scene->basact = QKE_scene_find_base(obs[size_t(c.index)], scene);
    rebuild();
    region.v2d.cur = {0, 400, -400, 0};
    // A start away from the row's own xs makes the sideways move visible in the check below.
    region.v2d.cur.xmin = 7;
    TreeElem *te = row(obs[size_t(c.index)]->id.name + 2);
    ASSERT_NE(te, nullptr);
    EXPECT_EQ(exec(op("OUTLINER_OT_show_active")), OPERATOR_FINISHED);
    const float top = c.top_at_zero ? 0.0f : te->ys + 200;
    EXPECT_EQ(region.v2d.cur.ymax, top) << c.index;
    EXPECT_EQ(region.v2d.cur.ymin, top - 400) << c.index;
    EXPECT_EQ(region.v2d.cur.xmin, te->xs);
    EXPECT_TRUE(soops.storeflag & STOREFLAG_KEEP_TREE);
  }
  scene->basact = nullptr;
  // Without an active object there is no row to look for, and the operator cancels.
  EXPECT_EQ(exec(op("OUTLINER_OT_show_active")), OPERATOR_CANCELLED);
}

// The active object has its row inside "Team" and nowhere at the top level. The operator still
// reports finished, but moves nothing.
TEST_F(OutlinerView, ShowActiveDoesNotLookInsideGroups)
{
  Object *ob = mesh("Grouped");
  scene->basact = QKE_scene_find_base(ob, scene);
  Group *group = QKE_group_add("Team");
  ASSERT_TRUE(QKE_group_add_object(group, ob, scene, nullptr));
  group->id.us = 1;
  soops.outlinevis = OUTLINER_GROUPS;
  rebuild();
  ASSERT_NE(row("Team"), nullptr);
  open(row("Team"));
  // The object's row is looked up after this second build, once the group is open.
  rebuild();
  ASSERT_NE(row("Grouped"), nullptr);
  const rctf before = region.v2d.cur;
  EXPECT_EQ(exec(op("OUTLINER_OT_show_active")), OPERATOR_FINISHED);
  EXPECT_EQ(region.v2d.cur.ymax, before.ymax);
  EXPECT_EQ(region.v2d.cur.xmin, before.xmin);
  // The rebuild cleared the flag and a search without a hit does not set it, unlike a successful
  // one.
  EXPECT_FALSE(soops.storeflag & STOREFLAG_KEEP_TREE);
}

// With "all" off, a call flips the one row and leaves its children as they were. The row is found
// by height, so x may lie far right of the name.
TEST_F(OutlinerView, OpenCloseItemUnderThePointer)
{
  family();
  rebuild();
  TreeElem *parent = row("Parent");
  ASSERT_TRUE(closed(parent));
  wmOperator *one = op("OUTLINER_OT_item_openclose");
  RNA_boolean_set(one->ptr, "all", 0);
  EXPECT_EQ(invoke(one, event_on(parent, 300)), OPERATOR_FINISHED);
  EXPECT_FALSE(closed(parent));
  EXPECT_TRUE(closed(row("Child")));
  EXPECT_EQ(invoke(one, event_on(parent, 300)), OPERATOR_FINISHED);
  EXPECT_TRUE(closed(parent));
  /* "all": the row opens with every descendant. */
  EXPECT_EQ(invoke(op("OUTLINER_OT_item_openclose"), event_on(parent, 300)), OPERATOR_FINISHED);
  EXPECT_FALSE(closed(parent));
  EXPECT_FALSE(closed(row("Child")));
  /* Below the last row nothing is hit; still finished. */
  wmEvent below = {};
  // View y is region y - 400, so this points at -395, far below the few rows of the family.
  below.region_y = 5;
  EXPECT_EQ(invoke(one, below), OPERATOR_FINISHED);
}

// The whole list is compared, so a missing, extra, repeated or misplaced type fails the test.
TEST_F(OutlinerView, OperatorTypesRegisterInOrder)
{
  const char *const order[] = {
      "OUTLINER_OT_item_activate",
      "OUTLINER_OT_item_openclose",
      "OUTLINER_OT_item_rename",
      "OUTLINER_OT_operation",
      "OUTLINER_OT_object_operation",
      "OUTLINER_OT_group_operation",
      "OUTLINER_OT_id_operation",
      "OUTLINER_OT_data_operation",
      "OUTLINER_OT_show_one_level",
      "OUTLINER_OT_show_active",
      "OUTLINER_OT_show_hierarchy",
      "OUTLINER_OT_selected_toggle",
      "OUTLINER_OT_expanded_toggle",
      "OUTLINER_OT_renderability_toggle",
      "OUTLINER_OT_selectability_toggle",
      "OUTLINER_OT_visibility_toggle",
      "OUTLINER_OT_keyingset_add_selected",
      "OUTLINER_OT_keyingset_remove_selected",
      "OUTLINER_OT_drivers_add_selected",
      "OUTLINER_OT_drivers_delete_selected",
  };
  std::vector<std::string> registered;
  for (wmOperatorType *ot = WM_operatortype_list_head(); ot; ot = ot->next) {
    // The prefix is 12 characters long; types of other editors are passed over, so only the order
    // among the outliner's own counts.
    if (std::strncmp(ot->idname, "OUTLINER_OT_", 12) == 0) {
      registered.emplace_back(ot->idname);
    }
  }
  EXPECT_EQ(registered, std::vector<std::string>(std::begin(order), std::end(order)));
}

} // namespace
