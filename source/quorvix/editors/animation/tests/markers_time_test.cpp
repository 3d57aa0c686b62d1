/* Markers, the keyframe-editing loops and the shared time helpers: adding, picking, moving and
 * border-selecting markers, the frame tests, snapping, mirroring, select less, negative frames,
 * the preview range, time codes and the degrees display of rotation curves. */
#include "anim_fixture.h"
#include "anim_markers_intern.h"
#include "anim_ops_intern.h"
#include "ED_keyframes_edit.h"

#include "QKE_report.h"
#include "WM_keymap_api.h"

#include "rect_types.h"
#include "space_editors_types.h"
#include "space_types.h"
#include "scene_types.h"
#include "userdef_types.h"

#include <cmath>
#include <vector>

namespace
{

// Drives marker operators, marker helpers and the per-key callbacks of the curve loops against the
// fixture's scene and one local curve. marker() and keys() put the starting state in place
// directly; a test then runs an operator through exec(op(...)) or calls a helper, and reads back
// frames, flags and key positions. Markers are linked into the scene's list, while the key array
// of fcu is freed in TearDown. User preferences live in the global QKE_userdef, so a test sets the
// value it depends on before the call.
class MarkersTime : public AnimFixture
{
protected:
  // Links a zeroed marker without ed_marker_add, so it has no name, is not selected and may share
  // a frame with another.
  TimeMarker *marker(int frame)
  {
    TimeMarker *m = MEM_calloc_struct<TimeMarker>("TimeMarker");
    m->frame = frame;
    QVI_list_push_back(&scene->markers, m);
    return m;
  }
  FCurve fcu = {};
  // Inserts keys whose value equals their frame, then sets the selection of every key in the
  // curve, not just the new ones. The flags are written in a second loop, once insertion no longer
  // changes the array.
  void keys(std::initializer_list<float> frames, bool selected = true)
  {
    for (float f : frames) {
      ANIM_fcurve_key_insert(&fcu, f, f, KEYINS_FAST);
    }
    for (int i = 0; i < fcu.totvert; i++) {
      fcu.bezt[i].f1 = fcu.bezt[i].f2 = fcu.bezt[i].f3 = selected ? 1 : 0;
    }
  }
  void TearDown() override
  {
    // Tests that never call keys() leave this null.
    if (fcu.bezt) {
      MEM_free_block(fcu.bezt);
    }
    AnimFixture::TearDown();
  }
};

TEST_F(MarkersTime, AddingOnAMarkedFrameDoesNothing)
{
  scene->r.cfra = 7;
  EXPECT_EQ(exec(op("MARKER_OT_add")), OPERATOR_FINISHED);
  ASSERT_EQ(QVI_list_count(&scene->markers), 1);
  TimeMarker *m = static_cast<TimeMarker *>(scene->markers.first);
  // The name is made from the frame padded to two digits: 7 gives F_07.
  EXPECT_STREQ(m->name, "F_07");
  EXPECT_EQ(m->flag, MARKER_SELECT);
  // Null tells the caller that the frame already has a marker and none was made.
  EXPECT_EQ(ed_marker_add(scene, 7), nullptr);
  EXPECT_EQ(QVI_list_count(&scene->markers), 1);
}

/* Between markers at 10 and 20, 14.9 and 15.0 pick 10 (the first of equals), 15.1 picks 20. */
TEST_F(MarkersTime, ClicksPickTheNearestMarker)
{
  TimeMarker *ten = marker(10);
  TimeMarker *twenty = marker(20);
  for (auto [x, want] : {std::pair{14.9f, ten}, {15.0f, ten}, {15.1f, twenty}}) {
    ed_marker_select_at(scene, x, false, false);
    EXPECT_EQ(ten->flag & MARKER_SELECT, want == ten ? MARKER_SELECT : 0) << x;
    EXPECT_EQ(twenty->flag & MARKER_SELECT, want == twenty ? MARKER_SELECT : 0) << x;
  }
  // The loop's last click left 20 selected. 11.0 is nearest to 10, and with the third argument
  // true the selection of 20 is kept.
  ed_marker_select_at(scene, 11.0f, true, false);
  EXPECT_TRUE(ten->flag & MARKER_SELECT);
  EXPECT_TRUE(twenty->flag & MARKER_SELECT);
  // Without a marker list the frame itself is rounded: 4.6 gives 5.
  EXPECT_EQ(ED_markers_find_nearest_frame(nullptr, 4.6f), 5.0f);
}

/* A 4.6-frame drag moves by whole frames: 4; border 10..20 selects 20 but not 10. */
TEST_F(MarkersTime, MovesTruncateAndBordersExcludeTheirStart)
{
  TimeMarker *a = marker(10);
  TimeMarker *b = marker(20);
  a->flag = b->flag = MARKER_SELECT;
  // Starting frames in the order of the markers; the offset of 4 turns them into 14 and 24.
  const int old[] = {10, 20};
  /* Plain drags do not snap; ctrl snaps to frames (seconds in a timeline). */
  EXPECT_EQ(ed_marker_move_offset(4.6f, false, false, false, 25.0f, false), 4);
  EXPECT_EQ(ed_marker_move_offset(4.6f, false, true, false, 25.0f, false), 5);
  EXPECT_EQ(ed_marker_move_offset(4.6f, false, false, false, 25.0f, true), 5);
  // Snapping to seconds at 25 frames per second: 13 / 25 = 0.52 rounds to one second, which is 25
  // frames.
  EXPECT_EQ(ed_marker_move_offset(13.0f, false, true, true, 25.0f, false), 25);
  // Truncation goes towards zero, so -4.6 gives -4 and not -5. The seconds argument has no effect
  // while snapping is off.
  EXPECT_EQ(ed_marker_move_offset(-4.6f, false, false, true, 25.0f, false), -4);
  ed_marker_move_apply(&scene->markers, old, ed_marker_move_offset(4.6f, false, false, false,
                                                                   25.0f, false));
  EXPECT_EQ(a->frame, 14);
  EXPECT_EQ(b->frame, 24);

  a->frame = 10;
  b->frame = 20;
  // Both flags are cleared so that any selection seen below comes from the border.
  a->flag = b->flag = 0;
  ed_marker_border_apply(&scene->markers, 10.0f, 20.0f, true);
  EXPECT_EQ(a->flag, 0);
  EXPECT_EQ(b->flag, MARKER_SELECT);

  /* The duplicate is selected at the source's frame, the source deselected. */
  wmOperator *dup = op("MARKER_OT_duplicate");
  EXPECT_EQ(exec(dup), OPERATOR_FINISHED);
  // Only b was selected by the border, so one copy is made: 2 + 1 = 3.
  ASSERT_EQ(QVI_list_count(&scene->markers), 3);
  // The copy is expected at the head of the list, ahead of its source.
  TimeMarker *head = static_cast<TimeMarker *>(scene->markers.first);
  EXPECT_EQ(head->frame, 20);
  EXPECT_EQ(head->flag, MARKER_SELECT);
  EXPECT_EQ(b->flag, 0);
}

/* The border operator ends finished when its rectangle reaches the marker row and cancelled
 * when it lies above or below it; neither result may read as still running. */
TEST_F(MarkersTime, BorderSelectEndsFinishedOrCancelled)
{
  const struct {
    const char *name;
    // ymin and ymax place the rectangle against the marker row. Mode 3 selects and mode 4
    // deselects; result and flag are what the operator and the marker must show afterwards.
    int ymin, ymax, mode, result, flag;
  } cases[] = {
      {"select", 0, 10, 3, OPERATOR_FINISHED, MARKER_SELECT},
      {"deselect", 0, 10, 4, OPERATOR_FINISHED, 0},
      {"above the row", 31, 40, 3, OPERATOR_CANCELLED, 0},
      {"below the row", -20, -1, 3, OPERATOR_CANCELLED, 0},
  };
  TimeMarker *m = marker(5);
  for (const auto &row : cases) {
    SCOPED_TRACE(row.name);
    // The marker starts in the state opposite to what the finishing rows expect, so those rows
    // prove a change; the cancelled rows prove that it stays unselected.
    m->flag = row.mode == 4 ? MARKER_SELECT : 0;
    wmOperator *o = op("MARKER_OT_select_border");
    // The horizontal span is the same in each row and takes in the marker, so only the vertical
    // range tells the cancelled rows from the first.
    RNA_int_set(o->ptr, "xmin", 0);
    RNA_int_set(o->ptr, "xmax", 10);
    RNA_int_set(o->ptr, "ymin", row.ymin);
    RNA_int_set(o->ptr, "ymax", row.ymax);
    RNA_int_set(o->ptr, "gesture_mode", row.mode);
    EXPECT_EQ(exec(o), row.result);
    EXPECT_EQ(m->flag, row.flag);
  }
}

TEST_F(MarkersTime, LinkingIntoTheSameSceneIsRefused)
{
  marker(3)->flag = MARKER_SELECT;
  CTX_set_main(C, QKE_globals.main);
  wmOperator *o = op("MARKER_OT_make_links_scene");
  // The scene property has not been set yet, and the operator ends up on the current scene,
  // refusing with a report.
  EXPECT_EQ(exec(o), OPERATOR_CANCELLED);
  ASSERT_NE(reports.list.first, nullptr);
  EXPECT_STREQ(static_cast<Report *>(reports.list.first)->message,
               "Can't link objects into the same scene");
  Scene *other = QKE_scene_add("Other");
  // The enum value is the scene's position in main's list, so it is looked up after the new scene
  // has been added.
  RNA_enum_set(o->ptr, "scene", QVI_list_index_of(&QKE_globals.main->scenes, other));
  EXPECT_EQ(exec(o), OPERATOR_FINISHED);
  ASSERT_EQ(QVI_list_count(&other->markers), 1);
  EXPECT_EQ(static_cast<TimeMarker *>(other->markers.first)->frame, 3);
}

TEST_F(MarkersTime, FrameTestsAreStrict)
{
  keys({10.0f, 20.0f});
  KeyframeEditState ked = {};
  KeyframeEditFunc frame = ANIM_keyframe_test_get(KEYTEST_FRAME);
  ked.f1 = 10.0f;
  EXPECT_EQ(frame(&ked, &fcu.bezt[0]), KEYFRAME_OK_KEY);
  fcu.bezt[0].vec[1][0] = 10.000001f; /* one single-precision step above */
  ked.f1 = 10.0f;
  // Neighbouring floats near 10 are about 9.5e-7 apart, and even that distance must not count as
  // the same frame.
  EXPECT_EQ(frame(&ked, &fcu.bezt[0]), 0);
  fcu.bezt[0].vec[1][0] = 10.0f;

  KeyframeEditFunc range = ANIM_keyframe_test_get(KEYTEST_FRAME_RANGE);
  ked.f1 = 10.0f;
  ked.f2 = 20.0f;
  // Both ends of the range are exclusive: with 10 to 20 neither the key on 10 nor the one on 20
  // passes, and lowering the start to 9 lets the first one in.
  EXPECT_EQ(range(&ked, &fcu.bezt[0]), 0);
  EXPECT_EQ(range(&ked, &fcu.bezt[1]), 0);
  ked.f1 = 9.0f;
  EXPECT_EQ(range(&ked, &fcu.bezt[0]), KEYFRAME_OK_KEY);
}

// Compares the callback that tests a key against a whole list of frames with the single-frame test
// run once per listed frame. The single-frame test is the reference, so the rows carry no expected
// values.
TEST_F(MarkersTime, KeysTestedOnManyFramesAtOnceMatchOneFrameAtATime)
{
  const float nan = std::nanf("");
  const float inf = INFINITY;
  // The rows cover cases where a search over prepared frames could part from plain comparison:
  // distances close to the match threshold, unsorted and repeated frames, NaN and infinities, and
  // an empty list. At 1e7 neighbouring floats are a whole frame apart, so only an exact hit is
  // possible there.
  struct Row {
    const char *name;
    std::vector<float> frames;
    std::vector<float> keys; /* frame of the key; its handles sit a fraction beside it */
  } rows[] = {
      {"one step above", {10}, {10, std::nextafter(10.0f, 11.0f), std::nextafter(10.0f, 9.0f)}},
      {"around zero", {1.15e-7f, 0.0f}, {0.0f, -0.0f, 1e-7f, 1.2e-7f, -1.1e-7f, 2.4e-7f, 2.2e-7f}},
      {"unsorted with repeats", {3, 1, 2, 2, 3}, {1, 1.5f, 2, 3, 4, 0}},
      {"not numbers", {nan, inf, 5, -inf}, {inf, 5, nan, -inf, 6}},
      {"steps wider than the threshold", {1e7f}, {1e7f, 1e7f + 1.0f, 1e7f - 1.0f}},
      {"nothing listed", {}, {1, 0}},
  };
  KeyframeEditFunc one_frame = ANIM_keyframe_test_get(KEYTEST_FRAME);
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    ListBase list = {};
    for (float f : row.frames) {
      auto *ce = MEM_calloc_struct<cfraElem>("cfraElem");
      ce->cfra = f;
      QVI_list_push_back(&list, ce);
    }
    FrameColumns columns = {};
    columns.list = &list;
    // Prepares the listed frames for the callback, so it has to run after the list is filled and
    // before any key is tested.
    ANIM_frame_columns_map(&columns, nullptr);
    // Runs every key twice, first on the key alone and then with its handles included.
    for (short iter_flags : {short(0), short(KEYFRAME_ITER_INCL_HANDLES)}) {
      for (float key : row.keys) {
        BezTriple bezt = {};
        // Near zero this handle lies apart from its key, but at 10 the subtraction rounds away and
        // both hold the same frame, so handles are tried on as well as beside a match.
        bezt.vec[0][0] = key - 1e-7f;
        bezt.vec[1][0] = key;
        bezt.vec[2][0] = std::nextafter(key, inf);
        KeyframeEditState many = {};
        many.data = &columns;
        many.iter_flags = iter_flags;
        short expected = 0;
        for (float f : row.frames) {
          KeyframeEditState one = {};
          one.f1 = f;
          one.iter_flags = iter_flags;
          // The result bits are joined over all frames, since key and handles may each match a
          // different one.
          expected |= one_frame(&one, &bezt);
        }
        EXPECT_EQ(keyframe_ok_on_frames_cb(&many, &bezt), expected)
            << "key " << key << " handles " << iter_flags;
      }
    }
    // The prepared columns point at list, so they are released before its elements.
    ANIM_frame_columns_free(&columns);
    QVI_list_free_links(&list);
  }
}

