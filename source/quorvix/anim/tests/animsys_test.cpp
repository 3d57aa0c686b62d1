/* Animation data: the path writer, evaluation of actions, drivers and overrides, the main
 * database pass, path renaming and keying sets. */

#include "anim_fixture.h"

#include "QKE_idprop.h"

#include "idprop_types.h"
#include "object_types.h"
#include "pose_types.h"

#include <climits>
#include <cmath>

// Checks how animation reaches a property: a value is written through a path, either directly or
// from an action's curve, a driver or an override, and is read back from the side table. Each test
// starts with one lamp and a pointer to it, and give_action ties curves to that lamp through its
// animation data. Later tests cover what surrounds evaluation: the pass over the main database,
// copying and releasing animation data, rewriting paths after a rename, keying sets, and finding
// the curve of a property.
struct AnimSysTest : AnimFixture {
  Lamp *la = nullptr;
  PointerRNA ptr = {};
  void SetUp() override
  {
    AnimFixture::SetUp();
    la = add_lamp("Key");
    ptr = id_pointer(&la->id);
  }
  /* An action with the given curves made the lamp's active action (one user). */
  bAction *give_action(std::initializer_list<FCurve *> curves)
  {
    AnimData *adt = QKE_animdata_ensure(&la->id);
    bAction *act = QKE_action_create("Act");
    for (FCurve *fcu : curves) {
      QVI_list_push_back(&act->curves, fcu);
    }
    adt->action = act;
    // A new action has 2 users, so this makes 3; releasing the lamp's animation data takes one
    // back.
    act->id.us++;
    return act;
  }
};

TEST_F(AnimSysTest, WritesConvertByPropertyType)
{
  struct Case {
    const char *path;
    int index;
    float value;
    float expected;
  };
  // Whole-number properties cut towards zero, so 2.9 gives 2 and -2.9 gives -2. For show this
  // means 0.7 is off and 1.2 is on, while floats pass unchanged.
  const Case cases[] = {
      {"count", 0, 2.9f, 2.0f},       {"count", 0, -2.9f, -2.0f}, {"show", 0, 0.7f, 0.0f},
      {"show", 0, 1.2f, 1.0f},        {"mode", 0, 2.6f, 2.0f},    {"energy", 0, 2.9f, 2.9f},
      {"location", 2, -1.5f, -1.5f},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(animsys_write_path_value(&ptr, c.path, c.index, c.value), 1) << c.path;
  }
  // The side table holds only the last write: count got 2 and then -2, so the positive case is
  // written again below to be checked.
  TestLampValues &v = values(la);
  EXPECT_EQ(v.count, -2);
  EXPECT_EQ(v.show, 1);
  EXPECT_EQ(v.mode, 2);
  EXPECT_FLOAT_EQ(v.energy, 2.9f);
  EXPECT_FLOAT_EQ(v.location[2], -1.5f);

  EXPECT_EQ(animsys_write_path_value(&ptr, "count", 0, 2.9f), 1);
  EXPECT_EQ(values(la).count, 2);
}

TEST_F(AnimSysTest, WholeNumberWritesHoldValuesPastIntsRange)
{
  // Converting a float outside the range of int is undefined in C++, so such values must be
  // limited first, and NaN becomes 0. 2147483520 is the largest float below 2^31 and -2147483648
  // fits exactly, so both pass unchanged.
  const struct {
    float value;
    int expected;
  } cases[] = {
      {3e9f, INT_MAX},          {-3e9f, INT_MIN},          {INFINITY, INT_MAX},
      {-INFINITY, INT_MIN},     {NAN, 0},                  {2147483520.0f, 2147483520},
      {-2147483648.0f, INT_MIN}, {-0.5f, 0},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(animsys_write_path_value(&ptr, "count", 0, c.value), 1) << c.value;
    EXPECT_EQ(values(la).count, c.expected) << c.value;
  }
}

