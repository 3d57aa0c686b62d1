#include "QV_ArmatureChannel.h"

#include "ScriptAttributeDef.h"

#include "pose_types.h"

#include <cstring>

#define CHANNEL_FLOATS(name, min, max, clamp, field, n) \
  SCRIPT_ATTRIBUTE(name, SCRIPT_ATTR_FLOAT, SCRIPT_ATTR_RW, 0, n, min, max, clamp, bPoseChannel, \
                   field, (n) * sizeof(float), 1, nullptr)

ScriptAttributeDef QV_ArmatureChannel::Attributes[] = {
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
    ScriptTypeReady(&type, "QV_ArmatureChannel", nullptr, nullptr, Attributes);
    /* Every field lives in the pose channel, which the proxy points at. */
    for (ScriptAttributeDef *def = Attributes; def->name != nullptr; def++) {
      def->use_plain_pointer = true;
    }
  }
  return &type;
}

PyObject *QV_ArmatureChannel::SharedProxy()
{
  return AttachProxy(this, TypeRecord(), m_posechannel);
}

PyObject *QV_ArmatureChannel::ReprText()
{
  return PyUnicode_FromString(m_posechannel ? m_posechannel->name : "");
}
