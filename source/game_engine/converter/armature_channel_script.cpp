/*
 * Exposes an armature's pose channel to scripts: most attributes read or write bPoseChannel fields
 * directly, while the joint rotation, bone and parent go through functions. joint_rotation and
 * joint_matrix are inverse conversions that split on the same combinations of free IK axes, so a
 * change to a case in one needs its counterpart in the other. Reading takes the rotation from
 * pose_mat, but writing stores it in quat or eul; a value just set is therefore not read back
 * until the pose matrices have been computed again.
 */
#include "QV_ArmatureBone.h"
#include "QV_ArmatureChannel.h"
#include "QV_ArmatureObject.h"

#include "ScriptAttributeDef.h"

#include "QVI_math_matrix.h"
#include "QVI_math_rotation.h"

#include "armature_types.h"
#include "bone_types.h"
#include "pose_types.h"

#include <cmath>
#include <cstring>

#define CHANNEL_FLOATS(name, min, max, clamp, field, n) \
  SCRIPT_ATTRIBUTE(name, SCRIPT_ATTR_FLOAT, SCRIPT_ATTR_RW, 0, n, min, max, clamp, bPoseChannel, \
                   field, (n) * sizeof(float), 1, nullptr)

namespace
{

/* The channel's rotation from its rest frame, as the free IK axes let it turn. */
void joint_rotation(const bPoseChannel *pchan, float out[3])
{
  float pose[3][3], rest[3][3], joint[3][3];
  QVI_m3_from_m4(pose, pchan->pose_mat);
  QVI_m3_normalize_axes(pose);
  // The rest frame of a child is its parent's current pose times the bone's own matrix, so
  // movement inherited from the parent drops out of the result. A root bone uses its
  // armature-space matrix.
  if (pchan->parent != nullptr) {
    float parent[3][3];
    QVI_m3_from_m4(parent, pchan->parent->pose_mat);
    QVI_m3_mul(rest, parent, pchan->bone->bone_mat);
  }
  else {
    QVI_m3_from_m4(rest, pchan->bone->arm_mat);
  }
  // Scale has to go before the transpose, which equals the inverse only for unit, perpendicular
  // axes. The product then holds just the turn from rest to pose.
  QVI_m3_normalize_axes(rest);
  QVI_m3_transpose(rest);
  QVI_m3_mul(joint, rest, pose);
  // J[i] is the i-th axis of the joint, so J[1][2] is the z part of its y axis.
  const float(*J)[3] = joint;

  // A set bit in ikflag locks its axis, a clear one leaves it free; "ik_dof_x" and its siblings
  // invert the same bits.
  const bool x = !(pchan->ikflag & 1), y = !(pchan->ikflag & 2), z = !(pchan->ikflag & 4);
  out[0] = out[1] = out[2] = 0.0f;
  float eul[3];
  if (x && y && z) {
    // With three free axes the result is a rotation vector: the axis times the angle in radians. v
    // is the axis scaled by the sine, and the diagonal sum gives the cosine. A quarter turn about
    // x gives v = (1, 0, 0) and cosine 0, so the result is about (1.571, 0, 0).
    const float v[3] = {(J[1][2] - J[2][1]) / 2.0f, (J[2][0] - J[0][2]) / 2.0f,
                        (J[0][1] - J[1][0]) / 2.0f};
    const float sine = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    const float cosine = (J[0][0] + J[1][1] + J[2][2] - 1.0f) / 2.0f;
    if (sine > 1.1920929e-7f) {
      const float f = std::atan2(sine, cosine) / sine;
      out[0] = v[0] * f;
      out[1] = v[1] * f;
      out[2] = v[2] * f;
    }
    else if (cosine < 0.0f) {
      // At a half turn the sine is zero and v no longer shows the axis, so it is picked from the
      // diagonal. A half turn about x has the diagonal 1, -1, -1 and selects axis 0.
      const int axis = J[0][0] > 0.0f ? 0 : (J[1][1] > 0.0f ? 1 : 2);
      out[axis] = float(M_PI);
    }
  }
  else if (x && z) {
    // With y locked, only the swing of the y axis counts and twist about it is dropped. The axis
    // is the cross product of the rest y axis and the posed one, which has no y part. A posed y
    // axis of (0, 0, 1) gives the axis (1, 0, 0) and an angle of about 1.571.
    float axis[3] = {J[1][2], 0.0f, -J[1][0]};
    const float length_sq = axis[0] * axis[0] + axis[2] * axis[2];
    const float length = std::sqrt(length_sq);
    float angle;
    if (length < 1.1920929e-7f) {
      angle = J[1][1] < 0.0f ? float(M_PI) : 0.0f;
    }
    else {
      // Rounding can push J[1][1] slightly past 1, where acos would return NaN.
      angle = std::acos(std::fmax(-1.0f, std::fmin(1.0f, J[1][1])));
    }
    if (length_sq > 1e-35f) {
      axis[0] /= length;
      axis[2] /= length;
    }
    else {
      axis[0] = axis[2] = 0.0f;
    }
    out[0] = axis[0] * angle;
    out[2] = axis[2] * angle;
  }
  else if (x && y) {
    // The order codes, 6 here and 1 below, must match those joint_matrix uses for the same axes.
    QVI_m3_to_euler_order(eul, 6, joint);
    out[0] = eul[0];
    out[1] = eul[1];
  }
  else if (x || y || z) {
    QVI_m3_to_euler_order(eul, 1, joint);
    out[0] = x ? eul[0] : 0.0f;
    out[1] = y ? eul[1] : 0.0f;
    out[2] = z ? eul[2] : 0.0f;
  }
}

PyObject *get_joint_rotation(PyObjectPlus *self, const ScriptAttributeDef *)
{
  const bPoseChannel *pchan = static_cast<QV_ArmatureChannel *>(self)->GetPoseChannel();
  if (pchan == nullptr) {
    PyErr_SetString(PyExc_AttributeError, "channel is NULL");
    return nullptr;
  }
  float rotation[3];
  joint_rotation(pchan, rotation);
  return Py_BuildValue("(fff)", rotation[0], rotation[1], rotation[2]);
}

/* The rotation matrix of a joint rotation, by the same cases of free axes as the reading. */
void joint_matrix(const bPoseChannel *pchan, float rot[3], float mat[3][3])
{
  const bool x = !(pchan->ikflag & 1), y = !(pchan->ikflag & 2), z = !(pchan->ikflag & 4);
  // Clears the locked axes in the caller's array, so whatever a script passes for them has no
  // effect.
  rot[0] = x ? rot[0] : 0.0f;
  rot[1] = y ? rot[1] : 0.0f;
  rot[2] = z ? rot[2] : 0.0f;
  // The vector's length is the angle and its direction the axis: (0, 0.6, 0.8) with all axes free
  // is a turn of 1 radian about that unit axis. A zero vector has no direction and would divide by
  // zero, so it becomes the identity.
  if ((x && z) || (x && y && z)) {
    const float angle = std::sqrt(rot[0] * rot[0] + rot[1] * rot[1] + rot[2] * rot[2]);
    if (angle > 0.0f) {
      const float axis[3] = {rot[0] / angle, rot[1] / angle, rot[2] / angle};
      QVI_unit_axis_angle_to_m3(mat, axis, angle);
    }
    else {
      QVI_m3_identity(mat);
    }
  }
  else if (x && y) {
    QVI_euler_order_to_m3(mat, rot, 6);
  }
  else if (x || y || z) {
    QVI_euler_order_to_m3(mat, rot, 1);
  }
  else {
    QVI_m3_identity(mat);
  }
}

int set_joint_rotation(PyObjectPlus *self, const ScriptAttributeDef *, PyObject *value)
{
  bPoseChannel *pchan = static_cast<QV_ArmatureChannel *>(self)->GetPoseChannel();
  if (pchan == nullptr) {
    PyErr_SetString(PyExc_AttributeError, "channel is NULL");
    return 1;
  }
  float rot[3];
  // A string is a sequence too, so it is turned away explicitly.
  bool ok = PySequence_Check(value) && !PyUnicode_Check(value) && PySequence_Size(value) == 3;
  for (int i = 0; ok && i < 3; i++) {
    PyObject *item = PySequence_GetItem(value, i);
    const double v = item != nullptr ? PyFloat_AsDouble(item) : -1.0;
    // PyFloat_AsDouble returns -1.0 on failure, but -1.0 is also a valid component; the pending
    // exception tells them apart.
    ok = item != nullptr && !(v == -1.0 && PyErr_Occurred());
    rot[i] = float(v);
    Py_XDECREF(item);
  }
  if (!ok) {
    // Whatever error a bad item raised is replaced by one message for all malformed input. The
    // channel is still unchanged at this point.
    PyErr_Clear();
    PyErr_SetString(PyExc_AttributeError, "expected a sequence of [3] floats");
    return 1;
  }
  float mat[3][3];
  joint_matrix(pchan, rot, mat);
  // Below 1 the channel keeps its rotation as a quaternion; a positive rotmode is itself the Euler
  // order handed to the conversion. The field of the other form is not updated.
  if (pchan->rotmode < 1) {
    QVI_m3_to_quat(pchan->quat, mat);
  }
  else {
    QVI_m3_to_euler_order(pchan->eul, pchan->rotmode, mat);
  }
  return 0;
}

PyObject *get_bone(PyObjectPlus *self, const ScriptAttributeDef *)
{
  const bPoseChannel *pchan = static_cast<QV_ArmatureChannel *>(self)->GetPoseChannel();
  if (pchan == nullptr) {
    PyErr_SetString(PyExc_AttributeError, "channel is NULL");
    return nullptr;
  }
  return QV_ArmatureBoneProxy(pchan->bone);
}

PyObject *get_parent(PyObjectPlus *self, const ScriptAttributeDef *)
{
  auto *channel = static_cast<QV_ArmatureChannel *>(self);
  const bPoseChannel *pchan = channel->GetPoseChannel();
  if (pchan == nullptr) {
    PyErr_SetString(PyExc_AttributeError, "channel is NULL");
    return nullptr;
  }
  // The parent is looked up by name in the armature, so the script gets a QV_ArmatureChannel and
  // not the bare pose channel. A root channel, or one without an armature, yields None.
  QV_ArmatureChannel *parent = pchan->parent != nullptr && channel->GetArmature() != nullptr ?
                                   channel->GetArmature()->FindChannel(pchan->parent->name) :
                                   nullptr;
  return PyObjectPlus::SharedProxyOrNone(parent);
}

} // namespace