TEST_F(AnimSysTest, WriteFailuresAndTheirDebugMessages)
{
  // location has three elements, so index 3 is the first one out of range. A failed write returns
  // 0 with or without the debug flag.
  EXPECT_EQ(animsys_write_path_value(&ptr, "location", 3, 1.0f), 0);
  EXPECT_EQ(animsys_write_path_value(&ptr, "missing", 0, 1.0f), 0);
  QKE_globals.flags |= QKE_GFLAG_DEBUG;
  testing::internal::CaptureStdout();
  EXPECT_EQ(animsys_write_path_value(&ptr, "location", 3, 1.0f), 0);
  EXPECT_EQ(animsys_write_path_value(&ptr, "missing", 0, 1.0f), 0);
  // This pointer has a type and data but no ID, so the message has to use a fixed text where the
  // name would go.
  PointerRNA loose = {nullptr, lamp_type, la};
  EXPECT_EQ(animsys_write_path_value(&loose, "missing", 1, 1.0f), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Vevorud: Invalid array index. ID = 'Key',  'location[3]', array length is 2 \n"
            "Vevorud: Invalid path. ID = 'Key',  'missing[0]' \n"
            "Vevorud: Invalid path. ID = '<No ID>',  'missing[1]' \n");
}

TEST_F(AnimSysTest, NonAnimatablePropertyCountsAsWritten)
{
  // The write returns 1 although the 5 stays: a property that may not be animated is skipped, not
  // failed.
  values(la).frozen = 5.0f;
  EXPECT_EQ(animsys_write_path_value(&ptr, "frozen", 0, 1.0f), 1);
  EXPECT_FLOAT_EQ(values(la).frozen, 5.0f);

  /* So a driver on it is not flagged invalid. */
  AnimData *adt = QKE_animdata_ensure(&la->id);
  FCurve *fcu = make_fcurve("frozen", 0, {});
  fcu->driver = MEM_calloc_struct<ChannelDriver>("ChannelDriver");
  DriverVar *dvar = QKE_driver_append_variable(fcu->driver);
  dvar->targets[0].id = &la->id;
  dvar->targets[0].rna_path = QVI_str_dup("energy");
  QVI_list_push_back(&adt->drivers, fcu);
  QKE_animsys_eval_animdata(&la->id, adt, 1.0f, ADT_RECALC_DRIVERS);
  EXPECT_EQ(fcu->driver->flag & DRIVER_FLAG_INVALID, 0);
}

TEST_F(AnimSysTest, DriversWriteTheirValueOrBecomeInvalid)
{
  AnimData *adt = QKE_animdata_ensure(&la->id);
  Lamp *source = add_lamp("Source");
  values(source).count = 6;
  FCurve *good = make_fcurve("energy", 0, {});
  FCurve *broken = make_fcurve("nowhere", 0, {});
  // The two drivers differ only in the path they write to, so the outcome depends on whether that
  // path resolves. Both read count, which is 6.
  for (FCurve *fcu : {good, broken}) {
    fcu->driver = MEM_calloc_struct<ChannelDriver>("ChannelDriver");
    fcu->driver->flag = DRIVER_FLAG_RECALC;
    DriverVar *dvar = QKE_driver_append_variable(fcu->driver);
    dvar->targets[0].id = &source->id;
    dvar->targets[0].rna_path = QVI_str_dup("count");
    QVI_list_push_back(&adt->drivers, fcu);
  }
  adt->recalc = ADT_RECALC_DRIVERS;
  QKE_animsys_eval_animdata(&la->id, adt, 1.0f, 0);
  EXPECT_FLOAT_EQ(values(la).energy, 0.0f) << "the record's own bit does not run drivers";
  QKE_animsys_eval_animdata(&la->id, adt, 1.0f, ADT_RECALC_DRIVERS);
  EXPECT_FLOAT_EQ(values(la).energy, 6.0f);
  // The recalc flag was set on both beforehand: a run clears it, and a failed write leaves the
  // invalid flag in its place.
  EXPECT_EQ(good->driver->flag, 0);
  EXPECT_EQ(broken->driver->flag, DRIVER_FLAG_INVALID);
  EXPECT_EQ(adt->recalc, 0);
}

