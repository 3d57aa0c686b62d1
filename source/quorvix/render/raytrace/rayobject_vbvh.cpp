/* The wide bounding-volume tree: four children a node, split by binned surface areas. */

#include <algorithm>
#include <atomic>
#include <cfloat>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include <pthread.h>
#include <sched.h>

#include "MEM_guardedalloc.h"
#include "QVI_cpu.h"
#include "QVI_memarena.h"
#include "QVI_threads.h"
#include "MEM_huge_pages.h"
#include "rayobject_intern.h"
#include "rayobject_vbvh_blocks.h"
#include "rayobject_vbvh_lanes.h"
#include "rayobject_vbvh_partition.h"

static void box_init(float bb[6])
{
  bb[0] = bb[1] = bb[2] = 1.0e30f;
  bb[3] = bb[4] = bb[5] = -1.0e30f;
}

static VBVHBox *vbvh_node_new(MemoryArena *arena)
{
  VBVHBox *node = static_cast<VBVHBox *>(QVI_memarena_take(arena, sizeof(VBVHBox)));
  node->child = nullptr;
  node->handle = nullptr;
  node->sibling = nullptr;
  node->bytes = 0;
  box_init(node->bb);
  return node;
}

/* The threads of one build, started once and handed its phases in turn: a phase is a count of
 * items, split into a run for each thread. A thread takes the items of its own run first, then
 * those left in the others': the phases over the same prims give a thread the same prims, which
 * its cache still holds, and a phase ends when its items are done, not when every thread has
 * looked at it, so that a thread the system has not run for a while delays nothing. Between
 * phases the threads spin a little before they sleep: the top's splits are many short phases. */
struct VBVHTeam;
struct VBVHTeamMember {
  VBVHTeam *team;
  int index;
};
struct VBVHTeam {
  /* A thread's run of a phase in one word: the phase's low 16 bits, the next item and the end
   * (24 bits each: a phase's items are chunks of prims), so that a thread that read it late
   * takes nothing of a later phase. */
  struct alignas(64) Run {
    std::atomic<uint64_t> word{0};
  };
  struct Phase {
    std::atomic<const std::function<void(int)> *> body{nullptr};
    std::atomic<int> count{0};
    std::atomic<int> done{0};
    Run runs[QVI_MAX_THREADS];
  };
  std::mutex lock;
  /* wake: a new phase or the end; idle: the last item of a phase done. */
  std::condition_variable wake, idle;
  /* The current phase in the high half. A phase's own data is in phases[phase % 4]. */
  std::atomic<uint64_t> state{0};
  Phase phases[4];
  std::atomic<bool> quit{false};
  /* The started threads of index below active take the items (a build on fewer threads than a
   * kept team holds leaves the others waiting). */
  std::atomic<int> active{0};
  /* The threads that take the items, the calling one among them. Atomic: a kept team's next
   * build sets it while a thread may still be leaving the last phase of the one before. */
  std::atomic<int> size{1};
  int started = 0;
  VBVHTeamMember members[QVI_MAX_THREADS];
  /* A team of one build: its threads, ended with it. */
  ListBase list = {nullptr, nullptr};
};

/* Some 0.2 ms of waiting before a thread sleeps: a woken thread waits for the system to run it
 * again, long on a busy machine; longer spinning takes the time of the threads with work. */
static constexpr int vbvh_spins = 8000;

/* One step of a spinning wait. Every 64th gives the core to any other thread the system has
 * waiting on it: on a busy machine that is often one of the build's own, holding the very item
 * the spinning thread waits for; on a quiet one the call returns at once. */
static void vbvh_spin_step(int spin)
{
  QVI_cpu_pause();
  if ((spin & 63) == 63) {
    sched_yield();
  }
}

static unsigned team_phase(uint64_t state)
{
  return unsigned(state >> 32);
}

static uint64_t run_word(unsigned phase, int next, int end)
{
  return uint64_t(phase & 0xffffu) << 48 | uint64_t(uint32_t(next)) << 24 | uint64_t(uint32_t(end));
}

/* Takes the next item of the run for the phase, or returns -1 when it has none left. */
static int run_take(VBVHTeam::Run &run, unsigned phase)
{
  uint64_t word = run.word.load(std::memory_order_acquire);
  for (;;) {
    const int next = int((word >> 24) & 0xffffffu), end = int(word & 0xffffffu);
    if ((word >> 48) != (phase & 0xffffu) || next >= end) {
      return -1;
    }
    if (run.word.compare_exchange_weak(
            word, word + (uint64_t(1) << 24), std::memory_order_acq_rel, std::memory_order_acquire))
    {
      return next;
    }
  }
}

/* Takes and does items of the current phase until none is left: those of thread self's run,
 * then the others'. */
static void vbvh_team_work(VBVHTeam &team, int self)
{
  const unsigned at = team_phase(team.state.load(std::memory_order_acquire));
  VBVHTeam::Phase &phase = team.phases[at & 3];
  const int threads = team.size.load(std::memory_order_relaxed);
  for (int k = 0; k < threads; k++) {
    VBVHTeam::Run &run = phase.runs[(self + k) % threads];
    for (int item; (item = run_take(run, at)) >= 0;) {
      (*phase.body.load(std::memory_order_relaxed))(item);
      if (phase.done.fetch_add(1, std::memory_order_acq_rel) + 1 ==
          phase.count.load(std::memory_order_relaxed))
      {
        std::lock_guard<std::mutex> guard(team.lock);
        team.idle.notify_all();
      }
    }
  }
}

static void *vbvh_team_member(void *data)
{
  const VBVHTeamMember *member = static_cast<const VBVHTeamMember *>(data);
  VBVHTeam &team = *member->team;
  unsigned seen = 0;
  for (;;) {
    const auto ready = [&] {
      return team_phase(team.state.load(std::memory_order_acquire)) != seen ||
             team.quit.load(std::memory_order_acquire);
    };
    for (int spin = 0; spin < vbvh_spins && !ready(); spin++) {
      vbvh_spin_step(spin);
    }
    if (!ready()) {
      std::unique_lock<std::mutex> guard(team.lock);
      team.wake.wait(guard, ready);
    }
    if (team.quit.load(std::memory_order_acquire)) {
      return nullptr;
    }
    seen = team_phase(team.state.load(std::memory_order_acquire));
    if (member->index < team.active.load(std::memory_order_acquire)) {
      vbvh_team_work(team, member->index + 1);
    }
  }
}

static void vbvh_team_start(VBVHTeam &team, int threads)
{
  QVI_threads_init(&team.list, vbvh_team_member, threads - 1);
  for (int t = 1; t < threads; t++) {
    team.members[team.started] = {&team, team.started};
    /* A thread that cannot start leaves its share to the others. */
    if (QVI_threads_insert(&team.list, &team.members[team.started])) {
      team.started++;
    }
  }
  team.size = team.started + 1;
  team.active.store(team.started, std::memory_order_release);
}

/* The team kept for the process once made, so that a threaded build starts no threads: its
 * threads sleep between builds. One build at a time has it; one at the same time makes its own. */
static std::mutex vbvh_kept_team_lock;

static VBVHTeam *vbvh_kept_team_take(int threads)
{
  if (!vbvh_kept_team_lock.try_lock()) {
    return nullptr;
  }
  /* Never freed: its threads wait on it until the process ends. */
  static VBVHTeam *kept = new VBVHTeam;
  while (kept->started < std::min(threads, QVI_MAX_THREADS) - 1) {
    kept->members[kept->started] = {kept, kept->started};
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    pthread_t thread;
    const int error = pthread_create(
        &thread, &attr, vbvh_team_member, &kept->members[kept->started]);
    pthread_attr_destroy(&attr);
    if (error != 0) {
      break;
    }
    kept->started++;
  }
  kept->size = std::min(kept->started + 1, threads);
  kept->active.store(kept->size - 1, std::memory_order_release);
  return kept;
}

static void vbvh_kept_team_give_back(VBVHTeam *kept)
{
  kept->active.store(0, std::memory_order_release);
  vbvh_kept_team_lock.unlock();
}

/* body(i) once for each i in [0, count) on the team's threads, this one among them; own, when
 * given, first on this thread alone. Returns when all are done. */
