/* Groups: membership, lookups, unlinking and the evaluation of a group for an instancing
 * parent. */

#include "QKE_group.h"
#include "HOOK_registry.h"

#include "QKE_global.h"
#include "QKE_id.h"
#include "QKE_idprop.h"
#include "QKE_idtype.h"
#include "QKE_main.h"
#include "QKE_material.h"
#include "QKE_object_hooks.h"
#include "QKE_object_transform.h"
#include "QKE_scene.h"

#include "MEM_guardedalloc.h"
#include "QVI_listbase.h"

#include "object_legacy_types.h"
#include "object_types.h"
#include "scene_types.h"

#include <cmath>
#include <cstdio>

QKE_GroupHooks QKE_group_hooks = {};
HOOK_TABLE_BEGIN(QKE_GroupHooks, QKE_group_hooks)
  HOOK_SLOT(particle_settings_clear_group)
  HOOK_SLOT(simulations_clear_group)
HOOK_TABLE_END(QKE_group_hooks)

static Base *qke_scene_base_of(Scene *scene, const Object *ob)
{
  if (!scene) {
    return nullptr;
  }
  for (Base *base = static_cast<Base *>(scene->base.first); base; base = base->next) {
    if (base->object == ob) {
      return base;
    }
  }
  return nullptr;
}

/* ---- Blocks ---- */

Group *QKE_group_add(const char *name)
{
  Main *main = QKE_globals.main;
  if (!main) {
    return nullptr;
  }
  Group *group = reinterpret_cast<Group *>(QKE_id_create_in_list(&main->groups, ID_GR, name));
  if (!group) {
    return nullptr;
  }
  group->layer = GROUP_LAYER_ALL;
  return group;
}

Group *QKE_group_copy(const Group *group)
{
  if (!group) {
    return nullptr;
  }
  Group *copy = static_cast<Group *>(MEM_duplicate_block(group));
  if (!copy) {
    return nullptr;
  }
  /* The copy is in no list: links into the source's list would let a later unlink corrupt it,
   * and shared ID properties would be freed twice. */
  copy->id.next = copy->id.prev = nullptr;
  copy->id.properties = group->id.properties ? IDP_duplicate(group->id.properties) : nullptr;
  QVI_list_duplicate(&copy->gobject, &group->gobject);
  return copy;
}

void QKE_group_free(Group *group)
{
  if (!group) {
    return;
  }
  QVI_list_free_links(&group->gobject);
}

/* ---- Membership ---- */

int group_add_object(Group *group, Object *ob)
{
  if (!group || !ob || QKE_group_contains_object(ob, group)) {
    return 0;
  }
  GroupObject *go = MEM_calloc_struct<GroupObject>("groupobject");
  if (!go) {
    return 0;
  }
  go->ob = ob;
  QVI_list_push_back(&group->gobject, go);
  return 1;
}

int QKE_group_add_object(Group *group, Object *ob, Scene *scene, Base *base)
{
  if (!group_add_object(group, ob)) {
    return 0;
  }
  if (!(ob->flag & OB_FROMGROUP)) {
    if (!base) {
      base = qke_scene_base_of(scene, ob);
    }
    ob->flag |= OB_FROMGROUP;
    if (base) {
      base->flag |= BA_FROMGROUP;
    }
  }
  return 1;
}

int group_remove_object(Group *group, Object *ob)
{
  if (!group) {
    return 0;
  }
  int removed = 0;
  GroupObject *go = static_cast<GroupObject *>(group->gobject.first);
  while (go) {
    GroupObject *next = go->next;
    if (go->ob == ob) {
      QVI_list_unlink_free(&group->gobject, go);
      removed = 1;
    }
    go = next;
  }
  return removed;
}

int QKE_group_remove_object(Group *group, Object *ob, Scene *scene, Base *base)
{
  if (!group_remove_object(group, ob)) {
    return 0;
  }
  if (ob && !QKE_group_find_with_object(ob, nullptr)) {
    ob->flag &= ~OB_FROMGROUP;
    if (!base) {
      base = qke_scene_base_of(scene, ob);
    }
    if (base) {
      base->flag &= ~BA_FROMGROUP;
    }
  }
  return 1;
}