TEST_F(AnimSysTest, ActionCurvesSkipMutedAndOverridesWin)
{
  FCurve *loc = make_fcurve("location", 1, {{0, 0}, {10, 10}});
  FCurve *muted = make_fcurve("energy", 0, {{0, 3}});
  muted->flag |= FCURVE_MUTED;
  FCurve *count = make_fcurve("count", 0, {{0, 4}});
  bAction *act = give_action({loc, muted, count});
  bActionGroup *grp = QKE_action_group_create(act, "Muted");
  grp->flag |= 0x10;
  // The group is linked by hand, without adding the curve to its channels; the curve's own pointer
  // is enough for the group's muting to apply.
  count->grp = grp;
  AnimData *adt = la->adt;
  AnimOverride *aor = MEM_calloc_struct<AnimOverride>("AnimOverride");
  aor->rna_path = QVI_str_dup("location");
  aor->array_index = 0;
  aor->value = 42.0f;
  QVI_list_push_back(&adt->overrides, aor);
  QKE_animsys_eval_animdata(&la->id, adt, 2.5f, ADT_RECALC_ANIM);
  EXPECT_FLOAT_EQ(values(la).location[1], 2.5f);
  EXPECT_FLOAT_EQ(values(la).location[0], 42.0f);
  EXPECT_FLOAT_EQ(values(la).energy, 0.0f);
  EXPECT_EQ(values(la).count, 0);
  count->grp = nullptr;
}

TEST_F(AnimSysTest, MainPassHonoursUsersAndObjectRecalc)
{
  give_action({make_fcurve("energy", 0, {{0, 0}, {10, 10}})});
  Lamp *fake = add_lamp("Fake");
  QKE_animdata_ensure(&fake->id)->action = la->adt->action;
  la->adt->action->id.us++;
  // The flag claims the lamp's one user, so no real user is left and the main pass skips it,
  // though it shares the action that moves the first lamp.
  fake->id.flag |= ID_FLAG_FAKEUSER; /* one user, the fake one */
  QKE_animsys_eval_main(bmain(), 3.0f);
  EXPECT_FLOAT_EQ(values(la).energy, 3.0f);
  EXPECT_FLOAT_EQ(values(fake).energy, 0.0f);

  /* Objects run only when their record asks. */
  StructRNA *object_type = RNA_def_struct(&QUORVIX_RNA, "Object", "ID");
  auto *energy = reinterpret_cast<FloatPropertyRNA *>(def_prop(object_type, "energy", PROP_FLOAT));
  energy->get = test_energy_get;
  energy->set = test_energy_set;
  ID *ob = QKE_id_create_in_list(&bmain()->objects, ID_OB, "Ob");
  AnimData *oadt = QKE_animdata_ensure(ob);
  oadt->action = la->adt->action;
  la->adt->action->id.us++;
  QKE_animsys_eval_main(bmain(), 4.0f);
  EXPECT_FLOAT_EQ(test_lamp_values()[ob].energy, 0.0f);
  // Without this bit the object kept 0 in the pass above; with it the same curve gives 4 at time
  // 4.
  oadt->recalc = ADT_RECALC_ANIM;
  QKE_animsys_eval_main(bmain(), 4.0f);
  EXPECT_FLOAT_EQ(test_lamp_values()[ob].energy, 4.0f);
}

TEST_F(AnimSysTest, MainPassWithoutActionsOrCurvesDoesNothing)
{
  AnimData *adt = QKE_animdata_ensure(&la->id);
  FCurve *fcu = make_fcurve("energy", 0, {{0, 5}});
  // The curve sits among the drivers and the database holds no action. The pass stops at that
  // point, so this record is not evaluated and energy stays 0.
  QVI_list_push_back(&adt->drivers, fcu);
  QKE_globals.flags |= QKE_GFLAG_DEBUG;
  testing::internal::CaptureStdout();
  QKE_animsys_eval_main(bmain(), 1.0f);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Evaluate all animation - 1.000000 \n"
            "\tNo Actions, so no animation needs to be evaluated...\n");
  EXPECT_FLOAT_EQ(values(la).energy, 0.0f);
}

