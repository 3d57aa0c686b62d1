/* The cloth solver's loops on the process-wide task pool. */
#include "cloth_parallel.h"

#include "QVI_task_pool.h"

#include <algorithm>
#include <atomic>
#include <climits>

namespace
{

/* A loop of fewer ranges runs on the caller: with two or three, a start and a join on the pool
 * cost more than the ranges save (a 24 x 24 or 32 x 32 sheet ran 20 to 60 % slower on the pool
 * than on one thread; 45 x 45 ran 30 % faster). */
constexpr unsigned MIN_RANGES = 4;

std::atomic<bool> serial{false};
std::atomic<unsigned> chosen_threads{0};

struct Call {
  void (*fn)(void *, unsigned, unsigned);
  void *data;
};

void run_range(void *data, int begin, int end)
{
  const Call *call = static_cast<const Call *>(data);
  call->fn(call->data, unsigned(begin), unsigned(end));
}

struct PhaseCall {
  void (*fn)(void *, int, unsigned, unsigned);
  void *data;
};

void run_phase_range(void *data, int phase, int begin, int end)
{
  const PhaseCall *call = static_cast<const PhaseCall *>(data);
  call->fn(call->data, phase, unsigned(begin), unsigned(end));
}

} // namespace

bool cloth_parallel_splits(unsigned int n, unsigned int grain)
{
  grain = std::max(grain, 1u);
  return n / grain + (n % grain != 0 ? 1 : 0) >= MIN_RANGES && !cloth_parallel_single() &&
         n <= unsigned(INT_MAX);
}

unsigned int cloth_parallel_threads(void)
{
  /* The pool is the program's only one and a loop started inside another runs on its caller, so
   * taking every processor never puts more threads on the machine than it has. */
  const unsigned width = unsigned(std::max(QVI_task_pool_width(), 1));
  const unsigned chosen = chosen_threads.load();
  return chosen ? std::min(chosen, width) : width;
}

void cloth_parallel_set_threads(unsigned int threads)
{
  chosen_threads.store(threads);
}

void cloth_parallel_serial(int on)
{
  serial.store(on != 0);
}

bool cloth_parallel_single(void)
{
  return cloth_parallel_threads() == 1 || serial.load();
}

void cloth_parallel_for(unsigned int n, unsigned int grain,
                        void (*fn)(void *data, unsigned int begin, unsigned int end), void *data)
{
  grain = std::max(grain, 1u);
  if (!cloth_parallel_splits(n, grain)) {
    for (unsigned begin = 0; begin < n; begin += grain) {
      fn(data, begin, std::min(n, begin + grain));
    }
    return;
  }
  Call call = {fn, data};
  QVI_task_parallel_range(int(n), int(std::min(grain, unsigned(INT_MAX))),
                          int(cloth_parallel_threads()), run_range, &call);
}

void cloth_parallel_phases(unsigned int n, unsigned int grain, int phases, unsigned int reach,
                           void (*fn)(void *data, int phase, unsigned int begin,
                                      unsigned int end),
                           void *data)
{
  grain = std::max(grain, 1u);
  if (!cloth_parallel_splits(n, grain)) {
    for (int k = 0; k < phases; k++) {
      for (unsigned begin = 0; begin < n; begin += grain) {
        fn(data, k, begin, std::min(n, begin + grain));
      }
    }
    return;
  }
  PhaseCall call = {fn, data};
  QVI_task_parallel_phases(int(n), int(std::min(grain, unsigned(INT_MAX))), phases,
                           int(std::min(reach, unsigned(INT_MAX))),
                           int(cloth_parallel_threads()), run_phase_range, &call);
}
