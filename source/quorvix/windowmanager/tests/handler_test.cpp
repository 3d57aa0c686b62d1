/* The handler walk and the event pass: keymap items, blocking handlers, clicks and double
 * clicks, broadcast events and handlers removed during the walk. */

#include "WM_event_api.h"
#include "WM_handler_api.h"
#include "WM_keymap_api.h"
#include "WM_operator_api.h"

#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QKE_global.h"
#include "QKE_report.h"
#include "QVI_listbase.h"
#include "RNA_access.h"
#include "screen_types.h"
#include "windowmanager_types.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{

// Names of the operators that ran, in call order. Operator callbacks are plain function pointers
// and can't carry test state, so what they record or read lives in globals. SetUp empties this
// list before each test.
std::vector<std::string> g_runs;
// What exec_first returns. A test that changes it need not put it back, because SetUp resets it to
// a plain finish.
int g_first_answer = OPERATOR_FINISHED;
// The clock fake_now reports. It stands still, so the age of a click is exactly the offset a test
// subtracts from it.
double g_now = 100.0;

double fake_now(void)
{
  return g_now;
}

int exec_first(bContext *, wmOperator *)
{
  g_runs.push_back("first");
  return g_first_answer;
}
int exec_second(bContext *, wmOperator *)
{
  g_runs.push_back("second");
  return OPERATOR_FINISHED;
}
void define_first(wmOperatorType *ot)
{
  ot->ui_name = "First";
  ot->idname = "TEST_OT_first";
  ot->on_exec = exec_first;
}
void define_second(wmOperatorType *ot)
{
  ot->ui_name = "Second";
  ot->idname = "TEST_OT_second";
  ot->on_exec = exec_second;
}

// The window manager, window, screen and keymap are plain members linked together by pointer, not
// heap objects. TearDown therefore empties the lists hanging off them and frees only the context
// itself.
struct Handlers : testing::Test {
  bContext *C = nullptr;
  wmWindowManager wm = {};
  wmWindow win = {};
  wmEvent state = {};
  bScreen screen = {};
  wmKeyMap keymap = {};
  WM_HandlerHooks saved = {};

  void SetUp() override
  {
    RNA_init();
    WM_operatortype_register(define_first);
    WM_operatortype_register(define_second);
    C = CTX_create();
    CTX_set_window_manager(C, &wm);
    // Tests write the previous press through this struct, which the handler code reads as the
    // window's last known input.
    win.eventstate = &state;
    win.screen = &screen;
    QVI_list_push_back(&wm.windows, &win);
    CTX_set_window(C, &win);
    // Taken before the test body runs, so a test may replace hooks freely.
    saved = WM_handler_hooks;
    WM_time_source_set(fake_now);
    g_runs.clear();
    g_first_answer = OPERATOR_FINISHED;
  }
  void TearDown() override
  {
    // Handlers go first, while the context and the operator types they may refer to still exist.
    WM_handlers_release(C, &win.handlers);
    WM_handlers_release(C, &win.modalhandlers);
    wm_window_events_release_all(&win);
    WM_keymap_items_clear(&keymap);
    QKE_report_list_clear(&wm.reports);
    // Restored only after the handler lists are released, so a hook set by a test is still in
    // place during that release.
    WM_handler_hooks = saved;
    WM_time_source_set(nullptr);
    CTX_free(C);
    WM_operatortypes_free_all();
    RNA_shutdown();
  }

  // Adds to the fixture's keymap with no modifier and no held key. The order of calls matters,
  // since the walk tries items in that order.
  wmKeyMapItem *item(const char *idname, short type, short val)
  {
    return WM_keymap_item_add(&keymap, idname, type, val, 0, 0);
  }
  // Fields not set here are zero: no modifiers, no held key, no character and position 0,0. Tests
  // fill in what they need.
  wmEvent event(short kind, short value)
  {
    wmEvent e = {};
    e.kind = kind;
    e.state = value;
    return e;
  }
};

