/* What follows each step of a run and its end, for objects: tagging the moved objects after
 * each step, and at the end their caches, tags, the temporary base flags and the 3D view's
 * manipulator setting. Every other kind of data is handed to its own entry. */
#include "transform.h"

#include "QKE_depsgraph.h"

#include "id_types.h"
#include "object_types.h"
#include "scene_types.h"
#include "view3d_types.h"

TransUpdateHooks TRANS_update_hooks = {};

/* Object.avs bake flag: the object shows motion paths. */
#define TRANS_MOTION_PATH_BAKED 0x4

static bool trans_is_cancelled(const TransInfo *t)
{
  return t->state == TRANS_CANCEL;
}

static void trans_objects_after_update(bContext *C, TransInfo *t)
{
  bool motion_paths = false;
  for (int i = 0; i < t->count; i++) {
    TransData *td = &t->elements[i];
    if (td->flag & TDF_NOACTION) {
      break;
    }
    Object *ob = td->object;
    if ((td->flag & TDF_SKIP) || !ob) {
      continue;
    }
    if (TRANS_update_hooks.object_caches_outdate_and_reset &&
        TRANS_update_hooks.object_caches_outdate_and_reset(t->scene, ob))
    {
      ob->recalc |= OB_RECALC_DATA;
    }
    DAG_tag_id_and_flush(&ob->id, OB_RECALC_OB);
    if (!trans_is_cancelled(t)) {
      trans_autokey_object(C, t->scene, static_cast<View3D *>(t->view), ob, t->mode);
      if (ob->avs.path_bakeflag & TRANS_MOTION_PATH_BAKED) {
        motion_paths = true;
      }
    }
  }
  if (C && motion_paths && TRANS_update_hooks.object_motion_paths_update) {
    TRANS_update_hooks.object_motion_paths_update(C, t->scene);
  }
}

void trans_after_update(bContext *C, TransInfo *t)
{
  if (t->count == 0 || t->mode == TFM_DUMMY) {
    return;
  }
  Object *active = (t->scene && t->scene->basact) ? t->scene->basact->object : nullptr;
  if (t->spacetype == TRANS_SPACE_VIEW3D && t->obedit && !trans_is_cancelled(t)) {
    trans_edit_automerge(t);
  }
  if (t->spacetype != TRANS_SPACE_VIEW3D) {
    trans_after_update_2d(C, t);
  }
  else if (t->obedit) {
    trans_edit_after_update(t);
  }
  else if ((t->flag & TF_POSE) && t->pose_object) {
    trans_pose_after_update(C, t);
  }
  else if (active && trans_particle_edit_exists(t, active) && !(t->flag & TF_OBJECT)) {
    /* Particle keys need nothing further. */
  }
  else {
    trans_objects_after_update(C, t);
  }
  trans_object_base_flags_clear(t);
  if (t->spacetype == TRANS_SPACE_VIEW3D && (t->flag & TF_MODAL) && t->view) {
    static_cast<View3D *>(t->view)->twtype = t->saved_twtype;
  }
}
