/* Clicks on rows with a real context: triangles, activation of objects, material slots, edit
 * mode, bones and key-map items, and the row selection. */
#include "ED_outliner.h"
#include "edit_context_fixture.h"
#include "outliner_intern.h"

#include "MEM_guardedalloc.h"
#include "QKE_main.h"
#include "QKE_material.h"
#include "QKE_object.h"
#include "QKE_scene.h"
#include "QVI_listbase.h"
#include "QVI_string.h"
#include "UI_resources.h"

#include "armature_types.h"
#include "bone_types.h"
#include "material_types.h"
#include "mesh_types.h"
#include "screen_types.h"
#include "space_types.h"
#include "windowmanager_types.h"

namespace
{

class OutlinerClicks : public EditContextFixture
{
protected:
  void SetUp() override
  {
    EditContextFixture::SetUp();
    soops.spacetype = SPACE_OUTLINER;
    soops.outlinevis = OUTLINER_VISIBLE_LAYERS;
    v2d.tot = {0, 400, -400, 0};
    v2d.cur = v2d.tot;
  }
  void TearDown() override
  {
    outliner_tree_free(&soops.tree);
    outliner_store_free(&soops);
    EditContextFixture::TearDown();
  }
  void rebuild()
  {
    outliner_tree_rebuild(&soops, QKE_globals.main, scene);
    int y = int(v2d.tot.ymax) - OUTLINER_ROW_HEIGHT;
    outliner_tree_layout(&soops, scene, &v2d, &soops.tree, 0, &y, false);
  }
  /* A click at x inside te's row. */
  int click(TreeElem *te, float x, bool extend = false)
  {
    const float mval[2] = {x, te->ys + OUTLINER_ROW_HEIGHT / 2.0f};
    for (auto *top = static_cast<TreeElem *>(soops.tree.first); top; top = top->next) {
      if (outliner_item_activate_at(C, scene, nullptr, &soops, top, extend, mval)) {
        return 1;
      }
    }
    return 0;
  }
  int click_name(TreeElem *te, bool extend = false) { return click(te, te->xs + 30, extend); }
  TreeElem *row(const ListBase &lb, const char *name)
  {
    for (auto *te = static_cast<TreeElem *>(lb.first); te; te = te->next) {
      if (te->name && std::strcmp(te->name, name) == 0) {
        return te;
      }
    }
    return nullptr;
  }
  void open(const TreeElem *te) { outliner_store_elem(&soops, te)->flag &= ~STORE_CLOSED; }
  bool closed(const TreeElem *te) { return outliner_element_closed(&soops, te); }
  Object *named(Object *ob, const char *name)
  {
    QVI_str_copy_bounded(ob->id.name + 2, name, 22);
    return ob;
  }