static void vbvh_team_run(VBVHTeam &team, int count, const std::function<void(int)> &body,
                          const std::function<void()> *own = nullptr)
{
  const unsigned next = team_phase(team.state.load(std::memory_order_relaxed)) + 1;
  VBVHTeam::Phase &phase = team.phases[next & 3];
  phase.body.store(&body, std::memory_order_relaxed);
  phase.count.store(count, std::memory_order_relaxed);
  phase.done.store(0, std::memory_order_relaxed);
  for (int t = 0; t < team.size; t++) {
    phase.runs[t].word.store(
        run_word(next, int(int64_t(count) * t / team.size),
                 int(int64_t(count) * (t + 1) / team.size)),
        std::memory_order_release);
  }
  {
    std::lock_guard<std::mutex> guard(team.lock);
    team.state.store(uint64_t(next) << 32, std::memory_order_release);
  }
  team.wake.notify_all();
  if (own) {
    (*own)();
  }
  vbvh_team_work(team, 0);
  const auto done = [&] { return phase.done.load(std::memory_order_acquire) >= count; };
  for (int spin = 0; spin < vbvh_spins && !done(); spin++) {
    vbvh_spin_step(spin);
  }
  if (!done()) {
    std::unique_lock<std::mutex> guard(team.lock);
    team.idle.wait(guard, done);
  }
}

static void vbvh_team_end(VBVHTeam &team)
{
  {
    std::lock_guard<std::mutex> guard(team.lock);
    team.quit.store(true, std::memory_order_release);
  }
  team.wake.notify_all();
  QVI_threads_end(&team.list);
}

/* body(i) once for each i in [0, n), spread over the team's threads when there is a team. */
template<typename Body> static void vbvh_for(VBVHTeam *team, int n, const Body &body)
{
  if (!team || team->size == 1 || n < 2) {
    for (int i = 0; i < n; i++) {
      body(i);
    }
    return;
  }
  vbvh_team_run(*team, n, [&](int i) { body(i); });
}

/* Runs of at least vbvh_wide_min prims are measured, binned and partitioned in chunks of
 * vbvh_chunk, combined in chunk order: the top of the tree is split on all the build's threads,
 * and to the same tree as on one (the bounds' minima and maxima are the same in any grouping,
 * and so are sums of whole costs). */
static constexpr int vbvh_wide_min = 16384;
static constexpr int vbvh_chunk = 2048;

struct VBVHChunks {
  int begin, end, count;

  VBVHChunks(int begin_, int end_)
      : begin(begin_), end(end_), count((end_ - begin_ + vbvh_chunk - 1) / vbvh_chunk)
  {
  }
  int first(int c) const
  {
    return begin + c * vbvh_chunk;
  }
  int last(int c) const
  {
    return std::min(end, begin + (c + 1) * vbvh_chunk);
  }
};

/* The measures of a wide run's chunks combined in their order. */
static VBVHMeasure measure_merge(const VBVHMeasure *part, int count)
{
  VBVHMeasure m = part[0];
  for (int i = 1; i < count; i++) {
    lane_box_merge(m.bb, part[i].bb);
    lane_box_merge(m.cb, part[i].cb);
    m.cost += part[i].cost;
  }
  return m;
}

/* Measures the ranges (one phase for all of them on the team). */
static void range_measure(const VBVHPrim *prims, VBVHRange *const *ranges, int count,
                          VBVHTeam *team)
{
  bool wide = false;
  for (int r = 0; r < count; r++) {
    wide = wide || ranges[r]->end - ranges[r]->begin >= vbvh_wide_min;
  }
  if (!wide) {
    for (int r = 0; r < count; r++) {
      const VBVHMeasure m = measure_span(prims, ranges[r]->begin, ranges[r]->end);
      lane_box_store(ranges[r]->bb, m.bb);
      lane_box_store(ranges[r]->cb, m.cb);
      ranges[r]->cost = m.cost;
    }
    return;
  }
  /* The chunks of the wide ranges one after another. */
  std::vector<int> wide_first(size_t(count) + 1, 0);
  for (int r = 0; r < count; r++) {
    const int n = ranges[r]->end - ranges[r]->begin;
    wide_first[size_t(r) + 1] = wide_first[size_t(r)] +
                                (n < vbvh_wide_min ? 0 : VBVHChunks(0, n).count);
  }
  std::vector<VBVHMeasure> part(static_cast<size_t>(wide_first[size_t(count)]));
  vbvh_for(team, int(part.size()), [&](int i) {
    int r = 0;
    while (wide_first[size_t(r) + 1] <= i) {
      r++;
    }
    const VBVHChunks chunks(ranges[r]->begin, ranges[r]->end);
    const int c = i - wide_first[size_t(r)];
    part[size_t(i)] = measure_span(prims, chunks.first(c), chunks.last(c));
  });
  for (int r = 0; r < count; r++) {
    VBVHMeasure m;
    if (wide_first[size_t(r) + 1] == wide_first[size_t(r)]) {
      m = measure_span(prims, ranges[r]->begin, ranges[r]->end);
    }
    else {
      m = measure_merge(&part[size_t(wide_first[size_t(r)])],
                        wide_first[size_t(r) + 1] - wide_first[size_t(r)]);
    }
    lane_box_store(ranges[r]->bb, m.bb);
    lane_box_store(ranges[r]->cb, m.cb);
    ranges[r]->cost = m.cost;
  }
}

struct VBVHBin {
  VBVHLaneBox box;
  float cost;
  int count;
};

/* With the bins' centres too, the halves of a split are measured as measure_span would from the
 * bins on either side of its plane, with no pass over their prims. */
struct VBVHBinSet {
  VBVHBin bin[3][vbvh_bins];
  VBVHLaneBox centres[3][vbvh_bins];
};

template<bool Centres = true> static void bins_clear(VBVHBinSet &set, int bins)
{
  for (int axis = 0; axis < 3; axis++) {
    for (int b = 0; b < bins; b++) {
      set.bin[axis][b] = {lane_box_empty(), 0.0f, 0};
      if (Centres) {
        set.centres[axis][b] = lane_box_empty();
      }
    }
  }
}

/* The three axes' bins of a prim at once, each as bin_of gives it. With Centres, the bins'
 * centres are measured too. */
template<bool Centres = true>
[[gnu::always_inline]] static inline void bins_fill(const VBVHPrim *prims, int begin, int end,
                                                   const VBVHBinning binning[3],
                                                   VBVHBinSet &set)
{
  const VBVHf4 low = {binning[0].low, binning[1].low, binning[2].low, 0.0f};
  const VBVHf4 scale = {binning[0].scale, binning[1].scale, binning[2].scale, 0.0f};
  const int bins = binning[0].bins;
  const VBVHf4 top = {float(bins), float(bins), float(bins), float(bins)};
  const VBVHi4 last = {bins - 1, bins - 1, bins - 1, bins - 1};
  for (int i = begin; i < end; i++) {
    const VBVHPrim &p = prims[i];
    const VBVHLaneBox box = lane_box_of(p.bb);
    VBVHf4 c;
    __builtin_memcpy(&c, p.centre, 16);
    const VBVHLaneBox centre = {c, VBVHf4{c[0], c[0], c[1], c[2]}};
    const VBVHf4 f = (c - low) * scale;
    const VBVHi4 below = f < top;
    const VBVHi4 bin = ((__builtin_ia32_cvttps2dq(f) & below) | (last & ~below)) &
                       (f > VBVHf4{0.0f, 0.0f, 0.0f, 0.0f});
    for (int axis = 0; axis < 3; axis++) {
      VBVHBin &into = set.bin[axis][bin[axis]];
      lane_box_merge(into.box, box);
      if (Centres) {
        lane_box_merge(set.centres[axis][bin[axis]], centre);
      }
      into.cost += p.cost;
      into.count++;
    }
  }
}

/* The surface areas of the three axes' boxes in lanes 0-2, each as 2 (dx dy + dx dz + dy dz)
 * in that order, none below 0. */
static VBVHf4 lane_box_areas(const VBVHLaneBox box[3])
{
  VBVHf4 d[3];
  for (int a = 0; a < 3; a++) {
    d[a] = __builtin_ia32_shufps(box[a].hi, box[a].hi, 0xf9) - box[a].lo;
  }
  const VBVHf4 xy01 = __builtin_ia32_shufps(d[0], d[1], 0x44);
  const VBVHf4 xy22 = __builtin_ia32_shufps(d[2], d[2], 0x44);
  const VBVHf4 dx = __builtin_ia32_shufps(xy01, xy22, 0x88);
  const VBVHf4 dy = __builtin_ia32_shufps(xy01, xy22, 0xdd);
  const VBVHf4 dz = __builtin_ia32_shufps(__builtin_ia32_shufps(d[0], d[1], 0xee), d[2], 0xa8);
  const VBVHf4 area = VBVHf4{2.0f, 2.0f, 2.0f, 2.0f} * (dx * dy + dx * dz + dy * dz);
  return reinterpret_cast<VBVHf4>(reinterpret_cast<VBVHi4>(area) &
                                  ~(area < VBVHf4{0.0f, 0.0f, 0.0f, 0.0f}));
}

/* The best plane of the bins: the axis and the first bin of its right side; axis -1 when no
 * plane leaves prims on both sides. The three axes are swept side by side in the lanes, each
 * with the scalar sweep's own arithmetic; the best is the least total in the order of axes and
 * bins, the first of equals. */
