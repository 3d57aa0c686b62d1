/* Objects: adding one of a type with its default data, copying, freeing, clearing every
 * reference to an object, making library objects local, proxies of library objects, the
 * library tests and linking modifiers from one object to another.
 *
 * Objects live in the current main database (QKE_globals.main). Work that belongs to other
 * subsystems goes through QKE_object_hooks (QKE_object_hooks.h). Main thread only. */
#pragma once

#include "object_types.h"

struct ParticleSystem;
struct Base;
struct Scene;
struct SoftBody;

/* Installs the object, lamp and camera free, copy and make-local in the per-type dispatch and
 * the object unlinking of the generic free; call once at start-up. */
void QKE_object_idtype_init(void);

/* Creating. */

/* The default object name of a type ("Mesh", "Font" ...); "Empty" after a console message for
 * an unknown type. Never null. */
const char *get_obdata_defname(int type);
/* A new data block of the type with one user ("Lamp", "Text" ...), made through the owning
 * subsystem; null for EMPTY and WAVE, when that subsystem is not there, on failure, and after a
 * console message for an unknown type. */
void *add_obdata_from_type(int type);
/* A new object with the defaults of its type and one user in the current main database; no
 * data, no base. Null without a current main database or on no memory. */
Object *QKE_object_create_bare(int type, const char *name);
/* A new object of type with its default name and data on the scene's layers, in a new base
 * made the selected, active one, tagged OB_RECALC_ALL. Null when the object cannot be made;
 * null scene: no layers and no base. */
Object *QKE_object_add_of_type(Scene *scene, int type);
/* QKE_object_add_of_type for one of many objects added in a row (a file read). *last is the
 * base the previous call of the row selected (null to start the row) and receives the new one.
 * While *last is still the scene's active base only it is deselected, not every base of the
 * scene, so that adding n objects walks the scene once instead of n times; the caller changes
 * no selection during the row. */
Object *QKE_object_add_of_type_in_row(Scene *scene, int type, Base **last);
/* Zeroes the whole record in place, then size (1, 1, 1) and XYZ Euler rotation; for work
 * objects that never enter a main database. Null: nothing. */
void QKE_object_reset_work_record(Object *ob);
/* Puts back a record saved before the object was evaluated at another time. Settings that are
 * made when first read (force field and collision, a game soft body), made meanwhile by a
 * driver's or curve's path, stay the object's: the saved record has none of them. */
void QKE_object_record_restore(Object *ob, const Object *saved);

/* Copying. */

/* A copy in the current main database sharing the data, materials, pose library, dupli group
 * and grease pencil (one user more each), with its own material array, box, modifiers, bricks,
 * pose, vertex groups, constraints, force field, soft bodies and particle systems. Null for
 * null or on failure. */
Object *QKE_object_duplicate(Object *ob);
/* Empties target's particle-system list without freeing it and fills it with copies of
 * source's; target's particle-system modifiers are pointed at the copies. */
void QKE_object_append_particle_system_copies(Object *target, Object *source);
/* Gives target its own copy of source's pose (target's pose pointer is dropped, not freed),
 * with the channel marks cleared and the channel constraints that aimed at source aimed at
 * target. Nothing without a source pose. */
void QKE_object_take_pose_copy(Object *target, Object *source);
/* The physics kernel's copy of a soft body; null for null or without that kernel. */
SoftBody *QKE_softbody_duplicate(const SoftBody *sb);
/* The physics kernel's copy of a particle system; null for null or without that kernel. */
ParticleSystem *QKE_particlesystem_duplicate(const ParticleSystem *psys);

/* Freeing and unlinking. */

/* Frees everything the object owns and drops the users it holds; the record stays. Null: no-op.
 */
void QKE_object_release_contents(Object *ob);
/* Releases the derived meshes and frees the display lists. */
void QKE_object_release_evaluated_geometry(Object *ob);
/* Frees every modifier, then the particle systems and the soft body. */
void QKE_object_release_modifiers(Object *ob);
/* Unlinks and frees every particle system. */
void QKE_object_release_particle_systems(Object *ob);
/* Frees the sculpt session and clears it; nothing without object or session. */
void QKE_object_release_sculpt_session(Object *ob);
/* Clears every reference to ob in the current main database, tagging what referred to it
 * (recalc bits). scene may be null. Null ob: nothing. */
void QKE_object_clear_references(Scene *scene, Object *ob);
/* 1 when pointer is an object of the current main database's object list, else 0 (also for
 * null). Never dereferences pointer. */
int QKE_object_is_in_main(const void *pointer);

/* Library data and proxies. */

/* Makes a library object local, or gives its local scenes a local copy when library scenes use
 * it too; then its data, dupli group, materials and particle settings become extern. Local or
 * null objects: nothing. */
void QKE_object_localize(Object *ob);
/* 1 when ob is set, is not a proxy and comes from a library. */
int QKE_object_is_linked_non_proxy(const Object *ob);
/* 1 when ob comes from a library (a proxy only when its data does), or its data does; else 0. */
int QKE_object_is_library_data(const Object *ob);
/* Makes the local ob a proxy of the library object target, placed by gob (may be null) or by
 * target. A library ob or a local target: "cannot make proxy" on the console, nothing changes. */
void QKE_object_become_proxy(Object *ob, Object *target, Object *gob);
/* Gives ob copies of target's drivers, re-aimed at ob. */
void QKE_object_proxy_take_drivers(Object *ob, Object *target);

/* Modifiers. */

/* Frees ob's modifiers, particle systems and soft body, then gives ob copies of from's
 * modifiers (except hook, soft-body, particle-instance and collision ones), particle systems
 * and soft body. */
void QKE_object_replace_modifiers_from(Object *ob, Object *from);
