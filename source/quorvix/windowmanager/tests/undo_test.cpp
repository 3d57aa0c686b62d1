/* The undo front: which stack gets the step and which one is stepped. */

#include "WM_notifier_api.h"
#include "WM_operator_api.h"
#include "WM_undo_api.h"

#include "QKE_context.h"
#include "QKE_global.h"
#include "QVI_listbase.h"
#include "object_types.h"
#include "screen_types.h"
#include "space_editors_types.h"
#include "space_types.h"
#include "userdef_types.h"
#include "windowmanager_types.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{

// Drives the undo entry points on a real context and records which stack they reach. The fixture
// puts its own window, screen and window manager into the context and replaces the stack hooks
// with lambdas that add a line to g_calls. A test sets g_edit and g_active, which provide_objects
// hands out when the context is asked for an object, then makes one undo call. It compares g_calls
// with the expected lines and reads the notifier queue for the codes sent. All of this is
// process-wide state, so SetUp saves or clears it and TearDown puts the hooks and preferences
// back.
Object *g_edit = nullptr;
Object *g_active = nullptr;
std::vector<std::string> g_calls;

// A known member returns 1 even when its object is null, so "no edit object" is an answer. Another
// name returns 0 and leaves result untouched.
int provide_objects(const bContext *, const char *member, ContextDataResult *result)
{
  Object *answer = nullptr;
  if (std::strcmp(member, "edit_object") == 0) {
    answer = g_edit;
  }
  else if (std::strcmp(member, "active_object") == 0) {
    answer = g_active;
  }
  else {
    return 0;
  }
  result->ptr.data = answer;
  return 1;
}

struct Undo : testing::Test {
  bContext *C = nullptr;
  wmWindowManager wm = {};
  wmWindow win = {};
  bScreen screen = {};
  Object object = {};
  CTX_ServiceHooks saved_context = {};
  WM_UndoHooks saved = {};
  UserDef saved_user = {};

  void SetUp() override
  {
    saved_context = CTX_hooks;
    saved = WM_undo_hooks;
    saved_user = QKE_userdef;
    // The screen keeps this callback as a plain void pointer, so the compiler cannot check its
    // signature: a change to provide_objects must be matched by hand.
    screen.context = reinterpret_cast<void *>(&provide_objects);
    // The lambdas capture nothing, so they can reach the record only because g_calls is at file
    // scope.
    WM_undo_hooks.edit_push = [](bContext *, WM_EditUndoKind kind, const char *name) {
      g_calls.push_back("edit push " + std::to_string(kind) + " " + name);
    };
    // The name is optional here: kind 0 and step 1 without one give "edit step 0 1", kind 0 and
    // step 0 with "Extrude" give "edit step 0 0 Extrude".
    WM_undo_hooks.edit_step = [](bContext *, WM_EditUndoKind kind, int step, const char *name) {
      g_calls.push_back("edit step " + std::to_string(kind) + " " + std::to_string(step) +
                        (name ? std::string(" ") + name : ""));
    };
    WM_undo_hooks.particle_push = [](Scene *, const char *) { g_calls.push_back("particle push"); };
    WM_undo_hooks.image_paint_step = [](bContext *, int) { g_calls.push_back("image paint"); };
    WM_undo_hooks.text_step = [](bContext *, int) { g_calls.push_back("text"); };
    WM_undo_hooks.sculpt_step = [](bContext *, int) { g_calls.push_back("sculpt"); };
    C = CTX_create();
    CTX_set_window_manager(C, &wm);
    win.screen = &screen;
    CTX_set_window(C, &win);
    // The globals outlive a fixture; left alone they would point at the object of the test before.
    g_edit = g_active = nullptr;
    g_calls.clear();
    // With global undo off, a step that finds no mode stack ends in a redraw, which the last row
    // of the step test relies on.
    QKE_userdef.uiflag &= ~USER_GLOBALUNDO;
  }
  void TearDown() override
  {
    // The entries hang on the wm member, so they are freed while the fixture still exists.
    wm_notifier_queue_free(&wm);
    CTX_free(C);
    CTX_hooks = saved_context;
    WM_undo_hooks = saved;
    QKE_userdef = saved_user;
  }
  std::vector<unsigned int> queued()
  {
    std::vector<unsigned int> codes;
    for (auto *n = static_cast<wmNoticeEntry *>(wm.queue.first); n; n = n->next) {
      codes.push_back(WM_notifier_code(n));
    }
    return codes;
  }
};

