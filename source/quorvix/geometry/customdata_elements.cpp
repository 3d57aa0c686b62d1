/* Elements of layer sets: copying, releasing, interpolating and reordering in array form and in
 * block form (heap blocks and pool blocks), and the face / face-corner layer conversions.
 *
 * Copies between two sets pair layers by a cursor over the destination: for each source layer
 * the cursor skips destination layers of lower type; past the last layer the walk ends; a
 * layer of the same type is paired (and the cursor moves on), otherwise the source layer is
 * skipped. So the k-th layer of a type pairs with the k-th layer of it on the other side. */

#include "QKE_customdata.h"

#include "customdata_intern.h"

#include "MEM_guardedalloc.h"
#include "QVI_mempool.h"

#include <cstring>

/* Interpolation gathers source addresses here and only goes to the heap for more. */
constexpr int CD_INTERP_STACK_SOURCES = 100;

static char *element_at(void *data, int index, int size)
{
  // The index is widened before the multiplication, so a large layer does not overflow int: index
  // 200000000 with size 16 gives 3200000000, which is past the 32-bit int range.
  return static_cast<char *>(data) + ptrdiff_t(index) * size;
}

// Types with a copy callback go through it; the rest are copied as raw bytes. The two ranges must
// not overlap, and count must not be negative, because the cast to size_t would turn -1 into a
// huge length.
static void copy_elements(const CustomDataLayerType *ti, const void *source, void *dest, int count)
{
  if (ti->copy) {
    ti->copy(source, dest, count);
  } else {
    std::memcpy(dest, source, size_t(ti->size) * size_t(count));
  }
}

/* Calls pair(source layer, dest layer) for each paired layer. With names, a pair needs equal
 * names too. With interp_only, source layers without an interpolate callback are passed over
 * without moving the cursor. */
template <typename PairFn>
static void walk_paired_layers(const CustomData *source, const CustomData *dest, bool names,
                               bool interp_only, PairFn pair)
{
  // The cursor lives outside the loop and moves forward only, so both sets must keep their layers
  // in ascending type order. Source types 1, 3, 3 against destination types 1, 2, 3: the 1s pair,
  // type 2 is stepped over, the first 3 pairs, and the second 3 finds the cursor at the end and
  // stops the walk.
  int dest_i = 0;
  for (int src_i = 0; src_i < source->totlayer; src_i++) {
    const CustomDataLayer &src = source->layers[src_i];
    const CustomDataLayerType *ti = customdata_type_info(src.type);
    // The callback belongs to the type, so all source layers of such a type are passed over
    // together. Their destination counterparts are stepped over when a higher type comes up, and
    // later pairs do not shift.
    if (interp_only && (!ti || !ti->interp)) {
      continue;
    }
    while (dest_i < dest->totlayer && dest->layers[dest_i].type < src.type) {
      dest_i++;
    }
    if (dest_i >= dest->totlayer) {
      return;
    }
    const CustomDataLayer &dst = dest->layers[dest_i];
    // A name mismatch leaves the cursor where it is, so the next source layer is tried against the
    // same destination layer. With source names a, b and a single destination layer b of the same
    // type, a is skipped and b pairs.
    if (dst.type != src.type || (names && std::strcmp(dst.name, src.name) != 0)) {
      continue;
    }
    // A type without type info gets no callback, but the cursor still moves past the matched
    // destination layer, so both sides stay in step.
    if (ti) {
      pair(src, dest->layers[dest_i], ti);
    }
    dest_i++;
  }
}

/* ---- Array form ---- */

void CustomData_copy_elements(const CustomData *source, CustomData *dest, int source_index,
                              int dest_index, int count)
{
  walk_paired_layers(
      source, dest, false, false,
      [&](const CustomDataLayer &src, CustomDataLayer &dst, const CustomDataLayerType *ti) {
        // The count test also protects the raw copy, where a negative count would become a huge
        // size.
        if (src.data && dst.data && count > 0) {
          copy_elements(ti, element_at(src.data, source_index, ti->size),
                        element_at(dst.data, dest_index, ti->size), count);
        }
      });
}

