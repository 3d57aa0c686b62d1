/* A value with a name: the common base of the plain value kinds and lists. Lists find their
 * elements by it. */
#pragma once

#include "Value.h"

class CPropValue : public CValue
{
public:
  CPropValue() = default;

  const TextString &ValueName() override { return m_name; }
  void SetValueName(const char *name) override { m_name = name ? name : ""; }

protected:
  CPropValue(const CPropValue &other) = default;

  TextString m_name;
};
