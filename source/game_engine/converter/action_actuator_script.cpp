#include "QV_ActionActuator.h"

#include "ScriptAttributeDef.h"

#include <algorithm>

int QV_ActionActuator::CheckPlayType(PyObjectPlus *self, const ScriptAttributeDef *)
{
  auto *act = static_cast<QV_ActionActuator *>(self);
  switch (act->m_playtype) {
    case PLAY:
    case FLIPPER:
    case LOOPSTOP:
    case LOOPEND:
    case PROPERTY:
      return 0;
    default:
      PyErr_SetString(PyExc_ValueError, "Action Actuator, invalid play type supplied");
      return 1;
  }
}

int QV_ActionActuator::CheckFrame(PyObjectPlus *self, const ScriptAttributeDef *)
{
  auto *act = static_cast<QV_ActionActuator *>(self);
  const float low = std::min(act->m_startframe, act->m_endframe);
  const float high = std::max(act->m_startframe, act->m_endframe);
  act->m_localtime = act->m_localtime < low ? low : (act->m_localtime > high ? high : act->m_localtime);
  return 0;
}

int QV_ActionActuator::CheckBlendTime(PyObjectPlus *self, const ScriptAttributeDef *)
{
  auto *act = static_cast<QV_ActionActuator *>(self);
  if (act->m_blendframe > act->m_blendin) {
    act->m_blendframe = act->m_blendin;
  }
  return 0;
}

ScriptAttributeDef QV_ActionActuator::Attributes[] = {
    SCRIPT_ATTRIBUTE_FLOAT_RW("frameStart", 0.0f, 300000.0f, QV_ActionActuator, m_startframe),
    SCRIPT_ATTRIBUTE_FLOAT_RW("frameEnd", 0.0f, 300000.0f, QV_ActionActuator, m_endframe),
    SCRIPT_ATTRIBUTE_FLOAT_RW("blendIn", 0.0f, 300000.0f, QV_ActionActuator, m_blendin),
    SCRIPT_ATTRIBUTE(
        "blendTime", SCRIPT_ATTR_FLOAT, SCRIPT_ATTR_RW, 0, 0, 0.0f, 300000.0f, true,
        QV_ActionActuator, m_blendframe, 0, 1, QV_ActionActuator::CheckBlendTime),
    SCRIPT_ATTRIBUTE_SHORT_RW("priority", 0, 100, false, QV_ActionActuator, m_priority),
    SCRIPT_ATTRIBUTE("frame", SCRIPT_ATTR_FLOAT, SCRIPT_ATTR_RW, 0, 0, 0.0f, 300000.0f, false,
                     QV_ActionActuator, m_localtime, 0, 1, QV_ActionActuator::CheckFrame),
    SCRIPT_ATTRIBUTE_STRING_RW("propName", 0, 31, false, QV_ActionActuator, m_propname),
    SCRIPT_ATTRIBUTE_STRING_RW("framePropName", 0, 31, false, QV_ActionActuator,
                               m_framepropname),
    SCRIPT_ATTRIBUTE_BOOL_RW("useContinue", QV_ActionActuator, m_end_reset),
    SCRIPT_ATTRIBUTE("mode", SCRIPT_ATTR_SHORT, SCRIPT_ATTR_RW, 0, 100, 0.0f, 0.0f, false,
                     QV_ActionActuator, m_playtype, 0, 1, QV_ActionActuator::CheckPlayType),
    SCRIPT_ATTRIBUTE_NULL,
};

PyTypeObject *QV_ActionActuator::ScriptType()
{
  static PyTypeObject type;
  if (type.tp_name == nullptr) {
    ScriptTypeReady(&type, "QV_ActionActuator", SCA_ILogicBrick::ScriptType(), nullptr, Attributes);
  }
  return &type;
}

PyTypeObject *QV_ActionActuator::TypeRecord()
{
  return ScriptType();
}