TEST_F(Handlers, SecondMatchingItemRunsOnlyAfterAPassThrough)
{
  item("TEST_OT_first", A, WM_EVENT_PRESS);
  item("TEST_OT_second", A, WM_EVENT_PRESS);
  WM_event_add_keymap_handler(&win.handlers, &keymap);
  wmEvent e = event(A, WM_EVENT_PRESS);
  // A plain finish ends the walk at the first item, so the second one never runs although it
  // matches too.
  EXPECT_EQ(wm_handlers_process(C, &e, &win.handlers), WM_HANDLER_BREAK);
  EXPECT_EQ(g_runs, std::vector<std::string>{"first"});

  g_runs.clear();
  g_first_answer = OPERATOR_FINISHED | OPERATOR_PASS_THROUGH;
  // The pass-through bit lets the walk reach the second item. The result gathers bits from both:
  // the second item's finish gives BREAK as before, and HANDLED appears only now that the first
  // one passed the event on.
  EXPECT_EQ(wm_handlers_process(C, &e, &win.handlers), WM_HANDLER_BREAK | WM_HANDLER_HANDLED);
  EXPECT_EQ(g_runs, (std::vector<std::string>{"first", "second"}));
  // With several matches, the name left on the event is that of the last item run.
  EXPECT_STREQ(e.matched_item_name, "TEST_OT_second");
}

/* An operator run from a keymap item that edits that keymap. */
wmKeyMap *g_edited = nullptr;
// Picks the edit exec_editor makes: true deletes the item after its own, false adds a new item.
bool g_delete_next = false;
int exec_editor(bContext *, wmOperator *)
{
  g_runs.push_back("editor");
  // Assumes the editor's own item is the first in the keymap, so a test must add it before the
  // others. Its next item is the one the walk would visit afterwards.
  auto *self = static_cast<wmKeyMapItem *>(g_edited->items.first);
  if (g_delete_next) {
    WM_keymap_item_delete(g_edited, self->next);
  }
  else {
    // Bound to B while the test sends A, so the new item changes the list being walked without
    // ever running itself.
    WM_keymap_item_add(g_edited, "TEST_OT_first", B, WM_EVENT_PRESS, 0, 0);
  }
  // Without the pass-through bit the walk would stop here, and the effect of the edit on later
  // items could not be seen.
  return OPERATOR_FINISHED | OPERATOR_PASS_THROUGH;
}
void define_editor(wmOperatorType *ot)
{
  ot->ui_name = "Editor";
  ot->idname = "TEST_OT_editor";
  ot->on_exec = exec_editor;
}

TEST_F(Handlers, OperatorEditingItsKeymapDuringTheWalk)
{
  WM_operatortype_register(define_editor);
  g_edited = &keymap;
  item("TEST_OT_editor", A, WM_EVENT_PRESS);
  item("TEST_OT_second", A, WM_EVENT_PRESS);
  WM_event_add_keymap_handler(&win.handlers, &keymap);
  // The add pass has to come first: the delete pass removes the second item for good, and the add
  // pass expects it to run.
  for (bool delete_next : {false, true}) {
    g_delete_next = delete_next;
    g_runs.clear();
    // A new event for each pass, so nothing the previous walk wrote on it, such as the matched
    // name, carries over.
    wmEvent e = event(A, WM_EVENT_PRESS);
    wm_handlers_process(C, &e, &win.handlers);
    /* The walk goes on after the editing item; a deleted item is not run. */
    EXPECT_EQ(g_runs, delete_next ? std::vector<std::string>{"editor"} :
                                    (std::vector<std::string>{"editor", "second"}));
  }
}

TEST_F(Handlers, KeymapHandlerOncePerKeymap)
{
  // Adding the same keymap again returns the existing handler. The two calls may be evaluated in
  // either order, which is fine because only equality is checked.
  EXPECT_EQ(WM_event_add_keymap_handler(&win.handlers, &keymap),
            WM_event_add_keymap_handler(&win.handlers, &keymap));
  EXPECT_EQ(QVI_list_count(&win.handlers), 1);
  testing::internal::CaptureStdout();
  // A null keymap adds no handler and is reported on standard output, hence the capture around
  // this call.
  EXPECT_EQ(WM_event_add_keymap_handler(&win.handlers, nullptr), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "WM_event_add_keymap_handler called with NULL keymap\n");
}

