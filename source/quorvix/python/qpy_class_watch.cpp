/* The debug check on registered classes released while the program quits.
 *
 * A released class should be held by nothing but the registration that lets go of it. During a
 * session that is what the reference count tells. At quit it tells nothing: the modules that
 * define the classes, the class's own method order and descriptors, and the property functions
 * bound to it all still hold it, so every class would count as a zombie. Instead, each class
 * released at quit is watched through a weak reference; finalising the interpreter tears the
 * modules down and collects what they held, and a class whose reference has not died by then is
 * held by something that outlived the interpreter: that one is reported. */

#include "qpy_intern.h"

#include "MEM_guardedalloc.h"
#include "QVI_string.h"

#include <cstdio>

namespace
{

struct ClassWatch {
  ClassWatch *next;
  PyObject *ref; /* weak reference to the class; never touched after finalisation */
  char *text;    /* the class's repr, guarded */
  bool freed;
};

ClassWatch *watches = nullptr;
bool watching = false;

PyObject *class_freed(PyObject *, PyObject *ref)
{
  for (ClassWatch *w = watches; w; w = w->next) {
    if (w->ref == ref) {
      w->freed = true;
    }
  }
  Py_RETURN_NONE;
}

PyMethodDef class_freed_def = {"_class_freed", class_freed, METH_O, nullptr};

} // namespace

void qpy_class_watch_begin(void)
{
  watching = true;
}

bool qpy_class_watching(void)
{
  return watching;
}

void qpy_class_watch_add(PyObject *cls)
{
  PyObject *callback = PyCFunction_New(&class_freed_def, nullptr);
  PyObject *ref = callback ? PyWeakref_NewRef(cls, callback) : nullptr;
  Py_XDECREF(callback);
  PyObject *repr = ref ? PyObject_Repr(cls) : nullptr;
  const char *text = repr ? PyUnicode_AsUTF8(repr) : nullptr;
  if (!text) {
    /* Not watched: say so at once rather than pass it as collected. */
    PyErr_Clear();
    Py_XDECREF(ref);
    Py_XDECREF(repr);
    qpy_debug_print_object("zombie class - ref should be 1", cls);
    return;
  }
  ClassWatch *w = MEM_calloc_struct<ClassWatch>("qpy class watch");
  w->ref = ref;
  w->text = QVI_str_dup(text);
  w->next = watches;
  watches = w;
  Py_DECREF(repr);
}

void qpy_class_watch_report(void)
{
  while (ClassWatch *w = watches) {
    watches = w->next;
    if (!w->freed) {
      std::fprintf(stderr, "<zombie class - ref should be 1> : %s outlived the interpreter\n",
                   w->text);
    }
    /* The weak reference belongs to the finalised interpreter: it is left as it is. */
    MEM_free_block(w->text);
    MEM_free_block(w);
  }
  watching = false;
}
