/* Start-up of the animation kernel: the slots it fills in the kernel's, geometry kernel's and
 * session's hook tables, and the data-block operations of actions and legacy IPO blocks. */

#include "QKE_action.h"
#include "QKE_anim.h"
#include "QKE_armature.h"
#include "QKE_constraint.h"
#include "QKE_dupli.h"
#include "QKE_animsys.h"
#include "QKE_fcurve.h"
#include "QKE_ik.h"
#include "QKE_ipo.h"
#include "QKE_motion_path.h"
#include "QKE_nla.h"
#include "QKE_nla_strips.h"
#include "QKE_spline_ik.h"
#include "HOOK_registry.h"
#include "QVI_ghash.h"

#include "anim_intern.h"

#include "QKE_colortools.h"
#include "QKE_depsgraph.h"
#include "QKE_id.h"
#include "QKE_idtype.h"
#include "QKE_key.h"
#include "QKE_main.h"
#include "QKE_object_eval_hooks.h"
#include "QKE_object_hooks.h"
#include "QKE_scene.h"
#include "QKE_session.h"
#include "QKE_sketch.h"
#include "QKE_sound.h"
#include "anim_io.h"
#include "pose_io.h"
#include "versioning.h"

#include "action_types.h"
#include "constraint_settings_types.h"
#include "constraint_types.h"
#include "fcurve_types.h"
#include "ipo_types.h"
#include "object_types.h"
#include "pose_types.h"
#include "QKE_driver_targets.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

// Connects the animation code to the other modules by storing functions in the hook tables those
// modules call through. QKE_anim_hooks_install does the storing; the static functions before it
// are adapters that cast generic ID pointers to concrete types, or walk drivers and pose channels
// for callers that do not know those structs. Functions whose signature already fits are stored
// directly. Armatures, actions and legacy IPO blocks also get operations in the data-block type
// table. Clearing driver targets for one block or for a whole database goes through one visitor,
// steered by ClearTargetData.
static void anim_keyingsets_copy(ListBase *dst, const ListBase *src)
{
  QKE_keyingsets_duplicate(dst, src);
}

/* The target's drivers, copied onto ob: variables that read the target read ob instead, and
 * other blocks they read become extern when ob is local. */
static void anim_proxy_take_drivers(Object *ob, Object *target)
{
  // A target without drivers leaves ob's own drivers as they are.
  if (!target->adt || !target->adt->drivers.first) {
    return;
  }
  AnimData *adt = QKE_animdata_ensure(&ob->id);
  if (!adt) {
    return;
  }
  // The drivers ob had are destroyed first, so it ends up with the target's set and not with a
  // mixture of both.
  QKE_fcurve_list_destroy(&adt->drivers);
  QKE_fcurve_list_duplicate(&adt->drivers, &target->adt->drivers);
  for (FCurve *fcu = static_cast<FCurve *>(adt->drivers.first); fcu; fcu = fcu->next) {
    if (!fcu->driver) {
      continue;
    }
    // The lambda takes each target by reference, so the change lands in ob's copied driver; the
    // drivers of the proxy target keep their own pointers.
    QKE_driver_targets_foreach(fcu->driver, [&](DriverTarget &dtar) {
      if (dtar.id == &target->id) {
        dtar.id = &ob->id;
      }
      else if (dtar.id && !ob->id.lib) {
        QKE_id_make_extern(dtar.id);
      }
    });
  }
}

/* Which targets go: those at id, those at any block of freed, or (every) all of them. */
struct ClearTargetData {
  // Compared by address. It is null when a whole database goes, and then matches nothing, because
  // the visitor skips null targets first.
  ID *id;
  // The addresses of the blocks going away, used as a set. Null when a single block or every
  // target is cleared.
  GHash *freed;
  // Set when the database being freed is the one being walked, so no set has to be built or
  // searched.
  bool every;
};

