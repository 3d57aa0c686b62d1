/* Proxies: making, sharing and handing over the script object of an engine object, the type
 * functions every game type shares, and deriving script classes from game types. */
#include "PyObjectPlus.h"
#include "ScriptAttributeDef.h"

#include <cstring>

namespace
{

struct DeprecationNotice {
  int shown;
  DeprecationNotice *next;
};

bool deprecation_ignored = false;
DeprecationNotice *deprecation_notices = nullptr;
int deprecation_notice_count = 0;

/* The proxy's engine object drops its hold: its last reference deallocates the proxy, which
 * then no longer reaches the object. */
void proxy_detach(PyObjectPlus *owner, ScriptProxy *proxy)
{
  (void)owner;
  // The link is cut before the reference is dropped, because Py_DECREF can run proxy_dealloc at
  // once; with ref null it finds no object and cannot delete the owner.
  proxy->ref = nullptr;
  Py_DECREF(reinterpret_cast<PyObject *>(proxy));
}

} // namespace

/* Reached from the deallocation of a proxy: the object must not touch it again. */
struct PyObjectPlusAccess {
  static void forget_proxy(PyObjectPlus *self) { self->m_proxy = nullptr; }
  static ScriptProxy *&proxy(PyObjectPlus *self) { return self->m_proxy; }
};

// Frees what the proxy owns, then the proxy itself. object_based decides which pointer counts: an
// engine object in ref goes through delete, a plain block in ptr through MEM_free_block.
static void proxy_dealloc(PyObject *self)
{
  ScriptProxy *proxy = reinterpret_cast<ScriptProxy *>(self);
  if (proxy->object_based) {
    if (proxy->ref != nullptr && proxy->owned) {
      PyObjectPlus *object = proxy->ref;
      // Both links are cut before the delete, so an InvalidateProxy call during the object's
      // destruction finds no proxy and drops no reference on one already being freed.
      PyObjectPlusAccess::forget_proxy(object);
      proxy->ref = nullptr;
      delete object;
    }
    proxy->ref = nullptr;
  }
  else {
    if (proxy->ptr != nullptr && proxy->owned) {
      MEM_free_block(proxy->ptr);
    }
    proxy->ptr = nullptr;
  }
  Py_TYPE(self)->tp_free(self);
}

static PyObject *proxy_repr(PyObject *self)
{
  // ProxyEngineObject gives null without raising, so the exception has to be set here.
  PyObjectPlus *object = PyObjectPlus::ProxyEngineObject(self);
  if (object == nullptr) {
    PyErr_SetString(PyExc_SystemError, SCRIPT_FREED_TEXT);
    return nullptr;
  }
  return object->ReprText();
}

/* A script class derived from a game type, constructed from an existing proxy of that type:
 * the new instance takes the engine object (or the owned plain block) over from the old one. */
static PyObject *proxy_new(PyTypeObject *type, PyObject *args, PyObject * /*kwds*/)
{
  PyObject *arg;
  if (!PyArg_ParseTuple(args, "O:Base PyObjectPlus", &arg)) {
    return nullptr;
  }
  PyTypeObject *base = Py_TYPE(arg);
  // A class written in script has its own tp_dealloc, so the walk skips such classes up to the
  // nearest type set up by ScriptTypeReady. A proxy that is already of a derived class is thus
  // judged by the game type underneath.
  while (base != nullptr && base->tp_dealloc != proxy_dealloc) {
    base = base->tp_base;
  }
  if (base == nullptr) {
    PyErr_SetString(PyExc_TypeError,
                    "can't subclass from a quorvix game type because the argument given is not "
                    "a game class or subclass");
    return nullptr;
  }
  if (!PyType_IsSubtype(type, base)) {
    PyErr_Format(PyExc_TypeError,
                 "can't subclass quorvix game type <%s> from <%s> because it is not a subclass",
                 base->tp_name, type->tp_name);
    return nullptr;
  }
  ScriptProxy *old = reinterpret_cast<ScriptProxy *>(arg);
  // type can be a script class whose instances need garbage collector bookkeeping, which tp_alloc
  // sets up and PyObject_New does not.
  ScriptProxy *fresh = reinterpret_cast<ScriptProxy *>(type->tp_alloc(type, 0));
  if (fresh == nullptr) {
    return nullptr;
  }
  fresh->ref = old->ref;
  fresh->ptr = old->ptr;
  fresh->owned = old->owned;
  fresh->object_based = old->object_based;
  if (old->object_based) {
    PyObjectPlus *object = old->ref;
    // The old proxy stays a live script object but reaches nothing any more, so attribute access
    // through it raises the freed-object error, apart from "invalid", which then reads True.
    old->ref = nullptr;
    old->ptr = nullptr;
    if (object != nullptr && PyObjectPlusAccess::proxy(object) == old) {
      PyObjectPlusAccess::forget_proxy(object);
      /* An owned proxy was never held by its object, so there is no hold to move. */
      if (!fresh->owned) {
        // args still refers to the old proxy, so this drop does not free it during the call. The
        // new one starts with one reference for the caller and gets a second for the object.
        Py_DECREF(arg);
        Py_INCREF(fresh);
      }
      PyObjectPlusAccess::proxy(object) = fresh;
    }
  }
  else if (old->owned) {
    // Only one proxy may free the block. A block that is not owned stays reachable from both.
    old->ptr = nullptr;
  }
  return reinterpret_cast<PyObject *>(fresh);
}

