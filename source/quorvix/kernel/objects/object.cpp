/* Objects: creation with the defaults of their type, copying and freeing. */

#include "QKE_object.h"
#include "HOOK_registry.h"

#include "QKE_effect.h"
#include "QKE_global.h"
#include "QKE_id.h"
#include "QKE_idtype.h"
#include "QKE_lamp_camera.h"
#include "QKE_main.h"
#include "QKE_object_hooks.h"
#include "QKE_property.h"
#include "QKE_sca.h"
#include "QKE_scene.h"
#include "object_intern.h"

#include "modifier_types.h"
#include "scene_types.h"

#include "MEM_guardedalloc.h"
#include "QVI_listbase.h"
#include "QVI_math_matrix.h"
#include "QVI_string.h"

#include <cstdio>
#include <cstring>

// Entry points into modules that may be absent, such as meshes, modifiers, poses and particles.
// All slots start null, so test a slot before calling it; the functions below then skip the step
// or return null.
QKE_ObjectHooks QKE_object_hooks = {};
HOOK_TABLE_BEGIN(QKE_ObjectHooks, QKE_object_hooks)
  HOOK_SLOT(mesh_create)
  HOOK_SLOT(curve_create)
  HOOK_SLOT(mball_create)
  HOOK_SLOT(lattice_create)
  HOOK_SLOT(mesh_unlink_data)
  HOOK_SLOT(curve_unlink_data)
  HOOK_SLOT(mball_unlink_data)
  HOOK_SLOT(mesh_bound_box)
  HOOK_SLOT(curve_bound_box)
  HOOK_SLOT(curve_texture_space_update)
  HOOK_SLOT(curve_clear_object_refs)
  HOOK_SLOT(obdata_texture_space)
  HOOK_SLOT(shape_key_add_to_mesh)
  HOOK_SLOT(shape_key_add_to_lattice)
  HOOK_SLOT(shape_key_add_to_curve)
  HOOK_SLOT(mball_basis_of_family)
  HOOK_SLOT(displist_free_list)
  HOOK_SLOT(derivedmesh_release)
  HOOK_SLOT(modifier_create)
  HOOK_SLOT(modifier_copy_settings)
  HOOK_SLOT(modifier_destroy)
  HOOK_SLOT(modifiers_foreach_object_link)
  HOOK_SLOT(particle_modifier_system)
  HOOK_SLOT(vgroup_list_copy)
  HOOK_SLOT(armature_create)
  HOOK_SLOT(animviz_settings_init)
  HOOK_SLOT(path_free)
  HOOK_SLOT(pose_copy)
  HOOK_SLOT(pose_destroy)
  HOOK_SLOT(pose_rest)
  HOOK_SLOT(pose_rebuild_channels)
  HOOK_SLOT(pose_channels_take_over)
  HOOK_SLOT(pose_clear_object_refs)
  HOOK_SLOT(pose_unprotected_custom_shapes_make_extern)
  HOOK_SLOT(pose_foreach_channel_end)
  HOOK_SLOT(motionpath_destroy)
  HOOK_SLOT(constraint_list_duplicate)
  HOOK_SLOT(constraint_list_free)
  HOOK_SLOT(constraints_clear_target)
  HOOK_SLOT(proxy_take_drivers)
  HOOK_SLOT(softbody_duplicate)
  HOOK_SLOT(softbody_free)
  HOOK_SLOT(particlesystem_duplicate)
  HOOK_SLOT(particlesystem_destroy)
  HOOK_SLOT(particlesystem_clear_object_refs)
  HOOK_SLOT(gpu_object_lamps_free)
  HOOK_SLOT(sculptsession_free)
HOOK_TABLE_END(QKE_object_hooks)

Main *qke_object_main(void)
{
  return QKE_globals.main;
}

