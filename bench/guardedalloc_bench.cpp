/* Guarded allocator against the system heap it wraps: alloc + free of small
 * blocks in one thread, with and without the lock callbacks that thread lists
 * install, for plain and zero-filled blocks, and the guarded/system ratio
 * measured with interleaved batches. Built twice: on glibc malloc and with
 * jemalloc as the process heap. */
#include "MEM_guardedalloc.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <pthread.h>
#include <vector>

static pthread_mutex_t g_lock = PTHREAD_MUTEX_INITIALIZER;
static void bench_lock()
{
  pthread_mutex_lock(&g_lock);
}
static void bench_unlock()
{
  pthread_mutex_unlock(&g_lock);
}

/* Sizes 16..256 in steps of 16, cycled so that every size class is hit. */
static size_t bench_size(size_t i)
{
  return 16 + (i % 16) * 16;
}

static void *system_malloc(size_t len)
{
  return std::malloc(len);
}
static void *system_calloc(size_t len)
{
  return std::calloc(len, 1);
}
static void system_free(void *block)
{
  std::free(block);
}
static void *guarded_malloc(size_t len)
{
  return MEM_alloc_block(len, "bench");
}
static void *guarded_calloc(size_t len)
{
  return MEM_alloc_block_zeroed(len, "bench");
}
static void guarded_free(void *block)
{
  MEM_free_block(block);
}

static constexpr int kBatch = 64;

template <void *(*alloc_fn)(size_t), void (*free_fn)(void *)>
static void run_batch(void *(&blocks)[kBatch], size_t &i)
{
  for (int j = 0; j < kBatch; j++) {
    blocks[j] = alloc_fn(bench_size(i++));
    benchmark::DoNotOptimize(blocks[j]);
  }
  for (int j = 0; j < kBatch; j++) {
    free_fn(blocks[j]);
  }
}

template <void *(*alloc_fn)(size_t), void (*free_fn)(void *)>
static void bench_alloc_free(benchmark::State &state, bool locked)
{
  if (locked) {
    MEM_set_lock_callbacks(bench_lock, bench_unlock);
  }
  void *blocks[kBatch];
  size_t i = 0;
  for (auto _ : state) {
    run_batch<alloc_fn, free_fn>(blocks, i);
  }
  MEM_set_lock_callbacks(nullptr, nullptr);
  state.SetItemsProcessed(state.iterations() * kBatch);
}

/* The guarded/system ratio itself. On a shared machine the load changes
 * between two benchmarks run one after the other; here a system batch and a
 * guarded batch alternate and are timed one by one, so both see the same load.
 * Counter "ratio": median guarded batch time over median system batch time.
 * Plain blocks only: glibc's calloc bypasses its thread cache, so alternating
 * calloc batches would change each other's heap state. */
template <void *(*system_fn)(size_t), void *(*guarded_fn)(size_t)>
static void bench_ratio(benchmark::State &state)
{
  using Clock = std::chrono::steady_clock;
  std::vector<double> system_ns, guarded_ns;
  system_ns.reserve(state.max_iterations);
  guarded_ns.reserve(state.max_iterations);
  void *blocks[kBatch];
  size_t i = 0;
  for (auto _ : state) {
    const Clock::time_point t0 = Clock::now();
    run_batch<system_fn, system_free>(blocks, i);
    const Clock::time_point t1 = Clock::now();
    run_batch<guarded_fn, guarded_free>(blocks, i);
    const Clock::time_point t2 = Clock::now();
    system_ns.push_back(std::chrono::duration<double, std::nano>(t1 - t0).count());
    guarded_ns.push_back(std::chrono::duration<double, std::nano>(t2 - t1).count());
  }
  auto median = [](std::vector<double> &v) {
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    return v[v.size() / 2];
  };
  const double system_median = median(system_ns);
  state.counters["system_ns"] = system_median;
  state.counters["ratio"] = median(guarded_ns) / system_median;
}

static void BM_SystemMallocFree(benchmark::State &state)
{
  bench_alloc_free<system_malloc, system_free>(state, false);
}
BENCHMARK(BM_SystemMallocFree);

static void BM_GuardedAllocFree(benchmark::State &state)
{
  bench_alloc_free<guarded_malloc, guarded_free>(state, state.range(0) != 0);
}
BENCHMARK(BM_GuardedAllocFree)->Arg(0)->Arg(1)->ArgName("locked");

static void BM_SystemCallocFree(benchmark::State &state)
{
  bench_alloc_free<system_calloc, system_free>(state, false);
}
BENCHMARK(BM_SystemCallocFree);

static void BM_GuardedCallocFree(benchmark::State &state)
{
  bench_alloc_free<guarded_calloc, guarded_free>(state, state.range(0) != 0);
}
BENCHMARK(BM_GuardedCallocFree)->Arg(0)->Arg(1)->ArgName("locked");

static void BM_GuardedOverSystemMalloc(benchmark::State &state)
{
  bench_ratio<system_malloc, guarded_malloc>(state);
}
BENCHMARK(BM_GuardedOverSystemMalloc);

BENCHMARK_MAIN();