TEST_F(AnimSysTest, AnimDataLifeCycle)
{
  EXPECT_EQ(QKE_animdata_of_id(&la->id), nullptr);
  AnimData *adt = QKE_animdata_ensure(&la->id);
  EXPECT_FLOAT_EQ(adt->act_influence, 1.0f);
  EXPECT_EQ(QKE_animdata_ensure(&la->id), adt);
  ID *text = QKE_id_create_in_list(&bmain()->texts, ID_TX, "Text");
  EXPECT_EQ(QKE_animdata_ensure(text), nullptr);
  EXPECT_EQ(QKE_animdata_copy_between_ids(text, &la->id), 0);

  bAction *act = give_action({make_fcurve("energy", 0, {{1, 1}})});
  Lamp *other = add_lamp("Other");
  // The copy gets its own action, so the source's count stays at 3. Releasing the animation data
  // then takes off one user and leaves the action in place with 2.
  EXPECT_EQ(QKE_animdata_copy_between_ids(&other->id, &la->id), 1);
  ASSERT_NE(other->adt, nullptr);
  EXPECT_NE(other->adt->action, act) << "the action is duplicated";
  EXPECT_EQ(act->id.us, 3);
  QKE_animdata_release(&la->id);
  EXPECT_EQ(la->adt, nullptr);
  EXPECT_EQ(act->id.us, 2);
}

TEST_F(AnimSysTest, RenamePathsFollowsTheKeyAfterThePrefix)
{
  AnimData *adt = QKE_animdata_ensure(&la->id);
  Object *rig = reinterpret_cast<Object *>(QKE_id_create_in_list(&bmain()->objects, ID_OB, "R"));
  // The match covers the quotes and brackets around the key, so renaming Arm must not catch
  // Arm.001, which only begins alike.
  bAction *act = give_action({make_fcurve("pose.bones[\"Arm\"].location", 0, {}),
                              make_fcurve("pose.bones[\"Arm.001\"].location", 0, {})});
  FCurve *drv = make_fcurve("energy", 0, {});
  drv->driver = MEM_calloc_struct<ChannelDriver>("ChannelDriver");
  DriverVar *dvar = QKE_driver_append_variable(drv->driver);
  QKE_driver_variable_set_type(dvar, 3);
  dvar->targets[0].id = &rig->id;
  // This target names its bone in a field, not in a path, so the rename has to reach that field
  // too.
  QVI_str_copy_bounded(dvar->targets[0].pchan_name, "Arm", 32);
  QVI_list_push_back(&adt->drivers, drv);
  QKE_animdata_rename_paths(&la->id, adt, "pose.bones", "Arm", "Hand", 0, 0, 0);
  EXPECT_STREQ(static_cast<FCurve *>(act->curves.first)->rna_path,
               "pose.bones[\"Hand\"].location");
  EXPECT_STREQ(static_cast<FCurve *>(act->curves.last)->rna_path,
               "pose.bones[\"Arm.001\"].location");
  EXPECT_STREQ(dvar->targets[0].pchan_name, "Hand");
}

// With the last argument at 1, a path changes only if the old one no longer resolves and the new
// one does. Three calls go through the cases: Old still exists, Nowhere does not, and Here does
// once it is added.
TEST_F(AnimSysTest, RenamePathsWithVerify)
{
  /* ID properties stand in for named items: ["Old"] resolves while the lamp has one. */
  IDProperty *group = IDP_id_properties_get(&la->id, 1);
  IDPropertyTemplate tmpl = {};
  tmpl.f = 1.0f;
  IDP_group_add(group, IDP_create(IDP_FLOAT, tmpl, "Old"));
  bAction *act = give_action({make_fcurve("[\"Old\"]", 0, {}), make_fcurve("[\"Gone\"]", 0, {})});
  QKE_animdata_rename_paths(&la->id, la->adt, "", "Old", "New", 0, 0, 1);
  EXPECT_STREQ(static_cast<FCurve *>(act->curves.first)->rna_path, "[\"Old\"]")
      << "still resolves: left";
  QKE_animdata_rename_paths(&la->id, la->adt, "", "Gone", "Nowhere", 0, 0, 1);
  EXPECT_STREQ(static_cast<FCurve *>(act->curves.last)->rna_path, "[\"Gone\"]")
      << "the new path does not resolve either: kept";
  IDP_group_add(group, IDP_create(IDP_FLOAT, tmpl, "Here"));
  QKE_animdata_rename_paths(&la->id, la->adt, "", "Gone", "Here", 0, 0, 1);
  EXPECT_STREQ(static_cast<FCurve *>(act->curves.last)->rna_path, "[\"Here\"]");
  QKE_animdata_rename_paths(&la->id, la->adt, "", nullptr, nullptr, 2, 5, 0);
}

