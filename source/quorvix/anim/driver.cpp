/* Drivers: the variable types, the driver's combination of its variables, and the variables'
 * management. */

#include "QKE_action.h"
#include "QKE_fcurve.h"
#include "HOOK_registry.h"

#include "anim_intern.h"

#include "MEM_guardedalloc.h"
#include "QKE_id.h"
#include "QKE_object_transform.h"
#include "QVI_listbase.h"
#include "QVI_math_matrix.h"
#include "QVI_math_rotation.h"
#include "QVI_math_vector.h"
#include "QVI_string.h"
#include "RNA_access.h"

#include "id_types.h"
#include "object_types.h"
#include "pose_types.h"
#include "QKE_driver_targets.h"

#include <cmath>
#include <cstdio>
#include <cstring>

// Turns a driver's list of variables into one float and manages the memory of those variables.
// QKE_driver_evaluate sums, averages or compares the variables, or passes a Python expression to
// the script hook table. Each variable is read by the function that its type selects in
// dvar_types. A reader that cannot resolve its target sets DRIVER_FLAG_INVALID on the shared
// driver and returns 0; evaluation tests that flag on entry, so one failed read silences later
// evaluations while the flag stays set. The driver owns its variables, and they own their target
// paths, which append, remove, destroy and duplicate all rely on.
QKE_AnimScriptHooks QKE_anim_script_hooks = {};
HOOK_TABLE_BEGIN(QKE_AnimScriptHooks, QKE_anim_script_hooks)
  HOOK_SLOT(pydriver_eval)
  HOOK_SLOT(object_release)
HOOK_TABLE_END(QKE_anim_script_hooks)

float QPY_pydriver_eval(ChannelDriver *driver)
{
  if (QKE_anim_script_hooks.pydriver_eval) {
    return QKE_anim_script_hooks.pydriver_eval(driver);
  }
  // This refusal leaves the driver valid, so it is tried again at the next evaluation. The path
  // below marks it invalid instead, and QKE_driver_evaluate then skips it.
  if (!(QKE_globals.flags & QKE_GFLAG_SCRIPT_AUTOEXEC)) {
    std::printf("skipping driver '%s', automatic scripts are disabled\n", driver->expression);
    return 0.0f;
  }
  /* No interpreter in this build: the expression cannot run. */
  driver->flag |= DRIVER_FLAG_INVALID;
  return 0.0f;
}

/* ---------------------------------------------------------------------- */
/* Targets                                                                 */

float driver_target_value(ChannelDriver *driver, DriverTarget *dtar)
{
  if (!driver || !dtar) {
    return 0.0f;
  }
  ID *id = dtar->id;
  // A missing ID marks the driver invalid, while null arguments above give a plain 0, since there
  // may be no driver to mark.
  if (!id) {
    std::printf("Error: driver has an invalid target to use \n");
    if (anim_debug()) {
      std::printf("\tpath = %s\n", dtar->rna_path ? dtar->rna_path : "");
    }
    driver->flag |= DRIVER_FLAG_INVALID;
    return 0.0f;
  }
  // An object made as a proxy is read through its source, the same redirection as in dtar_object,
  // so property and bone targets agree on which object they mean.
  if (QKE_id_code(id) == ID_OB && reinterpret_cast<Object *>(id)->proxy_from) {
    id = &reinterpret_cast<Object *>(id)->proxy_from->id;
  }
  PointerRNA id_ptr, ptr;
  PropertyRNA *prop = nullptr;
  int index = -1;
  RNA_pointer_make_for_id(id, &id_ptr);
  // The path is tested first because it may be null. The index keeps its -1 unless the path
  // resolves to an array element.
  if (!dtar->rna_path || !RNA_path_resolve_with_index(&id_ptr, dtar->rna_path, &ptr, &prop, &index)) {
    if (anim_debug()) {
      std::printf("Driver Evaluation Error: cannot resolve target for %s -> %s \n", id->name,
                  dtar->rna_path ? dtar->rna_path : "");
    }
    driver->flag |= DRIVER_FLAG_INVALID;
    return 0.0f;
  }
  // The indexed getters are used only for an array with an element given in the path; otherwise
  // the property is read whole.
  const bool element = RNA_property_is_array(prop) && index >= 0;
  switch (RNA_property_value_type(prop)) {
    case PROP_BOOLEAN:
      return element ? float(RNA_property_boolean_get_index(&ptr, prop, index))
                     : float(RNA_property_boolean_read(&ptr, prop));
    case PROP_INT:
      return element ? float(RNA_property_int_get_index(&ptr, prop, index))
                     : float(RNA_property_int_read(&ptr, prop));
    case PROP_FLOAT:
      return element ? RNA_property_float_get_index(&ptr, prop, index)
                     : RNA_property_float_read(&ptr, prop);
    case PROP_ENUM:
      return float(RNA_property_enum_read(&ptr, prop));
    // Property types with no numeric reading count as 0 and leave the driver valid, unlike a path
    // that does not resolve.
    default:
      return 0.0f;
  }
}

