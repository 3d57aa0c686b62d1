/*
 * Gives Python scripts access to the action actuator: two methods that read and write single pose
 * channels, and a table that binds attribute names to the actuator's fields. Writes go to the user
 * pose, which the actuator lays over the evaluated action on its next applied frame and then
 * frees. Reads look in that pending pose first and in the actuator's own pose after it, so a
 * script sees its own edits before they are applied.
 */
#include "QV_ActionActuator.h"

#include "DV_ScriptMath.h"
#include "ScriptAttributeDef.h"
#include "ScriptTypeRecord.h"

#include "QKE_action.h"
#include "QVI_math_rotation.h"

#include "pose_types.h"

#include <cmath>

// Joins adjacent string literals at compile time, so prefix must be a literal and not a variable.
#define FREED(prefix) prefix " - " SCRIPT_FREED_TEXT

namespace
{

constexpr auto engine_actuator = PyObjectPlus::MethodEngineObject<QV_ActionActuator>;

PyObject *float_list(const float *values, int count)
{
  PyObject *list = PyList_New(count);
  for (int i = 0; list != nullptr && i < count; i++) {
    // PyList_SET_ITEM takes over the new float's reference, so nothing is released here.
    PyList_SET_ITEM(list, i, PyFloat_FromDouble(values[i]));
  }
  return list;
}

PyObject *get_channel(PyObject *self, PyObject *value)
{
  QV_ActionActuator *act =
      engine_actuator(self, FREED("QV_ActionActuator.GetChannel(value)"));
  if (act == nullptr) {
    return nullptr;
  }
  if (!PyUnicode_Check(value)) {
    PyErr_SetString(PyExc_TypeError, "expected a single string");
    return nullptr;
  }
  const char *name = PyUnicode_AsUTF8(value);
  if (name == nullptr) {
    return nullptr;
  }
  // An actuator that has not applied a frame yet may hold no pose, so one is read from the
  // armature before the lookup. With a user pose present this is not needed, since that was copied
  // from m_pose.
  if (act->UserPose() == nullptr) {
    act->EnsurePose();
  }
  const bPoseChannel *pchan = nullptr;
  if (act->UserPose() != nullptr) {
    pchan = QKE_pose_channel_lookup(act->UserPose(), name);
  }
  if (pchan == nullptr && act->Pose() != nullptr) {
    pchan = QKE_pose_channel_lookup(act->Pose(), name);
  }
  // Reached for an unknown name and also when the owner is no armature, as both poses are then
  // null.
  if (pchan == nullptr) {
    PyErr_SetString(PyExc_ValueError, "channel doesnt exist");
    return nullptr;
  }
  PyObject *location = float_list(pchan->loc, 3);
  PyObject *scale = float_list(pchan->size, 3);
  PyObject *rotation = float_list(pchan->quat, 4);
  // PyTuple_Pack takes references of its own, so the three lists are released below whether or not
  // the tuple was made; Py_XDECREF accepts the ones that failed.
  PyObject *result = location && scale && rotation ? PyTuple_Pack(3, location, scale, rotation) :
                                                    nullptr;
  Py_XDECREF(location);
  Py_XDECREF(scale);
  Py_XDECREF(rotation);
  return result;
}

/* Translation, axis lengths and rotation of a matrix whose column 3 is the translation. */
void decompose(const MT_Mat4 &mat, float loc[3], float size[3], float quat[4])
{
  float basis[3][3];
  for (int c = 0; c < 3; c++) {
    loc[c] = float(mat[c][3]);
    const double length = std::sqrt(mat[0][c] * mat[0][c] + mat[1][c] * mat[1][c] +
                                    mat[2][c] * mat[2][c]);
    size[c] = float(length);
    for (int r = 0; r < 3; r++) {
      // The indices swap: a column of the script matrix becomes a row of basis, the layout the
      // quaternion conversion is given. A column (0, 2, 0) yields size 2 and the row (0, 1, 0). A
      // column of zero length is copied undivided to avoid a division by zero.
      basis[c][r] = float(length > 0.0 ? mat[r][c] / length : mat[r][c]);
    }
  }
  QVI_m3_to_quat(quat, basis);
}

PyObject *set_channel(PyObject *self, PyObject *args)
{
  QV_ActionActuator *act =
      engine_actuator(self, FREED("QV_ActionActuator.setChannel(...)"));
  if (act == nullptr) {
    return nullptr;
  }
  const char *name = nullptr;
  PyObject *first = nullptr, *second = nullptr, *third = nullptr;
  float loc[3], size[3], quat[4];
  const Py_ssize_t count = PyTuple_Size(args);
  // The count includes the channel name: 2 is a name and a matrix, 4 is a name with location,
  // scale and quaternion. Both forms fill the same loc, size and quat, so the code after the
  // branches is shared.
  if (count == 2) {
    MT_Mat4 mat;
    if (!PyArg_ParseTuple(args, "sO:setChannel", &name, &first) ||
        !DV_ScriptToMatrix4(first, mat)) {
      return nullptr;
    }
    decompose(mat, loc, size, quat);
  }
  else if (count == 4) {
    double location[3], scale[3], rotation[4];
    if (!PyArg_ParseTuple(args, "sOOO:setChannel", &name, &first, &second, &third) ||
        !DV_PySequenceToVector3(first, location) || !DV_PySequenceToVector3(second, scale) ||
        !DV_ScriptToVector4(third, rotation)) {
      return nullptr;
    }
    for (int i = 0; i < 3; i++) {
      loc[i] = float(location[i]);
      size[i] = float(scale[i]);
    }
    for (int i = 0; i < 4; i++) {
      quat[i] = float(rotation[i]);
    }
  }
  else {
    PyErr_SetString(PyExc_ValueError,
                    "Expected a string and a 4x4 matrix (2 args) or a string and loc/size/quat "
                    "sequences (4 args)");
    return nullptr;
  }
  // Comes after the parsing, so a call with malformed arguments creates no user pose. A null
  // result, from an owner that is no armature, ends in the same error as an unknown channel name.
  bPose *user = act->EnsureUserPose();
  bPoseChannel *pchan = user != nullptr ? QKE_pose_channel_lookup(user, name) : nullptr;
  if (pchan == nullptr) {
    PyErr_SetString(PyExc_ValueError,
                    "Channel could not be found, use the 'channelNames' attribute to get a list "
                    "of valid channels");
    return nullptr;
  }
  for (int i = 0; i < 3; i++) {
    pchan->loc[i] = loc[i];
    pchan->size[i] = size[i];
  }
  for (int i = 0; i < 4; i++) {
    pchan->quat[i] = quat[i];
  }
  Py_RETURN_NONE;
}

PyObject *get_channel_names(PyObjectPlus *self, const ScriptAttributeDef *)
{
  const bPose *pose = static_cast<QV_ActionActuator *>(self)->Pose();
  PyObject *names = PyList_New(0);
  // Does not create the pose: the list is empty until a frame was applied or one of the channel
  // methods read the pose.
  if (pose == nullptr) {
    return names;
  }
  for (const bPoseChannel *pchan = static_cast<const bPoseChannel *>(pose->chanbase.first);
       names != nullptr && pchan != nullptr; pchan = pchan->next) {
    PyObject *name = PyUnicode_FromString(pchan->name);
    // PyList_Append adds its own reference, so name is released on success as well as on failure.
    if (name == nullptr || PyList_Append(names, name) != 0) {
      Py_XDECREF(name);
      Py_DECREF(names);
      return nullptr;
    }
    Py_DECREF(name);
  }
  return names;
}

// METH_O hands get_channel the argument itself, while METH_VARARGS hands set_channel a tuple,
// whose size it counts.
PyMethodDef action_methods[] = {
    {"getChannel", get_channel, METH_O,
     "getChannel(channel)\n\tReturns the (location, scale, quaternion) of a pose channel.\n"},
    {"setChannel", set_channel, METH_VARARGS,
     "setChannel(channel, matrix) or setChannel(channel, location, scale, quaternion)\n"
     "\tSets a pose channel for the next applied frame.\n"},
    {nullptr, nullptr, 0, nullptr},
};

} // namespace

