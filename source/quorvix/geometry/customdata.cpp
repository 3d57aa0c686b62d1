/* Layer sets: insertion, removal and merging of layers, unique layer names, the active-layer
 * offsets, the lookups, block offsets and the checks of sets read from documents. */

#include "QKE_customdata.h"

#include "customdata_intern.h"

#include "MEM_guardedalloc.h"
#include "QVI_mempool.h"
#include "QVI_string.h"

#include <cstring>

/* The layer array grows and shrinks in steps of this many records. */
constexpr int CD_LAYER_STEP = 5;

// Types outside 0 to 31 have no bit in the mask and count as not selected. The range test also
// keeps the shift within the mask's bits.
static bool mask_has(CustomDataMask mask, int type)
{
  return type >= 0 && type < 32 && (mask & CD_MASK_OF(type)) != 0;
}

// A negative count is treated as 0, and both factors are widened before the multiplication so that
// large arrays do not overflow an int.
static size_t array_bytes(const CustomDataLayerType *ti, int count)
{
  return size_t(ti->size) * size_t(count < 0 ? 0 : count);
}

/* Runs the free callback over an owned array and releases it. */
static void layer_release_contents(CustomDataLayer *layer, int count)
{
  // An array marked CD_FLAG_NOFREE belongs to someone else, so neither the callback nor the
  // release may touch it.
  if ((layer->flag & CD_FLAG_NOFREE) || !layer->data) {
    return;
  }
  const CustomDataLayerType *ti = customdata_type_info(layer->type);
  // The callback has to run while the block still exists, since it receives the elements
  // themselves.
  if (ti && ti->free) {
    ti->free(layer->data, count, ti->size);
  }
  MEM_free_block(layer->data);
  layer->data = nullptr;
}

/* Reallocates the layer array to capacity records (capacity >= totlayer); false on no memory,
 * the old array then stays. */
static bool layers_resize(CustomData *set, int capacity)
{
  CustomDataLayer *layers = nullptr;
  if (capacity > 0) {
    layers = MEM_calloc_array<CustomDataLayer>(size_t(capacity), "CustomData->layers");
    if (!layers) {
      return false;
    }
    if (set->layers && set->totlayer > 0) {
      std::memcpy(layers, set->layers, size_t(set->totlayer) * sizeof(CustomDataLayer));
    }
  }
  // Capacity 0 leaves the set without any array. Pointers to layers obtained before a resize are
  // no longer valid afterwards.
  if (set->layers) {
    MEM_free_block(set->layers);
  }
  set->layers = layers;
  set->maxlayer = capacity;
  return true;
}

// Gives back one step when a whole step is unused. With room for 10, a set of 5 layers shrinks to
// 5 while one of 6 stays. The result can be ignored, because a failed reallocation keeps the
// larger array.
static void layers_shrink_if_spare(CustomData *set)
{
  if (set->totlayer <= set->maxlayer - CD_LAYER_STEP) {
    layers_resize(set, set->maxlayer - CD_LAYER_STEP);
  }
}

/* Number of layers of type from index first on (the type's contiguous run). */
static int type_run_length(const CustomData *set, int first)
{
  // The index first must name an existing layer. The result is then at least 1, which the loops
  // that advance by run length and clamp_offset depend on.
  int n = 0;
  const int type = set->layers[first].type;
  while (first + n < set->totlayer && set->layers[first + n].type == type) {
    n++;
  }
  return n;
}

// Brings an offset into 0 to run - 1. With a run of 2, an offset of 3 becomes 1 and -1 becomes 0.
static int clamp_offset(int offset, int run)
{
  if (offset < 0) {
    return 0;
  }
  return offset >= run ? run - 1 : offset;
}