float dvar_single_property_value(ChannelDriver *driver, DriverVar *dvar)
{
  return driver_target_value(driver, &dvar->targets[0]);
}

/* The object a bone-based target reads (a proxy reads its source), or null after marking the
 * driver invalid. */
static Object *dtar_object(ChannelDriver *driver, DriverTarget *dtar)
{
  ID *id = dtar->id;
  if (id && QKE_id_code(id) == ID_OB && reinterpret_cast<Object *>(id)->proxy_from) {
    id = &reinterpret_cast<Object *>(id)->proxy_from->id;
  }
  if (!id || QKE_id_code(id) != ID_OB) {
    driver->flag |= DRIVER_FLAG_INVALID;
    return nullptr;
  }
  return reinterpret_cast<Object *>(id);
}

static bPoseChannel *dtar_pose_channel(Object *ob, const DriverTarget *dtar)
{
  // Null here means no pose, no bone name or no such bone. The callers differ: rotation difference
  // treats it as an error, while the other two fall back to the object itself.
  if (!ob || !ob->pose || !dtar->pchan_name[0]) {
    return nullptr;
  }
  return QKE_pose_channel_lookup(ob->pose, dtar->pchan_name);
}

// Gives the angle in radians between two bones, from 0 to pi. Both targets must name a bone; the
// messages tell which one failed, and the driver is marked invalid.
float dvar_rotation_difference_value(ChannelDriver *driver, DriverVar *dvar)
{
  bPoseChannel *pchan[2] = {nullptr, nullptr};
  for (int i = 0; i < 2; i++) {
    Object *ob = dtar_object(driver, &dvar->targets[i]);
    if (!ob) {
      return 0.0f;
    }
    pchan[i] = dtar_pose_channel(ob, &dvar->targets[i]);
  }
  if (!pchan[0] || !pchan[1]) {
    if (!pchan[0] && pchan[1]) {
      std::printf("Driver Evaluation Error: Rotational difference failed - first target not "
                  "valid PoseChannel \n");
    }
    else if (!pchan[0]) {
      std::printf("Driver Evaluation Error: Rotational difference failed - first 2 targets "
                  "invalid \n");
    }
    else {
      std::printf("Driver Evaluation Error: Rotational difference failed - second target not "
                  "valid PoseChannel \n");
    }
    driver->flag |= DRIVER_FLAG_INVALID;
    return 0.0f;
  }
  float q1[4], q2[4], quat[4];
  QVI_m4_to_quat(q1, pchan[0]->pose_mat);
  QVI_m4_to_quat(q2, pchan[1]->pose_mat);
  // Inverting the first rotation and multiplying by the second leaves the turn that leads from one
  // bone to the other. Its w component is the cosine of half the angle.
  QVI_quat_invert(q1);
  QVI_quat_mul(quat, q1, q2);
  float angle;
  if (quat[0] <= -1.0f) {
    angle = float(M_PI);
  }
  else if (quat[0] >= 1.0f) {
    angle = 0.0f;
  }
  else {
    // The branches above keep acos within its domain when rounding pushes w past 1. For w = 0.5
    // this gives 2 * 1.047 = 2.094.
    angle = 2.0f * std::acos(quat[0]);
  }
  angle = std::fabs(angle);
  // A quaternion and its negative are the same rotation, so the longer way round is folded back.
  // With w = -0.5 the angle is 4.189, and 6.283 - 4.189 gives the same 2.094 as w = 0.5.
  return angle > float(M_PI) ? float(2.0 * M_PI) - angle : angle;
}