static void bins_best(const VBVHBinSet &set, int bins, const bool usable[3], int *r_axis,
                      int *r_bin)
{
  *r_axis = -1;
  *r_bin = 0;
  /* right_area[b] and right_cost[b]: the bins from b on. */
  VBVHf4 right_area[vbvh_bins], right_cost[vbvh_bins];
  VBVHi4 right_count[vbvh_bins];
  VBVHLaneBox acc[3] = {lane_box_empty(), lane_box_empty(), lane_box_empty()};
  VBVHf4 acc_cost = {0.0f, 0.0f, 0.0f, 0.0f};
  VBVHi4 acc_count = {0, 0, 0, 0};
  for (int b = bins - 1; b >= 1; b--) {
    for (int a = 0; a < 3; a++) {
      lane_box_merge(acc[a], set.bin[a][b].box);
    }
    acc_cost += VBVHf4{set.bin[0][b].cost, set.bin[1][b].cost, set.bin[2][b].cost, 0.0f};
    acc_count += VBVHi4{set.bin[0][b].count, set.bin[1][b].count, set.bin[2][b].count, 0};
    right_area[b] = lane_box_areas(acc);
    right_cost[b] = acc_cost;
    right_count[b] = acc_count;
  }
  const VBVHi4 usable_lanes = {-int(usable[0]), -int(usable[1]), -int(usable[2]), 0};
  const VBVHf4 none = {FLT_MAX, FLT_MAX, FLT_MAX, FLT_MAX};
  VBVHf4 total[vbvh_bins];
  VBVHf4 least = none;
  acc[0] = acc[1] = acc[2] = lane_box_empty();
  acc_cost = VBVHf4{0.0f, 0.0f, 0.0f, 0.0f};
  acc_count = VBVHi4{0, 0, 0, 0};
  const VBVHi4 zero = {0, 0, 0, 0};
  for (int b = 1; b < bins; b++) {
    for (int a = 0; a < 3; a++) {
      lane_box_merge(acc[a], set.bin[a][b - 1].box);
    }
    acc_cost += VBVHf4{set.bin[0][b - 1].cost, set.bin[1][b - 1].cost, set.bin[2][b - 1].cost,
                       0.0f};
    acc_count += VBVHi4{
        set.bin[0][b - 1].count, set.bin[1][b - 1].count, set.bin[2][b - 1].count, 0};
    const VBVHf4 t = lane_box_areas(acc) * acc_cost + right_area[b] * right_cost[b];
    /* A plane that leaves a side empty is never taken: FLT_MAX is less than no best. */
    const VBVHi4 valid = (acc_count > zero) & (right_count[b] > zero) & usable_lanes;
    total[b] = reinterpret_cast<VBVHf4>((reinterpret_cast<VBVHi4>(t) & valid) |
                                        (reinterpret_cast<VBVHi4>(none) & ~valid));
    /* A total that is not a number keeps the least as it was. */
    least = __builtin_ia32_minps(total[b], least);
  }
  float best_cost = FLT_MAX;
  for (int axis = 0; axis < 3; axis++) {
    if (least[axis] < best_cost) {
      best_cost = least[axis];
      *r_axis = axis;
    }
  }
  if (*r_axis < 0) {
    return;
  }
  int b = 1;
  while (!(total[b][*r_axis] == best_cost)) {
    b++;
  }
  *r_bin = b;
}

/* The halves of the plane's split measured from its axis' bins. */
static void bins_halves(const VBVHBinSet &set, int bins, int axis, int split, VBVHRange *left,
                        VBVHRange *right)
{
  VBVHRange *halves[2] = {left, right};
  for (int h = 0; h < 2; h++) {
    VBVHMeasure m = {lane_box_empty(), lane_box_empty(), 0.0f};
    for (int b = h ? split : 0; b < (h ? bins : split); b++) {
      const VBVHBin &bin = set.bin[axis][b];
      lane_box_merge(m.bb, bin.box);
      lane_box_merge(m.cb, set.centres[axis][b]);
      m.cost += bin.cost;
    }
    lane_box_store(halves[h]->bb, m.bb);
    lane_box_store(halves[h]->cb, m.cb);
    halves[h]->cost = m.cost;
  }
}

/* A wide split's swaps go in items of this many pairs, finer than its chunks: a split moves some
 * quarter of its prims, which items of a chunk's size would leave to a few of the threads. */
static constexpr int vbvh_swap_chunk = 512;

/* Splits each of the runs (two prims or more) as vbvh_split does, all of them in the same few
 * phases, chunk by chunk on the team's threads. The partition is partition_sweep's very result:
 * the sweep swaps the k-th prim of the back found from the front before the middle with the k-th
 * of the front found from the back after it, which this does for every k at once. */
static void vbvh_split_many(VBVHPrim *prims, const VBVHRange *const *runs, VBVHRange *lefts,
                            VBVHRange *rights, int count, VBVHTeam *team)
{
  struct Job {
    VBVHBinning binning[3];
    bool usable[3];
    int bins, axis, split, mid;
    /* The job's first chunk among all, and of its pairs of misplaced prims. */
    int chunk0, pair0, misplaced;
    VBVHBinSet set;
    /* The places of the misplaced prims, in their ranks' order. */
    std::unique_ptr<int[]> low_at, high_at;
  };
  std::vector<Job> jobs(static_cast<size_t>(count));
  std::vector<int> job_of;
  for (int j = 0; j < count; j++) {
    Job &job = jobs[size_t(j)];
    job.bins = binning_of(*runs[j], job.binning, job.usable);
    job.chunk0 = int(job_of.size());
    job_of.resize(job_of.size() + size_t(VBVHChunks(runs[j]->begin, runs[j]->end).count),
                  j);
  }
  const int chunk_count = int(job_of.size());
  /* Each chunk clears its own bins, on its thread. */
  std::unique_ptr<VBVHBinSet[]> part(new VBVHBinSet[size_t(chunk_count)]);
  vbvh_for(team, chunk_count, [&](int i) {
    const int j = job_of[size_t(i)];
    const Job &job = jobs[size_t(j)];
    const VBVHChunks chunks(runs[j]->begin, runs[j]->end);
    const int c = i - job.chunk0;
    bins_clear(part[size_t(i)], job.bins);
    bins_fill(prims, chunks.first(c), chunks.last(c), job.binning, part[size_t(i)]);
  });
  /* Per chunk: the ranks of its first misplaced prims (from the front before the middle, from
   * the back after it), then how many it found before the middle. */
  std::vector<int> low_rank(static_cast<size_t>(chunk_count)), high_rank(static_cast<size_t>(chunk_count)),
      low_found(size_t(chunk_count), 0);
  for (int j = 0; j < count; j++) {
    Job &job = jobs[size_t(j)];
    const VBVHRange &r = *runs[j];
    const VBVHChunks chunks(r.begin, r.end);
    bins_clear(job.set, job.bins);
    for (int c = 0; c < chunks.count; c++) {
      const VBVHBinSet &p = part[size_t(job.chunk0 + c)];
      for (int axis = 0; axis < 3; axis++) {
        for (int b = 0; b < job.bins; b++) {
          VBVHBin &into = job.set.bin[axis][b];
          lane_box_merge(into.box, p.bin[axis][b].box);
          lane_box_merge(job.set.centres[axis][b], p.centres[axis][b]);
          into.cost += p.bin[axis][b].cost;
          into.count += p.bin[axis][b].count;
        }
      }
    }
    bins_best(job.set, job.bins, job.usable, &job.axis, &job.split);
    job.mid = r.begin + (r.end - r.begin) / 2;
    if (job.axis < 0) {
      continue;
    }
    std::vector<int> fronts(size_t(chunks.count), 0);
    job.mid = r.begin;
    for (int c = 0; c < chunks.count; c++) {
      for (int b = 0; b < job.split; b++) {
        fronts[size_t(c)] += part[size_t(job.chunk0 + c)].bin[job.axis][b].count;
      }
      job.mid += fronts[size_t(c)];
    }
    /* A chunk across the middle has no misplaced prims of others before or after its own. */
    int below = 0;
    for (int c = 0; c < chunks.count; c++) {
      low_rank[size_t(job.chunk0 + c)] = below;
      if (chunks.last(c) <= job.mid) {
        below += chunks.last(c) - chunks.first(c) - fronts[size_t(c)];
      }
    }
    int above = 0;
    for (int c = chunks.count; c-- > 0;) {
      high_rank[size_t(job.chunk0 + c)] = above;
      if (chunks.first(c) >= job.mid) {
        above += fronts[size_t(c)];
      }
    }
    /* Only the chunk across the middle has misplaced prims still uncounted. */
    const size_t most = size_t(std::min(below + vbvh_chunk, r.end - job.mid));
    job.low_at.reset(new int[most]);
    job.high_at.reset(new int[most]);
  }
  vbvh_for(team, chunk_count, [&](int i) {
    const int j = job_of[size_t(i)];
    Job &job = jobs[size_t(j)];
    if (job.axis < 0) {
      return;
    }
    const VBVHBinning &binning = job.binning[job.axis];
    const VBVHChunks chunks(runs[j]->begin, runs[j]->end);
    const int c = i - job.chunk0, first = chunks.first(c), last = chunks.last(c);
    int k = low_rank[size_t(i)];
    for (int p = first; p < std::min(last, job.mid); p++) {
      if (binning.bin_of(prims[p]) >= job.split) {
        job.low_at[size_t(k++)] = p;
      }
    }
    low_found[size_t(i)] = k - low_rank[size_t(i)];
    k = high_rank[size_t(i)];
    for (int p = last - 1; p >= std::max(first, job.mid); p--) {
      if (binning.bin_of(prims[p]) < job.split) {
        job.high_at[size_t(k++)] = p;
      }
    }
  });
  std::vector<int> pair_job;
  std::vector<VBVHRange *> unsplit;
  for (int j = 0; j < count; j++) {
    Job &job = jobs[size_t(j)];
    lefts[j].begin = runs[j]->begin;
    lefts[j].end = rights[j].begin = job.mid;
    rights[j].end = runs[j]->end;
    if (job.axis < 0) {
      unsplit.push_back(&lefts[j]);
      unsplit.push_back(&rights[j]);
      continue;
    }
    bins_halves(job.set, job.bins, job.axis, job.split, &lefts[j], &rights[j]);
    job.misplaced = 0;
    for (int c = 0; c < VBVHChunks(runs[j]->begin, runs[j]->end).count; c++) {
      job.misplaced += low_found[size_t(job.chunk0 + c)];
    }
    job.pair0 = int(pair_job.size());
    pair_job.resize(
        pair_job.size() + size_t((job.misplaced + vbvh_swap_chunk - 1) / vbvh_swap_chunk), j);
  }
  vbvh_for(team, int(pair_job.size()), [&](int i) {
    const Job &job = jobs[size_t(pair_job[size_t(i)])];
    const int first = (i - job.pair0) * vbvh_swap_chunk;
    const int last = std::min(job.misplaced, first + vbvh_swap_chunk);
    for (int k = first; k < last; k++) {
      std::swap(prims[job.low_at[size_t(k)]], prims[job.high_at[size_t(k)]]);
    }
  });
  if (!unsplit.empty()) {
    range_measure(prims, unsplit.data(), int(unsplit.size()), team);
  }
}

