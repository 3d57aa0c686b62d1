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
#include "QKE_undo.h"
#include "QVI_listbase.h"
#include "QVI_string.h"
#include "RNA_access.h"
#include "UI_resources.h"
#include "WM_event_types.h"
#include "WM_keymap_api.h"
#include "WM_operator_api.h"
#include "WM_types.h"

#include "event_codes.h"

#include "armature_types.h"
#include "bone_types.h"
#include "material_types.h"
#include "mesh_types.h"
#include "screen_types.h"
#include "space_types.h"
#include "userdef_types.h"
#include "windowmanager_types.h"

namespace
{

// Clicks are handed to the outliner in view coordinates, so most tests need no area or region, and
// v2d serves the layout alone. Row pointers should be looked up again after a rebuild, while the
// open state stays in the store and carries over. Unlike a forced build, rebuild leaves
// STOREFLAG_KEEP_TREE as it is.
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
    // The outliner's rows and store go first, while the scene they were built from still exists.
    outliner_tree_free(&soops.tree);
    outliner_store_free(&soops);
    EditContextFixture::TearDown();
  }
  void rebuild()
  {
    outliner_tree_rebuild(&soops, QKE_globals.main, scene);
    // A row's ys is its lower edge, so the first row starts one row height below the top of the
    // view.
    int y = int(v2d.tot.ymax) - OUTLINER_ROW_HEIGHT;
    outliner_tree_layout(&soops, scene, &v2d, &soops.tree, 0, &y, false);
  }
  /* A click at x inside te's row. */
  int click(TreeElem *te, float x, bool extend = false)
  {
    // Half a row above the lower edge is the middle of the row, clear of its neighbours.
    const float mval[2] = {x, te->ys + OUTLINER_ROW_HEIGHT / 2.0f};
    for (auto *top = static_cast<TreeElem *>(soops.tree.first); top; top = top->next) {
      // The call takes a top-level row and looks below it too, so a nested row is reached through
      // its ancestor. The search ends at the first hit.
      if (outliner_item_activate_at(C, scene, nullptr, &soops, top, extend, mval)) {
        return 1;
      }
    }
    return 0;
  }
  // An offset of 30 lands on the name, past the triangle that the tests hit at an offset of 5.
  int click_name(TreeElem *te, bool extend = false) { return click(te, te->xs + 30, extend); }
  // Searches one list without descending; for a nested row, pass the subtree of its parent.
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

// The first Shift click opens the row with everything below it. The second closes what is below
// but leaves the row itself open, so a plain click is needed to close that.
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
  // A result of 0 means that no descendant carries the closed flag.
  EXPECT_EQ(outliner_flag_depth(&soops, &top->subtree, STORE_CLOSED, 1), 0);
  EXPECT_FALSE(closed(row(top->subtree, "Child")));

  EXPECT_EQ(click(top, top->xs + 5, true), 1);
  EXPECT_FALSE(closed(top));
  EXPECT_TRUE(closed(row(top->subtree, "Child")));
  /* Without Shift only the row flips. */
  EXPECT_EQ(click(top, top->xs + 5), 1);
  EXPECT_TRUE(closed(top));
}

