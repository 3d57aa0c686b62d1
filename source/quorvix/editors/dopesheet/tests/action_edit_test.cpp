/* The dopesheet's key operators run in a dopesheet area over the scene's animation. */
#include "ED_dopesheet.h"
#include "ED_keyframes_edit.h"
#include "ED_keyframes_general.h"
#include "ED_anim_channels.h"
#include "dopesheet_fixture.h"

#include "QKE_action.h"
#include "QKE_global.h"
#include "QKE_main.h"
#include "WM_keymap_api.h"
#include "action_types.h"
#include "id_types.h"
#include "windowmanager_types.h"
#include "bone_types.h"

#include "QKE_report.h"
#include "RNA_access.h"

#include "curve_types.h"
#include "fcurve_types.h"
#include "scene_types.h"
#include "screen_types.h"
#include "space_editors_types.h"
#include "space_types.h"

#include <gtest/gtest.h>

#include <string>

TEST_F(DopesheetOps, PreviewRangeFromKeysOrTheScene)
{
  scene->r.sfra = 3;
  scene->r.efra = 77;
  // The action has no curves yet, which is what makes the operator fall back on 3 to 77.
  EXPECT_EQ(run("ACTION_OT_previewrange_set"), OPERATOR_FINISHED);
  EXPECT_EQ(scene->r.psfra, 3) << "no channels: the scene's range";
  EXPECT_EQ(scene->r.pefra, 77);
  EXPECT_TRUE(scene->r.flag & R_PREVIEWRANGE);

  // The keys lie off whole frames to show the rounding: 10.4 becomes 10 and 20.6 becomes 21, where
  // plain truncation would give 20.
  FCurve *fcu = curve(act, nullptr, "location", 0, {{10.4f, 0}, {20.6f, 1}});
  fcu->flag |= FCURVE_SELECTED;
  run("ACTION_OT_previewrange_set");
  EXPECT_EQ(scene->r.psfra, 10);
  EXPECT_EQ(scene->r.pefra, 21);
}

TEST_F(DopesheetOps, FrameJumpRoundsTheAverageHalfUp)
{
  // The average is (10 + 13) / 2 = 11.5, which must end as 12. The current frame starts at 1, so
  // an operator that did nothing would fail.
  curve(act, nullptr, "location", 0, {{10, 0}, {13, 1}});
  scene->r.cfra = 1;
  EXPECT_EQ(run("ACTION_OT_frame_jump"), OPERATOR_FINISHED);
  EXPECT_EQ(scene->r.cfra, 12);
}

TEST_F(DopesheetOps, DeletingEveryKeyKeepsOnlyGeneratedCurves)
{
  FCurve *plain = curve(act, nullptr, "location", 0, {{1, 0}, {2, 1}});
  FCurve *generated = curve(act, nullptr, "location", 1, {{1, 0}});
  // A generator modifier gives the curve values without any keys, so the curve still has a use
  // once its last key is deleted.
  QKE_fmodifier_append(&generated->modifiers, FMODIFIER_TYPE_GENERATOR);
  EXPECT_EQ(run("ACTION_OT_delete"), OPERATOR_FINISHED);
  // The count is asserted before the list is read. From here on plain is no longer in the action,
  // so only generated is looked into.
  ASSERT_EQ(QVI_list_count(&act->curves), 1);
  EXPECT_EQ(act->curves.first, generated);
  EXPECT_EQ(generated->totvert, 0);
  (void)plain;
}

TEST_F(DopesheetOps, MirrorByMarkerNeedsASelectedMarker)
{
  FCurve *fcu = curve(act, nullptr, "location", 0, {{4, 0}});
  TimeMarker *marker = MEM_calloc_struct<TimeMarker>("TimeMarker");
  marker->frame = 10;
  QVI_list_push_back(&scene->markers, marker);
  // Without a selected marker there is no mirror line: the operator still reports that it
  // finished, but the key stays at 4.
  EXPECT_EQ(run("ACTION_OT_mirror", MIRROR_KEYS_MARKER), OPERATOR_FINISHED);
  EXPECT_FLOAT_EQ(fcu->bezt[0].vec[1][0], 4.0f);
  // Bit 1 selects the marker. The key is then mirrored about frame 10: 2 * 10 - 4 = 16.
  marker->flag = 1;
  run("ACTION_OT_mirror", MIRROR_KEYS_MARKER);
  EXPECT_FLOAT_EQ(fcu->bezt[0].vec[1][0], 16.0f);
}

