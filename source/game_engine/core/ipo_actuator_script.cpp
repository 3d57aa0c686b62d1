/* The script type of the animation-curve actuator. */
#include "DV_IpoActuator.h"

#include "ScriptAttributeDef.h"
#include "ScriptTypeRecord.h"

// Binds script names straight to members, with no setter in between. Step reads these members on
// each call, so a changed frame limit or mode takes effect at its next call, even in mid-run. The
// mode bounds are the first and last accepted modes and must follow the enum. New entries belong
// before the closing null entry.
ScriptAttributeDef DV_IpoActuator::Attributes[] = {
    SCRIPT_ATTRIBUTE("frameStart", SCRIPT_ATTR_FLOAT, SCRIPT_ATTR_RW, 0, 0, 0.0f, 300000.0f, true,
                     DV_IpoActuator, m_start, 0, 1, nullptr),
    SCRIPT_ATTRIBUTE("frameEnd", SCRIPT_ATTR_FLOAT, SCRIPT_ATTR_RW, 0, 0, 0.0f, 300000.0f, true,
                     DV_IpoActuator, m_end, 0, 1, nullptr),
    SCRIPT_ATTRIBUTE_STRING_RW("propName", 0, 64, false, DV_IpoActuator, m_property_name),
    SCRIPT_ATTRIBUTE_STRING_RW("framePropName", 0, 64, false, DV_IpoActuator,
                               m_frame_property_name),
    SCRIPT_ATTRIBUTE_INT_RW("mode", DV_IPOACT_PLAY, DV_IPOACT_FROM_PROP, true, DV_IpoActuator,
                            m_mode),
    SCRIPT_ATTRIBUTE_BOOL_RW("useIpoAsForce", DV_IpoActuator, m_as_force),
    SCRIPT_ATTRIBUTE_BOOL_RW("useIpoAdd", DV_IpoActuator, m_add),
    SCRIPT_ATTRIBUTE_BOOL_RW("useIpoLocal", DV_IpoActuator, m_local),
    SCRIPT_ATTRIBUTE_BOOL_RW("useChildren", DV_IpoActuator, m_recurse),
    SCRIPT_ATTRIBUTE_NULL,
};

// Script attributes are inherited from SCA_ILogicBrick, although the C++ constructor goes through
// SCA_IActuator.
SCRIPT_TYPE_RECORD(DV_IpoActuator, SCA_ILogicBrick, nullptr, Attributes)
