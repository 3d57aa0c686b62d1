/* Starting the game from a view with the engine replaced by a recording double: the context it
 * runs in, the rectangle, the parameters written, what is set aside meanwhile and given back. */
#include "view3d_game_start.h"
#include "view3d_intern.h"
#include "view3d_object_flags.h"

#include "gpu_test_context.h"

#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QKE_global.h"
#include "QKE_report.h"
#include "QVI_listbase.h"
#include "RNA_access.h"
#include "SystemParameters.h"
#include "WM_draw_api.h"
#include "WM_event_api.h"
#include "WM_operator_api.h"
#include "WM_types.h"

#include "object_types.h"
#include "rect_types.h"
#include "scene_types.h"
#include "screen_types.h"
#include "space_types.h"
#include "userdef_types.h"
#include "view3d_types.h"
#include "windowmanager_types.h"

#include <GL/gl.h>

#include <gtest/gtest.h>

#include <string>

namespace
{

/* What the engine saw while it ran. */
struct ShellCall {
  // Stays 0 when the start is refused or cancelled before the engine is reached.
  int calls = 0;
  ScrArea *area = nullptr;
  ARegion *region = nullptr;
  // A copy of what the hook's pointer refers to, so a test can compare it after the operator has
  // returned.
  rcti rect{};
  int flag = 0;
  bool queue_empty = false;
  // Depth of the GL attribute stack during the run; one more than before means that the state was
  // pushed around the engine.
  GLint attrib_depth = 0;
};
// The recording lambda in SetUp captures nothing, so what it sees has to go to a variable at
// namespace scope. SetUp resets it for each test.
ShellCall shell;
// The object that context_provider hands out as active; null makes the context answer that there
// is none.
Object *active = nullptr;

// Stands in for the screen's context callback: returns 1 with the result filled for
// "active_object" while one is set, and 0 for any other member, which leaves that member
// unanswered.
int context_provider(const bContext *, const char *member, ContextDataResult *result)
{
  if (std::string(member) == "active_object" && active) {
    CTX_result_set_id_pointer(result, &active->id);
    return 1;
  }
  return 0;
}

class GameStart : public GPUContextTest
{
protected:
  CTX_ServiceHooks saved_ctx = {};
  View3DGameHooks saved_hooks = {};
  UserDef saved_userdef = {};
  bContext *C = nullptr;
  wmWindowManager wm{};
  wmWindow win{};
  bScreen screen{};
  Scene scene{};
  ScrArea other{}, view_area{};
  ARegion other_region{}, header{}, region{};
  View3D v3d{};
  RegionView3D rv3d{};
  ReportList reports{};

  void SetUp() override
  {
    GPUContextTest::SetUp();
    // A skip in the base SetUp does not end this one, so it has to return by itself before
    // anything is saved or built.
    if (IsSkipped()) {
      return;
    }
    // The hooks and preferences are process-wide, so they are copied before the first change and
    // TearDown can put them back.
    saved_ctx = CTX_hooks;
    saved_hooks = view3d_game_hooks;
    saved_userdef = QKE_userdef;
    screen.context = reinterpret_cast<void *>(context_provider);
    active = nullptr;
    shell = {};
    // The double records the context as the engine would find it, then leaves an event and a
    // changed line width behind to show whether the operator tidies up after it.
    view3d_game_hooks.start_shell = [](bContext *C, ARegion *r, const rcti *rect, int flag) {
      shell.calls++;
      shell.area = CTX_get_area(C);
      shell.region = CTX_get_region(C);
      EXPECT_EQ(r, shell.region);
      shell.rect = *rect;
      shell.flag = flag;
      shell.queue_empty = CTX_get_window(C)->queue.first == nullptr;
      glGetIntegerv(GL_ATTRIB_STACK_DEPTH, &shell.attrib_depth);
      /* The engine leaves an event of its own and GL state behind. */
      wmEvent e{};
      e.kind = 4;
      WM_event_queue_append(CTX_get_window(C), &e);
      glLineWidth(7.0f);
    };
    RNA_init();
    WM_operatortype_register(VIEW3D_OT_game_start);
    QKE_report_list_init(&reports, RPT_STORE);

    // Equal aspect and equal resolution make the camera frame square, which the letterbox
    // rectangle below is computed from.
    scene.r.xasp = scene.r.yasp = 1.0f;
    scene.r.xsch = scene.r.ysch = 100;
    screen.scene = &scene;
    win.screen = &screen;
    QVI_list_push_back(&wm.windows, &win);
    other.spacetype = SPACE_OUTLINER;
    other_region.regiontype = RGN_TYPE_WINDOW;
    QVI_list_push_back(&other.regionbase, &other_region);
    view_area.spacetype = SPACE_VIEW3D;
    v3d.spacetype = SPACE_VIEW3D;
    QVI_list_push_back(&view_area.spacedata, &v3d);
    // The header is linked before the main region, so taking the area's first region would give
    // the wrong one.
    header.regiontype = RGN_TYPE_HEADER;
    QVI_list_push_back(&view_area.regionbase, &header);
    region.regiontype = RGN_TYPE_WINDOW;
    region.regiondata = &rv3d;
    // The bounds are inclusive: 499 - 100 + 1 = 400 and 349 - 50 + 1 = 300, matching winx and
    // winy.
    region.winrct = {100, 499, 50, 349};
    region.winx = 400;
    region.winy = 300;
    region.swinid = wm_subwindow_add(&win, &region.winrct);
    QVI_list_push_back(&view_area.regionbase, &region);
    // The outliner comes first in the screen, so the operator has to search past it to find the
    // view.
    QVI_list_push_back(&screen.areabase, &other);
    QVI_list_push_back(&screen.areabase, &view_area);
    rv3d.persp = RV3D_PERSP;
    // The records start zeroed, so filling the diagonals gives identity matrices.
    for (int i = 0; i < 4; i++) {
      rv3d.winmat[i][i] = rv3d.viewmat[i][i] = 1.0f;
    }
    C = CTX_create();
    CTX_set_window_manager(C, &wm);
    CTX_set_window(C, &win);
    CTX_set_screen(C, &screen);
    CTX_set_scene(C, &scene);
    // The context starts outside the view, so every run also exercises the switch to the view and
    // back.
    CTX_set_area(C, &other);
    CTX_set_region(C, &other_region);
  }
  void TearDown() override
  {
    if (IsSkipped()) {
      return;
    }
    // The window is a member and is not freed itself, but its queued events and subwindows are
    // heap data that must go before the context and the types.
    wm_window_events_release_all(&win);
    wm_subwindows_release(&win);
    CTX_free(C);
    QKE_report_list_clear(&reports);
    SystemParameters_free(SystemParameters_instance());
    WM_operatortypes_free_all();
    RNA_shutdown();
    CTX_hooks = saved_ctx;
    view3d_game_hooks = saved_hooks;
    QKE_userdef = saved_userdef;
  }

