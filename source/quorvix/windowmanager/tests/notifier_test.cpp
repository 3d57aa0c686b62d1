/* Notifiers: the queue, the global variant's duplicate filter, the window manager's own
 * handling and the listeners of screens, areas and regions. */

#include "WM_notifier_api.h"

#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QKE_depsgraph.h"
#include "QKE_global.h"
#include "QKE_main.h"
#include "QKE_screen.h"
#include "QVI_listbase.h"
#include "RNA_notifier.h"
#include "scene_types.h"
#include "screen_types.h"
#include "windowmanager_types.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace
{

/* What the listeners saw: who listened and the notifier's code. */
std::vector<std::pair<std::string, unsigned int>> g_heard;
// The listener callbacks are given no context, so SetUp leaves the fixture's here for area_listen
// to add notifiers with.
bContext *g_context = nullptr;
unsigned int g_echo_code = 0;

void screen_listen(wmWindow *win, wmNoticeEntry *note)
{
  g_heard.push_back({"screen " + std::to_string(win->winid), WM_notifier_code(note)});
}
void region_listen(ARegion *region, wmNoticeEntry *note)
{
  g_heard.push_back({"region " + std::to_string(region->swinid), WM_notifier_code(note)});
}
/* Global notifiers a listener adds on hearing a code, each once: {heard, added}. */
std::vector<std::pair<unsigned int, unsigned int>> g_readd;

// Listener of the fixture's one space type. It records the notifier first and adds new ones
// afterwards, so g_heard shows deliveries in the order they happened.
void area_listen(ScrArea *, wmNoticeEntry *note)
{
  g_heard.push_back({"area", WM_notifier_code(note)});
  // The rules move to a local vector because the loop appends to g_readd, which must not grow
  // while it is being walked. Rules that don't match go back; a matched one is dropped, so a rule
  // that adds the very code it reacts to cannot keep the pass going forever.
  const std::vector<std::pair<unsigned int, unsigned int>> rules = std::move(g_readd);
  // A moved-from vector may hold anything, so it is emptied before the unmatched rules return to
  // it.
  g_readd.clear();
  for (const auto &r : rules) {
    if (WM_notifier_code(note) == r.first) {
      WM_notifier_add_global(r.second, nullptr);
    }
    else {
      g_readd.push_back(r);
    }
  }
  if (WM_notifier_code(note) == g_echo_code) {
    // Disarmed before adding, so the echo happens once per arming.
    g_echo_code = 0;
    WM_notifier_add(g_context, 0x0F080000u, nullptr); /* from inside the pass */
  }
}

// Two windows with a screen each, but the area and its region hang on screen1 alone, so "area" and
// "region 7" are recorded once per delivered notifier while a broadcast reaches both screens. All
// of these are members linked by pointer into the lists; the queue's entries are heap blocks and
// have to be freed.
struct Notifiers : testing::Test {
  bContext *C = nullptr;
  Main bmain = {};
  wmWindowManager wm = {};
  wmWindow win1 = {}, win2 = {};
  bScreen screen1 = {}, screen2 = {};
  ScrArea area = {};
  ARegion region = {};
  SpaceType space_type = {};
  WM_NotifierHooks saved = {};
  CTX_ServiceHooks saved_context = {};
  Main *saved_main = nullptr;

  void SetUp() override
  {
    C = CTX_create();
    g_context = C;
    CTX_set_window_manager(C, &wm);
    win1.winid = 1;
    win2.winid = 2;
    win1.screen = &screen1;
    win2.screen = &screen2;
    QVI_list_push_back(&wm.windows, &win1);
    QVI_list_push_back(&wm.windows, &win2);
    region.swinid = 7;
    space_type.listener = area_listen;
    area.type = &space_type;
    QVI_list_push_back(&area.regionbase, &region);
    QVI_list_push_back(&screen1.areabase, &area);
    QVI_list_push_back(&bmain.window_managers, &wm);
    saved_main = QKE_globals.main;
    // Adding a global notifier takes no context: it finds the window manager through this Main, so
    // without it those calls would queue nothing.
    QKE_globals.main = &bmain;
    // The whole hook table is kept, since several tests replace further entries and rely on
    // TearDown to put them back.
    saved = WM_notifier_hooks;
    WM_notifier_hooks.screen_listen = screen_listen;
    WM_notifier_hooks.region_listen = region_listen;
    saved_context = CTX_hooks;
    g_heard.clear();
    g_readd.clear();
  }
  void TearDown() override
  {
    wm_notifier_queue_free(&wm);
    WM_notifier_hooks = saved;
    CTX_hooks = saved_context;
    QKE_globals.main = saved_main;
    CTX_free(C);
  }
  // Counts exact matches of listener and code; the comparison's true or false is added as 1 or 0.
  int heard(const std::string &who, unsigned int code)
  {
    int n = 0;
    for (const auto &h : g_heard) {
      n += h.first == who && h.second == code;
    }
    return n;
  }
};

TEST_F(Notifiers, AddedWithTheContextsWindowAndRegion)
{
  CTX_set_window(C, &win1);
  CTX_set_region(C, &region);
  int datum = 0;
  EXPECT_EQ(WM_notifier_add(C, 0x05100001u, &datum), &datum);
  auto *note = static_cast<wmNoticeEntry *>(wm.queue.first);
  ASSERT_NE(note, nullptr);
  EXPECT_EQ(note->window, &win1);
  // The entry stores the region's number (swinid), not a pointer to it.
  EXPECT_EQ(note->region_id, 7);
  // The code is split by masks and the parts keep their position: 0x05100001 gives 0x05000000,
  // 0x00100000 and 1, which add up to the code again.
  EXPECT_EQ(note->category_part, 0x05000000u);
  EXPECT_EQ(note->data_part, 0x00100000u);
  EXPECT_EQ(note->action_part, 1u);
  EXPECT_EQ(wm_notifier_is_queued(&wm, 0x05100001u, &datum), 1);
  // Code and reference must both match; the same code with a null reference counts as a different
  // notifier.
  EXPECT_EQ(wm_notifier_is_queued(&wm, 0x05100001u, nullptr), 0);
  /* With a context every call queues. */
  WM_notifier_add(C, 0x05100001u, &datum);
  EXPECT_EQ(QVI_list_count(&wm.queue), 2);
  CTX_set_region(C, nullptr);
  CTX_set_window(C, nullptr);
}

TEST_F(Notifiers, GlobalNotifierAddedTwiceQueuesOnce)
{
  int datum = 0;
  WM_notifier_add_global(0x07000000u, &datum);
  WM_notifier_add_global(0x07000000u, &datum);
  // A null reference differs from &datum, so this one is queued while the call before it was
  // dropped: three calls, two entries.
  WM_notifier_add_global(0x07000000u, nullptr);
  ASSERT_EQ(QVI_list_count(&wm.queue), 2);
  auto *note = static_cast<wmNoticeEntry *>(wm.queue.first);
  EXPECT_EQ(note->window, nullptr);
  EXPECT_EQ(note->region_id, 0);

  /* The data-access layer's updates reach the queue once the hooks are in. */
  const RNA_NotifierHooks saved_rna = RNA_notifier_hooks;
  wm_notifier_hooks_install();
  RNA_notifier_hooks.add_global(0x08000000u, nullptr);
  EXPECT_EQ(QVI_list_count(&wm.queue), 3);
  RNA_notifier_hooks = saved_rna;

  QKE_globals.main = nullptr; /* no window manager: nothing happens */
  WM_notifier_add_global(0x09000000u, nullptr);
  EXPECT_EQ(QVI_list_count(&wm.queue), 3);
}

/* What the queue holds, in order: code and the index of the reference (-1 for none). */
using QueueContents = std::vector<std::pair<unsigned int, int>>;

TEST_F(Notifiers, GlobalAddSkipsOnlyWhatIsStillQueued)
{
  // GLOBAL goes through the duplicate filter and CONTEXT past it. FREE_OUTSIDE and POP_FIRST
  // change the list directly without telling the notifier code, so the filter must not trust what
  // it remembers over what the queue really holds.
  enum Step { GLOBAL, CONTEXT, FREE_OUTSIDE, POP_FIRST };
  struct Row {
    const char *name;
    std::vector<std::tuple<Step, unsigned int, int>> steps;
    QueueContents queued;
  };
  // Each row gives the steps and the queue expected after them. In "the first of two alike taken",
  // two context adds make two equal entries, the pop leaves one, and the global add is dropped
  // because of that one: one entry remains.
  const Row rows[] = {
      {"same code, other reference",
       {{GLOBAL, 0x07000000u, 0}, {GLOBAL, 0x07000000u, 1}, {GLOBAL, 0x07000000u, 0}},
       {{0x07000000u, 0}, {0x07000000u, 1}}},
      {"same reference, other code",
       {{GLOBAL, 0x07000000u, 0}, {GLOBAL, 0x07000001u, 0}, {GLOBAL, 0x07000001u, 0}},
       {{0x07000000u, 0}, {0x07000001u, 0}}},
      {"a context add counts as queued",
       {{CONTEXT, 0x07000000u, -1}, {CONTEXT, 0x07000000u, -1}, {GLOBAL, 0x07000000u, -1}},
       {{0x07000000u, -1}, {0x07000000u, -1}}},
      {"the queue freed elsewhere holds nothing",
       {{GLOBAL, 0x07000000u, 0}, {FREE_OUTSIDE, 0, 0}, {GLOBAL, 0x07000000u, 0}},
       {{0x07000000u, 0}}},
      {"the first of two alike taken: the second still counts",
       {{CONTEXT, 0x07000000u, 0}, {CONTEXT, 0x07000000u, 0}, {POP_FIRST, 0, 0},
        {GLOBAL, 0x07000000u, 0}},
       {{0x07000000u, 0}}},
      {"the only one taken: queued again",
       {{GLOBAL, 0x07000000u, 0}, {GLOBAL, 0x07000001u, 0}, {POP_FIRST, 0, 0},
        {GLOBAL, 0x07000000u, 0}},
       {{0x07000001u, 0}, {0x07000000u, 0}}},
  };
  int datums[2] = {};
  auto reference = [&](int i) -> void * { return i < 0 ? nullptr : &datums[i]; };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    for (const auto &[step, code, ref] : row.steps) {
      if (step == GLOBAL) {
        WM_notifier_add_global(code, reference(ref));
      }
      else if (step == CONTEXT) {
        WM_notifier_add(C, code, reference(ref));
      }
      else if (step == FREE_OUTSIDE) {
        QVI_list_free_links(&wm.queue);
      }
      else {
        auto *note = static_cast<wmNoticeEntry *>(wm.queue.first);
        QVI_list_unlink(&wm.queue, note);
        MEM_free_block(note);
      }
    }
    QueueContents queued;
    for (auto *note = static_cast<wmNoticeEntry *>(wm.queue.first); note; note = note->next) {
      // The reference is turned back into its index by its distance from the start of datums, so
      // rows can be compared without addresses.
      queued.push_back({WM_notifier_code(note),
                        note->reference ? int(static_cast<int *>(note->reference) - datums) : -1});
    }
    EXPECT_EQ(queued, row.queued);
    // The next row starts from an empty queue, also when this one failed, as EXPECT_EQ goes on.
    wm_notifier_queue_free(&wm);
  }
}

