/* The per-object update of the scene update: transform, object data, particle systems, the
 * quick-cache check and proxies, for an object tagged for recalculation. */

#include "QKE_object_transform.h"

#include "QKE_depsgraph.h"
#include "QKE_global.h"
#include "QKE_id.h"
#include "QKE_idtype.h"
#include "QKE_object_eval_hooks.h"
#include "QKE_object_hooks.h"
#include "QKE_scene.h"

#include "QVI_listbase.h"
#include "QVI_math.h"

#include "anim_types.h"
#include "object_types.h"
#include "particle_types.h"
#include "physics_types.h"
#include "pose_types.h"
#include "scene_types.h"

#include <cstdio>

/* Custom-data masks: vertices, edges and faces; plus UV faces and colours. */
constexpr int CD_MASK_BAREMESH = 25;
constexpr int CD_MASK_RENDER_DUPLI = 121;
/* Particle settings: render as, drawn as object or group. */
constexpr int PART_DRAW_REND = 10;
/* Particle-system modifier flag: the system was updated. */
constexpr int PSYS_MODIFIER_UPDATED = 0x20;
/* Duplicate levels followed when collecting point caches. */
constexpr int MAX_DUPLI_RECUR = 8;

/* The objects whose update is under way; a proxy already among them (a proxy loop) is not
 * updated again. */
struct qke_UpdateFrame {
  const Object *ob;
  qke_UpdateFrame *up;
};
static qke_UpdateFrame *qke_update_chain = nullptr;

static bool qke_is_being_updated(const Object *ob)
{
  for (const qke_UpdateFrame *frame = qke_update_chain; frame; frame = frame->up) {
    if (frame->ob == ob) {
      return true;
    }
  }
  return false;
}

static AnimData *qke_animdata_of(ID *id)
{
  if (!id || !QKE_idtype_has_animdata(QKE_id_code(id))) {
    return nullptr;
  }
  return *reinterpret_cast<AnimData **>(reinterpret_cast<char *>(id) + sizeof(ID));
}

static void qke_eval_drivers(ID *id, AnimData *adt, float time)
{
  if (adt && QKE_scene_hooks.animsys_eval_animdata) {
    QKE_scene_hooks.animsys_eval_animdata(id, adt, time, ADT_RECALC_DRIVERS);
  }
}

static void qke_update_transform(Scene *scene, Object *ob)
{
  if (QKE_globals.flags & QKE_GFLAG_DEBUG) {
    std::printf("recalcob %s\n", ob->id.name + 2);
  }
  if (!(ob->id.lib && ob->proxy_from)) {
    QKE_object_evaluate_transform(scene, ob);
    return;
  }
  /* A library object stands where its local proxy is, in the proxy group's space. */
  Object *group_ob = ob->proxy_from->proxy_group;
  if (group_ob) {
    QVI_m4_invert(group_ob->imat, group_ob->obmat);
    QVI_m4_mul(ob->obmat, ob->proxy_from->obmat, group_ob->imat);
  } else {
    QVI_m4_copy(ob->obmat, ob->proxy_from->obmat);
  }
}

static void qke_update_data(Scene *scene, Object *ob)
{
  const QKE_ObjectEvalHooks &hooks = QKE_object_eval_hooks;
  if (QKE_globals.flags & QKE_GFLAG_DEBUG) {
    std::printf("recalcdata %s\n", ob->id.name + 2);
  }
  ID *data_id = static_cast<ID *>(ob->data);
  AnimData *adt = qke_animdata_of(data_id);
  const float ctime = float(scene->r.cfra);

  switch (ob->type) {
  case OB_MESH: {
    qke_eval_drivers(data_id, adt, ctime);
    EditMesh *edit = (data_id && hooks.mesh_edit_data) ? hooks.mesh_edit_data(data_id) : nullptr;
    if (hooks.mesh_make_derived) {
      hooks.mesh_make_derived(scene, ob, edit, CD_MASK_BAREMESH);
    }
    break;
  }
  case OB_CURVE:
  case OB_SURFACE:
  case OB_TEXT:
    if (hooks.curve_build_displists) {
      hooks.curve_build_displists(scene, ob, 0);
    }
    break;
  case OB_META:
    if (hooks.mball_build_displist) {
      hooks.mball_build_displist(scene, ob);
    }
    break;
  case OB_LAMP:
  case OB_CAMERA:
    qke_eval_drivers(data_id, adt, ctime);
    break;
  case OB_LATTICE:
    if (hooks.lattice_eval_modifiers) {
      hooks.lattice_eval_modifiers(scene, ob);
    }
    break;
  case OB_ARMATURE: {
    const int pose_flag = ob->pose ? ob->pose->flag : 0;
    if ((!ob->pose || (pose_flag & POSE_RECALC)) && QKE_object_hooks.pose_rebuild_channels) {
      QKE_object_hooks.pose_rebuild_channels(ob, data_id);
    }
    qke_eval_drivers(data_id, adt, ctime);
    if (ob->id.lib && ob->proxy_from) {
      if (hooks.pose_copy_result && ob->pose && ob->proxy_from->pose) {
        hooks.pose_copy_result(ob->pose, ob->proxy_from->pose);
      }
    } else if (hooks.pose_solve) {
      hooks.pose_solve(scene, ob);
    }
    break;
  }
  default:
    break;
  }
}

