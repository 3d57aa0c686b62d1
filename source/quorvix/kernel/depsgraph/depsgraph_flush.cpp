/* Recalculation tags: spreading objects' recalc bits along the scene's dependency graph to what
 * is visible, resetting the point caches an edit invalidates, and tagging what depends on time
 * before a frame is evaluated. */

#include "QKE_depsgraph.h"

#include "QKE_global.h"
#include "QKE_id.h"
#include "QKE_main.h"
#include "QKE_object.h"
#include "QKE_screen.h"
#include "depsgraph_intern.h"
#include "scene_intern.h"

#include "camera_types.h"
#include "group_types.h"
#include "object_types.h"
#include "particle_types.h"
#include "pose_types.h"
#include "scene_types.h"
#include "screen_types.h"

#include <cstdio>

/* ParticleSystem.recalc bits travel in the tag value above the object's three. */
constexpr int PSYS_RECALC_ALL = 0xF8;

constexpr int PTCACHE_RESET_DEPSGRAPH = 0;

static void (*qke_editors_update)(Main *main, ID *id) = nullptr;

void DAG_set_editors_update_callback(void (*fn)(Main *main, ID *id))
{
  qke_editors_update = fn;
}

static Object *qke_node_object(const DagNode *node)
{
  return node->type == ID_OB ? static_cast<Object *>(node->ob) : nullptr;
}

static int qke_ptcache_reset(Scene *scene, Object *ob)
{
  if (!QKE_dag_hooks.ptcache_reset_all_of_object) {
    return 0;
  }
  return QKE_dag_hooks.ptcache_reset_all_of_object(scene, ob, PTCACHE_RESET_DEPSGRAPH);
}

/* Visible layers. */

struct qke_VisibleData {
  Scene *scene;
  int layers;
};

static void qke_collect_window_screen(bScreen *screen, void *user)
{
  qke_VisibleData *data = static_cast<qke_VisibleData *>(user);
  if (!screen) {
    return;
  }
  if (!data->scene) {
    data->scene = screen->scene;
  }
  data->layers |= QKE_screen_visible_layers(screen, screen->scene);
}

void dag_current_scene_layers(Main *main, int *layers, Scene **scene)
{
  *layers = 0;
  *scene = nullptr;
  if (!main) {
    return;
  }
  wmWindowManager *wm = static_cast<wmWindowManager *>(main->window_managers.first);
  if (wm) {
    qke_VisibleData data = {nullptr, 0};
    if (QKE_dag_hooks.wm_foreach_window_screen) {
      QKE_dag_hooks.wm_foreach_window_screen(wm, qke_collect_window_screen, &data);
    }
    *scene = data.scene;
    *layers = data.layers;
    return;
  }
  *scene = static_cast<Scene *>(main->scenes.first);
  if (*scene) {
    *layers = (*scene)->lay;
  }
}

/* The three walks below keep explicit stacks (long parent chains would overflow the call
 * stack); each frame is a node and its next relation, so the order of visits and side effects
 * is that of the plain recursion. */

struct qke_FlushFrame {
  DagNode *node;
  DagAdjList *it;
  int flag; /* the walk's own state: reset for the cache walk, changed for the update walk */
  int pad;
};

static qke_FlushFrame *qke_flush_push(qke_DagStack *stack, DagNode *node, int flag)
{
  qke_FlushFrame *frame = static_cast<qke_FlushFrame *>(qke_dag_stack_push(stack));
  if (frame) {
    frame->node = node;
    frame->it = node->child;
    frame->flag = flag;
  }
  return frame;
}

/* Layers: a node's lay is its base's layers plus those of every object downstream, and each
 * relation to an object records the layers of its child's side. */
static void qke_flush_layer_node(qke_DagStack *stack, DagNode *start, int time)
{
  start->lasttime = time;
  start->lay = start->scelay;
  if (!qke_flush_push(stack, start, 0)) {
    return;
  }
  while (qke_FlushFrame *frame = static_cast<qke_FlushFrame *>(qke_dag_stack_top(stack))) {
    DagAdjList *it = frame->it;
    if (!it) {
      qke_dag_stack_pop(stack);
      qke_FlushFrame *caller = static_cast<qke_FlushFrame *>(qke_dag_stack_top(stack));
      if (caller) {
        caller->it->lay = frame->node->lay;
        caller->node->lay |= caller->it->lay;
        caller->it = caller->it->next;
      }
      continue;
    }
    if (it->node->type != ID_OB) {
      frame->it = it->next;
      continue;
    }
    if (it->node->lasttime != time) {
      DagNode *child = it->node;
      child->lasttime = time;
      child->lay = child->scelay;
      if (qke_flush_push(stack, child, 0)) {
        continue;
      }
    }
    it->lay = it->node->lay;
    frame->node->lay |= it->lay;
    frame->it = it->next;
  }
}