  SpaceOops soops = {};
  View2D v2d = {};
};

TEST_F(OutlinerClicks, ShiftClickOnTriangleOpensAllDescendantsThenClosesThem)
{
  Object *parent = named(active(OB_MESH), "Parent");
  Object *child = named(QKE_object_add_of_type(scene, OB_MESH), "Child");
  child->parent = parent;
  rebuild();
  TreeElem *top = row(soops.tree, "Parent");
  ASSERT_NE(top, nullptr);
  ASSERT_TRUE(closed(top));
  EXPECT_EQ(click(top, top->xs + 5, true), 1);
  EXPECT_FALSE(closed(top));
  EXPECT_EQ(outliner_flag_depth(&soops, &top->subtree, STORE_CLOSED, 1), 0);
  EXPECT_FALSE(closed(row(top->subtree, "Child")));

  EXPECT_EQ(click(top, top->xs + 5, true), 1);
  EXPECT_FALSE(closed(top));
  EXPECT_TRUE(closed(row(top->subtree, "Child")));
  /* Without Shift only the row flips. */
  EXPECT_EQ(click(top, top->xs + 5), 1);
  EXPECT_TRUE(closed(top));
}

TEST_F(OutlinerClicks, MaterialBelowAnInactiveObjectActivatesObjectThenSlot)
{
  Object *first = named(active(OB_MESH), "First");
  Object *second = named(QKE_object_add_of_type(scene, OB_MESH), "Second");
  scene->basact = QKE_scene_find_base(first, scene);
  Material *ma0 = QKE_material_add("Red");
  Material *ma1 = QKE_material_add("Blue");
  QKE_object_material_assign(second, ma0, 1);
  QKE_object_material_assign(second, ma1, 2);
  second->actcol = 1;
  rebuild();
  TreeElem *ob_row = row(soops.tree, "Second");
  ASSERT_NE(ob_row, nullptr);
  open(ob_row);
  TreeElem *mesh_row = row(ob_row->subtree, second->data ? static_cast<ID *>(second->data)->name + 2 : "");
  ASSERT_NE(mesh_row, nullptr);
  open(mesh_row);
  rebuild();
  ob_row = row(soops.tree, "Second");
  mesh_row = static_cast<TreeElem *>(ob_row->subtree.first);
  TreeElem *blue = row(mesh_row->subtree, "Blue");
  ASSERT_NE(blue, nullptr);
  EXPECT_EQ(click_name(blue), 1);
  EXPECT_EQ(scene->basact->object, second);
  EXPECT_EQ(second->actcol, 2);
  EXPECT_EQ(second->matbits[1], 0);
  EXPECT_EQ(outliner_id_activate(C, scene, &soops, blue, 0), 1);
  EXPECT_EQ(outliner_id_activate(C, scene, &soops, row(mesh_row->subtree, "Red"), 0), 0);
}

TEST_F(OutlinerClicks, MeshDataNameTogglesEditMode)
{
  Object *ob = named(active(OB_MESH), "Cube");
  rebuild();
  TreeElem *ob_row = row(soops.tree, "Cube");
  open(ob_row);
  rebuild();
  TreeElem *mesh_row = static_cast<TreeElem *>(row(soops.tree, "Cube")->subtree.first);
  ASSERT_NE(mesh_row, nullptr);
  ASSERT_EQ(mesh_row->idcode, ID_ME);
  EXPECT_EQ(click_name(mesh_row), 1);
  EXPECT_EQ(scene->obedit, ob);
  EXPECT_EQ(click_name(mesh_row), 1);
  EXPECT_EQ(scene->obedit, nullptr);
}

TEST_F(OutlinerClicks, HiddenBoneIgnoresClicksAndAVisibleOneBecomesActive)
{
  Object *ob = named(active(OB_ARMATURE), "Rig");
  ASSERT_EQ(ob->data, nullptr);
  bArmature armature = {};
  QVI_str_copy_bounded(armature.id.name, "ARRigData", sizeof(armature.id.name));
  bArmature *arm = &armature;
  ob->data = arm;
  Bone hidden = {}, shown = {};
  QVI_str_copy_bounded(hidden.name, "hidden", sizeof(hidden.name));
  QVI_str_copy_bounded(shown.name, "shown", sizeof(shown.name));
  hidden.flag = BONE_HIDDEN_P;
  QVI_list_push_back(&arm->bonebase, &hidden);
  QVI_list_push_back(&arm->bonebase, &shown);
  rebuild();
  open(row(soops.tree, "Rig"));
  rebuild();
  TreeElem *arm_row = row(row(soops.tree, "Rig")->subtree, "RigData");
  ASSERT_NE(arm_row, nullptr);
  open(arm_row);
  rebuild();
  arm_row = row(row(soops.tree, "Rig")->subtree, "RigData");
  TreeElem *hidden_row = row(arm_row->subtree, "hidden");
  TreeElem *shown_row = row(arm_row->subtree, "shown");
  ASSERT_NE(hidden_row, nullptr);
  EXPECT_EQ(click_name(hidden_row), 1);
  EXPECT_EQ(hidden.flag, BONE_HIDDEN_P);
  EXPECT_EQ(arm->act_bone, nullptr);
  EXPECT_EQ(click_name(shown_row), 1);
  EXPECT_TRUE(shown.flag & BONE_SELECTED);
  EXPECT_EQ(arm->act_bone, &shown);
  ob->data = nullptr;
}

TEST_F(OutlinerClicks, KeyMapItemNameTogglesItsInactiveBit)
{
  wmKeyMapItem kmi = {};
  TreeElem *te = MEM_calloc_struct<TreeElem>("tree elem");
  QVI_list_push_back(&soops.tree, te);
  outliner_store_find_or_add(&soops, OE_KEYMAP_ITEM, te, &kmi, 0);
  te->directdata = &kmi;
  te->name = const_cast<char *>("object.select_all");
  int y = -OUTLINER_ROW_HEIGHT;
  outliner_tree_layout(&soops, scene, &v2d, &soops.tree, 0, &y, false);
  EXPECT_EQ(outliner_element_activate(C, scene, &soops, te, outliner_store_elem(&soops, te), 0), 1);
  EXPECT_EQ(click_name(te), 1);
  EXPECT_EQ(kmi.flag, KMI_INACTIVE);
  EXPECT_EQ(outliner_element_activate(C, scene, &soops, te, outliner_store_elem(&soops, te), 0), 0);
  EXPECT_EQ(click_name(te), 1);
  EXPECT_EQ(kmi.flag, 0);
}

TEST_F(OutlinerClicks, RowSelectionCountsVisibleRows)
{
  named(active(OB_MESH), "A");
  named(QKE_object_add_of_type(scene, OB_MESH), "B");
  rebuild();
  open(row(soops.tree, "A"));
  rebuild();
  /* Rows: A, A's mesh, B. */
  struct Case {
    int row;
    const char *selected;
  };
  for (const Case &c : {Case{2, "B"}, Case{0, "A"}}) {
    int r = c.row, state = OUTLINER_SELECT_UNDECIDED;
    outliner_row_select_toggle(&soops, &soops.tree, &r, &state);
    EXPECT_EQ(state, OUTLINER_SELECT_ON) << c.row;
    EXPECT_TRUE(outliner_store_elem(&soops, row(soops.tree, c.selected))->flag & STORE_SELECTED);
  }
  TreeElem *mesh_row = static_cast<TreeElem *>(row(soops.tree, "A")->subtree.first);
  EXPECT_FALSE(outliner_store_elem(&soops, mesh_row)->flag & STORE_SELECTED);
  int r = 2, state = OUTLINER_SELECT_UNDECIDED;
  outliner_row_select_toggle(&soops, &soops.tree, &r, &state);
  EXPECT_EQ(state, OUTLINER_SELECT_OFF);
  EXPECT_FALSE(outliner_store_elem(&soops, row(soops.tree, "B"))->flag & STORE_SELECTED);
  r = 99;
  state = OUTLINER_SELECT_UNDECIDED;
  outliner_row_select_toggle(&soops, &soops.tree, &r, &state);
  EXPECT_EQ(state, OUTLINER_SELECT_UNDECIDED);
}

} // namespace

