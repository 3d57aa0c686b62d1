/* Armature edit mode and pose editing: the edit bone list built from an armature's bones and
 * written back, the small services every armature tool uses (unique names, mirror partners,
 * selection consistency, undo), renaming bones everywhere their name is used, and the armature
 * and pose operators. Main thread only. */
#pragma once

#include "QKE_editbone.h"

struct bArmature;
struct bContext;
struct Bone;
struct ListBase;
struct Object;
struct RegionView3D;
struct Scene;
struct View3D;

/* Edit bone flag bits beyond those of bone_types.h (the same bit set as Bone.flag). */
#define BONE_ROOTSEL 0x2
#define BONE_DONE 0x80
#define BONE_HIDDEN_A 0x400
#define BONE_NO_SELECT_KEYED 0x2000
#define BONE_DRAWWIRE 0x20000
#define BONE_EDITMODE_LOCKED 0x80000
#define BONE_SEL_ALL (BONE_SELECTED | BONE_ROOTSEL | BONE_TIPSEL)

/* ---- Edit data ---- */

/* Frees any edit list and builds a new one from the bones; the active bone moves to the edit
 * list. Nothing for an object without armature data. */
void ED_armature_editbones_make(Object *ob);
/* Appends edit bones for bones (and, depth first, their children after each); returns the edit
 * bone made for find, or null. */
EditBone *ED_armature_editbones_make_from_bones(ListBase *edbo, ListBase *bones, EditBone *parent,
                                                Bone *find);
/* Replaces the bone hierarchy by the edit list (which stays). Zero-length bones are dropped. */
void ED_armature_editbones_load(Object *ob);
void ED_armature_editbones_free(bArmature *arm);
/* The armature of ob's edit list: ED_armature_editbones_free on ob's data. */
void ED_armature_editbones_free_object(Object *ob);

EditBone *ED_armature_editbone_add(bArmature *arm, const char *name);
EditBone *ED_armature_editbone_add_primitive(Scene *scene, View3D *v3d, RegionView3D *rv3d);
void ED_armature_editbone_remove(bArmature *arm, EditBone *bone);
EditBone *ED_armature_editbone_find_named(ListBase *edbo, const char *name);
/* Rewrites name (32 chars) when a bone other than ignore carries it. */
void ED_armature_editbone_unique_name(ListBase *edbo, char name[32], EditBone *ignore);
EditBone *ED_armature_editbone_get_mirror(ListBase *edbo, EditBone *bone);
void ED_armature_editbones_sync_selection(ListBase *edbo);
void ED_armature_active_editbone_validate(bArmature *arm);
float ED_armature_editbone_roll_to_vector(EditBone *bone, const float vec[3]);
void ED_armature_editbones_mirror_update(Object *obedit);
void ED_armature_editbones_clear_scratch(ListBase *edbo);
/* A byte copy of bone (with a copy of its properties) named uniquely, appended to edbo and
 * linked to the source through both scratch fields. */
EditBone *ED_armature_editbone_copy_named(ListBase *edbo, EditBone *bone);
void ED_armature_undo_push(bContext *C, const char *name);

/* 1 when the bone is on one of the armature's visible layers and not hidden in edit mode. */
int ED_armature_editbone_visible(const bArmature *arm, const EditBone *bone);

/* ---- Selection ---- */

/* Picks under the mouse (region position) in edit mode and selects; 1 when a bone was hit. */
int ED_armature_editbone_mouse_select(bContext *C, const short mouse[2], int extend);
struct Base;
int ED_pose_select_from_hits(Scene *scene, Base *base, const unsigned int *hits, int count,
                             int extend);
Bone *ED_pose_bone_from_hit(Object *ob, unsigned int code);
/* 0 deselect, 1 toggle, 2 clear the active bone, 3 invert. */
void ED_armature_editbones_select_all(Object *obedit, int mode);
void ED_pose_channels_select_all(Object *ob, int mode);

/* ---- Names ---- */

void ED_armature_bone_rename(bArmature *arm, const char *oldname, const char *newname);
void armature_bone_unique_name(bArmature *arm, char name[32]);

/* ---- Armature objects ---- */