/* Keeps the four offsets of every layer of a type run inside the run; true when one changed. */
static bool clamp_active_offsets(CustomData *set, int first)
{
  const int run = type_run_length(set, first);
  bool changed = false;
  for (int i = first; i < first + run; i++) {
    CustomDataLayer &layer = set->layers[i];
    // Each layer carries its own copy of the four offsets, although lookups read those of the
    // run's first layer. All copies are corrected, because removing the first layer makes the next
    // one decisive.
    int *fields[4] = {&layer.active, &layer.active_rnd, &layer.active_clone, &layer.active_mask};
    for (int *field : fields) {
      const int clamped = clamp_offset(*field, run);
      if (clamped != *field) {
        *field = clamped;
        changed = true;
      }
    }
  }
  return changed;
}

/* ---- Sets and layers ---- */

void CustomData_copy_set(const CustomData *source, CustomData *dest, CustomDataMask mask, int mode,
                         int count)
{
  // The destination is treated as raw memory. Anything it already holds is forgotten without being
  // released, so a set in use must be released first.
  std::memset(dest, 0, sizeof(*dest));
  // The external record is duplicated because CustomData_release_set frees it with each set.
  if (source->external) {
    dest->external = MEM_calloc_struct<CustomDataExternal>("CustomDataExternal");
    if (dest->external) {
      *dest->external = *source->external;
    }
  }
  CustomData_merge_layers(source, dest, mask, mode, count);
}

// Adds to dest the layers of source that it lacks, counted by type and not compared by name. If
// dest has one layer of a type and source has three, the first is skipped and the other two are
// added.
void CustomData_merge_layers(const CustomData *source, CustomData *dest, CustomDataMask mask,
                             int mode, int count)
{
  int last_type = -1;
  int number = 0;
  int flag = 0;
  int active = 0, active_rnd = 0, active_clone = 0, active_mask = 0;

  for (int i = 0; i < source->totlayer; i++) {
    const CustomDataLayer *layer = &source->layers[i];
    const int type = layer->type;
    // A change of type starts a new run. This relies on layers of one type standing next to each
    // other, which CustomData_insert_layer maintains by its sorted insertion.
    if (type != last_type) {
      number = 0;
      last_type = type;
      flag = layer->flag;
      active = layer->active;
      active_rnd = layer->active_rnd;
      active_clone = layer->active_clone;
      active_mask = layer->active_mask;
    } else {
      number++;
    }

    if ((flag & CD_FLAG_NOCOPY) || !mask_has(mask, type)) {
      continue;
    }
    // The count is taken anew for each layer, so layers added earlier in this loop are included.
    if (number < CustomData_count_layers_of_type(dest, type)) {
      continue;
    }
    // CD_ASSIGN would make dest release the array later. For an array that source itself only
    // borrows, the mode is turned into a reference.
    const int layer_mode = (mode == CD_ASSIGN && (flag & CD_FLAG_NOFREE)) ? CD_REFERENCE : mode;
    CustomDataLayer *new_layer =
        CustomData_insert_layer(dest, type, layer_mode, layer->data, count, layer->name);
    if (!new_layer) {
      continue;
    }
    // Insertion has preset these offsets from the neighbouring layer. The source's values replace
    // them and may point past the run in dest until all layers are added; lookups clamp them.
    new_layer->active = active;
    new_layer->active_rnd = active_rnd;
    new_layer->active_clone = active_clone;
    new_layer->active_mask = active_mask;
    new_layer->flag |= flag & (CD_FLAG_EXTERNAL | CD_FLAG_IN_MEMORY);
  }
}

// The count must be the number of elements the arrays hold, since it is passed on to the free
// callbacks. Afterwards the set is all zero and can be filled again.
void CustomData_release_set(CustomData *set, int count)
{
  for (int i = 0; i < set->totlayer; i++) {
    layer_release_contents(&set->layers[i], count);
  }
  if (set->layers) {
    MEM_free_block(set->layers);
  }
  if (set->external) {
    MEM_free_block(set->external);
  }
  if (set->pool) {
    QVI_mempool_destroy(set->pool);
  }
  std::memset(set, 0, sizeof(*set));
}