// The library link goes first, so the block already counts as local when its name is made unique.
// The whole flag word is wiped, not single bits, and id must not be null.
void qke_id_become_local(ID *id)
{
  id->lib = nullptr;
  id->flag = 0;
  QKE_id_assign_unique_name(nullptr, id, nullptr);
}

// Null gives -1, so callers can compare the result with a modifier type without a test of their
// own.
int qke_modifier_type(const ModifierData *md)
{
  return md ? md->type : -1;
}

// Returns an unlinked modifier that the caller has to put in a list. Both hooks are required up
// front, because creating without copying would yield a modifier with default settings that looks
// like a copy.
ModifierData *qke_modifier_duplicate(const ModifierData *md)
{
  if (!QKE_object_hooks.modifier_create || !QKE_object_hooks.modifier_copy_settings) {
    return nullptr;
  }
  ModifierData *copy = QKE_object_hooks.modifier_create(qke_modifier_type(md));
  if (copy) {
    QKE_object_hooks.modifier_copy_settings(md, copy);
  }
  return copy;
}

/* Creating. */

const char *get_obdata_defname(int type)
{
  // These names are for the object, not for its data: a text object is called "Font" while
  // add_obdata_from_type names its data "Text", and likewise "Mball" and "Meta".
  switch (type) {
  case OB_EMPTY:
    return "Empty";
  case OB_MESH:
    return "Mesh";
  case OB_CURVE:
    return "Curve";
  case OB_SURFACE:
    return "Surf";
  case OB_TEXT:
    return "Font";
  case OB_META:
    return "Mball";
  case OB_LAMP:
    return "Lamp";
  case OB_CAMERA:
    return "Camera";
  case OB_WAVE:
    return "Wave";
  case OB_LATTICE:
    return "Lattice";
  case OB_ARMATURE:
    return "Armature";
  // An unknown type is reported but still gets a usable name, so creation can go on.
  default:
    std::printf("get_obdata_defname: Internal error, bad type: %d\n", type);
    return "Empty";
  }
}

// A missing hook gives null, which leaves the new object without data instead of stopping its
// creation.
static ID *qke_create_through(ID *(*create)(const char *), const char *name)
{
  return create ? create(name) : nullptr;
}

static ID *qke_curve_create(const char *name, int curve_type)
{
  return QKE_object_hooks.curve_create ? QKE_object_hooks.curve_create(name, curve_type) : nullptr;
}

void *add_obdata_from_type(int type)
{
  switch (type) {
  case OB_MESH:
    return qke_create_through(QKE_object_hooks.mesh_create, "Mesh");
  case OB_CURVE:
    return qke_curve_create("Curve", OB_CURVE);
  case OB_SURFACE:
    return qke_curve_create("Surf", OB_SURFACE);
  case OB_TEXT:
    return qke_curve_create("Text", OB_TEXT);
  case OB_META:
    return qke_create_through(QKE_object_hooks.mball_create, "Meta");
  case OB_LAMP:
    return QKE_lamp_create("Lamp");
  case OB_CAMERA:
    return QKE_camera_create("Camera");
  case OB_LATTICE:
    return qke_create_through(QKE_object_hooks.lattice_create, "Lattice");
  case OB_ARMATURE:
    return qke_create_through(QKE_object_hooks.armature_create, "Armature");
  // These types have no data block, so null is the normal result here and nothing is printed,
  // unlike for an unknown type below.
  case OB_EMPTY:
  case OB_WAVE:
    return nullptr;
  default:
    std::printf("add_obdata_from_type: Internal error, bad type: %d\n", type);
    return nullptr;
  }
}

static void qke_v3_set(float v[3], float x, float y, float z)
{
  v[0] = x;
  v[1] = y;
  v[2] = z;
}

