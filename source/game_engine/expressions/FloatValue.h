/* A 32-bit float value; results are computed in double and stored rounded. */
#pragma once

#include "PropValue.h"

#include <optional>

class CFloatValue : public CPropValue
{
public:
  GUARDED_CLASS_ALLOC("CFloatValue")

  explicit CFloatValue(float value) : m_float(value) {}

  float FloatValueOf() const { return m_float; }
  /* Stores value and marks the value modified. */
  void SetFloat(float value);

  PyObject *ToScriptValue() override;
  CValue *Calc(VALUE_OPERATOR op, CValue *val) override;
  CValue *CalcFinal(VALUE_DATA_TYPE dtype, VALUE_OPERATOR op, CValue *val) override;
  /* "%f", formatted anew into the value's own text on every call. */
  const TextString &AsText() override;
  double AsNumber() override { return double(m_float); }
  void AssignFrom(CValue *other) override;
  CValue *MakeReplica() override;

private:
  CFloatValue(const CFloatValue &other) = default;

  float m_float;
  std::optional<TextString> m_text;
};
