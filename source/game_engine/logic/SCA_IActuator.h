/* An actuator runs from its first event until its step answers false; the controllers that
 * feed it count its live links. */
#pragma once

#include "SCA_ILogicBrick.h"

#include <vector>

class SCA_IController;
class SG_DList;

class SCA_IActuator : public SCA_ILogicBrick
{
public:
  GUARDED_CLASS_ALLOC("SCA_IActuator")

  SCA_IActuator(SCA_IObject *owner, int kind) : SCA_ILogicBrick(owner), m_kind(kind) {}
  ~SCA_IActuator() override;

  virtual bool ForgetObject(SCA_IObject * /*object*/) { return false; }
  virtual bool Step() { return false; }
  virtual bool Step(double current_time, bool frame);
  virtual void LeaveActiveQueue();
  virtual void JoinActiveQueue(SG_DList &active_list);

  void AttachController(SCA_IController *controller) { m_linked_controllers.push_back(controller); }
  void DetachController(SCA_IController *controller);
  void DetachAllControllers();
  void AddLink() { m_links++; }
  void DropLink();
  void ClearLinks() { m_links = 0; }
  int Links() const { return m_links; }
  void PostEvent(bool positive) { (positive ? m_positive_event : m_negative_event) = true; }
  void ClearEvents() { m_positive_event = m_negative_event = false; }
  bool HasPositiveEvent() const { return m_positive_event; }
  bool HasNegativeEvent() const { return m_negative_event; }
  /* Only a negative event this frame; the events are cleared. */
  bool TakeNegativeOnly();
  int Kind() const { return m_kind; }
  const std::vector<SCA_IController *> &LinkedControllers() const { return m_linked_controllers; }

  void PrepareReplica() override;

protected:
  SCA_IActuator(const SCA_IActuator &other) = default;

  int m_kind;
  int m_links = 0;
  bool m_positive_event = false;
  bool m_negative_event = false;
  std::vector<SCA_IController *> m_linked_controllers;
};