/* Steps 1 to 3 of the update flush of one node; returns "changed". */
static int qke_flush_update_enter(DagNode *node, int layers, int time)
{
  node->lasttime = time;
  int changed = 0;
  Object *ob = qke_node_object(node);

  if (ob && (ob->recalc & OB_RECALC_ALL)) {
    int all_layers = node->scelay;
    for (DagAdjList *it = node->child; it; it = it->next) {
      all_layers |= it->lay;
      Object *child = (it->lay & layers) ? qke_node_object(it->node) : nullptr;
      if (!child) {
        continue;
      }
      const short old_recalc = child->recalc;
      if (ob->recalc & OB_RECALC_OB) {
        if (it->type & DAG_REL_OB_OB) {
          child->recalc |= OB_RECALC_OB;
        }
        if (it->type & DAG_REL_OB_DATA) {
          child->recalc |= OB_RECALC_DATA;
        }
      }
      if (ob->recalc & OB_RECALC_DATA) {
        if (it->type & DAG_REL_DATA_OB) {
          child->recalc |= OB_RECALC_OB;
        }
        if (it->type & DAG_REL_DATA_DATA) {
          child->recalc |= OB_RECALC_DATA;
        }
      }
      if (old_recalc != child->recalc) {
        changed = 1;
      }
    }
    /* Nothing of it or downstream is visible: it is not evaluated, so drop the tags and what
     * was evaluated for the old data. */
    if (!(all_layers & layers)) {
      if (ob->recalc & OB_RECALC_DATA) {
        QKE_object_release_evaluated_geometry(ob);
      }
      ob->recalc &= short(~OB_RECALC_ALL);
    }
  }

  /* A child that only moves must still re-evaluate its data when this node deforms it. */
  for (DagAdjList *it = node->child; it; it = it->next) {
    Object *child = (it->lay & layers) ? qke_node_object(it->node) : nullptr;
    if (child && (child->recalc & OB_RECALC_ALL) == OB_RECALC_OB &&
        (it->type & (DAG_REL_OB_DATA | DAG_REL_DATA_DATA))) {
      child->recalc |= OB_RECALC_DATA;
    }
  }
  return changed;
}

static void qke_flush_update_node(qke_DagStack *stack, DagNode *start, int layers, int time)
{
  if (!qke_flush_push(stack, start, qke_flush_update_enter(start, layers, time))) {
    return;
  }
  while (qke_FlushFrame *frame = static_cast<qke_FlushFrame *>(qke_dag_stack_top(stack))) {
    DagAdjList *it = frame->it;
    if (!it) {
      qke_dag_stack_pop(stack);
      continue;
    }
    frame->it = it->next;
    if (frame->flag || it->node->lasttime != time) {
      DagNode *child = it->node;
      qke_flush_push(stack, child, qke_flush_update_enter(child, layers, time));
    }
  }
}

static void qke_flush_pointcache_reset(qke_DagStack *stack, Scene *scene, DagNode *start, int time,
                                       int reset)
{
  start->lasttime = time;
  if (!qke_flush_push(stack, start, reset)) {
    return;
  }
  while (qke_FlushFrame *frame = static_cast<qke_FlushFrame *>(qke_dag_stack_top(stack))) {
    DagAdjList *it = frame->it;
    if (!it) {
      qke_dag_stack_pop(stack);
      continue;
    }
    frame->it = it->next;
    Object *child = qke_node_object(it->node);
    if (!child || it->node->lasttime == time) {
      continue;
    }
    int child_reset = 0;
    if (frame->flag || (child->recalc & OB_RECALC_ALL)) {
      if (qke_ptcache_reset(scene, child)) {
        child->recalc |= OB_RECALC_DATA;
      }
      child_reset = 1;
    }
    it->node->lasttime = time;
    qke_flush_push(stack, it->node, child_reset);
  }
}

/* 1. Layers: which layers each node and relation matters on.
 * 2. Update: the recalc bits of tagged objects go to their visible dependents.
 * 3. After an edit (time 0): point caches of changed objects and everything downstream reset. */