  // Polls and executes the operator as a key press would, but without an event. A refused poll
  // gives 0 and exec is not called.
  int run()
  {
    // The operator gets the fixture's own report list, so a test can read the error after the
    // instance is released.
    wmOperator *op = wm_operator_instance_create(
        &wm, WM_operatortype_lookup_silent("VIEW3D_OT_game_start"), nullptr, &reports);
    EXPECT_NE(op, nullptr);
    if (!op) {
      return 0;
    }
    const int result = op->type->on_poll(C) ? op->type->on_exec(C, op) : 0;
    WM_operator_release(op);
    return result;
  }
};

TEST_F(GameStart, FromAnotherAreaTheGameRunsInTheFirstViewAndTheAreaComesBack)
{
  EXPECT_EQ(run(), OPERATOR_FINISHED);
  EXPECT_EQ(shell.calls, 1);
  EXPECT_EQ(shell.area, &view_area);
  EXPECT_EQ(shell.region, &region) << "the main region, not the header before it";
  EXPECT_EQ(shell.flag, 1);
  EXPECT_EQ(CTX_get_area(C), &other);
  EXPECT_EQ(CTX_get_region(C), &other_region);
  EXPECT_EQ(CTX_get_window(C), &win);
}

TEST_F(GameStart, LetterboxCameraFramingDrawsInsideTheFrameOtherwiseTheRegion)
{
  /* A square camera frame half the region's larger side, centred: 200 by 200 pixels. */
  const rcti whole = region.winrct, frame = {200, 400, 100, 300};
  struct Case {
    const char *what;
    int persp, framing, stereo;
    float camzoom;
    rcti rect;
  };
  // The region's centre is x 100 + 400 / 2 = 300 and y 50 + 300 / 2 = 200; 100 pixels to each side
  // give 200 to 400 and 100 to 300. The remaining rows each change one setting, and that is enough
  // to fall back to the whole region.
  const Case cases[] = {
      {"letterbox camera", RV3D_CAMOB, 0, 1, 0.0f, frame},
      {"extend", RV3D_CAMOB, 1, 1, 0.0f, whole},
      {"scale", RV3D_CAMOB, 2, 1, 0.0f, whole},
      {"dome", RV3D_CAMOB, 0, 3, 0.0f, whole},
      {"not camera view", RV3D_PERSP, 0, 1, 0.0f, whole},
      {"a frame larger than the region", RV3D_CAMOB, 0, 1, 50.0f, whole},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    rv3d.persp = short(c.persp);
    rv3d.camzoom = c.camzoom;
    scene.gm.framing.type = char(c.framing);
    scene.gm.stereoflag = short(c.stereo);
    // Stops at a failed run, since shell.rect would still hold the rectangle of the previous case.
    ASSERT_EQ(run(), OPERATOR_FINISHED);
    EXPECT_EQ(shell.rect.xmin, c.rect.xmin);
    EXPECT_EQ(shell.rect.xmax, c.rect.xmax);
    EXPECT_EQ(shell.rect.ymin, c.rect.ymin);
    EXPECT_EQ(shell.rect.ymax, c.rect.ymax);
  }
}

TEST_F(GameStart, TheSettingsReachTheEngineAsTheirMaskedBits)
{
  // The expected values are the bits themselves, not 0 or 1: fixedtime reads 0x2 and displaylists
  // 0x20. The flags left out of this mask must arrive as 0.
  scene.gm.flag = 0x2 | 0x8 | 0x20 | 0x2000;
  scene.gm.matmode = 2;
  // The mipmap setting comes from the user preferences, while the other flags come from the scene.
  QKE_userdef.gameflags = 0x4;
  ASSERT_EQ(run(), OPERATOR_FINISHED);
  SystemParameters *sp = SystemParameters_instance();
  struct Case {
    const char *name;
    int value;
  };
  const Case cases[] = {
      {"nomipmap", 0x4},         {"show_framerate", 0x8},
      {"show_profile", 0x8},     {"show_properties", 0},
      {"show_physics", 0},       {"fixedtime", 0x2},
      {"animation_record", 0x2000}, {"ignore_deprecation_warnings", 0},
      {"quorvix_material", 0},   {"quorvix_glsl_material", 1},
      {"displaylists", 0x20},
  };
  for (const Case &c : cases) {
    // The fallback of -1 tells a parameter that was never written from one written as 0.
    EXPECT_EQ(SystemParameters_read_int(sp, c.name, -1), c.value) << c.name;
  }
}

TEST_F(GameStart, PendingEventsAndGLStateWaitAndComeBackWhatTheGameLeftIsFreed)
{
  wmEvent pending{};
  pending.kind = 97;
  WM_event_queue_append(&win, &pending);
  WM_event_queue_append(&win, &pending);
  // The address is kept because the same event records must return to the queue, not copies of
  // them.
  wmEvent *first = static_cast<wmEvent *>(win.queue.first);
  GLint depth = 0;
  glGetIntegerv(GL_ATTRIB_STACK_DEPTH, &depth);
  glLineWidth(2.0f);
  // Counted after both events are queued, so a block that survives from the run shows as a
  // difference.
  const size_t blocks = MEM_blocks_in_use();

  ASSERT_EQ(run(), OPERATOR_FINISHED);
  EXPECT_TRUE(shell.queue_empty) << "the engine runs without the editor's events";
  EXPECT_EQ(shell.attrib_depth, depth + 1);
  EXPECT_EQ(win.queue.first, first);
  EXPECT_EQ(QVI_list_count(&win.queue), 2) << "only the editor's own events come back";
  EXPECT_EQ(MEM_blocks_in_use(), blocks) << "the event the game left is freed";
  GLint after_depth = 0;
  GLfloat width = 0.0f;
  glGetIntegerv(GL_ATTRIB_STACK_DEPTH, &after_depth);
  glGetFloatv(GL_LINE_WIDTH, &width);
  EXPECT_EQ(after_depth, depth);
  EXPECT_EQ(width, 2.0f);
}

TEST_F(GameStart, ObjectModeOnlyAndNoViewCancelsWithoutChange)
{
  Object ob{};
  active = &ob;
  struct Case {
    int mode;
    bool runs;
  };
  for (const Case &c : {Case{0, true}, Case{OB_MODE_SCULPT, false},
                        Case{OB_MODE_TEXTURE_PAINT, false}, Case{OB_MODE_POSE, false}}) {
    SCOPED_TRACE(c.mode);
    ob.mode = short(c.mode);
    // Asks the poll alone: a full run in the allowed mode would start the engine and spoil the
    // check for zero calls below.
    wmOperatorType *ot = WM_operatortype_lookup_silent("VIEW3D_OT_game_start");
    EXPECT_EQ(bool(ot->on_poll(C)), c.runs);
  }
  // Back in object mode the poll passes, so the cancel that follows comes from exec finding no 3D
  // view.
  ob.mode = 0;

  QVI_list_unlink(&screen.areabase, &view_area);
  EXPECT_EQ(run(), OPERATOR_CANCELLED);
  QVI_list_push_back(&screen.areabase, &view_area);
  EXPECT_EQ(shell.calls, 0);
  EXPECT_EQ(CTX_get_area(C), &other);
  EXPECT_EQ(SystemParameters_read_int(SystemParameters_instance(), "nomipmap", -1), -1)
      << "nothing is written";
}

TEST_F(GameStart, WithoutTheEngineTheStartReportsItAndRestores)
{
  view3d_game_hooks.start_shell = nullptr;
  EXPECT_EQ(run(), OPERATOR_CANCELLED);
  char *text = QKE_report_list_to_string(&reports, RPT_ERROR);
  // Must hold before the text is turned into a std::string, which cannot be built from null.
  ASSERT_NE(text, nullptr);
  EXPECT_NE(std::string(text).find("The game engine is not built"), std::string::npos);
  MEM_free_block(text);
  EXPECT_EQ(CTX_get_area(C), &other);
}

}  // namespace
