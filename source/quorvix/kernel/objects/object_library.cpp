/* Library objects: making them local, the library tests, proxies, and linking modifiers from
 * one object to another. */

#include "QKE_object.h"

#include "QKE_group.h"
#include "QKE_id.h"
#include "QKE_main.h"
#include "QKE_object_hooks.h"
#include "object_intern.h"

#include "particle_types.h"
#include "scene_types.h"

#include "MEM_guardedalloc.h"
#include "QVI_listbase.h"

#include <cstdio>
#include <cstring>

static Scene *qke_next_scene(Scene *sce)
{
  return static_cast<Scene *>(sce->id.next);
}

static bool qke_scene_has_base_of(const Scene *sce, const Object *ob)
{
  for (const Base *base = static_cast<const Base *>(sce->base.first); base; base = base->next) {
    if (base->object == ob) {
      return true;
    }
  }
  return false;
}

/* What the object uses from libraries is now used directly by the document. */
static void qke_object_users_make_extern(Object *ob)
{
  QKE_id_make_extern(static_cast<ID *>(ob->data));
  QKE_id_make_extern(reinterpret_cast<ID *>(ob->dup_group));
  if (ob->mat) {
    for (int a = 0; a < ob->totcol; a++) {
      QKE_id_make_extern(reinterpret_cast<ID *>(ob->mat[a]));
    }
  }
  for (ParticleSystem *psys = static_cast<ParticleSystem *>(ob->particlesystem.first); psys;
       psys = psys->next) {
    QKE_id_make_extern(psys->part ? &psys->part->id : nullptr);
  }
}

/* The users of an object are the scenes with a base of it, each counted once:
 * 1. a local object stays as it is; a library one first loses its proxy links;
 * 2. with one user, or only local scenes as users, it becomes local;
 * 3. used by local and library scenes, the local scenes' bases move to a copy of it;
 * 4. used by library scenes only (or none), it stays in its library and nothing more happens;
 * otherwise what it uses from libraries becomes extern. */
void QKE_object_localize(Object *ob)
{
  if (!ob || !ob->id.lib) {
    return;
  }
  ob->proxy = nullptr;
  ob->proxy_from = nullptr;

  if (ob->id.us == 1) {
    qke_id_become_local(&ob->id);
    qke_object_users_make_extern(ob);
    return;
  }

  Main *main = qke_object_main();
  if (!main) {
    return;
  }
  bool local_user = false, library_user = false;
  for (Scene *sce = static_cast<Scene *>(main->scenes.first); sce; sce = qke_next_scene(sce)) {
    if (!qke_scene_has_base_of(sce, ob)) {
      continue;
    }
    if (sce->id.lib) {
      library_user = true;
    } else {
      local_user = true;
    }
  }
  if (!local_user) {
    return;
  }

  if (!library_user) {
    qke_id_become_local(&ob->id);
  } else {
    Object *copy = QKE_object_duplicate(ob);
    if (!copy) {
      return;
    }
    copy->id.us = 0;
    for (Scene *sce = static_cast<Scene *>(main->scenes.first); sce; sce = qke_next_scene(sce)) {
      if (sce->id.lib) {
        continue;
      }
      for (Base *base = static_cast<Base *>(sce->base.first); base; base = base->next) {
        if (base->object == ob) {
          base->object = copy;
          copy->id.us++;
          ob->id.us--;
        }
      }
    }
  }
  qke_object_users_make_extern(ob);
}

int QKE_object_is_linked_non_proxy(const Object *ob)
{
  return (ob && !ob->proxy && ob->id.lib) ? 1 : 0;
}

int QKE_object_is_library_data(const Object *ob)
{
  if (!ob) {
    return 0;
  }
  const ID *data = static_cast<const ID *>(ob->data);
  /* A proxy stands in for library data: it counts as library data only through its data. */
  if (ob->proxy && (!data || !data->lib)) {
    return 0;
  }
  if (ob->id.lib) {
    return 1;
  }
  return (data && data->lib) ? 1 : 0;
}

/* Proxies. */

void QKE_object_proxy_take_drivers(Object *ob, Object *target)
{
  if (ob && target && QKE_object_hooks.proxy_take_drivers) {
    QKE_object_hooks.proxy_take_drivers(ob, target);
  }
}

static void qke_object_drop_materials(Object *ob)
{
  if (ob->mat) {
    for (int a = 0; a < ob->totcol; a++) {
      QKE_id_user_decrement(reinterpret_cast<ID *>(ob->mat[a]));
    }
    MEM_free_block(ob->mat);
    ob->mat = nullptr;
  }
  if (ob->matbits) {
    MEM_free_block(ob->matbits);
    ob->matbits = nullptr;
  }
  ob->actcol = ob->totcol = 0;
}