// One click on a material has two effects in order: the object that owns it becomes active, then
// the material's slot does.
TEST_F(OutlinerClicks, MaterialBelowAnInactiveObjectActivatesObjectThenSlot)
{
  Object *first = named(active(OB_MESH), "First");
  Object *second = named(QKE_object_add_of_type(scene, OB_MESH), "Second");
  // Set explicitly, so that "Second" is inactive whatever adding it did to the active base.
  scene->basact = QKE_scene_find_base(first, scene);
  Material *ma0 = QKE_material_add("Red");
  Material *ma1 = QKE_material_add("Blue");
  QKE_object_material_assign(second, ma0, 1);
  QKE_object_material_assign(second, ma1, 2);
  // Slots count from 1. Starting at "Red" makes the move to "Blue" in slot 2 visible.
  second->actcol = 1;
  rebuild();
  TreeElem *ob_row = row(soops.tree, "Second");
  ASSERT_NE(ob_row, nullptr);
  open(ob_row);
  TreeElem *mesh_row = row(ob_row->subtree, second->data ? static_cast<ID *>(second->data)->name + 2 : "");
  ASSERT_NE(mesh_row, nullptr);
  open(mesh_row);
  rebuild();
  // The build replaced the rows, so the pointers taken before it must not be used any more.
  ob_row = row(soops.tree, "Second");
  mesh_row = static_cast<TreeElem *>(ob_row->subtree.first);
  TreeElem *blue = row(mesh_row->subtree, "Blue");
  ASSERT_NE(blue, nullptr);
  EXPECT_EQ(click_name(blue), 1);
  EXPECT_EQ(scene->basact->object, second);
  EXPECT_EQ(second->actcol, 2);
  // matbits counts from 0, so entry 1 belongs to slot 2, the one just activated.
  EXPECT_EQ(second->matbits[1], 0);
  // With 0 as the last argument the call asks whether the row is active and changes nothing: 1 for
  // the slot in use, 0 for the other.
  EXPECT_EQ(outliner_id_activate(C, scene, &soops, blue, 0), 1);
  EXPECT_EQ(outliner_id_activate(C, scene, &soops, row(mesh_row->subtree, "Red"), 0), 0);
}

// The same click enters and leaves edit mode, depending on whether the object is already being
// edited.
TEST_F(OutlinerClicks, MeshDataNameTogglesEditMode)
{
  Object *ob = named(active(OB_MESH), "Cube");
  rebuild();
  TreeElem *ob_row = row(soops.tree, "Cube");
  open(ob_row);
  // Once the object is open, its mesh has a row of its own with a name to click, instead of an
  // icon in the object's row.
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
  // A new armature object comes without data here, so the one on the stack can be attached with
  // nothing to free.
  ASSERT_EQ(ob->data, nullptr);
  bArmature armature = {};
  // Rows leave out the two-letter code, so this one is looked up as "RigData".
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
  // The levels are opened one at a time, with a build after each, until the bones have rows that
  // can be clicked.
  rebuild();
  arm_row = row(row(soops.tree, "Rig")->subtree, "RigData");
  TreeElem *hidden_row = row(arm_row->subtree, "hidden");
  TreeElem *shown_row = row(arm_row->subtree, "shown");
  ASSERT_NE(hidden_row, nullptr);
  // The click still counts as handled, since it hit a row; only the bone's flag and the active
  // bone stay untouched.
  EXPECT_EQ(click_name(hidden_row), 1);
  EXPECT_EQ(hidden.flag, BONE_HIDDEN_P);
  EXPECT_EQ(arm->act_bone, nullptr);
  EXPECT_EQ(click_name(shown_row), 1);
  EXPECT_TRUE(shown.flag & BONE_SELECTED);
  EXPECT_EQ(arm->act_bone, &shown);
  // The armature lives on the stack and must be detached before the fixture frees the object.
  ob->data = nullptr;
}

// The bit has the reverse sense: an item is active while KMI_INACTIVE is clear. The row is made by
// hand, without building a whole key-map view.
TEST_F(OutlinerClicks, KeyMapItemNameTogglesItsInactiveBit)
{
  wmKeyMapItem kmi = {};
  // Allocated rather than put on the stack, because the teardown frees the rows of the tree.
  TreeElem *te = MEM_calloc_struct<TreeElem>("tree elem");
  QVI_list_push_back(&soops.tree, te);
  // State queries and clicks go through the row's store element, so it must exist before the
  // layout.
  outliner_store_find_or_add(&soops, OE_KEYMAP_ITEM, te, &kmi, 0);
  te->directdata = &kmi;
  te->name = const_cast<char *>("object.select_all");
  // The top of the view is 0, so this is the same start that rebuild uses.
  int y = -OUTLINER_ROW_HEIGHT;
  outliner_tree_layout(&soops, scene, &v2d, &soops.tree, 0, &y, false);
  // Asks for the state without changing it; the clicks below do the flipping.
  EXPECT_EQ(outliner_element_activate(C, scene, &soops, te, outliner_store_elem(&soops, te), 0), 1);
  EXPECT_EQ(click_name(te), 1);
  EXPECT_EQ(kmi.flag, KMI_INACTIVE);
  EXPECT_EQ(outliner_element_activate(C, scene, &soops, te, outliner_store_elem(&soops, te), 0), 0);
  EXPECT_EQ(click_name(te), 1);
  EXPECT_EQ(kmi.flag, 0);
}