// Makes the object in the main object list with the defaults of its type. It gets no data and no
// base in a scene; QKE_object_add_of_type adds both. Null comes back when there is no main
// database or the block can't be made.
Object *QKE_object_create_bare(int type, const char *name)
{
  Main *main = qke_object_main();
  if (!main) {
    return nullptr;
  }
  Object *ob = reinterpret_cast<Object *>(QKE_id_create_in_list(&main->objects, ID_OB, name));
  if (!ob) {
    return nullptr;
  }
  ob->type = short(type);

  ob->col[0] = ob->col[1] = ob->col[2] = ob->col[3] = 1.0f;
  qke_v3_set(ob->size, 1.0f, 1.0f, 1.0f);
  ob->rotmode = ROT_MODE_EUL;
  // The axes need a length even though the default mode is Euler: a zero axis would define no
  // rotation once the mode is switched to axis and angle.
  qke_v3_set(ob->rotAxis, 0.0f, 1.0f, 0.0f);
  qke_v3_set(ob->drotAxis, 0.0f, 1.0f, 0.0f);
  // With the other three components zero, a first component of 1 is the quaternion of no rotation.
  ob->quat[0] = ob->dquat[0] = 1.0f;
  /* New objects lock their rotations per component of the active rotation mode. */
  ob->protectflag = OB_LOCK_ROT4D;

  // Identity matrices leave a transform unchanged, so the object has valid matrices before its
  // first update.
  QVI_m4_identity(ob->constinv);
  QVI_m4_identity(ob->parentinv);
  QVI_m4_identity(ob->obmat);
  ob->dt = OB_TEXTURE;
  ob->empty_drawtype = OB_ARROWS;
  ob->empty_drawsize = 1.0f;

  /* Lamps and cameras look down their negative Z axis. */
  if (type == OB_LAMP || type == OB_CAMERA) {
    ob->trackflag = OB_NEGZ;
    ob->upflag = OB_UP_Y;
  } else {
    ob->trackflag = OB_POSY;
    ob->upflag = OB_UP_Z;
  }

  ob->dupon = 1;
  ob->dupoff = 0;
  ob->dupsta = 1;
  ob->dupend = 100;
  ob->dupfacesca = 1.0f;

  ob->mass = ob->inertia = 1.0f;
  ob->formfactor = 0.4f;
  ob->damping = 0.04f;
  ob->rdamping = 0.1f;
  qke_v3_set(ob->anisotropicFriction, 1.0f, 1.0f, 1.0f);
  ob->gameflag = OB_GAMEFLAG_DEFAULT;
  ob->margin = 0.0f;
  ob->m_contactProcessingThreshold = 1.0f;

  ob->fluidsimFlag = 0;
  ob->fluidsimSettings = nullptr;
  ob->pc_ids.first = ob->pc_ids.last = nullptr;

  // The path display settings belong to another module; without it they keep the values the block
  // was created with.
  if (QKE_object_hooks.animviz_settings_init) {
    QKE_object_hooks.animviz_settings_init(&ob->avs);
  }
  return ob;
}

// Makes an object together with its data and, when a scene is given, links and selects it there.
// With a null scene the object exists only in the main database and has neither a base nor layers
// taken from a scene.
Object *QKE_object_add_of_type(Scene *scene, int type)
{
  char name[32];
  // The longest name, "Armature", needs 9 of the 32 bytes with its terminator.
  QVI_str_copy_bounded(name, get_obdata_defname(type), sizeof(name));
  Object *ob = QKE_object_create_bare(type, name);
  if (!ob) {
    return nullptr;
  }
  ob->data = add_obdata_from_type(type);
  if (scene) {
    // The layers are set first, so the object already has them when its base is made.
    ob->lay = scene->lay;
    Base *base = QKE_scene_add_base(scene, ob);
    if (base) {
      QKE_scene_select_base(scene, base);
    }
  }
  // Everything is tagged, as nothing of the new object has been evaluated yet.
  ob->recalc |= OB_RECALC_ALL;
  return ob;
}

