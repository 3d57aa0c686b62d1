/* The graph editor's key-editing operators: insert by click in display units, the sound bake
 * through the audio entry, handle types, frame jump and the cursor, copy and paste reports. */
#include "graph_fixture.h"

#include "ED_keyframes_edit.h"
#include "ED_keyframes_general.h"

#include "WM_event_types.h"
#include "windowmanager_types.h"
#include "event_codes.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{

// Runs the graph editor's operators on curves built inside each test, then compares the keys,
// samples, flags, frame and cursor value they leave behind. Most tests look an operator up with
// op(), set its properties through o->ptr and hand it to exec(); run() packs those steps for
// operators that need at most an enum "type". The two mouse tests call on_invoke and on_modal
// themselves with a hand-made event, and count on the fixture's view, where one pixel is one frame
// and one value unit.
class GraphEdit : public GraphOps
{
protected:
  void TearDown() override
  {
    // The copy buffer is not part of the fixture, so it has to be emptied between tests. Keys left
    // in it would let the paste in CopyAndPasteReportWhenNothingMoves succeed instead of cancel.
    ANIM_keyframe_copybuf_free();
    GraphOps::TearDown();
  }
  // A negative type leaves the property alone, so operators without a "type" go through the same
  // helper. If op() yields null, the property is skipped and the null is passed on to exec().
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
  // The rotation path is what makes this curve an angle: 90 typed in is stored as about 1.5708.
  // The existing key sits at frame 1, so the one inserted at frame 12 ends up at index 1.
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
  // The insert goes to the active curve, so the flag is moved by hand. Leaving it on both curves
  // would make the target of the second insert depend on list order.
  fcu->flag &= ~FCURVE_ACTIVE;
  loc->flag |= FCURVE_ACTIVE;
  o = op("GRAPH_OT_click_insert");
  RNA_float_set(o->ptr, "frame", 5.0f);
  RNA_float_set(o->ptr, "value", 90.0f);
  ASSERT_EQ(exec(o), OPERATOR_FINISHED);
  EXPECT_FLOAT_EQ(loc->bezt[1].vec[1][1], 90.0f) << "a location keeps its units";
}

/* A mono 16-bit WAV file of a 440 Hz tone, 8000 samples a second, in the test's own folder. */
std::string tone_file(const char *name, float seconds)
{
  const std::string path = ::testing::TempDir() + name;
  // Each sample takes two bytes: 0.25 seconds give 2000 samples and 4000 bytes.
  const uint32_t rate = 8000, count = uint32_t(seconds * float(rate)), bytes = count * 2;
  std::FILE *f = std::fopen(path.c_str(), "wb");
  EXPECT_NE(f, nullptr) << path;
  // An ASSERT cannot be used in a function that returns a value, so the failed open is recorded
  // above and the early return keeps the writes away from a null file.
  if (!f) {
    return path;
  }
  auto u32 = [&](uint32_t v) { std::fwrite(&v, 4, 1, f); };
  auto u16 = [&](uint16_t v) { std::fwrite(&v, 2, 1, f); };
  std::fwrite("RIFF", 1, 4, f);
  // The RIFF size leaves out its own first 8 bytes: 4 for "WAVE", 24 for the format chunk and 8
  // for the data chunk's header make 36, and the samples come on top.
  u32(36 + bytes);
  std::fwrite("WAVEfmt ", 1, 8, f);
  // In order: chunk size 16, PCM, one channel, sample rate, bytes a second, bytes a sample frame,
  // bits a sample. The comma operator keeps the writes in this sequence.
  u32(16), u16(1), u16(1), u32(rate), u32(rate * 2), u16(2), u16(16);
  std::fwrite("data", 1, 4, f);
  u32(bytes);
  for (uint32_t i = 0; i < count; i++) {
    // An amplitude of 16000 is about half the 16-bit range, so nothing clips. Going through
    // int16_t first keeps the sign of the negative half waves; the cast to uint16_t only passes on
    // the bit pattern.
    u16(uint16_t(int16_t(16000.0 * std::sin(2.0 * M_PI * 440.0 * double(i) / rate))));
  }
  std::fclose(f);
  return path;
}