TEST_F(Notifiers, ThousandsQueuedStillQueueEachOnceInOrder)
{
  /* More references than the index has buckets, so chains share them. */
  std::vector<int> datums(10000);
  // Taken by reference, since the element's own address is the notifier's reference; the vector is
  // not resized afterwards, so the addresses stay valid.
  for (int &d : datums) {
    WM_notifier_add_global(0x07000000u, &d);
  }
  // Adding every third one again must change nothing: the count below stays 10000. The lookup with
  // action 1 instead of 0 shows that a known reference alone is no match.
  for (size_t i = 0; i < datums.size(); i += 3) {
    WM_notifier_add_global(0x07000000u, &datums[i]);
    EXPECT_EQ(wm_notifier_is_queued(&wm, 0x07000001u, &datums[i]), 0);
  }
  ASSERT_EQ(QVI_list_count(&wm.queue), int(datums.size()));
  size_t i = 0;
  for (auto *note = static_cast<wmNoticeEntry *>(wm.queue.first); note; note = note->next, i++) {
    EXPECT_EQ(note->reference, &datums[i]);
  }
}

TEST_F(Notifiers, ListenersQueueAgainWhatWasDeliveredButNotWhatWaits)
{
  // Traced: 0x0B000001 leaves the queue and its rules add it again but not 0x0B000002, which still
  // waits. Then 0x0B000002 is delivered and adds 0x0B000003 behind the second 0x0B000001. By then
  // that code's rules are used up, so the pass ends after four deliveries.
  g_readd = {{0x0B000001u, 0x0B000001u}, {0x0B000001u, 0x0B000002u}, {0x0B000002u, 0x0B000003u}};
  WM_notifier_add_global(0x0B000001u, nullptr);
  WM_notifier_add_global(0x0B000002u, nullptr);
  WM_notifiers_dispatch(C);
  /* 0x0B000001 had left the queue when its listener added it again; 0x0B000002 still waited. */
  std::vector<unsigned int> order;
  for (const auto &h : g_heard) {
    if (h.first == "area") {
      order.push_back(h.second);
    }
  }
  EXPECT_EQ(order, (std::vector<unsigned int>{0x0B000001u, 0x0B000002u, 0x0B000001u,
                                              0x0B000003u}));
  EXPECT_EQ(wm.queue.first, nullptr);
}

