/* Values: reference counts, flags, the property map, dotted lookup and replication. */
#include "Value.h"
#include "ErrorValue.h"
#include "PropValue.h"

#include "MEM_Allocator.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

namespace
{

struct PropertyMapTag {
  static constexpr const char *name = "CValue property";
};

/* Byte order of the zero-terminated names (unsigned characters). Compared inline: lookups run
 * on every evaluation of an identifier, and names are short. */
/* Unique over every value and thread, so an equal stamp means the same map in the same state;
 * 0 is never given. */
uint64_t next_property_stamp()
{
  static std::atomic<uint64_t> last{0};
  // fetch_add returns the old number, so adding 1 makes the first stamp 1 and keeps 0 free to mean
  // "none". Relaxed order is enough, because only uniqueness matters and no other data is
  // published through the counter.
  return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

struct NameLess {
  bool operator()(const TextString &a, const TextString &b) const
  {
    const unsigned char *pa = reinterpret_cast<const unsigned char *>(a.Text());
    const unsigned char *pb = reinterpret_cast<const unsigned char *>(b.Text());
    const int la = a.Length(), lb = b.Length();
    // Comparing stops at the shorter length, and if all those bytes agree the shorter name comes
    // first: "a" before "ab". Being unsigned, bytes from 128 up sort after ASCII.
    const int n = la < lb ? la : lb;
    for (int i = 0; i < n; i++) {
      if (pa[i] != pb[i]) {
        return pa[i] < pb[i];
      }
    }
    return la < lb;
  }
};

} // namespace

/* Names in byte order in one array: objects have a handful of properties, and a binary search
 * over them is what every evaluation of an identifier costs. */
struct CValuePropertyMap {
  GUARDED_CLASS_ALLOC("CValue property map")

  using Entry = std::pair<TextString, CValue *>;
  using Entries = std::vector<Entry, MEM_Allocator<Entry, PropertyMapTag>>;
  // Sorted by NameLess with each name once, and one reference held for each value. Adding entries
  // other than through operator[] could break the order that lower depends on.
  Entries entries;