// Returns the layer's array, not the layer. Null can mean a failure, but also an added layer whose
// array is null, as with CD_REFERENCE and null data.
void *CustomData_add_layer_of_type(CustomData *set, int type, int mode, void *data, int count)
{
  const CustomDataLayerType *ti = customdata_type_info(type);
  if (!ti) {
    return nullptr;
  }
  CustomDataLayer *layer = CustomData_insert_layer(set, type, mode, data, count, ti->default_name);
  return layer ? layer->data : nullptr;
}

/* 1. a single-layer type already present returns its layer;
 * 2. allocate (zeroed, default-filled, duplicate) or take the caller's array;
 * 3. fill duplicates and defaults;
 * 4. grow a full layer array by CD_LAYER_STEP;
 * 5. move the layers of greater type up one slot, the new one goes behind its type;
 * 6. type, flag, data and a unique name;
 * 7. the active offsets of the type's previous layer, else 0;
 * 8. recompute the block offsets. */
CustomDataLayer *CustomData_insert_layer(CustomData *set, int type, int mode, void *data, int count,
                                         const char *name)
{
  const CustomDataLayerType *ti = customdata_type_info(type);
  if (!ti || count < 0) {
    return nullptr;
  }
  // A type without a default name may occur only once in a set. An existing layer is returned as
  // it is, and mode and data are then ignored.
  if (!ti->default_name) {
    const int existing = CustomData_index_of_first_layer(set, type);
    if (existing >= 0) {
      return &set->layers[existing];
    }
  }

  void *layer_data = data;
  int flag = 0;
  if (mode == CD_ZEROED || mode == CD_DEFAULT || mode == CD_DUPLICATE) {
    layer_data = MEM_alloc_block_zeroed(array_bytes(ti, count), ti->type_name);
    if (!layer_data) {
      return nullptr;
    }
    // CD_DUPLICATE with null data leaves the new array zeroed. A type with its own copy callback
    // uses it in place of the plain byte copy.
    if (mode == CD_DUPLICATE && data) {
      if (ti->copy) {
        ti->copy(data, layer_data, count);
      } else {
        std::memcpy(layer_data, data, array_bytes(ti, count));
      }
    } else if (mode == CD_DEFAULT && ti->set_default) {
      ti->set_default(layer_data, count);
    }
  } else if (mode == CD_REFERENCE) {
    // The set will use the array but not release it. With CD_ASSIGN the flag stays 0, so the set
    // takes over the caller's array and releases it later.
    flag = CD_FLAG_NOFREE;
  }

  if (set->totlayer >= set->maxlayer && !layers_resize(set, set->maxlayer + CD_LAYER_STEP)) {
    // Only an array allocated above is released. One supplied by the caller remains the caller's
    // when the insertion fails.
    if (layer_data != data) {
      MEM_free_block(layer_data);
    }
    return nullptr;
  }

  int index = set->totlayer;
  // Inserting type 3 into the types 1, 3, 3, 7 moves the 7 up and uses index 3. The strict
  // comparison puts the new layer behind those of its own type, so the indices of the existing
  // ones stay the same.
  while (index > 0 && set->layers[index - 1].type > type) {
    set->layers[index] = set->layers[index - 1];
    index--;
  }
  set->totlayer++;

  CustomDataLayer *layer = &set->layers[index];
  // After the shift the slot may still hold a copy of the layer that moved up, including its name
  // and data pointer.
  std::memset(layer, 0, sizeof(*layer));
  layer->type = type;
  layer->flag = flag;
  layer->data = layer_data;
  if (name) {
    QVI_str_copy_bounded(layer->name, name, sizeof(layer->name));
    // The name must already be in place, because the check compares the stored names and rewrites
    // them there.
    CustomData_make_layer_name_unique(set, index);
  }

  if (index > 0 && set->layers[index - 1].type == type) {
    const CustomDataLayer &previous = set->layers[index - 1];
    layer->active = previous.active;
    layer->active_rnd = previous.active_rnd;
    layer->active_clone = previous.active_clone;
    layer->active_mask = previous.active_mask;
  }

  CustomData_recompute_block_offsets(set);
  // The pointer is good until the next insertion, removal or resize moves the records.
  return layer;
}

