/* A logic object: owns its sensors, controllers and actuators, and its state mask decides which
 * controllers are live. Its two queue heads sit in the logic manager's lists while they hold
 * triggered controllers or running actuators. */
#pragma once

#include "SG_QList.h"
#include "Value.h"

#include <vector>

class SCA_ISensor;
class SCA_IController;
class SCA_IActuator;

typedef std::vector<SCA_ISensor *> SCA_SensorList;
typedef std::vector<SCA_IController *> SCA_ControllerList;
typedef std::vector<SCA_IActuator *> SCA_ActuatorList;

class SCA_IObject : public CValue
{
public:
  GUARDED_CLASS_ALLOC("SCA_IObject")

  SCA_IObject();
  ~SCA_IObject() override;

  virtual bool ForgetObject(SCA_IObject * /*object*/) { return false; }
  /* On a replica whose brick vectors still hold the source's bricks. */
  virtual void ReplicateLogic();
  virtual int GameObjectKind() { return -1; }

  CValue *Calc(VALUE_OPERATOR op, CValue *val) override;
  CValue *CalcFinal(VALUE_DATA_TYPE dtype, VALUE_OPERATOR op, CValue *val) override;
  const TextString &AsText() override { return m_name; }
  double AsNumber() override { return -1; }
  const TextString &ValueName() override { return m_name; }
  void SetValueName(const char *name) override { m_name = name; }
  CValue *MakeReplica() override;
  PyTypeObject *TypeRecord() override;
  static PyTypeObject *ScriptType();
  static ScriptAttributeDef Attributes[];

  void AppendSensor(SCA_ISensor *sensor);
  void AppendController(SCA_IController *controller);
  void AppendActuator(SCA_IActuator *actuator);
  SCA_SensorList &Sensors() { return m_sensors; }
  SCA_ControllerList &Controllers() { return m_controllers; }
  SCA_ActuatorList &Actuators() { return m_actuators; }

  void NoteTargetingActuator(SCA_IActuator *actuator) { m_targeting_actuators.push_back(actuator); }
  void ForgetTargetingActuator(SCA_IActuator *actuator);
  void NoteReferringObject(SCA_IObject *object) { m_referring_objects.push_back(object); }
  void ForgetReferringObject(SCA_IObject *object);
  SCA_IActuator *ActuatorNamed(const TextString &name);

  void SuspendLogic();
  void ResumeLogic();
  bool IsLogicSuspended() const { return m_suspended; }
  void SetExemptFromSuspension(bool exempt) { m_exempt = exempt; }
  void ChangeState(unsigned int state);
  unsigned int State() const { return m_state; }

  SG_QList &ActiveActuatorQueue() { return m_active_actuators; }
  /* The first of this object's state actuators in the shared queue of state actuators. */
  SCA_IActuator *FirstQueuedStateActuator() const { return m_first_state_actuator; }
  void SetFirstQueuedStateActuator(SCA_IActuator *actuator) { m_first_state_actuator = actuator; }
  SG_QList &TriggeredControllerQueue() { return m_triggered_controllers; }

protected:
  SCA_IObject(const SCA_IObject &other);

  SCA_SensorList m_sensors;
  SCA_ControllerList m_controllers;
  SCA_ActuatorList m_actuators;
  SCA_ActuatorList m_targeting_actuators;
  std::vector<SCA_IObject *> m_referring_objects;
  SG_QList m_active_actuators;
  SCA_IActuator *m_first_state_actuator = nullptr;
  SG_QList m_triggered_controllers;
  bool m_exempt = false;
  bool m_suspended = false;
  unsigned int m_subclass_word1 = 0;
  unsigned int m_state = 0;
  unsigned int m_subclass_word2 = 0;
  TextString m_name;

private:
  void ApplyStateToControllers(unsigned int state);
};
