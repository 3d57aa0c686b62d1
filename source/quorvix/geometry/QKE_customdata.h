/* Custom-data layer sets: typed, named per-element layers of meshes, edit meshes, derived meshes
 * and the legacy editing structure, in array form (one array per layer) or block form (one
 * block per element holding every layer at its offset), their copying, interpolation and
 * release through the layer-type callbacks, and layers whose data lives in an external file.
 *
 * count is the element count of a set's layer arrays. Indices are absolute layer indices; -1 and
 * null report absence. A type outside 0..23 has no row: it has no size and no callbacks, and no
 * operation creates a layer of it. A set belongs to one thread; nothing here locks. */
#pragma once

#include "customdata_types.h"

#include <cstdint>

struct ID;

/* Layer kinds; a set stores them in CustomDataLayer.type. */
enum CustomDataKind {
  CDMVert = 0,
  CDMSticky = 1,
  CDMDeformVert = 2,
  CDMEdge = 3,
  CDMFace = 4,
  CDMTFace = 5,
  CDMCol = 6,
  CDOrigIndex = 7,
  CDNormal = 8,
  CDFlags = 9,
  CDMFloatProperty = 10,
  CDMIntProperty = 11,
  CDMStringProperty = 12,
  CDOrigSpace = 13,
  CDOrco = 14,
  CDMTexPoly = 15,
  CDMLoopUV = 16,
  CDMloopCol = 17,
  CDTangent = 18,
  CDMDisps = 19,
  CDWeightMCol = 20,
  CDIDMCol = 21,
  CDTexturedMCol = 22,
  CDClothOrco = 23,
};

#define CD_NUMTYPES 24

/* A set of layer kinds: bit (1 << kind). */
typedef uint32_t CustomDataMask;

#define CD_MASK_OF(kind) (CustomDataMask(1) << (kind))
/* What a mesh data block stores and writes: kinds 0-6, 10-12, 19. */
#define CD_MASK_MESH CustomDataMask(0x81c7f)
/* What an edit mesh carries: kinds 1, 2, 5, 6, 10-12, 19. */
#define CD_MASK_EDITMESH CustomDataMask(0x81c66)
/* What a derived mesh carries beside its element arrays: kinds 1, 2, 5, 6, 7, 10-14, 18, 20, 23. */
#define CD_MASK_DERIVEDMESH CustomDataMask(0x947ce6)
/* What the legacy editing structure carries per element: kinds 1, 2, 10-12. */
#define CD_MASK_QMESH CustomDataMask(0x1c06)
/* The face-corner kinds 5, 6, 15, 16, 17. */
#define CD_MASK_FACECORNERS CustomDataMask(0x38060)

/* Allocation modes of every operation that creates a layer. */
enum CustomDataAllocMode {
  CD_ASSIGN = 0,    /* the layer takes the caller's array as its own */
  CD_ZEROED = 1,    /* a new zeroed array */
  CD_DEFAULT = 2,   /* a new array filled by the type's set-default callback */
  CD_REFERENCE = 3, /* the layer points to the caller's array (CD_FLAG_NOFREE) */
  CD_DUPLICATE = 4, /* a new array copied from the caller's through the type's copy callback */
};

/* Sets and layers. */

/* Clears dest to zero (whatever it held is not released), gives it a copy of source's external
 * record, then merges the layers of mask. */
void CustomData_copy_set(const CustomData *source, CustomData *dest, CustomDataMask mask, int mode,
                         int count);
/* Adds to dest the layers of source selected by mask that dest lacks: with k layers of a type in
 * dest, the first k source layers of it are skipped. No-copy layers are never merged. */
void CustomData_merge_layers(const CustomData *source, CustomData *dest, CustomDataMask mask,
                             int mode, int count);
/* Releases every layer's contents, the layer array, the block pool and the external record, and
 * clears the set to zero. Blocks still taken from the pool die with it. */
void CustomData_release_set(CustomData *set, int count);
/* CustomData_insert_layer under the type's default name; the new (or existing single) layer's
 * array, or null. */
void *CustomData_add_layer_of_type(CustomData *set, int type, int mode, void *data, int count);
/* Inserts a layer behind the layers of its type and returns it; name (null: empty) is cut to 31
 * characters and made unique. A single-layer type already present returns that layer and leaves
 * data with the caller. Null for a type without a row, a negative count or no memory (the set
 * is then unchanged and data stays the caller's). The pointer is valid until the next change to
 * the layer array. */
CustomDataLayer *CustomData_insert_layer(CustomData *set, int type, int mode, void *data, int count,
                                         const char *name);
/* Removes layer index (releasing its array unless no-free); 1, or 0 for an index outside the
 * set. type is the layer's type, used to repair the active offsets of its remaining layers. */
