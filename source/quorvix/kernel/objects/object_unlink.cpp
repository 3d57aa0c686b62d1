/* Clearing every reference to an object that is going away. */

#include "QKE_object.h"

#include "QKE_depsgraph.h"
#include "QKE_main.h"
#include "QKE_group.h"
#include "QKE_object_hooks.h"
#include "QKE_sca.h"
#include "QKE_texture.h"
#include "QKE_seq_iter.h"
#include "object_intern.h"

#include "camera_types.h"
#include "lamp_types.h"
#include "outliner_types.h"
#include "scene_types.h"
#include "screen_types.h"
#include "space_types.h"
#include "texture_types.h"
#include "view3d_types.h"

template <typename T> static T *qke_next(T *block)
{
  return static_cast<T *>(block->id.next);
}

static void qke_clear_if(Object **pointer, const Object *ob)
{
  if (*pointer == ob) {
    *pointer = nullptr;
  }
}

static void qke_modifier_link_clear(void *user_data, Object *owner, Object **pointer)
{
  if (*pointer == static_cast<Object *>(user_data)) {
    *pointer = nullptr;
    owner->recalc |= OB_RECALC_ALL;
  }
}

static bool qke_object_has_cloth(Object *ob)
{
  for (Link *md = static_cast<Link *>(ob->modifiers.first); md; md = md->next) {
    if (qke_modifier_type(reinterpret_cast<ModifierData *>(md)) == QKE_MODIFIER_CLOTH) {
      return true;
    }
  }
  return false;
}

static void qke_texture_slots_clear(MTex **slots, const Object *ob)
{
  if (!slots) {
    return;
  }
  for (int a = 0; a < MAX_MTEX; a++) {
    if (slots[a]) {
      qke_clear_if(&slots[a]->object, ob);
    }
  }
}

static MTex **qke_id_texture_slots(ID *id)
{
  MTex **slots = nullptr;
  QKE_id_texture_slots_get(id, &slots, nullptr);
  return slots;
}

/* What another object O holds of ob: proxy links, its parent, modifier, curve, pose and
 * constraint targets, brick pointers and particle targets. A cleared parent or a modifier or
 * curve link means a full recalculation; constraint and particle targets mean new data. */
static void qke_object_clear_from(Object *other, Object *ob)
{
  const QKE_ObjectHooks &hooks = QKE_object_hooks;

  qke_clear_if(&other->proxy, ob);
  if (other->proxy_from == ob) {
    other->proxy_from = nullptr;
    other->recalc |= OB_RECALC_OB;
  }
  qke_clear_if(&other->proxy_group, ob);
  if (other->parent == ob) {
    other->parent = nullptr;
    other->recalc |= OB_RECALC_ALL;
  }

  if (hooks.modifiers_foreach_object_link) {
    hooks.modifiers_foreach_object_link(other, qke_modifier_link_clear, ob);
  }

  if ((other->type == OB_CURVE || other->type == OB_TEXT) && other->data &&
      hooks.curve_clear_object_refs) {
    if (hooks.curve_clear_object_refs(static_cast<ID *>(other->data), ob) > 0) {
      other->recalc |= OB_RECALC_ALL;
    }
  }

  if (other->type == OB_ARMATURE && other->pose && hooks.pose_clear_object_refs) {
    if (hooks.pose_clear_object_refs(other->pose, ob)) {
      other->recalc |= OB_RECALC_DATA;
    }
  }

  QKE_logic_remove_object_pointer(other, ob);

  if (hooks.constraints_clear_target &&
      hooks.constraints_clear_target(&other->constraints, ob) > 0) {
    other->recalc |= OB_RECALC_DATA;
  }

  /* A force field that goes away changes what soft bodies and cloth simulate. */
  if (ob->pd && (other->soft || qke_object_has_cloth(other))) {
    other->recalc |= OB_RECALC_DATA;
  }

  if (hooks.particlesystem_clear_object_refs) {
    for (Link *link = static_cast<Link *>(other->particlesystem.first); link; link = link->next) {
      if (hooks.particlesystem_clear_object_refs(reinterpret_cast<ParticleSystem *>(link), ob)) {
        other->recalc |= OB_RECALC_DATA;
      }
    }
  }
  if (other->particlesystem.first && ob->pd) {
    other->recalc |= OB_RECALC_DATA;
  }
}