float dvar_location_difference_value(ChannelDriver *driver, DriverVar *dvar)
{
  // Both points start at the origin, so with a single target in use the result is the distance of
  // that target from the origin.
  float loc1[3] = {0, 0, 0}, loc2[3] = {0, 0, 0};
  const int used = QKE_driver_targets_used(dvar);
  for (int i = 0; i < used; i++) {
    DriverTarget *dtar = &dvar->targets[i];
    Object *ob = dtar_object(driver, dtar);
    if (!ob) {
      return 0.0f;
    }
    float point[3];
    bPoseChannel *pchan = dtar_pose_channel(ob, dtar);
    if (pchan) {
      // Bit 0x4 selects the local location. Without it the bone's head is taken from the object's
      // space to world space through obmat, so that it can be compared with an object's position.
      if (dtar->flag & 0x4) {
        QVI_v3_copy(point, pchan->loc);
      }
      else {
        QVI_m4_transform_point_to(point, ob->obmat, pchan->pose_head);
      }
    }
    else if (dtar->flag & 0x4) {
      QVI_v3_copy(point, ob->loc);
    }
    else {
      // Row 3 of a 4x4 matrix holds the translation, here and throughout the file.
      QVI_v3_copy(point, ob->obmat[3]);
    }
    QVI_v3_copy(i == 0 ? loc1 : loc2, point);
  }
  return QVI_v3_dist(loc1, loc2);
}

/* The bone's local transform: scale, then rotation, then location. */
static void pchan_local_matrix(const bPoseChannel *pchan, float mat[4][4])
{
  float rmat[3][3], smat[3][3], tmat[3][3];
  // A positive rotmode is an Euler order, -1 is axis and angle, and the remaining values mean a
  // quaternion.
  if (pchan->rotmode > 0) {
    QVI_euler_order_to_m3(rmat, pchan->eul, pchan->rotmode);
  }
  else if (pchan->rotmode == -1) {
    float quat[4];
    QVI_axis_angle_to_quat(quat, pchan->rotAxis, pchan->rotAngle);
    QVI_quat_to_m3(rmat, quat);
  }
  else {
    float quat[4];
    // Normalising a copy leaves the bone's stored quaternion untouched, and a length other than 1
    // would leak into the matrix as scale.
    QVI_quat_copy(quat, pchan->quat);
    QVI_quat_normalize(quat);
    QVI_quat_to_m3(rmat, quat);
  }
  QVI_m3_from_scale(smat, pchan->size);
  QVI_m3_mul(tmat, rmat, smat);
  QVI_m4_from_m3(mat, tmat);
  QVI_v3_copy(mat[3], pchan->loc);
}

// Reads one channel of an object or bone: 0 to 2 are location, 3 to 5 rotation and 6 to 8 scale.
// The matrix is built first, in local or world space, and the channel is then picked from it.
float dvar_transform_channel_value(ChannelDriver *driver, DriverVar *dvar)
{
  DriverTarget *dtar = &dvar->targets[0];
  Object *ob = dtar_object(driver, dtar);
  if (!ob) {
    return 0.0f;
  }
  const bool local = dtar->flag & 0x4;
  float mat[4][4];
  float oldEul[3] = {0, 0, 0};
  bool useEulers = false;
  // Order for splitting the matrix into angles when the target itself does not use Euler rotation.
  short rotOrder = 1;
  bPoseChannel *pchan = dtar_pose_channel(ob, dtar);
  if (pchan) {
    if (pchan->rotmode > 0) {
      QVI_v3_copy(oldEul, pchan->eul);
      rotOrder = pchan->rotmode;
      useEulers = true;
    }
    if (local) {
      pchan_local_matrix(pchan, mat);
    }
    else {
      // The bone's pose matrix is relative to its object, so the object's matrix is applied after
      // it to reach world space.
      QVI_m4_mul(mat, pchan->pose_mat, ob->obmat);
    }
  }
  else {
    if (ob->rotmode > 0) {
      QVI_v3_copy(oldEul, ob->rot);
      rotOrder = ob->rotmode;
      useEulers = true;
    }
    if (local) {
      QKE_object_local_matrix4(ob, mat);
    }
    else {
      QVI_m4_copy(mat, ob->obmat);
    }
  }
  const int chan = dtar->transChan;
  if (chan >= 9 || chan < 0) {
    return 0.0f;
  }
  if (chan >= 6) {
    // The length of an axis row is the scale along that axis, so channel 7 measures row 1. A
    // length has no sign, so negative scale reads as positive.
    return QVI_v3_length(mat[chan - 6]);
  }
  if (chan >= 3) {
    // The stored angles keep full turns that a matrix cannot hold: 7.0 radians about one axis
    // would come back from the matrix as about 0.717.
    if (local && useEulers) {
      return oldEul[chan - 3];
    }
    float eul[3];
    QVI_m4_to_euler_order(eul, rotOrder, mat);
    return eul[chan - 3];
  }
  return mat[3][chan];
}

