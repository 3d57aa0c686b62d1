/* Splitting the cloth solver's loops over a few threads. Every index is handled by exactly one
 * call and no call depends on which thread runs it, so loops whose indices write apart give the
 * same result at any thread count. Internal to the physics kernel. */
#pragma once

#include <type_traits>

/* Runs fn(data, begin, end) over [0, n) in ranges of at most grain indices, on the calling
 * thread and the task pool's workers; returns when all ranges are done. Nested or concurrent
 * calls run on the calling thread alone. */
void cloth_parallel_for(unsigned int n, unsigned int grain,
                        void (*fn)(void *data, unsigned int begin, unsigned int end), void *data);

template<typename Fn> inline void cloth_parallel_for(unsigned int n, unsigned int grain, Fn &&fn)
{
  using Body = std::remove_reference_t<Fn>;
  cloth_parallel_for(
      n, grain,
      [](void *data, unsigned int begin, unsigned int end) {
        (*static_cast<Body *>(data))(begin, end);
      },
      static_cast<void *>(&fn));
}

/* Runs fn(data, phase, begin, end) for phases 0 .. phases - 1 over [0, n) in ranges of at most
 * grain indices, as one cloth_parallel_for per phase would, but a range waits only for the
 * ranges of the phase before within reach ranges of it: for phases whose ranges read only what
 * ranges within reach wrote. */
void cloth_parallel_phases(unsigned int n, unsigned int grain, int phases, unsigned int reach,
                           void (*fn)(void *data, int phase, unsigned int begin,
                                      unsigned int end),
                           void *data);

template<typename Fn>
inline void cloth_parallel_phases(unsigned int n, unsigned int grain, int phases,
                                  unsigned int reach, Fn &&fn)
{
  using Body = std::remove_reference_t<Fn>;
  cloth_parallel_phases(
      n, grain, phases, reach,
      [](void *data, int phase, unsigned int begin, unsigned int end) {
        (*static_cast<Body *>(data))(phase, begin, end);
      },
      static_cast<void *>(&fn));
}

/* Whether a loop of n indices in ranges of grain runs on the pool; otherwise its ranges run on
 * the caller in order (one thread, or too few ranges to repay a start and a join). */
bool cloth_parallel_splits(unsigned int n, unsigned int grain);

/* Threads a loop uses, the caller included (1 on a single processor). */
unsigned int cloth_parallel_threads(void);
/* Loops use up to threads threads from now on, as the processors allow; 0 gives the default
 * back. For comparing runs. */
void cloth_parallel_set_threads(unsigned int threads);
/* With 1, loops run on the calling thread alone; 0 gives the pool back. For comparing runs. */
void cloth_parallel_serial(int serial);
/* True when loops run on the calling thread alone (a pool of one, or serial). */
bool cloth_parallel_single(void);