TEST_F(MarkersTime, SnapMirrorAndSelectLess)
{
  scene->r.frs_sec = 24;
  scene->r.frs_sec_base = 1.0f;
  keys({35.0f, 37.0f});
  KeyframeEditState ked = {};
  // The seconds snap needs the scene for its frame rate.
  ked.scene = scene;
  ANIM_fcurve_keyframes_loop(&ked, &fcu, nullptr, ANIM_keyframe_snap_get(SNAP_KEYS_NEAREST_SECOND),
                             nullptr);
  // At 24 frames per second 35 is 1.46 seconds and goes to 24, while 37 is 1.54 seconds and goes
  // to 48.
  EXPECT_FLOAT_EQ(fcu.bezt[0].vec[1][0], 24.0f);
  EXPECT_FLOAT_EQ(fcu.bezt[1].vec[1][0], 48.0f);

  fcu.bezt[0].vec[1][0] = 12.0f;
  // Remembered because this mirror callback moves only the key, from 12 to -12 across frame 0, and
  // must leave both handles where they are.
  const float h0 = fcu.bezt[0].vec[0][0], h2 = fcu.bezt[0].vec[2][0];
  ANIM_keyframe_mirror_get(MIRROR_KEYS_YAXIS)(&ked, &fcu.bezt[0]);
  EXPECT_FLOAT_EQ(fcu.bezt[0].vec[1][0], -12.0f);
  EXPECT_FLOAT_EQ(fcu.bezt[0].vec[0][0], h0);
  EXPECT_FLOAT_EQ(fcu.bezt[0].vec[2][0], h2);
  MEM_free_block(fcu.bezt);
  // Clears the pointer and the count together; otherwise keys() would insert into freed memory and
  // TearDown would free it again.
  fcu = {};

  /* Select less on three selected keys at the curve's start keeps the middle one. */
  keys({1.0f, 2.0f, 3.0f, 4.0f});
  fcu.bezt[3].f1 = fcu.bezt[3].f2 = fcu.bezt[3].f3 = 0;
  // One entry per key, filled by the first loop below and read by the second.
  std::vector<char> map(size_t(fcu.totvert), 0);
  ked = {};
  ked.data = map.data();
  // This pass only records the outcome. Changing the flags here would make a later key see its
  // neighbour's new state instead of the old one.
  ANIM_fcurve_keyframes_loop(&ked, &fcu, nullptr, ANIM_keyframe_select_map_get(1), nullptr);
  ANIM_fcurve_keyframes_loop(&ked, &fcu, nullptr, keyframe_select_map_apply_cb, nullptr);
  // Key 1 has no left neighbour and key 3 has the unselected key 4 beside it, so both drop out;
  // key 2 has selected keys on both sides.
  EXPECT_EQ(fcu.bezt[0].f2, 0);
  EXPECT_EQ(fcu.bezt[1].f2, 1);
  EXPECT_EQ(fcu.bezt[2].f2, 0);
  EXPECT_EQ(fcu.bezt[3].f2, 0);
}

