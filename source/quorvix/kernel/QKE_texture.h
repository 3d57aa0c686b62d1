/* Texture data blocks (code "TE"): creation with every default, copy, free and make-local; the
 * records a texture owns (texture mappings, environment maps, point-density and voxel-data
 * settings); and the texture slots of lamps, materials, worlds and objects. Colour bands are in
 * QKE_colorband.h, plug-in loading in QKE_texture_plugin.h, worlds in QKE_world.h.
 *
 * Blocks are created in the current main database (QKE_globals.main). Main thread only. Node
 * trees, texture evaluation and the node lookups of materials go through QKE_texture_hooks.h. */
#pragma once

#include "texture_types.h"

struct Lamp;
struct Material;
struct Object;
struct World;
struct bNode;

/* Textures. */

/* A new texture (one user, unique name from name) with the defaults; null without a current
 * main database or on no memory. */
Tex *QKE_texture_add(const char *name);
/* Writes the defaults into tex and the records it owns (environment map, point density, voxel
 * data, plug-in variables); other fields keep their value. Null: nothing. */
void QKE_texture_reset_defaults(Tex *tex);
/* A full copy with one user and its own colour band, plug-in record (opened again), environment
 * map (not rendered), point-density and voxel-data records, preview and node tree; an image
 * texture adds a user to its image. Null for null or on no memory. */
Tex *QKE_texture_duplicate(Tex *tex);
/* Frees what the texture owns and drops the users it holds (its image, its environment map's
 * image), its animation data, preview and icon; not the record. Null: nothing. */
void QKE_texture_release_contents(Tex *tex);
/* Makes a library texture local, or gives its local users (material, lamp, world and brush
 * slots) a local copy when library blocks use it too. Local textures and null: nothing. */
void QKE_texture_localize(Tex *tex);

/* Texture mappings. */

/* A zeroed mapping ("Tex map") with size and max (1, 1, 1) and mat identity; null on no memory.
 * Free it with MEM_free_block. */
TexMapping *QKE_texmapping_create(void);
/* mat = scale by size, then the XYZ rotation rot (degrees), then the move to loc. */
void QKE_texmapping_update_matrix(TexMapping *map);

/* Environment maps, point density, voxel data: each record is freed by its texture. */

/* A zeroed map ("envmap") with its defaults; null on no memory. */
EnvMap *QKE_envmap_create(void);
/* Releases the six rendered cube faces and marks the map not rendered (ok 0). Null: nothing. */
void QKE_envmap_free_images(EnvMap *env);
/* A zeroed record ("pointdensity") with its defaults and a colour band of range type 1; null on
 * no memory. */
PointDensity *QKE_pointdensity_create(void);
/* Frees the point tree, the point data, the colour band and the record. Null: nothing. */
void QKE_pointdensity_release(PointDensity *pd);
/* A zeroed record ("voxeldata") with its defaults; null on no memory. */
VoxelData *QKE_voxeldata_create(void);

/* Texture slots. Owners keep 18 slot pointers (MAX_MTEX) and an active index. */

/* A zeroed slot ("add_mtex") with the slot defaults; null on no memory. The owner frees it. */
MTex *add_mtex(void);
/* Writes the slot defaults (no texture, no object). Null: nothing. */
void QKE_mtex_reset_defaults(MTex *mtex);
/* For a lamp, material or world: *slots_out = its 18 slots and, when active_out is given, its
 * active index; returns 1. Any other block (or null): *slots_out null, *active_out 0, returns 0. */
int QKE_id_texture_slots_get(ID *id, MTex ***slots_out, short *active_out);
/* Clamps index to 0..17 and stores it as the active slot of a lamp, material or world (other
 * blocks unchanged); returns the clamped index. */
int QKE_id_active_slot_set(ID *id, int index);

/* The texture of the active slot, or null (null owner, empty slot). */
Tex *QKE_lamp_active_slot_texture(Lamp *lamp);
Tex *QKE_world_active_slot_texture(World *world);
/* With nodes, the texture of the active texture node, else of the active slot of the active node
 * material (null without one); without nodes the active slot's texture. */
Tex *QKE_material_active_slot_texture(Material *ma);
/* The node of ma's node tree active for textures, when ma uses nodes; else null. */
bNode *QKE_material_texture_node_get(Material *ma);
/* A lamp object's lamp texture; else the active texture of the object's active material. */
Tex *QKE_object_active_slot_texture(Object *ob);

/* Put tex (may be null) into the owner's active slot: the old texture loses a user, a new one
 * gains one; an empty slot is created for a texture (lamps GLOBAL, worlds VIEW coordinates), a
 * slot set to null is freed. A material with an active texture node changes that node's
 * texture instead; one with an active node material sets that material's slot. Null owner:
 * nothing. */
void QKE_lamp_active_slot_texture_set(Lamp *lamp, Tex *tex);
void QKE_world_active_slot_texture_set(World *world, Tex *tex);
void QKE_material_active_slot_texture_set(Material *ma, Tex *tex);

/* Installs the texture and world free, copy and make-local in the per-type dispatch and the
 * texture calls of the object and image modules; call once at start-up. */
void QKE_texture_idtype_init(void);
