/* Building and sorting the dependency graph of a scene: objects in parent chains plus one Track
 * To constraint each on a random target (always an earlier object, so the graph stays acyclic),
 * read through the program's own constraint hook, bases in random order; and a flat scene of
 * unrelated objects, all hanging from the root. Compared with Boost.Graph's topological sort of
 * the same relations built into an adjacency list. Before anything is timed, both orders of a
 * small scene are checked against every relation. */

#include "QKE_constraint.h"
#include "QKE_depsgraph.h"
#include "QKE_global.h"
#include "QKE_id.h"
#include "QKE_main.h"
#include "QKE_scene.h"

#include "MEM_guardedalloc.h"
#include "QVI_listbase.h"

#include "constraint_settings_types.h"
#include "constraint_types.h"
#include "object_types.h"
#include "scene_types.h"

#include <benchmark/benchmark.h>
#include <boost/graph/adjacency_list.hpp>
#include <boost/graph/topological_sort.hpp>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <random>
#include <utility>
#include <vector>

namespace
{

struct BenchScene {
  Scene *scene = nullptr;
  std::vector<Object *> objects;
  std::vector<std::pair<int, int>> edges; /* (from, to) with vertex 0 the root */
  std::mt19937 rng{1234};
};

void make_scene(BenchScene &bench, int count, int chain_length, bool with_targets)
{
  QKE_globals_init();
  /* The program's hooks: the graph reads each object's own constraint list, and freeing the
   * objects frees their constraints. */
  QKE_constraint_hooks_install();
  bench.scene = QKE_scene_add("Bench");
  ListBase *objects = &QKE_globals.main->objects;
  for (int i = 0; i < count; i++) {
    Object *ob = static_cast<Object *>(QKE_id_alloc_record(ID_OB));
    ob->id.name[0] = 'O';
    ob->id.name[1] = 'B';
    ob->id.icon_id = i;
    ob->lay = 1;
    QVI_list_push_back(objects, ob);
    bench.objects.push_back(ob);
    const bool chained = i % chain_length != 0;
    if (chained) {
      ob->parent = bench.objects[size_t(i - 1)];
      bench.edges.emplace_back(i, i + 1);
    }
    const int target = (with_targets && i > 0) ? int(bench.rng() % unsigned(i)) : -1;
    if (target >= 0) {
      bConstraint *con = QKE_constraint_add_to_object(ob, nullptr, CONSTRAINT_TYPE_TRACKTO);
      static_cast<bTrackToConstraint *>(con->data)->tar = bench.objects[size_t(target)];
      bench.edges.emplace_back(target + 1, i + 1);
    } else if (!chained) {
      bench.edges.emplace_back(0, i + 1);
    }
  }
  std::vector<Object *> order = bench.objects;
  std::shuffle(order.begin(), order.end(), bench.rng);
  for (Object *ob : order) {
    QKE_scene_add_base(bench.scene, ob);
  }
}

void free_scene(BenchScene &bench)
{
  QKE_main_destroy(QKE_globals.main);
  QKE_globals.main = nullptr;
  bench = BenchScene();
}

/* Puts the bases back into a random order, so that every sort has work to do. */
void shuffle_bases(BenchScene &bench)
{
  std::vector<Base *> bases;
  for (Base *base = static_cast<Base *>(bench.scene->base.first); base; base = base->next) {
    bases.push_back(base);
  }
  std::shuffle(bases.begin(), bases.end(), bench.rng);
  bench.scene->base = {nullptr, nullptr};
  for (Base *base : bases) {
    QVI_list_push_back(&bench.scene->base, base);
  }
}

/* True when each relation's source stands before its dependent in both orders: the scene's
 * sorted bases, and Boost's reversed topological order of the edge list. */
bool same_answers()
{
  BenchScene bench;
  make_scene(bench, 3000, 100, true);
  DAG_sort_scene_bases(bench.scene);
  std::vector<int> ours(bench.objects.size() + 1, -1), theirs(bench.objects.size() + 1, -1);
  ours[0] = -1; /* the root stands before everything */
  int position = 0;
  for (Base *base = static_cast<Base *>(bench.scene->base.first); base; base = base->next) {
    ours[size_t(base->object->id.icon_id) + 1] = position++;
  }
  using Graph = boost::adjacency_list<boost::vecS, boost::vecS, boost::directedS>;
  Graph graph(bench.edges.begin(), bench.edges.end(), bench.objects.size() + 1);
  std::vector<Graph::vertex_descriptor> order;
  boost::topological_sort(graph, std::back_inserter(order));
  position = int(order.size());
  for (Graph::vertex_descriptor v : order) {
    theirs[v] = --position;
  }
  bool ok = position == 0 && size_t(std::count(ours.begin() + 1, ours.end(), -1)) == 0;
  for (const auto &[from, to] : bench.edges) {
    ok = ok && (from == 0 || ours[size_t(from)] < ours[size_t(to)]) &&
         theirs[size_t(from)] < theirs[size_t(to)];
  }
  free_scene(bench);
  return ok;
}

bool check(benchmark::State &state)
{
  static const bool ok = same_answers();
  if (!ok) {
    state.SkipWithError("an order puts a dependent before what it depends on");
  }
  return ok;
}

/* Timed: dag_build_scene (every object's relations read from the objects), the cycle check and
 * the depth-first sort that reorders the scene's bases. */
void BM_Qke_BuildGraphCheckCyclesSortBases(benchmark::State &state)
{
  if (!check(state)) {
    return;
  }
  BenchScene bench;
  make_scene(bench, int(state.range(0)), int(state.range(1)), state.range(2) != 0);
  for (auto _ : state) {
    state.PauseTiming();
    shuffle_bases(bench);
    state.ResumeTiming();
    DAG_sort_scene_bases(bench.scene);
    benchmark::DoNotOptimize(bench.scene->base.first);
  }
  state.SetComplexityN(state.range(0));
  state.counters["relations"] = double(bench.edges.size());
  free_scene(bench);
}

/* Timed: dag_build_scene alone. */
void BM_Qke_BuildGraph(benchmark::State &state)
{
  BenchScene bench;
  make_scene(bench, int(state.range(0)), int(state.range(1)), state.range(2) != 0);
  for (auto _ : state) {
    benchmark::DoNotOptimize(dag_build_scene(bench.scene, DAG_SCENE_SORT_MASK));
  }
  state.SetComplexityN(state.range(0));
  free_scene(bench);
}

/* Timed: no graph at all, only the reads any build from the objects must make: the shuffled
 * base list in its order, and (with_fields) of each object the fields that tell its relations
 * (its kind, data, animation data, parent, proxy, instanced group, particle systems and
 * constraints), which lie on five cache lines of the object. The floor under the build,
 * beside the edge list Boost is handed. */
template<bool with_fields> void BM_ReadListedObjects(benchmark::State &state)
{
  BenchScene bench;
  make_scene(bench, int(state.range(0)), int(state.range(1)), state.range(2) != 0);
  for (auto _ : state) {
    state.PauseTiming();
    shuffle_bases(bench);
    state.ResumeTiming();
    uintptr_t seen = 0;
    for (Base *base = static_cast<Base *>(bench.scene->base.first); base; base = base->next) {
      const Object *ob = base->object;
      if (!with_fields) {
        seen += reinterpret_cast<uintptr_t>(ob);
        continue;
      }
      seen += uintptr_t(ob->type) + reinterpret_cast<uintptr_t>(ob->data) +
              reinterpret_cast<uintptr_t>(ob->adt) + reinterpret_cast<uintptr_t>(ob->parent) +
              reinterpret_cast<uintptr_t>(ob->proxy) + reinterpret_cast<uintptr_t>(ob->dup_group) +
              reinterpret_cast<uintptr_t>(ob->particlesystem.first) +
              reinterpret_cast<uintptr_t>(ob->constraints.first);
    }
    benchmark::DoNotOptimize(seen);
  }
  free_scene(bench);
}

/* Timed: the same relations, given as an edge list, built into an adjacency list, then the
 * topological sort: the build from an edge list stands for the graph build from the objects. */
void BM_Boost_AdjacencyListFromEdgesTopologicalSort(benchmark::State &state)
{
  if (!check(state)) {
    return;
  }
  BenchScene bench;
  make_scene(bench, int(state.range(0)), int(state.range(1)), state.range(2) != 0);
  using Graph = boost::adjacency_list<boost::vecS, boost::vecS, boost::directedS>;
  const size_t vertices = bench.objects.size() + 1;
  for (auto _ : state) {
    Graph graph(bench.edges.begin(), bench.edges.end(), vertices);
    std::vector<Graph::vertex_descriptor> order;
    order.reserve(vertices);
    boost::topological_sort(graph, std::back_inserter(order));
    benchmark::DoNotOptimize(order.data());
  }
  state.SetComplexityN(state.range(0));
  free_scene(bench);
}

/* Object counts at chains of 100, for the growth with the scene's size. */
void scene_sizes(benchmark::internal::Benchmark *b)
{
  for (int count : {25000, 50000, 100000, 200000}) {
    b->Args({count, 100, 1});
  }
}

/* 100k objects in short chains, in one chain, and flat (no relations but the root's); and a
 * small flat scene, which must stay quick. */
void chain_lengths(benchmark::internal::Benchmark *b)
{
  b->Args({100000, 10, 1});
  b->Args({100000, 100000, 1});
  b->Args({100000, 1, 0});
  b->Args({10000, 1, 0});
}

} // namespace

BENCHMARK(BM_Qke_BuildGraphCheckCyclesSortBases)
    ->Apply(scene_sizes)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();
BENCHMARK(BM_Qke_BuildGraphCheckCyclesSortBases)
    ->Apply(chain_lengths)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Qke_BuildGraph)->Apply(scene_sizes)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_ReadListedObjects<false>)->Apply(chain_lengths)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadListedObjects<true>)->Apply(chain_lengths)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Boost_AdjacencyListFromEdgesTopologicalSort)
    ->Apply(scene_sizes)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();
BENCHMARK(BM_Boost_AdjacencyListFromEdgesTopologicalSort)
    ->Apply(chain_lengths)
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
