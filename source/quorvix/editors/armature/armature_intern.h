/* Helpers shared by the armature editing files. */
#pragma once

#include "ED_armature.h"

#include "QKE_context.h"
#include "QVI_listbase.h"

#include <vector>

struct bPose;
struct bPoseChannel;
struct wmOperator;
struct wmOperatorType;

/* D[i][j] = sum_k a[i][k] b[k][j]. */
void armature_m3_product(float d[3][3], const float a[3][3], const float b[3][3]);
/* The roll that turns orientation m0 (from a direction with roll 0) into a: atan2(D[2][0],
 * D[2][2]) of a . m0^-1. */
float armature_roll_between(const float a[3][3], const float m0[3][3]);
/* The unique-name rule over any set of names: taken(name, user) tells a clash. */
void armature_unique_name_by(char name[32], int (*taken)(const char *name, void *user), void *user);
/* The free-and-unlink of one edit bone without re-parenting its children. */
void armature_editbone_free(ListBase *edbo, EditBone *bone);
/* A byte copy under tag (links and pointers as in src). */
EditBone *armature_editbone_byte_copy(const EditBone *src, const char *tag);
/* The polls of the edit-mode and pose-mode operators. */
bool armature_poll_edit(bContext *C);
bool armature_poll_pose(bContext *C);
/* Name, id, poll and run of an armature operator that registers and undoes. */
void armature_operator_define(wmOperatorType *ot, const char *ui_name, const char *idname,
                              bool (*poll)(bContext *), int (*exec)(bContext *, wmOperator *));
/* Data of the object when it is an armature, else null. */
bArmature *armature_of(Object *ob);

/* Selection codes of the 3D view's armature picking (the fourth word of a hit record). */
#define ARM_HIT_HEAD 0x10000000u
#define ARM_HIT_TAIL 0x20000000u
#define ARM_HIT_BODY 0x40000000u
#define ARM_HIT_ANY 0x70000000u

/* The window manager's select actions. */
enum { SEL_TOGGLE = 0, SEL_SELECT = 1, SEL_DESELECT = 2, SEL_INVERT = 3 };

struct Base;
/* The edit bone a code names; null for no hit or an index past the list. */
EditBone *armature_editbone_of_code(bArmature *arm, unsigned int code);
/* The cycling choice among hits: the first unmarked bone after a marked one, else the first
 * unmarked, else the first marked (marked: selected when findunsel, else unselected). An
 * EditBone in edit mode, else a Bone of base's pose whose code carries base's selcol. */
void *armature_bone_from_hits(Base *base, const unsigned int *hits, int count, bool findunsel,
                              bool edit);
/* The ranked edit-mode choice; r_parts gets BONE_ROOTSEL, BONE_TIPSEL or BONE_SELECTED (body). */
EditBone *armature_editbone_from_hits(bArmature *arm, const unsigned int *hits, int count,
                                      bool findunsel, int *r_parts);
/* What a click on parts of bone does to the selection (the pick already made). */
void armature_editbone_click(Object *obedit, EditBone *bone, int parts, bool extend);
void armature_select_connected_edit(bArmature *arm, EditBone *bone, bool extend);
void armature_select_connected_pose(Bone *bone, bool extend);

/* Constraints of pchan aimed at src_ob with a sub-target whose edit bone was copied (scratch)
 * point at dst_ob and the copy instead. */
void ED_armature_editbone_retarget_subtargets(Object *src_ob, Object *dst_ob, ListBase *edbo,
                                              bPoseChannel *pchan);

/* Re-parents bone to parent with type 1 (connected, moving bone and its descendants) or any
 * other (keeping the position); a descendant that would close a loop is detached. */
void armature_editbone_parent_set(ListBase *edbo, EditBone *bone, EditBone *parent, int type);
/* flag with bit cleared (mode 0), set (1) or toggled (2); "Deform" (BONE_NO_DEFORM) inverted. */
int armature_flag_apply(int flag, int bit, int mode);

/* The clears of one pose channel, honouring its lock bits. */
void pose_clear_loc(bPoseChannel *pchan);
void pose_clear_rot(bPoseChannel *pchan);
void pose_clear_scale(bPoseChannel *pchan);

/* The data of a context collection member (edit bones, pose channels, bases). */
template <typename T> std::vector<T *> armature_context_items(bContext *C, const char *member)
{
  std::vector<T *> out;
  ListBase list = CTX_get_collection(C, member);
  for (auto *item = static_cast<ContextCollectionItem *>(list.first); item; item = item->next) {
    out.push_back(static_cast<T *>(item->ptr.data));
  }
  QVI_list_free_links(&list);
  return out;
}

