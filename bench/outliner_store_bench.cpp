/* The outliner's store across rebuilds: every row claims its stored state once per build. The
 * hashed lookup side by side with the plain first-unused scan of the store array, over rows of
 * distinct keys (the shape of a large scene: one object, one element per key). */

#include "outliner_intern.h"

#include "MEM_guardedalloc.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{

struct Rows {
  std::vector<int> owners;
  std::vector<TreeElem> elems;
  explicit Rows(size_t n) : owners(n), elems(n) {}
};

void BM_StoreRebuildHashed(benchmark::State &state)
{
  const size_t n = size_t(state.range(0));
  Rows rows(n);
  SpaceOops soops = {};
  for (auto _ : state) {
    outliner_store_clean(&soops);
    for (size_t i = 0; i < n; i++) {
      outliner_store_find_or_add(&soops, OE_MODIFIER, &rows.elems[i], &rows.owners[i / 4],
                                 int(i % 4));
    }
    benchmark::DoNotOptimize(rows.elems[n - 1].store_index);
  }
  outliner_store_free(&soops);
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(n));
}
BENCHMARK(BM_StoreRebuildHashed)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

/* The scan each claim would make without the index: from the start of the array to the first
 * unused element of the key. */
void BM_StoreRebuildScan(benchmark::State &state)
{
  const size_t n = size_t(state.range(0));
  Rows rows(n);
  std::vector<TreeStoreElem> store;
  for (auto _ : state) {
    for (TreeStoreElem &t : store) {
      t.used = 0;
    }
    for (size_t i = 0; i < n; i++) {
      void *owner = &rows.owners[i / 4];
      const short nr = short(i % 4);
      int found = -1;
      for (size_t s = 0; s < store.size(); s++) {
        TreeStoreElem &t = store[s];
        if (t.id == owner && t.used == 0 && t.type == OE_MODIFIER && t.nr == nr) {
          t.used = 1;
          found = int(s);
          break;
        }
      }
      if (found < 0) {
        TreeStoreElem t = {};
        t.type = OE_MODIFIER;
        t.nr = nr;
        t.id = static_cast<ID *>(owner);
        store.push_back(t);
        found = int(store.size()) - 1;
      }
      rows.elems[i].store_index = found;
    }
    benchmark::DoNotOptimize(rows.elems[n - 1].store_index);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(n));
}
BENCHMARK(BM_StoreRebuildScan)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
