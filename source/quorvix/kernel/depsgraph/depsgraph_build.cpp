/* Building the dependency graph of a scene, the cycle check and the sorts of scene bases, pose
 * channels and group objects. */

#include "QKE_depsgraph.h"

#include "QKE_global.h"
#include "QKE_id.h"
#include "QKE_main.h"
#include "depsgraph_intern.h"

#include "MEM_guardedalloc.h"
#include "QVI_ghash.h"
#include "QVI_listbase.h"

#include "camera_types.h"
#include "constraint_types.h"
#include "curve_types.h"
#include "group_types.h"
#include "modifier_types.h"
#include "object_types.h"
#include "physics_types.h"
#include "pose_types.h"
#include "scene_types.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>

static bool qke_str_set(const char *text)
{
  return text && text[0];
}

/* Relations of one object. */

struct qke_ConstraintRelationData {
  DagForest *forest;
  DagNode *node;
  Object *ob;
  int *addtoroot;
};

static void qke_pose_constraint_relation(void *user, Object *target, const char *subtarget,
                                         int constraint_type, const char *type_name)
{
  qke_ConstraintRelationData *data = static_cast<qke_ConstraintRelationData *>(user);
  if (!target || target == data->ob) {
    return;
  }
  DagNode *target_node = qke_dag_get_object_node(data->forest, target);
  const bool changes_data =
      qke_str_set(subtarget) || constraint_type == CONSTRAINT_TYPE_FOLLOWPATH ||
      constraint_type == CONSTRAINT_TYPE_CLAMPTO || constraint_type == CONSTRAINT_TYPE_SPLINEIK;
  dag_add_relation(data->forest, target_node, data->node,
                   changes_data ? (DAG_REL_DATA_DATA | DAG_REL_OB_DATA) : DAG_REL_OB_DATA,
                   type_name);
}

static void qke_object_constraint_relation(void *user, Object *target, const char *subtarget,
                                           int constraint_type, const char *type_name)
{
  qke_ConstraintRelationData *data = static_cast<qke_ConstraintRelationData *>(user);
  if (!target) {
    return;
  }
  DagNode *target_node = qke_dag_get_object_node(data->forest, target);
  /* The name first: the target's type is a cache miss on a large scene, and most constraints
   * name no part. */
  const bool named_part =
      qke_str_set(subtarget) &&
      (target->type == OB_ARMATURE || target->type == OB_MESH || target->type == OB_LATTICE);
  const bool changes_data = constraint_type == CONSTRAINT_TYPE_FOLLOWPATH ||
                            constraint_type == CONSTRAINT_TYPE_CLAMPTO || named_part;
  dag_add_relation(data->forest, target_node, data->node,
                   changes_data ? (DAG_REL_DATA_OB | DAG_REL_OB_OB) : DAG_REL_OB_OB, type_name);
  *data->addtoroot = 0;
}

struct qke_DriverRelationData {
  DagForest *forest;
  DagNode *node;
  int is_data;
};

static void qke_driver_relation(void *user, ID *id, const char *rna_path, int flag,
                                const char *pchan_name)
{
  qke_DriverRelationData *data = static_cast<qke_DriverRelationData *>(user);
  if (!id || QKE_id_code(id) != ID_OB) {
    return;
  }
  Object *target = reinterpret_cast<Object *>(id);
  const bool bone_target =
      target->type == OB_ARMATURE && ((rna_path && std::strstr(rna_path, "pose.bones[")) ||
                                      ((flag & 0x1) && qke_str_set(pchan_name)));
  const bool data_target = bone_target || (rna_path && std::strstr(rna_path, "data."));
  short type;
  if (data_target) {
    type = data->is_data ? DAG_REL_DATA_DATA : DAG_REL_DATA_OB;
  } else {
    type = data->is_data ? DAG_REL_OB_DATA : DAG_REL_OB_OB;
  }
  dag_add_relation(data->forest, dag_get_node(data->forest, target), data->node, type, "Driver");
}

void dag_add_driver_relations(AnimData *adt, DagForest *forest, DagNode *node, int is_data)
{
  if (!adt || !QKE_dag_hooks.foreach_driver_target) {
    return;
  }
  qke_DriverRelationData data = {forest, node, is_data};
  QKE_dag_hooks.foreach_driver_target(adt, qke_driver_relation, &data);
}

static bool qke_object_is_deflector_or_field(const Object *ob)
{
  return ob->pd && (ob->pd->deflect || ob->pd->forcefield);
}

void dag_add_collision_field_relations(Scene *scene, DagForest *forest, Object *ob, DagNode *node)
{
  for (Base *base = static_cast<Base *>(scene->base.first); base; base = base->next) {
    Object *other = base->object;
    if (!other || other == ob || !(base->lay & ob->lay)) {
      continue;
    }
    if (qke_object_is_deflector_or_field(other)) {
      dag_add_relation(forest, dag_get_node(forest, other), node,
                       DAG_REL_DATA_DATA | DAG_REL_OB_DATA, "Field Collision");
    }
  }
}

static bool qke_object_needs_field_relations(Object *ob)
{
  if (ob->type != OB_MESH && ob->type != OB_CURVE && ob->type != OB_LATTICE) {
    return false;
  }
  if (ob->particlesystem.first) {
    return true;
  }
  if (!QKE_dag_hooks.modifier_enabled_of_type) {
    return false;
  }
  return QKE_dag_hooks.modifier_enabled_of_type(ob, MODIFIER_TYPE_SOFTBODY) ||
         QKE_dag_hooks.modifier_enabled_of_type(ob, MODIFIER_TYPE_CLOTH);
}

static bool qke_curve_info(Object *ob, QKE_DagCurveInfo *info)
{
  std::memset(info, 0, sizeof(*info));
  return QKE_dag_hooks.curve_info && QKE_dag_hooks.curve_info(ob, info);
}

static void qke_add_parent_relations(DagForest *forest, DagNode *node, Object *ob)
{
  Object *parent = ob->parent;
  DagNode *parent_node = qke_dag_get_object_node(forest, parent);
  switch (ob->partype) {
  case PARSKEL:
    /* A deforming parent reshapes the child's data, not only its placement. */
    dag_add_relation(forest, parent_node, node, DAG_REL_DATA_DATA | DAG_REL_OB_OB, "Parent");
    break;
  case PARVERT1:
  case PARVERT3:
  case PARBONE:
    dag_add_relation(forest, parent_node, node, DAG_REL_DATA_OB | DAG_REL_OB_OB, "Vertex Parent");
    break;
  default:
    if (parent->type == OB_LATTICE) {
      dag_add_relation(forest, parent_node, node, DAG_REL_DATA_DATA | DAG_REL_OB_OB,
                       "Lattice Parent");
    } else if (parent->type == OB_CURVE) {
      QKE_DagCurveInfo info;
      qke_curve_info(parent, &info);
      dag_add_relation(forest, parent_node, node,
                       (info.flag & CU_PATH) ? (DAG_REL_DATA_OB | DAG_REL_OB_OB) : DAG_REL_OB_OB,
                       "Curve Parent");
    } else {
      dag_add_relation(forest, parent_node, node, DAG_REL_OB_OB, "Parent");
    }
    break;
  }
  if (ob->type == OB_META && (parent->transflag & OB_DUPLIVERTS)) {
    dag_add_relation(forest, parent_node, node, DAG_REL_DATA_DATA | DAG_REL_OB_OB, "Duplivert");
  }
}