TEST_F(GraphEdit, SoundBakeSamplesTheSoundFromTheCurrentFrame)
{
  struct Case {
    const char *file;
    float seconds;
  };
  // At 24 frames a second the sounds last about 48 and 6 frames, while the curve's keys span 1 to
  // 100. The sample count must therefore come from the sound and not from the old keys.
  for (const Case &c : {Case{"qv_graph_tone_long.wav", 2.0f}, Case{"qv_graph_tone_short.wav", 0.25f}}) {
    SCOPED_TRACE(c.file);
    FCurve *fcu = curve(act, nullptr, "location", 0, {{1, 0}, {100, 1}},
                        FCURVE_VISIBLE | FCURVE_SELECTED);
    FCurve *other = curve(act, nullptr, "location", 1, {{1, 0}}, FCURVE_VISIBLE);
    scene->r.cfra = 10;
    scene->r.frs_sec = 24;
    scene->r.frs_sec_base = 1.0f;
    const std::string path = tone_file(c.file, c.seconds);
    wmOperator *o = op("GRAPH_OT_sound_bake");
    RNA_string_set(o->ptr, "path", path.c_str());
    ASSERT_EQ(exec(o), OPERATOR_FINISHED);
    // A bake swaps the curve's storage: the keys in bezt go away and plain samples in fpt take
    // their place, with totvert now counting samples.
    ASSERT_EQ(fcu->bezt, nullptr);
    ASSERT_NE(fcu->fpt, nullptr);
    /* One value a frame of the sound's length, from the current frame on. */
    EXPECT_NEAR(fcu->totvert, c.seconds * 24.0f, 1.0f);
    EXPECT_FLOAT_EQ(fcu->fpt[0].vec[0], 10.0f);
    // Samples lie exactly one frame apart, so 48 of them starting at frame 10 end at frame 57.
    EXPECT_FLOAT_EQ(fcu->fpt[fcu->totvert - 1].vec[0], float(10 + fcu->totvert - 1));
    float loudest = 0.0f;
    for (int i = 0; i < fcu->totvert; i++) {
      loudest = std::max(loudest, fcu->fpt[i].vec[1]);
    }
    EXPECT_GT(loudest, 0.1f) << "the tone's envelope";
    EXPECT_FLOAT_EQ(QKE_fcurve_value_at(fcu, 9.0f), fcu->fpt[0].vec[1])
        << "before the samples the curve holds its first value";
    EXPECT_NE(other->bezt, nullptr) << "unselected curves keep their keys";
    std::remove(path.c_str());
  }
}

