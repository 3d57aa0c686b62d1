/*
 * Hands seven script types to DV_RegisterGameType, one call each with the class name as text,
 * taking the bone type from the free-standing QV_ArmatureBoneType and the other six from the
 * ScriptType member of their class.
 */
#include "QV_GameTypes.h"

#include "DV_GameTypes.h"
#include "QV_ActionActuator.h"
#include "QV_ArmatureActuator.h"
#include "QV_ArmatureBone.h"
#include "QV_ArmatureChannel.h"
#include "QV_ArmatureConstraint.h"
#include "QV_ArmatureObject.h"
#include "QV_ShapeActionActuator.h"

void QV_RegisterGameTypes()
{
  DV_RegisterGameType("QV_ActionActuator", QV_ActionActuator::ScriptType);
  DV_RegisterGameType("QV_ArmatureObject", QV_ArmatureObject::ScriptType);
  DV_RegisterGameType("QV_ArmatureConstraint", QV_ArmatureConstraint::ScriptType);
  DV_RegisterGameType("QV_ArmatureChannel", QV_ArmatureChannel::ScriptType);
  DV_RegisterGameType("QV_ShapeActionActuator", QV_ShapeActionActuator::ScriptType);
  DV_RegisterGameType("QV_ArmatureActuator", QV_ArmatureActuator::ScriptType);
  DV_RegisterGameType("QV_ArmatureBone", QV_ArmatureBoneType);
}