/* Operator types of each file. */
void POSE_OT_armature_apply(wmOperatorType *ot);
void ARMATURE_OT_separate(wmOperatorType *ot);
void POSE_OT_visual_transform_apply(wmOperatorType *ot);
void POSE_OT_loc_clear(wmOperatorType *ot);
void POSE_OT_rot_clear(wmOperatorType *ot);
void POSE_OT_scale_clear(wmOperatorType *ot);
void POSE_OT_quaternions_flip(wmOperatorType *ot);
void POSE_OT_paths_calculate(wmOperatorType *ot);
void POSE_OT_paths_clear(wmOperatorType *ot);
void POSE_OT_group_add(wmOperatorType *ot);
void POSE_OT_group_remove(wmOperatorType *ot);
void POSE_OT_group_assign(wmOperatorType *ot);
void POSE_OT_group_unassign(wmOperatorType *ot);
void POSE_OT_copy(wmOperatorType *ot);
void POSE_OT_paste(wmOperatorType *ot);
void ARMATURE_OT_delete(wmOperatorType *ot);
void ARMATURE_OT_merge(wmOperatorType *ot);
void ARMATURE_OT_switch_direction(wmOperatorType *ot);
void ARMATURE_OT_parent_set(wmOperatorType *ot);
void ARMATURE_OT_parent_clear(wmOperatorType *ot);
void ARMATURE_OT_align(wmOperatorType *ot);
void ARMATURE_OT_calculate_roll(wmOperatorType *ot);
void ARMATURE_OT_flags_set(wmOperatorType *ot);
void POSE_OT_flags_set(wmOperatorType *ot);
void ARMATURE_OT_armature_layers(wmOperatorType *ot);
void POSE_OT_armature_layers(wmOperatorType *ot);
void ARMATURE_OT_bone_layers(wmOperatorType *ot);
void POSE_OT_bone_layers(wmOperatorType *ot);
void ARMATURE_OT_bone_primitive_add(wmOperatorType *ot);
void ARMATURE_OT_extrude(wmOperatorType *ot);
void ARMATURE_OT_click_extrude(wmOperatorType *ot);
void ARMATURE_OT_duplicate(wmOperatorType *ot);
void ARMATURE_OT_fill(wmOperatorType *ot);
void ARMATURE_OT_subdivide_simple(wmOperatorType *ot);
void ARMATURE_OT_subdivide_multi(wmOperatorType *ot);
void ARMATURE_OT_subdivs(wmOperatorType *ot);
void ARMATURE_OT_select_all(wmOperatorType *ot);
void ARMATURE_OT_select_inverse(wmOperatorType *ot);
void ARMATURE_OT_select_hierarchy(wmOperatorType *ot);
void ARMATURE_OT_select_linked(wmOperatorType *ot);
void POSE_OT_select_all(wmOperatorType *ot);
void POSE_OT_select_inverse(wmOperatorType *ot);
void POSE_OT_select_parent(wmOperatorType *ot);
void POSE_OT_select_hierarchy(wmOperatorType *ot);
void POSE_OT_select_linked(wmOperatorType *ot);
void POSE_OT_select_constraint_target(wmOperatorType *ot);
void POSE_OT_select_grouped(wmOperatorType *ot);
void POSE_OT_hide(wmOperatorType *ot);
void POSE_OT_reveal(wmOperatorType *ot);
void ARMATURE_OT_flip_names(wmOperatorType *ot);
void ARMATURE_OT_autoside_names(wmOperatorType *ot);
void POSE_OT_flip_names(wmOperatorType *ot);
void POSE_OT_autoside_names(wmOperatorType *ot);

/* ---- Skinning ---- */

/* Frees a guarded block; null is ignored. */
void armature_mem_free(void *block);

struct bDeformGroup;
struct Mesh;
/* Bone-heat weights of the mesh of ob for numsource segments (root and tip in the space of
 * verts, one per mesh vertex); consecutive sources naming one group are the segments of one
 * bone. dgroupflip (may be null, entries may be null) receives the same weights for the X-mirror
 * vertices. Only selected sources are solved. Failures are printed on the console. */
void heat_bone_weighting(Object *ob, Mesh *me, float (*verts)[3], int numsource,
                         bDeformGroup **dgrouplist, bDeformGroup **dgroupflip, float (*root)[3],
                         float (*tip)[3], const int *selected);
/* The system bone-heat weighting solves for the mesh, without solving it: every matrix entry
 * (entries at one place add up; the system is solved in the least-squares sense) and each
 * source's right-hand side. For comparing solvers on the same system. */
void heat_bone_system_export(Mesh *me, float (*verts)[3], int numsource, float (*root)[3],
                             float (*tip)[3],
                             void (*add_entry)(void *user, int row, int column, float value),
                             void (*add_rhs)(void *user, int source, int row, float value),
                             void *user);
/* The weight a single-segment bone keeps for a solution: 0 below 0.025, 0.025..0.05 rescaled onto
 * 0..0.05, larger unchanged. */
