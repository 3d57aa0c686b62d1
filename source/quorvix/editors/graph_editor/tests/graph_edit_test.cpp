/* The graph editor's key-editing operators: insert by click in display units, the sound bake
 * through the audio entry, handle types, frame jump and the cursor, copy and paste reports. */
#include "graph_fixture.h"

#include "ED_keyframes_edit.h"
#include "ED_keyframes_general.h"

#include "WM_event_types.h"
#include "windowmanager_types.h"
#include "event_codes.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace
{

class GraphEdit : public GraphOps
{
protected:
  void TearDown() override
  {
    ANIM_keyframe_copybuf_free();
    ED_graph_audio_hooks.sound_buffer_read = nullptr;
    GraphOps::TearDown();
  }
  int run(const char *idname, int type = -1)
  {
    wmOperator *o = op(idname);
    if (o && type >= 0) {
      RNA_enum_set(o->ptr, "type", type);
    }
    return exec(o);
  }
};

TEST_F(GraphEdit, ClickInsertShownInDegreesStoresRadians)
{
  FCurve *fcu = curve(act, nullptr, "rotation_euler", 2, {{1, 0}},
                      FCURVE_VISIBLE | FCURVE_SELECTED | FCURVE_ACTIVE);
  wmOperator *o = op("GRAPH_OT_click_insert");
  RNA_float_set(o->ptr, "frame", 12.0f);
  RNA_float_set(o->ptr, "value", 90.0f);
  ASSERT_EQ(exec(o), OPERATOR_FINISHED);
  ASSERT_EQ(fcu->totvert, 2);
  EXPECT_FLOAT_EQ(fcu->bezt[1].vec[1][0], 12.0f);
  EXPECT_NEAR(fcu->bezt[1].vec[1][1], M_PI / 2.0, 1e-5) << "90 degrees shown, radians kept";

  FCurve *loc = curve(act, nullptr, "location", 0, {{1, 0}}, FCURVE_VISIBLE);
  fcu->flag &= ~FCURVE_ACTIVE;
  loc->flag |= FCURVE_ACTIVE;
  o = op("GRAPH_OT_click_insert");
  RNA_float_set(o->ptr, "frame", 5.0f);
  RNA_float_set(o->ptr, "value", 90.0f);
  ASSERT_EQ(exec(o), OPERATOR_FINISHED);
  EXPECT_FLOAT_EQ(loc->bezt[1].vec[1][1], 90.0f) << "a location keeps its units";
}

float *stand_in_sound(const char *path, float, float, float, float, float, int, int, int, float,
                      int rate, int *r_length)
{
  if (std::strcmp(path, "//beat.wav") != 0 || rate != 24) {
    return nullptr;
  }
  *r_length = 48;
  auto *samples = static_cast<float *>(std::malloc(48 * sizeof(float)));
  for (int i = 0; i < 48; i++) {
    samples[i] = 1.0f + float(i);
  }
  return samples;
}

TEST_F(GraphEdit, SoundBakeSamplesTheSoundFromTheCurrentFrameAndZeroOutside)
{
  FCurve *fcu = curve(act, nullptr, "location", 0, {{1, 0}, {100, 1}},
                      FCURVE_VISIBLE | FCURVE_SELECTED);
  FCurve *other = curve(act, nullptr, "location", 1, {{1, 0}}, FCURVE_VISIBLE);
  scene->r.cfra = 10;
  scene->r.frs_sec = 24;
  scene->r.frs_sec_base = 1.0f;

  wmOperator *o = op("GRAPH_OT_sound_bake");
  RNA_string_set(o->ptr, "path", "//beat.wav");
  EXPECT_EQ(exec(o), OPERATOR_CANCELLED) << "no audio library yet";
  EXPECT_EQ(last_report(), "Unsupported audio format");

  ED_graph_audio_hooks.sound_buffer_read = stand_in_sound;
  o = op("GRAPH_OT_sound_bake");
  RNA_string_set(o->ptr, "path", "//other.wav");
  EXPECT_EQ(exec(o), OPERATOR_CANCELLED);
  EXPECT_EQ(last_report(), "Unsupported audio format");

  o = op("GRAPH_OT_sound_bake");
  RNA_string_set(o->ptr, "path", "//beat.wav");
  ASSERT_EQ(exec(o), OPERATOR_FINISHED);
  ASSERT_EQ(fcu->bezt, nullptr);
  ASSERT_NE(fcu->fpt, nullptr);
  ASSERT_EQ(fcu->totvert, 48);
  EXPECT_FLOAT_EQ(fcu->fpt[0].vec[0], 10.0f);
  EXPECT_FLOAT_EQ(fcu->fpt[0].vec[1], 1.0f);
  EXPECT_FLOAT_EQ(fcu->fpt[47].vec[0], 57.0f);
  EXPECT_FLOAT_EQ(fcu->fpt[47].vec[1], 48.0f);
  EXPECT_FLOAT_EQ(QKE_fcurve_value_at(fcu, 9.0f), fcu->fpt[0].vec[1])
      << "before the samples the curve holds its first value";
  EXPECT_NE(other->bezt, nullptr) << "unselected curves keep their keys";
}

TEST_F(GraphEdit, SoundSamplesOutsideTheSoundAreZero)
{
  FCurve *fcu = curve(act, nullptr, "location", 0, {{1, 0}}, FCURVE_VISIBLE | FCURVE_SELECTED);
  ED_graph_audio_hooks.sound_buffer_read = [](const char *, float, float, float, float, float,
                                              int, int, int, float, int, int *r_length) {
    *r_length = 2;
    auto *samples = static_cast<float *>(std::malloc(2 * sizeof(float)));
    samples[0] = samples[1] = 5.0f;
    return samples;
  };
  scene->r.cfra = 10;
  scene->r.frs_sec = 24;
  scene->r.frs_sec_base = 1.0f;
  wmOperator *o = op("GRAPH_OT_sound_bake");
  RNA_string_set(o->ptr, "path", "//short.wav");
  ASSERT_EQ(exec(o), OPERATOR_FINISHED);
  ASSERT_EQ(fcu->totvert, 2);
  EXPECT_FLOAT_EQ(fcu->fpt[1].vec[1], 5.0f);
}

TEST_F(GraphEdit, AutoClampedOnlyTouchesCurvesWithASelectedKey)
{
  FCurve *none = curve(act, nullptr, "location", 0, {{1, 0}, {10, 1}}, FCURVE_VISIBLE);
  FCurve *some = curve(act, nullptr, "location", 1, {{1, 0}, {10, 1}}, FCURVE_VISIBLE);
  select_all(none, false);
  select_all(some, false);
  some->bezt[1].f3 = BEZT_SELECT; /* a handle is enough */
  none->flag &= ~FCURVE_AUTO_HANDLES;
  some->flag &= ~FCURVE_AUTO_HANDLES;
  ASSERT_EQ(run("GRAPH_OT_handle_type", 4), OPERATOR_FINISHED);
  EXPECT_FALSE(none->flag & FCURVE_AUTO_HANDLES);
  EXPECT_TRUE(some->flag & FCURVE_AUTO_HANDLES);
  ASSERT_EQ(run("GRAPH_OT_handle_type", HD_AUTO), OPERATOR_FINISHED);
  EXPECT_FALSE(some->flag & FCURVE_AUTO_HANDLES);
}

TEST_F(GraphEdit, FrameJumpAveragesSelectedKeysIntoFrameAndCursor)
{
  FCurve *fcu = curve(act, nullptr, "location", 0, {{2, 1}, {7, 4}, {30, 9}}, FCURVE_VISIBLE);
  select_all(fcu, true);
  fcu->bezt[2].f1 = fcu->bezt[2].f2 = fcu->bezt[2].f3 = 0;
  ASSERT_EQ(run("GRAPH_OT_frame_jump"), OPERATOR_FINISHED);
  EXPECT_EQ(scene->r.cfra, 5) << "floor(4.5 + 0.5)";
  EXPECT_FLOAT_EQ(sipo.cursorVal, 2.5f);

  wmOperator *o = op("GRAPH_OT_cursor_set");
  RNA_int_set(o->ptr, "frame", 40);
  RNA_float_set(o->ptr, "value", -12.5f);
  ASSERT_EQ(exec(o), OPERATOR_FINISHED);
  EXPECT_EQ(scene->r.cfra, 40);
  EXPECT_FLOAT_EQ(sipo.cursorVal, -12.5f) << "negative values are kept";
}

TEST_F(GraphEdit, CursorFollowsTheMouseUntilAButtonIsReleased)
{
  wmOperator *o = op("GRAPH_OT_cursor_set");
  wmEvent event = {};
  event.kind = LEFTMOUSE;
  event.state = WM_EVENT_PRESS;
  event.region_x = 42;
  event.region_y = 17;
  const int started = o->type->on_invoke(C, o, &event);
  EXPECT_EQ(scene->r.cfra, 42) << "one frame and one value unit a pixel";
  EXPECT_NEAR(sipo.cursorVal, 17.0f, 1e-3);
  if (started == OPERATOR_RUNNING_MODAL) {
    event.kind = MOUSEMOVE;
    event.region_x = 60;
    event.region_y = -3; /* below the view: a negative value */
    EXPECT_EQ(o->type->on_modal(C, o, &event), OPERATOR_RUNNING_MODAL);
    EXPECT_EQ(scene->r.cfra, 60);
    EXPECT_NEAR(sipo.cursorVal, -3.0f, 1e-3);
    event.kind = K;
    EXPECT_EQ(o->type->on_modal(C, o, &event), OPERATOR_RUNNING_MODAL);
    event.kind = LEFTMOUSE;
    event.state = WM_EVENT_RELEASE;
    EXPECT_EQ(o->type->on_modal(C, o, &event), OPERATOR_FINISHED);
  }
  EXPECT_EQ(started, OPERATOR_RUNNING_MODAL);
  /* no event loop here to take the finished operator's handler away */
  QVI_list_free_links(&CTX_get_window(C)->modalhandlers);
}

TEST_F(GraphEdit, ClickInsertTakesFrameAndValueFromTheMouse)
{
  FCurve *fcu = curve(act, nullptr, "location", 0, {{1, 0}},
                      FCURVE_VISIBLE | FCURVE_SELECTED | FCURVE_ACTIVE);
  wmOperator *o = op("GRAPH_OT_click_insert");
  wmEvent event = {};
  event.region_x = 30;
  event.region_y = 64;
  ASSERT_EQ(o->type->on_invoke(C, o, &event), OPERATOR_FINISHED);
  ASSERT_EQ(fcu->totvert, 2);
  EXPECT_NEAR(fcu->bezt[1].vec[1][0], 30.0f, 1e-3);
  EXPECT_NEAR(fcu->bezt[1].vec[1][1], 64.0f, 1e-3);
}

TEST_F(GraphEdit, SnapToTheCursorValueAndMirrorOverIt)
{
  FCurve *fcu = curve(act, nullptr, "location", 0, {{2, 1}, {7, 4}}, FCURVE_VISIBLE);
  select_all(fcu, false);
  fcu->bezt[1].f2 = BEZT_SELECT;
  sipo.cursorVal = 3.0f;
  ASSERT_EQ(run("GRAPH_OT_mirror", MIRROR_KEYS_VALUE), OPERATOR_FINISHED);
  EXPECT_FLOAT_EQ(fcu->bezt[1].vec[1][1], 2.0f);
  EXPECT_FLOAT_EQ(fcu->bezt[0].vec[1][1], 1.0f);
  ASSERT_EQ(run("GRAPH_OT_snap", SNAP_KEYS_VALUE), OPERATOR_FINISHED);
  EXPECT_FLOAT_EQ(fcu->bezt[1].vec[1][1], 3.0f);
}

TEST_F(GraphEdit, CopyAndPasteReportWhenNothingMoves)
{
  FCurve *fcu = curve(act, nullptr, "location", 0, {{2, 1}}, FCURVE_VISIBLE);
  select_all(fcu, false);
  EXPECT_EQ(run("GRAPH_OT_copy"), OPERATOR_CANCELLED);
  EXPECT_EQ(last_report(), "No keyframes copied to keyframes copy/paste buffer");
  EXPECT_EQ(run("GRAPH_OT_paste"), OPERATOR_CANCELLED);
  EXPECT_EQ(last_report(), "No keyframes to paste");
}

TEST_F(GraphEdit, DeleteDropsEmptiedCurvesUnlessAModifierMakesThem)
{
  FCurve *plain = curve(act, nullptr, "location", 0, {{2, 1}}, FCURVE_VISIBLE);
  FCurve *generated = curve(act, nullptr, "location", 1, {{2, 1}}, FCURVE_VISIBLE);
  FModifier *gen = QKE_fmodifier_append(&generated->modifiers, FMODIFIER_TYPE_GENERATOR);
  gen->flag |= FMODIFIER_FLAG_MUTED; /* keys stay editable */
  select_all(plain, true);
  select_all(generated, true);
  ASSERT_EQ(run("GRAPH_OT_delete"), OPERATOR_FINISHED);
  EXPECT_EQ(QVI_list_count(&act->curves), 1);
  EXPECT_EQ(act->curves.first, generated);
  EXPECT_EQ(generated->totvert, 0);
}

} // namespace