// Some script names differ from their fields: "frame" is m_localtime, the time the action is
// evaluated at, "blendTime" is m_blendframe, the progress within "blendIn", and "useContinue" is
// m_end_reset.
ScriptAttributeDef QV_ActionActuator::Attributes[] = {
    SCRIPT_ATTRIBUTE_FLOAT_RW("frameStart", 0.0f, 300000.0f, QV_ActionActuator, m_startframe),
    SCRIPT_ATTRIBUTE_FLOAT_RW("frameEnd", 0.0f, 300000.0f, QV_ActionActuator, m_endframe),
    SCRIPT_ATTRIBUTE_FLOAT_RW("blendIn", 0.0f, 300000.0f, QV_ActionActuator, m_blendin),
    SCRIPT_ATTRIBUTE_FUNCTION("action", SCRIPT_ATTR_RW, QV_BlendedActuator::GetActionName,
                              QV_BlendedActuator::SetActionByName),
    SCRIPT_ATTRIBUTE_FUNCTION("channelNames", SCRIPT_ATTR_RO, get_channel_names, nullptr),
    SCRIPT_ATTRIBUTE_SHORT_RW("priority", 0, 100, false, QV_ActionActuator, m_priority),
    SCRIPT_ATTRIBUTE("frame", SCRIPT_ATTR_FLOAT, SCRIPT_ATTR_RW, 0, 0, 0.0f, 300000.0f, false,
                     QV_ActionActuator, m_localtime, 0, 1, QV_BlendedActuator::CheckFrame),
    SCRIPT_ATTRIBUTE_STRING_RW("propName", 0, 31, false, QV_ActionActuator, m_propname),
    SCRIPT_ATTRIBUTE_STRING_RW("framePropName", 0, 31, false, QV_ActionActuator,
                               m_framepropname),
    SCRIPT_ATTRIBUTE_BOOL_RW("useContinue", QV_ActionActuator, m_end_reset),
    SCRIPT_ATTRIBUTE("blendTime", SCRIPT_ATTR_FLOAT, SCRIPT_ATTR_RW, 0, 0, 0.0f, 300000.0f, true,
                     QV_ActionActuator, m_blendframe, 0, 1, QV_BlendedActuator::CheckBlendTime),
    SCRIPT_ATTRIBUTE("mode", SCRIPT_ATTR_SHORT, SCRIPT_ATTR_RW, 0, 100, 0.0f, 0.0f, false,
                     QV_ActionActuator, m_playtype, 0, 1, QV_BlendedActuator::CheckPlayType),
    SCRIPT_ATTRIBUTE_NULL,
};

SCRIPT_TYPE_RECORD(QV_ActionActuator, SCA_ILogicBrick, action_methods, Attributes)
