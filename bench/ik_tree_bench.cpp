/* IK tree building: chains of 10 bones, each with an IK constraint on its tip, grouped into trees
 * by the legacy and the Taskspace variant, at 100 to 30,000 chains. Chains that all hang from one
 * root bone build a single growing tree; that case is measured too, to show what joining costs.
 * The floor walks the same channels from every tip to its root and marks them, as each build
 * starts by doing: once the channels leave the cache that walk alone grows faster than the count,
 * so the builds are linear when their time keeps the same multiple of the floor's at every count. */

#include "QKE_ik.h"

#include "MEM_guardedalloc.h"
#include "QVI_listbase.h"

#include "constraint_settings_types.h"
#include "constraint_types.h"
#include "object_types.h"
#include "pose_types.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr int CHAIN_BONES = 10;

/* Channels linked only by their parents: the tree builders read nothing else. */
struct ChainPose {
  std::vector<bPoseChannel> channels;
  std::vector<bConstraint> constraints;
  std::vector<bKinematicConstraint> settings;
  std::vector<bPoseChannel *> tips;
  Object target{};

  ChainPose(int chains, bool one_root)
      : channels(size_t(chains) * CHAIN_BONES + (one_root ? 1 : 0)),
        constraints(size_t(chains)),
        settings(size_t(chains))
  {
    bPoseChannel *shared_root = one_root ? &channels.back() : nullptr;
    for (int c = 0; c < chains; c++) {
      bPoseChannel *parent = shared_root;
      for (int b = 0; b < CHAIN_BONES; b++) {
        bPoseChannel *pchan = &channels[size_t(c) * CHAIN_BONES + size_t(b)];
        pchan->parent = parent;
        parent = pchan;
      }
      bKinematicConstraint &ik = settings[size_t(c)];
      ik.tar = &target;
      ik.iterations = 500;
      ik.flag = CONSTRAINT_IK_TIP | CONSTRAINT_IK_POS;
      bConstraint &con = constraints[size_t(c)];
      con.type = CONSTRAINT_TYPE_KINEMATIC;
      con.data = &ik;
      con.enforce = 1.0f;
      parent->constraints.first = parent->constraints.last = &con;
      parent->constflag = 0x1;
      tips.push_back(parent);
    }
  }

  void clear()
  {
    for (bPoseChannel &pchan : channels) {
      QKE_ik_trees_free(&pchan.iktree);
      pchan.flag = 0;
    }
  }
};

/* The channels a build of every chain reaches: each tip's chain up to its root, the shared root
 * once. */
size_t walk(ChainPose &pose)
{
  size_t reached = 0;
  for (bPoseChannel *tip : pose.tips) {
    for (bPoseChannel *pchan = tip; pchan; pchan = pchan->parent) {
      reached += !(pchan->flag & POSE_CHAIN);
      pchan->flag |= POSE_CHAIN;
    }
  }
  return reached;
}

void build(ChainPose &pose, bool legacy)
{
  for (bPoseChannel *tip : pose.tips) {
    if (legacy) {
      QKE_ik_tree_build_legacy(nullptr, tip);
    }
    else {
      QKE_ik_tree_build_taskspace(nullptr, tip,
                                  static_cast<bConstraint *>(tip->constraints.first));
    }
  }
}

void run(benchmark::State &state, bool legacy, bool one_root)
{
  const int chains = int(state.range(0));
  ChainPose pose(chains, one_root);
  for (auto _ : state) {
    build(pose, legacy);
    state.PauseTiming();
    pose.clear();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * chains);
  state.SetComplexityN(chains);
}

void run_floor(benchmark::State &state, bool one_root)
{
  const int chains = int(state.range(0));
  ChainPose pose(chains, one_root);
  if (walk(pose) != pose.channels.size()) {
    state.SkipWithError("the walk missed a channel");
    return;
  }
  pose.clear();
  for (auto _ : state) {
    benchmark::DoNotOptimize(walk(pose));
    state.PauseTiming();
    pose.clear();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * chains);
  state.SetComplexityN(chains);
}

void BM_LegacyTrees(benchmark::State &state) { run(state, true, false); }
void BM_TaskspaceTrees(benchmark::State &state) { run(state, false, false); }
void BM_LegacyTreesOneRoot(benchmark::State &state) { run(state, true, true); }
void BM_TaskspaceTreesOneRoot(benchmark::State &state) { run(state, false, true); }
void BM_ChannelWalkFloor(benchmark::State &state) { run_floor(state, false); }
void BM_ChannelWalkFloorOneRoot(benchmark::State &state) { run_floor(state, true); }

void chain_counts(benchmark::internal::Benchmark *b)
{
  b->Arg(100)->Arg(1000)->Arg(3000)->Arg(10000)->Arg(30000)->Complexity();
}

}  // namespace

BENCHMARK(BM_LegacyTrees)->Apply(chain_counts);
BENCHMARK(BM_TaskspaceTrees)->Apply(chain_counts);
BENCHMARK(BM_LegacyTreesOneRoot)->Apply(chain_counts);
BENCHMARK(BM_TaskspaceTreesOneRoot)->Apply(chain_counts);
BENCHMARK(BM_ChannelWalkFloor)->Apply(chain_counts);
BENCHMARK(BM_ChannelWalkFloorOneRoot)->Apply(chain_counts);

BENCHMARK_MAIN();