/* Joins the selected editable armatures into the active one; an operator result. */
int ED_armature_join(bContext *C);
/* Every bone by mat; radii and envelope distances by its mean scale. */
void ED_armature_apply_object_matrix(Object *ob, const float mat[4][4]);
/* Moves the bones so the centre (mode 2: the cursor, else the middle of the bones' box) becomes
 * the origin; modes 1 and 2 move the object to keep the bones in place. */
void ED_armature_origin_set(Scene *scene, View3D *v3d, Object *ob, int mode);

/* ---- Pose ---- */

/* Frees the program-wide pose copy buffer (at exit). */
void ED_pose_copy_buffer_free(void);
/* Bakes the motion paths of ob's pose (and object) that ask for it. */
void ED_pose_motion_paths_recalc(bContext *C, Scene *scene, Object *ob);

/* ---- Sketching ---- */

struct ViewContext3D;
/* Draws the edit armature's sketch when sketching is on (the 3D view's main-region drawing). */
void ED_sketch_draw(const bContext *C);
/* Frees the template rig stroke retargeting keeps between conversions (at exit). */
void ED_sketch_free_templates(void);
/* The selection pass: the strokes named from 1 in list order; 1 when it drew them, 0 when the
 * caller should draw the scene instead. */
int ED_sketch_draw_names(ViewContext3D *vc);
/* Selects the stroke under the mouse (region position); nothing without a sketch or a hit. */
void ED_sketch_select_stroke(bContext *C, const short mval[2], int extend);

/* ---- Skinning ---- */

/* Vertex groups of ob (a mesh or lattice) from the deforming bones of armature object par:
 * mode 1 empty groups named after the bones, 2 envelope weights, 3 bone-heat weights (meshes
 * only); mirror also writes the side-flipped groups for the X-mirror vertices. Other modes do
 * nothing. Main thread. */
void ED_armature_vgroups_from_bones(Scene *scene, Object *ob, Object *par, int mode, int mirror);

struct DerivedMesh;
struct MeshDeformModifierData;

/* The mesh-deform grid sizes the modifier offers. */
#define ED_MESHDEFORM_GRIDSIZE_MIN 2
#define ED_MESHDEFORM_GRIDSIZE_MAX 10
/* Cells per axis of the bind grid for gridsize, or 0 outside the offered range. */
int ED_meshdeform_grid_cells(int gridsize);
/* Binds the vertices (vertexcos, totvert, taken into the cage's space by cagemat) to the cage of
 * mmd by harmonic coordinates and stores the bind in mmd; dm is not used. Failures are printed
 * on the console; a grid size outside the offered range binds nothing. Main thread; not while
 * another sparse solve runs. */
void meshdeform_cage_bind(Scene *scene, DerivedMesh *dm, MeshDeformModifierData *mmd,
                          float *vertexcos, int totvert, float cagemat[4][4]);

/* Object editing, filled at start-up: the vertex-group services. A pose click in weight paint
 * activates the group named after the bone; skinning creates groups and writes weights. */
struct bDeformGroup;
struct ID;
struct ED_ArmatureObjectHooks {
  /* Makes the group named name ob's active group (none when there is no such group). */
  void (*vgroup_activate_by_name)(Object *ob, const char *name);
  /* A new group named name (made unique), appended and made active. */
  bDeformGroup *(*vgroup_new_named)(Object *ob, const char *name);
  /* Gives a mesh its weight layer, a lattice its weight array. */
  void (*vgroup_weights_create)(ID *data);
  /* Mode 1 replaces the vertex's weight, 2 adds to it. */
  int (*vgroup_vertex_assign)(Object *ob, bDeformGroup *group, int vertex, float weight, int mode);
  void (*vgroup_vertex_remove)(Object *ob, bDeformGroup *group, int vertex);
  /* 0 when the vertex is not in the group. */
  float (*vgroup_vertex_weight)(Object *ob, bDeformGroup *group, int vertex);
};
extern ED_ArmatureObjectHooks ED_armature_object_hooks;

/* Start-up: operator types, macros, keymaps and the hook slots this module fills. */
void ED_armature_hooks_install(void);
void ED_armature_operatortypes_register(void);
void ED_armature_operator_macros_define(void);
struct wmKeyConfig;
void ED_armature_keymaps_define(wmKeyConfig *keyconf);