int QKE_group_contains_object(const Object *ob, const Group *group)
{
  if (!ob || !group) {
    return 0;
  }
  for (const GroupObject *go = static_cast<const GroupObject *>(group->gobject.first); go;
       go = go->next) {
    if (go->ob == ob) {
      return 1;
    }
  }
  return 0;
}

Group *QKE_group_find_with_object(const Object *ob, Group *after)
{
  if (!ob) {
    return nullptr;
  }
  Group *group = nullptr;
  if (after) {
    group = static_cast<Group *>(after->id.next);
  } else if (QKE_globals.main) {
    group = static_cast<Group *>(QKE_globals.main->groups.first);
  }
  for (; group; group = static_cast<Group *>(group->id.next)) {
    if (QKE_group_contains_object(ob, group)) {
      return group;
    }
  }
  return nullptr;
}

/* ---- Evaluation for an instancing parent ---- */

void QKE_group_tag_recalc(Group *group)
{
  if (!group) {
    return;
  }
  for (GroupObject *go = static_cast<GroupObject *>(group->gobject.first); go; go = go->next) {
    if (go->ob) {
      go->ob->recalc = short(go->recalc);
    }
  }
}

/* A copy uses the strip's action and curve too, and owns its modifiers. */
static bActionStrip *qke_nla_strip_copy(const bActionStrip *strip)
{
  auto *copy = static_cast<bActionStrip *>(MEM_duplicate_block(strip));
  if (!copy) {
    return nullptr;
  }
  copy->next = copy->prev = nullptr;
  QVI_list_duplicate(&copy->modifiers, &strip->modifiers);
  QKE_id_user_increment(reinterpret_cast<ID *>(copy->act));
  QKE_id_user_increment(reinterpret_cast<ID *>(copy->ipo));
  return copy;
}

static void qke_nla_strips_free(ListBase *strips)
{
  for (bActionStrip *strip = static_cast<bActionStrip *>(strips->first); strip;
       strip = strip->next) {
    QKE_id_user_decrement(reinterpret_cast<ID *>(strip->act));
    QKE_id_user_decrement(reinterpret_cast<ID *>(strip->ipo));
    QVI_list_free_links(&strip->modifiers);
  }
  QVI_list_free_links(strips);
}

static bool qke_has_nla_strips(const Object *ob)
{
  return ob->nlastrips.first != nullptr;
}

int QKE_group_is_animated(Object *parent, Group *group)
{
  if (parent && (QKE_object_time_offset(parent) != 0.0f || qke_has_nla_strips(parent))) {
    return 1;
  }
  if (!group) {
    return 0;
  }
  for (GroupObject *go = static_cast<GroupObject *>(group->gobject.first); go; go = go->next) {
    if (go->ob && go->ob->proxy) {
      return 1;
    }
  }
  return 0;
}

/* The one saved state of the NLA replacement: the object's own strips and action while the
 * parent's strips stand in for them. The owner is kept so that a replacement started for a
 * second object before the first ended is refused instead of mixing up the two objects'
 * strips (which would free one object's strips and hand its action to the other). */
struct qke_NlaSaved {
  Object *owner;
  ListBase strips;
  bAction *action;
};
static qke_NlaSaved qke_nla_saved = {};

/* mode 's' puts copies of the parent's strips that name ob in place of ob's own strips and
 * action; mode 'e' frees them and puts ob's own back. */
static void group_replace_nla(Object *parent, Object *ob, char mode)
{
  ListBase *ob_strips = &ob->nlastrips;
  const ListBase *parent_strips = &parent->nlastrips;

  if (mode == 's') {
    if (qke_nla_saved.owner && qke_nla_saved.owner != ob) {
      std::printf("group NLA replacement for %s refused: %s is still replaced\n", ob->id.name + 2,
                  qke_nla_saved.owner->id.name + 2);
      return;
    }
    for (const bActionStrip *strip = static_cast<const bActionStrip *>(parent_strips->first);
         strip; strip = strip->next) {
      if (strip->object != ob) {
        continue;
      }
      if (!qke_nla_saved.owner) {
        qke_nla_saved.owner = ob;
        qke_nla_saved.strips = *ob_strips;
        qke_nla_saved.action = ob->action;
        ob->nlaflag |= OB_NLA_OVERRIDE;
        ob_strips->first = ob_strips->last = nullptr;
        ob->action = nullptr;
      }
      QVI_list_push_back(ob_strips, qke_nla_strip_copy(strip));
    }
    return;
  }

  if (mode == 'e' && qke_nla_saved.owner == ob) {
    qke_nla_strips_free(ob_strips);
    *ob_strips = qke_nla_saved.strips;
    ob->action = qke_nla_saved.action;
    qke_nla_saved = {};
  }
}