/* Splits r (two prims or more) into left and right, both non-empty; the prims of r are
 * reordered in place. Centres all in one bin, or bounds that are not finite, split the run in
 * the middle of its order. */
static void vbvh_split(VBVHPrim *prims, const VBVHRange &r, VBVHRange *left, VBVHRange *right,
                       VBVHTeam *team)
{
  if (r.end - r.begin >= vbvh_wide_min) {
    const VBVHRange *run = &r;
    vbvh_split_many(prims, &run, left, right, 1, team);
    return;
  }
  VBVHBinning binning[3];
  bool usable[3];
  const int bins = binning_of(r, binning, usable);
  /* Here a pass over the halves measures them faster than the bins would. */
  VBVHBinSet set;
  bins_clear<false>(set, bins);
  bins_fill<false>(prims, r.begin, r.end, binning, set);
  int axis, split;
  bins_best(set, bins, usable, &axis, &split);
  left->begin = r.begin;
  if (axis < 0) {
    left->end = r.begin + (r.end - r.begin) / 2;
  }
  else if (r.end - r.begin <= vbvh_lists_most) {
    left->end = partition_lists(prims, r.begin, r.end, binning[axis], split);
  }
  else {
    left->end = partition_sweep(prims, r.begin, r.end, binning[axis], split);
  }
  right->begin = left->end;
  right->end = r.end;
  VBVHRange *halves[2] = {left, right};
  range_measure(prims, halves, 2, nullptr);
}

/* A node to fill with the prims of its range. */
struct VBVHBuildTask {
  VBVHRange range;
  VBVHBox *node;
};

struct VBVHBuildStack {
  VBVHBuildTask local[64];
  VBVHBuildTask *tasks = local;
  int capacity = 64;
  int count = 0;

  ~VBVHBuildStack()
  {
    if (tasks != local) {
      MEM_free_block(tasks);
    }
  }
  void push(const VBVHBuildTask &task)
  {
    if (count == capacity) {
      auto *grown = static_cast<VBVHBuildTask *>(
          MEM_alloc_block(sizeof(VBVHBuildTask) * size_t(capacity) * 2, "vbvh build stack"));
      std::memcpy(grown, tasks, sizeof(VBVHBuildTask) * size_t(count));
      if (tasks != local) {
        MEM_free_block(tasks);
      }
      tasks = grown;
      capacity *= 2;
    }
    tasks[count++] = task;
  }
};

/* Up to four children per node: the run is split in two, then the child of largest surface
 * area that holds more than one prim is split again, each half in the place of the whole so that
 * the children keep the order of the planes. A child of one prim is its leaf. */
static constexpr int vbvh_width = 4;

/* A node's children being made: its runs in the order of the planes. */
struct VBVHKids {
  VBVHRange kid[vbvh_width];
  int count = 1;

  /* A run that fits is the node's leaves as it stands; false then. */
  bool start(const VBVHRange &range)
  {
    kid[0] = range;
    count = 1;
    if (range.end - range.begin > vbvh_width) {
      return true;
    }
    count = range.end - range.begin;
    for (int k = 0; k < count; k++) {
      kid[k].begin = range.begin + k;
      kid[k].end = kid[k].begin + 1;
    }
    return false;
  }
  /* The child to split next, or -1 when the node is complete. */
  int pick() const
  {
    if (count == vbvh_width) {
      return -1;
    }
    int pick = -1;
    float pick_area = -1.0f;
    for (int k = 0; k < count; k++) {
      const float area = box_surface_area(kid[k].bb);
      if (kid[k].end - kid[k].begin > 1 && (pick < 0 || area > pick_area)) {
        pick = k;
        pick_area = area;
      }
    }
    return pick;
  }
  void place(int pick, const VBVHRange &left, const VBVHRange &right)
  {
    for (int k = count; k > pick + 1; k--) {
      kid[k] = kid[k - 1];
    }
    kid[pick] = left;
    kid[pick + 1] = right;
    count++;
  }
};

/* Links the node's children; the inner ones go to push. */
template<typename Push>
static void vbvh_node_link(const VBVHObject *tree, MemoryArena *arena, VBVHBox *node,
                           const VBVHKids &kids, Push &&push)
{
  VBVHBox **link = &node->child;
  for (int k = 0; k < kids.count; k++) {
    VBVHBox *child = vbvh_node_new(arena);
    *link = child;
    link = &child->sibling;
    const VBVHRange &r = kids.kid[k];
    if (r.end - r.begin == 1) {
      const VBVHPrim &p = tree->prims[r.begin];
      box_copy(child->bb, p.bb);
      child->handle = tree->handles[prim_index(p)];
      child->bytes = size_t(prim_index(p)) << 1 | ((p.index & prim_quad_bit) ? 1 : 0);
    }
    else {
      box_copy(child->bb, r.bb);
      push(VBVHBuildTask{r, child});
    }
  }
}

/* Fills the task's node with its children; the inner ones go to push. Large runs are split on
 * the team's threads when there is a team. */
template<typename Push>
static void vbvh_build_node(VBVHObject *tree, MemoryArena *arena, const VBVHBuildTask &task,
                            Push &&push, VBVHTeam *team = nullptr)
{
  VBVHKids kids;
  if (kids.start(task.range)) {
    for (int pick; (pick = kids.pick()) >= 0;) {
      VBVHRange left, right;
      vbvh_split(tree->prims, kids.kid[pick], &left, &right, team);
      kids.place(pick, left, right);
    }
  }
  vbvh_node_link(tree, arena, task.node, kids, push);
}

/* Fills the nodes of all the tasks with their children as vbvh_build_node would, each step of
 * their splits on the team's threads for all of them at once; the inner children go to push. */
