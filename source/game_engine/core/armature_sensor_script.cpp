/* The script type of the armature sensor. */
#include "DV_ArmatureSensor.h"

#include "DV_GameObject.h"

#include "ScriptAttributeDef.h"
#include "ScriptTypeRecord.h"

#include <cfloat>

// Looks the constraint up by name on each read and does not use the sensor's cached pointer. The
// kind check has to come before the cast to DV_GameObject; another kind of owner, or no match,
// gives None.
static PyObject *armature_sensor_constraint(PyObjectPlus *self, const ScriptAttributeDef *)
{
  DV_ArmatureSensor *sensor = static_cast<DV_ArmatureSensor *>(self);
  SCA_IObject *owner = sensor->Owner();
  if (owner != nullptr && owner->GameObjectKind() == 0) {
    if (PyObjectPlus *constraint = static_cast<DV_GameObject *>(owner)->ArmatureConstraintScript(
            sensor->PoseChannelName().Text(), sensor->ConstraintName().Text()))
    {
      return constraint->SharedProxy();
    }
  }
  Py_RETURN_NONE;
}

// EvaluateSensor reads m_value and m_test afresh, so a script's change counts from the next
// evaluation.
ScriptAttributeDef DV_ArmatureSensor::Attributes[] = {
    SCRIPT_ATTRIBUTE_FUNCTION("constraint", SCRIPT_ATTR_RO, armature_sensor_constraint, nullptr),
    SCRIPT_ATTRIBUTE_FLOAT_RW("value", -FLT_MAX, FLT_MAX, DV_ArmatureSensor, m_value),
    SCRIPT_ATTRIBUTE_INT_RW("type", 0, 4, false, DV_ArmatureSensor, m_test),
    SCRIPT_ATTRIBUTE_NULL,
};

SCRIPT_TYPE_RECORD(DV_ArmatureSensor, SCA_ISensor, nullptr, Attributes)