void CustomData_release_elements(CustomData *set, int index, int count)
{
  for (int i = 0; i < set->totlayer; i++) {
    CustomDataLayer &layer = set->layers[i];
    const CustomDataLayerType *ti = customdata_type_info(layer.type);
    // The free callback releases what the elements hold, while the layer array itself stays
    // allocated. Layers flagged CD_FLAG_NOFREE keep their contents untouched.
    if ((layer.flag & CD_FLAG_NOFREE) || !ti || !ti->free || !layer.data || count <= 0) {
      continue;
    }
    ti->free(element_at(layer.data, index, ti->size), count, ti->size);
  }
}

namespace
{
/* The source-address array of one interpolation: a fixed array for up to 100 sources. */
struct SourceAddresses {
  void *stack[CD_INTERP_STACK_SOURCES];
  // This points into the object itself until the constructor replaces it. A copied object would
  // point at the other one's array or free the same heap block twice, hence the deleted copy
  // operations.
  void **sources = stack;

  explicit SourceAddresses(int count)
  {
    // 100 sources still fit the fixed array; 101 take a heap block. If that allocation yields
    // null, sources stays null, and callers must test it before use.
    if (count > CD_INTERP_STACK_SOURCES) {
      sources = static_cast<void **>(
          MEM_alloc_block(sizeof(void *) * size_t(count), "CustomData_interp sources"));
    }
  }
  ~SourceAddresses()
  {
    if (sources != stack && sources) {
      MEM_free_block(sources);
    }
  }
  SourceAddresses(const SourceAddresses &) = delete;
  SourceAddresses &operator=(const SourceAddresses &) = delete;
};
} // namespace

void CustomData_interp(const CustomData *source, CustomData *dest, const int *source_indices,
                       const float *weights, const float *sub_weights, int count, int dest_index)
{
  // Zero is let through: the interpolate callbacks are then still called, with an empty source
  // list.
  if (count < 0) {
    return;
  }
  SourceAddresses addresses(count);
  if (!addresses.sources) {
    return;
  }
  void **sources = addresses.sources;
  walk_paired_layers(
      source, dest, false, true,
      [&](const CustomDataLayer &src, CustomDataLayer &dst, const CustomDataLayerType *ti) {
        if (!src.data || !dst.data) {
          return;
        }
        // One address array serves all layers and is refilled for each pair, so its contents hold
        // only for the duration of one callback. source_indices must have count entries.
        for (int j = 0; j < count; j++) {
          sources[j] = element_at(src.data, source_indices[j], ti->size);
        }
        ti->interp(sources, weights, sub_weights, count,
                   element_at(dst.data, dest_index, ti->size));
      });
}

void CustomData_swap_corners(CustomData *set, int index, const int *corner_indices, int corners)
{
  for (int i = 0; i < set->totlayer; i++) {
    CustomDataLayer &layer = set->layers[i];
    const CustomDataLayerType *ti = customdata_type_info(layer.type);
    if (ti && ti->swap && layer.data) {
      // The swap works in place on the single element at index; corner_indices is handed on
      // unchanged to each type's callback.
      ti->swap(element_at(layer.data, index, ti->size), corner_indices, corners);
    }
  }
}

/* ---- Block form ---- */

static void block_alloc(const CustomData *set, void **block)
{
  *block = set->totsize > 0 ? MEM_alloc_block_zeroed(size_t(set->totsize), "CustomData EM block")
                            : nullptr;
}

// Without a pool, or for a set with no element bytes, the block becomes null, and the filling
// helpers then do nothing. A block taken here must go back through CustomData_pool_block_release,
// not the heap release.
static void pool_block_alloc(const CustomData *set, void **block)
{
  *block = (set->totsize > 0 && set->pool) ? QVI_mempool_get_zeroed(set->pool) : nullptr;
}

static void block_from_arrays(const CustomData *source, CustomData *dest, int source_index,
                              void *block)
{
  if (!block) {
    return;
  }
  walk_paired_layers(
      source, dest, false, false,
      [&](const CustomDataLayer &src, CustomDataLayer &dst, const CustomDataLayerType *ti) {
        // A source layer without data leaves its part of the block as it was: zero in a newly
        // allocated block, the former contents in a reused one.
        if (src.data) {
          copy_elements(ti, element_at(src.data, source_index, ti->size),
                        static_cast<char *>(block) + dst.offset, 1);
        }
      });
}