static void qke_add_type_relations(DagForest *forest, DagNode *node, Scene *scene, Object *ob)
{
  const short data_bits = DAG_REL_DATA_DATA | DAG_REL_OB_DATA;
  QKE_DagCurveInfo info;
  switch (ob->type) {
  case OB_CURVE:
    if (qke_curve_info(ob, &info)) {
      if (info.bevobj) {
        dag_add_relation(forest, dag_get_node(forest, info.bevobj), node, data_bits, "Curve Bevel");
      }
      if (info.taperobj) {
        dag_add_relation(forest, dag_get_node(forest, info.taperobj), node, data_bits,
                         "Curve Taper");
      }
    }
    break;
  case OB_TEXT:
    if (qke_curve_info(ob, &info) && info.textoncurve) {
      dag_add_relation(forest, dag_get_node(forest, info.textoncurve), node, data_bits,
                       "Texture On Curve");
    }
    break;
  case OB_META:
    if (QKE_dag_hooks.metaball_basis) {
      Object *basis = QKE_dag_hooks.metaball_basis(scene, ob);
      if (basis && basis != ob) {
        dag_add_relation(forest, node, dag_get_node(forest, basis), data_bits, "Metaball");
      }
    }
    break;
  case OB_CAMERA: {
    const Camera *camera = static_cast<const Camera *>(ob->data);
    if (camera && camera->dof_ob) {
      dag_add_relation(forest, dag_get_node(forest, camera->dof_ob), node, DAG_REL_OB_OB,
                       "Camera DoF");
    }
    break;
  }
  default:
    break;
  }
}

struct qke_ParticleRelationData {
  DagForest *forest;
  DagNode *node;
};

static void qke_particle_relation(void *user, int kind, Object *other)
{
  qke_ParticleRelationData *data = static_cast<qke_ParticleRelationData *>(user);
  if (!other) {
    return;
  }
  DagForest *forest = data->forest;
  DagNode *node = data->node;
  DagNode *other_node = dag_get_node(forest, other);
  const short data_bits = DAG_REL_DATA_DATA | DAG_REL_OB_DATA;
  switch (kind) {
  case QKE_DAG_PSYS_TARGET:
    dag_add_relation(forest, other_node, node, data_bits, "Particle Targets");
    break;
  case QKE_DAG_PSYS_DUP_OB:
    dag_add_relation(forest, node, other_node, DAG_REL_OB_OB, "Particle Object Visualisation");
    if (other->type == OB_META) {
      dag_add_relation(forest, node, other_node, DAG_REL_DATA_DATA,
                       "Particle Object Visualisation");
    }
    break;
  case QKE_DAG_PSYS_GROUP_OB:
    dag_add_relation(forest, node, other_node, DAG_REL_OB_OB, "Particle Group Visualisation");
    break;
  case QKE_DAG_PSYS_FIELD:
    dag_add_relation(forest, other_node, node, data_bits, "Particle Field");
    break;
  case QKE_DAG_PSYS_BOID_RULE:
    dag_add_relation(forest, other_node, node, DAG_REL_OB_DATA, "Boid Rule");
    break;
  default:
    break;
  }
}

static void qke_add_particle_relations(DagForest *forest, DagNode *node, Scene *scene, Object *ob)
{
  for (Link *link = static_cast<Link *>(ob->particlesystem.first); link; link = link->next) {
    ParticleSystem *psys = reinterpret_cast<ParticleSystem *>(link);
    dag_add_relation(forest, node, node, DAG_REL_OB_DATA, "Particle-Object Relation");
    if (!QKE_dag_hooks.particle_system_enabled ||
        !QKE_dag_hooks.particle_system_enabled(ob, psys)) {
      continue;
    }
    if (QKE_dag_hooks.particle_system_dependencies) {
      qke_ParticleRelationData data = {forest, node};
      QKE_dag_hooks.particle_system_dependencies(scene, ob, psys, qke_particle_relation, &data);
    }
  }
}

/* The steps of qke_build_object that read the object's own fields, from its parent to its
 * particle systems; part of it, as it was before plain objects skipped it. */
static inline __attribute__((always_inline)) void qke_add_own_relations(DagForest *forest,
                                                                        DagNode *node, Scene *scene,
                                                                        Object *ob, int *addtoroot)
{
  if (ob->parent) {
    qke_add_parent_relations(forest, node, ob);
    *addtoroot = 0;
  }

  if (ob->proxy) {
    dag_add_relation(forest, node, dag_get_node(forest, ob->proxy),
                     DAG_REL_DATA_DATA | DAG_REL_OB_OB, "Proxy");
  }

  /* dup_group first: it shares a line with particlesystem, which is read anyway, and spares
   * the line of transflag for the objects without a group. */
  if (ob->dup_group && (ob->transflag & OB_DUPLI) && (ob->transflag & OB_DUPLIGROUP)) {
    for (GroupObject *go = static_cast<GroupObject *>(ob->dup_group->gobject.first); go;
         go = go->next) {
      if (go->ob) {
        dag_add_relation(forest, dag_get_node(forest, go->ob), node, DAG_REL_OB_OB, "Dupligroup");
      }
    }
  }

  if (qke_object_needs_field_relations(ob)) {
    dag_add_collision_field_relations(scene, forest, ob, node);
  }

  dag_add_driver_relations(qke_dag_animdata_of_id(static_cast<ID *>(ob->data)), forest, node, 1);

  qke_add_type_relations(forest, node, scene, ob);
  qke_add_particle_relations(forest, node, scene, ob);
}

/* The steps, in order: object data, pose constraints, drivers of the object and its shape key,
 * modifiers, parent, proxy, instanced group, collisions and fields, drivers of the data, the
 * type's own references, particle systems, object constraints, and the root when nothing above
 * made the object depend on another. A plain object (qke_dag_object_is_plain, known to the
 * caller) has none of the steps that read its own fields: they are skipped unread. */
static DagNode *qke_build_object(DagForest *forest, DagNode *scene_node, Scene *scene, Object *ob,
                                 int mask, bool plain = false)
{
  if (!forest || !ob) {
    return nullptr;
  }
  DagNode *node = qke_dag_get_object_node(forest, ob);
  if (!node) {
    return nullptr;
  }
  int addtoroot = 1;
  qke_ConstraintRelationData constraint_data = {forest, node, ob, &addtoroot};

  if (!plain) {
    if ((mask & DAG_REL_OB_TO_DATA) && ob->data) {
      DagNode *data_node = dag_get_node(forest, ob->data);
      if (data_node) {
        dag_add_relation(forest, node, data_node, DAG_REL_OB_TO_DATA, "Object-Data Relation");
        data_node->ancestor_count++;
        data_node->first_ancestor = ob;
      }
    }
    if (ob->type == OB_ARMATURE && ob->pose && QKE_dag_hooks.foreach_pose_constraint_target) {
      QKE_dag_hooks.foreach_pose_constraint_target(ob, qke_pose_constraint_relation,
                                                   &constraint_data);
    }
    dag_add_driver_relations(ob->adt, forest, node, ob->type == OB_ARMATURE);
  }
  if (QKE_dag_hooks.object_shape_key) {
    ID *key = QKE_dag_hooks.object_shape_key(ob);
    dag_add_driver_relations(qke_dag_animdata_of_id(key), forest, node, 1);
  }

  if (QKE_dag_hooks.modifiers_update_depgraph) {
    QKE_dag_hooks.modifiers_update_depgraph(forest, scene, ob, node);
  }

  if (!plain) {
    qke_add_own_relations(forest, node, scene, ob, &addtoroot);
  }

  if (QKE_dag_hooks.foreach_constraint_target) {
    QKE_dag_hooks.foreach_constraint_target(&ob->constraints, qke_object_constraint_relation,
                                            &constraint_data);
  }

  if (addtoroot) {
    dag_add_relation(forest, scene_node, node, DAG_REL_SCENE, "Scene Relation");
  }
  return node;
}