TEST_F(GraphEdit, SoundBakeRefusesWhatIsNoSound)
{
  FCurve *fcu = curve(act, nullptr, "location", 0, {{1, 0}}, FCURVE_VISIBLE | FCURVE_SELECTED);
  const std::string text = ::testing::TempDir() + "qv_graph_not_a_sound.wav";
  std::FILE *f = std::fopen(text.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  // The name ends in .wav but the content is plain text, so the refusal has to come from reading
  // the file and not from its extension.
  std::fputs("not a sound\n", f);
  std::fclose(f);
  // An unreadable file and a missing one must end alike: cancelled, with the same report, and
  // before the keys are replaced.
  for (const std::string &path : {text, std::string("/nonexistent/quorvix-no-sound.wav")}) {
    SCOPED_TRACE(path);
    wmOperator *o = op("GRAPH_OT_sound_bake");
    RNA_string_set(o->ptr, "path", path.c_str());
    EXPECT_EQ(exec(o), OPERATOR_CANCELLED);
    EXPECT_EQ(last_report(), "Unsupported audio format");
    EXPECT_NE(fcu->bezt, nullptr) << "the keys stay";
  }
  std::remove(text.c_str());
}

TEST_F(GraphEdit, AutoClampedOnlyTouchesCurvesWithASelectedKey)
{
  FCurve *none = curve(act, nullptr, "location", 0, {{1, 0}, {10, 1}}, FCURVE_VISIBLE);
  FCurve *some = curve(act, nullptr, "location", 1, {{1, 0}, {10, 1}}, FCURVE_VISIBLE);
  select_all(none, false);
  select_all(some, false);
  some->bezt[1].f3 = BEZT_SELECT; /* a handle is enough */
  // Both flags start cleared, so a flag found set after the run can only have come from the
  // operator.
  none->flag &= ~FCURVE_AUTO_HANDLES;
  some->flag &= ~FCURVE_AUTO_HANDLES;
  ASSERT_EQ(run("GRAPH_OT_handle_type", 4), OPERATOR_FINISHED);
  EXPECT_FALSE(none->flag & FCURVE_AUTO_HANDLES);
  EXPECT_TRUE(some->flag & FCURVE_AUTO_HANDLES);
  // Choosing another handle type must take the curve flag off again, not just leave it as it was.
  ASSERT_EQ(run("GRAPH_OT_handle_type", HD_AUTO), OPERATOR_FINISHED);
  EXPECT_FALSE(some->flag & FCURVE_AUTO_HANDLES);
}

TEST_F(GraphEdit, FrameJumpAveragesSelectedKeysIntoFrameAndCursor)
{
  FCurve *fcu = curve(act, nullptr, "location", 0, {{2, 1}, {7, 4}, {30, 9}}, FCURVE_VISIBLE);
  select_all(fcu, true);
  // Clearing the key and both its handles takes frame 30 out of the average. Frames 2 and 7 then
  // give 4.5 and values 1 and 4 give 2.5; with the third key the frame would be 13.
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
  // The press alone already places frame and cursor, before any mouse move arrives.
  const int started = o->type->on_invoke(C, o, &event);
  EXPECT_EQ(scene->r.cfra, 42) << "one frame and one value unit a pixel";
  EXPECT_NEAR(sipo.cursorVal, 17.0f, 1e-3);
  // The modal steps only make sense once the operator is running. The expectation on the start
  // value comes after this block and does not abort, so the handler list is cleaned up either way.
  if (started == OPERATOR_RUNNING_MODAL) {
    event.kind = MOUSEMOVE;
    event.region_x = 60;
    event.region_y = -3; /* below the view: a negative value */
    EXPECT_EQ(o->type->on_modal(C, o, &event), OPERATOR_RUNNING_MODAL);
    EXPECT_EQ(scene->r.cfra, 60);
    EXPECT_NEAR(sipo.cursorVal, -3.0f, 1e-3);
    // An unrelated key must neither finish nor cancel the drag; only the button's release ends it.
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
  // The two coordinates differ, so swapping frame and value would be noticed.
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
  // Mirroring over the cursor value 3 turns 4 into 2 * 3 - 4 = 2. The first key is unselected and
  // stays at 1, and the snap afterwards pulls the 2 up to 3.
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
  // The failed copy leaves the buffer empty, which is what makes this paste cancel. Each report is
  // read before the next operator runs, because last_report() gives the latest one.
  EXPECT_EQ(run("GRAPH_OT_paste"), OPERATOR_CANCELLED);
  EXPECT_EQ(last_report(), "No keyframes to paste");
}

TEST_F(GraphEdit, DeleteDropsEmptiedCurvesUnlessAModifierMakesThem)
{
  FCurve *plain = curve(act, nullptr, "location", 0, {{2, 1}}, FCURVE_VISIBLE);
  FCurve *generated = curve(act, nullptr, "location", 1, {{2, 1}}, FCURVE_VISIBLE);
  FModifier *gen = QKE_fmodifier_append(&generated->modifiers, FMODIFIER_TYPE_GENERATOR);
  // The muted modifier still counts as a reason to keep the curve, even with no keys left.
  gen->flag |= FMODIFIER_FLAG_MUTED; /* keys stay editable */
  select_all(plain, true);
  select_all(generated, true);
  ASSERT_EQ(run("GRAPH_OT_delete"), OPERATOR_FINISHED);
  // The plain curve is out of the action's list by now, so its pointer must not be read any more;
  // only the surviving one is looked at.
  EXPECT_EQ(QVI_list_count(&act->curves), 1);
  EXPECT_EQ(act->curves.first, generated);
  EXPECT_EQ(generated->totvert, 0);
}

} // namespace