float heat_weight_limit(float weight);

/* ---- Pose sliding and the pose library ---- */

struct bAction;
struct LinkData;
/* One selected channel with the action's curves that animate it (LinkData to FCurve) and its
 * transform as it was when the link was made. */
struct tPChanFCurveLink {
  tPChanFCurveLink *next, *prev;
  ListBase fcurves;
  bPoseChannel *pchan;
  char *pchan_path; /* 'pose.bones["name"]', owned */
  float oldloc[3], oldrot[3], oldscale[3], oldquat[4];
};
/* Appends a link for every selected channel of ob that act animates; sets the channels' bits
 * 0x1 location, 0x2 rotation, 0x4 scale to what it animates. */
void pose_anim_links_build(bContext *C, ListBase *pfLinks, Object *ob, bAction *act);
void pose_anim_links_free(ListBase *pfLinks);
/* Writes the saved transforms back. */
void pose_anim_links_reset(ListBase *pfLinks);
/* Solves the pose now with delayed deformation, else tags it; sends the pose notifier. */
void pose_anim_refresh(bContext *C, Scene *scene, Object *ob);
/* bPoseChannel.flag: the transforms an action animates, also the transforms to key. */
constexpr short POSE_LOC = 0x1, POSE_ROT = 0x2, POSE_SIZE = 0x4;
/* Keys pchan's transforms of the bits (POSE_LOC, POSE_ROT, POSE_SIZE) at frame into act (the
 * object's own action when null), grouped under group, through its transform properties; the
 * number of keys inserted. */
int pose_channel_transforms_key(bContext *C, Object *ob, bPoseChannel *pchan, bAction *act,
                                const char *group, short transforms, float frame);
/* Keys at frame into act (the object's own action when null) with the built-in keying set name
 * ("Location", "Rotation", "Scaling", "LocRotScale"): for pchan, or for the context's selected
 * pose channels when null. Without that set, the transforms the set would key are keyed
 * directly. The number of keys inserted. */
int pose_builtin_keyingset_key(bContext *C, Object *ob, bPoseChannel *pchan, bAction *act,
                               const char *name, float frame);
/* Keys the linked channels' animated transforms at cframe when automatic keying may. */
void pose_anim_autokey(bContext *C, Scene *scene, Object *ob, ListBase *pfLinks, float cframe);
/* The next link after prev (from the start for null) whose curve's path equals path. */
LinkData *pose_anim_next_fcurve(ListBase *fcuLinks, LinkData *prev, const char *path);
/* The frame a new pose-library pose takes: the lowest free frame from 1 below the last pose. */
int poselib_free_frame(const bAction *act);

void POSELIB_OT_browse_interactive(wmOperatorType *ot);
void POSELIB_OT_pose_add(wmOperatorType *ot);
void POSELIB_OT_pose_remove(wmOperatorType *ot);
void POSELIB_OT_pose_rename(wmOperatorType *ot);
void POSE_OT_push(wmOperatorType *ot);
void POSE_OT_relax(wmOperatorType *ot);
void POSE_OT_breakdown(wmOperatorType *ot);

/* ---- Stroke conversion ---- */

struct SK_Point;
struct SK_Sketch;
struct SK_Stroke;
struct ToolSettings;
/* The run of a stroke between point indices start and end: position 0 is start, 1..length the
 * points between, length + 1 end. */
struct SK_StrokeIterator {
  SK_Stroke *stroke;
  int start, end, stride;
  int length;
  int index;
};
void sk_iter_init(SK_StrokeIterator *iter, SK_Stroke *stroke, int start, int end);
/* The point at position k, or null outside 0..length + 1. */
SK_Point *sk_iter_peek(const SK_StrokeIterator *iter, int k);
/* The next cut after position start (end: the run's length) with its location in out, or -1
 * when the run needs no further cut. head is where the bone being cut begins. */
typedef int (*SK_NextCutFn)(const ToolSettings *ts, SK_StrokeIterator *iter, int start, int end,
                            const float head[3], float out[3]);
int ED_skgen_next_fixed(const ToolSettings *ts, SK_StrokeIterator *iter, int start, int end,
                        const float head[3], float out[3]);
int ED_skgen_next_length(const ToolSettings *ts, SK_StrokeIterator *iter, int start, int end,
                         const float head[3], float out[3]);
int ED_skgen_next_adaptive(const ToolSettings *ts, SK_StrokeIterator *iter, int start, int end,
                           const float head[3], float out[3]);
/* Straightness of positions start..end about the line from origin along direction: 1 for a
 * straight run, lower the more it bends. */
float ED_skgen_arc_correlation(const SK_StrokeIterator *iter, int start, int end,
                               const float origin[3], const float direction[3]);
