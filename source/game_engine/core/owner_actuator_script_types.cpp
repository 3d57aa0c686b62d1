/* The script types of the parent, state, visibility and dynamics actuators. */
#include "DV_ParentActuator.h"
#include "DV_SCA_DynamicActuator.h"
#include "DV_StateActuator.h"
#include "DV_VisibilityActuator.h"

#include "DV_GameObject.h"
#include "ScriptAttributeDef.h"
#include "ScriptTypeRecord.h"

#include <cfloat>

// With no parent set, the pointer is null and the script reads None.
static PyObject *parent_actuator_object_get(PyObjectPlus *self, const ScriptAttributeDef *)
{
  DV_GameObject *parent = static_cast<DV_ParentActuator *>(self)->ParentObject();
  return PyObjectPlus::SharedProxyOrNone(parent);
}

static int parent_actuator_object_set(PyObjectPlus *self, const ScriptAttributeDef *,
                                      PyObject *value)
{
  DV_GameObject *parent = nullptr;
  // A failed conversion returns 1 before the actuator is touched, so the earlier parent stays in
  // place.
  if (!DV_ConvertToGameObject(value, &parent, true, "actuator.object = value: DV_ParentActuator")) {
    return 1;
  }
  // Goes through SetParentObject because the actuator is noted with its target; writing the
  // pointer directly would leave the old object noted and the new one not.
  static_cast<DV_ParentActuator *>(self)->SetParentObject(parent);
  return 0;
}

ScriptAttributeDef DV_ParentActuator::Attributes[] = {
    SCRIPT_ATTRIBUTE_FUNCTION("object", SCRIPT_ATTR_RW, parent_actuator_object_get,
                              parent_actuator_object_set),
    SCRIPT_ATTRIBUTE_INT_RW("mode", DV_PARENT_SET, DV_PARENT_REMOVE, true, DV_ParentActuator,
                            m_mode),
    SCRIPT_ATTRIBUTE_BOOL_RW("compound", DV_ParentActuator, m_compound),
    SCRIPT_ATTRIBUTE_BOOL_RW("ghost", DV_ParentActuator, m_ghost),
    SCRIPT_ATTRIBUTE_NULL,
};

// The upper bound 0x3fffffff has the lowest 30 bits set, so a mask set within it stays positive in
// the signed m_mask and survives the cast to unsigned in Step.
ScriptAttributeDef DV_StateActuator::Attributes[] = {
    SCRIPT_ATTRIBUTE_INT_RW("operation", DV_STATE_OP_CPY, DV_STATE_OP_NEG, false, DV_StateActuator,
                            m_operation),
    SCRIPT_ATTRIBUTE_INT_RW("mask", 0, 0x3fffffff, false, DV_StateActuator, m_mask),
    SCRIPT_ATTRIBUTE_NULL,
};

// Writing these changes nothing on the object by itself; Step applies them together at the next
// positive event.
ScriptAttributeDef DV_VisibilityActuator::Attributes[] = {
    SCRIPT_ATTRIBUTE_BOOL_RW("visibility", DV_VisibilityActuator, m_visible),
    SCRIPT_ATTRIBUTE_BOOL_RW("useOcclusion", DV_VisibilityActuator, m_occlusion),
    SCRIPT_ATTRIBUTE_BOOL_RW("useRecursion", DV_VisibilityActuator, m_recursive),
    SCRIPT_ATTRIBUTE_NULL,
};

// The "mass" value matters only when "mode" selects DV_DYN_SET_MASS; the other operations ignore
// it.
ScriptAttributeDef DV_SCA_DynamicActuator::Attributes[] = {
    SCRIPT_ATTRIBUTE_SHORT_RW("mode", 0, 4, false, DV_SCA_DynamicActuator, m_operation),
    SCRIPT_ATTRIBUTE("mass", SCRIPT_ATTR_FLOAT, SCRIPT_ATTR_RW, 0, 0, 0.0f, FLT_MAX, true,
                     DV_SCA_DynamicActuator, m_mass, 0, 1, nullptr),
    SCRIPT_ATTRIBUTE_NULL,
};

// The four types differ only in their class, so the shared base and the attribute table's name are
// given once.
#define OWNER_ACTUATOR_SCRIPT_TYPE(cls) SCRIPT_TYPE_RECORD(cls, SCA_ILogicBrick, nullptr, Attributes)
OWNER_ACTUATOR_SCRIPT_TYPE(DV_ParentActuator)
OWNER_ACTUATOR_SCRIPT_TYPE(DV_StateActuator)
OWNER_ACTUATOR_SCRIPT_TYPE(DV_VisibilityActuator)
OWNER_ACTUATOR_SCRIPT_TYPE(DV_SCA_DynamicActuator)
