/* Armature objects in a 3D view: the passes over pose channels or edit bones, bone colours by
 * state and bone group, the bone shapes they draw in each bone's own space, and the pick names
 * that tell bones and their joints apart. */
#pragma once

#include <utility>
#include <vector>

struct ARegion;
struct Base;
struct EditBone;
struct Object;
struct RegionView3D;
struct Scene;
struct ThemeWireColor;
struct View3D;
struct bPoseChannel;

/* Added to a bone's pick code for its joints and body. */
#define BONE_PICK_ROOT 0x10000000
#define BONE_PICK_TIP 0x20000000
#define BONE_PICK_BODY 0x40000000

/* bArmature.flag bits set only while drawing. */
#define ARM_DRAW_POSE 0x10
#define ARM_DRAW_EDIT 0x20

/* Bone drawing flag: the selected active bone. */
#define BONE_DRAW_ACTIVE 0x100
#define BONE_DRAW_SELECTED 0x1
#define BONE_DRAW_SELECTED_HEAD 0x2
#define BONE_DRAW_SELECTED_TAIL 0x4

/* Constraint drawing flags. */
#define PCHAN_DRAW_IK 0x1
#define PCHAN_DRAW_CONSTRAINED 0x2
#define PCHAN_DRAW_KEYED 0x4
#define PCHAN_DRAW_IK_TARGET 0x8
#define PCHAN_DRAW_STRIDE 0x10
#define PCHAN_DRAW_SPLINE_IK 0x20

enum BoneColourKind {
  BONE_COLOUR_NORMAL = 1,
  BONE_COLOUR_SOLID,
  BONE_COLOUR_CONSTRAINT,
  BONE_COLOUR_SPHERE_BASE,
  BONE_COLOUR_SPHERE_END,
  BONE_COLOUR_LINE,
};

/* The screen-facing frame of envelope outlines: viewmatob without its scale, and its inverse. */
struct BoneScreenMatrices {
  float smat[4][4], imat[4][4];
};

/* 1 when nothing was drawn (render override, no pose channels), else 0. */
int view3d_armature_draw(Scene *scene, View3D *v3d, ARegion *region, Base *base, int dt,
                         int flag);
void view3d_pose_draw(ARegion *region, Scene *scene, View3D *v3d, Base *base, int dt);
void view3d_edit_armature_draw(ARegion *region, Object *ob, View3D *v3d, int dt);
void view3d_bone_colour_set_select(Object *ob, bPoseChannel *pchan);
/* The current bone colour set (none when the theme's colours apply). */
const ThemeWireColor *view3d_bone_colour_set(void);
/* Returns whether a colour was applied. */
int view3d_bone_colour_apply(int kind, int boneflag, int constflag);
void view3d_colour_shade_bytes(const unsigned char in[3], int offset, unsigned char out[3]);
void view3d_ik_lines_draw(bPoseChannel *pchan, int only_temporary);
/* A bone's edit matrix: rotation from tail - head and roll, at the head; r_length |tail - head|. */
void view3d_edit_bone_matrix(const EditBone *ebone, float mat[4][4], float *r_length);

/* ---- Bone shapes, drawn in the bone's own space (origin at the head, +y to the tail) ---- */

void view3d_bone_joints_draw(int code, int boneflag, int dt, int armflag);
void view3d_octahedral_bone_draw(int code, int dt, int boneflag, int armflag, int constflag,
                                 float length);
void view3d_line_bone_draw(bPoseChannel *pchan, int armflag, int boneflag, int constflag,
                           int code, EditBone *ebone);
void view3d_bbone_draw(EditBone *ebone, int boneflag, int armflag, int dt, int constflag,
                       int code, bPoseChannel *pchan);
void view3d_bbone_segments_draw(bPoseChannel *pchan, int dt, float width, float length,
                                float depth);
void view3d_envelope_solid_draw(EditBone *ebone, bPoseChannel *pchan, int dt, int armflag,
                                int boneflag, int code);
void view3d_envelope_wire_draw(EditBone *ebone, bPoseChannel *pchan, int armflag, int boneflag,
                               int code, const BoneScreenMatrices &screen);
void view3d_envelope_distance_draw(EditBone *ebone, bPoseChannel *pchan,
                                   const BoneScreenMatrices &screen);
void view3d_custom_bone_draw(int code, Object *shape, Scene *scene, View3D *v3d,
                             RegionView3D *rv3d, int dt, int armflag, int boneflag, float length);
void view3d_bone_shape_object_draw(Scene *scene, View3D *v3d, RegionView3D *rv3d, Object *ob,
                                   int dt, int pose);
/* The 32-entry circle table (last entry equal to the first). */
const float (*view3d_bone_circle_table(void))[2];

/* ---- Motion paths, ghosts and IK limits ---- */

struct bAnimVizSettings;
struct bMotionPath;

/* Depth test off while the view draws with depth, the view matrix pushed and loaded. */
void view3d_motion_paths_begin(Scene *scene, View3D *v3d, ARegion *region);
void view3d_motion_paths_end(Scene *scene, View3D *v3d, ARegion *region);
/* The frames drawn: [*r_sfra, *r_efra), starting at the path's point *r_first. */
void view3d_motion_path_range(const bAnimVizSettings *avs, const bMotionPath *mpath, int cfra,
                              int *r_sfra, int *r_efra, int *r_first);
/* pchan null: the object's own path. */
void view3d_motion_path_draw(Scene *scene, View3D *v3d, ARegion *region, Object *ob,
                             bPoseChannel *pchan, const bAnimVizSettings *avs,
                             bMotionPath *mpath);
void view3d_object_motion_path_draw(Scene *scene, View3D *v3d, ARegion *region, Object *ob);
void view3d_pose_motion_paths_draw(Object *ob, Scene *scene, View3D *v3d, ARegion *region);
void view3d_ghost_bones_tag(Object *ob, int show_again);
void view3d_ghosts_range_draw(Scene *scene, View3D *v3d, ARegion *region, Base *base);
void view3d_ghosts_keys_draw(Scene *scene, View3D *v3d, ARegion *region, Base *base);
void view3d_ghosts_around_draw(Scene *scene, View3D *v3d, ARegion *region, Base *base);
/* The ghosts around the current frame cfra as (scene frame, fade 0..1) pairs, from the action's
 * key range and the current frame in action time; to_scene maps action time back (null: same). */
void view3d_ghost_frames_around(int cfra, float action_start, float action_end,
                                float action_cfra, int ghostep, int ghostsize,
                                std::vector<std::pair<float, float>> &r_ghosts,
                                float (*to_scene)(void *user, float time), void *user);
void view3d_ik_limit_vertex(float x, float z);
void view3d_ik_limit_patch_draw(float sx, float sz);
void view3d_ik_limits_draw(Base *base, RegionView3D *rv3d);