/* When the removed layer closed its type's run, the offsets of the run's remaining layers move
 * down by one; they are then kept inside the run, so that an offset never names a layer of
 * another type. */
int CustomData_remove_layer_at(CustomData *set, int type, int count, int index)
{
  // Returns 1 after a removal and 0 for an index outside the set. The given type has to be that of
  // the layer at index, as it selects the run whose offsets are adjusted.
  if (index < 0 || index >= set->totlayer) {
    return 0;
  }
  layer_release_contents(&set->layers[index], count);
  for (int i = index + 1; i < set->totlayer; i++) {
    set->layers[i - 1] = set->layers[i];
  }
  set->totlayer--;

  const int first = CustomData_index_of_first_layer(set, type);
  if (first >= 0) {
    // After the shift, index holds the layer that followed the removed one. If that is another
    // type or the end of the set, the run has lost its last layer. An active offset of 2 in a run
    // of three becomes 1, and one of 0 drops to -1 and is clamped back to 0.
    if (index >= set->totlayer || set->layers[index].type != type) {
      for (int i = first; i < set->totlayer && set->layers[i].type == type; i++) {
        set->layers[i].active--;
        set->layers[i].active_rnd--;
        set->layers[i].active_clone--;
        set->layers[i].active_mask--;
      }
    }
    clamp_active_offsets(set, first);
  }

  // The offsets are written before this call because shrinking may replace the layer array.
  layers_shrink_if_spare(set);
  CustomData_recompute_block_offsets(set);
  return 1;
}

int CustomData_remove_active_layer(CustomData *set, int type, int count)
{
  const int index = CustomData_index_of_active_layer(set, type);
  if (index < 0) {
    return 0;
  }
  return CustomData_remove_layer_at(set, type, count, index);
}

// Each pass removes one layer. The loop ends when no layer of the type is left and the active
// index becomes -1.
void CustomData_remove_all_of_type(CustomData *set, int type, int count)
{
  while (CustomData_remove_active_layer(set, type, count)) {
  }
}

void CustomData_drop_temporary_layers(CustomData *set, int count)
{
  const int temporary = CD_FLAG_NOCOPY | CD_FLAG_TEMPORARY;
  int kept = 0;
  for (int i = 0; i < set->totlayer; i++) {
    CustomDataLayer *layer = &set->layers[i];
    // Both flags must be set. A layer with only one of them is kept.
    if ((layer->flag & temporary) == temporary) {
      layer_release_contents(layer, count);
      continue;
    }
    // Kept layers move down in place and in order, so the type runs stay contiguous. The active
    // offsets are not adjusted here; the lookups clamp them to the shorter run.
    if (kept != i) {
      set->layers[kept] = *layer;
    }
    kept++;
  }
  set->totlayer = kept;
  layers_shrink_if_spare(set);
  CustomData_recompute_block_offsets(set);
}

// Only adds the flag. A layer already marked as not to be copied stays so, even when the mask
// contains its type.
void CustomData_limit_copy_to_mask(CustomData *set, CustomDataMask mask)
{
  for (int i = 0; i < set->totlayer; i++) {
    if (!mask_has(mask, set->layers[i].type)) {
      set->layers[i].flag |= CD_FLAG_NOCOPY;
    }
  }
}

// The bits are added to the existing flags of all layers of the type; none can be cleared this
// way.
void CustomData_set_layer_flag_bits(CustomData *set, int type, int bits)
{
  for (int i = 0; i < set->totlayer; i++) {
    if (set->layers[i].type == type) {
      set->layers[i].flag |= bits;
    }
  }
}

