/* Which objects touch the owner's body this frame, optionally only those with a property or
 * made of a material; near and radar sensors derive from it with bodies of their own. */
#pragma once

#include "SCA_ISensor.h"

class CListValue;
class DV_GameObject;
class PHY_IPhysicsController;
struct DV_ClientObjectInfo;

class DV_TouchSensor : public SCA_ISensor
{
public:
  GUARDED_CLASS_ALLOC("DV_TouchSensor")

  DV_TouchSensor(SCA_EventManager *manager, DV_GameObject *owner, bool find_material,
                 bool pulse_on_change, const TextString &touched_name);
  ~DV_TouchSensor() override;

  virtual void SynchronizeTransform() {}
  virtual void RegisterToPhysics();
  virtual void UnregisterToPhysics();
  /* The answer is false: the search goes on. */
  virtual bool NewHandleCollision(void *self_ctrl, void *other_ctrl, const void *data);
  virtual bool BroadPhaseFilterCollision(void *self_ctrl, void *other_ctrl);
  virtual bool BroadPhaseSensorFilterCollision(void *self_ctrl, void *other_ctrl);
  virtual void EndFrame();

  bool EvaluateSensor() override;
  bool ReadsPositive() override;
  void ResetSensor() override;
  void LeaveEventManager() override;
  int BelongsToTouchFamily() override { return 1; }
  CValue *MakeReplica() override;
  void PrepareReplica() override;
  void AssignOwner(SCA_IObject *owner) override;
  PyTypeObject *TypeRecord() override;
  static PyTypeObject *ScriptType();
  static ScriptAttributeDef Attributes[];

  PHY_IPhysicsController *GetPhysicsController() const { return m_physics_controller; }
  DV_GameObject *HitObject() const { return m_hit_object; }
  CListValue *Colliders() const { return m_colliders; }
  bool Triggered() const { return m_triggered; }
  const TextString &TouchedName() const { return m_touched_name; }
  bool FindsMaterial() const { return m_find_material; }
  bool PulsesOnChange() const { return m_pulse_on_change; }

protected:
  DV_TouchSensor(const DV_TouchSensor &other);
  /* The touched-name rule: an empty name accepts any object. */
  bool Qualifies(DV_GameObject *other, const DV_ClientObjectInfo *other_info) const;
  void AddCollider(DV_GameObject *other);
  static DV_ClientObjectInfo *InfoOf(void *controller);

  TextString m_touched_name;
  bool m_find_material;
  bool m_pulse_on_change;
  PHY_IPhysicsController *m_physics_controller = nullptr;
  bool m_triggered = false;
  bool m_last_triggered = false;
  int m_last_count = 0;
  unsigned int m_collider_checksum = 0;
  unsigned int m_last_collider_checksum = 0;
  DV_GameObject *m_hit_object = nullptr;
  CListValue *m_colliders;
};
