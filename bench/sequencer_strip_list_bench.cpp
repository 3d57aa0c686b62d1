/* Filling one sequence editor with strips the way the add operators do: each new image strip
 * asks for the name "Image" (so it is numbered past every strip before it, over channels 1..32)
 * and the edited list is sorted after each add; 1,000 and 10,000 strips. Beside it the floor:
 * the same strip records appended without naming or sorting. */

#include "SEQ_sequencer.h"

#include "QKE_sequencer.h"

#include "MEM_guardedalloc.h"

#include "scene_types.h"
#include "sequence_types.h"

#include <benchmark/benchmark.h>

#include <cstring>

namespace
{

template <typename Add> void fill_editor(benchmark::State &state, Add add)
{
  const int count = int(state.range(0));
  for (auto _ : state) {
    Scene scene = {};
    Editing *ed = seq_editing_ensure(&scene, 1);
    for (int i = 0; i < count; i++) {
      Sequence *seq = seq_sequence_new(ed->seqbasep, i, 1 + i % 32);
      seq->type = SEQ_TYPE_IMAGE;
      seq->len = 1;
      std::strcpy(seq->name + 2, "Image");
      add(&scene, seq);
    }
    benchmark::DoNotOptimize(ed->seqbase.first);
    state.PauseTiming();
    seq_editing_free(&scene);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * count);
}

void bm_named_and_sorted(benchmark::State &state)
{
  fill_editor(state, [](Scene *scene, Sequence *seq) {
    seq_unique_name(&scene->ed->seqbase, seq);
    seq_list_sort_effects_last(scene);
  });
}

void bm_appended_only(benchmark::State &state)
{
  fill_editor(state, [](Scene *, Sequence *) {});
}

} // namespace

BENCHMARK(bm_named_and_sorted)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(bm_appended_only)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
