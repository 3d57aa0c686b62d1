/* The top-down builder of the wide tree: entries sorted per axis, split by a surface-area sweep. */

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "MEM_guardedalloc.h"
#include "rayobject_intern.h"

static const float float_max = 3.4028235e38f;

static void builder_init_view(RTBuilder *builder)
{
  builder->objects_begin = builder->objects_end = nullptr;
  builder->capacity = 0;
  for (int a = 0; a < 3; a++) {
    builder->axis_sorted[a] = builder->axis_sorted_end[a] = nullptr;
    builder->sorted_base[a] = builder->sorted_spare[a] = nullptr;
  }
  std::fill(builder->split_offsets, builder->split_offsets + 33, 0);
  builder->bb[0] = 1.0e30f;
  builder->log_count = nullptr;
  builder->scratch = nullptr;
  builder->selected = nullptr;
  builder->room = nullptr;
  builder->room_bytes = 0;
}

/* The block's layout for count entries: the entries, the three axis arrays, their three
 * spares, log_count, the sweep's scratch, the selected flags (widest alignment first). */
struct RoomLayout {
  size_t sorted, spare, log_count, scratch, selected, total;
};

static RoomLayout room_layout(size_t count)
{
  RoomLayout r;
  r.sorted = sizeof(RTBuilderEntry) * count;
  r.spare = r.sorted + 3 * sizeof(RTBuilderItem) * count;
  r.log_count = r.spare + 3 * sizeof(RTBuilderItem) * count;
  r.scratch = r.log_count + sizeof(float) * count;
  r.selected = r.scratch + 2 * sizeof(float) * count;
  r.total = r.selected + count;
  return r;
}

RTBuilder *RTBuilder_create(int size)
{
  RTBuilder *builder = static_cast<RTBuilder *>(MEM_alloc_block_zeroed(sizeof(RTBuilder), "RTBuilder"));
  builder_init_view(builder);
  const size_t count = std::max<size_t>(size_t(std::max(size, 0)), 1);
  const RoomLayout layout = room_layout(count);
  /* Every part is written before it is read: no zero fill. */
  char *room = static_cast<char *>(MEM_alloc_block(layout.total, "RTBuilder.room"));
  builder->room = room;
  builder->room_bytes = layout.total;
  builder->capacity = size;
  builder->objects_begin = builder->objects_end = reinterpret_cast<RTBuilderEntry *>(room);
  for (int a = 0; a < 3; a++) {
    builder->axis_sorted[a] = builder->axis_sorted_end[a] =
        reinterpret_cast<RTBuilderItem *>(room + layout.sorted) + size_t(a) * count;
    builder->sorted_base[a] = builder->axis_sorted[a];
  }
  builder->selected = reinterpret_cast<unsigned char *>(room + layout.selected);
  return builder;
}

void RTBuilder_release(RTBuilder *builder)
{
  if (builder->room) {
    MEM_free_block(builder->room);
  }
  MEM_free_block(builder);
}

void *RTBuilder_take_room(RTBuilder *builder, size_t *r_bytes)
{
  void *room = builder->room;
  *r_bytes = builder->room_bytes;
  builder->room = nullptr;
  builder->room_bytes = 0;
  return room;
}

void RTBuilder_insert(RTBuilder *builder, RayAccelObject *handle)
{
  RTBuilderEntry *entry = builder->objects_end++;
  entry->handle = handle;
  entry->cost = RE_rayaccel_cost(handle);
  entry->bb[0] = entry->bb[1] = entry->bb[2] = 1.0e30f;
  entry->bb[3] = entry->bb[4] = entry->bb[5] = -1.0e30f;
  RE_rayaccel_merge_bounds(handle, entry->bb, entry->bb + 3);
  RTBuilderItem item;
  box_copy(item.bb, entry->bb);
  item.cost = entry->cost;
  item.id = int(entry - builder->objects_begin);
  for (int a = 0; a < 3; a++) {
    *builder->axis_sorted_end[a]++ = item;
  }
}

struct SortKey {
  float key;
  uintptr_t handle;
  int id;
};