TEST_F(Notifiers, ScreenNotifierWithAReferenceReachesOnlyItsWindows)
{
  // The reference limits this one to the window showing screen2; the next, without a reference,
  // goes to both. Hence one for screen 1 and two for screen 2.
  WM_notifier_add_global(0x03000001u, &screen2);
  WM_notifier_add_global(0x03000001u, nullptr);
  WM_notifiers_dispatch(C);
  EXPECT_EQ(heard("screen 1", 0x03000001u), 1); /* the one without a reference */
  EXPECT_EQ(heard("screen 2", 0x03000001u), 2);
  EXPECT_EQ(wm.queue.first, nullptr);
  // The context had no window before the pass and must have none after it, although the pass
  // visits both windows.
  EXPECT_EQ(CTX_get_window(C), nullptr);
}

TEST_F(Notifiers, EveryAreaAndRegionHearsAndListenersMayAddMore)
{
  // Makes area_listen add 0x0F080000 through the context while this notifier is being handed out.
  g_echo_code = 0x0B000001u;
  WM_notifier_add_global(0x0B000001u, nullptr);
  WM_notifiers_dispatch(C);
  EXPECT_EQ(heard("area", 0x0B000001u), 1);
  EXPECT_EQ(heard("region 7", 0x0B000001u), 1);
  EXPECT_EQ(heard("area", 0x0F080000u), 1); /* delivered in the same pass */
  EXPECT_EQ(wm.queue.first, nullptr);
}

