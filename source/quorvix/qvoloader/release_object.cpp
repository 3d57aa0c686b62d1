/* Releases of exactly the physics, vertex-group and motion-path records that reading an object
 * creates, for the kernel's object free while the physics and animation kernels that own these
 * records are not there (and the modifier free, for a kernel started without the geometry
 * kernel). A subsystem's own free, once installed, replaces them. */

#include "object_io.h"
#include "pose_io.h"
#include "HOOK_registry.h"

#include "QKE_id.h"
#include "QKE_modifier.h"
#include "QKE_object_hooks.h"

#include "MEM_guardedalloc.h"
#include "QVI_listbase.h"

#include "motionpath_types.h"
#include "physics_types.h"

QVO_ObjectIOHooks QVO_object_io_hooks = {};
HOOK_TABLE_BEGIN(QVO_ObjectIOHooks, QVO_object_io_hooks, "qvoloader")
  HOOK_WAITS(sculptsession_new, HOOK_SUB_SCULPT_PAINT)
HOOK_TABLE_END(QVO_object_io_hooks)

/* The run-time points, springs and scratch are only made by the soft-body kernel, which frees
 * them itself; a read never has them. */
void qvo_release_softbody(SoftBody *sb)
{
  if (!sb) {
    return;
  }
  qvo_release_pointcaches(&sb->ptcaches);
  sb->pointcache = nullptr;
  if (sb->effector_weights) {
    MEM_free_block(sb->effector_weights);
  }
  if (sb->keys) {
    for (int k = 0; k < sb->totkey; k++) {
      if (sb->keys[k]) {
        MEM_free_block(sb->keys[k]);
      }
    }
    MEM_free_block(sb->keys);
  }
  MEM_free_block(sb);
}

void qvo_object_install_releases(void)
{
  QKE_ObjectHooks &hooks = QKE_object_hooks;
  /* The geometry kernel installs the same at its start-up; a read can be freed without it. */
  if (!hooks.modifier_destroy) {
    hooks.modifier_destroy = QKE_modifier_destroy;
  }
  if (!hooks.softbody_free) {
    hooks.softbody_free = qvo_release_softbody;
  }
  if (!hooks.vgroup_list_free) {
    hooks.vgroup_list_free = QVI_list_free_links;
  }
  if (!hooks.motionpath_destroy) {
    hooks.motionpath_destroy = qvo_release_motionpath;
  }
  qvo_install_pose_logic_releases();
}
