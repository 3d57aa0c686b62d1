/* Making named objects through the kernel: 10,000 and 100,000 empties added to a scene of the
 * current main database (whose names go through its name index), beside the same 10,000 and
 * 20,000 names made in a list outside it (which naming scans, as it did for every list before
 * the index), and the bare records appended without names as the floor. Every object asks for
 * "Empty", so each name is numbered past all before it. */

#include "QKE_geometry.h"
#include "QKE_global.h"
#include "QKE_id.h"
#include "QKE_kernel.h"
#include "QKE_main.h"
#include "QKE_object.h"

#include "MEM_guardedalloc.h"
#include "QVI_listbase.h"

#include "object_types.h"

#include <benchmark/benchmark.h>

namespace
{

void fresh_main()
{
  QKE_main_destroy(QKE_globals.main);
  QKE_globals.main = MEM_calloc_struct<Main>("bench main");
}

/* count calls of make, each into a fresh current main database. */
template <typename Make> void run_in_fresh_main(benchmark::State &state, Make make)
{
  const int count = int(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    fresh_main();
    state.ResumeTiming();
    for (int i = 0; i < count; i++) {
      benchmark::DoNotOptimize(make());
    }
  }
  fresh_main();
}

void bm_objects_in_main(benchmark::State &state)
{
  run_in_fresh_main(state, [] { return QKE_object_add_of_type(nullptr, OB_EMPTY); });
}

/* The floor: the same object records allocated and appended to the list, without names. */
void bm_records_unnamed(benchmark::State &state)
{
  run_in_fresh_main(state, [] {
    void *record = QKE_id_alloc_record(ID_OB);
    QVI_list_push_back(&QKE_globals.main->objects, record);
    return record;
  });
}

void bm_names_scanned(benchmark::State &state)
{
  const int count = int(state.range(0));
  for (auto _ : state) {
    ListBase outside = {};
    for (int i = 0; i < count; i++) {
      benchmark::DoNotOptimize(QKE_id_create_in_list(&outside, ID_OB, "Empty"));
    }
    state.PauseTiming();
    while (outside.first) {
      QKE_id_free_from_list(&outside, static_cast<ID *>(outside.first));
    }
    state.ResumeTiming();
  }
}

} // namespace

BENCHMARK(bm_objects_in_main)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(bm_records_unnamed)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(bm_names_scanned)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
  QKE_globals_init();
  QKE_kernel_init();
  QKE_geometry_init();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  QKE_main_destroy(QKE_globals.main);
  QKE_globals.main = nullptr;
  return 0;
}
