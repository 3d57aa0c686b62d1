/* A ray-cast vehicle of a physics environment as scripts see it. */
#pragma once

#include "PyObjectPlus.h"

class PHY_IPhysicsEnvironment;
class PHY_IVehicle;

class DV_VehicleWrapper : public PyObjectPlus
{
public:
  DV_VehicleWrapper(PHY_IVehicle *vehicle, PHY_IPhysicsEnvironment *environment);

  PHY_IVehicle *GetVehicle() const { return m_vehicle; }
  /* Only while its environment is the active one and still holds the vehicle. */
  bool IsEngineDataValid() override;

  PyTypeObject *TypeRecord() override;
  static PyTypeObject *ScriptType();

private:
  PHY_IVehicle *m_vehicle;
  PHY_IPhysicsEnvironment *m_environment;
  unsigned long long m_environment_serial;
  int m_constraint_id;
};