// Nulls just the id pointers. The driver, its variables and their paths stay, so whatever reads a
// target afterwards must accept a null id.
static void anim_clear_targets_visitor(ID * /*owner*/, AnimData *adt, void *user_data)
{
  const ClearTargetData *data = static_cast<ClearTargetData *>(user_data);
  for (FCurve *fcu = static_cast<FCurve *>(adt->drivers.first); fcu; fcu = fcu->next) {
    if (!fcu->driver) {
      continue;
    }
    for (DriverVar *dvar = static_cast<DriverVar *>(fcu->driver->variables.first); dvar;
         dvar = dvar->next) {
      // All entries of targets are tested, whatever kind of variable holds them, so no entry keeps
      // a matching pointer.
      for (DriverTarget &dtar : dvar->targets) {
        if (dtar.id && (data->every || dtar.id == data->id ||
                        (data->freed && QVI_ghash_haskey(data->freed, dtar.id)))) {
          dtar.id = nullptr;
        }
      }
    }
  }
}

// The single-block form: with freed null and every false, the comparison with id alone decides.
static void anim_driver_targets_clear_id(Main *main, ID *id)
{
  ClearTargetData data = {id, nullptr, false};
  QKE_animdata_main_foreach(main, anim_clear_targets_visitor, &data);
}

// Walks main's animation data and clears the targets that point into freed. Blocks of freed are
// only compared by address, but its lists are read, so they must still be intact at the time of
// the call.
static void anim_driver_targets_clear_main(Main *main, Main *freed)
{
  if (!main || !freed) {
    return;
  }
  ClearTargetData data = {nullptr, nullptr, freed == main};
  if (!data.every) {
    // Collecting the blocks first costs one pass over freed; each driver target then needs a
    // single lookup instead of a search through all the lists.
    data.freed = QVI_ghash_create(QVI_ghash_ptr_hash, QVI_ghash_ptr_compare, "freed blocks");
    ListBase *lists[QKE_MAIN_LIST_ARRAY_LEN];
    int a = QKE_main_list_array(freed, lists);
    while (a--) {
      for (ID *id = static_cast<ID *>(lists[a]->first); id; id = static_cast<ID *>(id->next)) {
        // Only presence is asked for later, so the block serves as both key and value.
        QVI_ghash_insert(data.freed, id, id);
      }
    }
  }
  // An empty freed database cannot match a target, so the walk over main is skipped.
  if (data.every || QVI_ghash_size(data.freed) > 0) {
    QKE_animdata_main_foreach(main, anim_clear_targets_visitor, &data);
  }
  if (data.freed) {
    // The set only borrows the blocks: no free functions are passed, so deleting it leaves them
    // alive.
    QVI_ghash_delete(data.freed, nullptr, nullptr);
  }
}

// Calls fn once for each target that has a block, so two variables reading the same block give two
// calls. The strings handed over are the driver's own, not copies.
static void anim_foreach_driver_target(AnimData *adt, QKE_DagDriverTargetFn fn, void *user)
{
  for (FCurve *fcu = static_cast<FCurve *>(adt->drivers.first); fcu; fcu = fcu->next) {
    if (!fcu->driver) {
      continue;
    }
    QKE_driver_targets_foreach(fcu->driver, [&](const DriverTarget &dtar) {
      if (dtar.id) {
        fn(user, dtar.id, dtar.rna_path, dtar.flag, dtar.pchan_name);
      }
    });
  }
}

static int anim_animdata_tag_if_animated(AnimData *adt)
{
  // Counts as animated when the action has a curve or some track has a strip. Drivers are not
  // considered: a block with nothing but drivers returns 0 and is not tagged.
  bool animated = adt->action && adt->action->curves.first;
  for (NlaTrack *nlt = static_cast<NlaTrack *>(adt->nla_tracks.first); nlt && !animated;
       nlt = nlt->next) {
    animated = nlt->strips.first != nullptr;
  }
  if (animated) {
    adt->recalc |= ADT_RECALC_ANIM;
  }
  return animated ? 1 : 0;
}

static int anim_action_fcurve_value(bAction *action, const char *rna_path, int index, float frame,
                                    float *r_value)
{
  FCurve *fcu = action ? QKE_fcurve_lookup(&action->curves, rna_path, index) : nullptr;
  if (!fcu) {
    // *r_value is left untouched here, so a caller must test the result or set a default first.
    return 0;
  }
  *r_value = QKE_fcurve_value_at(fcu, frame);
  return 1;
}