/* Auto handles on a key with only its first handle selected and its second aligned: both
 * free. */
TEST_F(MarkersTime, AutoHandlesOnHalfSelectedKeysGoFree)
{
  keys({1.0f});
  BezTriple &b = fcu.bezt[0];
  b.f1 = 1;
  b.f3 = 0;
  b.h2 = 3;
  // Called with a null state, so this callback must not read it.
  ANIM_keyframe_handles_get(1)(nullptr, &b);
  EXPECT_EQ(b.h1, 0);
  EXPECT_EQ(b.h2, 0);
}

/* The loops reach an object's keys through its channel, and an edit that returns non-zero stops
 * the loop as a search. */
TEST_F(MarkersTime, ChannelLoopsReachObjectKeysAndStopOnRequest)
{
  Object *ob = object();
  bAction *act = action_of(&ob->id);
  curve(act, nullptr, "location", 0, {{1, 0}, {5, 0}});
  curve(act, nullptr, "location", 1, {{3, 0}});
  KeyframeEditState ked = {};
  EXPECT_EQ(ANIM_channel_data_keyframes_loop(&ked, ob, ANIMKEY_OBJECT, nullptr,
                                             ANIM_keyframe_select_get(KEYFRAME_SELECT_ADD),
                                             nullptr, 0),
            0);
  // The averaging callback adds up in f1 and i1, so both have to start from zero.
  ked = {};
  ANIM_channel_data_keyframes_loop(&ked, ob, ANIMKEY_OBJECT, nullptr, keyframe_average_cb,
                                   nullptr, 0);
  // Three keys over two curves: 1 + 5 + 3 = 9, and 9 / 3 = 3.
  EXPECT_EQ(ked.i1, 3);
  EXPECT_FLOAT_EQ(ked.f1 / float(ked.i1), 3.0f);
  ked = {};
  ked.f1 = 5.0f;
  EXPECT_EQ(ANIM_channel_data_keyframes_loop(&ked, act, ANIMKEY_ACTION,
                                             ANIM_keyframe_test_get(KEYTEST_FRAME),
                                             [](KeyframeEditState *, BezTriple *) -> short {
                                               // Reached only for keys that pass the frame test,
                                               // here the one on 5; its 1 ends the loop and becomes
                                               // the loop's result.
                                               return 1;
                                             },
                                             nullptr, 0),
            1);
  /* Kinds without keys give 0. */
  EXPECT_EQ(ANIM_channel_data_keyframes_loop(&ked, ob, ANIMKEY_NLASTRIPS, nullptr,
                                             keyframe_average_cb, nullptr, 0),
            0);
}