// Gives the layer an array of its own before the caller writes to it. An array the set already
// owns is returned unchanged. Null stands for no such layer, a layer without data or a failed
// copy.
static void *layer_make_owning(CustomData *set, int index)
{
  if (index < 0) {
    return nullptr;
  }
  CustomDataLayer *layer = &set->layers[index];
  if (layer->flag & CD_FLAG_NOFREE) {
    void *copy = layer->data ? MEM_duplicate_block(layer->data) : nullptr;
    // On a failed copy the layer keeps its reference and its flag, so the set stays as it was.
    if (layer->data && !copy) {
      return nullptr;
    }
    layer->data = copy;
    layer->flag &= ~CD_FLAG_NOFREE;
  }
  return layer->data;
}

void *CustomData_own_active_layer(CustomData *set, int type)
{
  return layer_make_owning(set, CustomData_index_of_active_layer(set, type));
}

void *CustomData_own_named_layer(CustomData *set, int type, const char *name)
{
  return layer_make_owning(set, CustomData_index_of_named_layer(set, type, name));
}

/* ---- Queries ---- */

int CustomData_index_of_first_layer(const CustomData *set, int type)
{
  // Since equal types are adjacent, the first match is also the start of the type's run, to which
  // the stored offsets are added.
  for (int i = 0; i < set->totlayer; i++) {
    if (set->layers[i].type == type) {
      return i;
    }
  }
  return -1;
}

// Type and name must both match, because layers of different types may share a name.
int CustomData_index_of_named_layer(const CustomData *set, int type, const char *name)
{
  if (!name) {
    return -1;
  }
  for (int i = 0; i < set->totlayer; i++) {
    if (set->layers[i].type == type && std::strcmp(set->layers[i].name, name) == 0) {
      return i;
    }
  }
  return -1;
}

/* The offset field of the type's first layer, clamped into its run; -1 without a layer. */
static int offset_of(const CustomData *set, int type, int CustomDataLayer::*field)
{
  const int first = CustomData_index_of_first_layer(set, type);
  if (first < 0) {
    return -1;
  }
  // Clamping at the lookup lets callers store offsets unchecked and keeps an outdated offset from
  // reaching into the next type.
  return clamp_offset(set->layers[first].*field, type_run_length(set, first));
}

// Turns the offset into an index in the whole set. A run that starts at 4 with offset 1 gives 5.
static int index_with_offset(const CustomData *set, int type, int CustomDataLayer::*field)
{
  const int offset = offset_of(set, type, field);
  return offset < 0 ? -1 : CustomData_index_of_first_layer(set, type) + offset;
}

int CustomData_index_of_active_layer(const CustomData *set, int type)
{
  return index_with_offset(set, type, &CustomDataLayer::active);
}

int CustomData_index_of_render_layer(const CustomData *set, int type)
{
  return index_with_offset(set, type, &CustomDataLayer::active_rnd);
}

int CustomData_index_of_clone_layer(const CustomData *set, int type)
{
  return index_with_offset(set, type, &CustomDataLayer::active_clone);
}

int CustomData_index_of_mask_layer(const CustomData *set, int type)
{
  return index_with_offset(set, type, &CustomDataLayer::active_mask);
}

// Counts from the type's first layer, whereas the index functions above count from the start of
// the set.
int CustomData_active_offset(const CustomData *set, int type)
{
  return offset_of(set, type, &CustomDataLayer::active);
}

int CustomData_clone_offset(const CustomData *set, int type)
{
  return offset_of(set, type, &CustomDataLayer::active_clone);
}

int CustomData_mask_offset(const CustomData *set, int type)
{
  return offset_of(set, type, &CustomDataLayer::active_mask);
}

int CustomData_has_layer_type(const CustomData *set, int type)
{
  return CustomData_index_of_first_layer(set, type) >= 0 ? 1 : 0;
}

int CustomData_count_layers_of_type(const CustomData *set, int type)
{
  int n = 0;
  for (int i = 0; i < set->totlayer; i++) {
    if (set->layers[i].type == type) {
      n++;
    }
  }
  return n;
}

void *CustomData_active_layer_data(const CustomData *set, int type)
{
  const int index = CustomData_index_of_active_layer(set, type);
  return index < 0 ? nullptr : set->layers[index].data;
}

