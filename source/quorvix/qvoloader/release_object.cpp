/* Releases of exactly the physics and vertex-group records that reading an object creates, for
 * the kernel's object free while the physics kernel that owns them is not built (and the
 * kernel's and geometry kernel's own frees, for a reader started without them). */

#include "object_io.h"
#include "pose_io.h"
#include "HOOK_registry.h"

#include "QKE_id.h"
#include "QKE_modifier.h"
#include "QKE_object_hooks.h"
#include "QKE_property.h"
#include "QKE_sca.h"

#include "MEM_guardedalloc.h"
#include "QVI_listbase.h"

#include "motionpath_types.h"
#include "physics_types.h"

QVO_ObjectIOHooks QVO_object_io_hooks = {};
HOOK_TABLE_BEGIN(QVO_ObjectIOHooks, QVO_object_io_hooks)
  HOOK_SLOT(sculptsession_new)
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
  /* The owners below the loader install these same functions at their start-up, so either
   * order leaves the slot as it is. */
  HOOK_SET(QKE_object_hooks, modifier_destroy, QKE_modifier_destroy);
  /* No kernel above the loader makes these records yet. */
  /* The physics kernel's release also frees the running simulation; it replaces this one. */
  if (!QKE_object_hooks.softbody_free) {
    HOOK_SET(QKE_object_hooks, softbody_free, qvo_release_softbody);
  }
}