/* An offset parent moves the group to its local time: the frame lowered by the offset rounded
 * to the nearest whole frame. Each tagged member takes its saved tags, is updated with the
 * parent's strips for it, and keeps the tags for a regular update when it stands in the scene
 * too. */
void QKE_group_evaluate_for_parent(Scene *scene, Object *parent, Group *group)
{
  if (!scene || !parent || !group) {
    return;
  }
  const float offset = QKE_object_time_offset(parent);
  if (offset == 0.0f && !qke_has_nla_strips(parent)) {
    for (GroupObject *go = static_cast<GroupObject *>(group->gobject.first); go; go = go->next) {
      if (go->ob && go->ob->recalc) {
        QKE_object_run_update(scene, go->ob);
      }
    }
    return;
  }

  const int saved_frame = scene->r.cfra;
  scene->r.cfra -= int(std::floor(offset + 0.5f));
  for (GroupObject *go = static_cast<GroupObject *>(group->gobject.first); go; go = go->next) {
    if (!go->ob || !go->recalc) {
      continue;
    }
    go->ob->recalc = short(go->recalc);
    group_replace_nla(parent, go->ob, 's');
    QKE_object_run_update(scene, go->ob);
    group_replace_nla(parent, go->ob, 'e');
    go->ob->recalc = short(go->recalc);
  }
  scene->r.cfra = saved_frame;
}

/* ---- Unlinking ---- */

void QKE_group_unlink(Group *group)
{
  Main *main = QKE_globals.main;
  if (!group || !main) {
    return;
  }
  QKE_materials_clear_group(main, group);

  for (Scene *scene = static_cast<Scene *>(main->scenes.first); scene;
       scene = static_cast<Scene *>(scene->id.next)) {
    for (Base *base = static_cast<Base *>(scene->base.first); base; base = base->next) {
      QKE_group_remove_object(group, base->object, scene, base);
    }
    for (SceneRenderLayer *srl = static_cast<SceneRenderLayer *>(scene->r.layers.first); srl;
         srl = srl->next) {
      if (srl->light_override == group) {
        srl->light_override = nullptr;
      }
    }
  }

  for (Object *ob = static_cast<Object *>(main->objects.first); ob;
       ob = static_cast<Object *>(ob->id.next)) {
    if (ob->dup_group == group) {
      ob->dup_group = nullptr;
      /* Strips of a group duplicator name group members. */
      for (bActionStrip *strip = static_cast<bActionStrip *>(ob->nlastrips.first); strip;
           strip = strip->next) {
        strip->object = nullptr;
      }
    }
    if (QKE_group_hooks.particle_settings_clear_group) {
      for (Link *psys = static_cast<Link *>(ob->particlesystem.first); psys; psys = psys->next) {
        QKE_group_hooks.particle_settings_clear_group(reinterpret_cast<ParticleSystem *>(psys),
                                                      group);
      }
    }
    if (QKE_group_hooks.simulations_clear_group) {
      QKE_group_hooks.simulations_clear_group(ob, group);
    }
  }
  group->id.us = 0;
}

/* ---- Start-up ---- */

static void qke_group_free_id(ID *id)
{
  QKE_group_free(reinterpret_cast<Group *>(id));
}

static ID *qke_group_copy_id(ID *id)
{
  return reinterpret_cast<ID *>(QKE_group_copy(reinterpret_cast<Group *>(id)));
}

void QKE_groups_remove_object(Object *ob)
{
  if (!QKE_globals.main) {
    return;
  }
  for (Group *group = static_cast<Group *>(QKE_globals.main->groups.first); group;
       group = static_cast<Group *>(group->id.next)) {
    QKE_group_remove_object(group, ob, nullptr, nullptr);
  }
}

void QKE_group_init(void)
{
  QKE_IDTypeOps *ops = QKE_idtype_ops(ID_GR);
  ops->free = qke_group_free_id;
  ops->copy = qke_group_copy_id;
}