/* Each enabled system is advanced (noting whether it renders duplicates), a disabled one marked
 * for deletion is removed. While rendering with particle duplicates, the render mesh is made
 * once so that the duplicates are built from render-level geometry. */
static void qke_update_particle_systems(Scene *scene, Object *ob)
{
  const QKE_ObjectEvalHooks &hooks = QKE_object_eval_hooks;
  ob->transflag &= ~OB_DUPLIPARTS;
  if (!QKE_dag_hooks.particle_system_enabled) {
    return;
  }
  Link *link = static_cast<Link *>(ob->particlesystem.first);
  while (link) {
    Link *next = link->next;
    ParticleSystem *psys = reinterpret_cast<ParticleSystem *>(link);
    QKE_ParticleSystemInfo info = {};
    const int has_info = hooks.particle_system_info && hooks.particle_system_info(psys, &info);
    if (QKE_dag_hooks.particle_system_enabled(ob, psys)) {
      if (has_info && info.draw_as == PART_DRAW_REND &&
          ((info.ren_as == PART_DRAW_OB && info.dup_ob) ||
           (info.ren_as == PART_DRAW_GR && info.dup_group))) {
        ob->transflag |= OB_DUPLIPARTS;
      }
      if (hooks.particle_system_update) {
        hooks.particle_system_update(scene, ob, psys);
      }
    } else if ((info.flag & PSYS_DELETE) && QKE_object_hooks.particlesystem_destroy) {
      QVI_list_unlink(&ob->particlesystem, link);
      QKE_object_hooks.particlesystem_destroy(ob, psys);
    }
    link = next;
  }

  if (!QKE_globals_rendering() || !(ob->transflag & OB_DUPLIPARTS)) {
    return;
  }
  if (hooks.mesh_render_derived) {
    DerivedMesh *dm = hooks.mesh_render_derived(scene, ob, CD_MASK_RENDER_DUPLI);
    if (dm && QKE_object_hooks.derivedmesh_release) {
      QKE_object_hooks.derivedmesh_release(dm);
    }
  }
  if (hooks.particle_system_modifier_clear_flag) {
    for (Link *psys = static_cast<Link *>(ob->particlesystem.first); psys; psys = psys->next) {
      hooks.particle_system_modifier_clear_flag(ob, reinterpret_cast<ParticleSystem *>(psys),
                                                PSYS_MODIFIER_UPDATED);
    }
  }
}

static void qke_note_quick_cache(void *user, int flag, int step)
{
  Scene *scene = static_cast<Scene *>(user);
  if ((flag & PTCACHE_BAKED) || !(flag & PTCACHE_QUICK_CACHE)) {
    return;
  }
  if ((flag & PTCACHE_OUTDATED) || !(flag & PTCACHE_SIMULATION_VALID)) {
    int &quick_step = scene->physics_settings.quick_cache_step;
    quick_step = quick_step ? (step < quick_step ? step : quick_step) : step;
  }
}

void QKE_object_run_update(Scene *scene, Object *ob)
{
  if (!scene || !ob) {
    return;
  }
  /* A group instance inside a group it instances meets itself again through its duplis' point
   * caches, which update the group's tagged members. */
  if (qke_is_being_updated(ob)) {
    return;
  }
  qke_UpdateFrame frame = {ob, qke_update_chain};
  qke_update_chain = &frame;

  if (ob->recalc & OB_RECALC_ALL) {
    if (ob->pose && QKE_object_eval_hooks.pose_channels_hash_make) {
      QKE_object_eval_hooks.pose_channels_hash_make(ob->pose);
    }
    qke_update_transform(scene, ob);
    if (ob->recalc & OB_RECALC_DATA) {
      qke_update_data(scene, ob);
    }
    if (ob->particlesystem.first) {
      qke_update_particle_systems(scene, ob);
    }
    if (QKE_object_eval_hooks.ptcache_foreach) {
      QKE_object_eval_hooks.ptcache_foreach(ob, scene, MAX_DUPLI_RECUR, qke_note_quick_cache,
                                            scene);
    }
    /* A proxy in no group is updated here; group proxies are updated by their group. */
    if (ob->proxy && !ob->proxy_group) {
      ob->proxy->proxy_from = ob;
      if (!qke_is_being_updated(ob->proxy)) {
        QKE_object_run_update(scene, ob->proxy);
      }
    }
    ob->recalc &= ~OB_RECALC_ALL;
  }

  if (ob->proxy) {
    ob->proxy->proxy_from = ob;
  }
  qke_update_chain = frame.up;
}
