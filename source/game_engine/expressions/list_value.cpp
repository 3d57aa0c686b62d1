/* Lists on the engine side: elements, lookup by name, text form and replication. */
#include "ListValue.h"
#include "ErrorValue.h"

#include <algorithm>
#include <cstdio>

// Elements are released only if the list owns them; a null element is a legal entry and is
// skipped.
CListValue::~CListValue()
{
  if (m_owns_elements) {
    for (CValue *value : m_elements) {
      if (value != nullptr) {
        value->ReleaseReference();
      }
    }
  }
}

CValue *CListValue::Calc(VALUE_OPERATOR /*op*/, CValue * /*val*/)
{
  // Calc and CalcFinal have a flag each, so each prints its notice once per process, while the
  // error value comes back from every call.
  static bool told = false;
  if (!told) {
    told = true;
    fputs("CValueList::Calc not yet implimented\n", stderr);
  }
  return new CErrorValue("operator not allowed on lists");
}

CValue *CListValue::CalcFinal(VALUE_DATA_TYPE /*dtype*/, VALUE_OPERATOR /*op*/, CValue * /*val*/)
{
  static bool told = false;
  if (!told) {
    told = true;
    fputs("CValueList::CalcFinal not yet implimented\n", stderr);
  }
  return new CErrorValue("operator not allowed on lists");
}

const TextString &CListValue::AsText()
{
  static TextString text("List");
  text = "[";
  for (size_t i = 0; i < m_elements.size(); i++) {
    if (i > 0) {
      text.AppendBytes(",", 1);
    }
    // A null element leaves its place empty between the commas, as in [1,,3].
    if (m_elements[i] != nullptr) {
      const TextString &item = m_elements[i]->AsText();
      text.AppendBytes(item.Text(), item.Length());
    }
  }
  text.AppendBytes("]", 1);
  return text;
}

// The copied vector starts with the original's pointers, and each is replaced by a replica of its
// element, so the new list has to own them. kept never passes i, so no pointer is overwritten
// before it is read; elements that give no replica are left out, and the result can be shorter.
CValue *CListValue::MakeReplica()
{
  CListValue *replica = new CListValue(*this);
  if (replica == nullptr) {
    return nullptr;
  }
  replica->PrepareReplica();
  replica->m_owns_elements = true;
  size_t kept = 0;
  for (size_t i = 0; i < replica->m_elements.size(); i++) {
    CValue *element = replica->m_elements[i];
    CValue *copy = element != nullptr ? element->MakeReplica() : nullptr;
    if (copy != nullptr) {
      replica->m_elements[kept++] = copy;
    }
  }
  replica->m_elements.resize(kept);
  return replica;
}

void CListValue::MarkModified(bool modified)
{
  CValue::MarkModified(modified);
  for (CValue *value : m_elements) {
    if (value != nullptr) {
      value->MarkModified(modified);
    }
  }
}

bool CListValue::IsMarkedModified()
{
  if (CValue::IsMarkedModified()) {
    return true;
  }
  for (CValue *value : m_elements) {
    if (value != nullptr && value->IsMarkedModified()) {
      return true;
    }
  }
  return false;
}

// Takes over the caller's reference. For a shared value the list stores a replica instead, so
// later lookups by pointer will not find the object that was passed in.
void CListValue::Append(CValue *value)
{
  if (value != nullptr && value->IsShared()) {
    CValue *copy = value->MakeReplica();
    value->ReleaseReference();
    value = copy;
  }
  m_elements.push_back(value);
}

// Takes a new reference to each element, so both lists can release theirs independently.
void CListValue::AppendAll(CListValue *other)
{
  m_elements.reserve(m_elements.size() + other->m_elements.size());
  for (CValue *value : other->m_elements) {
    m_elements.push_back(value != nullptr ? value->AddReference() : nullptr);
  }
}

// Does not release the element, and expects an index within the list.
void CListValue::RemoveAt(int index)
{
  m_elements.erase(m_elements.begin() + index);
}

bool CListValue::RemoveEvery(CValue *value)
{
  bool removed = false;
  // Runs from the back so that erasing does not shift entries still to be visited: removing A from
  // [A,B,A] erases index 2, then 0. References are not released here either.
  for (int i = int(m_elements.size()) - 1; i >= 0; i--) {
    if (m_elements[i] == value) {
      m_elements.erase(m_elements.begin() + i);
      removed = true;
    }
  }
  return removed;
}

// Releases the elements whether or not the list is marked as their owner.
void CListValue::ReleaseAndClear()
{
  for (CValue *value : m_elements) {
    if (value != nullptr) {
      value->ReleaseReference();
    }
  }
  m_elements.clear();
}

// The first element of that name wins, and the pointer comes back without a new reference.
CValue *CListValue::FindByName(const TextString &name)
{
  for (CValue *value : m_elements) {
    if (value != nullptr && value->ValueName() == name) {
      return value;
    }
  }
  return nullptr;
}

CValue *CListValue::FindByName(const char *name)
{
  return FindByName(TextString(name));
}

// Compares pointers, not contents.
bool CListValue::ContainsValue(CValue *value)
{
  return std::find(m_elements.begin(), m_elements.end(), value) != m_elements.end();
}

void CListValue::Reverse()
{
  std::reverse(m_elements.begin(), m_elements.end());
}