void *CustomData_nth_layer_data(const CustomData *set, int type, int n)
{
  const int first = CustomData_index_of_first_layer(set, type);
  // A number outside the run gives null here, unlike the active offsets, which are clamped to the
  // nearest layer.
  if (first < 0 || n < 0 || n >= type_run_length(set, first)) {
    return nullptr;
  }
  return set->layers[first + n].data;
}

void *CustomData_named_layer_data(const CustomData *set, int type, const char *name)
{
  const int index = CustomData_index_of_named_layer(set, type, name);
  return index < 0 ? nullptr : set->layers[index].data;
}

// The element number n is not compared with any length, because the set does not store one. The
// caller has to keep it within the array.
void *CustomData_active_element(const CustomData *set, int n, int type)
{
  const int index = CustomData_index_of_active_layer(set, type);
  if (index < 0 || !set->layers[index].data) {
    return nullptr;
  }
  const CustomDataLayerType *ti = customdata_type_info(type);
  if (!ti) {
    return nullptr;
  }
  // Elements are addressed through the type's size in bytes, since the array's real type is not
  // known here. The product is formed in ptrdiff_t so that it does not overflow an int.
  return static_cast<char *>(set->layers[index].data) + ptrdiff_t(n) * ti->size;
}

void CustomData_set_active_element(CustomData *set, int n, int type, const void *source)
{
  void *dest = CustomData_active_element(set, n, type);
  if (!dest || !source) {
    return;
  }
  // No null test is needed: the element lookup above returns a pointer only for a known type.
  const CustomDataLayerType *ti = customdata_type_info(type);
  if (ti->copy) {
    ti->copy(source, dest, 1);
  } else {
    std::memcpy(dest, source, size_t(ti->size));
  }
}

void *CustomData_replace_active_layer_data(CustomData *set, int type, void *data)
{
  const int index = CustomData_index_of_active_layer(set, type);
  if (index < 0) {
    return nullptr;
  }
  // Only the pointer is exchanged. The old array is not released and the flags stay, so
  // CD_FLAG_NOFREE of the old array also decides whether the new one will be released by the set.
  set->layers[index].data = data;
  return data;
}

/* ---- Active settings ---- */

static void set_offset_field(CustomData *set, int type, int CustomDataLayer::*field, int n)
{
  // The same offset goes into all layers of the type, so the value remains when another layer
  // becomes the first of the run. It is not checked here; the lookups clamp it.
  for (int i = 0; i < set->totlayer; i++) {
    if (set->layers[i].type == type) {
      set->layers[i].*field = n;
    }
  }
}

// Takes an index in the whole set and stores its distance from each layer. For a run at 4, 5 and 6
// and index 5, the layers get 1, 0 and -1. The first value is the offset from the start of the
// run, and that is the one offset_of reads.
static void set_index_field(CustomData *set, int type, int CustomDataLayer::*field, int n)
{
  for (int i = 0; i < set->totlayer; i++) {
    if (set->layers[i].type == type) {
      set->layers[i].*field = n - i;
    }
  }
}

void CustomData_set_active_offset(CustomData *set, int type, int n)
{
  set_offset_field(set, type, &CustomDataLayer::active, n);
}

void CustomData_set_render_offset(CustomData *set, int type, int n)
{
  set_offset_field(set, type, &CustomDataLayer::active_rnd, n);
}

void CustomData_set_clone_offset(CustomData *set, int type, int n)
{
  set_offset_field(set, type, &CustomDataLayer::active_clone, n);
}

void CustomData_set_mask_offset(CustomData *set, int type, int n)
{
  set_offset_field(set, type, &CustomDataLayer::active_mask, n);
}

void CustomData_set_active_index(CustomData *set, int type, int n)
{
  set_index_field(set, type, &CustomDataLayer::active, n);
}

void CustomData_set_render_index(CustomData *set, int type, int n)
{
  set_index_field(set, type, &CustomDataLayer::active_rnd, n);
}

void CustomData_set_clone_index(CustomData *set, int type, int n)
{
  set_index_field(set, type, &CustomDataLayer::active_clone, n);
}

