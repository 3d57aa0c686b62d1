/* Modifier types and stack queries: the table of 35 type records reached by a modifier's `type`,
 * the creation, copying and freeing of modifiers, the virtual modifiers that stand for skeletal
 * parents and shape keys, and the queries over an object's stack that the evaluator, the
 * interface, transform and the dependency graph use.
 *
 * The records and their entry points are the modifier types themselves; their module registers
 * each one (QKE_modifier_type_register). A slot without a record reads as an unknown type.
 *
 * Threads: main thread. The virtual modifiers are shared static records whose links are rewritten
 * by every QKE_object_modifiers_with_virtual call, so two stack evaluations must not overlap. */
#pragma once

#include "QKE_customdata.h"
#include "QKE_object_hooks.h"
#include "modifier_types.h"

struct DagForest;
struct DagNode;
struct DerivedMesh;
struct EditMesh;
struct ID;
struct LinkNode;
struct Object;
struct Scene;

/* Called for each data-block pointer a modifier holds, with its address. */
typedef void (*QKE_IDLinkFn)(void *user_data, Object *owner, ID **pointer);

/* ModifierTypeRecord.kind */
#define MODIFIER_KIND_NONE 0
#define MODIFIER_KIND_DEFORM_ONLY 1     /* changes vertex positions only */
#define MODIFIER_KIND_CONSTRUCTIVE 2    /* builds new geometry */
#define MODIFIER_KIND_NONCONSTRUCTIVE 3 /* gives a derived mesh through apply, no new geometry */

/* ModifierTypeRecord.flags */
#define MOD_TYPE_ACCEPTS_MESH 0x1
#define MOD_TYPE_ACCEPTS_POINTS 0x2   /* curves, surfaces, lattices */
#define MOD_TYPE_SUPPORTS_MAPPING 0x4 /* the result keeps original indices */
#define MOD_TYPE_SUPPORTS_EDITMODE 0x8
#define MOD_TYPE_ENABLE_IN_EDITMODE 0x10  /* new modifiers start with MOD_MODE_EDITMODE */
#define MOD_TYPE_NEEDS_ORIGINAL_DATA 0x20 /* must come before any modifier that builds a mesh */
#define MOD_TYPE_HAS_CACHE_MARK 0x40 /* Boolean, ParticleSystem, Cloth, Smoke; read by nobody */
#define MOD_TYPE_SINGLE 0x80         /* at most one per object */
#define MOD_TYPE_NO_USER_ADD 0x100

/* Which layers the caller needs is a CustomDataMask; the modifiers' needs are gathered per
 * modifier by QKE_modifiers_layer_masks. Every entry point may be null (and is by default). */
struct ModifierTypeRecord {
  char name[32];       /* type name, also the default modifier name */
  char structName[32]; /* settings structure, also the allocation tag of new modifiers */
  int structSize;      /* bytes of the settings structure, header included */
  int kind;            /* MODIFIER_KIND_* */
  int flags;           /* MOD_TYPE_* */

  void (*copySettings)(const ModifierData *source, ModifierData *target) = nullptr;
  /* Moves positions in place; never frees them. dm is null while the stack still works on the
   * object's own data. */
  void (*deformVerts)(ModifierData *md, Object *ob, DerivedMesh *dm, float (*positions)[3],
                      int count, int useRenderParams, int isFinalCalc) = nullptr;
  void (*deformVertsEdit)(ModifierData *md, Object *ob, EditMesh *em, DerivedMesh *dm,
                          float (*positions)[3], int count) = nullptr;
  /* Accumulates per-vertex 3x3 deformation matrices and moves positions. */
  void (*deformMatricesEdit)(ModifierData *md, Object *ob, EditMesh *em, DerivedMesh *dm,
                             float (*positions)[3], float (*matrices)[3][3], int count) = nullptr;
  /* Returns dm itself, a new derived mesh the caller owns, or null (keep dm). */
  DerivedMesh *(*apply)(ModifierData *md, Object *ob, DerivedMesh *dm, int useRenderParams,
                        int isFinalCalc) = nullptr;
  DerivedMesh *(*applyEdit)(ModifierData *md, Object *ob, EditMesh *em,
                            DerivedMesh *dm) = nullptr;
  void (*initSettings)(ModifierData *md) = nullptr;
  /* Layers this modifier needs on its input. */
  CustomDataMask (*requiredLayers)(Object *ob, ModifierData *md) = nullptr;
  void (*freeSettings)(ModifierData *md) = nullptr;
  /* Non-zero: the modifier cannot run (missing target and the like). */
  int (*isDisabled)(ModifierData *md, int useRenderParams) = nullptr;
  void (*addDependencies)(ModifierData *md, DagForest *forest, Scene *scene, Object *ob,
                          DagNode *obNode) = nullptr;
  int (*dependsOnTime)(ModifierData *md) = nullptr;
  void (*forEachObject)(ModifierData *md, Object *ob, QKE_ObjectLinkFn walk,
                        void *user_data) = nullptr;
  void (*forEachDataBlock)(ModifierData *md, Object *ob, QKE_IDLinkFn walk,
                           void *user_data) = nullptr;
};

/* Registry. */

