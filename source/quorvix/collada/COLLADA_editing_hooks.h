/* What the COLLADA import needs of the armature and object editors, which sit above it: the
 * object editors fill these slots at start-up. */
#pragma once

struct EditBone;
struct ModifierData;
struct Object;
struct ReportList;
struct Scene;
struct bArmature;
struct bDeformGroup;

struct COLLADA_EditingHooks {
  /* Armature editing: builds ob's edit bones from its bones. */
  void (*editbones_make)(Object *ob);
  /* Armature editing: a new edit bone named name (made unique) with the bone defaults. */
  EditBone *(*editbone_add)(bArmature *arm, const char *name);
  /* Armature editing: the edit bones become the bones; zero-length ones are dropped. */
  void (*editbones_load)(Object *ob);
  void (*editbones_free)(bArmature *arm);
  /* Object editing: adds a modifier of type to ob. */
  ModifierData *(*modifier_create)(ReportList *reports, Scene *scene, Object *ob,
                                   const char *name, int type);
  /* Object editing: a new vertex group (name made unique). */
  bDeformGroup *(*vgroup_new_named)(Object *ob, const char *name);
  /* Object editing: assigns a vertex to the group with the weight (mode 1 replaces). */
  int (*vgroup_vertex_assign)(Object *ob, bDeformGroup *group, int vertex, float weight,
                              int mode);
};
extern COLLADA_EditingHooks COLLADA_editing_hooks;
