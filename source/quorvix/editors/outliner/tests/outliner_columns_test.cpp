/* The restriction columns and their operators, renaming rows in place, and the right-click
 * menus with the operations they run. */
#include "outliner_ops_fixture.h"

#include "ED_armature.h"
#include "MEM_guardedalloc.h"
#include "QKE_anim.h"
#include "QKE_armature.h"
#include "QKE_group.h"
#include "MOD_modifiertypes.h"
#include "QKE_material.h"
#include "QKE_modifier.h"
#include "QKE_report.h"
#include "QKE_texture.h"
#include "QVF_api.h"
#include "RNA_access.h"

#include "armature_types.h"
#include "bone_types.h"
#include "group_types.h"
#include "material_types.h"
#include "pose_types.h"
#include "texture_types.h"
#include "mesh_types.h"
#include "modifier_types.h"
#include "report_types.h"
#include "UI_icons.h"
#include "UI_style.h"

namespace
{

using OutlinerColumns = OutlinerOpsFixture;

TEST_F(OutlinerColumns, RestrictingTheViewDeselectsTheObjectInEveryBase)
{
  Object *ob = mesh("Cube");
  Base *first = QKE_scene_find_base(ob, scene);
  // A second base for the same object, made by hand. The selection is stored in each base and in
  // the object as well, and restricting the view has to clear all of them.
  auto *second = MEM_calloc_struct<Base>("test base");
  second->object = ob;
  second->lay = 1;
  QVI_list_push_back(&scene->base, second);
  first->flag |= BA_SELECT;
  second->flag |= BA_SELECT;
  ob->flag |= BA_SELECT;
  rebuild();
  outliner_restrict_buttons_draw(new_block(), scene, &region, &soops, &soops.tree);
  const std::vector<uiBut *> buts = buttons_on(row("Cube"));
  ASSERT_EQ(buts.size(), 3u);
  // The columns are placed from the right edge of the region at 400, each 18 wide: view at 346,
  // select at 364 and render at 382.
  EXPECT_EQ(int(buts[0]->x1), 400 - 54);
  EXPECT_EQ(int(buts[1]->x1), 400 - 36);
  EXPECT_EQ(int(buts[2]->x1), 400 - 18);
  EXPECT_EQ(buts[0]->icon, ICON_RESTRICT_VIEW_OFF);

  /* Render restriction: no deselection. */
  click_toggle(with_tip(buts, "Restrict renderability"));
  // This click comes first, while everything is still selected. After the view click there would
  // be no selection left to show that render leaves it alone.
  EXPECT_EQ(ob->restrictflag, OB_RESTRICT_RENDER);
  EXPECT_TRUE(first->flag & BA_SELECT);
  click_toggle(with_tip(buts, "Restrict visibility in the viewport"));
  EXPECT_EQ(ob->restrictflag, OB_RESTRICT_RENDER | OB_RESTRICT_VIEW);
  EXPECT_FALSE(first->flag & BA_SELECT);
  EXPECT_FALSE(second->flag & BA_SELECT);
  EXPECT_FALSE(ob->flag & BA_SELECT);
  // The base is taken out of the scene before it is freed, so the scene never holds a freed base.
  QVI_list_unlink(&scene->base, second);
  MEM_free_block(second);
}

TEST_F(OutlinerColumns, RenderLayerAndPassToggles)
{
  SceneRenderLayer *srl = static_cast<SceneRenderLayer *>(scene->r.layers.first);
  if (!srl) {
    srl = QKE_scene_add_render_layer(scene);
  }
  ASSERT_NE(srl, nullptr);
  soops.outlinevis = OUTLINER_CURRENT_SCENE;
  rebuild();
  open(row("RenderLayers"));
  open(row(srl->name));
  rebuild();
  TreeElem *layer = row(srl->name);
  ASSERT_NE(row("Specular"), nullptr);
  // Known start values, so that the checks below can compare the whole fields and notice any other
  // bit that changes.
  srl->layflag = 0x1 | 0x4;
  srl->passflag = 1 << 17;
  outliner_restrict_buttons_draw(new_block(), scene, &region, &soops, &soops.tree);

  uiBut *render_layer = with_tip(buttons_on(layer), "Render this RenderLayer");
  ASSERT_NE(render_layer, nullptr);
  EXPECT_EQ(render_layer->type, BTYPE_ICONTOGGLE_N);
  click_toggle(render_layer);
  // 0x20000 is 1 << 17, the same bit number that is set in passflag. A toggle that wrote to the
  // wrong field would clear that one, which the next check would show.
  EXPECT_EQ(srl->layflag, 0x1 | 0x4 | 0x20000);
  EXPECT_EQ(srl->passflag, 1 << 17); /* Environment keeps its state */

  const std::vector<uiBut *> specular = buttons_on(row("Specular"));
  ASSERT_EQ(specular.size(), 2u);
  EXPECT_NE(with_tip(specular, "Render this Pass"), nullptr);
  uiBut *exclude = with_tip(specular, "Exclude this Pass from Combined");
  ASSERT_NE(exclude, nullptr);
  EXPECT_EQ(exclude->icon, ICON_BLANK1);
  // The exclude button is in the second column from the right. The render button takes the last.
  EXPECT_EQ(int(exclude->x1), 400 - 36);
  click_toggle(exclude);
  // Excluding a pass sets its bit in pass_xor, here bit 4 for "Specular", and leaves passflag as
  // it was.
  EXPECT_EQ(srl->pass_xor, 1 << 4);

  const std::vector<uiBut *> z = buttons_on(row("Z"));
  // "Z" has no button to exclude it from Combined, so only the render button is made.
  ASSERT_EQ(z.size(), 1u);
  EXPECT_STREQ(z[0]->tip, "Render this Pass");
  click_toggle(z[0]);
  EXPECT_EQ(srl->passflag, (1 << 17) | (1 << 1));
}

TEST_F(OutlinerColumns, ToggleOperatorsSkipRowsInsideCollapsedOnes)
{
  Family fam = family();
  rebuild();
  select(row("Parent"));
  // The child is selected although its parent is closed. A row keeps its selection when it cannot
  // be seen, which is the case under test.
  select(row("Child"));
  ASSERT_TRUE(closed(row("Parent")));
  struct Case {
    const char *op;
    short bit;
  };
  for (const Case &c : {Case{"OUTLINER_OT_visibility_toggle", OB_RESTRICT_VIEW},
                        Case{"OUTLINER_OT_selectability_toggle", OB_RESTRICT_SELECT},
                        Case{"OUTLINER_OT_renderability_toggle", OB_RESTRICT_RENDER}}) {
    // The last round left the parent open and the child's bit set, so the flags are cleared and
    // the parent is closed again before each operator.
    fam.parent->restrictflag = fam.child->restrictflag = 0;
    close(row("Parent"));
    EXPECT_EQ(exec(op(c.op)), OPERATOR_FINISHED);
    // The first run, with the parent closed, sets the parent's bit and passes over the child.
    EXPECT_EQ(fam.parent->restrictflag, c.bit) << c.op;
    EXPECT_EQ(fam.child->restrictflag, 0) << c.op;
    open(row("Parent"));
    EXPECT_EQ(exec(op(c.op)), OPERATOR_FINISHED);
    // The second run, with the parent open, reaches both rows. Each is toggled by itself: the
    // parent goes from set back to 0 and the child from 0 to set.
    EXPECT_EQ(fam.parent->restrictflag, 0) << c.op;
    EXPECT_EQ(fam.child->restrictflag, c.bit) << c.op;
  }
}

using OutlinerRename = OutlinerOpsFixture;

TEST_F(OutlinerRename, FixedLabelsAndLinkedDataTakeNoField)
{
  Object *cube = mesh("Cube");
  Object *linked = mesh("Linked");
  scene->basact = QKE_scene_find_base(cube, scene);
  SceneRenderLayer *srl = static_cast<SceneRenderLayer *>(scene->r.layers.first);
  if (!srl) {
    srl = QKE_scene_add_render_layer(scene);
  }
  MOD_modifiers_init();
  QVI_list_push_back(&cube->modifiers, QKE_modifier_create(MODIFIER_TYPE_SUBSURF));
  Library lib = {};
  // A block with a library pointer counts as linked. The library is a local variable, so the
  // pointer is cleared at the end of the test.
  linked->id.lib = &lib;
  soops.outlinevis = OUTLINER_CURRENT_SCENE;
  rebuild();
  // Opens every row. The second build is needed to get the rows below those that were closed
  // during the first.
  outliner_flag_set_all(&soops, &soops.tree, STORE_CLOSED, false);
  rebuild();
  struct Case {
    const char *row;
    bool renames;
  };
  for (const Case &c :
       {Case{"Modifiers", false}, Case{"Specular", false}, Case{"RenderLayers", false},
        Case{"Linked", false}, Case{"Cube", true}, Case{srl->name, true}}) {
    TreeElem *te = row(c.row);
    ASSERT_NE(te, nullptr) << c.row;
    // The operator reports that it finished whether or not it starts a rename, so the flag in the
    // store is what tells the cases apart.
    EXPECT_EQ(invoke(op("OUTLINER_OT_item_rename"), event_on(te, te->xs + 25)), OPERATOR_FINISHED);
    EXPECT_EQ((store(te)->flag & STORE_RENAMING) != 0, c.renames) << c.row;
  }
  /* Right of the name: no field. */
  TreeElem *cube_row = row("Cube");
  // The loop above left this row in renaming state, which would hide the result of the next click.
  store(cube_row)->flag &= ~STORE_RENAMING;
  EXPECT_EQ(invoke(op("OUTLINER_OT_item_rename"), event_on(cube_row, cube_row->xend + 5)),
            OPERATOR_FINISHED);
  EXPECT_FALSE(store(cube_row)->flag & STORE_RENAMING);
  linked->id.lib = nullptr;
}

TEST_F(OutlinerRename, FieldSizeAndLength)
{
  /* Real text widths need the fonts and the style. */
  ASSERT_EQ(QVF_library_init(11, 72), 0);
  // The dpi is a global setting and is put back below, so that other tests see the old value.
  const int saved_dpi = QKE_userdef.dpi;
  QKE_userdef.dpi = 72;
  uiStyleInit();
  // The field is as wide as the text plus 10, with the text counted as at least 100. An empty name
  // and "a" therefore both give 110.
  EXPECT_EQ(outliner_rename_field_width(""), 110);
  EXPECT_EQ(outliner_rename_field_width("a"), 110);
  const char *wide = "AVeryLongNameThatIsWiderThanAHundredPixels";
  const int text = UI_style_text_width(wide);
  // A text of 100 pixels or less would get the minimum width, and the next check would not test
  // the wide case.
  ASSERT_GT(text, 100);
  EXPECT_EQ(outliner_rename_field_width(wide), text + 10);
  QVF_library_exit();
  QVI_list_free_links(&QKE_userdef.uifonts);
  QVI_list_free_links(&QKE_userdef.uistyles);
  QKE_userdef.dpi = saved_dpi;

  mesh("Cube");
  rebuild();
  TreeElem *te = row("Cube");
  // The flag alone asks for a field, so no click is needed here.
  store(te)->flag |= STORE_RENAMING;
  /* Without a context region the field is made but not opened for typing. */
  CTX_set_region(C, nullptr);
  outliner_rename_buttons_draw(C, new_block(), &region, &soops, &soops.tree);
  const std::vector<uiBut *> buts = buttons_on(te);
  ASSERT_EQ(buts.size(), 1u);
  EXPECT_EQ(buts[0]->type, BTYPE_TEXT);
  EXPECT_EQ(int(buts[0]->x1), int(te->xs) + 32);
  EXPECT_EQ(int(buts[0]->x2 - buts[0]->x1), outliner_rename_field_width("Cube"));
  // The length includes the end byte, which leaves room for 21 bytes of text.
  EXPECT_EQ(ui_but_string_maxlen(buts[0]), 22);
  // The field edits the name in the row itself, and outliner_rename_done later takes the new name
  // from there.
  EXPECT_EQ(buts[0]->data, te->name);
}

TEST_F(OutlinerRename, CutNamesEndOnAWholeCharacter)
{
  struct Case {
    const char *in, *out;
  };
  // In UTF-8 the first byte tells how many bytes follow: one after 0xC3, two after 0xE2, three
  // after 0xF0. A last character that lacks some of them is removed as a whole, and a string that
  // is nothing but a cut character becomes empty.
  for (const Case &c :
       {Case{"abc", "abc"}, Case{"ab\xc3\xa9", "ab\xc3\xa9"}, Case{"ab\xc3", "ab"},
        Case{"a\xe2\x82", "a"}, Case{"a\xe2\x82\xac", "a\xe2\x82\xac"}, Case{"\xf0\x9f\x98", ""}}) {
    char buf[16];
    QVI_str_copy_bounded(buf, c.in, sizeof(buf));
    outliner_name_utf8_trim(buf);
    EXPECT_STREQ(buf, c.out) << c.in;
  }
}

TEST_F(OutlinerRename, ARenamedBlockNeverEndsInACutCharacter)
{
  Object *ob = mesh("Cube");
  rebuild();
  TreeElem *te = row("Cube");
  store(te)->flag |= STORE_RENAMING;
  /* What a field of 22 bytes leaves of a name whose last character did not fit. */
  QVI_str_copy_bounded(te->name, "abcdefghijklmnopqrst\xc3", 22);
  // The new name is already in te->name, and the argument is the old one. The 20 letters and the
  // lone 0xC3 make 21 bytes, just what fits in 22 with the end byte.
  outliner_rename_done(C, store(te), "Cube");
  EXPECT_STREQ(ob->id.name + 2, "abcdefghijklmnopqrst");
}

TEST_F(OutlinerRename, TakingAnotherObjectsNameRenumbersTheOther)
{
  Object *cube = mesh("Cube");
  Object *sphere = mesh("Sphere");
  rebuild();
  TreeElem *te = row("Sphere");
  store(te)->flag |= STORE_RENAMING;
  QVI_str_copy_bounded(te->name, "Cube", 22);
  outliner_rename_done(C, store(te), "Sphere");
  EXPECT_STREQ(sphere->id.name + 2, "Cube");
  // The renamed object gets the name it asked for, and the one that had it before is given a
  // number.
  EXPECT_STREQ(cube->id.name + 2, "Cube.001");
  EXPECT_FALSE(store(te)->flag & STORE_RENAMING);
}

TEST_F(OutlinerRename, PoseChannelRenamesItsBone)
{
  QKE_anim_hooks_install();
  Object *ob = QKE_object_add_of_type(scene, OB_ARMATURE);
  ASSERT_NE(ob, nullptr);
  ASSERT_NE(ob->data, nullptr);
  named(ob, "Rig");
  scene->basact = QKE_scene_find_base(ob, scene);
  auto *arm = static_cast<bArmature *>(ob->data);
  // Bones are added through edit bones: these are made from the armature, changed, loaded back
  // into it and then freed. The pose channels are rebuilt after that, so that there is one for the
  // new bone.
  ED_armature_editbones_make(ob);
  EditBone *eb = ED_armature_editbone_add(arm, "Arm");
  eb->tail[2] = 1.0f;
  ED_armature_editbones_load(ob);
  ED_armature_editbones_free(arm);
  QKE_pose_rebuild_channels(ob, arm);
  ob->mode |= OB_MODE_POSE;
  rebuild();
  outliner_flag_set_all(&soops, &soops.tree, STORE_CLOSED, false);
  rebuild();
  TreeElem *te = nullptr;
  // The row is found by its type, because the name "Arm" may also be on a row that is not a pose
  // channel.
  each([&](TreeElem *t) {
    if (store(t)->type == OE_POSE_CHANNEL) {
      te = t;
    }
  });
  ASSERT_NE(te, nullptr);
  QVI_str_copy_bounded(te->name, "Hand", 32);
  outliner_rename_done(C, store(te), "Arm");
  auto *bone = static_cast<Bone *>(arm->bonebase.first);
  ASSERT_NE(bone, nullptr);
  EXPECT_STREQ(bone->name, "Hand");
  // A channel and its bone belong together by name, so renaming the row has to change both.
  EXPECT_STREQ(static_cast<bPoseChannel *>(ob->pose->chanbase.first)->name, "Hand");
  ob->mode &= ~OB_MODE_POSE;
}

using OutlinerMenus = OutlinerOpsFixture;

TEST_F(OutlinerMenus, RightClickSelectsTheUnselectedRowAlone)
{
  mesh("A");
  mesh("B");
  mesh("C");
  rebuild();
  select(row("A"));
  select(row("B"));
  TreeElem *c = row("C");
  // The point is 9 above the lower edge of the row, which is inside it.
  const float mval[2] = {300, c->ys + 9};
  // A click on an unselected row clears the selection of the others first, so the menu acts on
  // this row alone.
  EXPECT_EQ(outliner_operation_at(nullptr, nullptr, &soops, c, mval), 1);
  EXPECT_FALSE(selected(row("A")));
  EXPECT_FALSE(selected(row("B")));
  EXPECT_TRUE(selected(c));
  // With this flag the next build leaves the tree as it is, so the rows the menu was opened for
  // stay valid.
  EXPECT_TRUE(soops.storeflag & STOREFLAG_KEEP_TREE);
  /* A selected row keeps the selection as it is. */
  select(row("A"));
  // "C" is still selected from the first click, so this time "A" must not lose its selection.
  EXPECT_EQ(outliner_operation_at(nullptr, nullptr, &soops, c, mval), 1);
  EXPECT_TRUE(selected(row("A")));
}

TEST_F(OutlinerMenus, TheSelectionPicksTheMenu)
{
  Object *ob = mesh("Cube");
  QKE_object_material_assign(ob, QKE_material_add("Red"), 1);
  // Slots are counted from 1 in this call, so the two materials fill the first and second slot.
  QKE_object_material_assign(ob, QKE_material_add("Blue"), 2);
  Material *red = static_cast<Material *>(QKE_globals.main->materials.first);
  red->mtex[0] = MEM_calloc_struct<MTex>("test mtex");
  red->mtex[0]->tex = QKE_texture_add("Wood");
  rebuild();
  outliner_flag_set_all(&soops, &soops.tree, STORE_CLOSED, false);
  rebuild();
  ASSERT_NE(row("Wood"), nullptr);
  struct Case {
    std::vector<const char *> rows;
    const char *menu;
  };
  // An object in the selection decides the menu, even with a material beside it. Without objects,
  // all selected blocks must be of one type: two materials get the block menu, but adding a
  // texture leaves no menu. An empty selection has none either.
  const Case cases[] = {
      {{"Cube", "Red"}, "OUTLINER_OT_object_operation"},
      {{"Red", "Blue"}, "OUTLINER_OT_id_operation"},
      {{"Red", "Blue", "Wood"}, nullptr},
      {{}, nullptr},
  };
  for (const Case &c : cases) {
    outliner_flag_set_all(&soops, &soops.tree, STORE_SELECTED, false);
    for (const char *name : c.rows) {
      select(row(name));
    }
    OutlinerSelectionLevels levels;
    outliner_selection_levels(&soops, &soops.tree, &levels);
    const char *menu = outliner_operation_menu_for(levels);
    EXPECT_STREQ(menu ? menu : "", c.menu ? c.menu : "") << c.rows.size();
  }
}

TEST_F(OutlinerMenus, ObjectOperations)
{
  Object *shown = mesh("Shown");
  Object *hidden = mesh("Hidden");
  Object *doomed = mesh("Doomed");
  hidden->restrictflag = OB_RESTRICT_VIEW;
  rebuild();
  select(row("Shown"));
  select(row("Hidden"));
  wmOperator *sel = op("OUTLINER_OT_object_operation");
  // Type 1 selects the objects of the selected rows.
  RNA_enum_set(sel->ptr, "type", 1);
  EXPECT_EQ(exec(sel), OPERATOR_FINISHED);
  EXPECT_TRUE(QKE_scene_find_base(shown, scene)->flag & BA_SELECT);
  EXPECT_TRUE(shown->flag & BA_SELECT);
  // The object is restricted in the view, so it is passed over although its row is selected.
  EXPECT_FALSE(QKE_scene_find_base(hidden, scene)->flag & BA_SELECT);

  /* "type" left at 0: nothing happens. */
  EXPECT_EQ(exec(op("OUTLINER_OT_object_operation")), OPERATOR_FINISHED);
  EXPECT_TRUE(shown->flag & BA_SELECT);

  outliner_flag_set_all(&soops, &soops.tree, STORE_SELECTED, false);
  TreeElem *doomed_row = row("Doomed");
  select(doomed_row);
  // The store element is kept apart from the row, because it has to be checked after the object is
  // deleted.
  TreeStoreElem *doomed_store = store(doomed_row);
  wmOperator *del = op("OUTLINER_OT_object_operation");
  RNA_enum_set(del->ptr, "type", 4);
  EXPECT_EQ(exec(del), OPERATOR_FINISHED);
  // Deleting clears the pointer in the store, so that it does not go on naming a deleted block.
  EXPECT_EQ(doomed_store->id, nullptr);
  EXPECT_EQ(QKE_scene_find_base(doomed, scene), nullptr);
  rebuild();
  EXPECT_EQ(row("Doomed"), nullptr);
  EXPECT_NE(row("Shown"), nullptr);
}

TEST_F(OutlinerMenus, LinkGroupObjectsToSceneAddsBasesAtTheHead)
{
  mesh("Here");
  Scene *other = QKE_scene_add("Other");
  Object *away = named(QKE_object_add_of_type(other, OB_MESH), "Away");
  Group *group = QKE_group_add("Team");
  ASSERT_TRUE(QKE_group_add_object(group, away, other, nullptr));
  group->id.us = 1;
  soops.outlinevis = OUTLINER_GROUPS;
  rebuild();
  select(row("Team"));
  wmOperator *link = op("OUTLINER_OT_group_operation");
  // Type 3 links the objects of the group to the current scene.
  RNA_enum_set(link->ptr, "type", 3);
  EXPECT_EQ(exec(link), OPERATOR_FINISHED);
  auto *head = static_cast<Base *>(scene->base.first);
  ASSERT_NE(head, nullptr);
  EXPECT_EQ(head->object, away);
  // The new base has the 20 lowest layer bits set, so the object shows up whichever of those
  // layers are visible.
  EXPECT_EQ(head->lay, 0xfffff);
  EXPECT_TRUE(head->flag & BA_SELECT);
  EXPECT_TRUE(away->flag & BA_SELECT);
  /* A second run selects the existing base instead of adding one. */
  const int bases = QVI_list_count(&scene->base);
  // The same operator with the same type is run again, and the object now has a base in the scene.
  EXPECT_EQ(exec(link), OPERATOR_FINISHED);
  EXPECT_EQ(QVI_list_count(&scene->base), bases);
}

TEST_F(OutlinerMenus, UnlinkingAMeshIsNotYetAndAMaterialEmptiesItsSlot)
{
  Object *ob = mesh("Cube");
  rebuild();
  open(row("Cube"));
  rebuild();
  TreeElem *mesh_row = static_cast<TreeElem *>(row("Cube")->subtree.first);
  ASSERT_EQ(mesh_row->idcode, ID_ME);
  select(mesh_row);
  // Cleared first, so that the last report in the list must come from this operator.
  QKE_report_list_clear(&reports);
  wmOperator *unlink = op("OUTLINER_OT_id_operation");
  RNA_enum_set(unlink->ptr, "type", 1);
  EXPECT_EQ(exec(unlink), OPERATOR_FINISHED);
  auto *report = static_cast<Report *>(reports.list.last);
  ASSERT_NE(report, nullptr);
  EXPECT_STREQ(report->message, "Not Yet");
  EXPECT_EQ(report->type, RPT_WARNING);
  // The operator only warns: the mesh is still the object's data.
  EXPECT_NE(ob->data, nullptr);

  Material *ma = QKE_material_add("Red");
  QKE_object_material_assign(ob, ma, 1);
  rebuild();
  outliner_flag_set_all(&soops, &soops.tree, STORE_SELECTED, false);
  outliner_flag_set_all(&soops, &soops.tree, STORE_CLOSED, false);
  rebuild();
  select(row("Red"));
  // The count is taken before the unlink, so the check needs no fixed number of users. The
  // operator keeps its type from above.
  const int users = ma->id.us;
  EXPECT_EQ(exec(unlink), OPERATOR_FINISHED);
  TreeElem *parent = row("Red") ? row("Red")->parent : nullptr;
  ASSERT_NE(parent, nullptr);
  EXPECT_EQ(ma->id.us, users - 1);
  // A material slot can be in the object or in its mesh. The row above the material tells which
  // one, and the operator must empty the slot there. Slot 1 of the assignment is index 0.
  Material **slots = parent->idcode == ID_OB ? ob->mat : static_cast<Mesh *>(ob->data)->mat;
  EXPECT_EQ(slots[0], nullptr);
}

TEST_F(OutlinerMenus, BoneDataOperations)
{
  bArmature armature = {};
  QVI_str_copy_bounded(armature.id.name, "ARRigData", sizeof(armature.id.name));
  Bone bone = {};
  QVI_str_copy_bounded(bone.name, "b", sizeof(bone.name));
  QVI_list_push_back(&armature.bonebase, &bone);
  Object *ob = named(QKE_object_add_of_type(scene, OB_ARMATURE), "Rig");
  // The object's own armature is put back at the end, so that the object does not keep a pointer
  // to the one on the stack.
  void *saved = ob->data;
  ob->data = &armature;
  rebuild();
  outliner_flag_set_all(&soops, &soops.tree, STORE_CLOSED, false);
  rebuild();
  TreeElem *bone_row = row("b");
  ASSERT_NE(bone_row, nullptr);
  select(bone_row);
  struct Case {
    int value, flag_after;
  };
  bone.flag = 0;
  // The steps build on each other: 1 selects, 3 hides and also drops the selection, 4 shows the
  // bone again without selecting it. The second 1 is there so that 2 has a selection to clear.
  for (const Case &c : {Case{1, BONE_SELECTED}, Case{3, BONE_HIDDEN_P}, Case{4, 0},
                        Case{1, BONE_SELECTED}, Case{2, 0}}) {
    wmOperator *o = op("OUTLINER_OT_data_operation");
    RNA_enum_set(o->ptr, "type", c.value);
    EXPECT_EQ(exec(o), OPERATOR_FINISHED);
    // The whole flag is compared, so a bit left over from an earlier step is noticed too.
    EXPECT_EQ(bone.flag, c.flag_after) << c.value;
  }
  ob->data = saved;
}

} // namespace
