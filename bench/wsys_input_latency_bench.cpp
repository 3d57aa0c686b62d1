/* From an XTest pointer motion to the event in the program's hands, under a private Xvfb:
 * the window-system layer's X11 system beside GLFW's X11 backend, both polling. */
#include "qv_test_xvfb.h"

#include "WSYS_ISystem.h"
#include "WSYS_IWindow.h"
#include "WSYS_IEvent.h"
#include "WSYS_api.h"

#include <GLFW/glfw3.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <benchmark/benchmark.h>

namespace
{

struct Seen {
  // Neither target x (100 or 101) equals -1, so the first wait ends only on a reported motion.
  int32_t x = -1;
};

int note_motion(WSYS_IEvent *event, void *user)
{
  if (event->kind() == WSYS_EVENT_CURSOR_MOVE) {
    static_cast<Seen *>(user)->x = static_cast<const WSYS_EventCursorData *>(event->payload())->x;
  }
  return 1;
}

// On false the run is already marked as skipped and no connection is left open; on true the caller
// must close *input.
bool start_server(benchmark::State &state, Display **input)
{
  std::string reason;
  if (!QV_xvfb_start(&reason)) {
    state.SkipWithError(("no X server: " + reason).c_str());
    return false;
  }
  *input = XOpenDisplay(nullptr);
  if (*input == nullptr) {
    state.SkipWithError("cannot connect to the private X server");
    return false;
  }
  return true;
}

void BM_WSYS_XTestMotionLatency(benchmark::State &state)
{
  Display *input = nullptr;
  if (!start_server(state, &input)) {
    return;
  }
  WSYS_ISystem *system = WSYS_api_system_create();
  Seen seen;
  // The callback writes through this pointer to a local, so the system is disposed of before the
  // function returns.
  WSYS_api_event_consumer_add(system, WSYS_api_event_consumer_create(note_motion, &seen));
  WSYS_IWindow *window = WSYS_api_window_create(
      system, "latency", 0, 0, 600, 400, WSYS_WINDOW_STATE_NORMAL, WSYS_DRAWING_CONTEXT_NONE, 0);
  if (window == nullptr) {
    state.SkipWithError("no window");
    WSYS_api_system_dispose(system);
    XCloseDisplay(input);
    return;
  }
  int32_t x = 100;
  for (auto _ : state) {
    // Targets run 101, 100, 101 and so on: a repeated x would already equal seen.x, and the wait
    // would end without an event.
    x = x == 100 ? 101 : 100;
    XTestFakeMotionEvent(input, -1, x, 100, CurrentTime);
    // Xlib buffers requests and nothing else in the loop flushes this connection, so the motion
    // could stay unsent while the loop waits for it.
    XFlush(input);
    while (seen.x != x) {
      WSYS_api_events_process(system, 1);
      WSYS_api_events_dispatch(system);
    }
  }
  WSYS_api_window_dispose(system, window);
  WSYS_api_system_dispose(system);
  XCloseDisplay(input);
}
BENCHMARK(BM_WSYS_XTestMotionLatency)->Unit(benchmark::kMicrosecond);

// Global because a lambda converts to GLFW's plain function pointer only when it captures nothing.
double glfw_seen_x = -1;

void BM_GLFW_XTestMotionLatency(benchmark::State &state)
{
  Display *input = nullptr;
  if (!start_server(state, &input)) {
    return;
  }
  if (!glfwInit()) {
    state.SkipWithError("glfwInit failed");
    XCloseDisplay(input);
    return;
  }
  glfwWindowHint(GLFW_CLIENT_API, GLFW_NO_API);
  GLFWwindow *window = glfwCreateWindow(600, 400, "latency", nullptr, nullptr);
  if (window == nullptr) {
    state.SkipWithError("glfwCreateWindow failed");
    glfwTerminate();
    XCloseDisplay(input);
    return;
  }
  // GLFW reports the cursor relative to the content area, XTest moves it in root coordinates; with
  // the content area at 0, 0 both x values agree.
  glfwSetWindowPos(window, 0, 0);
  glfwSetCursorPosCallback(window, [](GLFWwindow *, double x, double) { glfw_seen_x = x; });
  int32_t x = 100;
  for (auto _ : state) {
    x = x == 100 ? 101 : 100;
    XTestFakeMotionEvent(input, -1, x, 100, CurrentTime);
    XFlush(input);
    while (int32_t(glfw_seen_x) != x) {
      // Sleeps until an event arrives and runs the callback inside the call; x is tested again
      // because the event may be of another kind.
      glfwWaitEvents();
    }
  }
  glfwDestroyWindow(window);
  glfwTerminate();
  XCloseDisplay(input);
}
BENCHMARK(BM_GLFW_XTestMotionLatency)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
