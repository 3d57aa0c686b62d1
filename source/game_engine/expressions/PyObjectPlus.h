/* The root of every engine object that scripts can see. Each object has at most one shared
 * script proxy (which it holds one reference to); the script side may instead own the object,
 * or a proxy may wrap a plain guarded block. A proxy outlives its engine object when scripts
 * still hold it: every access through it then fails with the freed error. All of this runs on
 * the engine's thread with the interpreter lock held. */
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include "GuardedAllocation.h"
#include "SG_QList.h"

class PyObjectPlus;
struct ScriptAttributeDef;

/* The script object of every game type; every game type has exactly this instance size. */
struct ScriptProxy {
  PyObject_HEAD
  /* Null once the engine object is freed or the proxy detached. */
  PyObjectPlus *ref;
  /* Memory that is not a PyObjectPlus, for plain-pointer proxies and attributes. */
  void *ptr;
  /* The script side owns ref (object-based) or ptr's guarded block. */
  bool owned;
  bool object_based;
};

/* The text every freed-data error ends with. */
#define SCRIPT_FREED_TEXT "Quorvix Game Engine data has been freed, cannot use this python variable"

class PyObjectPlus : public SG_QList
{
public:
  GUARDED_CLASS_ALLOC("PyObjectPlus")

  PyObjectPlus() = default;
  /* A copy has no proxy of its own yet. */
  PyObjectPlus(const PyObjectPlus &other) : SG_QList(other) {}
  /* Detaches the proxy (scripts that still hold it see freed data), then leaves both rings. */
  ~PyObjectPlus() override
  {
    if (m_proxy != nullptr) {
      InvalidateProxy();
    }
  }

  virtual PyTypeObject *TypeRecord();
  /* New reference to the shared proxy, made on first use. */
  virtual PyObject *SharedProxy();
  virtual PyObject *ProxyWithOwnership(bool owned);
  /* New script string, or null with an error set. */
  virtual PyObject *ReprText();
  virtual bool IsEngineDataValid() { return true; }
  /* On a fresh copy made for replication: a replica never shares the original's proxy. */
  virtual void PrepareReplica();

  static PyObject *AttachProxy(PyObjectPlus *self, PyTypeObject *type, void *ptr);
  /* self may be null: a plain-pointer proxy of ptr, which the script side owns when owned. */
  static PyObject *NewProxyWithOwnership(PyObjectPlus *self, PyTypeObject *type, void *ptr,
                                         bool owned);
  /* New reference to the object's shared proxy, None when there is no object. */
  static PyObject *SharedProxyOrNone(PyObjectPlus *object)
  {
    if (object == nullptr) {
      Py_RETURN_NONE;
    }
    return object->SharedProxy();
  }
  /* For an object leaving its scene: the proxy forgets it, it forgets the proxy. */
  void InvalidateProxy();

  /* The generic attribute getter and setter of every game type (see ScriptAttributeDef.h). The
   * getter gives a new reference, None when there is no value, null with an error set; the
   * setter 0, or 1 with an error set. */
  static PyObject *GetAttributeValue(ScriptProxy *self, const ScriptAttributeDef *def);
  static int SetAttributeValue(ScriptProxy *self, PyObject *value, const ScriptAttributeDef *def);

  static void SetDeprecationWarningsIgnored(bool ignored);
  static bool DeprecationWarningsIgnored();
  static void ForgetDeprecationNotices();
  static void ClearDeprecationNotices();

  /* The engine object of a game-type proxy, or null when it was freed (or obj is no proxy). */
  static PyObjectPlus *ProxyEngineObject(PyObject *obj);
  /* For a method of an Object's type: its engine object, or null with the freed text as the
   * error when that is gone. */
  template <typename Object> static Object *MethodEngineObject(PyObject *self, const char *freed)
  {
    Object *object = static_cast<Object *>(ProxyEngineObject(self));
    if (object == nullptr) {
      PyErr_SetString(PyExc_SystemError, freed);
    }
    return object;
  }
  /* The proxy if the object has one, without making one. */
  const ScriptProxy *CurrentProxy() const { return m_proxy; }
  /* True when type is a game type or derives from one. */
  static bool IsGameType(PyTypeObject *type);

  /* The "PyObjectPlus" type, readied on first use. */
  static PyTypeObject *ScriptType();
  static ScriptAttributeDef Attributes[];

protected:
  ScriptProxy *m_proxy = nullptr;

private:
  /* The proxy type functions, which reach the proxy pointer from the script side. */
  friend struct PyObjectPlusAccess;
};

/* Fills a zeroed static type record of a game class (the shared deallocation, text form and
 * creation functions, subclassing allowed), turns its attribute table (none when null) into
 * get/set descriptors (the table's entries are marked as read from the engine object) and
 * readies it. False with an error set when the interpreter refuses it. */
bool ScriptTypeReady(PyTypeObject *type, const char *name, PyTypeObject *base, PyMethodDef *methods,
                     ScriptAttributeDef *attributes);
/* The static type record of a game class, readied as above on first use. */
PyTypeObject *ScriptTypeOnce(PyTypeObject &type, const char *name, PyTypeObject *base,
                             PyMethodDef *methods, ScriptAttributeDef *attributes);
