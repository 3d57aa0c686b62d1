/* The reference-counted base of everything the game logic computes with or names: plain values,
 * lists, and (later) game objects, bricks and scenes. A value carries a word of flags and an
 * ordered map of named properties, each itself a value held with one reference. Counts are not
 * atomic: values belong to the engine's thread. */
#pragma once

#include "PyObjectPlus.h"
#include "TextString.h"

#include <cstdint>
#include <vector>

/* Operator codes of Calc and CalcFinal; OperatorText gives their texts. */
enum VALUE_OPERATOR {
  VALUE_MOD_OPERATOR = 0,
  VALUE_ADD_OPERATOR = 1,
  VALUE_SUB_OPERATOR = 2,
  VALUE_MUL_OPERATOR = 3,
  VALUE_DIV_OPERATOR = 4,
  VALUE_NEG_OPERATOR = 5,
  VALUE_POS_OPERATOR = 6,
  VALUE_AND_OPERATOR = 7,
  VALUE_OR_OPERATOR = 8,
  VALUE_EQL_OPERATOR = 9,
  VALUE_NEQ_OPERATOR = 10,
  VALUE_GRE_OPERATOR = 11,
  VALUE_LES_OPERATOR = 12,
  VALUE_GEQ_OPERATOR = 13,
  VALUE_LEQ_OPERATOR = 14,
  VALUE_NOT_OPERATOR = 15,
};

/* The left operand's kind, as Calc hands it to the right operand's CalcFinal. */
enum VALUE_DATA_TYPE {
  VALUE_INT_TYPE = 1,
  VALUE_FLOAT_TYPE = 2,
  VALUE_STRING_TYPE = 3,
  VALUE_BOOL_TYPE = 4,
  VALUE_ERROR_TYPE = 5,
  VALUE_EMPTY_TYPE = 6,
};

struct CValuePropertyMap;
class CValue;

/* Where a name was last found, for callers that look the same name up every frame. It holds
 * while the owner's properties are unchanged: every change stamps the owner anew. */
struct CValuePropertyCache {
  const CValue *owner = nullptr;
  uint64_t stamp = 0;
  CValue *value = nullptr;
};

class CValue : public PyObjectPlus
{
public:
  GUARDED_CLASS_ALLOC("CValue")

  CValue();
  /* Releases every property first. */
  ~CValue() override;

  PyTypeObject *TypeRecord() override;
  PyObject *ReprText() override;
  /* On a bitwise copy (MakeReplica): one reference, no proxy, its own map of property
   * replicas; a property without a replica (an error) is left out. */
  void PrepareReplica() override;

  /* A new script object, or null when the kind has none (scripts then get the proxy). */
  virtual PyObject *ToScriptValue() { return nullptr; }
  /* A new value with one reference from a script float, integer (bools too), string or value
   * proxy; null with a TypeError "<prefix>could convert python value to a game engine
   * property" otherwise, or a SystemError when the proxy's value was freed. */
  static CValue *FromScriptValue(PyObject *obj, const char *prefix);
  /* New script list of the property names in map order. */
  PyObject *PropertyNamesAsScriptList();

  /* Value arithmetic: the left operand's Calc either answers or hands the work to the right
   * operand's CalcFinal with its own kind. Both give a new value with one reference. */
  virtual CValue *Calc(VALUE_OPERATOR op, CValue *val) = 0;
  virtual CValue *CalcFinal(VALUE_DATA_TYPE dtype, VALUE_OPERATOR op, CValue *val) = 0;

  /* Stores value under name (adding a reference, releasing an old one); null does nothing. A
   * shared result is stored as a copy of its own, so the property can change. */
  void StoreProperty(const char *name, CValue *value);
  void StoreProperty(const TextString &name, CValue *value);
  /* Borrowed; null past the end. */
  CValue *PropertyAt(int index);
  /* Borrowed; null when absent. */
  CValue *FindProperty(const TextString &name);
  CValue *FindProperty(const char *name);
  /* As FindProperty(name), skipping the name compare when cache still holds; the caller resets
   * cache when it changes name. */
  CValue *FindProperty(const TextString &name, CValuePropertyCache &cache);
  bool DeleteProperty(const char *name);
  std::vector<TextString> PropertyNames();
  void DropAllProperties();
  void MarkPropertiesModified(bool modified);
  bool AnyPropertyModified();
  int PropertyCount();
  /* The property at a dotted path (a.b.c) with a reference added, else a new error value
   * "<path> not found"; never null. */
  virtual CValue *LookupIdentifier(const TextString &path);
  /* Told the operator of the node a constant stands under; no kind uses it. */
  virtual void OperatorHook(VALUE_OPERATOR /*op*/) {}

