/* Render database element storage against std::vector: adding 1M vertices one by one (blocks of
 * 256 behind a node array, against a vector that moves its elements as it grows) and reading
 * them all back in a shuffled order (two indexed steps against one). */
#include "RE_database.h"
#include "RE_render_types.h"

#include "MEM_guardedalloc.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

namespace
{

// Fills and then randomly reads a million vertices in the render database and in a vector, with
// the same count and values on both sides. The database benches work on an object inside a zeroed
// session: findOrAddVert makes the vertices, rdb_free empties the session, and MEM_free_block then
// releases the session itself.
constexpr int kVertices = 1000000;

// Built once, on the first call, from a fixed seed, so both lookup benches walk the same
// permutation. They fetch it before timing starts.
const std::vector<int> &shuffled_indices()
{
  static const std::vector<int> indices = [] {
    std::vector<int> v(kVertices);
    for (int i = 0; i < kVertices; i++) {
      v[i] = i;
    }
    std::shuffle(v.begin(), v.end(), std::mt19937(12345));
    return v;
  }();
  return indices;
}

void BM_RenderDatabaseAdd(benchmark::State &state)
{
  RenderSession *re = MEM_calloc_struct<RenderSession>("bench session");
  for (auto _ : state) {
    ObjectRen *obr = rdb_new_object(re, nullptr, nullptr, 0, 0, 1);
    for (int i = 0; i < kVertices; i++) {
      // The old count is the index asked for, and totvert ends one past it: the first pass asks
      // for vertex 0 and leaves totvert at 1.
      RenderVertex *v = findOrAddVert(obr, obr->totvert++);
      v->co[0] = float(i);
    }
    benchmark::DoNotOptimize(obr->vertnodes);
    // Freeing belongs to the timed work, as the vector's destructor does in the bench below, and
    // it empties the session for the next iteration.
    rdb_free(re);
  }
  MEM_free_block(re);
  state.SetItemsProcessed(state.iterations() * kVertices);
}

void BM_VectorAdd(benchmark::State &state)
{
  for (auto _ : state) {
    // No capacity is reserved, so the cost of regrowing is part of the measurement.
    std::vector<RenderVertex> verts;
    for (int i = 0; i < kVertices; i++) {
      RenderVertex v = {};
      v.co[0] = float(i);
      v.index = i;
      verts.push_back(v);
    }
    benchmark::DoNotOptimize(verts.data());
  }
  state.SetItemsProcessed(state.iterations() * kVertices);
}

void BM_RenderDatabaseLookup(benchmark::State &state)
{
  RenderSession *re = MEM_calloc_struct<RenderSession>("bench session");
  ObjectRen *obr = rdb_new_object(re, nullptr, nullptr, 0, 0, 1);
  for (int i = 0; i < kVertices; i++) {
    findOrAddVert(obr, obr->totvert++)->co[0] = float(i);
  }
  const std::vector<int> &order = shuffled_indices();
  for (auto _ : state) {
    float sum = 0.0f;
    for (int i : order) {
      // Each index is below totvert, so this finds a vertex made in the setup and adds none.
      sum += findOrAddVert(obr, i)->co[0];
    }
    benchmark::DoNotOptimize(sum);
  }
  rdb_free(re);
  MEM_free_block(re);
  state.SetItemsProcessed(state.iterations() * kVertices);
}

void BM_VectorLookup(benchmark::State &state)
{
  std::vector<RenderVertex> verts(kVertices);
  for (int i = 0; i < kVertices; i++) {
    verts[i].co[0] = float(i);
  }
  const std::vector<int> &order = shuffled_indices();
  for (auto _ : state) {
    float sum = 0.0f;
    for (int i : order) {
      sum += verts[size_t(i)].co[0];
    }
    // Handing over the sum keeps the compiler from dropping the reads.
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kVertices);
}

} // namespace

BENCHMARK(BM_RenderDatabaseAdd)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VectorAdd)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderDatabaseLookup)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VectorLookup)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