#define CHANNEL_RO(kind, name, field, size, length) \
  SCRIPT_ATTRIBUTE(name, kind, SCRIPT_ATTR_RO, 0, 0, 0.f, 0.f, false, bPoseChannel, field, size, \
                   length, nullptr)
// Reads bits of ikflag only; "has_ik" lives in the separate flag field and is therefore spelled
// out in the table.
#define CHANNEL_FLAG(name, bit, inverted) \
  SCRIPT_ATTRIBUTE(name, SCRIPT_ATTR_FLAG, SCRIPT_ATTR_RO, bit, inverted, 0.f, 0.f, false, \
                   bPoseChannel, ikflag, sizeof(short), 1, nullptr)
#define CHANNEL_MATRIX(name, field) \
  SCRIPT_ATTRIBUTE(name, SCRIPT_ATTR_FLOAT, SCRIPT_ATTR_RO, 4, 4, 0.f, 0.f, false, bPoseChannel, \
                   field, 16 * sizeof(float), 1, nullptr)
#define CHANNEL_VECTOR(name, field) \
  SCRIPT_ATTRIBUTE(name, SCRIPT_ATTR_FLOAT, SCRIPT_ATTR_RO, 0, 3, 0.f, 0.f, false, bPoseChannel, \
                   field, 3 * sizeof(float), 1, nullptr)