template<typename Push>
static void vbvh_build_level(VBVHObject *tree, MemoryArena *arena,
                             const std::vector<VBVHBuildTask> &tasks, Push &&push,
                             VBVHTeam *team)
{
  std::vector<VBVHKids> kids(tasks.size());
  std::vector<int> open;
  for (size_t t = 0; t < tasks.size(); t++) {
    if (kids[t].start(tasks[t].range)) {
      open.push_back(int(t));
    }
  }
  std::vector<const VBVHRange *> runs;
  std::vector<int> picks;
  std::vector<VBVHRange> lefts, rights;
  while (!open.empty()) {
    runs.clear();
    picks.clear();
    std::vector<int> still;
    for (int t : open) {
      const int pick = kids[size_t(t)].pick();
      if (pick >= 0) {
        still.push_back(t);
        picks.push_back(pick);
        runs.push_back(&kids[size_t(t)].kid[pick]);
      }
    }
    open.swap(still);
    lefts.resize(runs.size());
    rights.resize(runs.size());
    vbvh_split_many(tree->prims, runs.data(), lefts.data(), rights.data(), int(runs.size()),
                    team);
    for (size_t i = 0; i < open.size(); i++) {
      kids[size_t(open[i])].place(picks[i], lefts[i], rights[i]);
    }
  }
  for (size_t t = 0; t < tasks.size(); t++) {
    vbvh_node_link(tree, arena, tasks[t].node, kids[t], push);
  }
}

/* A leaf's handle as its block holds it: a handle of no kind never hits (the dispatch skips it),
 * as the empty object does. */
static RayAccelObject *flat_handle(const VBVHBox *leaf)
{
  return RE_rayaccel_kind(leaf->handle) ? leaf->handle : RE_rayaccel_empty();
}

/* The layout of an inner node's own block. */
struct VBVHBlockShape {
  int count;
  int face_rows;
  bool boxes;
};

static VBVHBlockShape block_shape(const VBVHBox *node)
{
  VBVHBlockShape shape = {0, 0, true};
  bool faces = false, quads = false, all_faces = true;
  for (const VBVHBox *c = node->child; c; c = c->sibling) {
    shape.count++;
    const bool face = c->handle && handle_is_face(flat_handle(c));
    faces = faces || face;
    quads = quads || (face && leaf_is_quad(c));
    all_faces = all_faces && face;
  }
  shape.face_rows = quads ? 12 : faces ? 9 : 0;
  shape.boxes = !all_faces;
  return shape;
}

/* The blocks are laid out depth first, the first child first: a shadow ray walks its first
 * inner child next, so that a descent mostly reads on into the next block (camera rays measured
 * faster so too); so every subtree's blocks are one run. Sets the bytes of the nodes of order,
 * inner nodes each after its parent, from the last on. */
static void flat_measure(VBVHBox *const *order, size_t count)
{
  for (size_t i = count; i-- > 0;) {
    VBVHBox *node = order[i];
    const VBVHBlockShape shape = block_shape(node);
    size_t bytes = block_size(shape.count, shape.face_rows, shape.boxes);
    for (const VBVHBox *c = node->child; c; c = c->sibling) {
      if (!c->handle) {
        bytes += c->bytes & ~size_t(1);
      }
    }
    node->bytes = bytes | (node->bytes & 1);
  }
}

/* A subtree whose blocks are to be filled from offset on. */
struct VBVHPlaced {
  VBVHBox *node;
  size_t offset;
};

/* Fills the blocks of the subtree below placed, measured, its faces' rows from rows_of. With
 * top, only the nodes marked as the top's: the others below them go to r_rest with their place;
 * with no base they are only placed. */
static void flat_fill(char *base, const VBVHFaceRows *rows_of, const VBVHPlaced &placed,
                      bool top, std::vector<VBVHPlaced> *r_rest)
{
  std::vector<VBVHPlaced> todo;
  todo.push_back(placed);
  while (!todo.empty()) {
    const VBVHPlaced at = todo.back();
    todo.pop_back();
    const VBVHBox *kid[vbvh_width];
    size_t kid_offset[vbvh_width];
    const VBVHBlockShape shape = block_shape(at.node);
    int count = 0;
    for (const VBVHBox *c = at.node->child; c && count < vbvh_width; c = c->sibling) {
      kid[count++] = c;
    }
    size_t next = at.offset + block_size(shape.count, shape.face_rows, shape.boxes);
    for (int j = 0; j < count; j++) {
      if (!kid[j]->handle) {
        kid_offset[j] = next;
        next += kid[j]->bytes & ~size_t(1);
      }
    }
    for (int j = 0; j < count; j++) {
      if (kid[j]->handle) {
        continue;
      }
      VBVHBox *inner = const_cast<VBVHBox *>(kid[j]);
      if (top && !(inner->bytes & 1)) {
        if (!base) {
          r_rest->push_back({inner, kid_offset[j]});
        }
      }
      else {
        todo.push_back({inner, kid_offset[j]});
      }
    }
    if (!base) {
      continue;
    }
    /* The face rows of the node filled next are read while this one is written. */
    if (!todo.empty()) {
      for (const VBVHBox *c = todo.back().node->child; c; c = c->sibling) {
        if (c->handle && handle_is_face(c->handle)) {
          const char *face = reinterpret_cast<const char *>(rows_of + leaf_prim(c));
          __builtin_prefetch(face);
          __builtin_prefetch(face + sizeof(VBVHFaceRows) - 1);
        }
      }
    }
    VBVHBlock *block = reinterpret_cast<VBVHBlock *>(base + at.offset);
    /* The lanes past the count and the face bits start at zero. */
    std::memset(block, 0, block_size(shape.count, shape.face_rows, shape.boxes));
    block->count = count;
    block->lanes = (count + 3) & ~3;
    block->box_rows = short(shape.boxes ? 6 : 0);
    float *rows = block_rows(block);
    uintptr_t *words = block_words(block);
    for (int j = 0; j < count; j++) {
      const VBVHBox *c = kid[j];
      for (int a = 0; a < block->box_rows; a++) {
        rows[a * block->lanes + j] = c->bb[a];
      }
      if (!c->handle) {
        /* A block of faces only (of four lanes, as every block filled) is marked. */
        words[j] = kid_offset[j] | (block_shape(c).boxes ? 0 : word_face_block);
        continue;
      }
      RayAccelObject *handle = flat_handle(c);
      words[j] = reinterpret_cast<uintptr_t>(handle);
      if (handle_is_face(handle)) {
        block->face_lanes |= 1 << j;
        if (leaf_is_quad(c)) {
          block->quad_lanes = short(block->quad_lanes | (1 << j));
        }
      }
    }
    if (block->face_lanes) {
      float *face_rows = block_face_rows(block);
      const int lanes = block->lanes;
      for (int j = 0; j < count; j++) {
        if (!(block->face_lanes & (1 << j))) {
          continue;
        }
        const VBVHFaceRows &of = rows_of[leaf_prim(kid[j])];
        for (int r = 0; r < ((block->quad_lanes >> j & 1) ? 12 : 9); r++) {
          face_rows[r * lanes + j] = of.row[r];
        }
        const VBVHFaceIds ids = block_face_ids(face_rows, lanes, block->quad_lanes);
        const_cast<ObjectInstanceRen **>(ids.instance)[j] = of.instance;
        const_cast<RenderFace **>(ids.face)[j] = of.face;
      }
    }
  }
}

static void vbvh_thread_arenas_free(VBVHObject *tree)
{
  for (int i = 0; i < tree->thread_arena_count; i++) {
    if (tree->thread_arenas[i]) {
      QVI_memarena_delete(tree->thread_arenas[i]);
    }
  }
  if (tree->thread_arenas) {
    MEM_free_block(tree->thread_arenas);
  }
  tree->thread_arenas = nullptr;
  tree->thread_arena_count = 0;
}

/* Builds the subtree below first on this thread and measures its blocks; order is room for its
 * inner nodes. False when a break (asked here with asks_break) or stop ended it. */
static bool vbvh_build_subtree(VBVHObject *tree, MemoryArena *arena, const VBVHBuildTask &first,
                               VBVHBuildStack &stack, std::vector<VBVHBox *> &order,
                               bool asks_break, const std::atomic<bool> *stop)
{
  order.clear();
  stack.count = 0;
  stack.push(first);
  auto push = [&](const VBVHBuildTask &task) { stack.push(task); };
  while (stack.count > 0) {
    const VBVHBuildTask task = stack.tasks[--stack.count];
    if ((stop && stop->load(std::memory_order_relaxed)) ||
        (asks_break && RE_rayaccel_test_break(&tree->header.control)))
    {
      return false;
    }
    /* Popped in the blocks' order: each node after its parent. */
    order.push_back(task.node);
    vbvh_build_node(tree, arena, task, push);
  }
  flat_measure(order.data(), order.size());
  return true;
}

/* The build on several threads: the nodes of runs of at least shared_min prims (the top) are
 * built by any thread from a queue; below them each subtree is built and measured by the thread
 * that made its root. Each run's subtree is the same whichever thread builds it, so the tree is
 * the same at any thread count. */
static constexpr int vbvh_shared_floor = 1024;
static constexpr int vbvh_shared_div = 8;

struct VBVHSharedBuild {
  VBVHObject *tree;
  int shared_min;
  std::mutex lock;
  std::condition_variable wake;
  std::vector<VBVHBuildTask> queue;
  int busy = 0;
  /* The queue's length and busy, for a look without the lock. */
  std::atomic<int> queued{0}, working{0};
  std::atomic<bool> stop{false};
};

