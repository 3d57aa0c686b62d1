/* The top-down builder of the wide tree: entries sorted per axis, split by a surface-area sweep. */

#include <algorithm>
#include <cmath>

#include "MEM_guardedalloc.h"
#include "rayobject_intern.h"

static const float float_max = 3.4028235e38f;

int box_contains(const float outer[6], const float inner[6])
{
  for (int a = 0; a < 3; a++) {
    if (!(outer[a] <= inner[a] && inner[a + 3] <= outer[a + 3])) {
      return 0;
    }
  }
  return 1;
}

static void builder_init_view(RTBuilder *builder)
{
  builder->objects_begin = builder->objects_end = nullptr;
  builder->capacity = 0;
  for (int a = 0; a < 3; a++) {
    builder->axis_sorted[a] = builder->axis_sorted_end[a] = nullptr;
  }
  std::fill(builder->split_offsets, builder->split_offsets + 33, 0);
  builder->bb[0] = 1.0e30f;
  builder->log_count = nullptr;
  builder->scratch = nullptr;
}

RTBuilder *RTBuilder_create(int size)
{
  RTBuilder *builder = static_cast<RTBuilder *>(MEM_alloc_block_zeroed(sizeof(RTBuilder), "RTBuilder"));
  builder_init_view(builder);
  const size_t count = size_t(std::max(size, 0));
  builder->capacity = size;
  builder->objects_begin = builder->objects_end = static_cast<RTBuilderEntry *>(
      MEM_alloc_block_zeroed(sizeof(RTBuilderEntry) * std::max<size_t>(count, 1), "RTBuilder.objects"));
  for (int a = 0; a < 3; a++) {
    builder->axis_sorted[a] = builder->axis_sorted_end[a] = static_cast<RTBuilderEntry **>(
        MEM_alloc_block_zeroed(sizeof(RTBuilderEntry *) * std::max<size_t>(count, 1),
                    "RTBuilder.sorted_objects"));
  }
  return builder;
}

void RTBuilder_release(RTBuilder *builder)
{
  MEM_free_block(builder->objects_begin);
  for (int a = 0; a < 3; a++) {
    MEM_free_block(builder->axis_sorted[a]);
  }
  if (builder->log_count) {
    MEM_free_block(builder->log_count);
  }
  if (builder->scratch) {
    MEM_free_block(builder->scratch);
  }
  MEM_free_block(builder);
}

void RTBuilder_insert(RTBuilder *builder, RayAccelObject *handle)
{
  RTBuilderEntry *entry = builder->objects_end++;
  entry->handle = handle;
  entry->cost = RE_rayaccel_cost(handle);
  entry->bb[0] = entry->bb[1] = entry->bb[2] = 1.0e30f;
  entry->bb[3] = entry->bb[4] = entry->bb[5] = -1.0e30f;
  RE_rayaccel_merge_bounds(handle, entry->bb, entry->bb + 3);
  for (int a = 0; a < 3; a++) {
    *builder->axis_sorted_end[a]++ = entry;
  }
}

struct SweepEntry {
  float bb[6];
  float cost;
};

struct SortKey {
  float key;
  uintptr_t handle;
  RTBuilderEntry *entry;
};

static size_t scratch_bytes(int n)
{
  return std::max(sizeof(SweepEntry), sizeof(RTBuilderEntry *)) * size_t(std::max(n, 1));
}

void RTBuilder_close(RTBuilder *builder, const RayAccelControl *control)
{
  const int n = RTBuilder_count(builder);
  if (!builder->log_count && n > 2) {
    builder->log_count = static_cast<float *>(
        MEM_alloc_block(sizeof(float) * size_t(n), "RTBuilder.log_count"));
    builder->log_count[0] = 0.0f;
    for (int i = 1; i < n; i++) {
      builder->log_count[i] = std::log(float(i));
    }
  }
  if (!builder->scratch && n > 2) {
    builder->scratch = MEM_alloc_block(scratch_bytes(n), "RTBuilder.scratch");
  }
  /* Sorted as keys side by side with their entries: the comparisons and so the order are those
   * of sorting the entry pointers, without a pointer chase per comparison. */
  SortKey local[16];
  SortKey *keys = n <= 16 ? local
                          : static_cast<SortKey *>(
                                MEM_alloc_block(sizeof(SortKey) * size_t(n), "RTBuilder.sort_keys"));
  for (int a = 0; a < 3; a++) {
    if (control && RE_rayaccel_test_break(control)) {
      if (keys != local) {
        MEM_free_block(keys);
      }
      return;
    }
    RTBuilderEntry **first = builder->axis_sorted[a];
    for (int i = 0; i < n; i++) {
      keys[i] = {first[i]->bb[a], reinterpret_cast<uintptr_t>(first[i]->handle), first[i]};
    }
    std::sort(keys, keys + n, [](const SortKey &x, const SortKey &y) {
      if (x.key != y.key) {
        return x.key < y.key;
      }
      return x.handle < y.handle;
    });
    for (int i = 0; i < n; i++) {
      first[i] = keys[i].entry;
    }
  }
  if (keys != local) {
    MEM_free_block(keys);
  }
}

int RTBuilder_count(const RTBuilder *builder)
{
  return int(builder->axis_sorted_end[0] - builder->axis_sorted[0]);
}