/* ---------------------------------------------------------------------- */
/* The variable-type table                                                 */

struct DriverVarTypeInfo {
  float (*get_value)(ChannelDriver *driver, DriverVar *dvar);
  int num_targets;
  const char *target_names[MAX_DRIVER_TARGETS];
  int target_flags[MAX_DRIVER_TARGETS];
};

// The row number is the value stored in DriverVar::type, so rows must keep their order. The range
// checks against 3 in QKE_driver_variable_value and QKE_driver_variable_set_type must change with
// the number of rows.
static const DriverVarTypeInfo dvar_types[4] = {
    {dvar_single_property_value, 1, {"Property"}, {0}},
    {dvar_rotation_difference_value, 2, {"Bone 1", "Bone 2"}, {0x3, 0x3}},
    {dvar_location_difference_value, 2, {"Object/Bone 1", "Object/Bone 2"}, {0x3, 0x3}},
    {dvar_transform_channel_value, 1, {"Object/Bone"}, {0x3}},
};

// Reads the variable and remembers the result in curval; an unknown type stores and returns 0.
float QKE_driver_variable_value(ChannelDriver *driver, DriverVar *dvar)
{
  if (!driver || !dvar) {
    return 0.0f;
  }
  if (dvar->type < 0 || dvar->type > 3) {
    dvar->curval = 0.0f;
    return 0.0f;
  }
  dvar->curval = dvar_types[dvar->type].get_value(driver, dvar);
  return dvar->curval;
}

/* ---------------------------------------------------------------------- */
/* Evaluation                                                              */

float QKE_driver_evaluate(ChannelDriver *driver, float /*time*/)
{
  if (!driver || (driver->flag & DRIVER_FLAG_INVALID)) {
    return 0.0f;
  }
  DriverVar *first = static_cast<DriverVar *>(driver->variables.first);
  DriverVar *last = static_cast<DriverVar *>(driver->variables.last);
  float value = 0.0f;
  switch (driver->type) {
    case DRIVER_TYPE_AVERAGE:
    case DRIVER_TYPE_SUM:
      // The ends are equal for one variable and also for an empty list, where both are null and
      // the value is 0.
      if (first == last) {
        value = first ? QKE_driver_variable_value(driver, first) : 0.0f;
      }
      else {
        int count = 0;
        for (DriverVar *dvar = first; dvar; dvar = dvar->next) {
          value += QKE_driver_variable_value(driver, dvar);
          count++;
        }
        // Variables worth 2, 4 and 6 sum to 12 and average to 4.
        if (driver->type == DRIVER_TYPE_AVERAGE && count > 0) {
          value /= float(count);
        }
      }
      break;
    case DRIVER_TYPE_MIN:
    case DRIVER_TYPE_MAX:
      for (DriverVar *dvar = first; dvar; dvar = dvar->next) {
        const float tmp = QKE_driver_variable_value(driver, dvar);
        // The first variable sets the starting value. Starting from 0 instead would make the
        // maximum of -5 and -2 come out as 0.
        if (dvar == first) {
          value = tmp;
        }
        else if (driver->type == DRIVER_TYPE_MIN ? tmp < value : tmp > value) {
          value = tmp;
        }
      }
      break;
    case DRIVER_TYPE_PYTHON:
      value = driver->expression[0] ? QPY_pydriver_eval(driver) : 0.0f;
      break;
    default:
      // An unknown type keeps the last stored value and reads no variables.
      return driver->curval;
  }
  driver->curval = value;
  return value;
}

/* ---------------------------------------------------------------------- */
/* Variables                                                               */