// For adding many objects in a row without a full selection pass for each. The caller passes the
// same last pointer each time, null at the start. Of 100 objects the first is selected through
// QKE_scene_select_base, and the other 99 only take the selection over from the one before, as
// long as that one stays the active base.
Object *QKE_object_add_of_type_in_row(Scene *scene, int type, Base **last)
{
  if (!scene || !last) {
    return QKE_object_add_of_type(scene, type);
  }
  // The null scene keeps QKE_object_add_of_type from adding and selecting a base, which is done
  // below in its own way.
  Object *ob = QKE_object_add_of_type(nullptr, type);
  if (!ob) {
    return nullptr;
  }
  ob->lay = scene->lay;
  Base *base = QKE_scene_add_base(scene, ob);
  if (base) {
    Base *previous = *last;
    // The shortcut holds only while the previous base is still active. The pointers are compared
    // before previous is read, so a base that is no longer the active one is never followed.
    if (previous && scene->basact == previous) {
      /* Everything else was deselected when previous was selected. */
      previous->flag &= ~BA_SELECT;
      if (previous->object) {
        // The object carries a copy of its base's flags, and the two must change together.
        previous->object->flag = short(previous->flag);
      }
      base->flag |= BA_SELECT;
      ob->flag = short(base->flag);
      scene->basact = base;
    } else {
      // The first object of a row, or one added after the active base changed, gets the full
      // selection, which gives the next call a known state to start from.
      QKE_scene_select_base(scene, base);
    }
    *last = base;
  }
  return ob;
}

// Turns the record into a neutral one with unit scale and Euler rotation. All pointers and lists
// are overwritten without being freed, so it is meant for a record that owns nothing.
void QKE_object_reset_work_record(Object *ob)
{
  if (!ob) {
    return;
  }
  std::memset(static_cast<void *>(ob), 0, sizeof(Object));
  qke_v3_set(ob->size, 1.0f, 1.0f, 1.0f);
  ob->rotmode = ROT_MODE_EUL;
}

void QKE_object_record_restore(Object *ob, const Object *saved)
{
  // Copying a record onto itself is refused because memcpy does not allow overlapping blocks.
  if (!ob || !saved || ob == saved) {
    return;
  }
  // Both pointers are kept aside because a force field or soft body may have been added after the
  // record was saved. If saved has no pd, the object keeps its current one instead of losing the
  // only pointer to it; if saved has one, that one is taken.
  PartDeflect *pd = ob->pd;
  BulletSoftBody *bsoft = ob->bsoft;
  std::memcpy(static_cast<void *>(ob), saved, sizeof(Object));
  if (!ob->pd) {
    ob->pd = pd;
  }
  if (!ob->bsoft) {
    ob->bsoft = bsoft;
  }
}

/* Copying. */

static void qke_list_clear(ListBase *list)
{
  // Drops the links without freeing them. After a byte copy the header still points at the
  // source's links, so freeing or appending through it would damage the source's list.
  list->first = list->last = nullptr;
}

SoftBody *QKE_softbody_duplicate(const SoftBody *sb)
{
  if (!sb || !QKE_object_hooks.softbody_duplicate) {
    return nullptr;
  }
  return QKE_object_hooks.softbody_duplicate(sb);
}

ParticleSystem *QKE_particlesystem_duplicate(const ParticleSystem *psys)
{
  if (!psys || !QKE_object_hooks.particlesystem_duplicate) {
    return nullptr;
  }
  return QKE_object_hooks.particlesystem_duplicate(psys);
}