// Returns the object's shared proxy, made on first use. A new proxy has one reference, the
// object's hold, and the increment makes two, the second for the caller. type counts only at
// creation, while ref and ptr are rewritten on each call.
PyObject *PyObjectPlus::AttachProxy(PyObjectPlus *self, PyTypeObject *type, void *ptr)
{
  if (self->m_proxy == nullptr) {
    ScriptProxy *proxy = PyObject_New(ScriptProxy, type);
    if (proxy == nullptr) {
      return nullptr;
    }
    proxy->owned = false;
    proxy->object_based = true;
    self->m_proxy = proxy;
  }
  self->m_proxy->ref = self;
  self->m_proxy->ptr = ptr;
  Py_INCREF(self->m_proxy);
  return reinterpret_cast<PyObject *>(self->m_proxy);
}

PyObject *PyObjectPlus::NewProxyWithOwnership(PyObjectPlus *self, PyTypeObject *type, void *ptr,
                                              bool owned)
{
  // A plain block has no place to remember its proxy, so each call makes a new one.
  if (self == nullptr) {
    ScriptProxy *proxy = PyObject_New(ScriptProxy, type);
    if (proxy == nullptr) {
      return nullptr;
    }
    proxy->ref = nullptr;
    proxy->ptr = ptr;
    proxy->owned = owned;
    proxy->object_based = false;
    return reinterpret_cast<PyObject *>(proxy);
  }
  if (self->m_proxy != nullptr) {
    if (!owned) {
      Py_INCREF(self->m_proxy);
      return reinterpret_cast<PyObject *>(self->m_proxy);
    }
    // m_proxy is cleared so that AttachProxy builds a new proxy instead of returning the old one.
    ScriptProxy *old = self->m_proxy;
    self->m_proxy = nullptr;
    proxy_detach(self, old);
  }
  PyObject *proxy = AttachProxy(self, type, ptr);
  if (proxy != nullptr && owned) {
    self->m_proxy->owned = true;
    // AttachProxy left two references. Dropping the object's leaves one, the caller's; if the
    // object kept its hold, the count could not reach zero and the owned object would not be
    // deleted.
    Py_DECREF(proxy);
  }
  return proxy;
}

void PyObjectPlus::InvalidateProxy()
{
  if (m_proxy != nullptr) {
    ScriptProxy *proxy = m_proxy;
    m_proxy = nullptr;
    proxy_detach(this, proxy);
  }
}

PyTypeObject *PyObjectPlus::TypeRecord()
{
  return ScriptType();
}

PyObject *PyObjectPlus::SharedProxy()
{
  return AttachProxy(this, TypeRecord(), nullptr);
}

PyObject *PyObjectPlus::ProxyWithOwnership(bool owned)
{
  return NewProxyWithOwnership(this, TypeRecord(), nullptr, owned);
}

PyObject *PyObjectPlus::ReprText()
{
  PyErr_SetString(PyExc_SystemError, "Representation not overridden by object.");
  return nullptr;
}

void PyObjectPlus::PrepareReplica()
{
  // There is no Py_DECREF, because a pointer copied along with the object carries no reference of
  // its own; keeping it would let two objects claim one proxy.
  m_proxy = nullptr;
}

PyObjectPlus *PyObjectPlus::ProxyEngineObject(PyObject *obj)
{
  // The type is tested first, because the cast to ScriptProxy is valid only for game types. Null
  // then also covers plain blocks, detached proxies and objects whose engine data is gone.
  if (obj == nullptr || !IsGameType(Py_TYPE(obj))) {
    return nullptr;
  }
  ScriptProxy *proxy = reinterpret_cast<ScriptProxy *>(obj);
  if (!proxy->object_based || proxy->ref == nullptr || !proxy->ref->IsEngineDataValid()) {
    return nullptr;
  }
  return proxy->ref;
}