DriverVar *QKE_driver_append_variable(ChannelDriver *driver)
{
  if (!driver) {
    return nullptr;
  }
  DriverVar *dvar = MEM_calloc_struct<DriverVar>("DriverVar");
  // The variable is linked before it is named, since the unique name is worked out against the
  // driver's list.
  QVI_list_push_back(&driver->variables, dvar);
  QVI_str_copy_bounded(dvar->name, "var", sizeof(dvar->name));
  QVI_list_make_unique_name(&driver->variables, dvar, "var", '_', offsetof(DriverVar, name),
                            sizeof(dvar->name));
  QKE_driver_variable_set_type(dvar, 0);
  if (driver->type == DRIVER_TYPE_PYTHON) {
    driver->flag |= DRIVER_FLAG_RENAMEVAR;
  }
  return dvar;
}

void QKE_driver_variable_set_type(DriverVar *dvar, int type)
{
  if (!dvar || type < 0 || type > 3) {
    return;
  }
  const DriverVarTypeInfo &info = dvar_types[type];
  dvar->type = short(type);
  dvar->num_targets = short(info.num_targets);
  for (int i = 0; i < info.num_targets; i++) {
    DriverTarget *dtar = &dvar->targets[i];
    // The flags are overwritten, so a local-space choice in bit 0x4 is lost when the type is set.
    // Targets beyond num_targets keep their contents, including an allocated path.
    dtar->flag = short(info.target_flags[i]);
    // Bit 0x2 forces the target to be an object, as the bone and transform readers require. A
    // property target keeps the ID type it has and gets ID_OB only when none is set.
    if ((dtar->flag & 0x2) || dtar->idtype == 0) {
      dtar->idtype = ID_OB;
    }
  }
}

void QKE_driver_remove_variable(ChannelDriver *driver, DriverVar *dvar)
{
  if (!driver || !dvar) {
    return;
  }
  // Goes through the whole array and not just num_targets, because a target left over from an
  // earlier type may still own a path.
  for (DriverTarget &dtar : dvar->targets) {
    if (dtar.rna_path) {
      MEM_free_block(dtar.rna_path);
      dtar.rna_path = nullptr;
    }
  }
  QKE_id_data_block_freed(nullptr, dvar);
  QVI_list_unlink(&driver->variables, dvar);
  MEM_free_block(dvar);
  if (driver->type == DRIVER_TYPE_PYTHON) {
    driver->flag |= DRIVER_FLAG_RENAMEVAR;
  }
}

void QKE_driver_destroy(FCurve *fcu)
{
  if (!fcu || !fcu->driver) {
    return;
  }
  ChannelDriver *driver = fcu->driver;
  while (driver->variables.first) {
    QKE_driver_remove_variable(driver, static_cast<DriverVar *>(driver->variables.first));
  }
  // The compiled expression belongs to the script side, so it is released through the hook and not
  // by the block allocator.
  if (driver->expr_comp && QKE_anim_script_hooks.object_release) {
    QKE_anim_script_hooks.object_release(driver->expr_comp);
  }
  MEM_free_block(driver);
  fcu->driver = nullptr;
}

ChannelDriver *QKE_driver_duplicate(const ChannelDriver *driver)
{
  if (!driver) {
    return nullptr;
  }
  ChannelDriver *copy = static_cast<ChannelDriver *>(MEM_duplicate_block(driver));
  // The block copy is shallow. A shared compiled expression would be released twice when both
  // drivers are destroyed, so the copy starts without one.
  copy->expr_comp = nullptr;
  // The list is emptied before copies are added; otherwise the new driver would link into the
  // source's variables.
  copy->variables.first = copy->variables.last = nullptr;
  for (const DriverVar *dvar = static_cast<const DriverVar *>(driver->variables.first); dvar;
       dvar = dvar->next) {
    DriverVar *ncopy = static_cast<DriverVar *>(MEM_duplicate_block(dvar));
    ncopy->next = ncopy->prev = nullptr;
    for (DriverTarget &dtar : ncopy->targets) {
      if (dtar.rna_path) {
        // Each copied target needs its own path, as removing a variable frees it. The ID pointer
        // stays shared because targets do not own it.
        dtar.rna_path = static_cast<char *>(MEM_duplicate_block(dtar.rna_path));
      }
    }
    QVI_list_push_back(&copy->variables, ncopy);
  }
  return copy;
}