  Entries::iterator begin() { return entries.begin(); }
  Entries::iterator end() { return entries.end(); }
  size_t size() const { return entries.size(); }
  Entries::iterator lower(const TextString &name)
  {
    return std::lower_bound(entries.begin(), entries.end(), name,
                            [](const Entry &e, const TextString &n) { return NameLess()(e.first, n); });
  }
  /* Objects hold a handful of properties: below a dozen, testing each for equality (length
   * first) is cheaper than the ordered search. */
  Entries::iterator find(const TextString &name)
  {
    if (entries.size() <= 12) {
      const int length = name.Length();
      for (Entries::iterator it = entries.begin(); it != entries.end(); ++it) {
        // Two empty names match without calling memcmp, which must not be given a null text even
        // for zero bytes.
        if (it->first.Length() == length &&
            (length == 0 || std::memcmp(it->first.Text(), name.Text(), size_t(length)) == 0)) {
          return it;
        }
      }
      return entries.end();
    }
    Entries::iterator it = lower(name);
    // lower gives the first entry that is not less than name, which may be just the next larger
    // one. It is a match only if name is not less than it either.
    return it != entries.end() && !NameLess()(name, it->first) ? it : entries.end();
  }
  /* The entry of name, inserted with a null value when absent. */
  CValue *&operator[](const TextString &name)
  {
    Entries::iterator it = lower(name);
    if (it == entries.end() || NameLess()(name, it->first)) {
      // insert may move the array, so the iterator has to be taken anew. For the same reason the
      // reference returned below is valid only until the next insertion or removal.
      it = entries.insert(it, Entry(name, nullptr));
    }
    return it->second;
  }
  // Does not release the value. The caller has to fetch the pointer first and release it itself,
  // as DeleteProperty does.
  void erase(Entries::iterator it) { entries.erase(it); }
};

CValue::CValue()
    : m_flags(VALUE_FLAG_MODIFIED | VALUE_FLAG_RESIDENT)
{
}

// A shallow copy: it points at the source's property map and repeats its reference count.
// PrepareReplica has to run on it before it is used or destroyed, or its destructor would release
// the properties of the source.
CValue::CValue(const CValue &other)
    : PyObjectPlus(other), m_properties(other.m_properties), m_flags(other.m_flags),
      m_refcount(other.m_refcount)
{
}

CValue::~CValue()
{
  if (m_properties != nullptr) {
    DropAllProperties();
  }
}

// Returns the references left, or 0 when the value has been deleted, after which the caller must
// not touch it.
int CValue::ReleaseReference()
{
  if (--m_refcount > 0) {
    return m_refcount;
  }
  delete this;
  return 0;
}

void CValue::Disown()
{
  // A plain decrement takes the creator's reference away, from 1 to 0, without the delete that
  // ReleaseReference would do at zero.
  m_refcount--;
  SetFlag(VALUE_FLAG_DISOWNED, true);
}

void CValue::PrepareReplica()
{
  // Runs on a fresh copy, whose count was copied from the source and says nothing about who holds
  // the replica.
  m_refcount = 1;
  PyObjectPlus::PrepareReplica();
  SetFlag(VALUE_FLAG_DISOWNED | VALUE_FLAG_SHARED, false);
  CValuePropertyMap *source = m_properties;
  // Detached before anything is stored, so that StoreProperty builds a new map instead of writing
  // into the one still owned by the source.
  m_properties = nullptr;
  m_property_stamp = next_property_stamp();
  if (source == nullptr) {
    return;
  }
  for (auto &entry : *source) {
    CValue *replica = entry.second->MakeReplica();
    if (replica == nullptr) {
      continue;
    }
    StoreProperty(entry.first, replica);
    // StoreProperty took a reference of its own, so this brings the count from 2 back to 1, held
    // by the new owner.
    replica->ReleaseReference();
  }
}

void CValue::StoreProperty(const char *name, CValue *value)
{
  StoreProperty(TextString(name), value);
}

void CValue::StoreProperty(const TextString &name, CValue *value)
{
  // A null value is ignored, and a property already stored under the name stays as it is.
  if (value == nullptr) {
    return;
  }
  if (m_properties == nullptr) {
    m_properties = new CValuePropertyMap;
    if (m_properties == nullptr) {
      return;
    }
  }
  // A shared value is replaced by a replica, so that changing the property later cannot change it
  // for its other users. The replica's one reference passes to the map, which is why only the
  // other branch adds one.
  if (value->IsShared()) {
    value = value->MakeReplica();
    if (value == nullptr) {
      return;
    }
  }
  else {
    value->AddReference();
  }
  CValue *&slot = (*m_properties)[name];
  if (slot != nullptr) {
    // The new reference was taken before the old one is released. Storing a value again under its
    // own name therefore goes from 1 to 2 and back to 1 and never frees it.
    slot->ReleaseReference();
  }
  slot = value;
  // Makes each cache filled from this value out of date, whichever name was stored.
  m_property_stamp = next_property_stamp();
}

CValue *CValue::PropertyAt(int index)
{
  if (m_properties == nullptr || index < 0 || size_t(index) >= m_properties->size()) {
    return nullptr;
  }
  auto it = m_properties->begin();
  std::advance(it, index);
  return it->second;
}

// The pointer is borrowed: no reference is added, so it is good only as long as the property stays
// in place.
CValue *CValue::FindProperty(const TextString &name)
{
  if (m_properties == nullptr) {
    return nullptr;
  }
  auto it = m_properties->find(name);
  return it == m_properties->end() ? nullptr : it->second;
}

CValue *CValue::FindProperty(const TextString &name, CValuePropertyCache &cache)
{
  // The name is not part of the cache, so one cache must be used with one name only. The stamp
  // also covers a new value created at the address of a freed owner, since stamps are never given
  // twice.
  if (cache.owner == this && cache.stamp == m_property_stamp && cache.stamp != 0) {
    return cache.value;
  }
  CValue *found = FindProperty(name);
  // A miss leaves the cache empty, so a missing name is searched for again on each call.
  cache = found ? CValuePropertyCache{this, m_property_stamp, found} : CValuePropertyCache{};
  return found;
}

CValue *CValue::FindProperty(const char *name)
{
  return FindProperty(TextString(name));
}

bool CValue::DeleteProperty(const char *name)
{
  if (m_properties == nullptr) {
    return false;
  }
  auto it = m_properties->find(TextString(name));
  if (it == m_properties->end()) {
    return false;
  }
  // Fetched before the erase, which invalidates the iterator. The release comes last, when the map
  // and the stamp already show the property as gone.
  CValue *value = it->second;
  m_properties->erase(it);
  m_property_stamp = next_property_stamp();
  value->ReleaseReference();
  return true;
}

std::vector<TextString> CValue::PropertyNames()
{
  std::vector<TextString> names;
  if (m_properties != nullptr) {
    for (auto &entry : *m_properties) {
      names.push_back(entry.first);
    }
  }
  return names;
}

PyObject *CValue::PropertyNamesAsScriptList()
{
  PyObject *list = PyList_New(0);
  if (list == nullptr || m_properties == nullptr) {
    return list;
  }
  for (auto &entry : *m_properties) {
    PyObject *name = PyUnicode_FromStringAndSize(entry.first.Text(), entry.first.Length());
    // PyList_Append takes its own reference to the name, so ours is dropped on success as well. On
    // failure the partly filled list goes too, and null is returned with the script exception set.
    if (name == nullptr || PyList_Append(list, name) != 0) {
      Py_XDECREF(name);
      Py_DECREF(list);
      return nullptr;
    }
    Py_DECREF(name);
  }
  return list;
}

void CValue::DropAllProperties()
{
  if (m_properties == nullptr) {
    return;
  }
  CValuePropertyMap *map = m_properties;
  // Detached and stamped before the releases, so while they run this value already has no
  // properties and no cache still matches.
  m_properties = nullptr;
  m_property_stamp = next_property_stamp();
  for (auto &entry : *map) {
    entry.second->ReleaseReference();
  }
  delete map;
}

void CValue::MarkPropertiesModified(bool modified)
{
  if (m_properties != nullptr) {
    for (auto &entry : *m_properties) {
      entry.second->MarkModified(modified);
    }
  }
}

bool CValue::AnyPropertyModified()
{
  if (m_properties != nullptr) {
    for (auto &entry : *m_properties) {
      if (entry.second->IsMarkedModified()) {
        return true;
      }
    }
  }
  return false;
}

int CValue::PropertyCount()
{
  return m_properties == nullptr ? 0 : int(m_properties->size());
}

/* a.b.c: a here, then b.c in a, so any depth of dots is followed. A miss at any depth gives an
 * error value naming the whole path. */
CValue *CValue::LookupIdentifier(const TextString &path)
{
  /* Inline: names are short, and a library call costs more than the scan. */
  const char *text = path.Text();
  int dot = -1;
  for (int i = 0; i < path.Length(); i++) {
    if (text[i] == '.') {
      dot = i;
      break;
    }
  }
  if (dot < 0) {
    CValue *found = FindProperty(path);
    if (found != nullptr) {
      // Each way out gives the caller a reference to release, for a property found as well as for
      // a new error value.
      return found->AddReference();
    }
  }
  else {
    // For "a.b.c" the first dot is at 1, so the head is "a" and the rest starts at 2 with 5 - 1 -
    // 1 = 3 characters, "b.c".
    CValue *head = FindProperty(path.Prefix(dot));
    if (head != nullptr) {
      CValue *found = head->LookupIdentifier(path.Substring(dot + 1, path.Length() - dot - 1));
      /* The inner miss names only the rest of the path; the error names all of it. */
      if (!found->IsError()) {
        return found;
      }
      found->ReleaseReference();
    }
  }
  TextString message(path);
  message.AppendBytes(" not found", 10);
  return new CErrorValue(message.Text());
}

double *CValue::VectorValue(bool /*transformed*/)
{
  static double zeros[3] = {0.0, 0.0, 0.0};
  return zeros;
}

const TextString &CValue::PropertyText(const TextString &name)
{
  // The function returns a reference, so the answer for a missing property needs an object that
  // outlives the call.
  static const TextString empty;
  CValue *value = FindProperty(name);
  return value != nullptr ? value->AsText() : empty;
}

float CValue::PropertyNumber(const TextString &name, float deflt)
{
  CValue *value = FindProperty(name);
  // The default applies only when the property is missing. One that is present but has no number,
  // such as a string, gives its -1.
  return value != nullptr ? float(value->AsNumber()) : deflt;
}

TextString CValue::OperatorText(VALUE_OPERATOR op)
{
  // Two-operand operators carry a blank on both sides, unary ones only in front, so the text can
  // be joined straight between operand texts: "1" + " + " + "TRUE".
  switch (op) {
    case VALUE_MOD_OPERATOR:
      return " % ";
    case VALUE_ADD_OPERATOR:
      return " + ";
    case VALUE_SUB_OPERATOR:
      return " - ";
    case VALUE_MUL_OPERATOR:
      return " * ";
    case VALUE_DIV_OPERATOR:
      return " / ";
    case VALUE_NEG_OPERATOR:
      return " -";
    case VALUE_POS_OPERATOR:
      return " +";
    case VALUE_AND_OPERATOR:
      return " & ";
    case VALUE_OR_OPERATOR:
      return " | ";
    case VALUE_EQL_OPERATOR:
      return " = ";
    case VALUE_NEQ_OPERATOR:
      return " != ";
    case VALUE_NOT_OPERATOR:
      return " !";
    default:
      return "Error in Errorhandling routine.";
  }
}

void CPropValue::SetValueName(const char *name)
{
  if (name != nullptr && name[0] != 0) {
    m_name = name;
  }
  else if (m_name.Length() > 0) {
    m_name.SetBytes("", 0);
  }
}
