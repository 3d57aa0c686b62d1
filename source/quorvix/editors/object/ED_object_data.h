/* Editing of object data: vertex groups and their weights, the modifier stack, constraints and
 * shape keys. The functions here are what the properties editor, the data-access layer, skinning
 * and the other editors call; the operators built on them register with the object operators.
 * Main thread only. */
#pragma once

struct bConstraint;
struct bDeformGroup;
struct bPoseChannel;
struct ID;
struct ListBase;
struct MDeformVert;
struct ModifierData;
struct Object;
struct ReportList;
struct Scene;

/* ---- Vertex groups ---- */

/* ED_vgroup_vertex_assign modes */
#define WEIGHT_REPLACE 1
#define WEIGHT_ADD 2
#define WEIGHT_SUBTRACT 3

/* A new group (name cut to 31 characters, made unique; empty becomes "Group"), appended and made
 * active. Null for a null object. */
bDeformGroup *ED_vgroup_new_named(Object *ob, const char *name);
bDeformGroup *ED_vgroup_new(Object *ob);
/* Gives a mesh its weight layer, a lattice its weight array (all points); other data nothing. */
void ED_vgroup_weights_create(ID *data);
/* The stored mesh's or the working lattice's weight records: 1, or 0 with null and 0. */
int ED_vgroup_weight_array(ID *data, MDeformVert **r_array, int *r_count);
/* A new array ("vgroup parray from me", the caller frees) of pointers to each weight record, the
 * edit vertices' in edit mode: 1, or 0 with null and 0 when there are none. */
int ED_vgroup_weight_pointers(ID *data, MDeformVert ***r_array, int *r_count);
/* Applies weight with mode to vertex of group (a group of ob); 0, or -1 for a foreign group. */
int ED_vgroup_vertex_assign(Object *ob, bDeformGroup *group, int vertex, float weight, int mode);
void ED_vgroup_vertex_remove(Object *ob, bDeformGroup *group, int vertex);
/* The vertex's weight in group; 0 when absent, out of range or for a foreign group. */
float ED_vgroup_vertex_weight(Object *ob, bDeformGroup *group, int vertex);
/* actdef = the 1-based position of the group named exactly name, or 0. */
void ED_vgroup_activate_by_name(Object *ob, const char *name);
/* Replaces ob's groups and weights by copies of source's (same record count): 1, else 0. */
int ED_vgroup_copy_array(Object *ob, Object *source);
/* Replaces each 1-based group number stored outside the weights (soft-body goal, Explode,
 * Cloth, particle systems) v by map[v]; a number at or past length becomes 0. */
void ED_vgroup_remap_users(Object *ob, const int *map, int length);
/* The renumbering after the group at 1-based position was deleted. */
void ED_vgroup_remap_after_delete(Object *ob, int position);
/* Removes every vertex from the active group (edit data when editing). */
void ED_vgroup_remove_all_verts(Object *ob);

/* ---- Modifier stack ---- */

/* ED_object_modifier_commit modes */
#define ED_MODIFIER_APPLY_DATA 1
#define ED_MODIFIER_APPLY_SHAPE 2

ModifierData *ED_object_modifier_create(ReportList *reports, Scene *scene, Object *ob,
                                        const char *name, int type);
int ED_object_modifier_delete(ReportList *reports, Scene *scene, Object *ob, ModifierData *md);
int ED_object_modifier_raise(ReportList *reports, Object *ob, ModifierData *md);
int ED_object_modifier_lower(ReportList *reports, Object *ob, ModifierData *md);
int ED_object_modifier_commit(ReportList *reports, Scene *scene, Object *ob, ModifierData *md,
                              int mode);
int ED_object_modifier_particles_to_mesh(ReportList *reports, Scene *scene, Object *ob,
                                         ModifierData *md);
int ED_object_modifier_duplicate(ReportList *reports, Object *ob, ModifierData *md);
/* The default external displacement path "//<name>.btx" of a mesh named name, with '/' and '\'
 * in the name turned into '_' so that it stays in the document's folder. */
void ED_object_multires_external_path(const char *name, char *r_path, int size);

/* ---- Constraints ---- */

ListBase *ED_object_constraint_list_of(Object *ob, bConstraint *con, bPoseChannel **r_pchan);
void ED_object_constraint_activate(Object *ob, bConstraint *con);
void ED_object_constraints_refresh(Object *ob);
void ED_object_constraints_refresh_dependencies(Scene *scene, Object *ob);
void ED_object_constraints_validate(Object *ob);
/* Which texts count as script constraints: the scripting layer's QPY_text_is_script_constraint
 * in the program. */
typedef int (*ED_ScriptConstraintTest)(struct Text *text);
/* The script-constraint menu "Scripts: %t|[None]%x0|" followed by "<name>%x<n>" for the n-th
 * text accepts takes, "|" between them (the caller frees it), and the position of text among
 * them (0 when absent). Any number of texts of any length fits. */
char *ED_object_script_constraint_menu(struct Main *main, struct Text *text,
                                       ED_ScriptConstraintTest accepts, int *r_position);
/* Stores the accepted text at 1-based position in con's script settings (none for 0 or past
 * the last). */
void ED_object_script_constraint_text_set(struct Main *main, bConstraint *con,
                                          ED_ScriptConstraintTest accepts, int position);