static void block_copy_named(const CustomData *source, CustomData *dest, const void *source_block,
                             void *block)
{
  if (!block || !source_block) {
    return;
  }
  walk_paired_layers(
      source, dest, true, false,
      [&](const CustomDataLayer &src, CustomDataLayer &dst, const CustomDataLayerType *ti) {
        // Each side uses its own offset, since the same layer can sit at byte 8 of one block and
        // byte 0 of the other.
        copy_elements(ti, static_cast<const char *>(source_block) + src.offset,
                      static_cast<char *>(block) + dst.offset, 1);
      });
}

static void block_set_defaults(const CustomData *set, void *block)
{
  if (!block) {
    return;
  }
  for (int i = 0; i < set->totlayer; i++) {
    const CustomDataLayerType *ti = customdata_type_info(set->layers[i].type);
    // Types without a default callback keep the bytes already there, which are zero only if the
    // block was just allocated.
    if (ti && ti->set_default) {
      ti->set_default(static_cast<char *>(block) + set->layers[i].offset, 1);
    }
  }
}

// The block must not be null, which the callers check. Its memory stays allocated, and a second
// call would run the free callbacks on the same elements again.
static void block_free_elements(const CustomData *set, void *block)
{
  for (int i = 0; i < set->totlayer; i++) {
    const CustomDataLayer &layer = set->layers[i];
    const CustomDataLayerType *ti = customdata_type_info(layer.type);
    if (!(layer.flag & CD_FLAG_NOFREE) && ti && ti->free) {
      ti->free(static_cast<char *>(block) + layer.offset, 1, ti->size);
    }
  }
}

void CustomData_block_from_arrays(const CustomData *source, CustomData *dest, int source_index,
                                  void **block)
{
  // The pointer must be initialized: null asks for a new block, anything else is taken as a block
  // laid out for dest and filled in place, without running the free callbacks on its old elements.
  if (!*block) {
    block_alloc(dest, block);
  }
  block_from_arrays(source, dest, source_index, *block);
}

void CustomData_block_to_arrays(const CustomData *source, CustomData *dest, const void *block,
                                int dest_index)
{
  if (!block) {
    return;
  }
  walk_paired_layers(
      source, dest, false, false,
      [&](const CustomDataLayer &src, CustomDataLayer &dst, const CustomDataLayerType *ti) {
        if (dst.data) {
          // Here the block follows the source set's offsets, the reverse of filling a block from
          // arrays.
          copy_elements(ti, static_cast<const char *>(block) + src.offset,
                        element_at(dst.data, dest_index, ti->size), 1);
        }
      });
}

void CustomData_block_copy_named(const CustomData *source, CustomData *dest,
                                 const void *source_block, void **block)
{
  if (!*block) {
    block_alloc(dest, block);
  }
  block_copy_named(source, dest, source_block, *block);
}

void CustomData_block_interp(const CustomData *set, void **source_blocks, const float *weights,
                             const float *sub_weights, int count, void *dest_block)
{
  if (count < 0 || !dest_block) {
    return;
  }
  SourceAddresses addresses(count);
  if (!addresses.sources) {
    return;
  }
  // All blocks share the layout of this one set, so no pairing is needed and one offset serves the
  // sources and the destination. Each source block must be non-null, as the offset is added
  // without a test.
  for (int i = 0; i < set->totlayer; i++) {
    const CustomDataLayer &layer = set->layers[i];
    const CustomDataLayerType *ti = customdata_type_info(layer.type);
    if (!ti || !ti->interp) {
      continue;
    }
    for (int j = 0; j < count; j++) {
      addresses.sources[j] = static_cast<char *>(source_blocks[j]) + layer.offset;
    }
    ti->interp(addresses.sources, weights, sub_weights, count,
               static_cast<char *>(dest_block) + layer.offset);
  }
}

void CustomData_block_set_defaults(CustomData *set, void **block)
{
  if (!*block) {
    block_alloc(set, block);
  }
  block_set_defaults(set, *block);
}

void CustomData_block_free_elements(const CustomData *set, void *block)
{
  if (block) {
    block_free_elements(set, block);
  }
}

void CustomData_block_release(CustomData *set, void **block)
{
  if (!*block) {
    return;
  }
  // The elements go first because the callbacks need addresses inside the block. Clearing the
  // pointer afterwards makes a repeated release do nothing and lets the next fill allocate again.
  block_free_elements(set, *block);
  MEM_free_block(*block);
  *block = nullptr;
}