// The row number counts down over the rows on show, children of open rows included. The row it
// reaches settles the state: an unselected one turns it on, a selected one turns it off.
TEST_F(OutlinerClicks, RowSelectionCountsVisibleRows)
{
  named(active(OB_MESH), "A");
  named(QKE_object_add_of_type(scene, OB_MESH), "B");
  rebuild();
  // Opening "A" gives its mesh row number 1 and moves "B" from 1 to 2.
  open(row(soops.tree, "A"));
  rebuild();
  /* Rows: A, A's mesh, B. */
  struct Case {
    int row;
    const char *selected;
  };
  for (const Case &c : {Case{2, "B"}, Case{0, "A"}}) {
    // Both values are passed by address and changed by the walk, so each case needs fresh ones.
    int r = c.row, state = OUTLINER_SELECT_UNDECIDED;
    outliner_row_select_toggle(&soops, &soops.tree, &r, &state);
    EXPECT_EQ(state, OUTLINER_SELECT_ON) << c.row;
    EXPECT_TRUE(outliner_store_elem(&soops, row(soops.tree, c.selected))->flag & STORE_SELECTED);
  }
  TreeElem *mesh_row = static_cast<TreeElem *>(row(soops.tree, "A")->subtree.first);
  // Row 1 was passed over on the way to row 2 and must not be selected.
  EXPECT_FALSE(outliner_store_elem(&soops, mesh_row)->flag & STORE_SELECTED);
  // "B" is still selected from the loop above, so the same row number now gives off.
  int r = 2, state = OUTLINER_SELECT_UNDECIDED;
  outliner_row_select_toggle(&soops, &soops.tree, &r, &state);
  EXPECT_EQ(state, OUTLINER_SELECT_OFF);
  EXPECT_FALSE(outliner_store_elem(&soops, row(soops.tree, "B"))->flag & STORE_SELECTED);
  // There are three rows, so 99 is never reached and the state stays undecided.
  r = 99;
  state = OUTLINER_SELECT_UNDECIDED;
  outliner_row_select_toggle(&soops, &soops.tree, &r, &state);
  EXPECT_EQ(state, OUTLINER_SELECT_UNDECIDED);
}

} // namespace

