/* The base of every sensor: each frame its event manager runs it, and from the sensor's own
 * change and positive reading the base decides, through pulses, frequency, invert, level and
 * tap, whether the linked controllers are triggered. */
#pragma once

#include "SCA_ILogicBrick.h"

#include <vector>

class SCA_EventManager;
class SCA_IController;
class SCA_LogicManager;

class SCA_ISensor : public SCA_ILogicBrick
{
public:
  GUARDED_CLASS_ALLOC("SCA_ISensor")

  SCA_ISensor(SCA_IObject *owner, SCA_EventManager *manager);
  ~SCA_ISensor() override;

  /* True when the sensor's output changed this frame. */
  virtual bool EvaluateSensor() = 0;
  virtual bool ReadsPositive();
  virtual void ResetSensor();
  virtual void JoinEventManager();
  virtual void LeaveEventManager();
  virtual int BelongsToTouchFamily() { return 0; }
  /* object goes: true when the sensor held it. */
  virtual bool ForgetObject(SCA_IObject * /*object*/) { return false; }

  double AsNumber() override { return m_state ? 1 : 0; }
  void PrepareReplica() override;
  PyTypeObject *TypeRecord() override;
  static PyTypeObject *ScriptType();
  static ScriptAttributeDef Attributes[];

  void RunSensor(SCA_LogicManager *manager);
  void TriggerControllers(SCA_LogicManager *manager);
  void AttachController(SCA_IController *controller) { m_linked_controllers.push_back(controller); }
  void DetachController(SCA_IController *controller);
  void DetachAllControllers();
  void AddLink() { m_links++; }
  void DropLink();
  int Links() const { return m_links; }
  void ClearLinks() { m_links = 0; }
  void SuspendSensor() { m_suspended = true; }
  void ResumeSensor() { m_suspended = false; }
  bool IsSensorSuspended() const { return m_suspended; }
  void ConfigurePulses(bool positive, bool negative, int frequency);
  void ConfigureInvert(bool invert) { m_invert = invert; }
  /* Level and tap exclude each other. */
  void ConfigureLevel(bool level);
  void ConfigureTap(bool tap);
  void MoveToEventManager(SCA_LogicManager *manager);

  bool State() const { return m_state; }
  bool PreviousState() const { return m_previous_state; }
  /* 0 off, 1 just on, 2 on, 3 just off. */
  int Status() const;
  bool IsInverted() const { return m_invert; }
  bool IsLevel() const { return m_level; }
  bool IsTap() const { return m_tap; }
  int Frequency() const { return m_frequency; }
  SCA_EventManager *EventManager() const { return m_event_manager; }
  const std::vector<SCA_IController *> &LinkedControllers() const { return m_linked_controllers; }
  /* The script "reset": initialise again and forget the previous state. */
  void Reinitialise();

  /* Level and tap exclude each other when scripts set them too. */
  static int CheckLevel(PyObjectPlus *self, const ScriptAttributeDef *def);
  static int CheckTap(PyObjectPlus *self, const ScriptAttributeDef *def);

protected:
  SCA_ISensor(const SCA_ISensor &other) = default;
  /* The reset-pending step the sensors with a last result share. */
  bool TakeResetResult();

  SCA_EventManager *m_event_manager;
  bool m_positive_pulse = false;
  bool m_negative_pulse = false;
  int m_frequency = 0;
  int m_positive_ticks = 0;
  int m_negative_ticks = 0;
  bool m_invert = false;
  bool m_level = false;
  bool m_tap = false;
  bool m_reset_pending = false;
  bool m_suspended = false;
  int m_links = 0;
  bool m_state = false;
  bool m_previous_state = false;
  std::vector<SCA_IController *> m_linked_controllers;
};