static bool qke_type_has_materials(int type)
{
  return type == OB_MESH || type == OB_CURVE || type == OB_SURFACE || type == OB_TEXT ||
         type == OB_META;
}

/* 1. only a local object can stand in for a library object;
 * 2. the proxy links and full recalculation on both;
 * 3. the transform of the group object that instanced the target, else the target's;
 * 4. the target's parent; 5. its drivers; 6. its type and data; 7. its materials;
 * 8. for an armature its pose, at rest, with the unprotected custom shapes extern;
 * 9. its draw type. */
void QKE_object_become_proxy(Object *ob, Object *target, Object *gob)
{
  if (!ob || !target) {
    return;
  }
  if (ob->id.lib || !target->id.lib) {
    std::printf("cannot make proxy\n");
    return;
  }
  const QKE_ObjectHooks &hooks = QKE_object_hooks;

  ob->proxy = target;
  ob->proxy_group = gob;
  QKE_id_make_extern(&target->id);
  ob->recalc = target->recalc = OB_RECALC_ALL;

  const Object *placer = gob ? gob : target;
  std::memcpy(ob->loc, placer->loc, sizeof(ob->loc));
  std::memcpy(ob->rot, placer->rot, sizeof(ob->rot));
  std::memcpy(ob->size, placer->size, sizeof(ob->size));
  if (gob && gob->dup_group) {
    QKE_group_tag_recalc(gob->dup_group);
  }

  ob->parent = target->parent;
  std::memcpy(ob->parentinv, target->parentinv, sizeof(ob->parentinv));

  QKE_object_proxy_take_drivers(ob, target);

  /* The users ob held of its old data and materials go with them. */
  QKE_id_user_decrement(static_cast<ID *>(ob->data));
  ob->type = target->type;
  ob->data = target->data;
  QKE_id_user_increment(static_cast<ID *>(ob->data));

  qke_object_drop_materials(ob);
  if (target->totcol && target->mat && qke_type_has_materials(target->type)) {
    ob->colbits = target->colbits;
    ob->actcol = target->actcol;
    ob->totcol = target->totcol;
    ob->mat = static_cast<Material **>(MEM_duplicate_block(target->mat));
    ob->matbits = static_cast<char *>(MEM_duplicate_block(target->matbits));
    if (ob->mat) {
      for (int a = 0; a < ob->totcol; a++) {
        QKE_id_user_increment(reinterpret_cast<ID *>(ob->mat[a]));
      }
    } else {
      ob->actcol = ob->totcol = 0;
    }
  }

  if (target->type == OB_ARMATURE) {
    if (ob->pose && hooks.pose_destroy) {
      hooks.pose_destroy(ob->pose);
      ob->pose = nullptr;
    }
    QKE_object_take_pose_copy(ob, target);
    if (ob->pose && hooks.pose_rest) {
      hooks.pose_rest(ob->pose);
    }
    if (hooks.pose_rebuild_channels) {
      hooks.pose_rebuild_channels(ob, static_cast<ID *>(ob->data));
    }
    if (hooks.pose_unprotected_custom_shapes_make_extern) {
      hooks.pose_unprotected_custom_shapes_make_extern(ob);
    }
  }

  ob->dt = target->dt;
}

/* Modifiers. */

/* Modifiers that belong to their own object's setup and are never linked to another. */
static bool qke_modifier_is_linkable(int type)
{
  return type != QKE_MODIFIER_HOOK && type != QKE_MODIFIER_SOFTBODY &&
         type != QKE_MODIFIER_PARTICLE_INSTANCE && type != QKE_MODIFIER_COLLISION;
}

void QKE_object_replace_modifiers_from(Object *ob, Object *from)
{
  if (!ob || !from) {
    return;
  }
  QKE_object_release_modifiers(ob);
  for (Link *link = static_cast<Link *>(from->modifiers.first); link; link = link->next) {
    ModifierData *md = reinterpret_cast<ModifierData *>(link);
    if (!qke_modifier_is_linkable(qke_modifier_type(md))) {
      continue;
    }
    ModifierData *copy = qke_modifier_duplicate(md);
    if (copy) {
      QVI_list_push_back(&ob->modifiers, copy);
    }
  }
  QKE_object_append_particle_system_copies(ob, from);
  if (from->soft) {
    ob->soft = QKE_softbody_duplicate(from->soft);
  }
}
