/* World data blocks (code "WO"): creation with every default, copy, free and make-local. Their
 * texture slots are reached through QKE_texture.h.
 *
 * Blocks are created in the current main database (QKE_globals.main). Main thread only. The
 * world type is installed by QKE_texture_idtype_init. */
#pragma once

#include "world_types.h"

/* A new world (one user, unique name from name) with the defaults: 0.25 grey horizon, 0.1 grey
 * zenith, ambient-occlusion and star settings. Null without a current main database or on no
 * memory. */
World *QKE_world_create(const char *name);
/* A copy with one user, its own slot records (users added to their textures) and preview. Null
 * for null or on no memory. */
World *QKE_world_duplicate(World *world);
/* Frees the slot records (their textures lose the users), preview, animation data and icon; not
 * the record. Null: nothing. */
void QKE_world_release_contents(World *world);
/* Makes a library world local, or gives its local scenes a local copy when library scenes use
 * it too. Local worlds and null: nothing. */
void QKE_world_localize(World *world);
