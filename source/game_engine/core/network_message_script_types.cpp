/* The script types of the message sensor and the message actuator. */
#include "DV_NetworkMessageActuator.h"
#include "DV_NetworkMessageSensor.h"

#include "ListValue.h"
#include "ScriptAttributeDef.h"
#include "ScriptTypeRecord.h"

/* This frame's list, or a new empty one the script owns. */
static PyObject *message_list(CListValue *list)
{
  // The pointer is null after an evaluation that found no message, so a script still gets
  // something it can loop over instead of None.
  if (list != nullptr) {
    return list->SharedProxy();
  }
  CListValue *empty = new CListValue;
  if (empty == nullptr) {
    return PyErr_NoMemory();
  }
  // No sensor holds a reference to this list, so its proxy has to own it; otherwise nothing would
  // free it when the script lets go.
  return empty->ProxyWithOwnership(true);
}

// Entry i here and entry i of the subjects come from the same message, since EvaluateSensor
// appends to both lists in one pass.
static PyObject *message_sensor_bodies(PyObjectPlus *self, const ScriptAttributeDef *)
{
  return message_list(static_cast<DV_NetworkMessageSensor *>(self)->BodyList());
}

static PyObject *message_sensor_subjects(PyObjectPlus *self, const ScriptAttributeDef *)
{
  return message_list(static_cast<DV_NetworkMessageSensor *>(self)->SubjectList());
}

// A new "subject" goes straight into m_subject and filters from the next evaluation on. The other
// entries are read-only because they report what the last evaluation found.
ScriptAttributeDef DV_NetworkMessageSensor::Attributes[] = {
    SCRIPT_ATTRIBUTE_STRING_RW("subject", 0, 100, false, DV_NetworkMessageSensor, m_subject),
    SCRIPT_ATTRIBUTE("frameMessageCount", SCRIPT_ATTR_INT, SCRIPT_ATTR_RO, 0, 0, 0.f, 0.f, false,
                     DV_NetworkMessageSensor, m_frame_message_count, 0, 1, nullptr),
    SCRIPT_ATTRIBUTE_FUNCTION("bodies", SCRIPT_ATTR_RO, message_sensor_bodies, nullptr),
    SCRIPT_ATTRIBUTE_FUNCTION("subjects", SCRIPT_ATTR_RO, message_sensor_subjects, nullptr),
    SCRIPT_ATTRIBUTE_NULL,
};

SCRIPT_TYPE_RECORD(DV_NetworkMessageSensor, SCA_ISensor, nullptr, Attributes)

ScriptAttributeDef DV_NetworkMessageActuator::Attributes[] = {
    SCRIPT_ATTRIBUTE_STRING_RW("propName", 0, 100, false, DV_NetworkMessageActuator, m_receiver),
    SCRIPT_ATTRIBUTE_STRING_RW("subject", 0, 100, false, DV_NetworkMessageActuator, m_subject),
    SCRIPT_ATTRIBUTE_BOOL_RW("usePropBody", DV_NetworkMessageActuator, m_body_is_property),
    SCRIPT_ATTRIBUTE_STRING_RW("body", 0, 16384, false, DV_NetworkMessageActuator, m_body),
    SCRIPT_ATTRIBUTE_NULL,
};

// In the table above, "propName" is the receiver handed to SendMessage, while "usePropBody"
// decides whether "body" is sent as it stands or names a property of the owner.
SCRIPT_TYPE_RECORD(DV_NetworkMessageActuator, SCA_ILogicBrick, nullptr, Attributes)