TEST(KeymapItems, Matching)
{
  // The first five fields describe the item, the next six the event, and the last is the expected
  // answer. In an item, -1 accepts anything: row four takes state 2 with shift and ctrl held. Type
  // -2 asks for text, and needs both a character and a key that types one: A with 'a' matches
  // despite a different state and a held key, while F1 with 'a' does not.
  struct Case {
    short type, val, shift, ctrl, keymodifier;
    short event_kind, event_state, event_shift, event_ctrl, event_held;
    unsigned char event_char;
    int matches;
  } cases[] = {
      {A, 1, 1, -1, 0, A, 1, 3, 1, 0, 0, 1},  /* shift 1 matches shift state 3 */
      {A, 1, 1, 0, 0, A, 1, 0, 0, 0, 0, 0},   /* shift required */
      {A, 1, 0, 0, 0, A, 1, 1, 0, 0, 0, 0},   /* 0 matches only 0 */
      {A, -1, -1, -1, 0, A, 2, 1, 1, 0, 0, 1}, /* any value and modifiers */
      {-1, 1, 0, 0, 0, B, 1, 0, 0, 0, 0, 1},  /* any code */
      {A, 1, 0, 0, 0, B, 1, 0, 0, 0, 0, 0},
      {B, 1, 0, 0, A, B, 1, 0, 0, A, 0, 1},   /* key modifier held */
      {B, 1, 0, 0, 0, B, 1, 0, 0, A, 0, 0},   /* a held key must be asked for */
      {-2, 1, 0, 0, 0, A, 2, 1, 0, A, 'a', 1}, /* text input ignores the rest */
      {-2, 1, 0, 0, 0, F1, 1, 0, 0, 0, 'a', 0},
      {ACTIONMOUSE, 1, 0, 0, 0, LEFTMOUSE, 1, 0, 0, 0, 0, 1},
  };
  for (const Case &c : cases) {
    wmKeyMapItem kmi = {};
    kmi.type = c.type;
    kmi.val = c.val;
    kmi.shift = c.shift;
    kmi.ctrl = c.ctrl;
    kmi.keymodifier = c.keymodifier;
    wmEvent e = {};
    e.kind = c.event_kind;
    e.state = c.event_state;
    e.shift_key = c.event_shift;
    e.ctrl_key = c.event_ctrl;
    e.held_key = c.event_held;
    e.char_code = c.event_char;
    EXPECT_EQ(wm_keymap_item_matches(&kmi, &e), c.matches)
        << "item " << c.type << " event " << c.event_kind;
    // The same pair is tried again with only the flag changed, so rows that matched a moment ago
    // show that an inactive item is skipped whatever the event.
    kmi.flag = KMI_INACTIVE;
    EXPECT_EQ(wm_keymap_item_matches(&kmi, &e), 0);
  }
}

TEST_F(Handlers, BlockingHandlerStopsTheWalkWithoutAMatch)
{
  // An empty keymap can't match, so only the blocking flag on its handler can stop the walk before
  // it reaches the item that would run.
  wmKeyMap other = {};
  wmHandlerEntry *blocking = WM_event_add_keymap_handler(&win.handlers, &other);
  blocking->handler_flags = WM_HANDLER_BLOCKING;
  item("TEST_OT_first", A, WM_EVENT_PRESS);
  WM_event_add_keymap_handler(&win.handlers, &keymap);
  wmEvent e = event(A, WM_EVENT_PRESS);
  EXPECT_EQ(wm_handlers_process(C, &e, &win.handlers), WM_HANDLER_BREAK);
  EXPECT_TRUE(g_runs.empty());
}