void DAG_scene_flush_tags(Scene *scene, int layers, int time)
{
  if (!scene) {
    return;
  }
  if (!scene->theDag) {
    std::printf("DAG zero... not allowed to happen!\n");
    DAG_sort_scene_bases(scene);
  }
  DagForest *forest = scene->theDag;
  if (!forest || !forest->first) {
    return;
  }
  DagNode *root = forest->first;
  for (DagAdjList *it = root->child; it; it = it->next) {
    it->lay = 0;
  }

  qke_DagStack stack;
  qke_dag_stack_init(&stack, sizeof(qke_FlushFrame));

  forest->time++;
  int time_now = forest->time;
  for (Base *base = static_cast<Base *>(scene->base.first); base; base = base->next) {
    DagNode *node = base->object ? dag_get_node(forest, base->object) : nullptr;
    if (node) {
      node->scelay = base->object->lay;
    }
  }
  /* Cameras are needed for rendering and the camera view even on hidden layers. */
  if (scene->camera) {
    if (DagNode *node = dag_get_node(forest, scene->camera)) {
      node->scelay |= layers;
    }
  }
  for (TimeMarker *marker = static_cast<TimeMarker *>(scene->markers.first); marker;
       marker = marker->next) {
    if (!marker->camera) {
      continue;
    }
    if (DagNode *node = dag_get_node(forest, marker->camera)) {
      node->scelay |= layers;
    }
  }
  /* A node without dependents is all its walk visits (a flat scene is all such nodes): it is
   * done in place, without a stack frame. */
  for (DagAdjList *it = root->child; it; it = it->next) {
    DagNode *node = it->node;
    if (node->lasttime == time_now || node->type != ID_OB) {
      continue;
    }
    if (node->child) {
      qke_flush_layer_node(&stack, node, time_now);
    } else {
      node->lasttime = time_now;
      node->lay = node->scelay;
    }
  }

  forest->time++;
  time_now = forest->time;
  for (DagAdjList *it = root->child; it; it = it->next) {
    DagNode *node = it->node;
    if (node->lasttime == time_now || node->type != ID_OB) {
      continue;
    }
    if (node->child) {
      qke_flush_update_node(&stack, node, layers, time_now);
    } else {
      qke_flush_update_enter(node, layers, time_now);
    }
  }

  if (!time) {
    forest->time++;
    time_now = forest->time;
    for (DagAdjList *it = root->child; it; it = it->next) {
      Object *ob = qke_node_object(it->node);
      if (!ob || it->node->lasttime == time_now) {
        continue;
      }
      const int reset = (ob->recalc & OB_RECALC_ALL) ? 1 : 0;
      if (reset && qke_ptcache_reset(scene, ob)) {
        ob->recalc |= OB_RECALC_DATA;
      }
      if (it->node->child) {
        qke_flush_pointcache_reset(&stack, scene, it->node, time_now, reset);
      } else {
        it->node->lasttime = time_now;
      }
    }
  }
  qke_dag_stack_free(&stack);
}

/* Time dependence. */

static bool qke_has_constraint_target(Object *ob)
{
  if (!QKE_dag_hooks.foreach_constraint_target) {
    return false;
  }
  bool found = false;
  QKE_dag_hooks.foreach_constraint_target(
      &ob->constraints,
      [](void *user, Object *target, const char *, int, const char *) {
        if (target) {
          *static_cast<bool *>(user) = true;
        }
      },
      &found);
  return found;
}

static int qke_animdata_tag_if_animated(AnimData *adt)
{
  if (!adt || !QKE_dag_hooks.animdata_tag_if_animated) {
    return 0;
  }
  return QKE_dag_hooks.animdata_tag_if_animated(adt);
}

static bool qke_has_shape_key(Object *ob)
{
  return QKE_dag_hooks.object_shape_key && QKE_dag_hooks.object_shape_key(ob);
}

static bool qke_has_unlocked_shape_key(Object *ob)
{
  return qke_has_shape_key(ob) && !(ob->shapeflag & OB_SHAPE_LOCK);
}

