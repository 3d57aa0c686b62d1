/* Finding the keymap item an event runs, in a 1,000-item keymap: the event pass's lookup (the
 * keymap's items for the event code, in keymap order) beside boost::unordered_multimap keyed by event code holding the
 * same bindings, tested with the same rules. */
#include "WM_event_types.h"
#include "WM_handler_api.h"
#include "WM_keymap_api.h"
#include "WM_operator_api.h"

#include "RNA_access.h"
#include "windowmanager_types.h"

#include <benchmark/benchmark.h>
#include <boost/unordered_map.hpp>

#include <random>
#include <vector>

namespace
{

// Compares two ways of finding the item for an event in one keymap. Bindings creates the keymap
// from an index, and events_make draws its events from the same index functions, so every event
// has a binding that fits it. keymap_match_run times whichever lookup it is given, so the two
// benchmarks differ only in how candidates are gathered before wm_keymap_item_matches tests them.
constexpr int kItems = 1000;

/* 50 keys with 20 modifier and value variants each. */
short binding_key(int index)
{
  static const short keys[] = {A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V,
                               W, X, Y, Z, ZERO, ONE, TWO, THREE, FOUR, FIVE, SIX, SEVEN, EIGHT,
                               NINE, F1, F1 + 1, F1 + 2, F1 + 3, F1 + 4, F1 + 5, F1 + 6, F1 + 7,
                               LEFTMOUSE, MIDDLEMOUSE, RIGHTMOUSE, TAB, SPACE, DEL};
  return keys[index % 50];
}
int binding_modifiers(int index)
{
  static const int variants[] = {0, KM_SHIFT, KM_CTRL, KM_ALT, KM_SHIFT | KM_CTRL};
  // The three index functions read the index like digits: the key changes every step, the
  // modifiers every 50 and the value every 250. Index 737 gives key 37, shift with ctrl, and
  // press. The pattern repeats after 500, so index 237 is the same binding.
  return variants[(index / 50) % 5];
}
short binding_value(int index)
{
  return (index / 250) % 2 ? WM_EVENT_RELEASE : WM_EVENT_PRESS;
}

std::vector<wmEvent> events_make()
{
  // The fixed seed gives both benchmarks the same sequence of events.
  std::mt19937 random(7);
  std::vector<wmEvent> events(4096);
  for (wmEvent &e : events) {
    int index = static_cast<int>(random() % kItems);
    e = {};
    e.kind = binding_key(index);
    e.state = binding_value(index);
    int modifiers = binding_modifiers(index);
    e.shift_key = (modifiers & KM_SHIFT) ? 1 : 0;
    e.ctrl_key = (modifiers & KM_CTRL) ? 1 : 0;
    e.alt_key = (modifiers & KM_ALT) ? 1 : 0;
  }
  return events;
}

/* The keymap of the bindings; lookup(event) gives the first matching item or null. */
template <typename Lookup> void keymap_match_run(benchmark::State &state, Lookup lookup)
{
  std::vector<wmEvent> events = events_make();
  size_t next = 0;
  long found = 0;
  for (auto _ : state) {
    // 4096 is a power of two, so the mask wraps next back to the start without a division. Summing
    // the ids keeps the lookups from being optimised away.
    if (const wmKeyMapItem *kmi = lookup(events[next++ & 4095])) {
      found += kmi->id;
    }
  }
  benchmark::DoNotOptimize(found);
  state.SetItemsProcessed(state.iterations());
}

// Owns the keymap for one benchmark call. RNA is started before the first item is added and shut
// down after the items are cleared.
struct Bindings {
  wmKeyMap keymap = {};
  Bindings()
  {
    RNA_init();
    for (int i = 0; i < kItems; i++) {
      WM_keymap_item_add(&keymap, "BENCH_OT_item", binding_key(i), binding_value(i),
                         binding_modifiers(i), 0);
    }
  }
  ~Bindings()
  {
    WM_keymap_items_clear(&keymap);
    WM_operatortypes_free_all();
    RNA_shutdown();
  }
};

void BM_WM_KeymapMatch(benchmark::State &state)
{
  Bindings bindings;
  keymap_match_run(state, [&](const wmEvent &event) -> const wmKeyMapItem * {
    wmKeyMapItem *const *items;
    // Each key code belongs to 1000 / 50 = 20 items, so the loop tests at most 20 candidates.
    const int count = wm_keymap_candidates(&bindings.keymap, event.kind, &items);
    for (int i = 0; i < count; i++) {
      if (wm_keymap_item_matches(items[i], &event)) {
        return items[i];
      }
    }
    return nullptr;
  });
}
BENCHMARK(BM_WM_KeymapMatch);

void BM_BoostMultimapMatch(benchmark::State &state)
{
  Bindings bindings;
  // Holds pointers to the keymap's own items. It is declared after bindings and so destroyed
  // first, and filling it is not timed.
  boost::unordered_multimap<short, const wmKeyMapItem *> by_code;
  for (auto *kmi = static_cast<wmKeyMapItem *>(bindings.keymap.items.first); kmi;
       kmi = kmi->next) {
    by_code.emplace(kmi->type, kmi);
  }
  keymap_match_run(state, [&](const wmEvent &event) -> const wmKeyMapItem * {
    auto range = by_code.equal_range(event.kind);
    for (auto it = range.first; it != range.second; ++it) {
      if (wm_keymap_item_matches(it->second, &event)) {
        return it->second;
      }
    }
    return nullptr;
  });
}
BENCHMARK(BM_BoostMultimapMatch);

} // namespace

BENCHMARK_MAIN();