TEST_F(Handlers, DoubleClickThenClickThenRelease)
{
  std::vector<short> seen;
  // A lambda with captures can't become a function pointer, so the handler reaches the local
  // vector through a static pointer, set again on every run.
  static std::vector<short> *seen_ptr;
  seen_ptr = &seen;
  WM_ui_handler_add(
      C, &win.handlers,
      [](bContext *, const wmEvent *e, void *) {
        seen_ptr->push_back(e->state);
        // Zero means the event was not used. The walk then goes on to offer the same release as a
        // double click and as a click; a handler using it would end that sequence.
        return 0;
      },
      nullptr, nullptr);
  // Read as milliseconds, 350 lies between the two ages tried below: 0.1 s is 100 and counts as a
  // double click, 1.0 s is 1000 and does not.
  QKE_userdef.dbl_click_time = 350;
  // Clicks are derived from a release that follows a press of the same button, so that earlier
  // press is set up by hand.
  state.last_kind = LEFTMOUSE;
  state.last_state = WM_EVENT_PRESS;
  state.last_click_time = g_now - 0.1;
  wmEvent e = event(LEFTMOUSE, WM_EVENT_RELEASE);
  EXPECT_EQ(wm_handlers_process(C, &e, &win.handlers), WM_HANDLER_CONTINUE);
  EXPECT_EQ(seen, (std::vector<short>{WM_EVENT_RELEASE, WM_EVENT_DBL_CLICK, WM_EVENT_CLICK}));
  // The handler saw three different states on this one event, so the walk must put the original
  // back. The second half of the test reuses the event and relies on it.
  EXPECT_EQ(e.state, WM_EVENT_RELEASE);

  seen.clear();
  state.last_click_time = g_now - 1.0; /* too long ago: no double click */
  EXPECT_EQ(wm_handlers_process(C, &e, &win.handlers), WM_HANDLER_CONTINUE);
  EXPECT_EQ(seen, (std::vector<short>{WM_EVENT_RELEASE, WM_EVENT_CLICK}));
}

TEST_F(Handlers, TimerEventsReachEveryAreaAndRegion)
{
  ScrArea areas[2] = {};
  ARegion regions[2][2] = {};
  int seen = 0;
  static int *seen_ptr;
  seen_ptr = &seen;
  // Returning 1 marks the event as used. For the key this stops the walk before the region's
  // second handler; for a timer it must not stop anything.
  auto used = [](bContext *, const wmEvent *, void *) {
    (*seen_ptr)++;
    return 1;
  };
  for (int a = 0; a < 2; a++) {
    // Two areas side by side, x 0-99 and 100-199, each split into a lower region at y 0-49 and an
    // upper one at y 50-99. The key at 10,10 falls in the lower region of the first area.
    areas[a].totrct = {a * 100, a * 100 + 99, 0, 99};
    QVI_list_push_back(&screen.areabase, &areas[a]);
    for (int r = 0; r < 2; r++) {
      regions[a][r].winrct = {a * 100, a * 100 + 99, r * 50, r * 50 + 49};
      QVI_list_push_back(&areas[a].regionbase, &regions[a][r]);
      // Two handlers per region make the difference countable: the timer must reach both, the key
      // only the first.
      WM_ui_handler_add(nullptr, &regions[a][r].handlers, used, nullptr, nullptr);
      WM_ui_handler_add(nullptr, &regions[a][r].handlers, used, nullptr, nullptr);
    }
    WM_ui_handler_add(nullptr, &areas[a].handlers, used, nullptr, nullptr);
  }
  wmEvent timer = event(TIMER, 0);
  timer.win_x = 500; /* outside every area */
  WM_event_queue_append(&win, &timer);
  wmEvent key = event(A, WM_EVENT_PRESS);
  key.win_x = 10;
  key.win_y = 10;
  WM_event_queue_append(&win, &key);
  WM_events_handle(C);
  /* The timer: 2 handlers in each of 4 regions and 1 per area. The key: the first handler of
   * the region under the pointer uses it. */
  EXPECT_EQ(seen, 8 + 2 + 1);
  EXPECT_EQ(win.queue.first, nullptr);
  // TearDown releases only the window's own lists, so handlers on these local areas and regions
  // have to be released here, while the context is alive.
  for (int a = 0; a < 2; a++) {
    for (int r = 0; r < 2; r++) {
      WM_handlers_release(C, &regions[a][r].handlers);
    }
    WM_handlers_release(C, &areas[a].handlers);
  }
}

