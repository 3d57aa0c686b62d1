/* Animation playback: steps of the playback timer with and without frame dropping, wrapping,
 * play, cancel and the frame operators, the regions that follow playback and the frame-rate
 * record. */

#include "ED_screen_playback.h"
#include "screen_test_fixture.h"

#include "WM_event_types.h"
#include "WM_operator_api.h"
#include "WM_types.h"
#include "WM_window_api.h"

#include "QKE_report.h"
#include "QKE_scene.h"
#include "RNA_access.h"
#include "RNA_define.h"

#include "scene_types.h"
#include "userdef_types.h"

#include <cmath>

namespace
{

// Plays a scene of 25 frames per second, range 1 to 250 and current frame 10, and checks where the
// frame ends up. No test waits for the clock: step() writes the elapsed time into the timer and
// passes that timer to the step operator in a hand-made event. ED_screen_playback_timer_set starts
// or replaces the timer in screen->animtimer, and direction 0 ends playback. Playback must
// therefore be running before step() or anim_data() is called, since both read through that timer.
class Playback : public ScreenTest {
 protected:
  Scene *scene = nullptr;
  bScreen *screen = nullptr;
  int saved_uiflag = 0;

  void SetUp() override
  {
    // The base part comes first: shown_screen() below needs its window, context and registered
    // space types.
    ScreenTest::SetUp();
    RNA_init();
    ED_operatortypes_screen();
    // The preferences are global and the frame-rate test changes them, so they are put back in
    // TearDown.
    saved_uiflag = QKE_userdef.uiflag;
    scene = MEM_calloc_struct<Scene>("scene");
    // 25 / 1.0 frames per second makes one frame 0.04 seconds, the interval the elapsed times in
    // the tests are built on.
    scene->r.frs_sec = 25;
    scene->r.frs_sec_base = 1.0f;
    scene->r.sfra = 1;
    scene->r.efra = 250;
    scene->r.cfra = 10;
    screen = shown_screen("play");
    screen->scene = scene;
    CTX_set_window(C, &win);
    CTX_set_scene(C, scene);
  }
  void TearDown() override
  {
    // Playback may still be running when a test ends. The timer has to go while the screen holding
    // it exists, so before the base TearDown closes the screens.
    if (screen->animtimer) {
      WM_window_timer_remove(&wm, &win, screen->animtimer);
      screen->animtimer = nullptr;
    }
    // The scene was allocated directly and is in no list of bmain, so its contents and then the
    // block itself are freed here.
    QKE_scene_free(scene);
    MEM_free_block(scene);
    QKE_userdef.uiflag = saved_uiflag;
    WM_operatortypes_free_all();
    RNA_shutdown();
    ScreenTest::TearDown();
  }