/* The queue is a heap of the tasks, largest on top: the long subtrees start first, and the short
 * ones fill in at the end. */
static bool task_smaller(const VBVHBuildTask &a, const VBVHBuildTask &b)
{
  return a.range.end - a.range.begin < b.range.end - b.range.begin;
}

struct VBVHBuildWorker {
  VBVHSharedBuild *shared;
  MemoryArena *arena;
  /* The calling thread: the only one that asks for a break. */
  bool asks_break;
};

static void vbvh_build_worker(VBVHBuildWorker *worker)
{
  VBVHSharedBuild &shared = *worker->shared;
  VBVHBuildStack stack;
  std::vector<VBVHBox *> order;
  std::vector<VBVHBuildTask> below;
  auto push = [&](const VBVHBuildTask &task) {
    if (task.range.end - task.range.begin >= shared.shared_min) {
      {
        std::lock_guard<std::mutex> guard(shared.lock);
        shared.queue.push_back(task);
        std::push_heap(shared.queue.begin(), shared.queue.end(), task_smaller);
        shared.queued.store(int(shared.queue.size()), std::memory_order_release);
      }
      shared.wake.notify_one();
    }
    else {
      below.push_back(task);
    }
  };
  for (;;) {
    VBVHBuildTask task;
    /* Work comes soon while others are still busy. */
    for (int spin = 0; spin < vbvh_spins && shared.queued.load(std::memory_order_acquire) == 0 &&
                       shared.working.load(std::memory_order_acquire) > 0 &&
                       !shared.stop.load(std::memory_order_relaxed);
         spin++)
    {
      vbvh_spin_step(spin);
    }
    {
      std::unique_lock<std::mutex> guard(shared.lock);
      const auto ready = [&] {
        return !shared.queue.empty() || shared.busy == 0 || shared.stop.load();
      };
      /* The calling thread keeps asking for a break while it waits for work. */
      while (worker->asks_break && !shared.wake.wait_for(guard, std::chrono::milliseconds(2), ready)) {
        guard.unlock();
        const bool brk = RE_rayaccel_test_break(&shared.tree->header.control);
        guard.lock();
        if (brk) {
          shared.stop.store(true);
          shared.wake.notify_all();
        }
      }
      shared.wake.wait(guard, ready);
      if (shared.queue.empty() || shared.stop.load()) {
        break;
      }
      std::pop_heap(shared.queue.begin(), shared.queue.end(), task_smaller);
      task = shared.queue.back();
      shared.queue.pop_back();
      shared.busy++;
      shared.queued.store(int(shared.queue.size()), std::memory_order_release);
      shared.working.store(shared.busy, std::memory_order_release);
    }
    if (worker->asks_break && RE_rayaccel_test_break(&shared.tree->header.control)) {
      shared.stop.store(true);
    }
    if (!shared.stop.load(std::memory_order_relaxed)) {
      task.node->bytes = 1;
      below.clear();
      vbvh_build_node(shared.tree, worker->arena, task, push);
      for (const VBVHBuildTask &sub : below) {
        if (!vbvh_build_subtree(shared.tree, worker->arena, sub, stack, order, worker->asks_break,
                                &shared.stop))
        {
          shared.stop.store(true);
          break;
        }
      }
    }
    bool last;
    {
      std::lock_guard<std::mutex> guard(shared.lock);
      last = --shared.busy == 0 && shared.queue.empty();
      shared.working.store(shared.busy, std::memory_order_release);
    }
    if (last || shared.stop.load()) {
      shared.wake.notify_all();
    }
  }
}

/* The top levels split on every thread at once: at most vbvh_top_levels, until there are
 * vbvh_top_runs runs per thread. */
static constexpr int vbvh_top_levels = 2;
static constexpr int vbvh_top_runs = 4;

/* Builds below first on the team's threads; false when a break stopped it. The top's nodes are
 * left marked and unmeasured. */
static bool vbvh_build_threaded(VBVHObject *tree, const VBVHBuildTask &first, VBVHTeam &team)
{
  vbvh_thread_arenas_free(tree);
  tree->thread_arenas = MEM_calloc_array<MemoryArena *>(size_t(team.size), "vbvh arenas");
  tree->thread_arena_count = team.size - 1;
  VBVHSharedBuild shared;
  shared.tree = tree;
  /* Enough shared runs for every thread, few enough that the queue stays quiet. */
  shared.shared_min = std::max(vbvh_shared_floor, tree->prim_count / (team.size * vbvh_shared_div));
  /* The top levels before the others start on the queue, each level's splits on every thread,
   * until there are runs enough for every thread to start on a few. */
  const size_t want = size_t(vbvh_top_runs * team.size);
  const int level_min = std::max(vbvh_chunk, tree->prim_count / (team.size * vbvh_top_runs * 4));
  std::vector<VBVHBuildTask> level = {first}, next;
  for (int depth = 0; !level.empty(); depth++) {
    for (const VBVHBuildTask &task : level) {
      task.node->bytes = 1;
    }
    next.clear();
    vbvh_build_level(
        tree, tree->arena, level, [&](const VBVHBuildTask &task) { next.push_back(task); },
        &team);
    level.clear();
    const bool last = depth + 1 >= vbvh_top_levels || next.size() >= want;
    for (const VBVHBuildTask &task : next) {
      if (!last && task.range.end - task.range.begin >= level_min) {
        level.push_back(task);
      }
      else {
        shared.queue.push_back(task);
      }
    }
  }
  std::make_heap(shared.queue.begin(), shared.queue.end(), task_smaller);
  shared.queued.store(int(shared.queue.size()), std::memory_order_relaxed);
  std::vector<VBVHBuildWorker> workers(size_t(team.size));
  workers[0] = {&shared, tree->arena, true};
  for (int t = 1; t < team.size; t++) {
    tree->thread_arenas[t - 1] = QVI_memarena_create(1 << 18, "vbvh thread arena");
    workers[size_t(t)] = {&shared, tree->thread_arenas[t - 1], false};
  }
  /* This thread's worker first: it is the one that asks for breaks. */
  const std::function<void()> own = [&] { vbvh_build_worker(&workers[0]); };
  vbvh_team_run(
      team, team.size - 1, [&](int i) { vbvh_build_worker(&workers[size_t(i) + 1]); }, &own);
  return !shared.stop.load();
}

/* Returns false when a break stopped the build. The blocks of the nodes are measured. */
/* whole: all the prims, measured already, or null. */
static bool vbvh_build_nodes(VBVHObject *tree, VBVHBox **r_root, const VBVHRange *whole,
                             VBVHTeam *team)
{
  *r_root = nullptr;
  if (tree->prim_count == 0) {
    return true;
  }
  VBVHBuildTask first;
  if (whole) {
    first.range = *whole;
  }
  else {
    first.range.begin = 0;
    first.range.end = tree->prim_count;
    VBVHRange *range = &first.range;
    range_measure(tree->prims, &range, 1, team);
  }
  first.node = vbvh_node_new(tree->arena);
  *r_root = first.node;
  box_copy(first.node->bb, first.range.bb);
  if (tree->prim_count == 1) {
    first.node->handle = tree->handles[prim_index(tree->prims[0])];
    return true;
  }
  if (team) {
    if (!vbvh_build_threaded(tree, first, *team)) {
      return false;
    }
    /* The top's nodes, each after its parent, measured over the subtrees below them. */
    std::vector<VBVHBox *> order, todo = {first.node};
    while (!todo.empty()) {
      VBVHBox *node = todo.back();
      todo.pop_back();
      order.push_back(node);
      for (VBVHBox *c = node->child; c; c = c->sibling) {
        if (!c->handle && (c->bytes & 1)) {
          todo.push_back(c);
        }
      }
    }
    flat_measure(order.data(), order.size());
    return true;
  }
  VBVHBuildStack stack;
  std::vector<VBVHBox *> order;
  return vbvh_build_subtree(tree, tree->arena, first, stack, order, true, nullptr);
}

/* A block of bytes, not cleared; when large, with room to start on a 2 MB boundary and asked for
 * huge pages all through, so that it faults a few times, not once per 4 KB. From the heap, whose
 * pages a build after another mostly finds faulted in already. *r_mem is the block to free. */
static char *vbvh_block_take(size_t bytes, const char *name, void **r_mem)
{
  constexpr size_t huge_page = size_t(2) << 20;
  if (bytes < huge_page) {
    *r_mem = MEM_alloc_block(bytes, name);
    return static_cast<char *>(*r_mem);
  }
  const size_t rounded = (bytes + huge_page - 1) & ~(huge_page - 1);
  *r_mem = MEM_alloc_block(rounded + huge_page, name);
  char *start = reinterpret_cast<char *>(
      (reinterpret_cast<uintptr_t>(*r_mem) + huge_page - 1) & ~uintptr_t(huge_page - 1));
  MEM_pages_advise_huge(start, rounded);
  return start;
}