void dag_object_time_update_flags(Object *ob)
{
  if (!ob) {
    return;
  }
  if (qke_has_constraint_target(ob)) {
    ob->recalc |= OB_RECALC_OB;
  }
  if (ob->parent && (ob->parent->type == OB_CURVE || ob->parent->type == OB_ARMATURE)) {
    ob->recalc |= OB_RECALC_OB;
  }
  if (qke_animdata_tag_if_animated(ob->adt)) {
    ob->recalc |= OB_RECALC_ALL;
  }
  if (ob->adt && ob->type == OB_ARMATURE) {
    ob->recalc |= OB_RECALC_DATA;
  }
  if (QKE_dag_hooks.modifiers_depend_on_time && QKE_dag_hooks.modifiers_depend_on_time(ob)) {
    ob->recalc |= OB_RECALC_DATA;
  }
  if (ob->pose && (ob->pose->flag & 0x8)) {
    ob->recalc |= OB_RECALC_DATA;
  }

  switch (ob->type) {
  case OB_MESH:
    if (qke_has_unlocked_shape_key(ob) || ob->particlesystem.first) {
      ob->recalc |= OB_RECALC_DATA;
    }
    break;
  case OB_CURVE:
  case OB_SURFACE:
  case OB_LATTICE:
    if (qke_has_unlocked_shape_key(ob)) {
      ob->recalc |= OB_RECALC_DATA;
    }
    break;
  case OB_TEXT: {
    QKE_DagCurveInfo info = {};
    if (QKE_dag_hooks.curve_info && QKE_dag_hooks.curve_info(ob, &info) && !info.has_splines &&
        info.has_text && info.has_font) {
      ob->recalc |= OB_RECALC_DATA;
    }
    break;
  }
  case OB_META:
    if (ob->transflag & OB_DUPLI) {
      ob->recalc |= OB_RECALC_DATA;
    }
    break;
  default:
    break;
  }

  if (qke_animdata_tag_if_animated(qke_dag_animdata_of_id(static_cast<ID *>(ob->data)))) {
    ob->recalc |= OB_RECALC_DATA;
  }

  if (QKE_dag_hooks.particle_system_enabled) {
    for (Link *link = static_cast<Link *>(ob->particlesystem.first); link; link = link->next) {
      if (QKE_dag_hooks.particle_system_enabled(ob, reinterpret_cast<ParticleSystem *>(link))) {
        ob->recalc |= OB_RECALC_DATA;
        break;
      }
    }
  }
}

/* Calls fn for every base of scene and of its set chain. */
template <typename Fn> static void qke_foreach_base_with_sets(Scene *scene, Fn fn)
{
  int hops = 0;
  for (Scene *iter = scene; iter; iter = qke_scene_next_set(iter, &hops)) {
    for (Base *base = static_cast<Base *>(iter->base.first); base; base = base->next) {
      fn(base);
    }
  }
}

template <typename Fn> static void qke_foreach_tagged_group(Fn fn)
{
  if (!QKE_globals.main) {
    return;
  }
  for (Group *group = static_cast<Group *>(QKE_globals.main->groups.first); group;
       group = static_cast<Group *>(group->id.next)) {
    if (group->id.flag & ID_FLAG_TAG) {
      fn(group);
    }
  }
}

void DAG_scene_tag_time_dependent(Scene *scene, int layers)
{
  if (!scene) {
    return;
  }
  qke_foreach_base_with_sets(scene, [](Base *base) {
    Object *ob = base->object;
    if (!ob) {
      return;
    }
    dag_object_time_update_flags(ob);
    if (ob->dup_group) {
      ob->dup_group->id.flag |= ID_FLAG_TAG;
    }
  });
  qke_foreach_tagged_group([](Group *group) {
    for (GroupObject *go = static_cast<GroupObject *>(group->gobject.first); go; go = go->next) {
      dag_object_time_update_flags(go->ob);
    }
  });

  int hops = 0;
  for (Scene *iter = scene; iter; iter = qke_scene_next_set(iter, &hops)) {
    DAG_scene_flush_tags(iter, layers, 1);
  }

  qke_foreach_base_with_sets(scene, [](Base *base) {
    Object *ob = base->object;
    if (ob && (ob->recalc & OB_RECALC_ALL)) {
      ob->recalc |= OB_RECALC_TIME;
    }
  });

  if (scene->camera) {
    dag_object_time_update_flags(scene->camera);
  }

  qke_foreach_tagged_group([](Group *group) {
    for (GroupObject *go = static_cast<GroupObject *>(group->gobject.first); go; go = go->next) {
      if (go->ob) {
        go->recalc = go->ob->recalc;
      }
    }
    group->id.flag &= ~ID_FLAG_TAG;
  });
}

void DAG_flush_updates_of_current_scene(int time)
{
  int layers;
  Scene *scene;
  dag_current_scene_layers(QKE_globals.main, &layers, &scene);
  if (scene) {
    DAG_scene_flush_tags(scene, layers, time);
  }
}

void DAG_tag_visible_data_on_load(void)
{
  int layers;
  Scene *scene;
  dag_current_scene_layers(QKE_globals.main, &layers, &scene);
  DAG_scene_visible_layers_update(scene, layers);
}