TEST_F(MarkersTime, TimeToggleOnlyInTimeEditors)
{
  SpaceAction saction = {};
  ScrArea area = {};
  QVI_list_push_back(&area.spacedata, &saction);
  area.spacetype = SPACE_ACTION;
  EXPECT_TRUE(anim_time_toggle(&area));
  EXPECT_EQ(saction.flag, 0x4);
  // The space data stays the same and only the type changes, so the refusal rests on spacetype.
  area.spacetype = SPACE_IMAGE;
  EXPECT_FALSE(anim_time_toggle(&area));
}

TEST_F(MarkersTime, NegativeFramesAndPreviewRange)
{
  // With this bit set negative frames are raised to 0; with it clear they pass unchanged.
  QKE_userdef.flag |= 0x1000000;
  EXPECT_EQ(anim_frame_clamp(-5), 0);
  QKE_userdef.flag &= ~0x1000000;
  EXPECT_EQ(anim_frame_clamp(-5), -5);
  wmOperator *o = op("ANIM_OT_change_frame");
  QKE_userdef.flag |= 0x1000000;
  RNA_int_set(o->ptr, "frame", -5);
  exec(o);
  EXPECT_EQ(scene->r.cfra, 0);
  // Left clear so the preview range below is set with negative frames allowed.
  QKE_userdef.flag &= ~0x1000000;

  anim_preview_range_set(scene, -10.0f, -2.0f);
  // Both ends are still raised to 1, so -10 to -2 collapses to the single frame 1.
  EXPECT_EQ(scene->r.psfra, 1);
  EXPECT_EQ(scene->r.pefra, 1);
  EXPECT_TRUE(scene->r.flag & R_PREVIEWRANGE);
}