int CustomData_remove_layer_at(CustomData *set, int type, int count, int index);
/* Removes the active layer of type; 0 when the type has no layer. */
int CustomData_remove_active_layer(CustomData *set, int type, int count);
void CustomData_remove_all_of_type(CustomData *set, int type, int count);
/* Removes every temporary layer (flag bits 1 and 4), releasing owned arrays. */
void CustomData_drop_temporary_layers(CustomData *set, int count);
/* Marks every layer whose type is not in mask no-copy. */
void CustomData_limit_copy_to_mask(CustomData *set, CustomDataMask mask);
void CustomData_set_layer_flag_bits(CustomData *set, int type, int bits);
/* A referenced (no-free) active or named layer gets its own byte copy of its guarded array and
 * becomes owning. Only for kinds whose elements own no arrays (vertices, UV faces). The layer's
 * data, or null without such a layer. */
void *CustomData_own_active_layer(CustomData *set, int type);
void *CustomData_own_named_layer(CustomData *set, int type, const char *name);

/* Queries. The active, render, clone and mask lookups always land on a layer of the type: an
 * offset outside the type's layers (from a file or an old removal) is clamped to them. */

int CustomData_index_of_first_layer(const CustomData *set, int type);
int CustomData_index_of_named_layer(const CustomData *set, int type, const char *name);
int CustomData_index_of_active_layer(const CustomData *set, int type);
int CustomData_index_of_render_layer(const CustomData *set, int type);
int CustomData_index_of_clone_layer(const CustomData *set, int type);
int CustomData_index_of_mask_layer(const CustomData *set, int type);
/* The offset from the type's first layer, or -1 without a layer of the type. */
int CustomData_active_offset(const CustomData *set, int type);
int CustomData_clone_offset(const CustomData *set, int type);
int CustomData_mask_offset(const CustomData *set, int type);
int CustomData_has_layer_type(const CustomData *set, int type);
int CustomData_count_layers_of_type(const CustomData *set, int type);
void *CustomData_active_layer_data(const CustomData *set, int type);
/* The data of the n-th layer of type; null when n is negative or not below the type's count. */
void *CustomData_nth_layer_data(const CustomData *set, int type, int n);
void *CustomData_named_layer_data(const CustomData *set, int type, const char *name);
/* Element n of the active layer of type (data + n * size), or null. n is not checked. */
void *CustomData_active_element(const CustomData *set, int n, int type);
/* Copies one element from source into element n of the active layer of type. */
void CustomData_set_active_element(CustomData *set, int n, int type, const void *source);
/* Points the active layer of type at data without releasing its old array; data, or null
 * without a layer of the type. */
void *CustomData_replace_active_layer_data(CustomData *set, int type, void *data);

/* Active settings. The offset forms write n into every layer of the type; the index forms take
 * an absolute layer index n and store n - i in layer i. */

void CustomData_set_active_offset(CustomData *set, int type, int n);
void CustomData_set_render_offset(CustomData *set, int type, int n);
void CustomData_set_clone_offset(CustomData *set, int type, int n);
void CustomData_set_mask_offset(CustomData *set, int type, int n);
void CustomData_set_active_index(CustomData *set, int type, int n);
void CustomData_set_render_index(CustomData *set, int type, int n);
void CustomData_set_clone_index(CustomData *set, int type, int n);
void CustomData_set_mask_index(CustomData *set, int type, int n);

/* Elements in array form. The k-th layer of a type in source pairs with the k-th layer of it in
 * dest; unpaired layers are left alone. Indices are not checked against the arrays. */

void CustomData_copy_elements(const CustomData *source, CustomData *dest, int source_index,
                              int dest_index, int count);
/* Runs the free callbacks of owned layers over count elements from index. */
void CustomData_release_elements(CustomData *set, int index, int count);
/* Interpolates element dest_index of every layer with an interpolate callback from the count
 * source elements source_indices; weights (null: all 1) and sub_weights (null: none) as the
 * layer-type callbacks take them. dest_index may be one of the sources. */
void CustomData_interp(const CustomData *source, CustomData *dest, const int *source_indices,
                       const float *weights, const float *sub_weights, int count, int dest_index);
/* Reorders the corners of element index of every layer with a swap callback: new corner j comes
 * from old corner corner_indices[j]. corners (3 or 4) is the face's corner count; displacement
 * layers are left alone for other values. */
void CustomData_swap_corners(CustomData *set, int index, const int *corner_indices, int corners);

/* Elements in block form: a block is set->totsize bytes, every layer at its offset. A block
 * variable that holds null receives a new zeroed block ("CustomData EM block"), or stays null
 * when totsize is 0. */