static void anim_pose_copy(bPose **target, const bPose *source, int copy_constraints)
{
  copy_pose(target, source, copy_constraints);
}

// Releases what the action holds; the ID itself is not freed here.
static void anim_action_free(ID *id)
{
  QKE_action_release(reinterpret_cast<bAction *>(id));
}

static ID *anim_action_copy(ID *id)
{
  bAction *copy = QKE_action_duplicate(reinterpret_cast<bAction *>(id));
  // Tested before taking the member's address, so a failed copy is reported as null.
  return copy ? &copy->id : nullptr;
}

/* Unknown types have no record; they are told apart before the type table, which reports them. */
static const char *anim_fmodifier_data_struct(int type)
{
  if (type < 0 || type >= FMODIFIER_NUM_TYPES) {
    return nullptr;
  }
  const FModTypeEntry *fmi = QKE_fmodifier_typeinfo(type);
  // Null also covers a known modifier type that names no data struct.
  return fmi && fmi->data_name[0] ? fmi->data_name : nullptr;
}

static void anim_ipo_free(ID *id)
{
  ipo_curves_release(reinterpret_cast<Ipo *>(id));
}

static ID *anim_armature_create(const char *name)
{
  bArmature *arm = QKE_armature_create(name);
  return arm ? &arm->id : nullptr;
}

static void anim_pose_rebuild_channels(Object *ob, ID *armature)
{
  QKE_pose_rebuild_channels(ob, reinterpret_cast<bArmature *>(armature));
}

static void anim_armature_free(ID *id)
{
  QKE_armature_release(reinterpret_cast<bArmature *>(id));
}

static ID *anim_armature_copy(ID *id)
{
  bArmature *copy = QKE_armature_duplicate(reinterpret_cast<bArmature *>(id));
  return copy ? &copy->id : nullptr;
}

static Bone *anim_reader_bone_lookup(ID *armature, const char *name)
{
  bArmature *arm = reinterpret_cast<bArmature *>(armature);
  // The repair runs on every call, ahead of the search, so the reader does not have to arrange for
  // it before asking for a bone.
  QKE_armature_bones_repair(arm);
  return QKE_armature_bone_lookup(arm, name);
}

static int anim_pose_channel_matrix(bPose *pose, const char *name, float pose_mat[4][4],
                                    float *bone_length)
{
  bPoseChannel *pchan = QKE_pose_channel_lookup(pose, name);
  if (!pchan) {
    return 0;
  }
  // The size is taken from the channel's member because pose_mat, being an array parameter, is
  // really a pointer and sizeof would give the pointer's size.
  memcpy(pose_mat, pchan->pose_mat, sizeof(pchan->pose_mat));
  // The length is optional for the caller; a channel without a bone reports 0.
  if (bone_length) {
    *bone_length = pchan->bone ? pchan->bone->length : 0.0f;
  }
  return 1;
}

static void anim_pose_copy_result(bPose *target, bPose *source)
{
  copy_pose_result(target, source);
}

static void anim_pose_foreach_channel_end(bPose *pose, QKE_PointFn fn, void *user_data)
{
  // A null pose visits nothing. Otherwise fn gets two points for each channel, its head and then
  // its tail.
  for (bPoseChannel *pchan = static_cast<bPoseChannel *>(pose ? pose->chanbase.first : nullptr);
       pchan; pchan = pchan->next) {
    fn(user_data, pchan->pose_head);
    fn(user_data, pchan->pose_tail);
  }
}

static void anim_pose_unprotected_custom_shapes_make_extern(Object *ob)
{
  const bArmature *arm = QKE_object_armature_data(ob);
  if (!arm || !ob->pose) {
    return;
  }
  for (bPoseChannel *pchan = static_cast<bPoseChannel *>(ob->pose->chanbase.first); pchan;
       pchan = pchan->next) {
    // A bone sharing even one layer bit with layer_protected is skipped: with layer_protected 0x2,
    // a bone on layer 0x1 has its shape made extern, one on 0x3 does not.
    if (pchan->custom && pchan->bone && !(pchan->bone->layer & arm->layer_protected)) {
      QKE_id_make_extern(&pchan->custom->id);
    }
  }
}