TEST_F(Notifiers, FileReadMarksSavedAndSceneNotifiersDropStatistics)
{
  // Static because the hook is a plain function pointer, so its lambda can't capture; it is set to
  // zero separately so that a repeated run of the test starts afresh.
  static int stats_dropped;
  stats_dropped = 0;
  WM_notifier_hooks.scene_stats_clear = [](Scene *) { stats_dropped++; };
  Scene scene = {};
  screen1.scene = &scene;
  wm.file_saved = 0;
  WM_notifier_add_global(0x01010000u, nullptr);
  WM_notifier_add_global(0x05000000u, nullptr);
  WM_notifiers_dispatch(C);
  EXPECT_EQ(wm.file_saved, 1);
  EXPECT_EQ(stats_dropped, 2); /* window 1's scene, once per notifier */
  /* Each window added the info notifier for each of the two. */
  EXPECT_EQ(heard("screen 1", 0x0F020000u), 4);
  // The scene is local to the test body, while TearDown still runs after it with this screen.
  screen1.scene = nullptr;
}

TEST_F(Notifiers, ScreenAndSceneSwitchesOnlyFromTheirWindow)
{
  static std::vector<void *> switched;
  switched.clear();
  WM_notifier_hooks.screen_set = [](bContext *, bScreen *s) { switched.push_back(s); };
  WM_notifier_hooks.scene_set = [](bContext *, Scene *s) { switched.push_back(s); };
  static int frames;
  frames = 0;
  WM_notifier_hooks.frame_change_update = [](bContext *) { frames++; };
  CTX_set_window(C, &win2);
  // Queued with window 2 as its window, so of the two windows visited just that one switches, and
  // screen1 is recorded once.
  WM_notifier_add(C, 0x03010000u, &screen1);
  CTX_set_window(C, nullptr);
  Scene scene = {};
  WM_notifier_add_global(0x04010000u, &scene); /* no window, not the context's scene */
  WM_notifier_add_global(0x04030000u, nullptr);
  WM_notifiers_dispatch(C);
  EXPECT_EQ(switched, (std::vector<void *>{&screen1}));
  EXPECT_EQ(frames, 2); /* each window updates for the frame once */
}

TEST_F(Notifiers, TheDependencyGraphFindsTheSceneOfTheFirstWindowShowingOne)
{
  /* Without the window walk every edit's tag found no scene in the running program. */
  const QKE_DagHooks saved_dag = QKE_dag_hooks;
  // Emptied first, so that a walk found below can only come from the install call.
  QKE_dag_hooks.wm_foreach_window_screen = nullptr;
  wm_notifier_hooks_install();
  Scene first = {}, second = {};
  first.lay = 0x1;
  second.lay = 0x6;
  screen1.scene = &first;
  screen2.scene = &second;
  // With window 1 lacking a screen, the second scene is the first one found and its layers 0x6
  // stand alone. Once the screen is back, the first scene is returned and the layers combine: 0x1
  // | 0x6 = 0x7.
  win1.screen = nullptr;
  int layers = 0;
  Scene *scene = nullptr;
  dag_current_scene_layers(&bmain, &layers, &scene);
  EXPECT_EQ(scene, &second) << "a window without a screen is passed over";
  EXPECT_EQ(layers, 0x6);
  win1.screen = &screen1;
  dag_current_scene_layers(&bmain, &layers, &scene);
  EXPECT_EQ(scene, &first);
  EXPECT_EQ(layers, 0x7) << "the layers of every window's scene";
  screen1.scene = nullptr;
  screen2.scene = nullptr;
  QKE_dag_hooks = saved_dag;
}

} // namespace
