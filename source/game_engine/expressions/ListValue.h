/* The engine's one list of values: scene object lists, children, and every script call that
 * returns several engine objects. Elements are held by one reference the list owns (unless
 * SetOwnsElements(false)); duplicates and null entries are possible. Scripts see the type
 * "CListValue"; a list the script side does not own refuses to be grown from scripts. */
#pragma once

#include "PropValue.h"

#include "MEM_Allocator.h"

#include <vector>

struct CListValueElementsTag {
  static constexpr const char *name = "CListValue elements";
};

class CListValue : public CPropValue
{
public:
  GUARDED_CLASS_ALLOC("CListValue")

  CListValue() = default;
  /* Releases the elements when it owns them. */
  ~CListValue() override;

  PyTypeObject *TypeRecord() override;
  PyObject *ReprText() override;
  /* Lists take part in no operator: an error value (a message on standard error once). */
  CValue *Calc(VALUE_OPERATOR op, CValue *val) override;
  CValue *CalcFinal(VALUE_DATA_TYPE dtype, VALUE_OPERATOR op, CValue *val) override;
  /* "[" + the elements' texts joined by "," + "]", in one text shared by every list: valid
   * until the next AsText of any list. */
  const TextString &AsText() override;
  double AsNumber() override { return -1; }
  /* A list of the elements' replicas; elements without one are left out. */
  CValue *MakeReplica() override;
  void MarkModified(bool modified) override;
  bool IsMarkedModified() override;

  /* Takes over the caller's reference (a shared result is kept as a copy). */
  void Append(CValue *value);
  /* Adds a reference to each of other's elements. */
  void AppendAll(CListValue *other);
  /* Neither releases a reference. */
  void RemoveAt(int index);
  bool RemoveEvery(CValue *value);
  void ReleaseAndClear();
  /* Borrowed; the first element with exactly that name, or null. */
  CValue *FindByName(const TextString &name);
  CValue *FindByName(const char *name);
  bool ContainsValue(CValue *value);

  void SetOwnsElements(bool owns) { m_owns_elements = owns; }
  int Count() const { return int(m_elements.size()); }
  CValue *ElementAt(int index) const { return m_elements[index]; }
  void SetElementAt(int index, CValue *value) { m_elements[index] = value; }
  void Resize(int count) { m_elements.resize(count, nullptr); }
  void Reverse();

  static PyTypeObject *ScriptType();

private:
  CListValue(const CListValue &other) = default;

  std::vector<CValue *, MEM_Allocator<CValue *, CListValueElementsTag>> m_elements;
  bool m_owns_elements = true;
};