/* The blocks of the built, measured tree below root (inner) in one allocation: the top's on this
 * thread, the subtrees below it on the team's. */
static char *vbvh_flatten(VBVHBox *root, const VBVHFaceRows *rows, VBVHTeam *team,
                          size_t *r_bytes, void **r_mem)
{
  const size_t total = root->bytes & ~size_t(1);
  /* Each block is cleared as it is filled, where clearing the whole first would write it twice. */
  char *base = vbvh_block_take(total, "vbvh child blocks", r_mem);
  *r_bytes = total;
  if (!(root->bytes & 1)) {
    flat_fill(base, rows, {root, 0}, false, nullptr);
    return base;
  }
  /* The subtrees below the top first: their threads then fault the pages in side by side. */
  std::vector<VBVHPlaced> below;
  flat_fill(nullptr, rows, {root, 0}, true, &below);
  vbvh_for(team, int(below.size()),
           [&](int i) { flat_fill(base, rows, below[size_t(i)], false, nullptr); });
  flat_fill(base, rows, {root, 0}, true, nullptr);
  return base;
}

/* Each prim's bounds, centre and cost from its handle. A wide run of them is measured too, chunk
 * by chunk as range_measure would: true with r_whole set then. */
static bool vbvh_prims_fill(VBVHObject *tree, VBVHTeam *team, VBVHRange *r_whole)
{
  if (tree->prim_count == 0) {
    return false;
  }
  const size_t bytes = sizeof(VBVHPrim) * size_t(tree->prim_count);
  tree->prims = reinterpret_cast<VBVHPrim *>(vbvh_block_take(bytes, "vbvh prims", &tree->prims_mem));
  tree->face_rows = reinterpret_cast<VBVHFaceRows *>(vbvh_block_take(
      sizeof(VBVHFaceRows) * size_t(tree->prim_count), "vbvh face rows", &tree->face_rows_mem));
  const VBVHChunks chunks(0, tree->prim_count);
  const bool wide = tree->prim_count >= vbvh_wide_min;
  std::vector<VBVHMeasure> part(wide ? size_t(chunks.count) : 0);
  vbvh_for(team, chunks.count, [&](int c) {
    for (int i = chunks.first(c); i < chunks.last(c); i++) {
      VBVHPrim &p = tree->prims[i];
      RayAccelObject *handle = tree->handles[i];
      box_init(p.bb);
      RE_rayaccel_merge_bounds(handle, p.bb, p.bb + 3);
      /* No -0: the least of -0 and 0 is whichever comes first, and the bounds of a run are then
       * the same in any order of its prims (in its bins or in its chunks). */
      for (int a = 0; a < 6; a++) {
        p.bb[a] += 0.0f;
      }
      for (int a = 0; a < 3; a++) {
        p.centre[a] = 0.5f * p.bb[a] + 0.5f * p.bb[a + 3] + 0.0f;
      }
      p.cost = RE_rayaccel_cost(handle);
      const bool quad = handle_is_quad(handle);
      p.index = uint32_t(i) | (quad ? prim_quad_bit : 0);
      if (handle_is_face(handle)) {
        /* The exact test's own subtractions: t0 = c3 - c1, t1 = c3 - c2, a quad's third corner
         * being its fourth and t2 = c3 - its third. */
        const TraceFace *f = RE_rayaccel_address<TraceFace>(handle);
        float *rows = tree->face_rows[i].row;
        const float *c3 = quad ? f->co4 : f->co3;
        tree->face_rows[i].instance = f->instance;
        tree->face_rows[i].face = f->face;
        for (int a = 0; a < 3; a++) {
          rows[a] = c3[a];
          rows[3 + a] = c3[a] - f->co1[a];
          rows[6 + a] = c3[a] - f->co2[a];
          rows[9 + a] = quad ? c3[a] - f->co3[a] : 0.0f;
        }
      }
    }
    if (wide) {
      part[size_t(c)] = measure_span(tree->prims, chunks.first(c), chunks.last(c));
    }
  });
  if (!wide) {
    return false;
  }
  const VBVHMeasure m = measure_merge(part.data(), chunks.count);
  r_whole->begin = 0;
  r_whole->end = tree->prim_count;
  lane_box_store(r_whole->bb, m.bb);
  lane_box_store(r_whole->cb, m.cb);
  r_whole->cost = m.cost;
  return true;
}

static void vbvh_build(RayAccelObject *object)
{
  VBVHObject *tree = vbvh_of(object);
  tree->arena = QVI_memarena_create(1 << 20, "vbvh arena");
  tree->prim_count = tree->handle_count;
  /* Small trees are built at once on this thread. */
  const int threads = std::min(tree->header.control.threads, QVI_MAX_THREADS);
  const bool threaded = threads > 1 && tree->prim_count >= 8192;
  VBVHTeam *team = nullptr, own_team;
  /* While the build's threads run, the guarded allocator serialises itself, as it does for any
   * list of threads. */
  ListBase allocator_guard = {nullptr, nullptr};
  VBVHBox *root = nullptr;
  bool complete = !RE_rayaccel_test_break(&tree->header.control);
  if (complete) {
    if (threaded) {
      QVI_threads_init(&allocator_guard, vbvh_team_member, 1);
      team = vbvh_kept_team_take(threads);
      if (!team) {
        team = &own_team;
        vbvh_team_start(own_team, threads);
      }
    }
    VBVHRange whole;
    const bool measured = vbvh_prims_fill(tree, team, &whole);
    complete = vbvh_build_nodes(tree, &root, measured ? &whole : nullptr, team);
    if (tree->prims_mem) {
      MEM_free_block(tree->prims_mem);
    }
    tree->prims = nullptr;
    tree->prims_mem = nullptr;
  }
  if (tree->handles) {
    MEM_free_block(tree->handles);
    tree->handles = nullptr;
    tree->handle_count = tree->handle_capacity = 0;
  }
  tree->prim_count = 0;
  if (complete && !RE_rayaccel_test_break(&tree->header.control)) {
    tree->root = root;
    if (root && !root->handle) {
      tree->blocks = vbvh_flatten(
          root, tree->face_rows, team, &tree->block_bytes, &tree->blocks_mem);
    }
    tree->cost = 1.0f;
  }
  else {
    QVI_memarena_delete(tree->arena);
    tree->arena = nullptr;
    vbvh_thread_arenas_free(tree);
  }
  if (tree->face_rows_mem) {
    MEM_free_block(tree->face_rows_mem);
  }
  tree->face_rows = nullptr;
  tree->face_rows_mem = nullptr;
  if (team == &own_team) {
    vbvh_team_end(own_team);
  }
  else if (team) {
    vbvh_kept_team_give_back(team);
  }
  QVI_threads_end(&allocator_guard);
}

/* A block of four child boxes on the walk: its triangles the ray reaches are tested at once;
 * of its inner children the ray passes, one is walked next (for a nearest hit the nearest one)
 * and the others are pushed, farther ones below nearer ones; other leaves are pushed for the
 * pop. Returns true when a shadow ray has its hit; *r_next is the block to walk next, or 0. */
