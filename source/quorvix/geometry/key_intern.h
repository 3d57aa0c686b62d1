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