TEST_F(DopesheetOps, AutoClampedOnlyTouchesCurvesWithSelectedKeys)
{
  FCurve *untouched = curve(act, nullptr, "location", 0, {{1, 0}, {5, 1}});
  FCurve *picked = curve(act, nullptr, "location", 1, {{1, 0}, {5, 1}});
  // Only picked keeps selected keys, so each change of handle type below must reach it and pass
  // untouched by.
  select_all(untouched, false);
  run("ACTION_OT_handle_type", 4);
  EXPECT_EQ(untouched->flag & FCURVE_AUTO_HANDLES, 0);
  EXPECT_TRUE(picked->flag & FCURVE_AUTO_HANDLES);
  // The flag is set by hand so that the next run has something to clear. Plain auto handles take
  // the flag off picked, but must leave it here.
  untouched->flag |= FCURVE_AUTO_HANDLES;
  run("ACTION_OT_handle_type", HD_AUTO);
  EXPECT_TRUE(untouched->flag & FCURVE_AUTO_HANDLES) << "still no selected keys";
  EXPECT_EQ(picked->flag & FCURVE_AUTO_HANDLES, 0);
}

TEST_F(DopesheetOps, CopyAndPasteReportWhatIsMissing)
{
  FCurve *fcu = curve(act, nullptr, "location", 0, {{10, 1}, {20, 2}});
  // The paste comes before this test has copied anything, as it needs an empty buffer to give its
  // report.
  EXPECT_EQ(run("ACTION_OT_paste"), OPERATOR_CANCELLED);
  EXPECT_EQ(last_report(), "No keyframes to paste");
  select_all(fcu, false);
  EXPECT_EQ(run("ACTION_OT_copy"), OPERATOR_CANCELLED);
  EXPECT_EQ(last_report(), "No keyframes copied to keyframes copy/paste buffer");

  select_all(fcu, true);
  ASSERT_EQ(run("ACTION_OT_copy"), OPERATOR_FINISHED);
  // The target curve starts without keys and is marked selected, so the count of 2 below comes
  // from the paste alone.
  FCurve *other = curve(act, nullptr, "location", 1);
  other->flag |= FCURVE_SELECTED;
  // Pasted keys keep their spacing and the earliest lands on the current frame. The shift is 50 -
  // 10 = 40, so 10 and 20 become 50 and 60.
  scene->r.cfra = 50;
  ASSERT_EQ(run("ACTION_OT_paste"), OPERATOR_FINISHED);
  ASSERT_EQ(other->totvert, 2);
  EXPECT_FLOAT_EQ(other->bezt[0].vec[1][0], 50.0f);
  EXPECT_FLOAT_EQ(other->bezt[1].vec[1][0], 60.0f);
}

