/* Freeing a whole database (quit, File New, open, revert) of 10,000 and 100,000 empties with the
 * animation kernel's hooks in place, side by side: the time per object should not grow with the
 * database. Freeing used to walk every block's animation data once per freed block, so 40,000
 * objects took 11.7 s. Each row comes with and without drivers: every hundredth object drives
 * from the one before it, so the pass that clears the targets has targets to clear. */

#include "QKE_anim.h"
#include "QKE_animsys.h"
#include "QKE_fcurve.h"
#include "QKE_geometry.h"
#include "QKE_global.h"
#include "QKE_kernel.h"
#include "QKE_main.h"
#include "QKE_object.h"

#include "MEM_guardedalloc.h"
#include "QVI_listbase.h"
#include "QVI_string.h"

#include "fcurve_types.h"
#include "object_types.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{

void add_driver(Object *driven, Object *source)
{
  AnimData *adt = QKE_animdata_ensure(&driven->id);
  FCurve *fcu = MEM_calloc_struct<FCurve>("FCurve");
  fcu->rna_path = QVI_str_dup("location");
  fcu->driver = MEM_calloc_struct<ChannelDriver>("ChannelDriver");
  DriverVar *dvar = QKE_driver_append_variable(fcu->driver);
  dvar->targets[0].id = &source->id;
  dvar->targets[0].rna_path = QVI_str_dup("location[0]");
  QVI_list_push_back(&adt->drivers, fcu);
}

/* A fresh current main database of count empties. */
void fill_main(int count, bool drivers)
{
  QKE_globals.main = MEM_calloc_struct<Main>("bench main");
  Base *last = nullptr;
  Object *previous = nullptr;
  for (int i = 0; i < count; i++) {
    Object *ob = QKE_object_add_of_type_in_row(nullptr, OB_EMPTY, &last);
    if (drivers && previous && i % 100 == 0) {
      add_driver(ob, previous);
    }
    previous = ob;
  }
}

/* Evicts the database from the caches: a database a person closes was not just built, and a
 * small one left hot would be timed against a large one that never fits. */
void evict_caches()
{
  static std::vector<unsigned char> sweep(size_t(256) << 20);
  for (size_t i = 0; i < sweep.size(); i += 64) {
    sweep[i]++;
  }
  benchmark::ClobberMemory();
}

void bm_main_free(benchmark::State &state)
{
  const int count = int(state.range(0));
  const bool drivers = state.range(1) != 0;
  QKE_main_destroy(QKE_globals.main);
  for (auto _ : state) {
    state.PauseTiming();
    fill_main(count, drivers);
    evict_caches();
    state.ResumeTiming();
    QKE_main_destroy(QKE_globals.main);
    QKE_globals.main = nullptr;
  }
  state.counters["per_object"] = benchmark::Counter(
      double(count), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  QKE_globals.main = MEM_calloc_struct<Main>("bench main");
}

} // namespace

BENCHMARK(bm_main_free)
    ->ArgNames({"objects", "drivers"})
    ->Args({10000, 0})
    ->Args({100000, 0})
    ->Args({10000, 1})
    ->Args({100000, 1})
    ->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
  QKE_globals_init();
  QKE_kernel_init();
  QKE_geometry_init();
  QKE_anim_hooks_install();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  QKE_main_destroy(QKE_globals.main);
  QKE_globals.main = nullptr;
  return 0;
}