static void qke_scene_clear_object(Scene *sce, Object *ob)
{
  qke_clear_if(&sce->camera, ob);
  if (sce->toolsettings) {
    qke_clear_if(&sce->toolsettings->particle.object, ob);
  }
  for (TimeMarker *marker = static_cast<TimeMarker *>(sce->markers.first); marker;
       marker = marker->next) {
    qke_clear_if(&marker->camera, ob);
  }
  if (sce->ed) {
    SeqArrayIter iter;
    for (seq_iter_begin(sce->ed, &iter, 0); iter.valid; seq_iter_next(&iter)) {
      qke_clear_if(&iter.current->scene_camera, ob);
    }
    seq_iter_end(&iter);
  }
}

static void qke_screen_clear_object(bScreen *screen, Object *ob)
{
  for (ScrArea *area = static_cast<ScrArea *>(screen->areabase.first); area; area = area->next) {
    for (SpaceLink *sl = static_cast<SpaceLink *>(area->spacedata.first); sl; sl = sl->next) {
      if (sl->spacetype == SPACE_VIEW3D) {
        View3D *v3d = reinterpret_cast<View3D *>(sl);
        qke_clear_if(&v3d->camera, ob);
        if (v3d->localvd) {
          qke_clear_if(&v3d->localvd->camera, ob);
        }
      } else if (sl->spacetype == SPACE_OUTLINER) {
        TreeStore *ts = reinterpret_cast<SpaceOops *>(sl)->treestore;
        if (!ts || !ts->data) {
          continue;
        }
        for (int a = 0; a < ts->usedelem; a++) {
          if (ts->data[a].id == &ob->id) {
            ts->data[a].id = nullptr;
          }
        }
      }
    }
  }
}

/* In this order: ob's own controllers and actuators leave the other bricks; every object
 * (library ones too) drops what it holds of ob; material and lamp texture slots; environment
 * maps; the display lists of the metaball family's basis; local worlds; local scenes (camera,
 * tool settings, markers, strips); 3D views and outliners; groups; camera focus objects; last
 * the scenes whose graph holds ob are sorted anew. */
void QKE_object_clear_references(Scene *scene, Object *ob)
{
  Main *main = qke_object_main();
  if (!ob || !main) {
    return;
  }
  const QKE_ObjectHooks &hooks = QKE_object_hooks;

  for (Link *cont = static_cast<Link *>(ob->controllers.first); cont; cont = cont->next) {
    QKE_controller_unlink(reinterpret_cast<bController *>(cont));
  }
  QKE_actuators_unlink(&ob->actuators);

  for (Object *other = static_cast<Object *>(main->objects.first); other; other = qke_next(other)) {
    qke_object_clear_from(other, ob);
  }

  for (ID *ma = static_cast<ID *>(main->materials.first); ma; ma = static_cast<ID *>(ma->next)) {
    qke_texture_slots_clear(qke_id_texture_slots(ma), ob);
  }
  for (Lamp *la = static_cast<Lamp *>(main->lamps.first); la; la = qke_next(la)) {
    qke_texture_slots_clear(la->mtex, ob);
  }

  for (Tex *tex = static_cast<Tex *>(main->textures.first); tex; tex = qke_next(tex)) {
    if (tex->env) {
      qke_clear_if(&tex->env->object, ob);
    }
  }

  if (scene && ob->type == OB_META && hooks.mball_basis_of_family && hooks.displist_free_list) {
    Object *basis = hooks.mball_basis_of_family(scene, ob);
    if (basis) {
      hooks.displist_free_list(&basis->disp);
    }
  }

  for (ID *wo = static_cast<ID *>(main->worlds.first); wo; wo = static_cast<ID *>(wo->next)) {
    if (!wo->lib) {
      qke_texture_slots_clear(qke_id_texture_slots(wo), ob);
    }
  }

  for (Scene *sce = static_cast<Scene *>(main->scenes.first); sce; sce = qke_next(sce)) {
    if (!sce->id.lib) {
      qke_scene_clear_object(sce, ob);
    }
  }

  for (bScreen *screen = static_cast<bScreen *>(main->screens.first); screen;
       screen = qke_next(screen)) {
    qke_screen_clear_object(screen, ob);
  }

  QKE_groups_remove_object(ob);

  for (Camera *cam = static_cast<Camera *>(main->cameras.first); cam; cam = qke_next(cam)) {
    qke_clear_if(&cam->dof_ob, ob);
  }

  /* A scene's graph has a node for every object that something there depends on, in the scene
   * or not (a modifier's, constraint's or particle instance's object): kept, the next update
   * would read the freed object through it. */
  for (Scene *sce = static_cast<Scene *>(main->scenes.first); sce; sce = qke_next(sce)) {
    if (sce->theDag && dag_find_node(sce->theDag, ob)) {
      DAG_sort_scene_bases(sce);
    }
  }
}