namespace
{

// A closed row still has its children in the tree; the layout places some of them as icons on the
// parent's own line and marks them with ELEM_IN_ICON_ROW.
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
  // The icons sit 2 units above the lower edge of the parent's row, not on a line of their own.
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

// Being active takes precedence over being selected in the result. Selection is then reported
// through active_selected alone.
TEST_F(OutlinerClicks, SelectedInactiveObjectUsesTheViewportSelectColour)
{
  Object *active_ob = named(active(OB_MESH), "Active");
  Object *selected = named(QKE_object_add_of_type(scene, OB_MESH), "Selected");
  scene->basact = QKE_scene_find_base(active_ob, scene);
  selected->flag |= BA_SELECT;
  rebuild();
  unsigned char color[4], expected[4];
  // Starts true, so that the false expected below has to come from the call.
  bool active_selected = true;
  EXPECT_EQ(outliner_element_highlight(scene, &soops, row(soops.tree, "Selected"), color,
                                       &active_selected),
            OUTLINER_HIGHLIGHT_OBJECT_SELECTED);
  // The colour is taken from the 3D view's theme, not the outliner's. Only red, green and blue are
  // compared, as the highlight has its own alpha of 100.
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

namespace
{

// Adds what the views over RNA data need: a single struct row built without a whole view, and
// lookup of the rows below it. To see a property's children, open its row and call struct_row
// again, since the store remembers the opening.
class OutlinerDataViews : public OutlinerClicks
{
protected:
  /* Builds one top-level struct row of ptr afresh (a new build over the same store). */
  TreeElem *struct_row(PointerRNA *ptr)
  {
    outliner_tree_free(&soops.tree);
    outliner_store_clean(&soops);
    return outliner_element_add(&soops, &soops.tree, ptr, nullptr, OE_RNA_STRUCT, -1);
  }
  TreeElem *property_row(TreeElem *te, PointerRNA *ptr, const char *identifier)
  {
    PropertyRNA *prop = RNA_struct_lookup_property(ptr, identifier);
    for (auto *child = static_cast<TreeElem *>(te->subtree.first); child; child = child->next) {
      // Compared by property rather than by the name shown, which need not equal the identifier.
      if (child->directdata == prop) {
        return child;
      }
    }
    return nullptr;
  }
  std::vector<std::string> child_names(const TreeElem *te)
  {
    std::vector<std::string> out;
    for (auto *child = static_cast<TreeElem *>(te->subtree.first); child; child = child->next) {
      out.emplace_back(child->name);
    }
    return out;
  }
};

// A top-level struct row, with index -1, starts open. Collections and their items start closed and
// carry ELEM_HIDDEN_CHILDREN to show that there is more to open.
TEST_F(OutlinerDataViews, DatablocksOpensAtTopLevelAndCollectionItemsStartCollapsed)
{
  named(active(OB_MESH), "Cube");
  soops.outlinevis = OUTLINER_DATABLOCKS;
  rebuild();
  auto *top = static_cast<TreeElem *>(soops.tree.first);
  ASSERT_NE(top, nullptr);
  EXPECT_EQ(top->index, -1);
  EXPECT_FALSE(closed(top));
  // Copied out of the row, because the rebuild below frees the row and the pointer is needed again
  // after it.
  PointerRNA mainptr = top->rnaptr;
  TreeElem *objects = property_row(top, &mainptr, "objects");
  ASSERT_NE(objects, nullptr);
  EXPECT_TRUE(closed(objects));
  EXPECT_TRUE(objects->flag & ELEM_HIDDEN_CHILDREN);
  open(objects);
  rebuild();
  top = static_cast<TreeElem *>(soops.tree.first);
  objects = property_row(top, &mainptr, "objects");
  // The items of the collection appear only now that it is open and built again.
  ASSERT_NE(objects->subtree.first, nullptr);
  auto *cube = static_cast<TreeElem *>(objects->subtree.first);
  EXPECT_STREQ(cube->name, "Cube");
  EXPECT_TRUE(closed(cube));
  EXPECT_TRUE(cube->flag & ELEM_HIDDEN_CHILDREN);
}

// Colour channels are named by letter and plain arrays by position counted from 1, both after two
// spaces that belong to the name.
TEST_F(OutlinerDataViews, ArrayRowsAreNamedByLetterOrPosition)
{
  Material *ma = QKE_material_add("Paint");
  PointerRNA ptr;
  RNA_pointer_make_for_id(&ma->id, &ptr);
  TreeElem *te = struct_row(&ptr);
  ASSERT_FALSE(closed(te));
  TreeElem *color = property_row(te, &ptr, "diffuse_color");
  ASSERT_NE(color, nullptr);
  EXPECT_TRUE(color->flag & ELEM_HIDDEN_CHILDREN);
  open(color);
  // The old rows are freed here, so the property has to be looked up again in the new ones.
  te = struct_row(&ptr);
  EXPECT_EQ(child_names(property_row(te, &ptr, "diffuse_color")),
            (std::vector<std::string>{"  R", "  G", "  B"}));

  Object *ob = active(OB_MESH);
  PointerRNA obptr;
  RNA_pointer_make_for_id(&ob->id, &obptr);
  te = struct_row(&obptr);
  open(property_row(te, &obptr, "layers"));
  te = struct_row(&obptr);
  std::vector<std::string> layers = child_names(property_row(te, &obptr, "layers"));
  ASSERT_EQ(layers.size(), 20u);
  EXPECT_EQ(layers[0], "  1");
  // Index 2 is the third layer, hence "3".
  EXPECT_EQ(layers[2], "  3");
}

// A pointer with a type but no data still gets a row, which reads "(empty)" and has no children.
// Without a type as well, no row is made and the result is null.
TEST_F(OutlinerDataViews, PointerWithoutDataIsEmpty)
{
  Material *ma = QKE_material_add("Paint");
  PointerRNA ptr = {};
  ptr.owner_id = &ma->id;
  ptr.type = RNA_struct_find("Material");
  TreeElem *te = struct_row(&ptr);
  ASSERT_NE(te, nullptr);
  EXPECT_STREQ(te->name, "(empty)");
  EXPECT_EQ(te->subtree.first, nullptr);
  PointerRNA none = {};
  outliner_tree_free(&soops.tree);
  EXPECT_EQ(outliner_element_add(&soops, &soops.tree, &none, nullptr, OE_RNA_STRUCT, -1), nullptr);
}

// The key-map view is fed from a window manager built on the stack, with one map that has no items
// and one that has three kinds: an unregistered operator, a registered one and a modal item.
TEST_F(OutlinerDataViews, UserPreferencesAndKeyMapsViews)
{
  soops.outlinevis = OUTLINER_USER_PREFERENCES;
  rebuild();
  auto *top = static_cast<TreeElem *>(soops.tree.first);
  ASSERT_NE(top, nullptr);
  EXPECT_FALSE(closed(top));
  EXPECT_NE(top->subtree.first, nullptr);

  wmWindowManager manager = {};
  wmKeyConfig keyconf = {};
  wmKeyMap empty = {}, with_items = {};
  QVI_str_copy_bounded(empty.idname, "Empty", sizeof(empty.idname));
  QVI_str_copy_bounded(with_items.idname, "Items", sizeof(with_items.idname));
  wmKeyMapItem known = {}, unknown = {}, modal = {};
  known.type = LEFTMOUSE;
  QVI_str_copy_bounded(known.idname, "OUTLINER_OT_item_activate", sizeof(known.idname));
  unknown.type = LEFTMOUSE;
  QVI_str_copy_bounded(unknown.idname, "NOTHING_OT_here", sizeof(unknown.idname));
  modal.type = LEFTMOUSE;
  // The item names no operator and carries just this value, which makes it appear as a modal
  // entry.
  modal.propvalue = 3;
  for (wmKeyMapItem *kmi : {&unknown, &known, &modal}) {
    QVI_list_push_back(&with_items.items, kmi);
  }
  QVI_list_push_back(&keyconf.keymaps, &empty);
  QVI_list_push_back(&keyconf.keymaps, &with_items);
  manager.defaultconf = &keyconf;
  // The list of the global main is put aside, so that the view finds the manager built here and
  // nothing else.
  ListBase saved = QKE_globals.main->window_managers;
  QKE_globals.main->window_managers = {};
  QVI_list_push_back(&QKE_globals.main->window_managers, &manager);
  // An item gets a row if its operator is registered, so the known one has to be registered before
  // the build.
  WM_operatortype_register(OUTLINER_OT_item_activate);

  soops.outlinevis = OUTLINER_KEYMAPS;
  rebuild();
  std::vector<std::string> maps;
  for (auto *te = static_cast<TreeElem *>(soops.tree.first); te; te = te->next) {
    maps.emplace_back(te->name);
    /* Collapsed, even without items, it shows its triangle. */
    EXPECT_TRUE(te->flag & ELEM_HIDDEN_CHILDREN) << te->name;
  }
  EXPECT_EQ(maps, (std::vector<std::string>{"Empty", "Items"}));
  open(static_cast<TreeElem *>(soops.tree.last));
  rebuild();
  auto *items = static_cast<TreeElem *>(soops.tree.last);
  EXPECT_EQ(child_names(items),
            (std::vector<std::string>{"outliner.item_activate", "Modal map, not yet"}));
  // The index is the position in the key map, not among the rows: the unknown operator at 0 has no
  // row, so the first row has index 1.
  EXPECT_EQ(static_cast<TreeElem *>(items->subtree.first)->index, 1);
  // The rows point at items on the stack, so they are freed before those go out of scope, and the
  // real list is put back.
  outliner_tree_free(&soops.tree);
  QKE_globals.main->window_managers = saved;

  // The part before "_OT_" is put in lower case and joined with a dot; a name without that part
  // comes back unchanged.
  EXPECT_EQ(outliner_operator_script_name("OBJECT_OT_select_all"), "object.select_all");
  EXPECT_EQ(outliner_operator_script_name("plain"), "plain");
}

} // namespace

namespace
{

// Runs the registered operator through its invoke, so unlike the other click tests it needs an
// area, a region and a main in the context.
TEST_F(OutlinerClicks, ClickRightOfANameTogglesRowSelectionAndKeepsTheTree)
{
  named(active(OB_MESH), "A");
  named(QKE_object_add_of_type(scene, OB_MESH), "B");
  WM_operatortype_register(OUTLINER_OT_item_activate);
  ScrArea area = {};
  area.spacetype = SPACE_OUTLINER;
  QVI_list_push_back(&area.spacedata, &soops);
  ARegion region = {};
  region.v2d.cur = region.v2d.tot = {0, 400, -400, 0};
  region.v2d.mask = {0, 400, 0, 400};
  CTX_set_area(C, &area);
  CTX_set_region(C, &region);
  // The layout must use the same view as the region, or the event's position would not match the
  // rows.
  v2d = region.v2d;
  rebuild();
  // The undo step expected below needs global undo and room for steps. These preferences are
  // shared by the whole program, so the old values are put back at the end.
  const int saved_uiflag = QKE_userdef.uiflag;
  const short saved_steps = QKE_userdef.undosteps;
  QKE_userdef.uiflag |= USER_GLOBALUNDO;
  QKE_userdef.undosteps = 8;
  CTX_set_main(C, QKE_globals.main);

  wmOperator *o = op("OUTLINER_OT_item_activate");
  ASSERT_NE(o, nullptr);
  RNA_boolean_set(o->ptr, "extend", 0);
  TreeElem *b = row(soops.tree, "B");
  wmEvent event = {};
  // Far to the right of the short name, so the click selects the row instead of activating the
  // object.
  event.region_x = 300;
  event.region_y = short(400 + int(b->ys) + 9); /* view y = region y - 400 */
  TreeElem *tree_before = static_cast<TreeElem *>(soops.tree.first);
  EXPECT_EQ(o->type->on_invoke(C, o, &event), OPERATOR_FINISHED);
  EXPECT_TRUE(outliner_store_elem(&soops, b)->flag & STORE_SELECTED);
  EXPECT_TRUE(soops.storeflag & STOREFLAG_KEEP_TREE);
  ASSERT_NE(QKE_undo_current(), nullptr);
  EXPECT_STREQ(QKE_undo_current()->name, "Outliner selection event");
  /* The next build keeps the rows, and the selection shows. */
  outliner_tree_rebuild(&soops, QKE_globals.main, scene);
  // The same address for the first row shows that the rows were kept and not built anew.
  EXPECT_EQ(soops.tree.first, tree_before);

  QKE_userdef.uiflag = saved_uiflag;
  QKE_userdef.undosteps = saved_steps;
  QKE_undo_clear();
  // Area and region are local to the test, so the context must let go of them before they go out
  // of scope.
  CTX_set_region(C, nullptr);
  CTX_set_area(C, nullptr);
}

} // namespace

namespace
{

// Defining the key map twice on one configuration tells the two kinds of item apart.
TEST_F(OutlinerClicks, KeyMapEnsuredItemsAreAddedOnce)
{
  wmKeyConfig *keyconf = WM_keyconfig_create(&wm, "outliner test");
  ASSERT_NE(keyconf, nullptr);
  outliner_keymap_define(keyconf);
  outliner_keymap_define(keyconf);
  // The map exists already, so this fetches it by name and space for counting.
  wmKeyMap *km = WM_keymap_ensure(keyconf, "Outliner", SPACE_OUTLINER, 0);
  auto count = [km](const char *idname) {
    int n = 0;
    for (auto *kmi = static_cast<wmKeyMapItem *>(km->items.first); kmi; kmi = kmi->next) {
      n += std::strcmp(kmi->idname, idname) == 0;
    }
    return n;
  };
  /* Plain items are appended on every definition, ensured ones only once. */
  EXPECT_EQ(count("OUTLINER_OT_item_activate"), 4);
  EXPECT_EQ(count("OUTLINER_OT_selected_toggle"), 1);
  EXPECT_EQ(count("OUTLINER_OT_drivers_delete_selected"), 1);
  EXPECT_EQ(count("ANIM_OT_keyframe_insert"), 1);
  // Twelve plain items are appended by both definitions and eleven ensured ones once: 24 + 11 =
  // 35.
  EXPECT_EQ(QVI_list_count(&km->items), 2 * 12 + 11);
  WM_keyconfig_delete(&wm, keyconf);
}

} // namespace