void QKE_object_append_particle_system_copies(Object *target, Object *source)
{
  if (!target || !source) {
    return;
  }
  // Copied systems are collected in a fresh list. The target's modifiers must already be copied by
  // now, since the loop below redirects them.
  qke_list_clear(&target->particlesystem);
  for (Link *link = static_cast<Link *>(source->particlesystem.first); link; link = link->next) {
    ParticleSystem *psys = reinterpret_cast<ParticleSystem *>(link);
    ParticleSystem *copy = QKE_particlesystem_duplicate(psys);
    if (!copy) {
      continue;
    }
    QVI_list_push_back(&target->particlesystem, copy);

    /* The target's modifiers were copied from the source's and still name its systems. */
    if (!QKE_object_hooks.particle_modifier_system) {
      continue;
    }
    // Only modifiers that name the system just copied are changed. With systems A and B, the pass
    // for A turns A into its copy and leaves the modifier of B for the next pass.
    for (Link *md = static_cast<Link *>(target->modifiers.first); md; md = md->next) {
      ModifierData *modifier = reinterpret_cast<ModifierData *>(md);
      if (qke_modifier_type(modifier) != QKE_MODIFIER_PARTICLE_SYSTEM) {
        continue;
      }
      ParticleSystem **slot = QKE_object_hooks.particle_modifier_system(modifier);
      if (slot && *slot == psys) {
        *slot = copy;
      }
    }
  }
}

void QKE_object_take_pose_copy(Object *target, Object *source)
{
  if (!target) {
    return;
  }
  /* The pointer still names the source's pose after a byte copy: drop it, never free it. */
  target->pose = nullptr;
  if (!source || !source->pose || !QKE_object_hooks.pose_copy) {
    return;
  }
  QKE_object_hooks.pose_copy(&target->pose, source->pose, 1);
  // The copied channels came from the source, so they are handed over with both objects known;
  // this makes sense only once a pose was really made.
  if (target->pose && QKE_object_hooks.pose_channels_take_over) {
    QKE_object_hooks.pose_channels_take_over(target->pose, source, target);
  }
}

/* The copy starts as the generic copy (a byte copy of the record, with its own ID properties and
 * animation data); then every pointer that the copy must own is replaced by a copy of its own,
 * or cleared where the owning subsystem is absent, and the shared blocks gain a user:
 * materials, box, modifiers, game properties and bricks, pose, vertex groups, constraints,
 * force field, soft bodies, particle systems; runtime caches start empty. */