int modal_finish(bContext *, wmOperator *, const wmEvent *)
{
  return OPERATOR_FINISHED;
}
// Adding the handler and answering RUNNING_MODAL belong together: the handler is what later passes
// events to on_modal.
int invoke_modal(bContext *C, wmOperator *op, const wmEvent *)
{
  WM_event_add_modal_op_handler(C, op);
  return OPERATOR_RUNNING_MODAL;
}
void define_modal(wmOperatorType *ot)
{
  ot->ui_name = "Modal";
  ot->idname = "TEST_OT_modal";
  ot->on_invoke = invoke_modal;
  ot->on_modal = modal_finish;
}

TEST_F(Handlers, ModalHandlerThatFinishesIsSweptAfterTheWalk)
{
  WM_operatortype_register(define_modal);
  wmEvent e = event(A, WM_EVENT_PRESS);
  wm_operator_invoke_run(C, WM_operatortype_lookup_silent("TEST_OT_modal"), &e, nullptr,
                         nullptr);
  ASSERT_EQ(QVI_list_count(&win.modalhandlers), 1);
  // The operator finishes without passing the event through, which gives BREAK, and its handler is
  // gone from the list once the walk returns.
  EXPECT_EQ(wm_handlers_process(C, &e, &win.modalhandlers), WM_HANDLER_BREAK);
  EXPECT_EQ(win.modalhandlers.first, nullptr);
}

int g_step_modal_calls = 0;
// Shared by both modal types and told apart by idname: the first ends on A, the other on B. With
// any other key the operator keeps running.
int modal_step(bContext *, wmOperator *op, const wmEvent *event)
{
  g_step_modal_calls++;
  const short key = std::strcmp(op->type->idname, "TEST_OT_modal_a") == 0 ? A : B;
  return event->kind == key ? OPERATOR_FINISHED : OPERATOR_RUNNING_MODAL;
}
void define_modal_a(wmOperatorType *ot)
{
  ot->ui_name = "Modal A";
  ot->idname = "TEST_OT_modal_a";
  ot->on_invoke = invoke_modal;
  ot->on_modal = modal_step;
}
void define_modal_b(wmOperatorType *ot)
{
  ot->ui_name = "Modal B";
  ot->idname = "TEST_OT_modal_b";
  ot->on_invoke = invoke_modal;
  ot->on_modal = modal_step;
}

TEST_F(Handlers, MacroWhoseNextStepGoesModalKeepsOneHandler)
{
  wm_operator_hooks_install();
  WM_operatortype_register(define_modal_a);
  WM_operatortype_register(define_modal_b);
  wmOperatorType *mt = WM_macro_type_register("TEST_OT_two_modal", "Two Modal", 0);
  WM_macro_step_add(mt, "TEST_OT_modal_a");
  WM_macro_step_add(mt, "TEST_OT_modal_b");
  // D ends neither step, so the macro starts its first step and waits there.
  wmEvent e = event(D, WM_EVENT_PRESS);
  wm_operator_invoke_run(C, mt, &e, nullptr, nullptr);
  ASSERT_EQ(QVI_list_count(&win.modalhandlers), 1);

  g_step_modal_calls = 0;
  // A ends the first step and starts the second, whose invoke asks for a modal handler again. The
  // count must stay at 1: two would mean a duplicate, none would leave the second step without
  // events.
  wmEvent a = event(A, WM_EVENT_PRESS);
  wm_handlers_process(C, &a, &win.modalhandlers);
  EXPECT_EQ(QVI_list_count(&win.modalhandlers), 1) << "the second step runs on one handler";

  g_step_modal_calls = 0;
  // The counter was just cleared, so it covers this event alone. A duplicate handler would show up
  // as a second call.
  wmEvent b = event(B, WM_EVENT_PRESS);
  wm_handlers_process(C, &b, &win.modalhandlers);
  EXPECT_EQ(g_step_modal_calls, 1) << "the ending step is called once";
  EXPECT_EQ(win.modalhandlers.first, nullptr);
}

