/* A constraint of a physics environment as scripts see it, by its id. */
#pragma once

#include "PHY_IPhysicsEnvironment.h"
#include "PyObjectPlus.h"

class DV_ConstraintWrapper : public PyObjectPlus
{
public:
  DV_ConstraintWrapper(PHY_IPhysicsEnvironment *environment, int constraint_id)
      : m_environment(environment),
        m_environment_serial(environment != nullptr ? environment->GetSerial() : 0),
        m_constraint_id(constraint_id)
  {
  }

  int GetConstraintId() const { return m_constraint_id; }
  PHY_IPhysicsEnvironment *GetEnvironment() const { return m_environment; }
  /* Only while its environment is the active one: an ended game's or scene's is gone. */
  bool IsEngineDataValid() override;

  PyTypeObject *TypeRecord() override;
  static PyTypeObject *ScriptType();

private:
  PHY_IPhysicsEnvironment *m_environment;
  unsigned long long m_environment_serial;
  int m_constraint_id;
};