void *CustomData_block_active_element(const CustomData *set, void *block, int type)
{
  const int index = CustomData_index_of_active_layer(set, type);
  if (index < 0 || !block) {
    return nullptr;
  }
  return static_cast<char *>(block) + set->layers[index].offset;
}

void *CustomData_block_nth_element(const CustomData *set, void *block, int type, int n)
{
  const int first = CustomData_index_of_first_layer(set, type);
  // Layers of one type lie next to each other, so the nth is first + n. With first 3 and n 2,
  // layer 5 must exist and still have this type; the bounds are tested before the layer is read.
  if (first < 0 || !block || n < 0 || first + n >= set->totlayer ||
      set->layers[first + n].type != type) {
    return nullptr;
  }
  return static_cast<char *>(block) + set->layers[first + n].offset;
}

/* ---- Pool blocks ---- */

void CustomData_pool_create(CustomData *set, int chunk_size)
{
  // The pool's block size is fixed from totsize here, so the layers must be in place before the
  // call. A set that already has a pool keeps it.
  if (set->totlayer > 0 && set->totsize > 0 && !set->pool && chunk_size > 0) {
    set->pool =
        QVI_mempool_create(size_t(set->totsize), size_t(chunk_size), size_t(chunk_size), false);
  }
}

void CustomData_pool_block_from_arrays(const CustomData *source, CustomData *dest, int source_index,
                                       void **block)
{
  if (!*block) {
    pool_block_alloc(dest, block);
  }
  block_from_arrays(source, dest, source_index, *block);
}

void CustomData_pool_block_copy_named(const CustomData *source, CustomData *dest,
                                      const void *source_block, void **block)
{
  if (!*block) {
    pool_block_alloc(dest, block);
  }
  block_copy_named(source, dest, source_block, *block);
}

void CustomData_pool_block_set_defaults(CustomData *set, void **block)
{
  if (!*block) {
    pool_block_alloc(set, block);
  }
  block_set_defaults(set, *block);
}

void CustomData_pool_block_release(CustomData *set, void **block)
{
  if (!*block) {
    return;
  }
  // The free callbacks must run before the block returns to the pool, which may hand the same
  // memory out again. The set must be the one whose pool supplied the block.
  block_free_elements(set, *block);
  if (set->pool) {
    QVI_mempool_put(set->pool, *block);
  }
  *block = nullptr;
}

/* ---- Face and face-corner layers ---- */

void CustomData_add_loop_layers_from_faces(const CustomData *fdata, CustomData *pdata,
                                           CustomData *ldata)
{
  for (int i = 0; i < fdata->totlayer; i++) {
    const CustomDataLayer &layer = fdata->layers[i];
    if (layer.type == CDMTFace) {
      // One CDMTFace layer becomes two layers, one per polygon and one per corner, tied by the
      // shared name. Two CDMTFace layers and one CDMCol thus add two layers to pdata and three to
      // ldata. The count is 0, so no element values are carried over.
      CustomData_insert_layer(pdata, CDMTexPoly, CD_ZEROED, nullptr, 0, layer.name);
      CustomData_insert_layer(ldata, CDMLoopUV, CD_ZEROED, nullptr, 0, layer.name);
    } else if (layer.type == CDMCol) {
      CustomData_insert_layer(ldata, CDMloopCol, CD_ZEROED, nullptr, 0, layer.name);
    }
  }
}

void CustomData_add_face_layers_from_loops(CustomData *fdata, const CustomData *pdata,
                                           const CustomData *ldata, int count)
{
  // The face texture layers are derived from the CDMTexPoly layers alone; CDMLoopUV layers in
  // ldata add nothing. The new layers are zeroed with count elements, and converting the values is
  // left to the caller.
  for (int i = 0; i < pdata->totlayer; i++) {
    if (pdata->layers[i].type == CDMTexPoly) {
      CustomData_insert_layer(fdata, CDMTFace, CD_ZEROED, nullptr, count, pdata->layers[i].name);
    }
  }
  for (int i = 0; i < ldata->totlayer; i++) {
    if (ldata->layers[i].type == CDMloopCol) {
      CustomData_insert_layer(fdata, CDMCol, CD_ZEROED, nullptr, count, ldata->layers[i].name);
    }
  }
}