// The scene and key tables both receive QKE_animdata_release and QKE_animsys_eval_animdata, so
// changing either signature affects two tables.
void QKE_anim_hooks_install(void)
{
  HOOK_SET(QKE_scene_hooks, animdata_release, QKE_animdata_release);
  HOOK_SET(QKE_scene_hooks, keyingsets_free, QKE_keyingsets_release);
  HOOK_SET(QKE_scene_hooks, keyingsets_copy, anim_keyingsets_copy);
  HOOK_SET(QKE_scene_hooks, animsys_evaluate_all, QKE_animsys_eval_main);
  HOOK_SET(QKE_scene_hooks, animsys_eval_animdata, QKE_animsys_eval_animdata);
  HOOK_SET(QKE_scene_hooks, object_make_duplilist, QKE_object_make_duplilist);
  HOOK_SET(QKE_scene_hooks, object_release_duplilist, QKE_object_release_duplilist);

  HOOK_SET(QKE_curve_hooks, bezier_correct_segment, QKE_bezier_correct_segment);

  HOOK_SET(QKE_nla_anim_hooks, fcurve_list_destroy, QKE_fcurve_list_destroy);
  HOOK_SET(QKE_nla_anim_hooks, fmodifier_list_destroy, QKE_fmodifier_list_release);
  HOOK_SET(QKE_nla_anim_hooks, fcurve_list_copy, QKE_fcurve_list_duplicate);
  HOOK_SET(QKE_nla_anim_hooks, fmodifier_list_copy, QKE_fmodifier_list_duplicate);
  HOOK_SET(QVO_anim_io_hooks, fmodifier_data_struct, anim_fmodifier_data_struct);

  HOOK_SET(QKE_key_hooks, animdata_release, QKE_animdata_release);
  HOOK_SET(QKE_key_hooks, animsys_eval_animdata, QKE_animsys_eval_animdata);

  HOOK_SET(QKE_object_hooks, proxy_take_drivers, anim_proxy_take_drivers);
  HOOK_SET(QKE_object_hooks, pose_copy, anim_pose_copy);
  HOOK_SET(QKE_object_hooks, pose_destroy, QKE_pose_destroy);
  HOOK_SET(QKE_object_hooks, pose_rest, QKE_pose_reset_to_rest);
  HOOK_SET(QKE_object_hooks, animviz_settings_init, QKE_animviz_defaults_set);
  HOOK_SET(QKE_object_hooks, motionpath_destroy, QKE_motionpath_destroy);
  HOOK_SET(QKE_session_hooks, convert_legacy_animation, do_versions_ipos_to_vevorud);

  HOOK_SET(QKE_id_hooks, animdata_copy, QKE_animdata_duplicate);
  HOOK_SET(QKE_id_hooks, driver_targets_clear_id, anim_driver_targets_clear_id);
  HOOK_SET(QKE_id_hooks, driver_targets_clear_main, anim_driver_targets_clear_main);

  HOOK_SET(QKE_dag_hooks, foreach_driver_target, anim_foreach_driver_target);
  HOOK_SET(QKE_dag_hooks, animdata_tag_if_animated, anim_animdata_tag_if_animated);

  HOOK_SET(QKE_sound_hooks, action_fcurve_value, anim_action_fcurve_value);

  // The curve-path and constraint slots are filled by installers of their own, so a slot not set
  // here may be set there.
  QKE_curve_path_hooks_install();
  QKE_constraint_hooks_install();

  HOOK_SET(QKE_object_hooks, armature_create, anim_armature_create);
  HOOK_SET(QKE_object_hooks, pose_rebuild_channels, anim_pose_rebuild_channels);
  HOOK_SET(QKE_object_hooks, pose_foreach_channel_end, anim_pose_foreach_channel_end);
  HOOK_SET(QKE_object_hooks, pose_unprotected_custom_shapes_make_extern,
           anim_pose_unprotected_custom_shapes_make_extern);
  HOOK_SET(QKE_object_eval_hooks, pose_solve, QKE_pose_solve);
  HOOK_SET(QKE_object_eval_hooks, pose_channel_matrix, anim_pose_channel_matrix);
  HOOK_SET(QKE_object_eval_hooks, pose_channels_hash_make, QKE_pose_channels_hash_build);
  HOOK_SET(QKE_object_eval_hooks, pose_copy_result, anim_pose_copy_result);
  HOOK_SET(QVO_rigging_hooks, armature_bone_lookup, anim_reader_bone_lookup);
  // The lambdas in this function capture nothing, which lets them convert to plain function
  // pointers; state they need has to come in through their parameters.
  HOOK_SET(QVO_rigging_hooks, pose_ikparam_struct, [](const bPose *pose) -> const char * {
    return pose->iksolver == IKSOLVER_TASKSPACE ? "bTaskspace" : nullptr;
  });
  /* The reader's conversions of old documents. */
  HOOK_SET(QVO_version_hooks, constraint_add, [](ListBase *list, int type, const char *name) {
    return QKE_constraint_add_to_list(list, name, short(type));
  });
  // The type is tested before the cast because data is untyped; writing these fields into the
  // settings of another constraint would corrupt them. Here reserved1 takes the track axis and
  // reserved2 the up axis.
  HOOK_SET(QVO_version_hooks, track_to_axes_set, [](bConstraint *con, int track, int up) {
    if (con->type == CONSTRAINT_TYPE_TRACKTO && con->data) {
      static_cast<bTrackToConstraint *>(con->data)->reserved1 = track;
      static_cast<bTrackToConstraint *>(con->data)->reserved2 = up;
    }
  });
  HOOK_SET(QVO_version_hooks, track_to_target_set, [](bConstraint *con, Object *target) {
    if (con->type == CONSTRAINT_TYPE_TRACKTO && con->data) {
      static_cast<bTrackToConstraint *>(con->data)->tar = target;
    }
  });
  HOOK_SET(QVO_version_hooks, armature_rest_matrices, QKE_armature_rest_matrices);
  // Scales in place, so it must run once per constraint: 90 becomes about 1.5708, and a second run
  // would shrink that to about 0.0274. Types other than these two are left alone.
  HOOK_SET(QVO_version_hooks, constraint_angles_to_radians, [](bConstraint *con) {
    const float to_radians = float(M_PI / 180.0);
    if (con->type == CONSTRAINT_TYPE_RIGIDBODYJOINT && con->data) {
      auto *joint = static_cast<bRigidBodyJointConstraint *>(con->data);
      joint->axX *= to_radians;
      joint->axY *= to_radians;
      joint->axZ *= to_radians;
    } else if (con->type == CONSTRAINT_TYPE_ROTLIMIT && con->data) {
      auto *limit = static_cast<bRotLimitConstraint *>(con->data);
      // The list holds pointers to the fields, so the multiplication changes the constraint itself
      // and not copies of its angles.
      for (float *angle : {&limit->xmin, &limit->xmax, &limit->ymin, &limit->ymax, &limit->zmin,
                           &limit->zmax}) {
        *angle *= to_radians;
      }
    }
  });
  // The type table may have no record for a code; its operations are then left unset without an
  // error.
  if (QKE_IDTypeOps *ops = QKE_idtype_ops(ID_AR)) {
    ops->free = anim_armature_free;
    ops->copy = anim_armature_copy;
  }

  if (QKE_IDTypeOps *ops = QKE_idtype_ops(ID_AC)) {
    ops->free = anim_action_free;
    ops->copy = anim_action_copy;
  }
  // Legacy IPO blocks get a free operation only; their copy slot stays as the table has it.
  if (QKE_IDTypeOps *ops = QKE_idtype_ops(ID_IP)) {
    ops->free = anim_ipo_free;
  }
}