/* Puts record (static storage that outlives every modifier of the type) into slot type, or
 * empties the slot for null. 0, leaving the table as it was, for a type outside 0..34, a record
 * with an empty name or a structSize below the header's size. */
int QKE_modifier_type_register(int type, const ModifierTypeRecord *record);
/* The record of a type, or null for a type outside 0..34 or an empty slot. */
const ModifierTypeRecord *QKE_modifier_typeinfo_get(int type);
/* Fills the core kernel's modifier slots (object creation, copying and freeing of modifiers,
 * dependency-graph relations, the object update's stack evaluation). Once at start-up. */
void QKE_modifiers_register_kernel_hooks(void);

/* Modifiers. */

/* A new modifier of type with its defaults, named after the type (not yet unique); the caller
 * owns it (QKE_modifier_destroy). Null for an unknown type or no memory. */
ModifierData *QKE_modifier_create(int type);
/* Frees what the settings own, the error text and md. Null: nothing. */
void QKE_modifier_destroy(ModifierData *md);
/* Makes md's name unique in list ("Subsurf", "Subsurf.001" ...). Null list or md: nothing. */
void QKE_modifier_make_name_unique(ListBase *list, ModifierData *md);
/* target takes source's mode, then the type's settings. Null: nothing. */
void QKE_modifier_copy_settings(const ModifierData *source, ModifierData *target);
ModifierData *QKE_modifier_find_of_type(Object *ob, int type);
ModifierData *QKE_modifier_find_by_name(Object *ob, const char *name);
/* Replaces md's error text with the formatted one (at most 2047 characters). */
void QKE_modifier_set_error(ModifierData *md, const char *format, ...)
    __attribute__((format(printf, 2, 3)));
/* Frees and clears the error text of every modifier of ob's list. */
void QKE_modifiers_clear_errors(Object *ob);
/* For an Armature modifier: frees and clears its stored previous positions. */
void QKE_modifier_free_temporary_data(ModifierData *md);

/* Tests on one modifier. Those taking a scene store it in md->scene. A modifier of an unknown
 * type fails every test. */

/* 1 when md may run for required_mode (MOD_MODE_REALTIME, MOD_MODE_RENDER, or
 * MOD_MODE_REALTIME | MOD_MODE_EDITMODE for edit mode). */
int QKE_modifier_is_enabled(Scene *scene, ModifierData *md, int required_mode);
/* Deform-only, or the type keeps original indices. */
int QKE_modifier_supports_mapping(const ModifierData *md);
/* Deform-only or non-constructive: may be applied as a shape key. */
int QKE_modifier_is_non_constructive(const ModifierData *md);
int QKE_modifier_depends_on_time(ModifierData *md);
int QKE_modifier_can_be_cage(Scene *scene, ModifierData *md);
/* Armature or ShapeKey. */
int QKE_modifier_is_correctable_deform(const ModifierData *md);

/* Queries over an object's stack. */

void QKE_modifiers_for_each_object(Object *ob, QKE_ObjectLinkFn walk, void *user_data);
/* forEachDataBlock of each modifier, or forEachObject for types that have only that. */
void QKE_modifiers_for_each_data_block(Object *ob, QKE_IDLinkFn walk, void *user_data);
/* One node per modifier from first on, in stack order, whose value word holds every layer that
 * modifier or any after it or the caller (final_mask) needs; the caller frees the chain with
 * QVI_linknode_free_all(chain, nullptr). Null for no modifiers. */
LinkNode *QKE_modifiers_layer_masks(Scene *scene, Object *ob, ModifierData *first,
                                    CustomDataMask final_mask, int required_mode);
/* The mask a node of that chain holds. */
CustomDataMask QKE_modifier_mask_of(const LinkNode *node);
/* The first modifier of ob's list behind the virtual modifiers that apply (shape key, armature,
 * curve or lattice parent). Valid only until the next call. */
ModifierData *QKE_object_modifiers_with_virtual(Object *ob);
/* The last position (every modifier counted) of a modifier on the edit cage before the first
 * enabled edit-mode modifier without mapping, or -1; *last_possible (may be null) gets the last
 * position that could be the cage, -1 for none. */
int QKE_modifiers_cage_index(Scene *scene, Object *ob, int *last_possible, int with_virtual);
/* Position of md in ob's list, -1 when absent (virtual modifiers are never in it). */
int QKE_modifier_index(Object *ob, ModifierData *md);
/* 1 when the first Softbody (Cloth) modifier of ob is enabled for the viewport or render. */
int QKE_object_softbody_enabled(Object *ob);
int QKE_object_cloth_enabled(Object *ob);
/* Over the list with virtual modifiers: the object of the first Armature modifier whose object
 * is selected, else of the last Armature modifier; null without one. */
Object *QKE_modifier_selected_armature_object(Object *ob);
/* 1 when an Armature modifier (virtual ones included) deforms by an object whose data is arm. */
int QKE_object_uses_armature(Object *ob, ID *arm);
/* 1 when the list with virtual modifiers holds an Armature or ShapeKey modifier (in edit mode
 * only those enabled in edit mode). */
int QKE_object_has_correctable_deform(Scene *scene, Object *ob);