TEST_F(AnimSysTest, KeyingSetPaths)
{
  ListBase sets = {nullptr, nullptr};
  // A null name falls back to KeyingSet, so the second set, asking for that same name, gets the
  // suffix .001.
  KeyingSet *ks = QKE_keyingset_create(&sets, nullptr, KEYINGSET_ABSOLUTE, 0);
  KeyingSet *ks2 = QKE_keyingset_create(&sets, "KeyingSet", 0, 0);
  EXPECT_STREQ(ks->name, "KeyingSet");
  EXPECT_STREQ(ks2->name, "KeyingSet.001");
  KS_Path *ksp = QKE_keyingset_append_path(ks, &la->id, "G1", "location", 1, 0, KSP_GROUP_NAMED);
  ASSERT_NE(ksp, nullptr);
  EXPECT_EQ(ksp->idtype, ID_LA);
  QKE_globals.flags |= QKE_GFLAG_DEBUG;
  testing::internal::CaptureStdout();
  // The ID, path and index match the entry above, which makes this a duplicate even though group
  // G2 is new. Index 2 further down is accepted as a different entry.
  EXPECT_EQ(QKE_keyingset_append_path(ks, &la->id, "G2", "location", 1, 0, KSP_GROUP_NONE),
            nullptr);
  EXPECT_EQ(QKE_keyingset_append_path(ks, nullptr, "G", "location", 1, 0, 0), nullptr);
  EXPECT_EQ(QKE_keyingset_append_path(nullptr, &la->id, "G", "location", 1, 0, 0), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "ERROR: destination already exists in Keying Set \n"
            "ERROR: No ID provided for Keying Set Path. \n"
            "ERROR: no Keying Set and/or RNA Path to add path with \n");
  EXPECT_NE(QKE_keyingset_append_path(ks, &la->id, "G1", "location", 2, 0, 0), nullptr);

  ListBase copy = {nullptr, nullptr};
  QKE_keyingsets_duplicate(&copy, &sets);
  KS_Path *cksp = static_cast<KS_Path *>(static_cast<KeyingSet *>(copy.first)->paths.first);
  EXPECT_NE(cksp, ksp);
  EXPECT_NE(cksp->rna_path, ksp->rna_path);
  QKE_keyingset_remove_path(ks, ksp);
  EXPECT_EQ(QVI_list_count(&ks->paths), 1);
  QKE_keyingsets_release(&copy);
  QKE_keyingsets_release(&sets);
  EXPECT_EQ(sets.first, nullptr);
}

TEST_F(AnimSysTest, CurveOfAPropertyLooksInTheActionThenTheDrivers)
{
  PropertyRNA *energy = RNA_struct_lookup_property(&ptr, "energy");
  PropertyRNA *location = RNA_struct_lookup_property(&ptr, "location");
  bAction *found_action = nullptr;
  int driven = -1;
  EXPECT_EQ(QKE_fcurve_of_property(&ptr, energy, 0, &found_action, &driven), nullptr)
      << "no animation data";
  bAction *act = give_action({make_fcurve("location", 2, {})});
  FCurve *drv = make_fcurve("energy", 0, {});
  QVI_list_push_back(&la->adt->drivers, drv);
  // The action is searched first, then the drivers: energy has no curve in the action, so drv is
  // found and driven becomes 1.
  EXPECT_EQ(QKE_fcurve_of_property(&ptr, location, 2, &found_action, &driven), act->curves.first);
  EXPECT_EQ(found_action, act);
  EXPECT_EQ(driven, 0);
  EXPECT_EQ(QKE_fcurve_of_property(&ptr, energy, 0, &found_action, &driven), drv);
  EXPECT_EQ(found_action, act) << "the action is reported even for a driver";
  EXPECT_EQ(driven, 1);
  PropertyRNA *frozen = RNA_struct_lookup_property(&ptr, "frozen");
  // Both outputs may be null when the caller does not want them; frozen has no curve in either
  // place, so the result is null.
  EXPECT_EQ(QKE_fcurve_of_property(&ptr, frozen, 0, nullptr, nullptr), nullptr);
}
