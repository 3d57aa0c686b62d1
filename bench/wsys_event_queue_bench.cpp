/* The window-system event queue against SDL2's: one million key events pushed and then
 * delivered to one consumer, in rounds of 50,000 since both queues hold at most 65,536.
 * SDL runs with its dummy video driver, events only. */
#include "WSYS_EventManager.h"
#include "WSYS_IEvent.h"
#include "WSYS_IEventConsumer.h"

#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>

#include <cstdlib>

namespace
{

// Pushes key events in bursts and drains the queue after each, 20 bursts of 50,000 per iteration,
// adding up the key codes so that each delivery has a visible result. Both benchmarks feed the
// same codes, i & 0xff.
constexpr int kEvents = 1000000;
constexpr int kRound = 50000;

int count_key(WSYS_IEvent *event, void *user)
{
  *static_cast<int64_t *>(user) += static_cast<const WSYS_EventKeyData *>(event->payload())->key;
  return 1;
}

void BM_WSYS_PushDispatch(benchmark::State &state)
{
  WSYS_EventManager manager;
  int64_t sum = 0;
  manager.subscribe(new WSYS_CallbackEventConsumer(count_key, &sum));
  for (auto _ : state) {
    for (int done = 0; done < kEvents; done += kRound) {
      for (int i = 0; i < kRound; i++) {
        // Nothing here deletes the events or the consumer; both are handed to the manager.
        manager.push(new WSYS_EventKey(WSYS_Time(i), WSYS_EVENT_KEY_DOWN, nullptr, i & 0xff, 'a'));
      }
      manager.dispatchAll();
    }
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations() * kEvents);
}
BENCHMARK(BM_WSYS_PushDispatch)->Unit(benchmark::kMillisecond);

void BM_SDL2_PushPoll(benchmark::State &state)
{
  // Set before SDL_Init so that it is in place when SDL starts.
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  if (SDL_Init(SDL_INIT_EVENTS) != 0) {
    state.SkipWithError(SDL_GetError());
    return;
  }
  // One burst adds 6,367,960, so an iteration adds 127,359,200 and a 32-bit sum would overflow in
  // the 17th.
  int64_t sum = 0;
  for (auto _ : state) {
    for (int done = 0; done < kEvents; done += kRound) {
      for (int i = 0; i < kRound; i++) {
        SDL_Event event = {};
        event.type = SDL_KEYDOWN;
        event.key.timestamp = Uint32(i);
        event.key.keysym.sym = i & 0xff;
        // SDL copies the event into its queue, so the local can be reused at once.
        SDL_PushEvent(&event);
      }
      SDL_Event event;
      while (SDL_PollEvent(&event)) {
        sum += event.key.keysym.sym;
      }
    }
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations() * kEvents);
  SDL_Quit();
}
BENCHMARK(BM_SDL2_PushPoll)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