#define CHANNEL_FLOAT(name, field) CHANNEL_RO(SCRIPT_ATTR_FLOAT, name, field, 0, 1)

// Entries here name bPoseChannel fields or functions, not members of QV_ArmatureChannel. Limits
// and stiffness take the address of one array element for each axis. Quaternion parts are clamped
// to -1..1 and Euler angles to -10..10, whereas location and scale are not clamped.
ScriptAttributeDef QV_ArmatureChannel::Attributes[] = {
    SCRIPT_ATTRIBUTE_FUNCTION("joint_rotation", SCRIPT_ATTR_RW, get_joint_rotation,
                              set_joint_rotation),
    SCRIPT_ATTRIBUTE_FUNCTION("bone", SCRIPT_ATTR_RO, get_bone, nullptr),
    SCRIPT_ATTRIBUTE_FUNCTION("parent", SCRIPT_ATTR_RO, get_parent, nullptr),
    SCRIPT_ATTRIBUTE(
        "has_ik", SCRIPT_ATTR_FLAG, SCRIPT_ATTR_RO, 0x200, 0, 0.f, 0.f, false, bPoseChannel, flag,
        sizeof(short), 1, nullptr),
    CHANNEL_FLAG("ik_dof_x", 1, 1),
    CHANNEL_FLAG("ik_dof_y", 2, 1),
    CHANNEL_FLAG("ik_dof_z", 4, 1),
    CHANNEL_FLAG("ik_limit_x", 8, 0),
    CHANNEL_FLAG("ik_limit_y", 16, 0),
    CHANNEL_FLAG("ik_limit_z", 32, 0),
    CHANNEL_FLAG("ik_rot_control", 64, 0),
    CHANNEL_FLAG("ik_lin_control", 128, 0),
    CHANNEL_MATRIX("channel_matrix", chan_mat),
    CHANNEL_MATRIX("pose_matrix", pose_mat),
    CHANNEL_VECTOR("pose_head", pose_head),
    CHANNEL_VECTOR("pose_tail", pose_tail),
    CHANNEL_FLOAT("ik_min_x", limitmin[0]),
    CHANNEL_FLOAT("ik_min_y", limitmin[1]),
    CHANNEL_FLOAT("ik_min_z", limitmin[2]),
    CHANNEL_FLOAT("ik_max_x", limitmax[0]),
    CHANNEL_FLOAT("ik_max_y", limitmax[1]),
    CHANNEL_FLOAT("ik_max_z", limitmax[2]),
    CHANNEL_FLOAT("ik_stiffness_x", stiffness[0]),
    CHANNEL_FLOAT("ik_stiffness_y", stiffness[1]),
    CHANNEL_FLOAT("ik_stiffness_z", stiffness[2]),
    CHANNEL_FLOAT("ik_stretch", ikstretch),
    SCRIPT_ATTRIBUTE("name", SCRIPT_ATTR_CHAR, SCRIPT_ATTR_RO, 0, 0, 0.f, 0.f, false,
                     bPoseChannel, name, sizeof(((bPoseChannel *)nullptr)->name), 1, nullptr),
    CHANNEL_FLOATS("location", -3.4e38f, 3.4e38f, false, loc, 3),
    CHANNEL_FLOATS("scale", -3.4e38f, 3.4e38f, false, size, 3),
    CHANNEL_FLOATS("rotation_quaternion", -1.0f, 1.0f, true, quat, 4),
    CHANNEL_FLOATS("rotaion_euler", -10.0f, 10.0f, true, eul, 3),
    /* The name scripts expect; the misspelt one stays for the scripts already using it. */
    CHANNEL_FLOATS("rotation_euler", -10.0f, 10.0f, true, eul, 3),
    SCRIPT_ATTRIBUTE("rotation_mode", SCRIPT_ATTR_SHORT, SCRIPT_ATTR_RW, 0, 6, 0.f, 0.f, false,
                     bPoseChannel, rotmode, 0, 1, nullptr),
    SCRIPT_ATTRIBUTE("ik_rot_weight", SCRIPT_ATTR_FLOAT, SCRIPT_ATTR_RW, 0, 0, 0.0f, 1.0f, true,
                     bPoseChannel, ikrotweight, 0, 1, nullptr),
    SCRIPT_ATTRIBUTE("ik_lin_weight", SCRIPT_ATTR_FLOAT, SCRIPT_ATTR_RW, 0, 0, 0.0f, 1.0f, true,
                     bPoseChannel, iklinweight, 0, 1, nullptr),
    SCRIPT_ATTRIBUTE_NULL,
};

PyTypeObject *QV_ArmatureChannel::ScriptType()
{
  static PyTypeObject type;
  if (type.tp_name == nullptr) {
    ScriptTypeReady(&type, "QV_ArmatureChannel", PyObjectPlus::ScriptType(), nullptr, Attributes);
    /* Every field lives in the pose channel, which the proxy points at. */
    for (ScriptAttributeDef *def = Attributes; def->name != nullptr; def++) {
      // Function entries cast self to QV_ArmatureChannel and so need the engine object, not the
      // plain pointer.
      def->use_plain_pointer = def->kind != SCRIPT_ATTR_FUNCTION;
    }
  }
  return &type;
}

PyObject *QV_ArmatureChannel::SharedProxy()
{
  // The pose channel handed over here is the plain pointer that the field attributes are read from
  // and written to.
  return AttachProxy(this, TypeRecord(), m_posechannel);
}

PyObject *QV_ArmatureChannel::ReprText()
{
  // Without a pose channel the text is empty.
  return PyUnicode_FromString(m_posechannel ? m_posechannel->name : "");
}