/* The close's sorting arrays, each in one spare axis array. */
static_assert(2 * sizeof(uint32_t) <= sizeof(RTBuilderItem) &&
              2 * sizeof(uint64_t) <= sizeof(RTBuilderItem) &&
              sizeof(SortKey) <= sizeof(RTBuilderItem));

/* The entry indices in the order of their handles' addresses, which break ties between equal
 * keys, then each entry's place in that order, in ids (room for twice the entries); null when
 * two entries share a handle (their order would be the sort's own choice). The usual insertion order, ascending
 * addresses, is found without sorting. */
static uint32_t *handle_ranks(const RTBuilderEntry *entries, int n, uint32_t *ids)
{
  bool ascending = true;
  for (int i = 0; i < n; i++) {
    ids[i] = uint32_t(i);
    ascending = ascending && (i == 0 || entries[i - 1].handle < entries[i].handle);
  }
  if (!ascending) {
    std::sort(ids, ids + n, [entries](uint32_t x, uint32_t y) {
      return entries[x].handle < entries[y].handle;
    });
    for (int i = 1; i < n; i++) {
      if (entries[ids[i - 1]].handle == entries[ids[i]].handle) {
        return nullptr;
      }
    }
  }
  for (int i = 0; i < n; i++) {
    ids[n + ids[i]] = uint32_t(i);
  }
  return ids;
}

/* A float's bits turned so that unsigned order is the float order, both zeros made one. */
static uint32_t ordered_bits(float f)
{
  const float g = f + 0.0f;
  uint32_t u;
  std::memcpy(&u, &g, sizeof(u));
  return (u & 0x80000000u) ? ~u : (u | 0x80000000u);
}

/* The axis's entries sorted as (key, handle rank) in one 64-bit word each (packed has room for
 * twice the entries, either half may end up holding them): with distinct handles every word
 * differs, so the order is the one the comparison sort gives. Null when a key is not a number
 * (no strict order to match). */
static const uint64_t *sort_packed(const RTBuilderItem *items, int n, int axis,
                                   const uint32_t *ranks, uint64_t *packed)
{
  const uint32_t *rank_of_id = ranks + n;
  for (int i = 0; i < n; i++) {
    const float key = items[i].bb[axis];
    if (std::isnan(key)) {
      return nullptr;
    }
    packed[i] = (uint64_t(ordered_bits(key)) << 32) | rank_of_id[items[i].id];
  }
  /* Least significant byte first, each pass stable; a byte all words share is skipped. */
  uint64_t *from = packed, *to = packed + n;
  for (int shift = 0; shift < 64; shift += 8) {
    size_t counts[257] = {};
    for (int i = 0; i < n; i++) {
      counts[((from[i] >> shift) & 0xffu) + 1]++;
    }
    if (counts[((from[0] >> shift) & 0xffu) + 1] == size_t(n)) {
      continue;
    }
    for (int d = 0; d < 256; d++) {
      counts[d + 1] += counts[d];
    }
    for (int i = 0; i < n; i++) {
      to[counts[(from[i] >> shift) & 0xffu]++] = from[i];
    }
    std::swap(from, to);
  }
  return from;
}