void dag_build_object(DagForest *forest, DagNode *scene_node, Scene *scene, Object *ob, int mask)
{
  qke_build_object(forest, scene_node, scene, ob, mask);
}

/* Appends base to the forest's record of the list; on no memory the record is dropped for this
 * build (listed_count then never equals base_count). */
static void qke_dag_list_base(DagForest *forest, Base *base)
{
  if (forest->listed_count < 0) {
    return;
  }
  if (forest->listed_count == forest->listed_capacity) {
    int capacity = forest->listed_capacity ? forest->listed_capacity * 2 : 64;
    if (capacity < forest->size_hint) {
      capacity = forest->size_hint;
    }
    Base **listed = static_cast<Base **>(
        forest->listed ? MEM_reallocate_block(forest->listed, size_t(capacity) * sizeof(Base *))
                       : MEM_alloc_block(size_t(capacity) * sizeof(Base *), "DAG bases"));
    if (!listed) {
      forest->listed_count = -1;
      return;
    }
    forest->listed = listed;
    forest->listed_capacity = capacity;
  }
  forest->listed[forest->listed_count++] = base;
}

/* An object spans many cache lines, and the build reads fields on most of them: each is loaded
 * at once rather than one after the other as the build reaches it. transflag is read only for
 * an object with an instanced group. */
static void qke_prefetch_object_relations(const Object *ob)
{
  __builtin_prefetch(&ob->type);
  __builtin_prefetch(&ob->parent);
  __builtin_prefetch(&ob->data);
  __builtin_prefetch(&ob->constraints);
  __builtin_prefetch(&ob->particlesystem);
  __builtin_prefetch(&ob->dup_group);
}

/* One base of the scene's list, in list order. */
static void qke_build_listed_base(DagForest *forest, DagNode *scene_node, Scene *scene, int mask,
                                  Base *base, Object *ob, bool plain = false)
{
  forest->base_count++;
  if (!ob) {
    return;
  }
  DagNode *node = qke_build_object(forest, scene_node, scene, ob, mask, plain);
  if (node && !node->base) {
    node->base = base; /* the sort moves an object's first base */
  }
  if (plain) {
    return;
  }
  if (ob->proxy) {
    dag_build_object(forest, scene_node, scene, ob->proxy, mask);
  }
  if (ob->dup_group) {
    ob->dup_group->id.flag |= ID_FLAG_TAG;
  }
}

/* The bases from ahead to the list's end, walked here. The bases of a large scene lie anywhere
 * in memory. A ring of the next bases is read ahead of the build: each base joins it with its
 * object's lines loading, and its object's node-hash slots are loaded half the ring later, so
 * that the build of one object overlaps the loads of the next ones rather than waiting for
 * them. */
static void qke_dag_build_ring(DagForest *forest, DagNode *scene_node, Scene *scene, int mask,
                               Base *ahead)
{
  constexpr int ring_size = 16;
  Base *ring[ring_size];
  int ring_head = 0, ring_count = 0;
  auto read_ahead = [&]() {
    if (!ahead) {
      return;
    }
    ring[(ring_head + ring_count) % ring_size] = ahead;
    ring_count++;
    if (ahead->object) {
      qke_prefetch_object_relations(ahead->object);
    }
    ahead = ahead->next;
    if (ahead) {
      __builtin_prefetch(ahead);
    }
  };
  while (ahead && ring_count < ring_size) {
    read_ahead();
  }
  while (ring_count > 0) {
    Base *base = ring[ring_head];
    ring_head = (ring_head + 1) % ring_size;
    ring_count--;
    read_ahead();
    if (ring_count > ring_size / 2) {
      if (Object *later = ring[(ring_head + ring_size / 2) % ring_size]->object) {
        qke_dag_map_prefetch(&forest->node_hash, later);
        if (later->parent) {
          qke_dag_map_prefetch(&forest->node_hash, later->parent);
          __builtin_prefetch(&later->parent->type); /* the kind of parent decides the relation */
        }
      }
    }
    qke_dag_list_base(forest, base);
    qke_build_listed_base(forest, scene_node, scene, mask, base, base->object);
  }
}

/* Room for a walk aside of about expected bases in the forest's record of the list and of their
 * objects; the capacity had, 0 on no memory. */
static int qke_dag_listed_room(DagForest *forest, int expected)
{
  const int wanted = expected + expected / 8 + 64;
  if (forest->listed_capacity < wanted) {
    Base **listed = static_cast<Base **>(
        forest->listed ? MEM_reallocate_block(forest->listed, size_t(wanted) * sizeof(Base *))
                       : MEM_alloc_block(size_t(wanted) * sizeof(Base *), "DAG bases"));
    if (!listed) {
      return 0;
    }
    forest->listed = listed;
    forest->listed_capacity = wanted;
  }
  if (forest->listed_objects_capacity < forest->listed_capacity) {
    if (forest->listed_objects) {
      MEM_free_block(forest->listed_objects);
    }
    if (forest->listed_plain) {
      MEM_free_block(forest->listed_plain);
    }
    forest->listed_objects_capacity = 0;
    forest->listed_objects = static_cast<Object **>(MEM_alloc_block(
        size_t(forest->listed_capacity) * sizeof(Object *), "DAG base objects"));
    forest->listed_plain = static_cast<unsigned char *>(
        MEM_alloc_block(size_t(forest->listed_capacity), "DAG base kinds"));
    if (!forest->listed_objects || !forest->listed_plain) {
      return 0;
    }
    forest->listed_objects_capacity = forest->listed_capacity;
  }
  return forest->listed_capacity;
}

/* Builds the listed bases from begin to end of the arrays, loading the lines of the objects a
 * little ahead and their node-hash slots half as far. One line of an object is loaded twice as
 * far ahead as its others: a large scene's objects span more pages than the translation cache
 * holds, and the others then find the page's translation in place rather than each waiting for
 * it. Of a plain object (the walk told) only the line the constraint hook reads is loaded. */
static void qke_dag_build_listed_range(DagForest *forest, DagNode *scene_node, Scene *scene,
                                       int mask, Base *const *bases, Object *const *objects,
                                       const unsigned char *plain, int begin, int end)
{
  constexpr int page_ahead = 32, object_ahead = 16, hash_ahead = 8, array_ahead = 64;
  for (int done = begin; done < end; done++) {
    if (done + array_ahead < end) {
      __builtin_prefetch(&objects[done + array_ahead]);
    }
    if (done + page_ahead < end && objects[done + page_ahead]) {
      const Object *later = objects[done + page_ahead];
      if (plain[done + page_ahead]) {
        __builtin_prefetch(&later->constraints);
      } else {
        __builtin_prefetch(&later->type);
      }
    }
    if (done + object_ahead < end && objects[done + object_ahead] && !plain[done + object_ahead]) {
      qke_prefetch_object_relations(objects[done + object_ahead]);
    }
    if (done + hash_ahead < end) {
      if (Object *later = objects[done + hash_ahead]) {
        qke_dag_map_prefetch(&forest->node_hash, later);
        if (!plain[done + hash_ahead] && later->parent) {
          qke_dag_map_prefetch(&forest->node_hash, later->parent);
          __builtin_prefetch(&later->parent->type); /* the kind of parent decides the relation */
        }
      }
    }
    qke_build_listed_base(forest, scene_node, scene, mask, bases[done], objects[done],
                          plain[done] != 0);
  }
}

