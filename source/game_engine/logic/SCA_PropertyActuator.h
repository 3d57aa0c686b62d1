/* Assigns, adds, copies in or toggles a property of its object, once per positive event. */
#pragma once

#include "SCA_IActuator.h"

class CExpression;

class SCA_PropertyActuator : public SCA_IActuator
{
public:
  GUARDED_CLASS_ALLOC("SCA_PropertyActuator")

  enum Mode {
    KX_ACT_PROP_ASSIGN = 1,
    KX_ACT_PROP_ADD = 2,
    KX_ACT_PROP_COPY = 3,
    KX_ACT_PROP_TOGGLE = 4,
  };

  SCA_PropertyActuator(SCA_IObject *owner, SCA_IObject *source, const TextString &property_name,
                       const TextString &value, int mode);
  ~SCA_PropertyActuator() override;

  bool Step() override;
  /* The kept expression refers to this actuator, never to its object: the object's end releases
   * the actuator here, which drops the expression. */
  void ReleaseBrick() override;
  /* The value text's names are the object's properties. */
  CValue *LookupIdentifier(const TextString &path) override;
  CValue *MakeReplica() override;
  PyTypeObject *TypeRecord() override;
  static PyTypeObject *ScriptType();
  static ScriptAttributeDef Attributes[];
  void PrepareReplica() override;
  bool ForgetObject(SCA_IObject *object) override;
  void RetargetObjects(const std::map<SCA_IObject *, SCA_IObject *> &map) override;

  void SetValueText(const TextString &value) { m_value = value; }
  void SetMode(int mode) { m_mode = mode; }
  static int CheckProperty(PyObjectPlus *self, const ScriptAttributeDef *def);

private:
  SCA_PropertyActuator(const SCA_PropertyActuator &other);
  /* The parsed value text, parsed again only when the text changed. */
  CExpression *ValueExpression();

  int m_mode;
  TextString m_property_name;
  TextString m_value;
  SCA_IObject *m_source;
  CExpression *m_parsed = nullptr;
  TextString m_parsed_text;
};
