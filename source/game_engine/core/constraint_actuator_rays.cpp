#include "DV_ConstraintActuator.h"

#include "DV_GameObject.h"

/* The ray modes wait for the engine's ray casts; until then they stop at once. */
bool DV_ConstraintActuator::NeedRayCast(DV_ClientObjectInfo *)
{
  return false;
}

bool DV_ConstraintActuator::RayHit(DV_ClientObjectInfo *, DV_RayCast *, void *)
{
  return true;
}

bool DV_ConstraintActuator::DistanceKeeping(DV_GameObject *, double)
{
  return false;
}

bool DV_ConstraintActuator::ForceField(DV_GameObject *)
{
  return false;
}