  /* The text stays valid until the value's next AsText or its end. */
  virtual const TextString &AsText() = 0;
  virtual double AsNumber() = 0;
  /* Three doubles: zeros here, a position for game objects. */
  virtual double *VectorValue(bool transformed);
  virtual const TextString &ValueName() = 0;
  virtual void SetValueName(const char *name) = 0;
  /* Takes over the other value's content. */
  virtual void AssignFrom(CValue * /*other*/) {}
  /* A new copy with one reference, or null when the kind has none. */
  virtual CValue *MakeReplica() = 0;

  virtual void MarkModified(bool modified) { SetFlag(VALUE_FLAG_MODIFIED, modified); }
  virtual void SetRecalculate(bool recalculate) { SetFlag(VALUE_FLAG_RECALCULATE, recalculate); }
  virtual bool IsMarkedModified() { return HasFlag(VALUE_FLAG_MODIFIED); }
  virtual bool NeedsRecalculation() { return HasFlag(VALUE_FLAG_MODIFIED | VALUE_FLAG_RECALCULATE); }
  virtual bool IsSelected() { return HasFlag(VALUE_FLAG_SELECTED); }
  virtual bool IsResident() { return HasFlag(VALUE_FLAG_RESIDENT); }
  virtual void SetCustomFlag1(bool on) { SetFlag(VALUE_FLAG_CUSTOM1, on); }
  virtual bool IsCustomFlag1() { return HasFlag(VALUE_FLAG_CUSTOM1); }
  virtual void SetCustomFlag2(bool on) { SetFlag(VALUE_FLAG_CUSTOM2, on); }
  virtual bool IsCustomFlag2() { return HasFlag(VALUE_FLAG_CUSTOM2); }
  /* Drops one reference without deleting (for values living in a fixed place). */
  virtual void Disown();

  void SetReleaseRequested(bool requested) { SetFlag(VALUE_FLAG_RELEASE_REQUESTED, requested); }
  bool IsReleaseRequested() const { return HasFlag(VALUE_FLAG_RELEASE_REQUESTED); }
  bool IsError() const { return HasFlag(VALUE_FLAG_ERROR); }
  bool IsDisowned() const { return HasFlag(VALUE_FLAG_DISOWNED); }
  /* One of the operators' shared results (CBoolValue::Result), which must not change. */
  bool IsShared() const { return HasFlag(VALUE_FLAG_SHARED); }

  CValue *AddReference()
  {
    m_refcount++;
    return this;
  }
  /* Deletes the value when the count falls to 0 or below; the count left. */
  int ReleaseReference();
  int ReferenceCount() const { return m_refcount; }

  /* The stored value's text, or an empty text. */
  const TextString &PropertyText(const TextString &name);
  /* The stored value's number, or deflt. */
  float PropertyNumber(const TextString &name, float deflt);
  static TextString OperatorText(VALUE_OPERATOR op);

  static PyTypeObject *ScriptType();
  static ScriptAttributeDef Attributes[];

protected:
  enum : unsigned short {
    VALUE_FLAG_MODIFIED = 1 << 0,
    VALUE_FLAG_SELECTED = 1 << 1,
    VALUE_FLAG_RECALCULATE = 1 << 2,
    VALUE_FLAG_RELEASE_REQUESTED = 1 << 3,
    VALUE_FLAG_ERROR = 1 << 4,
    VALUE_FLAG_DISOWNED = 1 << 5,
    VALUE_FLAG_RESIDENT = 1 << 8,
    VALUE_FLAG_CUSTOM1 = 1 << 9,
    VALUE_FLAG_CUSTOM2 = 1 << 10,
    VALUE_FLAG_SHARED = 1 << 11,
  };
  void MarkShared() { SetFlag(VALUE_FLAG_SHARED, true); }
  /* The bitwise copy of MakeReplica: PrepareReplica must follow. */
  CValue(const CValue &other);
  void SetFlag(unsigned short flag, bool on)
  {
    m_flags = on ? (m_flags | flag) : (m_flags & ~flag);
  }
  bool HasFlag(unsigned short flags) const { return (m_flags & flags) != 0; }

private:
  CValuePropertyMap *m_properties = nullptr;
  /* Renewed on every change of m_properties; beside it, as cached lookups read nothing else. */
  uint64_t m_property_stamp = 0;
  unsigned short m_flags;
  int m_refcount = 1;
};
