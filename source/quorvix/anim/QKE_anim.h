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

