/* Start-up of the animation kernel, and the calls it makes into subsystems built later. */
#pragma once

struct bPose;

/* Fills the animation slots of the kernel's, geometry kernel's and session's hook tables and the
 * data-block operations of actions and legacy IPO blocks. Call once at start-up, after
 * QKE_kernel_init and QKE_geometry_init. */
void QKE_anim_hooks_install(void);

/* The rigging parts built separately. An empty slot skips its part. */
struct QKE_AnimRigHooks {
  /* IK plug-in dispatch: frees the solver's runtime data of a pose. */
  void (*ik_remove_pose_data)(bPose *pose);
};
extern QKE_AnimRigHooks QKE_anim_rig_hooks;