Object *QKE_object_duplicate(Object *ob)
{
  if (!ob) {
    return nullptr;
  }
  Object *obn = reinterpret_cast<Object *>(QKE_id_copy_generic(&ob->id));
  if (!obn) {
    return nullptr;
  }
  const QKE_ObjectHooks &hooks = QKE_object_hooks;

  /* Duplicated whenever set, also with totcol 0, so that the two never free one array. */
  obn->mat = static_cast<Material **>(MEM_duplicate_block(ob->mat));
  obn->matbits = static_cast<char *>(MEM_duplicate_block(ob->matbits));
  // The count must match the material array just duplicated, because the user loops here and in
  // QKE_object_release_contents run up to it.
  obn->totcol = ob->totcol;

  obn->bb = static_cast<BoundBox *>(MEM_duplicate_block(ob->bb));
  obn->path = nullptr;
  /* The list a script made is the original's to free. */
  obn->duplilist = nullptr;
  // Groups list the original by its address, so the copy is a member of none and must not carry
  // the mark.
  obn->flag &= ~OB_FROMGROUP;

  // The header came over with the byte copy; appending to it uncleared would hang the copies onto
  // the source's own list.
  qke_list_clear(&obn->modifiers);
  for (Link *md = static_cast<Link *>(ob->modifiers.first); md; md = md->next) {
    ModifierData *copy = qke_modifier_duplicate(reinterpret_cast<ModifierData *>(md));
    if (copy) {
      QVI_list_push_back(&obn->modifiers, copy);
    }
  }

  // All four headers are cleared before the copy functions run, for the same reason as the
  // modifiers above.
  qke_list_clear(&obn->prop);
  qke_list_clear(&obn->sensors);
  qke_list_clear(&obn->controllers);
  qke_list_clear(&obn->actuators);
  QKE_properties_copy(&obn->prop, &ob->prop);
  QKE_sensors_copy(&obn->sensors, &ob->sensors);
  QKE_controllers_copy(&obn->controllers, &ob->controllers);
  QKE_actuators_copy(&obn->actuators, &ob->actuators);

  QKE_object_take_pose_copy(obn, ob);
  // An armature's pose channels belong to the bones of its data, so they are rebuilt once the copy
  // has its own pose.
  if (ob->pose && obn->type == OB_ARMATURE && hooks.pose_rebuild_channels) {
    hooks.pose_rebuild_channels(obn, static_cast<ID *>(obn->data));
  }

  qke_list_clear(&obn->defbase);
  if (hooks.vgroup_list_copy) {
    hooks.vgroup_list_copy(&obn->defbase, &ob->defbase);
  }
  qke_list_clear(&obn->constraints);
  if (hooks.constraint_list_duplicate) {
    hooks.constraint_list_duplicate(&obn->constraints, &ob->constraints, 1);
  }

  // The copy starts in object mode without a sculpt session; the running session stays with the
  // original alone.
  obn->mode = 0;
  obn->sculpt = nullptr;

  // Data, dupli group, pose library and grease pencil are shared rather than duplicated. Each
  // gains one user: a mesh with 1 user has 2 afterwards, and freeing either object brings it back
  // to 1.
  QKE_id_user_increment(static_cast<ID *>(obn->data));
  QKE_id_user_increment(reinterpret_cast<ID *>(obn->dup_group));
  QKE_id_user_increment(reinterpret_cast<ID *>(obn->poselib));
  QKE_id_user_increment(reinterpret_cast<ID *>(obn->gpd));
  // Only the array is the copy's own. The materials in it are shared and gain a user per slot, so
  // a material used in two slots gains two.
  if (obn->mat) {
    for (int a = 0; a < obn->totcol; a++) {
      QKE_id_user_increment(reinterpret_cast<ID *>(obn->mat[a]));
    }
  }

  qke_list_clear(&obn->disp);

  // Copied from ob rather than obn, although both name the same records here; the assignment
  // replaces the shared pointer before anything can free through it.
  obn->pd = QKE_partdeflect_duplicate(ob->pd);
  obn->soft = QKE_softbody_duplicate(ob->soft);
  obn->bsoft = static_cast<BulletSoftBody *>(MEM_duplicate_block(ob->bsoft));

  // Has to follow the modifier copy above, because it redirects the particle modifiers in obn's
  // list to the new systems.
  QKE_object_append_particle_system_copies(obn, ob);

  /* The motion path is an owned cache: the copy computes its own. */
  obn->mpath = nullptr;
  // Evaluated geometry belongs to the original; keeping these pointers would have both objects
  // release it.
  obn->derivedDeform = nullptr;
  obn->derivedFinal = nullptr;
  qke_list_clear(&obn->gpulamp);
  qke_list_clear(&obn->pc_ids);
  return obn;
}

/* Freeing. */

void QKE_object_release_evaluated_geometry(Object *ob)
{
  if (!ob) {
    return;
  }
  // A pointer is cleared only after its geometry was released. Without the hook it stays set, so
  // the geometry is not lost from view.
  if (QKE_object_hooks.derivedmesh_release) {
    if (ob->derivedFinal) {
      QKE_object_hooks.derivedmesh_release(ob->derivedFinal);
      ob->derivedFinal = nullptr;
    }
    if (ob->derivedDeform) {
      QKE_object_hooks.derivedmesh_release(ob->derivedDeform);
      ob->derivedDeform = nullptr;
    }
  }
  if (QKE_object_hooks.displist_free_list) {
    QKE_object_hooks.displist_free_list(&ob->disp);
  }
}