void RTBuilder_close(RTBuilder *builder, const RayAccelControl *control)
{
  const int n = RTBuilder_count(builder);
  char *room = static_cast<char *>(builder->room);
  const size_t count = std::max<size_t>(size_t(std::max(builder->capacity, 0)), 1);
  const RoomLayout layout = room_layout(count);
  if (!builder->log_count && n > 2) {
    builder->log_count = reinterpret_cast<float *>(room + layout.log_count);
    builder->log_count[0] = 0.0f;
    for (int i = 1; i < n; i++) {
      builder->log_count[i] = std::log(float(i));
    }
  }
  if (!builder->scratch && n > 2) {
    builder->scratch = room + layout.scratch;
  }
  for (int a = 0; a < 3 && n > 2; a++) {
    if (!builder->sorted_spare[a]) {
      builder->sorted_spare[a] = reinterpret_cast<RTBuilderItem *>(room + layout.spare) +
                                 size_t(a) * count;
    }
  }
  const RTBuilderEntry *entries = builder->objects_begin;
  /* Distinct handles and keys that are numbers sort faster as packed words. The sort's arrays
   * live in the spares, which only the splits use. */
  uint32_t *id_of_rank = n > 16 ? handle_ranks(entries, n,
                                               reinterpret_cast<uint32_t *>(builder->sorted_spare[0]))
                                : nullptr;
  uint64_t *packed = id_of_rank ? reinterpret_cast<uint64_t *>(builder->sorted_spare[1]) : nullptr;
  SortKey local[16];
  SortKey *keys = nullptr;
  for (int a = 0; a < 3; a++) {
    if (control && RE_rayaccel_test_break(control)) {
      break;
    }
    RTBuilderItem *first = builder->axis_sorted[a];
    const uint64_t *sorted = packed ? sort_packed(first, n, a, id_of_rank, packed) : nullptr;
    if (sorted) {
      /* The entries are read in sorted order, all over the array: each one asked for a few
       * steps before it is needed. */
      const int ahead = 16;
      for (int i = 0; i < n; i++) {
        if (i + ahead < n) {
          __builtin_prefetch(&entries[id_of_rank[uint32_t(sorted[i + ahead])]]);
        }
        const int id = int(id_of_rank[uint32_t(sorted[i])]);
        const RTBuilderEntry &e = entries[id];
        box_copy(first[i].bb, e.bb);
        first[i].cost = e.cost;
        first[i].id = id;
      }
      continue;
    }
    /* Sorted as keys side by side with their entries: the comparisons and so the order are
     * those of sorting the entry pointers, without a pointer chase per comparison. */
    if (!keys) {
      keys = n <= 16 ? local : reinterpret_cast<SortKey *>(builder->sorted_spare[2]);
    }
    for (int i = 0; i < n; i++) {
      keys[i] = {first[i].bb[a], reinterpret_cast<uintptr_t>(entries[first[i].id].handle),
                 first[i].id};
    }
    std::sort(keys, keys + n, [](const SortKey &x, const SortKey &y) {
      if (x.key != y.key) {
        return x.key < y.key;
      }
      return x.handle < y.handle;
    });
    for (int i = 0; i < n; i++) {
      const RTBuilderEntry &e = entries[keys[i].id];
      box_copy(first[i].bb, e.bb);
      first[i].cost = e.cost;
      first[i].id = keys[i].id;
    }
  }
}

int RTBuilder_count(const RTBuilder *builder)
{
  return int(builder->axis_sorted_end[0] - builder->axis_sorted[0]);
}

RayAccelObject *RTBuilder_handle_at(const RTBuilder *builder, int index)
{
  return RTBuilder_item_handle(builder, builder->axis_sorted[0][index]);
}

void RTBuilder_child_view(RTBuilder *builder, int child, RTBuilder *out)
{
  builder_init_view(out);
  out->objects_begin = builder->objects_begin;
  out->capacity = builder->capacity;
  out->log_count = builder->log_count;
  out->scratch = builder->scratch;
  out->selected = builder->selected;
  /* Fixed lengths: as loops these become library calls. */
  __builtin_memcpy(out->sorted_base, builder->sorted_base, sizeof(out->sorted_base));
  __builtin_memcpy(out->sorted_spare, builder->sorted_spare, sizeof(out->sorted_spare));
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
    for (const RTBuilderItem *e = builder->axis_sorted[0]; e != builder->axis_sorted_end[0]; e++) {
      merge_box(builder->bb, e->bb);
    }
  }
  for (int a = 0; a < 3; a++) {
    min[a] = std::min(min[a], builder->bb[a]);
    max[a] = std::max(max[a], builder->bb[a + 3]);
  }
}


/* std::stable_partition by the selected flag into out, selected ones first: the standard one
 * allocates a buffer on every call, and an in-place one copies the rest back. */
static void partition_selected(const RTBuilderItem *items, int n, const unsigned char *selected,
                               int selected_count, RTBuilderItem *out)
{
  /* Which side an entry goes to no predictor guesses: the store picks its place instead. */
  ptrdiff_t kept = 0, moved = selected_count;
  for (int i = 0; i < n; i++) {
    const ptrdiff_t side = selected[items[i].id] != 0;
    out[moved + ((kept - moved) & -side)] = items[i];
    kept += side;
    moved += 1 - side;
  }
}