RayAccelObject *RTBuilder_handle_at(const RTBuilder *builder, int index)
{
  return builder->axis_sorted[0][index]->handle;
}

void RTBuilder_child_view(RTBuilder *builder, int child, RTBuilder *out)
{
  builder_init_view(out);
  out->log_count = builder->log_count;
  out->scratch = builder->scratch;
  for (int a = 0; a < 3; a++) {
    if (builder->axis_sorted[a]) {
      out->axis_sorted[a] = builder->axis_sorted[a] + builder->split_offsets[child];
      out->axis_sorted_end[a] = builder->axis_sorted[a] + builder->split_offsets[child + 1];
    }
  }
}

static void merge_box(float into[6], const float box[6])
{
  for (int a = 0; a < 3; a++) {
    into[a] = std::min(into[a], box[a]);
    into[a + 3] = std::max(into[a + 3], box[a + 3]);
  }
}

void RTBuilder_widen_bounds(RTBuilder *builder, float min[3], float max[3])
{
  if (builder->bb[0] == 1.0e30f) {
    builder->bb[0] = builder->bb[1] = builder->bb[2] = 1.0e30f;
    builder->bb[3] = builder->bb[4] = builder->bb[5] = -1.0e30f;
    /* The entries hold each handle's merged bounds already. */
    for (RTBuilderEntry **e = builder->axis_sorted[0]; e != builder->axis_sorted_end[0]; e++) {
      merge_box(builder->bb, (*e)->bb);
    }
  }
  for (int a = 0; a < 3; a++) {
    min[a] = std::min(min[a], builder->bb[a]);
    max[a] = std::max(max[a], builder->bb[a + 3]);
  }
}


/* std::stable_partition by the selected flag, with the room for the unselected ones given: the
 * standard one allocates a buffer on every call. */
static void stable_partition_selected(RTBuilderEntry **entries, int n, RTBuilderEntry **rest)
{
  int kept = 0, moved = 0;
  for (int i = 0; i < n; i++) {
    RTBuilderEntry *e = entries[i];
    if (e->selected != 0) {
      entries[kept++] = e;
    }
    else {
      rest[moved++] = e;
    }
  }
  std::copy(rest, rest + moved, entries + kept);
}

int RTBuilder_split(RTBuilder *builder, int /*children*/)
{
  const int n = RTBuilder_count(builder);
  void *scratch = builder->scratch;
  int best_axis = 0, best_offset = 0;
  if (n > 2) {
    float best_cost = float_max;
    best_axis = -1;
    best_offset = n / 2;
    SweepEntry *sweep = static_cast<SweepEntry *>(
        scratch ? scratch : MEM_alloc_block(sizeof(SweepEntry) * size_t(n), "RTBuilder.HeuristicSweep"));
    const float *log_count = builder->log_count;
    const auto log_of = [log_count](int i) {
      return log_count ? log_count[i] : std::log(float(i));
    };
    for (int axis = 0; axis < 3; axis++) {
      RTBuilderEntry **obj = builder->axis_sorted[axis];
      for (int i = n - 1; i >= 0; i--) {
        std::copy(obj[i]->bb, obj[i]->bb + 6, sweep[i].bb);
        sweep[i].cost = obj[i]->cost;
        if (i < n - 1) {
          merge_box(sweep[i].bb, sweep[i + 1].bb);
          sweep[i].cost += sweep[i + 1].cost;
        }
      }
      float left_bb[6];
      std::copy(obj[0]->bb, obj[0]->bb + 6, left_bb);
      float left_cost = obj[0]->cost;
      for (int i = 1; i < n; i++) {
        const float left = box_surface_area(left_bb) * (log_of(i) + left_cost);
        if (left > best_cost) {
          break;
        }
        const float right = box_surface_area(sweep[i].bb) *
                            (log_of(n - i) + sweep[i].cost);
        const float total = left + right;
        if (total < best_cost || (total == best_cost && axis < best_axis)) {
          best_cost = total;
          best_axis = axis;
          best_offset = i;
        }
        merge_box(left_bb, obj[i]->bb);
        left_cost += obj[i]->cost;
      }
      if (best_axis < 0 || best_axis > 2) {
        best_axis = 0;
      }
    }
    if (!scratch) {
      MEM_free_block(sweep);
    }
  }
  else if (n == 2) {
    best_axis = 0;
    best_offset = 1;
  }
  else if (n == 1) {
    builder->split_offsets[0] = 0;
    builder->split_offsets[1] = 1;
    return 1;
  }
  else {
    builder->split_offsets[0] = builder->split_offsets[1] = builder->split_offsets[2] = 0;
    return 2;
  }

  builder->split_offsets[0] = 0;
  builder->split_offsets[1] = best_offset;
  builder->split_offsets[2] = n;
  RTBuilderEntry **chosen = builder->axis_sorted[best_axis];
  for (int i = 0; i < n; i++) {
    chosen[i]->selected = i < best_offset ? 1 : 0;
  }
  RTBuilderEntry **rest = static_cast<RTBuilderEntry **>(
      scratch ? scratch : MEM_alloc_block(sizeof(RTBuilderEntry *) * size_t(n), "RTBuilder.partition"));
  for (int a = 0; a < 3; a++) {
    stable_partition_selected(builder->axis_sorted[a], n, rest);
  }
  if (!scratch) {
    MEM_free_block(rest);
  }
  return 2;
}