void CustomData_set_mask_index(CustomData *set, int type, int n)
{
  set_index_field(set, type, &CustomDataLayer::active_mask, n);
}

/* ---- Offsets, types and names ---- */

void CustomData_recompute_block_offsets(CustomData *set)
{
  int offset = 0;
  for (int i = 0; i < set->totlayer; i++) {
    const CustomDataLayerType *ti = customdata_type_info(set->layers[i].type);
    set->layers[i].offset = offset;
    offset += ti ? ti->size : 0;
  }
  set->totsize = offset;
}

int CustomData_type_size(int type)
{
  const CustomDataLayerType *ti = customdata_type_info(type);
  return ti ? ti->size : 0;
}

void CustomData_type_file_info(int type, const char **struct_name, int *struct_count)
{
  const CustomDataLayerType *ti = customdata_type_info(type);
  // Either output may be null if the caller does not need it. An unknown type gives a null name
  // and a count of 0.
  if (struct_name) {
    *struct_name = ti ? ti->struct_name : nullptr;
  }
  if (struct_count) {
    *struct_count = ti ? ti->struct_count : 0;
  }
}

const char *CustomData_type_name(int type)
{
  const CustomDataLayerType *ti = customdata_type_info(type);
  return ti ? ti->type_name : nullptr;
}

// These three kinds share one set of names, so a float property and an int property may not have
// the same one.
int CustomData_is_property_type(int type)
{
  return (type == CDMFloatProperty || type == CDMIntProperty || type == CDMStringProperty) ? 1 : 0;
}

/* Another layer has name and, for the property kinds, is of any property kind, else of type. */
static bool layer_name_clashes(const CustomData *set, int index, int type, const char *name)
{
  const bool property = CustomData_is_property_type(type);
  for (int i = 0; i < set->totlayer; i++) {
    // The layer under test is passed over, as it would otherwise clash with itself.
    if (i == index || std::strcmp(set->layers[i].name, name) != 0) {
      continue;
    }
    const int other = set->layers[i].type;
    if (property ? CustomData_is_property_type(other) : other == type) {
      return true;
    }
  }
  return false;
}

/* On a clash the name is cut at its first "." and numbered ".001" to ".999". The stem is kept
 * short enough for the suffix to fit in 31 characters: a candidate cut afterwards could be the
 * very name it replaces. */
void CustomData_make_layer_name_unique(CustomData *set, int index)
{
  if (index < 0 || index >= set->totlayer) {
    return;
  }
  CustomDataLayer *layer = &set->layers[index];
  const CustomDataLayerType *ti = customdata_type_info(layer->type);
  // Types limited to one layer have no default name and need no unique one.
  if (!ti || !ti->default_name) {
    return;
  }
  if (layer->name[0] == '\0') {
    QVI_str_copy_bounded(layer->name, ti->default_name, sizeof(layer->name));
  }
  if (!layer_name_clashes(set, index, layer->type, layer->name)) {
    return;
  }
  // Cutting at the dot keeps numbers from piling up: a clashing "Map.002" is tried as "Map.001"
  // and not as "Map.002.001". The cut is made in the layer's own name.
  char *dot = std::strchr(layer->name, '.');
  if (dot) {
    *dot = '\0';
  }
  char stem[sizeof(layer->name)];
  // Four bytes are held back for the dot and the three digits.
  QVI_str_copy_bounded(stem, layer->name, sizeof(layer->name) - 4);
  for (int number = 1; number <= 999; number++) {
    char candidate[64];
    QVI_str_format_bounded(candidate, sizeof(layer->name), "%s.%03d", stem, number);
    if (!layer_name_clashes(set, index, layer->type, candidate)) {
      QVI_str_copy_bounded(layer->name, candidate, sizeof(layer->name));
      return;
    }
  }
}

/* Cuts the counts of a set read from a document to its guarded layer array; true when they
 * changed. */