/* The flush drops the tags of what no visible layer shows, so what a layer change brings into
 * view is tagged afresh. */
void DAG_scene_visible_layers_update(Scene *scene, int layers)
{
  if (!scene) {
    return;
  }
  qke_foreach_base_with_sets(scene, [layers](Base *base) {
    Object *ob = base->object;
    if (!ob || !(base->lay & layers)) {
      return;
    }
    if (ob->type >= OB_MESH && ob->type <= OB_META) {
      ob->recalc |= OB_RECALC_DATA;
    }
    if (ob->dup_group) {
      ob->dup_group->id.flag |= ID_FLAG_TAG;
    }
  });
  qke_foreach_tagged_group([](Group *group) {
    for (GroupObject *go = static_cast<GroupObject *>(group->gobject.first); go; go = go->next) {
      Object *ob = go->ob;
      if (!ob) {
        continue;
      }
      if (ob->type >= OB_MESH && ob->type <= OB_META) {
        ob->recalc |= OB_RECALC_DATA;
      }
      if (ob->proxy_from) {
        ob->recalc |= OB_RECALC_OB;
      }
    }
    group->id.flag &= ~ID_FLAG_TAG;
  });
  DAG_scene_tag_time_dependent(scene, layers);
}

/* Tagging an edited block.
 * 1. An object takes the bits; with the data bit its data block is handled next, unless only
 *    this object needs the change (single user, curves, locked shape keys).
 * 2. Every other user of shared object data, of a shape key or of particle settings is tagged.
 * 3. The editors hear of the block; the current scene is flushed. */
void DAG_tag_id_and_flush(ID *id, int bits)
{
  Main *main = QKE_globals.main;
  int layers;
  Scene *scene;
  dag_current_scene_layers(main, &layers, &scene);
  if (!id || !scene || !scene->theDag) {
    return;
  }

  Object *tagged = nullptr;
  if (QKE_id_code(id) == ID_OB) {
    tagged = reinterpret_cast<Object *>(id);
    tagged->recalc |= short(bits & OB_RECALC_ALL);
    qke_ptcache_reset(scene, tagged);
    if (bits & OB_RECALC_DATA) {
      id = static_cast<ID *>(tagged->data);
      if (!id || id->us <= 1) {
        id = nullptr;
      } else if (tagged->type == OB_CURVE || tagged->type == OB_SURFACE) {
        /* One object evaluates the shared curve's display data for all. */
        id = nullptr;
      } else if (qke_has_shape_key(tagged) && (tagged->shapeflag & OB_SHAPE_LOCK)) {
        id = nullptr;
      }
    }
  }

  if (id) {
    const short code = QKE_id_code(id);
    if (code == ID_ME || code == ID_CU || code == ID_MB || code == ID_LA || code == ID_LT ||
        code == ID_CA || code == ID_AR) {
      for (Object *ob = static_cast<Object *>(main->objects.first); ob;
           ob = static_cast<Object *>(ob->id.next)) {
        if (ob == tagged || ob->data != id) {
          continue;
        }
        ob->recalc |= OB_RECALC_DATA;
        qke_ptcache_reset(scene, ob);
        if (ob->type == OB_CURVE || ob->type == OB_SURFACE) {
          break;
        }
      }
    } else if (code == ID_KE && QKE_dag_hooks.object_shape_key) {
      for (Object *ob = static_cast<Object *>(main->objects.first); ob;
           ob = static_cast<Object *>(ob->id.next)) {
        if (ob != tagged && QKE_dag_hooks.object_shape_key(ob) == id) {
          ob->recalc |= OB_RECALC_ALL;
          qke_ptcache_reset(scene, ob);
        }
      }
    } else if (code == ID_PA) {
      for (Object *ob = static_cast<Object *>(main->objects.first); ob;
           ob = static_cast<Object *>(ob->id.next)) {
        for (Link *link = static_cast<Link *>(ob->particlesystem.first); link; link = link->next) {
          ParticleSystem *psys = reinterpret_cast<ParticleSystem *>(link);
          if (!psys->part || &psys->part->id != id) {
            continue;
          }
          qke_ptcache_reset(scene, ob);
          ob->recalc |= short(bits & OB_RECALC_ALL);
          psys->recalc |= short(bits & PSYS_RECALC_ALL);
        }
      }
    }
    if (qke_editors_update) {
      qke_editors_update(main, id);
    }
  }

  DAG_scene_flush_tags(scene, layers, 0);
}