/* A chain of connected bones over the run cut by next_cut; its last bone, or null. */
EditBone *ED_skgen_bones_from_run(const ToolSettings *ts, bArmature *arm, SK_StrokeIterator *iter,
                                  const float imat[4][4], const float tmat[3][3],
                                  SK_NextCutFn next_cut);
/* Adds the stroke's bones to the edit object's armature: a chain per run between exact points,
 * each chain connected to the one before. */
void ED_sketch_convert_stroke(bContext *C, SK_Stroke *stroke);
/* Converts every selected stroke: retargeted with the retarget method, else subdivided. */
void ED_sketch_convert_selected(bContext *C, SK_Sketch *sketch);
/* With automatic naming, the number string counts up by one. */
void ED_sketch_autoname_number(ToolSettings *ts);

/* ---- Rig retargeting ---- */

#include "QVI_graph.h"

struct GHash;
struct QVI_WorkerPool;
/* A stroke handed to retargeting, in the edit object's space. */
struct ReebNode {
  float p[3];
  float no[3];
};
struct ReebBucket {
  float p[3];
  float no[3];
};
struct ReebArc {
  ReebNode *head, *tail;
  int bucket_count;
  ReebBucket *buckets;
};
struct RigNode {
  QVI_GraphNode g;
  int subgraph_index;
  ReebNode *link_mesh;
};
struct RigEdge {
  RigEdge *next, *prev;
  float head[3], tail[3];
  float length;
  float angle;    /* to the next edge's direction */
  float up_angle; /* of the bend plane's normal from the up axis */
  EditBone *bone; /* null: an offset bridging to an unconnected bone */
  float up_axis[3];
};
struct RigArc {
  QVI_GraphArc g;
  ListBase edges; /* RigEdge */
  int count;
  ReebArc *link_mesh;
};
struct RigControl {
  RigControl *next, *prev;
  float head[3], tail[3]; /* template position */
  EditBone *bone;
  EditBone *link;      /* the bone it follows */
  EditBone *link_tail; /* the bone its tail follows */
  float up_axis[3];
  float offset[3]; /* head from the link's head */
  float qrot[4];
  int flag; /* 1 head done, 2 tail done, 8 root fits the link's root, 16 whole bone fits */
  int tail_mode; /* 0 none, 1 the link tail's tail, 2 its head */
};
struct RigGraph {
  QVI_Graph g;
  float length;
  int flag; /* 1: owns editbones */
  ListBase controls;
  ListBase *editbones;
  RigNode *head;
  QVI_WorkerPool *pool;
  GHash *bones_map;    /* name -> deforming EditBone */
  GHash *controls_map; /* name -> RigControl */
  Object *ob;
};
struct RetargetParam {
  RigGraph *rig;
  RigArc *arc;
  RigNode *start;
  bContext *context;
};
struct RetargetMemoEntry {
  float cost; /* 0: not computed yet */
  int next;
};
/* Fits the param's arc onto its stroke; frees the param. Runs on the rig's worker pool. */
void rig_fit_job(RetargetParam *param);
/* The template rig (the selected bones of the edit armature when null) cloned into the edit
 * armature with its first chain fitted onto the stroke. */
void ED_rig_retarget_arc(bContext *C, ReebArc *arc, RigGraph *template_rig);
RigGraph *ED_rig_from_armature(bContext *C, Object *ob, bArmature *arm);
RigGraph *ED_rig_from_selected(bContext *C, Object *obedit, bArmature *arm);
void ED_rig_free(RigGraph *rg);
/* The stroke's points as an arc (edit-object space) cloned with the template rig onto it. */
void ED_sketch_retarget_stroke(bContext *C, SK_Stroke *stroke);
/* The cached rig of template (none for the edit object itself). */
RigGraph *ED_sketch_template_rig(bContext *C, Object *template_ob);
/* With automatic naming: the side string from the side of x the arc's head lies on. */
void ED_sketch_autoname_side(ToolSettings *ts, const ReebArc *arc);

/* ---- Sketching ---- */

void SKETCH_OT_gesture(wmOperatorType *ot);
void SKETCH_OT_delete(wmOperatorType *ot);
void SKETCH_OT_draw_stroke(wmOperatorType *ot);
void SKETCH_OT_draw_preview(wmOperatorType *ot);
void SKETCH_OT_finish_stroke(wmOperatorType *ot);
void SKETCH_OT_cancel_stroke(wmOperatorType *ot);
void SKETCH_OT_select(wmOperatorType *ot);
/* Applies the first gesture action whose condition the gesture meets to the sketch; its name
 * ("Cut", "Trim", "Command", "Delete", "Merge", "Reverse", "Convert") or null when none. */
const char *ED_sketch_gesture_apply(bContext *C, SK_Sketch *sketch, SK_Stroke *gesture);