/* Starts the walk of a long list on the thread kept for it (see depsgraph_list_walk.cpp) into
 * the forest's record of the list; the capacity of the record's arrays, 0 when it is not walked
 * aside. Started before the forest is emptied, so that the emptying (the node hash above all)
 * runs while the walk's first bases load. */
static int qke_dag_walk_aside_begin(DagForest *forest, Scene *scene, int expected_bases)
{
  Base *first = static_cast<Base *>(scene->base.first);
  if (!first || !qke_dag_list_walk_pays(expected_bases)) {
    return 0;
  }
  const int capacity = qke_dag_listed_room(forest, expected_bases);
  if (capacity == 0 || !qke_dag_list_walk_begin(first, static_cast<Base *>(scene->base.last),
                                                forest->listed, forest->listed_objects,
                                                forest->listed_plain, capacity)) {
    return 0;
  }
  return capacity;
}

/* Builds the objects of the list's front as the walk aside publishes them, then those of its
 * end, which the walk from the last base gave. A long list not walked aside is walked the same
 * way here first, then built. Returns the base to go on from here (null: the whole list is
 * built), the scene's first base when the list is short. */
static Base *qke_dag_build_walked(DagForest *forest, DagNode *scene_node, Scene *scene, int mask,
                                  int expected_bases, int aside_capacity)
{
  Base *first = static_cast<Base *>(scene->base.first);
  if (!first || (aside_capacity == 0 && !qke_dag_list_walk_long(expected_bases))) {
    return first;
  }
  const int capacity = aside_capacity ? aside_capacity : qke_dag_listed_room(forest, expected_bases);
  if (capacity == 0) {
    return first;
  }
  Base **bases = forest->listed;
  Object **objects = forest->listed_objects;
  const unsigned char *plain = forest->listed_plain;
  int done = 0, tail = 0;
  Base *rest;
  if (aside_capacity == 0) {
    /* Without a second processor the two chains of misses are still in flight at once; the
     * build's own loads would hold them up, so it follows the walk, which told every object's
     * kind. */
    rest = qke_dag_list_walk_here(first, static_cast<Base *>(scene->base.last), bases, objects,
                                  forest->listed_plain, capacity, &done, &tail);
    qke_dag_build_listed_range(forest, scene_node, scene, mask, bases, objects, plain, 0, done);
  } else {
    int have = 0;
    bool ended = false;
    while (true) {
      if (done < have) {
        qke_dag_build_listed_range(forest, scene_node, scene, mask, bases, objects, plain, done,
                                   have);
        done = have;
      }
      if (ended) {
        break;
      }
      have = qke_dag_list_walk_wait(done, &ended);
    }
    rest = qke_dag_list_walk_end(&tail);
  }
  if (tail > 0) {
    qke_dag_build_listed_range(forest, scene_node, scene, mask, bases, objects, plain,
                               capacity - tail, capacity);
    /* The record of the list holds it in order from its start. */
    std::memmove(bases + done, bases + capacity - tail, size_t(tail) * sizeof(Base *));
    done += tail;
  }
  forest->listed_count = done;
  return rest;
}

DagForest *dag_build_scene(Scene *scene, int mask)
{
  if (!scene) {
    return nullptr;
  }
  scene->dagisvalid = 1;
  DagForest *forest = scene->theDag;
  int aside_capacity = 0;
  if (forest) {
    aside_capacity = qke_dag_walk_aside_begin(forest, scene, forest->base_count);
    qke_dag_forest_reset(forest);
  } else {
    forest = static_cast<DagForest *>(MEM_alloc_block_zeroed(sizeof(DagForest), "DAG root"));
    if (!forest) {
      return nullptr;
    }
    scene->theDag = forest;
  }

  DagNode *scene_node = dag_add_node(forest, scene);
  if (!scene_node) {
    if (aside_capacity) {
      int tail = 0;
      qke_dag_list_walk_end(&tail);
    }
    return forest;
  }
  forest->union_into_objects = 1;
  const int expected_bases = forest->base_count;
  forest->base_count = 0;
  Base *rest =
      qke_dag_build_walked(forest, scene_node, scene, mask, expected_bases, aside_capacity);
  qke_dag_build_ring(forest, scene_node, scene, mask, rest);

  /* Instanced groups contribute their objects even when those are in no base. */
  if (QKE_globals.main) {
    for (Group *group = static_cast<Group *>(QKE_globals.main->groups.first); group;
         group = static_cast<Group *>(group->id.next)) {
      if (!(group->id.flag & ID_FLAG_TAG)) {
        continue;
      }
      for (GroupObject *go = static_cast<GroupObject *>(group->gobject.first); go; go = go->next) {
        dag_build_object(forest, scene_node, scene, go->ob, mask);
      }
      group->id.flag &= ~ID_FLAG_TAG;
    }
  }

  /* An object that no base of the scene holds (a parent or target linked only from another
   * scene) has no relation from the root; without one, the sort never reaches it nor what
   * depends on it, and reports those objects as cyclic. */
  if (!forest->parent_lists_gone) {
    for (DagNode *node = scene_node->next; node; node = node->next) {
      if (node->type == ID_OB && node->parent_count == 0 && !node->base) {
        dag_add_relation(forest, scene_node, node, DAG_REL_SCENE, "Scene Relation");
      }
    }
  }

  /* When an object depends on several others, whichever of them changes must send the same
   * tags: every relation into an object node gets the union of all relations into it, which
   * dag_add_relation collected in the node's color (the nodes were made zeroed). Without any
   * such relation there is nothing to add. */
  forest->union_into_objects = 0;
  for (DagNode *node = forest->object_unions ? forest->first : nullptr; node; node = node->next) {
    if (node->type != ID_OB) {
      continue;
    }
    for (DagAdjList *it = node->child; it; it = it->next) {
      if (it->node->type == ID_OB) {
        it->type = short(it->type | it->node->color);
      }
    }
  }
  return forest;
}

/* Cycle check.
 *
 * 1. Levels: a depth-first walk up the parent lists gives each node a level that is greater
 *    than that of everything it depends on, unless a cycle closes the walk early.
 * 2. A relation whose parent ends above its child therefore lies on a cycle: print it and the
 *    path back along the parent lists.
 * 3. The parent lists are needed for nothing else and are freed.
 * Both walks keep explicit stacks, so that long parent chains cannot overflow the call stack;
 * levels saturate at INT_MAX, which can hide a cycle on an absurdly deep graph but never
 * reports a false one. */

struct qke_LevelFrame {
  DagNode *node;
  DagAdjList *it;
  int64_t next_level; /* the walk's L + 1 at this node */
  int64_t best;
};

static int qke_saturate(int64_t value)
{
  return value > INT_MAX ? INT_MAX : int(value);
}