void QKE_object_release_particle_systems(Object *ob)
{
  // Without the hook the list is kept whole, since unlinking systems that can't be destroyed would
  // lose them.
  if (!ob || !QKE_object_hooks.particlesystem_destroy) {
    return;
  }
  while (ob->particlesystem.first) {
    ParticleSystem *psys = static_cast<ParticleSystem *>(ob->particlesystem.first);
    // Unlinked first, so the object's list no longer holds the system while it is being destroyed.
    QVI_list_unlink(&ob->particlesystem, psys);
    QKE_object_hooks.particlesystem_destroy(ob, psys);
  }
}

void QKE_object_release_modifiers(Object *ob)
{
  if (!ob) {
    return;
  }
  // Modifiers go before the particle systems, because particle modifiers hold pointers to those
  // systems.
  if (QKE_object_hooks.modifier_destroy) {
    while (ob->modifiers.first) {
      ModifierData *md = static_cast<ModifierData *>(ob->modifiers.first);
      QVI_list_unlink(&ob->modifiers, md);
      QKE_object_hooks.modifier_destroy(md);
    }
  }
  QKE_object_release_particle_systems(ob);
  if (ob->soft && QKE_object_hooks.softbody_free) {
    QKE_object_hooks.softbody_free(ob->soft);
    // Cleared so that the later soft body step in QKE_object_release_contents does not free it
    // again.
    ob->soft = nullptr;
  }
}

// The session is released together with the object's final geometry, which is null when the
// evaluated geometry was released first, as in QKE_object_release_contents.
void QKE_object_release_sculpt_session(Object *ob)
{
  if (!ob || !ob->sculpt || !QKE_object_hooks.sculptsession_free) {
    return;
  }
  QKE_object_hooks.sculptsession_free(ob->sculpt, ob->derivedFinal);
  ob->sculpt = nullptr;
}

// When the hook is absent the list is left untouched, not emptied.
static void qke_list_free_through(void (*free_list)(ListBase *), ListBase *list)
{
  if (free_list) {
    free_list(list);
  }
}

/* In this order: evaluated geometry; the data's user (the data forgets what it uses when this
 * was its last object); materials; box and path cache; animation data; the users of the pose
 * library, dupli group and grease pencil; vertex groups, pose, motion path; game properties,
 * modifiers, bricks, constraints, force field; soft bodies, GPU lamps; sculpt session,
 * point-cache links and the legacy records of old documents. */
