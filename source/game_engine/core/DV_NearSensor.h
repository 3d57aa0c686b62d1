/* Actors within a distance of the owner, seen through a sphere body of the sensor's own that
 * follows the owner; once triggered the sphere grows to the reset distance until the last
 * actor has left. */
#pragma once

#include "DV_TouchSensor.h"

#include "MT_Mat3.h"
#include "MT_Point3.h"

class DV_NearSensor : public DV_TouchSensor
{
public:
  GUARDED_CLASS_ALLOC("DV_NearSensor")

  /* The sensor owns shape, which may be null. */
  DV_NearSensor(SCA_EventManager *manager, DV_GameObject *owner, float margin,
                float reset_margin, bool find_material, const TextString &touched_name,
                PHY_IPhysicsController *shape);
  ~DV_NearSensor() override;

  void SynchronizeTransform() override;
  bool NewHandleCollision(void *self_ctrl, void *other_ctrl, const void *data) override;
  bool BroadPhaseFilterCollision(void *self_ctrl, void *other_ctrl) override;
  bool BroadPhaseSensorFilterCollision(void *, void *) override { return false; }
  virtual void SetDetectionRadius();

  bool EvaluateSensor() override;
  int BelongsToTouchFamily() override { return 2; }
  CValue *MakeReplica() override;
  void AssignOwner(SCA_IObject *owner) override;
  PyTypeObject *TypeRecord() override;
  static PyTypeObject *ScriptType();
  static ScriptAttributeDef Attributes[];
  static int CheckResetDistance(PyObjectPlus *self, const ScriptAttributeDef *def);

  float Margin() const { return m_margin; }
  float ResetMargin() const { return m_reset_margin; }
  DV_ClientObjectInfo *ShapeRecord() const { return m_client_info; }

protected:
  DV_NearSensor(const DV_NearSensor &other);
  /* Writes a world transform into the sensor shape's body. */
  void PlaceShape(const MT_Point3 &position, const MT_Mat3 &orientation);

  float m_margin;
  float m_reset_margin;
  DV_ClientObjectInfo *m_client_info = nullptr;
};