TEST_F(MarkersTime, TimeCodesByStyle)
{
  scene->r.frs_sec = 25;
  scene->r.frs_sec_base = 1.0f;
  // At 25 frames per second 90 frames are 3 seconds and 15 frames. Style 0 writes seconds+frames
  // and style 2 writes every field. Style 1 leaves out the hours when they are zero: 3725 seconds
  // gives 01:02:05:00, but 65 seconds gives 01:05:00.
  struct Case {
    short style;
    float seconds;
    const char *text;
  } cases[] = {
      {0, 90.0f / 25.0f, "3+15"},
      {2, 90.0f / 25.0f, "00:00:03:15"},
      {1, 3725.0f, "01:02:05:00"},
      {1, 65.0f, "01:05:00"},
      {0, -2.0f, "-2+00"},
  };
  char buf[32];
  for (const Case &c : cases) {
    QKE_userdef.timecode_style = c.style;
    ANIM_time_string_format(buf, sizeof(buf), scene, 0, true, c.seconds);
    EXPECT_STREQ(buf, c.text) << c.style;
  }
  /* A small buffer is cut, never overrun. */
  char small[4];
  QKE_userdef.timecode_style = 2;
  ANIM_time_string_format(small, sizeof(small), scene, 0, true, 3725.0f);
  // Four bytes hold three characters and the terminator.
  EXPECT_STREQ(small, "01:");
  // Shown as frames instead of seconds, the value is rounded: 12.7 gives 13.
  ANIM_time_string_format(buf, sizeof(buf), scene, 1, false, 12.7f);
  EXPECT_STREQ(buf, "13");
}