static int qke_node_level(qke_DagStack *stack, DagNode *start)
{
  start->color = DAG_BLACK;
  qke_LevelFrame *first = static_cast<qke_LevelFrame *>(qke_dag_stack_push(stack));
  if (!first) {
    return 1;
  }
  *first = {start, start->parent, 1, 1};

  while (true) {
    qke_LevelFrame *frame = static_cast<qke_LevelFrame *>(qke_dag_stack_top(stack));
    if (frame->it) {
      DagAdjList *it = frame->it;
      if (it->node->color == DAG_WHITE) {
        const int64_t level = frame->next_level + 1;
        it->node->color = DAG_BLACK;
        qke_LevelFrame *deeper = static_cast<qke_LevelFrame *>(qke_dag_stack_push(stack));
        if (deeper) {
          *deeper = {it->node, it->node->parent, level, level};
          continue;
        }
        /* No memory for a deeper frame: the parent keeps its current value. */
      }
      const int64_t candidate = int64_t(it->node->ancestor_count) + frame->next_level;
      if (candidate > frame->best) {
        frame->best = candidate;
      }
      frame->it = it->next;
      continue;
    }

    const int result = qke_saturate(frame->best);
    qke_dag_stack_pop(stack);
    qke_LevelFrame *caller = static_cast<qke_LevelFrame *>(qke_dag_stack_top(stack));
    if (!caller) {
      return result;
    }
    DagAdjList *it = caller->it;
    it->node->ancestor_count = result;
    const int64_t candidate = int64_t(result) + caller->next_level;
    if (candidate > caller->best) {
      caller->best = candidate;
    }
    caller->it = it->next;
  }
}

struct qke_PathFrame {
  DagNode *node;
  DagAdjList *it;
};

/* Depth-first from start along parent lists until end; prints the found path from its far end
 * back to start. */
static void qke_print_cycle_path(qke_DagStack *stack, DagNode *start, DagNode *end)
{
  start->color = DAG_BLACK;
  if (start == end) {
    return;
  }
  qke_PathFrame *first = static_cast<qke_PathFrame *>(qke_dag_stack_push(stack));
  if (!first) {
    return;
  }
  *first = {start, start->parent};

  while (stack->count > 0) {
    qke_PathFrame *frame = static_cast<qke_PathFrame *>(qke_dag_stack_top(stack));
    DagAdjList *it = frame->it;
    if (!it) {
      qke_dag_stack_pop(stack);
      qke_PathFrame *caller = static_cast<qke_PathFrame *>(qke_dag_stack_top(stack));
      if (caller) {
        caller->it = caller->it->next;
      }
      continue;
    }
    DagNode *parent = it->node;
    if (parent->color == DAG_BLACK) {
      frame->it = it->next;
      continue;
    }
    parent->color = DAG_BLACK;
    if (parent == end) {
      for (int i = stack->count - 1; i >= 0; i--) {
        const qke_PathFrame *step = reinterpret_cast<const qke_PathFrame *>(
            stack->data + size_t(i) * sizeof(qke_PathFrame));
        std::printf("  %s depends on %s through %s.\n", qke_dag_node_name(step->node),
                    qke_dag_node_name(step->it->node), step->it->name);
      }
      stack->count = 0;
      return;
    }
    qke_PathFrame *deeper = static_cast<qke_PathFrame *>(qke_dag_stack_push(stack));
    if (!deeper) {
      frame->it = it->next;
      continue;
    }
    *deeper = {parent, parent->parent};
  }
}

static void qke_set_all_colors(DagForest *forest, int color)
{
  for (DagNode *node = forest->first; node; node = node->next) {
    node->color = color;
  }
}

/* A scratch of one node pointer per node of the forest, kept from build to build so that a
 * large graph's walks allocate (and fault in) nothing; null on no memory. */
static DagNode **qke_dag_scratch_of(const DagForest *forest, DagNode ***scratch, int *capacity,
                                    const char *name)
{
  const int needed = forest->node_count > 0 ? forest->node_count : 1;
  if (*capacity < needed) {
    if (*scratch) {
      MEM_free_block(*scratch);
    }
    *capacity = 0;
    *scratch = static_cast<DagNode **>(MEM_alloc_block(size_t(needed) * sizeof(DagNode *), name));
    if (!*scratch) {
      return nullptr;
    }
    *capacity = needed;
  }
  return *scratch;
}

static DagNode **qke_dag_scratch(DagForest *forest)
{
  return qke_dag_scratch_of(forest, &forest->order, &forest->order_capacity, "DAG order");
}

/* Kahn's order: true when every node considered can be ordered after all the nodes it depends
 * on, which is exactly when they hold no cycle (relations of a node to itself aside). With
 * unreached_only only the nodes a sort walk left white are considered, with their relations
 * among themselves. False also when the scratch cannot be had. */
static bool qke_dag_orders_all(DagForest *forest, bool unreached_only)
{
  DagNode **ready = qke_dag_scratch(forest);
  if (!ready) {
    return false;
  }
  int count = 0;
  int considered = 0;
  for (DagNode *node = forest->first; node; node = node->next) {
    if (unreached_only && node->color != DAG_WHITE) {
      continue;
    }
    considered++;
    node->pending = unreached_only ? 0 : node->parent_count;
    for (DagAdjList *it = unreached_only ? node->parent : nullptr; it; it = it->next) {
      if (it->node != node && it->node->color == DAG_WHITE) {
        node->pending++;
      }
    }
    if (node->pending == 0) {
      ready[count++] = node;
    }
  }
  int ordered = 0;
  while (count > 0) {
    DagNode *node = ready[--count];
    ordered++;
    for (DagAdjList *it = node->child; it; it = it->next) {
      DagNode *child = it->node;
      if (child != node && (!unreached_only || child->color == DAG_WHITE) &&
          --child->pending == 0) {
        ready[count++] = child;
      }
    }
  }
  return ordered == considered;
}

/* The levels and the report of every relation on a cycle. */
static void qke_dag_report_cycles(DagForest *forest)
{
  qke_DagStack stack;

  qke_set_all_colors(forest, DAG_WHITE);
  qke_dag_stack_init(&stack, sizeof(qke_LevelFrame));
  for (DagNode *node = forest->first; node; node = node->next) {
    if (node->color == DAG_WHITE) {
      node->ancestor_count = qke_node_level(&stack, node);
    }
  }
  qke_dag_stack_free(&stack);

  qke_dag_stack_init(&stack, sizeof(qke_PathFrame));
  for (DagNode *node = forest->first; node; node = node->next) {
    for (DagAdjList *it = node->parent; it; it = it->next) {
      if (it->node->ancestor_count > node->ancestor_count && node->ob && it->node->ob) {
        std::printf("Dependency cycle detected:\n");
        qke_set_all_colors(forest, DAG_WHITE);
        std::printf("  %s depends on %s through %s.\n", qke_dag_node_name(node),
                    qke_dag_node_name(it->node), it->name);
        qke_print_cycle_path(&stack, it->node, node);
        std::printf("\n");
      }
    }
  }
  qke_dag_stack_free(&stack);
}

/* The child entries' twins then point into the emptied pool; parent_lists_gone keeps every
 * later relation from reading them. */
static void qke_dag_drop_parent_lists(DagForest *forest)
{
  for (DagNode *node = forest->first; node; node = node->next) {
    node->parent = nullptr;
    node->parent_count = 0;
  }
  qke_dag_pool_reset(&forest->parent_entries);
  forest->parent_lists_gone = 1;
}

