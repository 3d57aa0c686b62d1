/* The wide tree's prims and the binned partition of a run of them: the build's own step, which
 * its checks take apart too. Static: each file that includes it has its own copy. */
#pragma once

#include <algorithm>
#include <cfloat>
#include <cstdint>
#include <utility>

typedef float VBVHf4 __attribute__((vector_size(16)));
typedef int VBVHi4 __attribute__((vector_size(16)));

/* An inserted handle with its bounds and their centre, moved about by the build's partitions. */
struct VBVHPrim {
  float bb[6];
  float centre[3];
  float cost;
  /* The place of the handle among the inserted ones, with prim_quad_bit set for a face that is
   * a quad: the block's size then needs no read of the face. */
  uint32_t index;
  /* To 48 bytes: the prims' vector loads then never cross a line. */
  uint32_t pad;
};

/* A run of the prims with their bounds, the bounds of their centres and their summed cost. */
struct VBVHRange {
  int begin, end;
  float bb[6];
  float cb[6];
  float cost;
};

/* A box in two vectors: the lower bounds in lanes 0-2 of lo, the upper ones in lanes 1-3 of hi
 * (the loads of bb and bb + 2); the other lanes are carried along unread. */
struct VBVHLaneBox {
  VBVHf4 lo, hi;
};

static VBVHLaneBox lane_box_empty()
{
  return {VBVHf4{1.0e30f, 1.0e30f, 1.0e30f, 1.0e30f},
          VBVHf4{-1.0e30f, -1.0e30f, -1.0e30f, -1.0e30f}};
}

static VBVHLaneBox lane_box_of(const float bb[6])
{
  VBVHLaneBox box;
  __builtin_memcpy(&box.lo, bb, 16);
  __builtin_memcpy(&box.hi, bb + 2, 16);
  return box;
}

/* box_merge's order: a bound that is not a number is kept out. */
static void lane_box_merge(VBVHLaneBox &into, const VBVHLaneBox &box)
{
  into.lo = __builtin_ia32_minps(box.lo, into.lo);
  into.hi = __builtin_ia32_maxps(box.hi, into.hi);
}

static void lane_box_store(float bb[6], const VBVHLaneBox &box)
{
  bb[0] = box.lo[0], bb[1] = box.lo[1], bb[2] = box.lo[2];
  bb[3] = box.hi[1], bb[4] = box.hi[2], bb[5] = box.hi[3];
}

/* A run's bounds, the bounds of its centres and its summed cost, before they are stored. */
struct VBVHMeasure {
  VBVHLaneBox bb, cb;
  float cost;
};

static VBVHMeasure measure_span(const VBVHPrim *prims, int begin, int end)
{
  VBVHMeasure m = {lane_box_empty(), lane_box_empty(), 0.0f};
  for (int i = begin; i < end; i++) {
    lane_box_merge(m.bb, lane_box_of(prims[i].bb));
    VBVHf4 c;
    __builtin_memcpy(&c, prims[i].centre, 16);
    m.cb.lo = __builtin_ia32_minps(c, m.cb.lo);
    m.cb.hi = __builtin_ia32_maxps(VBVHf4{c[0], c[0], c[1], c[2]}, m.cb.hi);
    m.cost += prims[i].cost;
  }
  return m;
}

/* The surface-area split over binned centres: a few dozen candidate planes per axis instead of
 * every entry on every axis, and no sorting. */
static constexpr int vbvh_bins = 32;

struct VBVHBinning {
  int axis, bins;
  float low, scale;

  int bin_of(const VBVHPrim &p) const
  {
    /* A centre that is not a number, or past either end by rounding, is kept in range. */
    const float f = (p.centre[axis] - low) * scale;
    return f > 0.0f ? (f < float(bins) ? int(f) : bins - 1) : 0;
  }
};

/* The sweep from both ends: the prims of bins below split to the front. Returns the first of the
 * others. */
static int partition_sweep(VBVHPrim *prims, int begin, int end, const VBVHBinning &binning,
                           int split)
{
  int i = begin, j = end - 1;
  while (true) {
    while (i <= j && binning.bin_of(prims[i]) < split) {
      i++;
    }
    while (i <= j && binning.bin_of(prims[j]) >= split) {
      j--;
    }
    if (i >= j) {
      break;
    }
    std::swap(prims[i], prims[j]);
    i++;
    j--;
  }
  return i;
}

/* partition_sweep's very result for a run of at most vbvh_lists_most prims, with no branch on
 * the prims: the sweep swaps the k-th prim of the back found from the front before the middle
 * with the k-th of the front found from the back after it, and the middle is where the prims of
 * the front end. */
static constexpr int vbvh_lists_most = 4096;

static int partition_lists(VBVHPrim *prims, int begin, int end, const VBVHBinning &binning,
                           int split)
{
  VBVHPrim *p = prims + begin;
  const int n = end - begin;
  unsigned char back[vbvh_lists_most];
  int backs = 0;
  for (int i = 0; i < n; i++) {
    back[i] = binning.bin_of(p[i]) >= split;
    backs += back[i];
  }
  const int mid = n - backs;
  /* Either list is at most half the run. */
  uint16_t low_at[vbvh_lists_most / 2], high_at[vbvh_lists_most / 2];
  int lows = 0, highs = 0;
  for (int i = 0; i < mid; i++) {
    low_at[lows] = uint16_t(i);
    lows += back[i];
  }
  for (int i = n - 1; i >= mid; i--) {
    high_at[highs] = uint16_t(i);
    highs += 1 - back[i];
  }
  for (int k = 0; k < lows; k++) {
    std::swap(p[low_at[k]], p[high_at[k]]);
  }
  return begin + mid;
}

/* The binning of a run's centres on each axis. */
static int binning_of(const VBVHRange &r, VBVHBinning binning[3], bool usable[3])
{
  /* Small runs have few places worth trying: as many bins as prims. */
  const int bins = std::min(vbvh_bins, r.end - r.begin);
  for (int axis = 0; axis < 3; axis++) {
    const float extent = r.cb[axis + 3] - r.cb[axis];
    usable[axis] = extent > 0.0f && extent < FLT_MAX;
    binning[axis] = {axis, bins, r.cb[axis], usable[axis] ? float(bins) / extent : 0.0f};
  }
  return bins;
}