namespace
{

TEST_F(OutlinerClicks, CollapsedObjectShowsDataMaterialsAndChildObjectsAsIconRow)
{
  Object *parent = named(active(OB_MESH), "Parent");
  QKE_object_material_assign(parent, QKE_material_add("Red"), 1);
  QKE_object_material_assign(parent, QKE_material_add("Blue"), 2);
  Object *child = named(QKE_object_add_of_type(scene, OB_MESH), "Child");
  child->parent = parent;
  rebuild();
  TreeElem *top = row(soops.tree, "Parent");
  ASSERT_TRUE(closed(top));
  TreeElem *mesh_row = nullptr;
  TreeElem *child_row = row(top->subtree, "Child");
  for (auto *te = static_cast<TreeElem *>(top->subtree.first); te; te = te->next) {
    if (te->idcode == ID_ME) {
      mesh_row = te;
    }
  }
  ASSERT_NE(mesh_row, nullptr);
  ASSERT_NE(child_row, nullptr);
  EXPECT_TRUE(mesh_row->flag & ELEM_IN_ICON_ROW);
  EXPECT_TRUE(child_row->flag & ELEM_IN_ICON_ROW);
  EXPECT_EQ(mesh_row->ys, top->ys + 2);
  EXPECT_GT(mesh_row->xs, top->xs);
  /* Below the first level only objects get an icon: the mesh's materials are passed over. */
  auto *red = static_cast<TreeElem *>(mesh_row->subtree.first);
  ASSERT_NE(red, nullptr);
  EXPECT_FALSE(red->flag & ELEM_IN_ICON_ROW);
  /* The child's own mesh is not an object: not in the row. */
  auto *child_mesh = static_cast<TreeElem *>(child_row->subtree.first);
  ASSERT_NE(child_mesh, nullptr);
  EXPECT_FALSE(child_mesh->flag & ELEM_IN_ICON_ROW);
  /* A click on an icon of the row activates what it shows. */
  EXPECT_EQ(click(child_row, child_row->xs + 5), 1);
  EXPECT_EQ(scene->basact->object, child);
}

TEST_F(OutlinerClicks, SelectedInactiveObjectUsesTheViewportSelectColour)
{
  Object *active_ob = named(active(OB_MESH), "Active");
  Object *selected = named(QKE_object_add_of_type(scene, OB_MESH), "Selected");
  scene->basact = QKE_scene_find_base(active_ob, scene);
  selected->flag |= BA_SELECT;
  rebuild();
  unsigned char color[4], expected[4];
  bool active_selected = true;
  EXPECT_EQ(outliner_element_highlight(scene, &soops, row(soops.tree, "Selected"), color,
                                       &active_selected),
            OUTLINER_HIGHLIGHT_OBJECT_SELECTED);
  UI_theme_color_get_bytes4_space(THC_SELECT, SPACE_VIEW3D, expected);
  EXPECT_EQ(std::vector<int>(color, color + 3), std::vector<int>(expected, expected + 3));
  EXPECT_EQ(color[3], 100);
  /* Its name stays in the text colour. */
  EXPECT_FALSE(active_selected);
  EXPECT_TRUE(row(soops.tree, "Selected")->flag & ELEM_ACTIVE_DRAWN);
  active_ob->flag |= BA_SELECT;
  EXPECT_EQ(outliner_element_highlight(scene, &soops, row(soops.tree, "Active"), color,
                                       &active_selected),
            OUTLINER_HIGHLIGHT_OBJECT_ACTIVE);
  EXPECT_TRUE(active_selected);
}

} // namespace
