/* Who still points at a data block: the blocks of a main database linking it where a user count
 * stands for the link (objects' data, materials and particle settings and actions; the material
 * slots of object data; the texture slots of materials, lamps, worlds and brushes; the images
 * of textures; the worlds of scenes; node trees' data blocks; the actions of animation data;
 * the fonts of curves; the objects linked into scenes). Main thread only. */
#pragma once

#include "id_types.h"

struct Main;

/* Calls fn (may be null) once for each block of main other than id that links id, in the
 * processing order of the main's lists; returns how many there are. Null main or id: 0. */
int QKE_id_users_find(Main *main, const ID *id, void (*fn)(ID *user, void *data), void *data);
