/* The common base of sensors, controllers and actuators: a reference-counted value owned by one
 * logic object, ordered by its object's and its own execute priority. */
#pragma once

#include "Value.h"

#include <algorithm>
#include <map>
#include <vector>

class SCA_IObject;
class SCA_IScene;
class NG_NetScene;

class SCA_ILogicBrick : public CValue
{
public:
  GUARDED_CLASS_ALLOC("SCA_ILogicBrick")

  explicit SCA_ILogicBrick(SCA_IObject *owner);
  ~SCA_ILogicBrick() override;

  virtual void AssignOwner(SCA_IObject *owner) { m_owner = owner; }
  /* Actuators that point at other objects follow them to their replicas. */
  virtual void RetargetObjects(const std::map<SCA_IObject *, SCA_IObject *> & /*map*/) {}
  virtual void ReleaseBrick() { ReleaseReference(); }
  virtual bool LessThan(const SCA_ILogicBrick *other) const;
  virtual void MoveToScene(SCA_IScene * /*scene*/) {}
  virtual void MoveToNetworkScene(NG_NetScene * /*scene*/) {}

  /* A brick used as an operand acts as false. */
  CValue *Calc(VALUE_OPERATOR op, CValue *val) override;
  CValue *CalcFinal(VALUE_DATA_TYPE dtype, VALUE_OPERATOR op, CValue *val) override;
  const TextString &AsText() override;
  double AsNumber() override { return -1; }
  const TextString &ValueName() override { return m_name; }
  void SetValueName(const char *name) override { m_name = name; }
  PyTypeObject *TypeRecord() override;
  static PyTypeObject *ScriptType();
  static ScriptAttributeDef Attributes[];

  SCA_IObject *Owner() const { return m_owner; }
  int ExecutePriority() const { return m_execute_priority; }
  void SetExecutePriority(int priority) { m_execute_priority = priority; }
  int ObjectExecutionPriority() const { return m_object_execution_priority; }
  void SetObjectExecutionPriority(int priority) { m_object_execution_priority = priority; }
  bool IsActive() const { return m_active; }
  void SetActive(bool active) { m_active = active; }
  /* Takes the caller's reference; the brick releases the value it held. */
  void AssignEventValue(CValue *value);
  CValue *EventValue() const { return m_event_value; }

protected:
  SCA_ILogicBrick(const SCA_ILogicBrick &other);
  /* Before the first brick of the queue whose execute priority is not lower than this one's, so
   * of equal priorities the later joiner comes first. */
  void JoinQueueByPriority(SG_QList &head);
  /* Takes other out of links, the last link filling its place; false, with one line naming
   * both ends, when the link is not there. kind and other_kind name the two bricks' sorts. */
  template <typename Brick>
  bool RemoveFromLinks(std::vector<Brick *> &links, Brick *other, const char *kind,
                       const char *other_kind)
  {
    auto it = std::find(links.begin(), links.end(), other);
    if (it == links.end()) {
      ReportMissingLink(kind, other, other_kind);
      return false;
    }
    *it = links.back();
    links.pop_back();
    return true;
  }
  void ReportMissingLink(const char *kind, SCA_ILogicBrick *other, const char *other_kind);

  SCA_IObject *m_owner;
  int m_execute_priority = 0;
  int m_object_execution_priority = 0;
  bool m_active = false;
  CValue *m_event_value = nullptr;
  TextString m_text{"DV_LogicBrick"};
  TextString m_name;
};