void dag_check_cycle(DagForest *forest)
{
  if (!forest) {
    return;
  }
  /* Without a cycle no relation can leave its parent at a higher level than its child, so the
   * level walk and its report are needed only with one. */
  if (!qke_dag_orders_all(forest, false)) {
    qke_dag_report_cycles(forest);
  }
  qke_dag_drop_parent_lists(forest);
}

/* The cycle check folded into the sort: the sort's walk finds the cycles it can reach, the
 * unreached rest is checked alone, and only a graph with a cycle gets the levels and their
 * report. The report comes before anything the caller prints after the walk, as when the check
 * runs first; the walk does not read what the check writes (levels, colours). */
static bool qke_dag_sort_with_cycle_check(DagForest *forest, DagNode *root,
                                          void (*finish)(DagNode *node, void *user), void *user,
                                          bool colors_white)
{
  bool back_edge = false;
  const int reached =
      qke_dag_depth_first_finish(forest, root, finish, user, &back_edge, colors_white);
  /* A cycle through a node the walk reached lies wholly among reached nodes and shows as a
   * relation back to a gray node; the nodes left white, if any, are checked alone. */
  const bool cycle =
      back_edge || (reached < forest->node_count && !qke_dag_orders_all(forest, true));
  if (cycle) {
    /* The report reads every parent list: the finished nodes get theirs back. */
    for (DagNode *node = forest->first; node; node = node->next) {
      if (node->color == DAG_BLACK) {
        node->parent = node->scan;
      }
    }
    qke_dag_report_cycles(forest);
  }
  if (!cycle && reached == forest->node_count) {
    /* The walk finished every node but the root and dropped their lists as it went. */
    root->parent = nullptr;
    root->parent_count = 0;
    qke_dag_pool_reset(&forest->parent_entries);
    forest->parent_lists_gone = 1;
  } else {
    qke_dag_drop_parent_lists(forest);
  }
  return cycle;
}

/* The sorts' walk: depth-first from the root, always into the first white child; a node is
 * finished when it has none left. Each node resumes its child scan where it stopped, which
 * finds the same child as a scan from the head (colours never return to white during the walk)
 * and keeps the walk linear in the number of relations. */
int qke_dag_depth_first_finish(DagForest *forest, DagNode *root,
                               void (*finish)(DagNode *node, void *user), void *user,
                               bool *r_back_edge, bool colors_white)
{
  /* A node's scan starts at its first child when it is pushed; only the colours need a pass
   * over every node, and not when the build left them all white. */
  for (DagNode *node = colors_white ? nullptr : forest->first; node; node = node->next) {
    node->color = DAG_WHITE;
  }
  /* Each node is pushed once (it turns gray), so one entry per node suffices. */
  DagNode **stack = qke_dag_scratch(forest);
  if (!stack) {
    return 0;
  }
  int depth = 0;
  int counter = 2;
  int reached = 1;
  /* The sort drops the parent lists after the walk; a finished node's is dropped here, while
   * its line is loaded, and kept in scan (done with) for a report of cycles. */
  const auto finish_node = [&](DagNode *done) {
    done->color = DAG_BLACK;
    done->scan = done->parent;
    done->parent = nullptr;
    done->parent_count = 0;
    counter++;
    finish(done, user);
  };
  root->color = DAG_GRAY;
  root->scan = root->child;
  stack[depth++] = root;

  while (depth > 0) {
    DagNode *node = stack[depth - 1];
    DagAdjList *it = node->scan;
    /* Children lie anywhere in memory: the next one is loaded while this one is tested. */
    if (it && it->next) {
      __builtin_prefetch(it->next->node);
    }
    while (it && it->node->color != DAG_WHITE) {
      /* A relation back to a node still on the stack closes a cycle (a node's relation to
       * itself aside). */
      if (it->node->color == DAG_GRAY && it->node != node && r_back_edge) {
        *r_back_edge = true;
      }
      it = it->next;
      if (it && it->next) {
        __builtin_prefetch(it->next->node);
      }
    }
    node->scan = it;
    if (it && !it->node->child) {
      /* A node without children is finished as soon as it is reached, as the walk into it would
       * (a flat scene is all such nodes); this scan then passes it, black. */
      DagNode *leaf = it->node;
      leaf->discovery_time = counter;
      counter++;
      reached++;
      finish_node(leaf);
      continue;
    }
    if (it) {
      if (it->node->child) {
        __builtin_prefetch(it->node->child->node);
      }
      it->node->discovery_time = counter;
      it->node->color = DAG_GRAY;
      it->node->scan = it->node->child;
      counter++;
      reached++;
      stack[depth++] = it->node;
      continue;
    }
    depth--;
    if (node == root) {
      break;
    }
    finish_node(node);
  }
  return reached;
}

/* The finished nodes that carry a base, in finishing order. With the build's record of the
 * list (listed, of base_count bases), whether a finished base stands elsewhere in it than the
 * sort puts it, told while the node is loaded: the last finished is the first listed. */
struct qke_SceneSortData {
  DagNode **finished;
  int count;
  Base *const *listed;
  int base_count;
  bool moved;
};

static void qke_scene_sort_finish(DagNode *node, void *user)
{
  qke_SceneSortData *data = static_cast<qke_SceneSortData *>(user);
  if (node->base) {
    if (data->listed && data->count < data->base_count &&
        data->listed[data->base_count - 1 - data->count] != node->base) {
      data->moved = true;
    }
    data->finished[data->count++] = node;
  }
}

/* The bases of the finished nodes, last finished first, are the sorted list. When they are all
 * the scene's bases it is linked in one pass; otherwise they leave the scene's list one by one
 * and the rest (cycles, an object's further bases) stays behind in its order. */
static ListBase qke_scene_sorted_bases(Scene *scene, const qke_SceneSortData &data,
                                       int base_count, bool *r_unmoved)
{
  ListBase sorted = {nullptr, nullptr};
  *r_unmoved = false;
  if (data.count == base_count) {
    /* Whether the walk gave the list as it stands. The build's record of the list spares a
     * second walk of it, a chain of cache misses on a large scene (the finishing compared each
     * base with it); a list left as it stands is not relinked. */
    bool unmoved = true;
    if (data.listed) {
      unmoved = !data.moved;
    } else {
      Base *listed = static_cast<Base *>(scene->base.first);
      for (int i = data.count - 1; i >= 0 && unmoved; i--, listed = listed->next) {
        unmoved = listed == data.finished[i]->base;
      }
      unmoved = unmoved && listed == nullptr;
    }
    *r_unmoved = unmoved;
    if (unmoved) {
      sorted = scene->base;
      scene->base = {nullptr, nullptr};
      return sorted;
    }
    Base *prev = nullptr;
    for (int i = data.count - 1; i >= 0; i--) {
      Base *base = data.finished[i]->base;
      base->prev = prev;
      if (prev) {
        prev->next = base;
      } else {
        sorted.first = base;
      }
      prev = base;
    }
    if (prev) {
      prev->next = nullptr;
    }
    sorted.last = prev;
    scene->base = {nullptr, nullptr};
    return sorted;
  }
  for (int i = 0; i < data.count; i++) {
    Base *base = data.finished[i]->base;
    QVI_list_unlink(&scene->base, base);
    QVI_list_push_front(&sorted, base);
  }
  return sorted;
}