// Handed to a handler as its user data, to record how often release ran and which region the
// context held at that moment.
struct ReleaseRecord {
  int calls = 0;
  ARegion *region = nullptr;
};

TEST_F(Handlers, RemovingAnAreasHandlersReleasesInterfaceState)
{
  ScrArea area = {}, other = {};
  ARegion region = {};
  auto handle = [](bContext *, const wmEvent *, void *) { return 0; };
  auto release = [](bContext *c, void *data) {
    auto *record = static_cast<ReleaseRecord *>(data);
    record->calls++;
    record->region = CTX_get_region(c);
  };
  ReleaseRecord mine, theirs;
  // The handler remembers the area and region current in the context at this point, so both are
  // set before the call.
  CTX_set_area(C, &area);
  CTX_set_region(C, &region);
  WM_ui_handler_add(C, &win.modalhandlers, handle, release, &mine);
  CTX_set_area(C, &other);
  WM_ui_handler_add(C, &win.modalhandlers, handle, release, &theirs);
  // No area is current during the removals. The release callback can see the right region only if
  // the removal sets it for the call, and it must clear it again afterwards.
  CTX_set_area(C, nullptr);

  WM_handlers_remove_for_area(C, &win.modalhandlers, &area);
  EXPECT_EQ(mine.calls, 1) << "its state would leak otherwise";
  EXPECT_EQ(mine.region, &region) << "released in the region it was added for";
  EXPECT_EQ(CTX_get_region(C), nullptr) << "the context is given back";
  EXPECT_EQ(theirs.calls, 0);
  EXPECT_EQ(QVI_list_count(&win.modalhandlers), 1);
  // The list has to end up empty within the test, because a handler left for TearDown would point
  // at a record that has gone out of scope.
  WM_handlers_remove_for_area(C, &win.modalhandlers, &other);
  EXPECT_EQ(theirs.calls, 1);
  EXPECT_EQ(win.modalhandlers.first, nullptr);
}

} // namespace

TEST_F(Handlers, ABrowserLeftOpenAtTheEndCancelsItsOperator)
{
  // Static so that the captureless cancel callback can reach it, and zeroed below in case the test
  // is repeated in one process.
  static int cancels = 0;
  cancels = 0;
  WM_operatortype_register([](wmOperatorType *ot) {
    ot->ui_name = "Choose";
    ot->idname = "TEST_OT_choose";
    ot->on_exec = exec_first;
    ot->on_cancel = [](bContext *, wmOperator *op) {
      cancels++;
      // The cancel callback owns the cleanup of customdata, so a cancel that never came would leak
      // the block allocated below.
      MEM_free_block(op->customdata); /* what its invoke made */
      op->customdata = nullptr;
      // The cast fixes the lambda's deduced return type as int, whatever type the constant has.
      return int(OPERATOR_CANCELLED);
    };
  });
  // This hook opens nothing and returns 0, so the request stays open until the handlers are
  // released. TearDown puts the saved hooks back.
  WM_handler_hooks.file_browser_call = [](wmHandlerEntry *, bContext *, ListBase *, wmEvent *) {
    return 0;
  };
  wmOperator *op = wm_operator_instance_create(&wm, WM_operatortype_lookup_silent("TEST_OT_choose"),
                                               nullptr, nullptr);
  op->customdata = MEM_alloc_block(16, "invoke data");
  // An assertion rather than an expectation, since without a handler there is nothing for the
  // release to cancel.
  ASSERT_NE(WM_event_add_fileselect(C, op), nullptr);
  wm_window_events_release_all(&win);
  // The request was never answered, so releasing its handler must cancel the operator exactly
  // once. TearDown releases the same list again, by then empty.
  WM_handlers_release(C, &win.modalhandlers);
  EXPECT_EQ(cancels, 1);
}