TEST_F(DopesheetOps, CleanSampleAndTypes)
{
  // The three keys share the value 0, so the later ones add nothing to the curve and cleaning
  // leaves one.
  FCurve *fcu = curve(act, nullptr, "location", 0, {{1, 0}, {4, 0}, {8, 0}});
  fcu->flag |= FCURVE_SELECTED;
  run("ACTION_OT_clean");
  EXPECT_EQ(fcu->totvert, 1) << "flat keys go";
  // Sampling puts a key on every whole frame between the selected ones: 1 to 4 gains 2 and 3, four
  // keys in all.
  FCurve *sampled = curve(act, nullptr, "scale", 0, {{1, 0}, {4, 3}});
  run("ACTION_OT_sample");
  EXPECT_EQ(sampled->totvert, 4);
  run("ACTION_OT_extrapolation_type", 1);
  EXPECT_EQ(sampled->extend, 1);
  run("ACTION_OT_keyframe_type", BEZT_KEYTYPE_EXTREME);
  // The key's type is stored in the field named hide, so that is the one to read after a type
  // change.
  EXPECT_EQ(sampled->bezt[0].hide, BEZT_KEYTYPE_EXTREME);
  run("ACTION_OT_interpolation_type", BEZT_IPO_CONST);
  EXPECT_EQ(sampled->bezt[0].ipo, BEZT_IPO_CONST);

  /* Grease-pencil mode has no context data yet: nothing runs. */
  saction.mode = 2;
  EXPECT_EQ(run("ACTION_OT_clean"), OPERATOR_CANCELLED);
  EXPECT_EQ(run("ACTION_OT_keyframe_insert"), OPERATOR_CANCELLED);
}

TEST_F(DopesheetOps, InsertKeysTheCurvesAtTheCurrentFrame)
{
  FCurve *fcu = curve(act, nullptr, "location", 0, {{1, 0}});
  // The inserted value is read from the object through the curve's path and index: location 0 is
  // loc[0]. The value 2.5 differs from the existing key's 0, so a copied key would not pass.
  ob->loc[0] = 2.5f;
  scene->r.cfra = 9;
  EXPECT_EQ(run("ACTION_OT_keyframe_insert", 1), OPERATOR_FINISHED);
  // The new key is sorted in by frame: 9 comes after 1, so it is found at index 1.
  ASSERT_EQ(fcu->totvert, 2);
  EXPECT_FLOAT_EQ(fcu->bezt[1].vec[1][0], 9.0f);
  EXPECT_FLOAT_EQ(fcu->bezt[1].vec[1][1], 2.5f);
}

TEST_F(DopesheetOps, RefreshTakesBoneSelectionIntoGroupsAndCurves)
{
  ob->pose = MEM_calloc_struct<bPose>("pose");
  // The bones are plain stack objects that the pose channels only point to. They must outlive the
  // sync, and the pointers are reset before the test ends.
  Bone picked = {}, other = {};
  picked.flag = 0x1;
  QKE_pose_channel_verify(ob->pose, "Arm")->bone = &picked;
  QKE_pose_channel_verify(ob->pose, "Leg")->bone = &other;
  // Each curve is tied to a bone by the name quoted in its path. Arm and Leg also get an action
  // group of that name, while Gone has no pose channel at all.
  FCurve *arm = curve(act, "Arm", "pose.bones[\"Arm\"].location", 0, {{1, 0}});
  FCurve *leg = curve(act, "Leg", "pose.bones[\"Leg\"].location", 0, {{1, 0}});
  FCurve *gone = curve(act, nullptr, "pose.bones[\"Gone\"].location", 0, {{1, 0}});
  // The starting flags are the reverse of the bones' state: Leg's curve and group are selected
  // although its bone is not, and Arm is the other way round. The sync therefore has to set flags
  // as well as clear them.
  leg->flag |= FCURVE_SELECTED;
  gone->flag |= FCURVE_SELECTED;
  leg->grp->flag |= AGRP_SELECTED;
  ANIM_sync_channels_to_data(C);
  EXPECT_TRUE(arm->grp->flag & AGRP_SELECTED);
  EXPECT_TRUE(arm->flag & FCURVE_SELECTED);
  EXPECT_EQ(leg->grp->flag & AGRP_SELECTED, 0);
  EXPECT_EQ(leg->flag & FCURVE_SELECTED, 0);
  EXPECT_TRUE(gone->flag & FCURVE_SELECTED) << "a missing bone changes nothing";
  for (auto *pchan = static_cast<bPoseChannel *>(ob->pose->chanbase.first); pchan;
       pchan = pchan->next) {
    pchan->bone = nullptr; /* the bones live on the stack */
  }
}