void DAG_sort_scene_bases(Scene *scene)
{
  if (!scene) {
    return;
  }
  DagForest *forest = dag_build_scene(scene, DAG_SCENE_SORT_MASK);
  if (!forest || !forest->first) {
    return;
  }
  /* Each object node knows its object's first base from the build. */
  DagNode **finished = qke_dag_scratch_of(forest, &forest->finished, &forest->finished_capacity,
                                          "DAG finished");
  if (!finished) {
    return;
  }
  qke_SceneSortData data = {finished, 0,
                            forest->listed_count == forest->base_count ? forest->listed : nullptr,
                            forest->base_count, false};
  /* The nodes were made white and only the colour unions of relations between objects wrote
   * colours since. */
  const bool cycle = qke_dag_sort_with_cycle_check(forest, forest->first, qke_scene_sort_finish,
                                                   &data, forest->object_unions == 0);
  bool unmoved = false;
  ListBase sorted = qke_scene_sorted_bases(scene, data, forest->base_count, &unmoved);

  while (Base *base = static_cast<Base *>(scene->base.first)) {
    QVI_list_unlink(&scene->base, base);
    QVI_list_push_front(&sorted, base);
    std::printf("cyclic %s\n", base->object ? base->object->id.name : "");
  }
  scene->base = sorted;
  forest->bases_as_sorted = unmoved && !cycle;
  forest->sorted_first = static_cast<Base *>(scene->base.first);
  forest->sorted_last = static_cast<Base *>(scene->base.last);

  dag_sort_group_objects(scene);

  if (QKE_globals.flags & QKE_GFLAG_DEBUG) {
    std::printf("\nordered\n");
    for (Base *base = static_cast<Base *>(scene->base.first); base; base = base->next) {
      std::printf(" %s\n", base->object ? base->object->id.name : "");
    }
  }
  scene->recalc |= SCE_RECALC_SORTED;
}

/* Whether the scene's list and graph stand as the last sort left them: a sort that moved
 * nothing, ends unchanged, and no group (the sort also orders groups, whose order a sort can
 * change again, and tags their objects). */
static bool qke_scene_stands_sorted(const Scene *scene, const Base *first)
{
  const DagForest *forest = scene->theDag;
  return forest && forest->bases_as_sorted && forest->first && forest->first->ob == scene &&
         forest->sorted_first == first && forest->sorted_last == scene->base.last &&
         !(QKE_globals.main && QKE_globals.main->groups.first) &&
         !(QKE_globals.flags & QKE_GFLAG_DEBUG);
}

bool DAG_scene_surely_lacks_object(const Scene *scene, const Object *ob)
{
  /* Every base's object has a node in the graph of the last sort. */
  return scene && ob && qke_scene_stands_sorted(scene, static_cast<Base *>(scene->base.first)) &&
         !dag_find_node(scene->theDag, const_cast<Object *>(ob));
}

/* Why nothing moves: the object's base is the first, so the build reaches it first and its
 * relation from the root is the root's last; nothing else leads to it, so the walk reaches it
 * after every other node, in the walk those nodes had without it, and it finishes last: the
 * first base. The rest stand as the sort that left them unmoved. */
void DAG_sort_scene_bases_pushed(Scene *scene, Base *base)
{
  if (!scene || !base || scene->base.first != base || !base->object || !base->next ||
      !qke_scene_stands_sorted(scene, base->next)) {
    DAG_sort_scene_bases(scene);
    return;
  }
  DagForest *forest = scene->theDag;
  Object *ob = base->object;
  /* A node already there: another object depends on it or it has a base. Colliders and fields
   * gain relations from other objects' builds; a proxy and an instanced group build more. */
  if (dag_find_node(forest, ob) || ob->proxy || ob->dup_group ||
      qke_object_is_deflector_or_field(ob)) {
    DAG_sort_scene_bases(scene);
    return;
  }
  DagNode *root = forest->first;
  DagNode *node = dag_add_node(forest, ob);
  if (!node) {
    DAG_sort_scene_bases(scene);
    return;
  }
  forest->watched = node;
  forest->watched_parents = 0;
  /* Every relation of the build has the new node at one end, so the parent lists of this build
   * alone find repeats, where the child lists would walk the root's relation to every object. */
  forest->parent_lists_gone = 0;
  qke_build_object(forest, root, scene, ob, DAG_SCENE_SORT_MASK);
  forest->parent_lists_gone = 1;
  forest->watched = nullptr;
  node->parent = nullptr;
  node->parent_count = 0;
  bool alone = forest->watched_parents == 1 && root->child && root->child->node == node;
  for (DagAdjList *it = node->child; it; it = it->next) {
    it->node->parent = nullptr;
    it->node->parent_count = 0;
    /* Relations to other objects get the union of the relations into them in a full build. */
    alone = alone && (it->node == node || it->node->type != ID_OB);
  }
  if (!alone) {
    DAG_sort_scene_bases(scene);
    return;
  }
  node->base = base;
  forest->base_count++;
  forest->sorted_first = base;
  scene->recalc |= SCE_RECALC_SORTED;
}

/* Takes the node of base's object out of the graph when the object depends on the root alone,
 * nothing depends on it and base is its base there; false (nothing changed) otherwise. */
static bool qke_dag_drop_lone_object(DagForest *forest, Base *base)
{
  DagNode *root = forest->first;
  DagNode *node = base->object ? dag_find_node(forest, base->object) : nullptr;
  if (!node || node == root || node->base != base || node->child || node->relations_in != 1) {
    return false;
  }
  DagAdjList **link = &root->child;
  while (*link && (*link)->node != node) {
    link = &(*link)->next;
  }
  DagNode *prev = root;
  while (prev->next && prev->next != node) {
    prev = prev->next;
  }
  if (!*link || !prev->next) {
    return false;
  }
  *link = (*link)->next;
  root->child_count--;
  prev->next = node->next;
  if (forest->last == node) {
    forest->last = prev;
  }
  node->next = nullptr;
  forest->node_count--;
  qke_dag_map_remove(&forest->node_hash, base->object);
  return true;
}

/* Why nothing else moves: the object's node hangs from the root alone and has no dependents, so
 * the walk finishes it the moment it reaches it and colours nothing else; without it the walk
 * finishes every other node in the same order, and a build of the shorter list makes the same
 * graph without the node. */
void DAG_sort_scene_bases_unlinking(Scene *scene, Base *base)
{
  if (!scene || !base) {
    return;
  }
  const bool stood = qke_scene_stands_sorted(scene, static_cast<Base *>(scene->base.first));
  QVI_list_unlink(&scene->base, base);
  DagForest *forest = scene->theDag;
  if (!stood || !qke_dag_drop_lone_object(forest, base)) {
    DAG_sort_scene_bases(scene);
    return;
  }
  forest->base_count--;
  /* The record of the list has the base still; the next build makes it anew. */
  forest->listed_count = 0;
  forest->sorted_first = static_cast<Base *>(scene->base.first);
  forest->sorted_last = static_cast<Base *>(scene->base.last);
  scene->recalc |= SCE_RECALC_SORTED;
}

/* Groups whose objects are all in the scene list them in the order of the scene's bases.
 *
 * Each object's last record in the group is the one that moves (the walk over the bases takes
 * it at the object's first base); it is placed by that base's position. Sorting by position
 * gives the order of a walk over all bases per group without its cost (groups times bases).
 * Records the walk does not reach (an object listed twice) stay, after the sorted ones. */

struct qke_GroupRecord {
  intptr_t position;
  GroupObject *go;
};

