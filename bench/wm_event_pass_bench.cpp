/* Key events through the window manager's event pass (region, area and window handler lists,
 * each a keymap handler over 200 items, the last window item running an operator) beside
 * libsigc++ emitting each event to as many slots that test the same bindings; and, under a
 * private Xvfb, an XTest key reaching an operator beside SDL2 delivering the key event. */
#include "qv_test_xvfb.h"

#include "WM_event_api.h"
#include "WM_handler_api.h"
#include "WM_keymap_api.h"
#include "WM_operator_api.h"
#include "WM_window_api.h"

#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QKE_report.h"
#include "QVI_listbase.h"
#include "RNA_access.h"
#include "WSYS_api.h"
#include "screen_types.h"
#include "windowmanager_types.h"

#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>
#include <sigc++/sigc++.h>

#include <cstring>
#include <vector>

/* Last: Xlib's macros clash with names above. */
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace
{

// Measures how long a key takes to reach its handler, first inside the process and then through a
// real X server. In the first pair a Scene wires three keymaps to a region, an area and a window,
// and 600 sigc++ slots test equivalent bindings; only the very last binding fits the event. In the
// second pair a separate X connection injects the key, and the loop pumps events until the
// operator counter moves or SDL reports the key. Every benchmark builds its state before its timed
// loop, and g_runs is how the operator reports back.
constexpr int kItems = 200;
constexpr int kLists = 3;

// Raised by exec_count. BM_WM_EventPass resets it and checks the total, while the latency
// benchmark only watches for a change.
int g_runs = 0;

int exec_count(bContext *, wmOperator *)
{
  g_runs++;
  return OPERATOR_FINISHED;
}
void define_counted(wmOperatorType *ot)
{
  ot->ui_name = "Counted";
  ot->idname = "BENCH_OT_counted";
  ot->on_exec = exec_count;
}

/* Key codes of the items: every item but the window keymap's last is some other key. */
short item_key(int index)
{
  static const short keys[] = {B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U};
  // The 20 keys repeat, so a 200-item keymap holds each about ten times. A is absent, which leaves
  // the window keymap's last item as its only user.
  return keys[index % 20];
}

void keymap_fill(wmKeyMap *keymap, bool last_matches, short val)
{
  for (int i = 0; i < kItems; i++) {
    // The last item has index 199, and 199 % 3 = 1, so it asks for no shift and an unmodified A
    // matches it.
    short type = (last_matches && i == kItems - 1) ? short(A) : item_key(i);
    WM_keymap_item_add(keymap, "BENCH_OT_counted", type, val, i % 3 == 0 ? KM_SHIFT : 0, 0);
  }
}

// Holds the window manager, screen, area, region and keymaps by value. The lists and handlers link
// to these members by address, so a Scene must not be copied or moved between build and release.
struct Scene {
  bContext *C = nullptr;
  wmWindowManager wm = {};
  wmEvent state = {};
  bScreen screen = {};
  ScrArea area = {};
  ARegion region = {};
  wmKeyMap region_keymap = {}, area_keymap = {}, window_keymap = {};
  wmWindow *win = nullptr;
  wmWindow own_win = {};

  /* win: a window of the window system's, or null for a window without an OS window. */
  void build(wmWindow *os_win, short val)
  {
    win = os_win ? os_win : &own_win;
    // Only own_win is linked into the manager and given an event state here; a window passed in is
    // used as it comes.
    if (!os_win) {
      QVI_list_push_back(&wm.windows, win);
      win->eventstate = &state;
    }
    win->screen = &screen;
    area.totrct = {0, 640, 0, 480};
    region.winrct = area.totrct;
    QVI_list_push_back(&area.regionbase, &region);
    QVI_list_push_back(&screen.areabase, &area);
    keymap_fill(&region_keymap, false, val);
    keymap_fill(&area_keymap, false, val);
    keymap_fill(&window_keymap, true, val);
    WM_event_add_keymap_handler(&region.handlers, &region_keymap);
    WM_event_add_keymap_handler(&area.handlers, &area_keymap);
    WM_event_add_keymap_handler(&win->handlers, &window_keymap);
  }
  void release()
  {
    // Handlers go before the keymaps they were registered with, so none is left referring to a
    // cleared keymap.
    WM_handlers_release(C, &region.handlers);
    WM_handlers_release(C, &area.handlers);
    WM_handlers_release(C, &win->handlers);
    for (wmKeyMap *km : {&region_keymap, &area_keymap, &window_keymap}) {
      WM_keymap_items_clear(km);
    }
    // The screen is a member of this struct, so the window's pointer to it is dropped before the
    // window itself can be released.
    win->screen = nullptr;
  }
};

// Paired with library_end, which undoes the steps in reverse order. Google Benchmark may call a
// benchmark function several times to settle its iteration count, so each call starts and ends the
// library itself.
void library_start()
{
  RNA_init();
  WM_operatortype_register(define_counted);
}
void library_end()
{
  WM_operatortypes_free_all();
  RNA_shutdown();
}

void BM_WM_EventPass(benchmark::State &state)
{
  library_start();
  Scene s;
  s.C = CTX_create();
  CTX_set_window_manager(s.C, &s.wm);
  s.build(nullptr, WM_EVENT_PRESS);
  wmEvent event = {};
  event.kind = A;
  event.state = WM_EVENT_PRESS;
  // The point (100, 100) lies inside the 640 by 480 area and region, so their handler lists take
  // part as well as the window's.
  event.win_x = 100;
  event.win_y = 100;
  g_runs = 0;
  for (auto _ : state) {
    WM_event_queue_append(s.win, &event);
    WM_events_handle(s.C);
  }
  // Guards the measurement: a pass that found no item, or ran the operator twice, would give a
  // time that means nothing.
  if (g_runs != static_cast<int>(state.iterations())) {
    state.SkipWithError("the operator did not run once per event");
  }
  state.SetItemsProcessed(state.iterations());
  s.release();
  QKE_report_list_clear(&s.wm.reports);
  CTX_free(s.C);
  library_end();
}
BENCHMARK(BM_WM_EventPass);

// One binding with the fields a keymap item tests. In val and the modifiers, -1 accepts anything;
// keymodifier has to equal the event's held key exactly.
struct Binding {
  short type, val, shift, ctrl, alt, oskey, keymodifier;
};
struct KeyEvent {
  short type, val, shift, ctrl, alt, oskey, held;
};

bool modifier_matches(short binding, short event)
{
  // A binding of 1 also accepts an event value of 3, but a binding of 0 does not: with shift at 3,
  // an unshifted binding fails.
  return binding == -1 || binding == event || (binding == 1 && event == 3);
}

void BM_Sigc_EmitToAsManySlots(benchmark::State &state)
{
  sigc::signal<void(const KeyEvent &)> signal;
  std::vector<Binding> bindings;
  for (int list = 0; list < kLists; list++) {
    for (int i = 0; i < kItems; i++) {
      bool last = list == kLists - 1 && i == kItems - 1;
      bindings.push_back({last ? short(A) : item_key(i), WM_EVENT_PRESS,
                          static_cast<short>(i % 3 == 0), 0, 0, 0, 0});
    }
  }
  int runs = 0;
  for (const Binding &b : bindings) {
    // Each slot keeps its own copy of the binding and shares runs by reference. An emit calls all
    // 600 slots; for a plain A press 599 of them fail at the type test.
    signal.connect([b, &runs](const KeyEvent &e) {
      if (b.type == e.type && (b.val == -1 || b.val == e.val) && modifier_matches(b.shift, e.shift) &&
          modifier_matches(b.ctrl, e.ctrl) && modifier_matches(b.alt, e.alt) &&
          modifier_matches(b.oskey, e.oskey) && b.keymodifier == e.held) {
        runs++;
      }
    });
  }
  KeyEvent event = {A, WM_EVENT_PRESS, 0, 0, 0, 0, 0};
  for (auto _ : state) {
    signal.emit(event);
    benchmark::ClobberMemory();
  }
  if (runs != static_cast<int>(state.iterations())) {
    state.SkipWithError("the matching slot did not run once per event");
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Sigc_EmitToAsManySlots);

// On false the benchmark is already marked as skipped and the caller just returns. On true the
// caller owns the connection in input and closes it.
bool server_start(benchmark::State &state, Display **input)
{
  std::string reason;
  if (!QV_xvfb_start(&reason)) {
    state.SkipWithError(("no X server: " + reason).c_str());
    return false;
  }
  *input = XOpenDisplay(nullptr);
  if (!*input) {
    state.SkipWithError("cannot connect to the private X server");
    return false;
  }
  return true;
}

/* Without a window manager the focus follows the pointer: put it inside the window. */
void pointer_into_window(Display *input)
{
  int height = DisplayHeight(input, DefaultScreen(input));
  // X counts y down from the top, while 50 + 120 is posy plus half the height of the window
  // manager benchmark's window, counted up from the bottom. On a screen 600 high the pointer goes
  // to y = 430. The -1 means the screen the pointer is on.
  XTestFakeMotionEvent(input, -1, 150, height - 50 - 120, CurrentTime);
  XSync(input, False);
}

/* Each round alternates press and release; the items take any value, so both run. */
void BM_WM_XTestKeyToOperatorLatency(benchmark::State &state)
{
  Display *input = nullptr;
  if (!server_start(state, &input)) {
    return;
  }
  library_start();
  Scene s;
  s.C = CTX_create();
  CTX_set_window_manager(s.C, &s.wm);
  if (!wm_window_system_start(s.C)) {
    state.SkipWithError("the window-system layer did not start");
    return;
  }
  wmWindow *win = wm_window_create(s.C);
  // Position and size are set before wm_windows_os_open_all, which opens the OS window.
  win->posx = 50;
  win->posy = 50;
  win->sizex = 320;
  win->sizey = 240;
  s.build(win, -1);
  wm_windows_os_open_all(&s.wm);
  WSYS_ISystem *system = WSYS_api_system_create();
  pointer_into_window(input);
  // Works through the events that opening the window and moving the pointer cause, so they do not
  // fall into the first timed round.
  for (int i = 0; i < 50; i++) {
    WSYS_api_events_process(system, 0);
    WSYS_api_events_dispatch(system);
    WM_events_handle(s.C);
  }
  KeyCode code = XKeysymToKeycode(input, XK_a);
  bool press = true;
  for (auto _ : state) {
    // The round ends when exec_count has changed the counter, so the time covers the whole way
    // from injection to operator.
    int before = g_runs;
    XTestFakeKeyEvent(input, code, press ? True : False, CurrentTime);
    // Sends the request without waiting for an answer; XSync would add a server round trip to the
    // measured time.
    XFlush(input);
    while (g_runs == before) {
      WSYS_api_events_process(system, 1);
      WSYS_api_events_dispatch(system);
      WM_events_handle(s.C);
    }
    press = !press;
  }
  // After an odd number of rounds the last event sent was a press: three rounds send press,
  // release, press and leave press false. The key is let go so that it does not stay down in the
  // server.
  if (!press) {
    XTestFakeKeyEvent(input, code, False, CurrentTime);
    XSync(input, False);
  }
  s.release();
  // Reads the list head afresh each time and unlinks the window first, so nothing is read from a
  // window after its release.
  while (wmWindow *w = static_cast<wmWindow *>(s.wm.windows.first)) {
    QVI_list_unlink(&s.wm.windows, w);
    wm_window_release(s.C, &s.wm, w);
  }
  wm_window_system_dispose();
  QKE_report_list_clear(&s.wm.reports);
  CTX_free(s.C);
  library_end();
  XCloseDisplay(input);
}
BENCHMARK(BM_WM_XTestKeyToOperatorLatency)->Unit(benchmark::kMicrosecond);

void BM_SDL2_XTestKeyToEventLatency(benchmark::State &state)
{
  Display *input = nullptr;
  if (!server_start(state, &input)) {
    return;
  }
  // SDL reads this hint during SDL_Init, so it comes first. The x11 driver is needed because the
  // keys are injected into an X server.
  SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    state.SkipWithError(SDL_GetError());
    XCloseDisplay(input);
    return;
  }
  SDL_Window *window = SDL_CreateWindow("latency", 50, 50, 320, 240, SDL_WINDOW_SHOWN);
  if (!window) {
    state.SkipWithError(SDL_GetError());
    SDL_Quit();
    XCloseDisplay(input);
    return;
  }
  pointer_into_window(input);
  SDL_Event event;
  // Empties the queue over at least 100 ms, so startup events are gone before timing begins.
  for (int i = 0; i < 50; i++) {
    while (SDL_PollEvent(&event)) {
    }
    SDL_Delay(2);
  }
  KeyCode code = XKeysymToKeycode(input, XK_a);
  bool press = true;
  for (auto _ : state) {
    XTestFakeKeyEvent(input, code, press ? True : False, CurrentTime);
    XFlush(input);
    const Uint32 wanted = press ? SDL_KEYDOWN : SDL_KEYUP;
    for (bool seen = false; !seen;) {
      // Events of other types are taken off the queue and ignored until the press or release just
      // sent turns up.
      if (SDL_WaitEvent(&event) && event.type == wanted) {
        seen = true;
      }
    }
    press = !press;
  }
  if (!press) {
    XTestFakeKeyEvent(input, code, False, CurrentTime);
    XSync(input, False);
  }
  SDL_DestroyWindow(window);
  SDL_Quit();
  XCloseDisplay(input);
}
BENCHMARK(BM_SDL2_XTestKeyToEventLatency)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