void CustomData_block_from_arrays(const CustomData *source, CustomData *dest, int source_index,
                                  void **block);
void CustomData_block_to_arrays(const CustomData *source, CustomData *dest, const void *block,
                                int dest_index);
/* Copies the layers whose type and name both match, in pairing order. */
void CustomData_block_copy_named(const CustomData *source, CustomData *dest,
                                 const void *source_block, void **block);
void CustomData_block_interp(const CustomData *set, void **source_blocks, const float *weights,
                             const float *sub_weights, int count, void *dest_block);
void CustomData_block_set_defaults(CustomData *set, void **block);
/* Runs the free callbacks over the block, releases it and nulls the variable; null: nothing. */
void CustomData_block_release(CustomData *set, void **block);
/* Runs the free callbacks over the block and keeps it: a block inside a caller's larger one. */
void CustomData_block_free_elements(const CustomData *set, void *block);
/* The active or n-th layer's element inside block, or null without such a layer. */
void *CustomData_block_active_element(const CustomData *set, void *block, int type);
void *CustomData_block_nth_element(const CustomData *set, void *block, int type, int n);

/* Pool twins of the block functions: new blocks are zeroed elements of the set's pool. */

/* Creates the pool (chunk_size blocks per chunk) when the set has layers and no pool yet. */
void CustomData_pool_create(CustomData *set, int chunk_size);
void CustomData_pool_block_from_arrays(const CustomData *source, CustomData *dest, int source_index,
                                       void **block);
void CustomData_pool_block_copy_named(const CustomData *source, CustomData *dest,
                                      const void *source_block, void **block);
void CustomData_pool_block_set_defaults(CustomData *set, void **block);
void CustomData_pool_block_release(CustomData *set, void **block);

/* Offsets, types and names. */

void CustomData_recompute_block_offsets(CustomData *set);
/* Bytes per element; 0 for a type without a row. */
int CustomData_type_size(int type);
/* The schema struct name of the type's elements and their count per element: "" and 0 for the
 * run-time-only kinds (never written), null and 0 for a type without a row. */
void CustomData_type_file_info(int type, const char **struct_name, int *struct_count);
/* The allocation name of the type's arrays ("CDMVert" ...); null for a type without a row. */
const char *CustomData_type_name(int type);
/* 1 for the float, integer and string property kinds. */
int CustomData_is_property_type(int type);
/* Gives layer index the type's default name when empty, and a ".%03d" suffix on a clash. */
void CustomData_make_layer_name_unique(CustomData *set, int index);
/* Reader check of one loaded layer: 1 keeps it; 0 takes it out of the array (unknown type or a
 * second layer of a single-layer type; its array is not released) or rejects an index outside
 * the set. Counts beyond the guarded layer array are cut to it first. */
int CustomData_check_loaded_layer(CustomData *set, int index);
/* Reader check of a whole loaded set after its layers and arrays are relinked: cuts totlayer and
 * maxlayer to the guarded layer array, pads layer arrays shorter than count elements with zeroed
 * elements, recomputes the block offsets and clamps the active offsets into the layers of their
 * type. 1 when nothing needed correcting, else 0. */
int CustomData_check_loaded_set(CustomData *set, int count);

/* Face and face-corner layers of the legacy editing structure. */

/* For each UV-face layer of fdata a texture-polygon layer in pdata and a loop-UV layer in ldata;
 * for each face-colour layer a loop-colour layer in ldata; same names, zeroed, 0 elements. */
void CustomData_add_loop_layers_from_faces(const CustomData *fdata, CustomData *pdata,
                                           CustomData *ldata);
/* The reverse: UV-face and face-colour layers of count zeroed elements in fdata. */
void CustomData_add_face_layers_from_loops(CustomData *fdata, const CustomData *pdata,
                                           const CustomData *ldata, int count);

/* External layers. id is the data block that owns the set: a "//" file name resolves against
 * its library's file, or the current document when it is local (or null). Messages go to the
 * error stream. */

/* Marks the active layer of type external and in memory, creating the external record. */
void CustomData_external_attach(CustomData *set, ID *id, int type, int count, const char *filename);
/* Loads the active layer of type if needed and clears its external flag. */
void CustomData_external_detach(CustomData *set, ID *id, int type, int count);
/* Nonzero when the active layer of type is external. */
int CustomData_external_is_set(const CustomData *set, int type);
/* Reads the external layers of mask that are not in memory. */
void CustomData_external_load(CustomData *set, ID *id, CustomDataMask mask, int count);
/* Writes every external layer to the set's file (replacing it only when it is a layer file or
 * absent); with release set, their elements are freed afterwards and reloaded on demand. */
void CustomData_external_save(CustomData *set, ID *id, CustomDataMask mask, int count, int release);
