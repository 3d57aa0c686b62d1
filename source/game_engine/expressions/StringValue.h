/* A text value. Its number is -1. */
#pragma once

#include "PropValue.h"

class CStringValue : public CPropValue
{
public:
  GUARDED_CLASS_ALLOC("CStringValue")

  /* With allocated false the value lives in a fixed place: it starts disowned (Disown). */
  CStringValue(const char *text, const char *name, bool allocated = true);

  virtual bool TextEquals(const TextString &other) const { return m_text == other; }

  PyObject *ToScriptValue() override;
  CValue *Calc(VALUE_OPERATOR op, CValue *val) override;
  CValue *CalcFinal(VALUE_DATA_TYPE dtype, VALUE_OPERATOR op, CValue *val) override;
  const TextString &AsText() override { return m_text; }
  double AsNumber() override { return -1; }
  void AssignFrom(CValue *other) override;
  CValue *MakeReplica() override;

private:
  CStringValue(const CStringValue &other) = default;

  TextString m_text;
};