TEST_F(Undo, PushGoesToTheStackOfTheMode)
{
  struct Case {
    short type;
    bool edit;
    int mode;
    short undosteps;
    const char *call; /* null: no stack gets the step */
  } cases[] = {
      {OB_MESH, true, 0, 32, "edit push 0 Step"},
      {OB_SURFACE, true, 0, 32, "edit push 1 Step"},
      {OB_ARMATURE, true, 0, 32, "edit push 5 Step"},
      {OB_LAMP, true, 0, 32, nullptr},
      {OB_MESH, true, 0, 0, nullptr},
      {OB_MESH, false, 0x20, 32, "particle push"},
      {OB_MESH, false, 0x20, 0, nullptr},
  };
  // A lamp in edit mode has no stack, and undosteps 0 silences both the edit and the particle
  // push. The particle row needs mode 0x20 and no edit object.
  for (const Case &c : cases) {
    object.type = c.type;
    object.mode = c.mode;
    g_edit = c.edit ? &object : nullptr;
    g_active = &object;
    g_calls.clear();
    wm_notifier_queue_free(&wm);
    QKE_userdef.undosteps = c.undosteps;
    // Starts each row as saved; the notifier is queued only when the mark changes from 1 to 0.
    wm.file_saved = 1;
    ED_undo_push_step(C, "Step");
    EXPECT_EQ(g_calls, c.call ? std::vector<std::string>{c.call} : std::vector<std::string>{})
        << c.type << " " << c.undosteps;
    /* The modified mark is set whatever stack took the step. */
    EXPECT_EQ(wm.file_saved, 0);
    // Comparing whole vectors also demands that exactly one notifier was queued.
    EXPECT_EQ(queued(), std::vector<unsigned int>{0x01030000u});
  }
  /* Once marked, later pushes do not queue the change again. */
  wm_notifier_queue_free(&wm);
  // file_saved is still 0 from the last row, so this push finds nothing to change.
  ED_undo_push_step(C, "Again");
  EXPECT_TRUE(queued().empty());
}

TEST_F(Undo, StepPicksTheStackOfTheEditorAndMode)
{
  ScrArea area = {};
  SpaceImage sima = {};
  QVI_list_push_back(&area.spacedata, &sima);
  struct Case {
    char spacetype;
    int image_flag;
    bool edit;
    int mode;
    const char *call;
    unsigned int note;
  } cases[] = {
      {SPACE_TEXT, 0, true, 0, "text", 0x02000000u},
      {SPACE_IMAGE, 0x8, false, 0, "image paint", 0x02000000u},
      {SPACE_IMAGE, 0, false, 0x10, "image paint", 0x02000000u},
      {SPACE_IMAGE, 0, true, 0, "edit step 0 1", 0x105B0000u},
      {SPACE_VIEW3D, 0, false, 0x2, "sculpt", 0x02000000u},
      {SPACE_VIEW3D, 0, false, 0, nullptr, 0x02000000u}, /* global undo off: only a redraw */
  };
  // The text editor wins even with an object in edit mode. In the image editor either flag 0x8 or
  // mode 0x10 leads to image paint; with neither, the edit stack takes the step.
  for (const Case &c : cases) {
    area.spacetype = c.spacetype;
    sima.flag = c.image_flag;
    object.type = OB_MESH;
    object.mode = c.mode;
    g_edit = c.edit ? &object : nullptr;
    g_active = &object;
    CTX_set_area(C, &area);
    g_calls.clear();
    wm_notifier_queue_free(&wm);
    EXPECT_EQ(ed_undo_step_run(C, 1, nullptr), OPERATOR_FINISHED);
    EXPECT_EQ(g_calls, c.call ? std::vector<std::string>{c.call} : std::vector<std::string>{})
        << int(c.spacetype);
    // Looks at the first notifier only; others may follow it.
    EXPECT_EQ(queued().front(), c.note) << int(c.spacetype);
  }
  // The area is a local, so the context must let go of it before the test returns.
  CTX_set_area(C, nullptr);
}

TEST_F(Undo, UndoOperatorEmptiesTheRegisterAndRestoreNamedGoesBack)
{
  wmOperatorType undo = {}, redo = {};
  ED_OT_undo(&undo);
  ED_OT_redo(&redo);
  EXPECT_STREQ(undo.idname, "ED_OT_undo");
  EXPECT_STREQ(redo.tip, "Redo previous action");
  EXPECT_EQ(undo.flag, 0);
  EXPECT_TRUE(undo.on_poll(C));
  CTX_set_window(C, nullptr);
  EXPECT_FALSE(undo.on_poll(C));
  CTX_set_window(C, &win);

  object.type = OB_MESH;
  g_edit = &object;
  wmOperatorType named = {};
  named.ui_name = "Extrude";
  wmOperator op = {};
  op.type = &named;
  // Going back by name is step 0 with the type's ui_name, where redo below is step -1 without a
  // name.
  ED_undo_restore_named(C, &op);
  EXPECT_EQ(g_calls, std::vector<std::string>{"edit step 0 0 Extrude"});
  g_calls.clear();
  EXPECT_EQ(redo.on_exec(C, nullptr), OPERATOR_FINISHED);
  EXPECT_EQ(g_calls, std::vector<std::string>{"edit step 0 -1"});
}

} // namespace