  // Runs one operator the way the window manager would: through invoke when there is an event,
  // otherwise through exec. The set callback fills in properties before the run; it is a plain
  // function pointer, so the lambdas passed in cannot capture anything.
  int run(const char *idname, void (*set)(wmOperator *) = nullptr, const wmEvent *event = nullptr)
  {
    wmOperatorType *ot = WM_operatortype_lookup_silent(idname);
    EXPECT_NE(ot, nullptr) << idname;
    ReportList reports;
    QKE_report_list_init(&reports, RPT_STORE);
    wmOperator *op = wm_operator_instance_create(&wm, ot, nullptr, &reports);
    if (set) {
      set(op);
    }
    const int result = event ? ot->on_invoke(C, op, event) : ot->on_exec(C, op);
    // Cleared first, so an operator that reports nothing does not show the message of the run
    // before. The first message is copied because the report list is emptied below.
    last_report.clear();
    if (auto *report = static_cast<Report *>(reports.list.first)) {
      last_report = report->message;
    }
    WM_operator_release(op);
    QKE_report_list_clear(&reports);
    return result;
  }
  /* One firing of the playback timer after elapsed seconds. */
  int step(double elapsed)
  {
    screen->animtimer->elapsed = elapsed;
    wmEvent event = {};
    event.kind = TIMER0;
    event.data_kind = WM_EVENT_DATA_TIMER;
    event.data = screen->animtimer;
    return run("SCREEN_OT_animation_step", nullptr, &event);
  }
  ScreenAnimData *anim_data()
  {
    // The data belongs to the timer, so it is fetched anew each time and not kept across a restart
    // of playback.
    return static_cast<ScreenAnimData *>(screen->animtimer->user_data);
  }
  std::string last_report;
};

TEST_F(Playback, FrameDroppingAdvancesWholeFramesOfTheElapsedTime)
{
  struct Case {
    double elapsed;
    int frames;
    double kept;
  };
  // 0.13 s holds three whole frames of 0.04 s, and the remaining 0.01 s stays in the timer for the
  // next step. 0.03 s is less than one frame, so nothing moves and all of it is kept; 0.04 s is
  // exactly one frame with nothing left.
  for (const Case &c : {Case{0.13, 3, 0.01}, Case{0.03, 0, 0.03}, Case{0.04, 1, 0.0}}) {
    scene->r.cfra = 10;
    ED_screen_playback_timer_set(C, TIME_ALL_3D_WIN, 1, 1);
    ASSERT_NE(screen->animtimer, nullptr);
    EXPECT_EQ(step(c.elapsed), OPERATOR_FINISHED);
    EXPECT_EQ(scene->r.cfra, 10 + c.frames) << c.elapsed;
    // Compared with a tolerance because 0.13 and 0.04 have no exact binary form.
    EXPECT_NEAR(screen->animtimer->elapsed, c.kept, 1e-6) << c.elapsed;
    EXPECT_DOUBLE_EQ(screen->animtimer->interval, 0.04);
  }
}

TEST_F(Playback, WithoutFrameDroppingEveryStepIsOneFrame)
{
  ED_screen_playback_timer_set(C, 0, 0, 1);
  // Half a second spans twelve frames, yet with dropping forced off the frame goes only from 10 to
  // 11.
  step(0.5);
  EXPECT_EQ(scene->r.cfra, 11);
  ED_screen_playback_timer_set(C, 0, 0, -1);
  step(0.5);
  EXPECT_EQ(scene->r.cfra, 10);
}

TEST_F(Playback, TheSceneSettingDecidesUnlessForced)
{
  // The -1 below leaves the choice to this scene flag, so 0.13 s moves three frames, from 10 to
  // 13.
  scene->flag |= SCE_FRAME_DROP;
  ED_screen_playback_timer_set(C, 0, -1, 1);
  step(0.13);
  EXPECT_EQ(scene->r.cfra, 13);
}

TEST_F(Playback, StepsWrapAroundTheFrameRange)
{
  // The step after 250 would leave the range, so it lands on 1 and sets the jump flag. The flag
  // describes the last step only: the next one, from 1 to 2, clears it.
  scene->r.cfra = 250;
  ED_screen_playback_timer_set(C, 0, 0, 1);
  step(0.0);
  EXPECT_EQ(scene->r.cfra, 1);
  EXPECT_TRUE(anim_data()->play_flags & ANIMPLAY_FLAG_JUMPED);
  step(0.0);
  EXPECT_FALSE(anim_data()->play_flags & ANIMPLAY_FLAG_JUMPED);

  scene->r.cfra = 1;
  ED_screen_playback_timer_set(C, 0, 0, -1);
  step(0.0);
  EXPECT_EQ(scene->r.cfra, 250);
}

/* With the preview range on its bounds decide the wrap, also for a frame that started outside
 * them; off, the stored bounds are ignored. */
TEST_F(Playback, PreviewRangeBoundsTheWrap)
{
  struct Case {
    bool preview;
    int from;
    int direction;
    int to;
  };
  scene->r.psfra = 20;
  scene->r.pefra = 30;
  // A frame outside the preview range enters it at the end where the direction of play begins: 100
  // played forward goes to 20, and 5 played backward goes to 30. Without the preview range, 30
  // simply goes on to 31 and 250 wraps to 1.
  for (const Case &c : {Case{true, 30, 1, 20}, Case{true, 20, -1, 30}, Case{true, 100, 1, 20},
                        Case{true, 5, -1, 30}, Case{true, 25, 1, 26}, Case{false, 30, 1, 31},
                        Case{false, 250, 1, 1}}) {
    SCOPED_TRACE(testing::Message() << c.preview << " " << c.from << " " << c.direction);
    if (c.preview) {
      scene->r.flag |= R_PREVIEWRANGE;
    } else {
      scene->r.flag &= ~R_PREVIEWRANGE;
    }
    scene->r.cfra = c.from;
    ED_screen_playback_timer_set(C, 0, 0, c.direction);
    step(0.0);
    EXPECT_EQ(scene->r.cfra, c.to);
    ED_screen_playback_timer_set(C, 0, 0, 0);
  }
}

TEST_F(Playback, AnotherTimerPassesThrough)
{
  ED_screen_playback_timer_set(C, 0, 0, 1);
  // This timer has the same event kind as playback, so only the timer carried by the event tells
  // the two apart.
  wmTimer *other = WM_window_timer_add(&wm, &win, TIMER0, 1.0);
  wmEvent event = {};
  event.kind = TIMER0;
  event.data_kind = WM_EVENT_DATA_TIMER;
  event.data = other;
  EXPECT_EQ(run("SCREEN_OT_animation_step", nullptr, &event), OPERATOR_PASS_THROUGH);
  EXPECT_EQ(scene->r.cfra, 10);
  WM_window_timer_remove(&wm, &win, other);
}

TEST_F(Playback, PlayAgainStopsWhereItIsAndCancelReturnsToTheStart)
{
  EXPECT_EQ(run("SCREEN_OT_animation_play"), OPERATOR_FINISHED);
  ASSERT_NE(screen->animtimer, nullptr);
  EXPECT_EQ(anim_data()->start_frame, 10);
  step(0.0);
  step(0.0);
  // The play operator is a toggle: run during playback it ends it and leaves the frame where two
  // steps brought it, at 12.
  EXPECT_EQ(run("SCREEN_OT_animation_play"), OPERATOR_FINISHED);
  EXPECT_EQ(screen->animtimer, nullptr);
  EXPECT_EQ(scene->r.cfra, 12);

  // This run starts at 12, so cancelling after the step to 13 returns to 12 and not to the 10 of
  // the first run.
  run("SCREEN_OT_animation_play");
  step(0.0);
  EXPECT_EQ(run("SCREEN_OT_animation_cancel"), OPERATOR_PASS_THROUGH);
  EXPECT_EQ(screen->animtimer, nullptr);
  EXPECT_EQ(scene->r.cfra, 12);
  EXPECT_EQ(run("SCREEN_OT_animation_cancel"), OPERATOR_PASS_THROUGH);
}

TEST_F(Playback, PlayReverseAndSyncProperties)
{
  run("SCREEN_OT_animation_play", [](wmOperator *op) {
    RNA_boolean_set(op->ptr, "reverse", 1);
    RNA_boolean_set(op->ptr, "sync", 0);
  });
  ASSERT_NE(screen->animtimer, nullptr);
  // Compared as a whole, so a stray extra flag would fail as well.
  EXPECT_EQ(anim_data()->play_flags, ANIMPLAY_FLAG_REVERSE | ANIMPLAY_FLAG_NO_SYNC);
}

TEST_F(Playback, FrameOperators)
{
  run("SCREEN_OT_frame_offset", [](wmOperator *op) { RNA_int_set(op->ptr, "delta", -4); });
  EXPECT_EQ(scene->r.cfra, 6);
  run("SCREEN_OT_frame_jump", [](wmOperator *op) { RNA_boolean_set(op->ptr, "end", 1); });
  EXPECT_EQ(scene->r.cfra, 250);
  run("SCREEN_OT_frame_jump");
  EXPECT_EQ(scene->r.cfra, 1);
  // Finding no keyframe still counts as finished; the user learns of it from the report and the
  // frame stays put.
  EXPECT_EQ(run("SCREEN_OT_keyframe_jump"), OPERATOR_FINISHED);
  EXPECT_EQ(last_report, "No more keyframes to jump to in this direction");
  EXPECT_EQ(scene->r.cfra, 1);
}

TEST_F(Playback, RegionsThatFollowPlayback)
{
  struct Case {
    int space, region, redraws;
    bool match;
  };
  // The editor and region type decide together with the redraw flags. The timeline's header
  // matches with no flag at all, while a 3D view header does not match even with sixteen flags
  // set.
  const Case cases[] = {
      {SPACE_VIEW3D, RGN_TYPE_WINDOW, TIME_ALL_ANIM_WIN, false},
      {SPACE_VIEW3D, RGN_TYPE_WINDOW, TIME_ALL_3D_WIN, true},
      {SPACE_IPO, RGN_TYPE_WINDOW, TIME_ALL_ANIM_WIN, true},
      {SPACE_ACTION, RGN_TYPE_WINDOW, TIME_ALL_ANIM_WIN, true},
      {SPACE_NLA, RGN_TYPE_WINDOW, TIME_ALL_ANIM_WIN, true},
      {SPACE_TIME, RGN_TYPE_WINDOW, TIME_ALL_ANIM_WIN, true},
      {SPACE_TIME, RGN_TYPE_HEADER, 0, true},
      {SPACE_VIEW3D, RGN_TYPE_HEADER, 0xffff, false},
      {SPACE_SEQ, RGN_TYPE_PREVIEW, TIME_SEQ, true},
      {SPACE_IMAGE, RGN_TYPE_PREVIEW, TIME_SEQ, false},
      {SPACE_OUTLINER, RGN_TYPE_UI, TIME_ALL_BUTS_WIN, true},
      {SPACE_NODE, RGN_TYPE_WINDOW, TIME_NODES, true},
      {SPACE_IMAGE, RGN_TYPE_WINDOW, TIME_ALL_IMAGE_WIN, true},
      {SPACE_BUTS, RGN_TYPE_WINDOW, TIME_ALL_3D_WIN, false},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(playback_redraw_match(c.space, c.region, c.redraws), c.match)
        << c.space << " " << c.region << " " << c.redraws;
  }
}

TEST_F(Playback, StepTagsTheStartRegionAndTheMatchingOnes)
{
  ScrArea *view = static_cast<ScrArea *>(screen->areabase.first);
  view->spacetype = SPACE_VIEW3D;
  ScrArea *timeline = screen_area_divide(&win, screen, view, 'v', 0.5f);
  ASSERT_NE(timeline, nullptr);
  timeline->spacetype = SPACE_TIME;
  ARegion *view_main = screen_test_region_add(view, RGN_TYPE_WINDOW, RGN_ALIGN_NONE);
  ARegion *time_main = screen_test_region_add(timeline, RGN_TYPE_WINDOW, RGN_ALIGN_NONE);
  ARegion *time_header = screen_test_region_add(timeline, RGN_TYPE_HEADER, RGN_ALIGN_TOP);
  ED_screen_playback_timer_set(C, TIME_ALL_ANIM_WIN, 0, 1);
  // Setting up and starting playback may already have tagged these regions, so the tags are
  // cleared to see those of step() alone.
  for (ARegion *region : {view_main, time_main, time_header}) {
    region->do_draw = 0;
  }
  step(0.0);
  EXPECT_EQ(view_main->do_draw, 0);
  EXPECT_NE(time_main->do_draw, 0);
  EXPECT_NE(time_header->do_draw, 0);
}

TEST_F(Playback, TheTopLeftView3DRegion)
{
  bScreen *s = ED_screen_create(&win, nullptr, "views");
  ScrArea *a = static_cast<ScrArea *>(s->areabase.first);
  a->spacetype = SPACE_VIEW3D;
  ARegion *low = screen_test_region_add(a, RGN_TYPE_WINDOW, RGN_ALIGN_NONE);
  ARegion *high = screen_test_region_add(a, RGN_TYPE_WINDOW, RGN_ALIGN_NONE);
  ARegion *far = screen_test_region_add(a, RGN_TYPE_WINDOW, RGN_ALIGN_NONE);
  // Y grows upwards, so of the two regions at the left edge the one from 500 to 600 wins.
  low->winrct = {0, 100, 0, 100};
  high->winrct = {0, 100, 500, 600};
  far->winrct = {10500, 10600, 0, 100};
  EXPECT_EQ(screen_top_left_view3d_region(s), high);
  high->winrct = low->winrct;
  // With equal rectangles the region earlier in the list is kept.
  EXPECT_EQ(screen_top_left_view3d_region(s), low);
  // Regions starting as far right as 10500 are not considered, so nothing is found once all three
  // are there.
  low->winrct = high->winrct = far->winrct;
  EXPECT_EQ(screen_top_left_view3d_region(s), nullptr);
}

TEST_F(Playback, FrameRateRecordOnlyWithThePreference)
{
  QKE_userdef.uiflag |= USER_SHOW_FPS;
  ED_screen_playback_timer_set(C, 0, 0, 1);
  // The record stores the timer's last firing time, set by hand here to give known values.
  screen->animtimer->last_fire = 5.0;
  step(0.0);
  ASSERT_NE(scene->fps_info, nullptr);
  screen->animtimer->last_fire = 6.0;
  step(0.0);
  const auto *times = static_cast<const double *>(scene->fps_info);
  EXPECT_EQ(times[0], 5.0);
  EXPECT_EQ(times[1], 6.0);
  QKE_userdef.uiflag &= ~USER_SHOW_FPS;
  // One step with the preference off is enough to drop the record.
  step(0.0);
  EXPECT_EQ(scene->fps_info, nullptr);
}

} // namespace
