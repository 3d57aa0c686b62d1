/* A truth value. Its texts are the two process-wide constants TrueText and FalseText: callers
 * recognise a boolean result by the address of its AsText. Operators answer one of two shared
 * results instead of a new value each: a comparison runs on every logic frame, and an allocation
 * for its answer cost more than the comparison. */
#pragma once

#include "PropValue.h"

class CBoolValue : public CPropValue
{
public:
  GUARDED_CLASS_ALLOC("CBoolValue")

  explicit CBoolValue(bool value) : m_bool(value) {}
  /* With allocated false the value lives in a fixed place: it starts disowned (Disown). */
  CBoolValue(bool value, const char *name, bool allocated = true);

  /* The shared TRUE or FALSE with a reference added. It never changes: AssignFrom and
   * SetValueName leave it as it is, and properties and lists keep a copy of it. */
  static CValue *Result(bool value);

  static const TextString &TrueText() { return s_true_text; }
  static const TextString &FalseText() { return s_false_text; }

  PyObject *ToScriptValue() override;
  CValue *Calc(VALUE_OPERATOR op, CValue *val) override;
  CValue *CalcFinal(VALUE_DATA_TYPE dtype, VALUE_OPERATOR op, CValue *val) override;
  const TextString &AsText() override { return m_bool ? TrueText() : FalseText(); }
  double AsNumber() override { return m_bool ? 1 : 0; }
  void AssignFrom(CValue *other) override;
  void SetValueName(const char *name) override;
  CValue *MakeReplica() override;

private:
  CBoolValue(const CBoolValue &other) = default;
  struct SharedTag {};
  CBoolValue(bool value, SharedTag);

  static const TextString s_true_text;
  static const TextString s_false_text;

  bool m_bool;
};
