/* Guarded allocator against the system heap it wraps: alloc + free of small
 * blocks in one thread, with and without the lock callbacks that thread lists
 * install. Built twice: on glibc malloc and with jemalloc as the process heap. */
#include "MEM_guardedalloc.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <pthread.h>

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

static constexpr int kBatch = 64;

static void BM_SystemMallocFree(benchmark::State &state)
{
  void *blocks[kBatch];
  size_t i = 0;
  for (auto _ : state) {
    for (int j = 0; j < kBatch; j++) {
      blocks[j] = std::malloc(bench_size(i++));
      benchmark::DoNotOptimize(blocks[j]);
    }
    for (int j = 0; j < kBatch; j++) {
      std::free(blocks[j]);
    }
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_SystemMallocFree);

static void BM_GuardedAllocFree(benchmark::State &state)
{
  const bool locked = state.range(0) != 0;
  if (locked) {
    MEM_set_lock_callbacks(bench_lock, bench_unlock);
  }
  void *blocks[kBatch];
  size_t i = 0;
  for (auto _ : state) {
    for (int j = 0; j < kBatch; j++) {
      blocks[j] = MEM_alloc_block(bench_size(i++), "bench");
      benchmark::DoNotOptimize(blocks[j]);
    }
    for (int j = 0; j < kBatch; j++) {
      MEM_free_block(blocks[j]);
    }
  }
  MEM_set_lock_callbacks(nullptr, nullptr);
  state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_GuardedAllocFree)->Arg(0)->Arg(1)->ArgName("locked");

BENCHMARK_MAIN();
