/* Groups (code "GR"): data blocks that list objects. Membership with the object's and base's
 * group mark (OB_FROMGROUP / BA_FROMGROUP), the groups of an object, unlinking a group from
 * everything that refers to it, and evaluating a group's objects for an instancing parent whose
 * time is offset or that carries legacy NLA strips.
 *
 * Functions without a Main use the current main database (QKE_globals.main). Main thread only:
 * the NLA replacement keeps one process-wide saved state. */
#pragma once

#include "group_types.h"

struct ListBase;
struct Main;
struct Object;
struct ParticleSystem;
struct Scene;
struct Base;
struct bAction;
struct bActionStrip;

/* A call into the physics kernel, filled once at start-up; while it is empty particle settings
 * keep their groups. */
struct QKE_GroupHooks {
  /* Physics kernel: the settings' dup_group and eff_group that are group become null. */
  void (*particle_settings_clear_group)(ParticleSystem *psys, Group *group);
  /* Physics kernel: the effector and collision groups of the object's soft body, cloth and
   * smoke that are group become null. */
  void (*simulations_clear_group)(Object *ob, Group *group);
};

extern QKE_GroupHooks QKE_group_hooks;

/* Installs the group free and copy in the per-type dispatch; call once at start-up. */
void QKE_group_init(void);

/* A new group with one user and layer 0xFFFFF in the current main database; null without one
 * or on no memory. */
Group *QKE_group_add(const char *name);
/* A byte copy with its own list of group-object records (same objects) and its own ID
 * properties; in no main database list, same name. The caller frees it: QKE_group_free, its ID
 * properties (IDP_free_property), then the record. Null for null or on no memory. */
Group *QKE_group_copy(const Group *group);
/* Frees the group-object records (not the objects); the record stays. Null: nothing. */
void QKE_group_free(Group *group);

/* Removes ob from every group of the current main database. */
void QKE_groups_remove_object(Object *ob);
/* 1 when a record for ob was appended; 0 for null group or ob, an object already listed, or no
 * memory. */
int group_add_object(Group *group, Object *ob);
/* group_add_object, then the group mark on ob and on base (null: scene's base of ob, when a
 * scene is given), unless ob already had it. 1 when added, else 0. */
int QKE_group_add_object(Group *group, Object *ob, Scene *scene, Base *base);
/* Removes every record for ob; 1 when there was one, else 0. */
int group_remove_object(Group *group, Object *ob);
/* group_remove_object; when something was removed and ob belongs to no group any more, clears
 * the mark on ob and on base (found as above). 1 when removed, else 0. */
int QKE_group_remove_object(Group *group, Object *ob, Scene *scene, Base *base);
/* 1 when group lists ob; 0 also for null. */
int QKE_group_contains_object(const Object *ob, const Group *group);
/* The first group after `after` (null: from the first) of the current main database listing ob,
 * or null; null for null ob. */
Group *QKE_group_find_with_object(const Object *ob, Group *after);

/* Every listed object's recalc becomes its record's saved recalc. Null: nothing. */
void QKE_group_tag_recalc(Group *group);
/* 1 when parent has a time offset or legacy NLA strips, or a listed object has a proxy. */
int QKE_group_is_animated(Object *parent, Group *group);
/* Updates the group's tagged objects for the instancing parent: at the scene frame, or, for an
 * offset parent or one with NLA strips, at the frame moved by the rounded offset with the
 * parent's strips for each object standing in for its own. Null argument: nothing. */
void QKE_group_evaluate_for_parent(Scene *scene, Object *parent, Group *group);
/* Clears every reference to group (materials, scene bases' membership, render-layer light
 * overrides, dupli groups with their NLA strip objects, particle settings) and sets its user
 * count to 0. The group's own list stays. Null: nothing. */
void QKE_group_unlink(Group *group);