static void qke_group_sort_by_position(Group *group, const DagMap *position)
{
  const int count = QVI_list_count(&group->gobject);
  qke_GroupRecord *records = static_cast<qke_GroupRecord *>(
      MEM_alloc_block(size_t(count) * sizeof(qke_GroupRecord), "dag_sort_group_objects"));
  if (!records) {
    return;
  }
  for (GroupObject *go = static_cast<GroupObject *>(group->gobject.first); go; go = go->next) {
    go->ob->id.newid = reinterpret_cast<ID *>(go);
  }
  int moved = 0;
  for (GroupObject *go = static_cast<GroupObject *>(group->gobject.first); go; go = go->next) {
    if (go->ob->id.newid == reinterpret_cast<ID *>(go)) {
      records[moved++] = {reinterpret_cast<intptr_t>(qke_dag_map_lookup(position, go->ob)), go};
    }
  }
  std::sort(records, records + moved, [](const qke_GroupRecord &a, const qke_GroupRecord &b) {
    return a.position < b.position;
  });

  ListBase sorted = {nullptr, nullptr};
  for (int i = 0; i < moved; i++) {
    GroupObject *go = records[i].go;
    go->ob->id.newid = nullptr;
    QVI_list_unlink(&group->gobject, go);
    QVI_list_push_back(&sorted, go);
  }
  QVI_list_move_all_to_tail(&sorted, &group->gobject);
  group->gobject = sorted;
  MEM_free_block(records);
}

void dag_sort_group_objects(Scene *scene)
{
  Main *main = QKE_globals.main;
  /* Without groups there is nothing to order: the walks over every object and base below are
   * then all the cost of a flat scene's sort. */
  if (!scene || !main || !main->groups.first) {
    return;
  }
  for (ID *id = static_cast<ID *>(main->objects.first); id; id = static_cast<ID *>(id->next)) {
    id->flag &= ~ID_FLAG_TAG;
    id->newid = nullptr;
  }
  for (Base *base = static_cast<Base *>(scene->base.first); base; base = base->next) {
    if (base->object) {
      base->object->id.flag |= ID_FLAG_TAG;
    }
  }

  DagMap position = {nullptr, 0, 0}; /* an object's first base, counted from 1 */
  bool have_positions = false;
  for (Group *group = static_cast<Group *>(main->groups.first); group;
       group = static_cast<Group *>(group->id.next)) {
    bool all_in_scene = true;
    for (GroupObject *go = static_cast<GroupObject *>(group->gobject.first); go; go = go->next) {
      if (!go->ob || !(go->ob->id.flag & ID_FLAG_TAG)) {
        all_in_scene = false;
        break;
      }
    }
    if (!all_in_scene || !group->gobject.first) {
      continue;
    }
    if (!have_positions) {
      intptr_t index = 1;
      for (Base *base = static_cast<Base *>(scene->base.first); base; base = base->next, index++) {
        if (base->object && !qke_dag_map_lookup(&position, base->object)) {
          qke_dag_map_insert(&position, base->object, reinterpret_cast<void *>(index), 0);
        }
      }
      have_positions = true;
    }
    qke_group_sort_by_position(group, &position);
  }
  qke_dag_map_free(&position);
}

/* Pose-channel sort. */

struct qke_PoseTargetData {
  DagForest *forest;
  DagNode *node;
  Object *ob;
  bPoseChannel *pchan;
  GHash *channel_by_name;
};

static void qke_pose_target_relation(void *user, Object *target, const char *subtarget,
                                     int constraint_type, int ik_flag, int ik_rootbone)
{
  qke_PoseTargetData *data = static_cast<qke_PoseTargetData *>(user);
  if (target != data->ob || !qke_str_set(subtarget)) {
    return;
  }
  bPoseChannel *target_pchan =
      static_cast<bPoseChannel *>(QVI_ghash_lookup(data->channel_by_name, subtarget));
  if (!target_pchan) {
    return;
  }
  DagNode *target_node = dag_get_node(data->forest, target_pchan);
  dag_add_relation(data->forest, target_node, data->node, 0, "Pose Constraint");
  if (constraint_type != CONSTRAINT_TYPE_KINEMATIC) {
    return;
  }
  bPoseChannel *chain =
      (ik_flag & 0x1) ? data->pchan : data->pchan->parent;
  int segments = 0;
  while (chain) {
    dag_add_relation(data->forest, target_node, dag_get_node(data->forest, chain), 0,
                     "IK Constraint");
    segments++;
    if (segments == ik_rootbone || segments > 255) {
      break;
    }
    chain = chain->parent;
  }
}

struct qke_PoseSortData {
  ListBase *channels;
  ListBase sorted;
};

static void qke_pose_sort_finish(DagNode *node, void *user)
{
  qke_PoseSortData *data = static_cast<qke_PoseSortData *>(user);
  QVI_list_unlink(data->channels, node->ob);
  QVI_list_push_front(&data->sorted, node->ob);
}

void DAG_pose_channels_sort(Object *ob)
{
  if (!ob || !ob->pose) {
    return;
  }
  ListBase *channels = &ob->pose->chanbase;
  DagForest *forest =
      static_cast<DagForest *>(MEM_alloc_block_zeroed(sizeof(DagForest), "DAG root"));
  GHash *channel_by_name =
      QVI_ghash_create(QVI_ghash_str_hash, QVI_ghash_str_compare, "DAG_pose_channels_sort gh");
  if (!forest || !channel_by_name) {
    MEM_free_block(forest);
    QVI_ghash_delete(channel_by_name, nullptr, nullptr);
    return;
  }
  qke_dag_set_pose_mode(1);

  /* Inserted from the last channel to the first, a name finds its first channel. */
  for (Link *link = static_cast<Link *>(channels->last); link; link = link->prev) {
    bPoseChannel *pchan = reinterpret_cast<bPoseChannel *>(link);
    QVI_ghash_insert(channel_by_name, pchan->name, pchan);
  }

  DagNode *root = dag_add_node(forest, nullptr);
  for (Link *link = static_cast<Link *>(channels->first); root && link; link = link->next) {
    bPoseChannel *pchan = reinterpret_cast<bPoseChannel *>(link);
    DagNode *node = dag_get_node(forest, pchan);
    if (!node) {
      continue;
    }
    int is_root = 1;
    if (bPoseChannel *parent = pchan->parent) {
      dag_add_relation(forest, dag_get_node(forest, parent), node, 0, "Parent Relation");
      is_root = 0;
    }
    if (QKE_dag_hooks.pose_channel_foreach_target) {
      qke_PoseTargetData data = {forest, node, ob, pchan, channel_by_name};
      QKE_dag_hooks.pose_channel_foreach_target(pchan, qke_pose_target_relation, &data);
    }
    if (is_root) {
      dag_add_relation(forest, root, node, 0, "Root Bone Relation");
    }
  }
  QVI_ghash_delete(channel_by_name, nullptr, nullptr);

  if (root) {
    qke_PoseSortData data = {channels, {nullptr, nullptr}};
    qke_dag_sort_with_cycle_check(forest, root, qke_pose_sort_finish, &data, false);
    while (Link *link = static_cast<Link *>(channels->first)) {
      QVI_list_unlink(channels, link);
      QVI_list_push_front(&data.sorted, link);
      std::printf("cyclic %s\n", reinterpret_cast<bPoseChannel *>(link)->name);
    }
    *channels = data.sorted;
  }

  dag_forest_free(forest);
  MEM_free_block(forest);
  qke_dag_set_pose_mode(0);
}