/* Rotation curves are shown in degrees unless the scene shows radians; other curves stay. */
TEST_F(MarkersTime, DegreesDisplayScalesRotationCurves)
{
  Object *ob = object();
  bAction *act = action_of(&ob->id);
  FCurve *rot = curve(act, nullptr, "rotation_euler", 0, {{1, 1.0f}});
  FCurve *loc = curve(act, nullptr, "location", 0, {{1, 1.0f}});
  ANIM_fcurve_unit_map(scene, &ob->id, rot, 0);
  ANIM_fcurve_unit_map(scene, &ob->id, loc, 0);
  EXPECT_FLOAT_EQ(rot->bezt[0].vec[1][1], 57.29578f);
  // Handle values are scaled along with the key, so the curve keeps its shape.
  EXPECT_FLOAT_EQ(rot->bezt[0].vec[0][1], 57.29578f);
  EXPECT_FLOAT_EQ(loc->bezt[0].vec[1][1], 1.0f);
  // The mapping rewrites the stored keys, so each display conversion has to be undone by a
  // restoring call. The round trip is in single precision, hence the tolerance in the next check.
  ANIM_fcurve_unit_map(scene, &ob->id, rot, ANIM_UNITCONV_RESTORE);
  EXPECT_NEAR(rot->bezt[0].vec[1][1], 1.0f, 1e-5f);
  scene->unit.flag |= 0x2;
  EXPECT_EQ(ANIM_unit_map_factor(scene, &ob->id, rot, false), 1.0f);
}

/* The keymaps: each operator's first item once, the select variants with their options. */
TEST_F(MarkersTime, KeymapsBindTheMarkerAndFrameOperators)
{
  wmKeyConfig *keyconf = WM_keyconfig_create(&wm, "test");
  ED_markers_keymap_define(keyconf);
  // Defined a second time on purpose: an operator's first item must not be doubled, while the
  // select variants are added again.
  ED_markers_keymap_define(keyconf);
  ED_anim_keymap_define(keyconf);
  wmKeyMap *markers = WM_keymap_ensure(keyconf, "Markers", 0, 0);
  int selects = 0, camera_extend = 0, adds = 0;
  for (auto *kmi = static_cast<wmKeyMapItem *>(markers->items.first); kmi; kmi = kmi->next) {
    adds += std::string(kmi->idname) == "MARKER_OT_add";
    if (std::string(kmi->idname) == "MARKER_OT_select") {
      selects++;
      // One item has to carry shift, ctrl and both options together; the same settings spread over
      // several items would not count.
      camera_extend += kmi->shift == 1 && kmi->ctrl == 1 && RNA_boolean_get(kmi->ptr, "extend") &&
                       RNA_boolean_get(kmi->ptr, "camera");
    }
  }
  EXPECT_EQ(adds, 1);
  EXPECT_EQ(selects, 7); /* one first item, three variants added per definition */
  EXPECT_GE(camera_extend, 1);
  wmKeyMap *anim = WM_keymap_ensure(keyconf, "Animation", 0, 0);
  EXPECT_EQ(QVI_list_count(&anim->items), 4);
  WM_keyconfig_delete(&wm, keyconf);
}

} // namespace
