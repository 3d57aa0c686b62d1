/* Compares a property of its object with a value text: equal, not equal, within an interval,
 * or changed since the last look. */
#pragma once

#include "SCA_ISensor.h"

/* Keeps the property name and comparison texts beside a parsed interval expression, and reports
   its result through ReadsPositive. Changes to the mode or the texts go through setters, since an
   expression built earlier may no longer match them. The expression is held by raw pointer, so
   copying and release need code of their own. */
class CExpression;

class SCA_PropertySensor : public SCA_ISensor
{
public:
  GUARDED_CLASS_ALLOC("SCA_PropertySensor")

  enum Mode {
    PROP_NODEF = 0,
    PROP_EQUAL = 1,
    PROP_NEQUAL = 2,
    PROP_INTERVAL = 3,
    PROP_CHANGED = 4,
    PROP_EXPRESSION = 5,
  };

  SCA_PropertySensor(SCA_EventManager *manager, SCA_IObject *owner,
                     const TextString &property_name, const TextString &value,
                     const TextString &maximum, int mode);
  ~SCA_PropertySensor() override;

  bool EvaluateSensor() override;
  /* Reads m_recent, not m_last, so the two must not be swapped; m_recent false with m_invert true
     reads positive. */
  bool ReadsPositive() override { return m_recent != m_invert; }
  void ResetSensor() override;
  void ReleaseBrick() override;
  CValue *MakeReplica() override;
  PyTypeObject *TypeRecord() override;
  static PyTypeObject *ScriptType();
  static ScriptAttributeDef Attributes[];
  CValue *LookupIdentifier(const TextString &path) override;

  void SetMode(int mode);
  void SetValueText(const TextString &value);
  void SetMaximumText(const TextString &maximum);
  static int CheckProperty(PyObjectPlus *self, const ScriptAttributeDef *def);
  static int CheckRebuild(PyObjectPlus *self, const ScriptAttributeDef *def);

private:
  /* Written by hand because a memberwise copy would leave two sensors holding the same m_interval
     pointer. */
  SCA_PropertySensor(const SCA_PropertySensor &other);
  bool CheckCondition();
  void BuildIntervalExpression();
  void DropExpression();

  int m_mode;
  TextString m_value;
  TextString m_maximum;
  TextString m_property_name;
  TextString m_previous;
  bool m_last;
  bool m_recent = false;
  CExpression *m_interval = nullptr;
  TextString m_reserved;
};