void QKE_object_release_contents(Object *ob)
{
  if (!ob) {
    return;
  }
  const QKE_ObjectHooks &hooks = QKE_object_hooks;

  QKE_object_release_evaluated_geometry(ob);

  if (ob->data) {
    ID *data = QKE_id_user_decrement(static_cast<ID *>(ob->data));
    // The user has already been given up, so zero means this was the last one. With 2 users the
    // count drops to 1 and the data keeps its references; the data block itself is not freed here
    // in either case.
    if (data->us == 0) {
      if (ob->type == OB_MESH && hooks.mesh_unlink_data) {
        hooks.mesh_unlink_data(data);
      } else if (ob->type == OB_CURVE && hooks.curve_unlink_data) {
        hooks.curve_unlink_data(data);
      } else if (ob->type == OB_META && hooks.mball_unlink_data) {
        hooks.mball_unlink_data(data);
      }
    }
    ob->data = nullptr;
  }

  if (ob->mat) {
    // The users are given up while the array can still be read; the materials stay, as the object
    // owns only the array.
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
  // Keeps later loops over the materials from running into the array that is now gone.
  ob->totcol = 0;

  if (ob->bb) {
    MEM_free_block(ob->bb);
    ob->bb = nullptr;
  }
  /* A dupli list a script made and never freed. Only the memory goes: the objects it instanced,
   * whose layers and matrices a release would put back, may be freed already. */
  if (ob->duplilist) {
    QVI_list_free_links(ob->duplilist);
    MEM_free_block(ob->duplilist);
    ob->duplilist = nullptr;
  }
  if (ob->path && hooks.path_free) {
    hooks.path_free(ob->path);
    ob->path = nullptr;
  }

  if (ob->adt && QKE_scene_hooks.animdata_release) {
    QKE_scene_hooks.animdata_release(&ob->id);
  }

  // These pointers are not cleared, so each call gives up one user of each block. Run this
  // function once per object.
  QKE_id_user_decrement(reinterpret_cast<ID *>(ob->poselib));
  QKE_id_user_decrement(reinterpret_cast<ID *>(ob->dup_group));
  QKE_id_user_decrement(reinterpret_cast<ID *>(ob->gpd));

  // Vertex groups are freed as plain links, which needs no hook from another module.
  QVI_list_free_links(&ob->defbase);
  if (ob->pose && hooks.pose_destroy) {
    hooks.pose_destroy(ob->pose);
    ob->pose = nullptr;
  }
  if (ob->mpath && hooks.motionpath_destroy) {
    hooks.motionpath_destroy(ob->mpath);
    ob->mpath = nullptr;
  }

  QKE_properties_free(&ob->prop);
  // Also takes the particle systems and the soft body along.
  QKE_object_release_modifiers(ob);
  QKE_sensors_free(&ob->sensors);
  QKE_controllers_free(&ob->controllers);
  QKE_actuators_free(&ob->actuators);
  qke_list_free_through(hooks.constraint_list_free, &ob->constraints);
  QKE_partdeflect_free(ob->pd);
  ob->pd = nullptr;

  // Normally null by now, as QKE_object_release_modifiers frees it through the same hook.
  if (ob->soft && hooks.softbody_free) {
    hooks.softbody_free(ob->soft);
    ob->soft = nullptr;
  }
  if (ob->bsoft) {
    MEM_free_block(ob->bsoft);
    ob->bsoft = nullptr;
  }
  if (ob->gpulamp.first && hooks.gpu_object_lamps_free) {
    hooks.gpu_object_lamps_free(ob);
  }

  // Comes after the evaluated geometry was released, so the session is normally given a null final
  // mesh.
  QKE_object_release_sculpt_session(ob);
  QVI_list_free_links(&ob->pc_ids);
  // Last come the effects, hooks, action strips, constraint channels and fluid settings; the
  // object record itself remains for the caller to free.
  QKE_object_release_legacy_data(ob);
}

/* Per-type dispatch. */

static void qke_object_free_id(ID *id)
{
  QKE_object_release_contents(reinterpret_cast<Object *>(id));
}

static ID *qke_object_copy_id(ID *id)
{
  return reinterpret_cast<ID *>(QKE_object_duplicate(reinterpret_cast<Object *>(id)));
}

static void qke_object_make_local_id(ID *id)
{
  QKE_object_localize(reinterpret_cast<Object *>(id));
}

// Connects the generic free, copy and make-local operations to the object functions and registers
// lamps and cameras as well. Run it before blocks of these types are freed, copied or made local
// through those operations.
void QKE_object_idtype_init(void)
{
  QKE_IDTypeOps *ops = QKE_idtype_ops(ID_OB);
  ops->free = qke_object_free_id;
  ops->copy = qke_object_copy_id;
  ops->make_local = qke_object_make_local_id;
  QKE_lamp_camera_idtype_init();
}

// Tells whether an address is that of an object in the main list. The pointer is only compared and
// never read, so it may name memory that was freed already; a new object placed at the same
// address counts as found. The search takes longer the more objects there are.
int QKE_object_is_in_main(const void *pointer)
{
  Main *main = qke_object_main();
  if (!pointer || !main) {
    return 0;
  }
  // Objects are walked as plain links, which relies on the block starting with its next and
  // previous pointers.
  for (const Link *link = static_cast<const Link *>(main->objects.first); link; link = link->next) {
    if (link == pointer) {
      return 1;
    }
  }
  return 0;
}