template<bool Nearest>
[[gnu::always_inline]] static inline bool vbvh_visit4(const char *base, const VBVHBlock *block,
                                                      const VBVHLaneRay &ray, VBVHStack &stack,
                                                      VBVHFaceMode &mode, RayQuery *query,
                                                      int *hit, uintptr_t *r_next)
{
  *r_next = 0;
  const char *rows = reinterpret_cast<const char *>(block_rows(block));
  VBVHf4 b1x, b2x, b1y, b2y, b1z, b2z;
  std::memcpy(&b1x, rows + ray.row4[0], 16);
  std::memcpy(&b2x, rows + ray.row4[1], 16);
  std::memcpy(&b1y, rows + ray.row4[2], 16);
  std::memcpy(&b2y, rows + ray.row4[3], 16);
  std::memcpy(&b1z, rows + ray.row4[4], 16);
  std::memcpy(&b2z, rows + ray.row4[5], 16);
  const VBVHf4 t1x = (b1x - ray.start[0]) * ray.inv_dir[0], t2x = (b2x - ray.start[0]) * ray.inv_dir[0];
  const VBVHf4 t1y = (b1y - ray.start[1]) * ray.inv_dir[1], t2y = (b2y - ray.start[1]) * ray.inv_dir[1];
  const VBVHf4 t1z = (b1z - ray.start[2]) * ray.inv_dir[2], t2z = (b2z - ray.start[2]) * ray.inv_dir[2];
  const VBVHf4 zero = f4_splat(0.0f);
  const VBVHi4 miss = (t1x > t2y) | (t1y > t2x) | (t1x > t2z) | (t2x < t1z) | (t1y > t2z) |
                      (t2y < t1z) | (t2x < zero) | (t2y < zero) | (t2z < zero);
  VBVHf4 enter = t1x == t1x ? t1x : f4_splat(-INFINITY);
  enter = t1y > enter ? t1y : enter;
  enter = t1z > enter ? t1z : enter;
  const uintptr_t *words = block_words(block);
  int reach = ~lane_bits(miss) & ((1 << block->count) - 1);
  reach &= ~lane_bits(enter > f4_splat(query->dist));
  const int faces = reach & block->face_lanes;
  if (faces) {
    VBVHLaneHits lane;
    const float *face_rows = block_face_rows(block);
    int pass = faces & face_lanes_pass(face_rows, 4, 0, ray, query->dist, block->quad_lanes,
                                       &lane);
    if (pass && confirm_faces(words, block_face_ids(face_rows, 4, block->quad_lanes), pass, lane,
                              mode, query, hit)) {
      return true;
    }
    /* A hit among them may put other children out of reach. */
    reach &= ~lane_bits(enter > f4_splat(query->dist));
  }
  int kids = reach & ~block->face_lanes;
  if (!kids) {
    return false;
  }
  while (stack.count + 4 > stack.capacity) {
    stack.grow();
  }
  if (!Nearest) {
    /* Any order: the first inner child next, the rest pushed. */
    while (kids) {
      const int l = __builtin_ctz(unsigned(kids));
      kids &= kids - 1;
      if (!*r_next && !word_is_leaf(words[l])) {
        *r_next = words[l];
        prefetch_block(base, words[l]);
        continue;
      }
      stack.entries[stack.count++] = {words[l], enter[l]};
      if (!word_is_leaf(words[l])) {
        prefetch_block(base, words[l]);
      }
    }
    return false;
  }
  VBVHEntry kept[4];
  int k = 0;
  while (kids) {
    const int l = __builtin_ctz(unsigned(kids));
    kids &= kids - 1;
    const VBVHEntry e = {words[l], enter[l]};
    int at = k++;
    while (at > 0 && kept[at - 1].enter < e.enter) {
      kept[at] = kept[at - 1];
      at--;
    }
    kept[at] = e;
  }
  /* The nearest is last: walked next when it is a block, else popped first. */
  if (!word_is_leaf(kept[k - 1].word)) {
    *r_next = kept[--k].word;
    prefetch_block(base, *r_next);
  }
  for (int l = 0; l < k; l++) {
    stack.entries[stack.count++] = kept[l];
    if (!word_is_leaf(kept[l].word)) {
      prefetch_block(base, kept[l].word);
    }
  }
  return false;
}

/* The walk from the root block: each visit hands on the block to walk next, the stack holds the
 * rest, each entry's distance checked again on the pop. */
template<bool Branchless>
[[gnu::always_inline]] static inline int vbvh_walk(const char *base, RayQuery *query,
                                                   VBVHFaceMode &mode)
{
  constexpr bool nearest = !Branchless;
  VBVHEntry local[1024];
  VBVHStack stack(local, 1024);
  const VBVHLaneRay ray(query);
  int hit = 0;
  /* The root block, at offset 0, marked as its parent's word would mark it. */
  uintptr_t next = block_is_face4(reinterpret_cast<const VBVHBlock *>(base)) ? word_face_block : 0;
  bool have = true;
  while (true) {
    while (have) {
      const VBVHBlock *block = reinterpret_cast<const VBVHBlock *>(base + word_offset(next));
      bool done;
      if (next & word_face_block) {
        done = vbvh_test_faces<4>(block, ray, mode, query, &hit);
        next = 0;
      }
      else if (block->lanes == 4) {
        done = vbvh_visit4<nearest>(base, block, ray, stack, mode, query, &hit, &next);
      }
      else {
        done = vbvh_push_hits<Branchless>(base, next, ray, stack, mode, query, &hit);
        next = 0;
      }
      if (done) {
        return hit;
      }
      have = next != 0;
    }
    while (stack.count > 0) {
      const VBVHEntry &entry = stack.entries[--stack.count];
      if (entry.enter > query->dist) {
        continue;
      }
      if (word_is_leaf(entry.word)) {
        if (RE_rayaccel_intersect(reinterpret_cast<RayAccelObject *>(entry.word), query)) {
          hit = 1;
        }
        if (hit && query->mode == RE_RAY_SHADOW) {
          return hit;
        }
        continue;
      }
      next = entry.word;
      have = true;
      break;
    }
    if (!have) {
      return hit;
    }
  }
}

/* The walk compiled twice: for any processor, and with AVX2 (picked at run time), whose
 * three-operand forms and blends take fewer instructions a block. No fused multiply-add comes
 * with it, so the operations and their values are the same. */
template<bool Branchless>
static int vbvh_walk_any(const char *base, RayQuery *query, VBVHFaceMode &mode)
{
  return vbvh_walk<Branchless>(base, query, mode);
}

#if QVI_CPU_AVX2_VARIANTS
template<bool Branchless>
QVI_TARGET_AVX2 static int vbvh_walk_avx2(const char *base, RayQuery *query,
                                                          VBVHFaceMode &mode)
{
  return vbvh_walk<Branchless>(base, query, mode);
}
#endif

bool vbvh_walk_use_avx2 = true;

template<bool Branchless>
static int vbvh_walk_picked(const char *base, RayQuery *query, VBVHFaceMode &mode)
{
#if QVI_CPU_AVX2_VARIANTS
  const bool avx2 = QVI_cpu_has_avx2();
  if (avx2 && vbvh_walk_use_avx2) {
    return vbvh_walk_avx2<Branchless>(base, query, mode);
  }
#endif
  return vbvh_walk_any<Branchless>(base, query, mode);
}

static int vbvh_cast(RayAccelObject *object, RayQuery *query)
{
  const VBVHObject *tree = vbvh_of(object);
  if (!tree->root) {
    return 0;
  }
  if (tree->root->handle) {
    return RE_rayaccel_intersect(tree->root->handle, query);
  }
  VBVHFaceMode mode(query);
  if (query->mode == RE_RAY_SHADOW) {
    return vbvh_walk_picked<true>(tree->blocks, query, mode);
  }
  return vbvh_walk_picked<false>(tree->blocks, query, mode);
}

static void vbvh_insert(RayAccelObject *object, RayAccelObject *handle)
{
  VBVHObject *tree = vbvh_of(object);
  if (tree->handle_count == tree->handle_capacity) {
    const int capacity = std::max(16, 2 * tree->handle_capacity);
    auto *grown = static_cast<RayAccelObject **>(
        MEM_alloc_block(sizeof(RayAccelObject *) * size_t(capacity), "vbvh handles"));
    if (tree->handles) {
      std::memcpy(grown, tree->handles, sizeof(RayAccelObject *) * size_t(tree->handle_count));
      MEM_free_block(tree->handles);
    }
    tree->handles = grown;
    tree->handle_capacity = capacity;
  }
  tree->handles[tree->handle_count++] = handle;
}

static void vbvh_release(RayAccelObject *object)
{
  VBVHObject *tree = vbvh_of(object);
  if (tree->handles) {
    MEM_free_block(tree->handles);
  }
  if (tree->arena) {
    QVI_memarena_delete(tree->arena);
  }
  vbvh_thread_arenas_free(tree);
  if (tree->blocks_mem) {
    MEM_free_block(tree->blocks_mem);
  }
  MEM_free_block(tree);
}

static void vbvh_bounds(RayAccelObject *object, float min[3], float max[3])
{
  const VBVHBox *root = vbvh_of(object)->root;
  if (!root) {
    return;
  }
  for (int a = 0; a < 3; a++) {
    min[a] = std::min(min[a], root->bb[a]);
    max[a] = std::max(max[a], root->bb[a + 3]);
  }
}

static float vbvh_cost(RayAccelObject *object)
{
  return vbvh_of(object)->cost;
}

static void vbvh_hint_bounds(RayAccelObject *object, CastHint *hint, float *, float *)
{
  hint->count = 1;
  if (hint->handles) {
    hint->handles[0] = reinterpret_cast<RayAccelObject *>(vbvh_of(object)->root);
  }
}

static const RayAccelOps vbvh_ops = {
    vbvh_cast, vbvh_insert, vbvh_build, vbvh_release, vbvh_bounds, vbvh_cost, vbvh_hint_bounds};

RayAccelObject *RE_rayaccel_vbvh_create(int size)
{
  VBVHObject *tree = MEM_calloc_struct<VBVHObject>("BVHTree");
  tree->header.ops = &vbvh_ops;
  if (size > 0) {
    tree->handles = static_cast<RayAccelObject **>(
        MEM_alloc_block(sizeof(RayAccelObject *) * size_t(size), "vbvh handles"));
    tree->handle_capacity = size;
  }
  return RE_rayaccel_tag(tree, 2);
}