bool PyObjectPlus::IsGameType(PyTypeObject *type)
{
  // proxy_dealloc is the mark of a game type, and following tp_base lets script classes derived
  // from one count too. A null type gives false.
  for (; type != nullptr; type = type->tp_base) {
    if (type->tp_dealloc == proxy_dealloc) {
      return true;
    }
  }
  return false;
}

void PyObjectPlus::SetDeprecationWarningsIgnored(bool ignored)
{
  deprecation_ignored = ignored;
}

bool PyObjectPlus::DeprecationWarningsIgnored()
{
  return deprecation_ignored;
}

void PyObjectPlus::ForgetDeprecationNotices()
{
  deprecation_notice_count = 0;
  deprecation_notices = nullptr;
}

void PyObjectPlus::ClearDeprecationNotices()
{
  for (DeprecationNotice *notice = deprecation_notices; notice != nullptr;) {
    DeprecationNotice *next = notice->next;
    notice->shown = 0;
    notice->next = nullptr;
    notice = next;
  }
  deprecation_notices = nullptr;
  deprecation_notice_count = 0;
}

static PyObject *invalid_get(PyObjectPlus * /*self*/, const ScriptAttributeDef * /*def*/)
{
  /* Reached only while the engine data exists; the generic getter answers True otherwise. */
  Py_RETURN_FALSE;
}

// "invalid" must stay the first entry, because GetAttributeValue recognises it by the address of
// Attributes[0].
ScriptAttributeDef PyObjectPlus::Attributes[] = {
    SCRIPT_ATTRIBUTE_FUNCTION("invalid", SCRIPT_ATTR_RO, invalid_get, nullptr),
    SCRIPT_ATTRIBUTE_NULL,
};

PyTypeObject *PyObjectPlus::ScriptType()
{
  static PyTypeObject type;
  return ScriptTypeOnce(type, "PyObjectPlus", nullptr, nullptr, Attributes);
}

static PyObject *attribute_get(PyObject *self, void *closure)
{
  return PyObjectPlus::GetAttributeValue(reinterpret_cast<ScriptProxy *>(self),
                                         static_cast<const ScriptAttributeDef *>(closure));
}

static int attribute_set(PyObject *self, PyObject *value, void *closure)
{
  // Python calls a setter with a null value for a del statement.
  if (value == nullptr) {
    PyErr_SetString(PyExc_AttributeError, "can't delete attribute");
    return -1;
  }
  return PyObjectPlus::SetAttributeValue(reinterpret_cast<ScriptProxy *>(self), value,
                                         static_cast<const ScriptAttributeDef *>(closure)) ?
             -1 :
             0;
}

PyTypeObject *ScriptTypeOnce(PyTypeObject &type, const char *name, PyTypeObject *base,
                             PyMethodDef *methods, ScriptAttributeDef *attributes)
{
  // A static type record starts zeroed, so a null tp_name means that ScriptTypeReady has not run
  // on it yet.
  if (type.tp_name == nullptr) {
    ScriptTypeReady(&type, name, base, methods, attributes);
  }
  return &type;
}

bool ScriptTypeReady(PyTypeObject *type, const char *name, PyTypeObject *base, PyMethodDef *methods,
                     ScriptAttributeDef *attributes)
{
  type->ob_base.ob_base.ob_refcnt = 1;
  type->tp_name = name;
  type->tp_basicsize = sizeof(ScriptProxy);
  type->tp_dealloc = proxy_dealloc;
  type->tp_repr = proxy_repr;
  type->tp_flags = Py_TPFLAGS_DEFAULT | Py_TPFLAGS_BASETYPE;
  type->tp_methods = methods;
  type->tp_base = base;
  type->tp_new = proxy_new;
  int count = 0;
  while (attributes != nullptr && attributes[count].name != nullptr) {
    count++;
  }
  if (count > 0) {
    /* Lives as long as the type: from the interpreter's allocator, never freed. */
    PyGetSetDef *getset = static_cast<PyGetSetDef *>(PyMem_Calloc(count + 1, sizeof(PyGetSetDef)));
    if (getset == nullptr) {
      PyErr_NoMemory();
      return false;
    }
    for (int i = 0; i < count; i++) {
      attributes[i].use_plain_pointer = false;
      getset[i].name = attributes[i].name;
      getset[i].get = attribute_get;
      // With no setter, Python itself refuses the assignment with an AttributeError.
      getset[i].set = attributes[i].access == SCRIPT_ATTR_RO ? nullptr : attribute_set;
      // The closure points into the caller's table, so that table must live as long as the type.
      getset[i].closure = &attributes[i];
    }
    type->tp_getset = getset;
  }
  return PyType_Ready(type) == 0;
}