static bool layer_counts_fit_array(CustomData *set)
{
  // The number of records that fit into the block as it was allocated. Counts stored in a document
  // are not taken at their word: with room for 5 records, a stored total of 7 becomes 5 and a
  // negative one becomes 0.
  const int capacity =
      set->layers ? int(MEM_block_length(set->layers) / sizeof(CustomDataLayer)) : 0;
  bool changed = false;
  if (set->totlayer < 0 || set->totlayer > capacity) {
    set->totlayer = set->totlayer < 0 ? 0 : capacity;
    changed = true;
  }
  // A maximum below the total or above the real room would mislead the test for a full array at
  // the next insertion, so it is set to the real room.
  if (set->maxlayer < set->totlayer || set->maxlayer > capacity) {
    set->maxlayer = capacity;
    changed = true;
  }
  return changed;
}

// Returns 1 when the layer may stay. On 0 the index was outside the set or the layer was taken
// out, and the following layer now has the same index, so a caller walking the set must look at
// that index again.
int CustomData_check_loaded_layer(CustomData *set, int index)
{
  layer_counts_fit_array(set);
  if (index < 0 || index >= set->totlayer) {
    return 0;
  }
  const CustomDataLayer *layer = &set->layers[index];
  const CustomDataLayerType *ti = customdata_type_info(layer->type);
  // The type must be known. If it allows only one layer, this must be the first of its run, which
  // is seen by comparing with the layer before it.
  if (ti && (ti->default_name || index == 0 || set->layers[index - 1].type != layer->type)) {
    return 1;
  }
  for (int i = index + 1; i < set->totlayer; i++) {
    set->layers[i - 1] = set->layers[i];
  }
  // The block offsets are not recomputed here; CustomData_check_loaded_set does that for the whole
  // set.
  set->totlayer--;
  return 0;
}

// Adjusts counts, array lengths, block offsets and active offsets to one another. Returns 1 when
// the set was already consistent and 0 when something had to be changed.
int CustomData_check_loaded_set(CustomData *set, int count)
{
  bool changed = layer_counts_fit_array(set);
  if (count < 0) {
    count = 0;
  }
  for (int i = 0; i < set->totlayer; i++) {
    CustomDataLayer *layer = &set->layers[i];
    const CustomDataLayerType *ti = customdata_type_info(layer->type);
    // Without type information the needed length is unknown, and a borrowed array may not be
    // replaced.
    if (!ti || (layer->flag & CD_FLAG_NOFREE)) {
      continue;
    }
    const size_t need = array_bytes(ti, count);
    const size_t have = layer->data ? MEM_block_length(layer->data) : 0;
    // Arrays that are longer than needed are kept. For 100 elements of 12 bytes and a block of
    // 1000 bytes, a new block of 1200 is made whose last 200 bytes are zero.
    if (need == 0 || have >= need) {
      continue;
    }
    void *data = MEM_alloc_block_zeroed(need, ti->type_name);
    if (!data) {
      continue;
    }
    if (layer->data) {
      // Copying the full old length fits, because this point is reached only when the old block is
      // shorter than the new one.
      std::memcpy(data, layer->data, have);
      MEM_free_block(layer->data);
    }
    layer->data = data;
    changed = true;
  }

  const int old_totsize = set->totsize;
  bool offsets_stale = false;
  // The stored offsets are compared with the running sum before the call below overwrites them;
  // afterwards a difference could no longer be noticed.
  for (int i = 0, offset = 0; i < set->totlayer; i++) {
    offsets_stale |= set->layers[i].offset != offset;
    offset += CustomData_type_size(set->layers[i].type);
  }
  CustomData_recompute_block_offsets(set);
  changed |= offsets_stale || old_totsize != set->totsize;

  // Moves from run to run. The call stands on the right of an or-assignment, which evaluates it in
  // each pass; a short-circuiting form would skip the clamping once something had changed.
  for (int first = 0; first < set->totlayer; first += type_run_length(set, first)) {
    changed |= clamp_active_offsets(set, first);
  }
  return changed ? 0 : 1;
}
