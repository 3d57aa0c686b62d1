/* A physics controller as scripts see it; nothing in the engine hands one out, but the type is
 * published with the other game types. */
#pragma once

#include "PyObjectPlus.h"

class PHY_IPhysicsController;

class DV_PhysicsObjectWrapper : public PyObjectPlus
{
public:
  explicit DV_PhysicsObjectWrapper(PHY_IPhysicsController *controller) : m_controller(controller)
  {
  }

  PHY_IPhysicsController *GetController() const { return m_controller; }

  PyTypeObject *TypeRecord() override;
  static PyTypeObject *ScriptType();

private:
  PHY_IPhysicsController *m_controller;
};
