/* A value with a name: the common base of the plain value kinds and lists. Lists find their
 * elements by it. */
#pragma once

#include "Value.h"

class CPropValue : public CValue
{
public:
  CPropValue() = default;

  /* Text() is null while the value has never had a name. */
  const TextString &ValueName() override { return m_name; }
  void SetValueName(const char *name) override;

protected:
  CPropValue(const CPropValue &other) = default;

  /* Most values (every operator result) have no name: no buffer until one is set. */
  TextString m_name{static_cast<const char *>(nullptr)};
};
