/* Shared by the shape-key files of this module. */
#pragma once

#include "QKE_key.h"

/* The element size a key of owner code must have: 12 (ME, LT), 16 (CU), 0 for other codes. */
int key_elemsize_for_code(short code);
/* The block mixes start from: refkey, or the first block when the key has none. */
KeyBlock *key_reference_block(Key *key);
/* The elements of kb that data (kb->data or an edit-mode copy) really holds: totelem, cut to the
 * guarded block's length; 0 without data. */
int key_block_usable_count(const Key *key, const KeyBlock *kb, const char *data);

/* The mesh as shape keys read it (with the mesh's registration): the vertex array and its
 * count; the deform-weight array (or null); the vertex count of the edit mesh, -1 outside edit
 * mode; the positions and custom-data blocks of the first count edit vertices in vertex order
 * (either output may be null), returning how many were written; the edit vertex layer set. */
MVert *mesh_key_vertices(ID *mesh, int *r_count);
MDeformVert *mesh_key_deform_vertices(ID *mesh);
int mesh_key_edit_vertex_count(ID *mesh);
int mesh_key_edit_vertices(ID *mesh, float (*r_positions)[3], void **r_blocks, int count);
CustomData *mesh_key_edit_vertex_data(ID *mesh);