TEST_F(DopesheetOps, NewActionWithoutATemplateKeepsItsOwnUser)
{
  Main *main = QKE_globals.main;
  // Counting first makes the test independent of the actions the fixture has already put into
  // main.
  const int before = QVI_list_count(&main->actions);
  wmOperatorType *ot = WM_operatortype_lookup_silent("ACTION_OT_new");
  ASSERT_NE(ot, nullptr);
  EXPECT_EQ(ot->on_poll, nullptr) << "runs in any editor";
  EXPECT_EQ(run("ACTION_OT_new"), OPERATOR_FINISHED);
  ASSERT_EQ(QVI_list_count(&main->actions), before + 1);
  // This local hides the fixture's act for the rest of the test, so the checks below concern the
  // new action.
  auto *act = static_cast<bAction *>(main->actions.last);
  // The first two characters of an ID name are its type code and are skipped. The rfind from
  // position 0 is a prefix test, so a numbered name such as "Action.001" passes too.
  EXPECT_EQ(std::string(act->id.name + 2).rfind("Action", 0), 0u) << act->id.name;
  EXPECT_TRUE(act->id.flag & ID_FLAG_FAKEUSER);
  EXPECT_EQ(act->id.us, 2) << "no template took its user";
}

TEST_F(DopesheetOps, KeymapBindsTheSelectionVariants)
{
  wmKeyConfig *keyconf = WM_keyconfig_create(&wm, "test");
  dopesheet_keymap(keyconf);
  // Asking for the same name, space and region returns the keymap filled just above. With other
  // values the loop would find no items.
  wmKeyMap *km = WM_keymap_ensure(keyconf, "Dopesheet", SPACE_ACTION, 0);
  int clicks = 0, check = 0, column_click = 0, extend_column = 0, between_markers = 0, invert = 0,
      axis_range = 0, transform = 0;
  for (auto *kmi = static_cast<wmKeyMapItem *>(km->items.first); kmi; kmi = kmi->next) {
    const std::string id = kmi->idname;
    // Each condition below is a bool added to a counter, so an item counts once for every variant
    // it fits.
    if (id == "ACTION_OT_clickselect") {
      clicks++;
      // A left_right of -1 leaves the side to be worked out from the mouse position when the
      // operator is invoked.
      check += kmi->ctrl && RNA_enum_get(kmi->ptr, "left_right") == -1;
      // The plain and the extending column click differ in shift and in extend. Both are tested,
      // so an item with the key but not the property is not counted.
      column_click += kmi->alt && !kmi->shift && RNA_boolean_get(kmi->ptr, "column") &&
                      !RNA_boolean_get(kmi->ptr, "extend");
      extend_column += kmi->alt && kmi->shift && RNA_boolean_get(kmi->ptr, "column") &&
                       RNA_boolean_get(kmi->ptr, "extend");
    }
    // The name is compared first, so the property is read only from operators that have it. The
    // same order matters in the lines below.
    between_markers += id == "ACTION_OT_select_column" && kmi->alt &&
                       RNA_enum_get(kmi->ptr, "mode") == 3;
    invert += id == "ACTION_OT_select_all_toggle" && kmi->ctrl &&
              RNA_boolean_get(kmi->ptr, "invert");
    axis_range += id == "ACTION_OT_select_border" && kmi->alt &&
                  RNA_boolean_get(kmi->ptr, "axis_range");
    transform += id == "TRANSFORM_OT_transform";
  }
  // Exact counts catch a binding that is added twice as well as one that is lost. The transform
  // items are only required to exist.
  EXPECT_EQ(clicks, 5);
  EXPECT_EQ(check, 1);
  EXPECT_EQ(column_click, 1);
  EXPECT_EQ(extend_column, 1);
  EXPECT_EQ(between_markers, 1);
  EXPECT_EQ(invert, 1);
  EXPECT_EQ(axis_range, 1);
  EXPECT_GT(transform, 0) << "the transform items for space 12";
  WM_keyconfig_delete(&wm, keyconf);
}
