/* A signed 64-bit integer value. Arithmetic wraps around in two's complement. */
#pragma once

#include "PropValue.h"

#include <cstdint>
#include <optional>

class CIntValue : public CPropValue
{
public:
  GUARDED_CLASS_ALLOC("CIntValue")

  explicit CIntValue(int64_t value) : m_int(value) {}

  int64_t IntValueOf() const { return m_int; }

  PyObject *ToScriptValue() override;
  CValue *Calc(VALUE_OPERATOR op, CValue *val) override;
  CValue *CalcFinal(VALUE_DATA_TYPE dtype, VALUE_OPERATOR op, CValue *val) override;
  /* "%lld", formatted anew into the value's own text on every call. */
  const TextString &AsText() override;
  double AsNumber() override { return double(m_int); }
  void AssignFrom(CValue *other) override;
  CValue *MakeReplica() override;

private:
  CIntValue(const CIntValue &other) = default;

  int64_t m_int;
  std::optional<TextString> m_text;
};
