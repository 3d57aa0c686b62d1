/* Start-up of the animation kernel, and the calls it makes into subsystems built later. */
#pragma once

struct ListBase;
struct Object;
struct SK_Sketch;
struct Scene;
struct bPose;
struct bPoseChannel;

/* Fills the animation slots of the kernel's, geometry kernel's and session's hook tables and the
 * data-block operations of actions and legacy IPO blocks. Call once at start-up, after
 * QKE_kernel_init and QKE_geometry_init. */
void QKE_anim_hooks_install(void);

/* The rigging parts built separately. An empty slot skips its part. */
struct QKE_AnimRigHooks {
  /* IK plug-in dispatch: frees the solver's runtime data of a pose. */
  void (*ik_remove_pose_data)(bPose *pose);
  /* IK plug-in dispatch and spline IK, while pose solving runs: building the trees of a pose,
   * solving the tree rooted at a channel, releasing the trees. Empty slots solve nothing. */
  void (*ik_initialize_trees)(Scene *scene, Object *ob, float ctime);
  void (*ik_execute_tree)(Scene *scene, Object *ob, bPoseChannel *root, float ctime);
  void (*ik_release_trees)(Scene *scene, Object *ob, float ctime);
  void (*spline_ik_initialize_trees)(Scene *scene, Object *ob, float ctime);
  void (*spline_ik_execute_tree)(Scene *scene, Object *ob, bPoseChannel *root, float ctime);
  /* Constraint stack: solves a channel's constraints on its pose_mat at ctime. */
  void (*pose_channel_constraints_solve)(Scene *scene, Object *ob, bPoseChannel *pchan,
                                         float ctime);
  /* Constraint stack: targets of the list that name from are set to to. */
  void (*constraints_retarget)(ListBase *constraints, Object *from, Object *to);
  /* Armature editing: frees an armature's bone-sketching strokes. */
  void (*sketch_release)(SK_Sketch *sketch);
};
extern QKE_AnimRigHooks QKE_anim_rig_hooks;
