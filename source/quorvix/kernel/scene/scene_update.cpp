/* Bringing a scene to a frame, updating what is tagged, making a scene the current one, and the
 * render simplification helpers. */

#include "QKE_scene.h"

#include "QKE_depsgraph.h"
#include "QKE_global.h"
#include "QKE_group.h"
#include "QKE_main.h"
#include "QKE_object_transform.h"
#include "scene_intern.h"

#include "QVI_listbase.h"

#include "anim_types.h"
#include "group_types.h"
#include "object_types.h"
#include "scene_types.h"

#include <cstring>

/* An object's time is forced to be evaluated again when it differs from every frame. */
constexpr float OB_CTIME_UNSET = -1234567.0f;

/* The scene time of the render frame. */
static float qke_scene_time(Scene *scene)
{
  return QKE_scene_frame_to_time(scene, nullptr, float(scene->r.cfra), 0.0f);
}

/* The scenes of scene's set chain followed by scene itself: sets first, since the current scene
 * may depend on its sets and not the other way round. */
template <typename Fn> static void qke_foreach_set_then_scene(Scene *scene, Fn fn)
{
  int hops = 0;
  for (Scene *set = qke_scene_next_set(scene, &hops); set; set = qke_scene_next_set(set, &hops)) {
    fn(set);
  }
  fn(scene);
}

/* Runs the update of every object of owner's bases, with scene as the evaluation scene, and
 * of the groups they instance. */
static void qke_update_bases(Scene *owner, Scene *scene)
{
  for (Base *base = static_cast<Base *>(owner->base.first); base; base = base->next) {
    Object *ob = base->object;
    if (!ob) {
      continue;
    }
    QKE_object_run_update(scene, ob);
    if ((ob->transflag & OB_DUPLIGROUP) && ob->dup_group) {
      QKE_group_tag_recalc(ob->dup_group);
      QKE_group_evaluate_for_parent(scene, ob, ob->dup_group);
    }
  }
}

/* 1. the time of the frame; 2. graphs for scenes without one; 3. time-dependent tags;
 * 4. all animation; 5. every object, sets first, each set at the scene's frame. */
void QKE_scene_evaluate_frame(Scene *scene, int layers)
{
  if (!scene) {
    return;
  }
  const float time = qke_scene_time(scene);

  int hops = 0;
  for (Scene *iter = scene; iter; iter = qke_scene_next_set(iter, &hops)) {
    if (!iter->theDag) {
      DAG_sort_scene_bases(iter);
    }
  }

  DAG_scene_tag_time_dependent(scene, layers);

  if (QKE_scene_hooks.animsys_evaluate_all) {
    QKE_scene_hooks.animsys_evaluate_all(QKE_globals.main, time);
  }

  const int frame = scene->r.cfra;
  qke_foreach_set_then_scene(scene, [frame](Scene *iter) {
    const int own_frame = iter->r.cfra;
    iter->r.cfra = frame;
    qke_update_bases(iter, iter);
    iter->r.cfra = own_frame;
  });
}

void QKE_scene_update_tagged(Scene *scene)
{
  if (!scene) {
    return;
  }
  const float time = qke_scene_time(scene);
  scene->physics_settings.quick_cache_step = 0;

  qke_foreach_set_then_scene(scene, [scene](Scene *iter) { qke_update_bases(iter, scene); });

  /* The scene's own animation (the sequencer's) when it was tagged. */
  if (scene->adt && (scene->adt->recalc & 0x2) && QKE_scene_hooks.animsys_eval_animdata) {
    QKE_scene_hooks.animsys_eval_animdata(&scene->id, scene->adt, time, 0);
  }

  if (scene->physics_settings.quick_cache_step && QKE_scene_hooks.ptcache_quick_cache_all) {
    QKE_scene_hooks.ptcache_quick_cache_all(scene);
  }
}

int QKE_scene_check_set_cycle(Scene *scene)
{
  if (!scene || !scene->set) {
    return 1;
  }
  const int total = QKE_globals.main ? QVI_list_count(&QKE_globals.main->scenes) : 0;
  int hops = 0;
  for (Scene *iter = scene; iter->set; iter = iter->set, hops++) {
    if (hops > total) {
      scene->set = nullptr;
      return 0;
    }
  }
  return 1;
}

/* 1. set cycles broken; 2. selection and group marks of all objects reset; 3. graphs sorted;
 * 4. objects take layers and flags from their bases, and are made to re-evaluate their time. */
void QKE_scene_prepare_as_current(Scene *scene)
{
  Main *main = QKE_globals.main;
  if (!scene || !main) {
    return;
  }
  QKE_scene_check_set_cycle(scene);

  for (Object *ob = static_cast<Object *>(main->objects.first); ob;
       ob = static_cast<Object *>(ob->id.next)) {
    ob->flag &= ~(BA_SELECT | OB_FROMGROUP);
  }
  for (Group *group = static_cast<Group *>(main->groups.first); group;
       group = static_cast<Group *>(group->id.next)) {
    for (GroupObject *go = static_cast<GroupObject *>(group->gobject.first); go; go = go->next) {
      if (go->ob) {
        go->ob->flag |= OB_FROMGROUP;
      }
    }
  }

  DAG_sort_scene_bases(scene);
  int hops = 0;
  for (Scene *set = qke_scene_next_set(scene, &hops); set; set = qke_scene_next_set(set, &hops)) {
    if (!set->theDag) {
      DAG_sort_scene_bases(set);
    }
  }

  for (Base *base = static_cast<Base *>(scene->base.first); base; base = base->next) {
    Object *ob = base->object;
    if (!ob) {
      continue;
    }
    ob->lay = base->lay;
    base->flag &= ~BA_FROMGROUP;
    base->flag |= ob->flag & OB_FROMGROUP;
    ob->flag = short(base->flag);
    ob->ctime = OB_CTIME_UNSET;
  }
}

void QKE_scene_prepare_by_name(const char *name)
{
  if (!name || !QKE_globals.main) {
    return;
  }
  for (Scene *scene = static_cast<Scene *>(QKE_globals.main->scenes.first); scene;
       scene = static_cast<Scene *>(scene->id.next)) {
    if (std::strcmp(scene->id.name + 2, name) == 0) {
      QKE_scene_prepare_as_current(scene);
      return;
    }
  }
}

/* Render simplification. */

int QKE_render_simplify_subsurf_level(const RenderData *r, int level)
{
  if (!(r->mode & R_SIMPLIFY)) {
    return level;
  }
  return r->simplify_subsurf < level ? r->simplify_subsurf : level;
}

int QKE_render_simplify_child_particles(const RenderData *r, int count)
{
  if (!(r->mode & R_SIMPLIFY)) {
    return count;
  }
  return int(r->simplify_particles * float(count));
}

int QKE_render_simplify_shadow_samples(const RenderData *r, int samples)
{
  if (!(r->mode & R_SIMPLIFY) || samples <= 0) {
    return samples;
  }
  return r->simplify_shadowsamples < samples ? r->simplify_shadowsamples : samples;
}

float QKE_render_simplify_ao_sss_error(const RenderData *r, float error)
{
  if (!(r->mode & R_SIMPLIFY)) {
    return error;
  }
  return ((1.0f - r->simplify_aosss) * 10.0f + 1.0f) * error;
}