/* The same range of the axis's other array. */
static RTBuilderItem *other_array(const RTBuilder *builder, int axis, const RTBuilderItem *at)
{
  RTBuilderItem *base = builder->sorted_base[axis], *spare = builder->sorted_spare[axis];
  const uintptr_t a = reinterpret_cast<uintptr_t>(at), b = reinterpret_cast<uintptr_t>(base);
  const uintptr_t bytes = uintptr_t(builder->capacity) * sizeof(RTBuilderItem);
  return a >= b && a - b < bytes ? spare + (at - base) : base + (at - spare);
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
    float *right_area = static_cast<float *>(
        scratch ? scratch
                : MEM_alloc_block(2 * sizeof(float) * size_t(n), "RTBuilder.HeuristicSweep"));
    float *right_cost = right_area + n;
    const float *log_count = builder->log_count;
    const auto log_of = [log_count](int i) {
      return log_count ? log_count[i] : std::log(float(i));
    };
    for (int axis = 0; axis < 3; axis++) {
      const RTBuilderItem *obj = builder->axis_sorted[axis];
      /* The running bounds of the entries from i on, each entry's own box merged with the
       * bounds after it (merge_box's argument order), in scalars so that no step waits on a
       * store; only offsets from 1 are read. */
      float r[6];
      box_copy(r, obj[n - 1].bb);
      float cost = obj[n - 1].cost;
      right_area[n - 1] = box_surface_area(r);
      right_cost[n - 1] = cost;
      for (int i = n - 2; i >= 1; i--) {
        const float *bb = obj[i].bb;
        for (int a = 0; a < 3; a++) {
          r[a] = std::min(bb[a], r[a]);
          r[a + 3] = std::max(bb[a + 3], r[a + 3]);
        }
        cost = obj[i].cost + cost;
        right_area[i] = box_surface_area(r);
        right_cost[i] = cost;
      }
      float l[6];
      box_copy(l, obj[0].bb);
      float left_cost = obj[0].cost;
      for (int i = 1; i < n; i++) {
        const float left = box_surface_area(l) * (log_of(i) + left_cost);
        if (left > best_cost) {
          break;
        }
        const float right = right_area[i] * (log_of(n - i) + right_cost[i]);
        const float total = left + right;
        if (total < best_cost || (total == best_cost && axis < best_axis)) {
          best_cost = total;
          best_axis = axis;
          best_offset = i;
        }
        const float *bb = obj[i].bb;
        for (int a = 0; a < 3; a++) {
          l[a] = std::min(l[a], bb[a]);
          l[a + 3] = std::max(l[a + 3], bb[a + 3]);
        }
        left_cost += obj[i].cost;
      }
      if (best_axis < 0 || best_axis > 2) {
        best_axis = 0;
      }
    }
    if (!scratch) {
      MEM_free_block(right_area);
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
  const RTBuilderItem *chosen = builder->axis_sorted[best_axis];
  /* A side of one becomes a leaf next, which reads its handle from the entries: a miss that the
   * partition can hide. */
  if (best_offset == 1) {
    __builtin_prefetch(&builder->objects_begin[chosen[0].id]);
  }
  if (n - best_offset == 1) {
    __builtin_prefetch(&builder->objects_begin[chosen[n - 1].id]);
  }
  unsigned char *selected = builder->selected;
  for (int i = 0; i < n; i++) {
    selected[chosen[i].id] = i < best_offset ? 1 : 0;
  }
  /* The chosen axis is split already: a stable partition leaves it as it is. */
  for (int a = 0; a < 3; a++) {
    if (a == best_axis) {
      continue;
    }
    RTBuilderItem *items = builder->axis_sorted[a];
    if (builder->sorted_spare[a]) {
      RTBuilderItem *out = other_array(builder, a, items);
      partition_selected(items, n, selected, best_offset, out);
      builder->axis_sorted[a] = out;
      builder->axis_sorted_end[a] = out + n;
      continue;
    }
    RTBuilderItem *rest = static_cast<RTBuilderItem *>(
        MEM_alloc_block(sizeof(RTBuilderItem) * size_t(n), "RTBuilder.partition"));
    partition_selected(items, n, selected, best_offset, rest);
    std::copy(rest, rest + n, items);
    MEM_free_block(rest);
  }
  return 2;
}
