/* Keying sets and the keyframe operators: picking a set by "type", whole-array paths grouped
 * under the set's name, menu numbering with a hidden built-in, the button paths, the built-in
 * guards, a kind registered from C, and the 3D view delete's reports. */
#include "anim_fixture.h"
#include "keyingsets_intern.h"

#include "QKE_report.h"
#include "RNA_keyingset_info.h"
#include "UI_interface.h"
#include "WM_event_types.h"

#include "scene_types.h"

namespace
{

// Read by the poll callback that location_kind installs. The callbacks capture nothing, so a test
// can only change their answer through a variable like this one.
bool location_poll_on = true;

// Makes a kind whose two ways of building paths give different counts, so a test can tell which
// one ran. iter works from the context and adds three location paths; generate works from one data
// source and adds only location[2], without a group. The tests hand the result to
// ANIM_keyingset_kind_add and do not free it themselves.
KeyingSetInfo *location_kind(const char *idname, const char *name)
{
  KeyingSetInfo *ksi = MEM_calloc_struct<KeyingSetInfo>("KeyingSetInfo");
  QVI_str_copy_bounded(ksi->idname, idname, sizeof(ksi->idname));
  QVI_str_copy_bounded(ksi->name, name, sizeof(ksi->name));
  ksi->poll = [](KeyingSetInfo *, bContext *) { return location_poll_on ? 1 : 0; };
  /* The active object's location, each element on its own path. */
  ksi->iter = [](KeyingSetInfo *, bContext *C, KeyingSet *ks) {
    Object *ob = CTX_get_active_object(C);
    // The check on ob is part of the loop condition, so without an active object no path is added.
    for (int i = 0; i < 3 && ob; i++) {
      QKE_keyingset_append_path(ks, &ob->id, nullptr, "location", i, 0, KSP_GROUP_KSNAME);
    }
  };
  ksi->generate = [](KeyingSetInfo *, bContext *, KeyingSet *ks, PointerRNA *data) {
    QKE_keyingset_append_path(ks, data->owner_id, nullptr, "location", 2, 0, KSP_GROUP_NONE);
  };
  return ksi;
}

// Adds what the keying set tests share: reading back the reports and building a set with a single
// path.
class KeyingSets : public AnimFixture
{
protected:
  // The poll switch is a global that outlives each test, and RegisteredKindBuildsTheBuiltInSet
  // leaves it off, so it is turned on again here.
  void SetUp() override
  {
    AnimFixture::SetUp();
    location_poll_on = true;
  }
  // Puts a "|" after each message, so one comparison checks the wording, number and order of the
  // reports. Messages from several calls in a test add up: two failures read as "first|second|".
  std::string reports_text()
  {
    std::string out;
    for (auto *r = static_cast<Report *>(reports.list.first); r; r = r->next) {
      out += r->message;
      out += "|";
    }
    return out;
  }
  // Sets are numbered from 1 in the order they are made, so a test's first call here makes the set
  // that active_keyingset 1 selects.
  KeyingSet *absolute_set(const char *name, Object *ob, const char *path, int index, short flag,
                          short groupmode)
  {
    KeyingSet *ks = QKE_keyingset_create(&scene->keyingsets, name, KEYINGSET_ABSOLUTE, 0);
    QKE_keyingset_append_path(ks, &ob->id, nullptr, path, index, flag, groupmode);
    return ks;
  }
};

// The operator's "type" chooses the set. 0 falls back to the scene's active set, and a positive
// number is a position in the scene's list, counted from 1.
TEST_F(KeyingSets, TypeNamesTheSetToKey)
{
  Object *ob = active(OB_EMPTY);
  wmOperator *o = op("ANIM_OT_keyframe_insert");
  EXPECT_EQ(exec(o), OPERATOR_CANCELLED);
  EXPECT_EQ(reports_text(), "No active Keying Set|");

  absolute_set("First", ob, "location", 0, 0, KSP_GROUP_NONE);
  absolute_set("Second", ob, "rotation_euler", 1, 0, KSP_GROUP_NONE);
  scene->active_keyingset = 1;
  // The active set is First while type 2 names Second. A curve for location[0] would mean that the
  // active set had won over the type.
  RNA_int_set(o->ptr, "type", 2);
  EXPECT_EQ(exec(o), OPERATOR_FINISHED);
  ASSERT_NE(ob->adt, nullptr);
  EXPECT_NE(QKE_fcurve_lookup(&ob->adt->action->curves, "rotation_euler", 1), nullptr);
  EXPECT_EQ(QKE_fcurve_lookup(&ob->adt->action->curves, "location", 0), nullptr);
  EXPECT_NE(reports_text().find("Successfully added 1 Keyframes for KeyingSet 'Second'"),
            std::string::npos);

  /* A stored index past the list names no set. */
  RNA_int_set(o->ptr, "type", 0);
  // The type was put back to 0 so that this index is consulted; a leftover 2 would still have
  // named Second.
  scene->active_keyingset = 7;
  EXPECT_EQ(exec(o), OPERATOR_CANCELLED);
}

/* With an active set and no prompt the menu operator inserts at once and confirms. */
TEST_F(KeyingSets, MenuInsertsAtOnceWithAnActiveSet)
{
  Object *ob = active(OB_EMPTY);
  absolute_set("Only", ob, "location", 2, 0, KSP_GROUP_NONE);
  scene->active_keyingset = 1;
  wmOperator *o = op("ANIM_OT_keyframe_insert_menu");
  wmEvent event = {};
  // Calls on_invoke directly instead of going through exec, because inserting at once in place of
  // a menu is what invoking decides.
  EXPECT_EQ(o->type->on_invoke(C, o, &event), OPERATOR_FINISHED);
  EXPECT_NE(QKE_fcurve_lookup(&ob->adt->action->curves, "location", 2), nullptr);
  EXPECT_NE(reports_text().find("Successfully added 1 Keyframes for KeyingSet 'Only'"),
            std::string::npos);
}

/* A whole-array path keys every element from its index, grouped under the set's name. */
TEST_F(KeyingSets, WholeArrayPathKeysEveryElementInTheSetsGroup)
{
  Object *ob = active(OB_EMPTY);
  KeyingSet *ks = absolute_set("Transforms", ob, "location", 0, KSP_FLAG_WHOLE_ARRAY,
                               KSP_GROUP_KSNAME);
  // The argument before the frame selects the mode, 0 to insert and 1 to delete, and the result
  // counts what was keyed or removed. Location has three elements, so starting from index 0 gives
  // 3.
  EXPECT_EQ(ANIM_keyingset_apply(C, nullptr, nullptr, ks, 0, 3.0f), 3);
  bActionGroup *grp = QKE_action_group_lookup(ob->adt->action, "Transforms");
  ASSERT_NE(grp, nullptr);
  int n = 0;
  // The group's curves are linked through the same next pointers as the action's other curves, so
  // the walk has to stop at a curve of another group as well as at the end.
  for (FCurve *fcu = static_cast<FCurve *>(grp->channels.first); fcu && fcu->grp == grp;
       fcu = fcu->next) {
    // Checks the order as well as the number: the curves must come as elements 0, 1 and 2.
    EXPECT_EQ(fcu->array_index, n++);
  }
  EXPECT_EQ(n, 3);
  /* The same path on a plain value keys one curve. */
  KeyingSet *plain = absolute_set("Plain", ob, "pass_index", 0, KSP_FLAG_WHOLE_ARRAY,
                                  KSP_GROUP_NONE);
  EXPECT_EQ(ANIM_keyingset_apply(C, nullptr, nullptr, plain, 0, 3.0f), 1);
  /* Delete mode takes them away again. */
  EXPECT_EQ(ANIM_keyingset_apply(C, nullptr, nullptr, ks, 1, 3.0f), 3);
}

/* A kind registered from C: its built-in set regenerates paths from the context or from data
 * sources; without its kind or when its poll fails it reports so. */
TEST_F(KeyingSets, RegisteredKindBuildsTheBuiltInSet)
{
  Object *ob = active(OB_EMPTY);
  KeyingSetInfo *ksi = location_kind("KS_loc", "Location");
  ANIM_keyingset_kind_add(C, ksi);
  // The set is found by the kind's name, "Location", while its typeinfo holds the idname,
  // "KS_loc". The kind has to be registered first for the set to exist.
  KeyingSet *ks = ANIM_builtin_keyingset_by_name(nullptr, "Location");
  ASSERT_NE(ks, nullptr);
  EXPECT_STREQ(ks->typeinfo, "KS_loc");
  EXPECT_EQ(ks->flag, KEYINGSET_BUILTIN);
  // Negative numbers name built-in sets, so -1 selects this one, and asking for its position gives
  // the same number back.
  scene->active_keyingset = -1;
  EXPECT_EQ(ANIM_scene_active_keyingset(scene), ks);
  EXPECT_EQ(ANIM_scene_keyingset_position(scene, ks), -1);

  // Without sources the paths come from iter and the active object, which gives three elements.
  // With one source in the list further down, generate runs instead and gives one.
  EXPECT_EQ(ANIM_keyingset_apply(C, nullptr, nullptr, ks, 0, 1.0f), 3);
  EXPECT_NE(QKE_action_group_lookup(ob->adt->action, "Location"), nullptr);
  ListBase sources = {};
  ANIM_relative_keyingset_source_add(&sources, &ob->id, nullptr, nullptr);
  EXPECT_EQ(ANIM_keyingset_apply(C, &sources, nullptr, ks, 0, 2.0f), 1);
  ANIM_relative_keyingset_sources_free(&sources);

  // A failing poll gives a status of its own instead of a count of 0, so an unusable set differs
  // from one that keyed nothing. The operator cancels with a report for the same state.
  location_poll_on = false;
  EXPECT_EQ(ANIM_keyingset_apply(C, nullptr, nullptr, ks, 0, 1.0f), KEYINGSET_APPLY_UNUSABLE);
  wmOperator *o = op("ANIM_OT_keyframe_insert");
  EXPECT_EQ(exec(o), OPERATOR_CANCELLED);
  EXPECT_EQ(reports_text(), "No suitable context info for active Keying Set|");

  /* Removing the kind takes its built-in set; the scene's own sets stay. */
  absolute_set("Own", ob, "location", 0, 0, KSP_GROUP_NONE);
  // The built-in set goes away with its kind, so ks must not be used after this call.
  ANIM_keyingset_kind_remove(C, ksi);
  EXPECT_EQ(ANIM_builtin_keyingset_by_name(nullptr, "Location"), nullptr);
  // The one set left is "Own", which was made by the scene and not by the kind.
  EXPECT_EQ(QVI_list_count(&scene->keyingsets), 1);
}

// Built-in sets are numbered -1, -2, -3 in the order their kinds were added. B fails its poll and
// is left out of the menu but keeps -2, so C stays -3 and a chosen number still names the right
// set.
TEST_F(KeyingSets, MenuNumbersKeepGapsOfHiddenBuiltIns)
{
  active(OB_EMPTY);
  ANIM_keyingset_kind_add(C, location_kind("KS_a", "A"));
  KeyingSetInfo *hidden = location_kind("KS_b", "B");
  hidden->poll = [](KeyingSetInfo *, bContext *) { return 0; };
  ANIM_keyingset_kind_add(C, hidden);
  ANIM_keyingset_kind_add(C, location_kind("KS_c", "C"));
  std::vector<std::pair<std::string, int>> items;
  // The callback receives the vector through its user pointer. A null name is stored as "-", so an
  // entry without a name would show up in the comparison.
  anim_keyingset_menu_items(
      C,
      [](void *user, const char *name, int type) {
        static_cast<std::vector<std::pair<std::string, int>> *>(user)->push_back(
            {name ? name : "-", type});
      },
      &items);
  EXPECT_EQ(items, (std::vector<std::pair<std::string, int>>{{"A", -1}, {"C", -3}}));
}

/* Adding the button's property twice keeps one path; removing it keeps the active path within
 * the count. */
TEST_F(KeyingSets, ButtonPathsAddNoDuplicateAndRemoveSafely)
{
  Object *ob = active(OB_EMPTY);
  PointerRNA ptr;
  RNA_pointer_make_for_id(&ob->id, &ptr);
  PropertyRNA *loc = RNA_struct_lookup_property(&ptr, "location");
  PropertyRNA *pass = RNA_struct_lookup_property(&ptr, "pass_index");
  // The scene has no set yet, so the first call makes one and makes it active.
  EXPECT_EQ(anim_keyingset_button_add(scene, &reports, &ptr, loc, 1, false), OPERATOR_FINISHED);
  KeyingSet *ks = ANIM_scene_active_keyingset(scene);
  ASSERT_NE(ks, nullptr);
  EXPECT_STREQ(ks->name, "ButtonKeyingSet");
  EXPECT_EQ(anim_keyingset_button_add(scene, &reports, &ptr, pass, 0, false), OPERATOR_FINISHED);
  // location[1] is already in the set. The call still finishes, but the set stays at two paths,
  // with the last one active.
  EXPECT_EQ(anim_keyingset_button_add(scene, &reports, &ptr, loc, 1, false), OPERATOR_FINISHED);
  EXPECT_EQ(QVI_list_count(&ks->paths), 2);
  EXPECT_EQ(ks->active_path, 2);

  // pass_index is the second of two paths and also the active one. With one path left, an active
  // path of 2 would point past the end, so it drops to 1.
  EXPECT_EQ(anim_keyingset_button_remove(scene, &reports, &ptr, pass, 0), OPERATOR_FINISHED);
  EXPECT_EQ(QVI_list_count(&ks->paths), 1);
  EXPECT_EQ(ks->active_path, 1);
  // The path is already gone, so this cancels, and it does so silently: the text checked at the
  // end holds only the two built-in refusals.
  EXPECT_EQ(anim_keyingset_button_remove(scene, &reports, &ptr, pass, 0), OPERATOR_CANCELLED);

  scene->active_keyingset = -1;
  EXPECT_EQ(anim_keyingset_button_add(scene, &reports, &ptr, loc, 0, true), OPERATOR_CANCELLED);
  EXPECT_EQ(anim_keyingset_button_remove(scene, &reports, &ptr, loc, 0), OPERATOR_CANCELLED);
  EXPECT_EQ(reports_text(), "Cannot add property to built in Keying Set|Cannot remove property "
                            "from built in Keying Set|");
}

// The operators run in sequence on the active set, each relying on the state the previous one
// left. Numbers for sets and paths start at 1, and 0 means that none is active.
TEST_F(KeyingSets, SetOperatorsGuardBuiltInsAndPaths)
{
  Object *ob = active(OB_EMPTY);
  EXPECT_EQ(exec(op("ANIM_OT_keying_set_add")), OPERATOR_FINISHED);
  EXPECT_EQ(scene->active_keyingset, 1);
  EXPECT_EQ(exec(op("ANIM_OT_keying_set_path_add")), OPERATOR_FINISHED);
  KeyingSet *ks = ANIM_scene_active_keyingset(scene);
  ASSERT_NE(ks, nullptr);
  KS_Path *ksp = static_cast<KS_Path *>(ks->paths.first);
  ASSERT_NE(ksp, nullptr);
  // A path added by the operator starts out grouped under the set's name and meant for an object.
  EXPECT_EQ(ksp->groupmode, KSP_GROUP_KSNAME);
  EXPECT_EQ(ksp->idtype, ID_OB);
  EXPECT_EQ(ks->active_path, 1);
  EXPECT_EQ(exec(op("ANIM_OT_keying_set_path_remove")), OPERATOR_FINISHED);
  EXPECT_EQ(ks->active_path, 0);
  EXPECT_EQ(exec(op("ANIM_OT_keying_set_path_remove")), OPERATOR_CANCELLED);

  // The set added above still exists, but -1 points to a built-in, which may not be removed. Going
  // back to 1 removes the set and leaves 0 active, so a further removal has nothing to act on.
  scene->active_keyingset = -1;
  EXPECT_EQ(exec(op("ANIM_OT_keying_set_remove")), OPERATOR_CANCELLED);
  scene->active_keyingset = 1;
  EXPECT_EQ(exec(op("ANIM_OT_keying_set_remove")), OPERATOR_FINISHED);
  EXPECT_EQ(scene->active_keyingset, 0);
  EXPECT_EQ(exec(op("ANIM_OT_keying_set_remove")), OPERATOR_CANCELLED);
  // Only the three cancelled calls leave a message; the successful ones add none.
  EXPECT_EQ(reports_text(), "No active Keying Set Path to remove|Cannot remove built in Keying "
                            "Set|No active Keying Set to remove|");
  (void)ob;
}

/* The button under the mouse: a plain value keys one curve even with "all", an array every
 * element; deleting takes them away again. */
TEST_F(KeyingSets, ButtonKeysOneCurveForAPlainValueAndAllForAnArray)
{
  Object *ob = active(OB_EMPTY);
  scene->r.cfra = 2;
  ARegion region = {};
  // The least interface the button operators can work from: a region holding one block with one
  // button, flagged BUT_HANDLED_LAST and reached through the context.
  uiBlock *block = MEM_calloc_struct<uiBlock>("uiBlock");
  uiBut *but = MEM_calloc_struct<uiBut>("uiBut");
  QVI_list_push_back(&block->buttons, but);
  QVI_list_push_back(&region.uiblocks, block);
  but->flag = BUT_HANDLED_LAST;
  RNA_pointer_make_for_id(&ob->id, &but->prop_owner);
  CTX_set_region(C, &region);

  but->prop_ref = RNA_struct_lookup_property(&but->prop_owner, "pass_index");
  wmOperator *insert = op("ANIM_OT_keyframe_insert_button");
  EXPECT_EQ(exec(insert), OPERATOR_FINISHED);
  EXPECT_EQ(QVI_list_count(&ob->adt->action->curves), 1);
  but->prop_ref = RNA_struct_lookup_property(&but->prop_owner, "location");
  but->prop_index = 1;
  EXPECT_EQ(exec(insert), OPERATOR_FINISHED);
  // "all" is on unless it is set, so prop_index 1 does not narrow the insertion: three location
  // curves join the one for pass_index.
  EXPECT_EQ(QVI_list_count(&ob->adt->action->curves), 4);
  RNA_boolean_set(insert->ptr, "all", 0);
  scene->r.cfra = 3;
  EXPECT_EQ(exec(insert), OPERATOR_FINISHED);
  // With "all" off, only the button's own element is keyed at frame 3: location[1] now has two
  // keys and location[0] still has one.
  EXPECT_EQ(QKE_fcurve_lookup(&ob->adt->action->curves, "location", 1)->totvert, 2);
  EXPECT_EQ(QKE_fcurve_lookup(&ob->adt->action->curves, "location", 0)->totvert, 1);

  scene->r.cfra = 2;
  // A new operator has "all" on again, so frame 2 is cleared from all three location curves.
  // Elements 0 and 2 lose their only key and their curves with it, while element 1 keeps its key
  // at frame 3.
  EXPECT_EQ(exec(op("ANIM_OT_keyframe_delete_button")), OPERATOR_FINISHED);
  EXPECT_EQ(QVI_list_count(&ob->adt->action->curves), 2); /* pass_index and location[1] */
  // No location key is left at frame 2. pass_index still has one there, but the button shows
  // location, so the operator cancels.
  EXPECT_EQ(exec(op("ANIM_OT_keyframe_delete_button")), OPERATOR_CANCELLED);

  // The region lives on this test's stack, so the context has to let go of it before the test
  // returns.
  CTX_set_region(C, nullptr);
  // The buttons go first, because freeing the region's list releases the block that holds them.
  QVI_list_free_links(&block->buttons);
  QVI_list_free_links(&region.uiblocks);
}

/* The 3D view delete reports for every selected object, 0 for one without a key there. */
TEST_F(KeyingSets, DeleteInTheViewReportsEverySelectedObject)
{
  Object *keyed = object();
  Object *bare = object();
  Object *unselected = object();
  select(keyed, true);
  select(bare, true);
  select(unselected, false);
  // An ID name starts with a two-letter type code, which the reports leave out: "OBKeyed" appears
  // as 'Keyed'.
  QVI_str_copy_bounded(keyed->id.name, "OBKeyed", sizeof(keyed->id.name));
  QVI_str_copy_bounded(bare->id.name, "OBBare", sizeof(bare->id.name));
  scene->r.cfra = 4;
  // The unselected object gets the same keys at the same frame, so only its selection can explain
  // why they survive. bare gets none and should report 0.
  for (Object *ob : {keyed, unselected}) {
    ANIM_keyframe_insert_path(&ob->id, nullptr, nullptr, "location", -1, 4.0f, 0);
  }
  EXPECT_EQ(exec(op("ANIM_OT_keyframe_delete_v3d")), OPERATOR_FINISHED);
  const std::string text = reports_text();
  // Each message ends in a space and a line break before the "|". The two are looked for
  // separately, so their order does not matter.
  EXPECT_NE(text.find("Ob 'Keyed' - Successfully removed 3 keyframes \n|"), std::string::npos);
  EXPECT_NE(text.find("Ob 'Bare' - Successfully removed 0 keyframes \n|"), std::string::npos);
  // The deleted keys were the only ones on their curves, so the curves are gone too, while the
  // action itself remains.
  EXPECT_EQ(keyed->adt->action->curves.first, nullptr);
  EXPECT_NE(unselected->adt->action->curves.first, nullptr);
}

} // namespace
