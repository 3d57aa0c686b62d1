/* Material data blocks (code "MA") and material slots.
 *
 * A slot exists twice: on the object (mat, matbits, totcol, actcol) and on the object's data (a
 * mesh, curve, surface, text or metaball keeps its own mat array and short totcol). The link
 * bit of an object slot (matbits 1) says the slot uses the object's material, else the data's.
 * Slot numbers given to and returned by these functions are 1-based; at most MAXMAT slots.
 * The data's arrays are reached through QKE_material_data_type (QKE_material_hooks.h).
 *
 * Functions without a Main use the current main database (QKE_globals.main). Main thread only;
 * the default material and the copy buffer are process-wide. */
#pragma once

#include "material_types.h"

struct Group;
struct Main;
struct Object;

/* The material used where a face has no material; outside any main database. Initialised by
 * QKE_material_init_default; renderers and the viewport read and prepare it. */
extern Material QKE_material_default;

/* Creation, copy, free and make-local. */

/* Writes the defaults into ma (fields without a default keep their value). Null: nothing. */
void QKE_material_init(Material *ma);
/* QKE_material_init on QKE_material_default; called at start-up. */
void QKE_material_init_default(void);
/* A new material in the current main database with one user, named name (made unique; null or
 * empty: "Untitled") and the defaults. Null without a main database or on no memory. */
Material *QKE_material_add(const char *name);
/* A full copy in the current main database with one user: its own texture slots (users added to
 * their textures), ramps, preview and node tree, a user added to its light group and no GPU
 * materials. Null for null or on no memory. */
Material *QKE_material_copy(Material *ma);
/* Frees what the material owns and drops the users it holds (slot textures), its animation data,
 * preview, icon, node tree and GPU materials; not the record. Null: nothing. */
void QKE_material_free(Material *ma);
/* Makes a library material local, or gives its local users a local copy when library blocks
 * use it too. Local materials and null: nothing. */
void QKE_material_make_local(Material *ma);
/* The material of the active material node of ma's node tree when use_nodes is set and the node
 * library is there, else null. */
Material *QKE_material_active_node_material(Material *ma);
/* Renames ma after its colour from a table of 125 names ("Red", "White" ...), made unique among
 * the current main database's materials. Null: nothing. */
void QKE_material_name_by_colour(Material *ma);

/* Slots. */

/* The address of the data's mat array, or null for objects without data slots (types other than
 * mesh, curve, surface, text, metaball, or without data, or before the geometry kernel). */
Material ***QKE_object_data_material_array(Object *ob);
/* The address of the data's totcol, or null as above. */
short *QKE_object_data_material_count(Object *ob);
/* The material of slot (clamped to 1..totcol) as the object sees it, or null (no slots, a null
 * object, an empty slot). Reading a data slot lowers ob->totcol to the data's count when that is
 * smaller. */
Material *QKE_object_material_get(Object *ob, int slot);
/* After data's slot count changed: every object of the current main database using data gets
 * that many slots (arrays grown, or freed at 0) and an active slot within them. Data other than
 * meshes, curves and metaballs: nothing. */
void QKE_object_material_slots_sync(ID *data);
/* Puts ma (may be null) into slot (raised to 1; above MAXMAT ignored), growing the object's and
 * the data's arrays to slot entries when needed, into the object's or the data's array by the
 * slot's link bit; users move from the old material to the new one. Objects without data slots:
 * nothing. */
void QKE_object_material_assign(Object *ob, Material *ma, int slot);
/* Appends a slot holding the active slot's material and makes it active: 1, or 0 for null, an
 * object with MAXMAT slots already or one without data slots. */
int QKE_object_material_slot_add(Object *ob);
/* Removes the active slot from the data and from every object using it (element indices of the
 * data move down): 1, or 0 for null, an object without slots or without data slots. */
int QKE_object_material_slot_remove(Object *ob);
/* Replaces all slots by count slots holding materials[0 .. count-1]; the active slot stays where
 * it was when it still exists, else becomes the last. */
void QKE_object_material_assign_array(Object *ob, Material **materials, int count);

/* The material editor's copy buffer; it owns its own ramps, texture slots and node tree. */

/* Zero-fills the buffer and marks it empty; called at start-up. */
void QKE_material_copybuf_clear(void);
/* Frees what the buffer owns and marks it empty. */
void QKE_material_copybuf_free(void);
/* Copies ma's settings into the buffer (freeing what it held). Null: nothing. */
void QKE_material_copybuf_copy(const Material *ma);
/* Replaces ma's settings by the buffer's, with its own copies of the ramps, slots (users added)
 * and node tree; ma keeps its name, users, animation data and preview. Nothing when the buffer
 * is empty or ma is null. Slot textures, slot objects and the light group that are no longer in
 * the current main database are left out. */
void QKE_material_copybuf_paste(Material *ma);

/* Every material of main whose light group is group loses it (null main: nothing). */
void QKE_materials_clear_group(Main *main, Group *group);

/* Installs the material free, copy, make-local and node test in the per-type dispatch, and
 * initialises the default material and the copy buffer; call once at start-up. */
void QKE_material_idtype_init(void);
