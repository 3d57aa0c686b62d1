/* Modules kept in a document as text blocks: the built-in __import__ and reload fall back to the
 * texts of the import database when the interpreter's own mechanism finds nothing. */
#include "QPY_api.h"
#include "qpy_intern.h"

#include "QKE_global.h"
#include "QKE_main.h"

#include "text_types.h"

#include <cstdio>
#include <cstring>

// Puts two functions of its own into the builtins, one for import and one for reload, which ask
// the interpreter first and search the document's texts only after a failure. A text whose name
// matches is compiled if needed, run as a module and returned; otherwise the first error comes
// back. The lookups read a shared document pointer, so qpy_import_main_set has to run before
// scripts import. qpy_builtins_replace installs the functions and qpy_import_release puts the
// saved import back.
static Main *qpy_import_main = nullptr;
// An owned reference, used to restore the builtins on release; qpy_import_meth itself reaches the
// standard import through the C API.
static PyObject *qpy_builtin_import = nullptr; /* the interpreter's own, kept for the fall-back */

void qpy_import_main_set(Main *main)
{
  qpy_import_main = main;
}

static void qpy_text_compile_error_clear(Text *text)
{
  qpy_error_print();
  PyErr_Clear();
  // A traceback kept in sys keeps its frames and their variables alive, so the entry is
  // overwritten.
  PySys_SetObject("last_traceback", Py_None);
  // Null marks the text as not compiled, so the next import tries again.
  text->compiled = nullptr;
}

PyObject *qpy_text_block_import(Text *text)
{
  // Code compiled earlier is reused here; only a reload forces a new compile.
  if (!text->compiled && !qpy_text_compile(text)) {
    qpy_text_compile_error_clear(text);
    return nullptr;
  }
  const char *name = text->id.name + 2;
  const size_t len = std::strlen(name);
  char module_name[24];
  // Drops the last three characters, the ".py": "tools.py" has length 8, so 5 are copied and the
  // module is "tools". A name of three characters or fewer gives an empty module name.
  std::memcpy(module_name, name, len > 3 ? len - 3 : 0);
  module_name[len > 3 ? len - 3 : 0] = '\0';
  // The full text name becomes the module's __file__, which is what a later reload uses to find
  // the text again. The module also enters sys.modules, so the next import of it succeeds without
  // the fall-back.
  return PyImport_ExecCodeModuleEx(module_name, static_cast<PyObject *>(text->compiled), name);
}

static Text *qpy_import_text_find(const char *name)
{
  // The match is exact and case-sensitive, extension included, and skips the first two characters
  // of id.name. The result still belongs to the document.
  for (Text *text = static_cast<Text *>(qpy_import_main->texts.first); text;
       text = static_cast<Text *>(text->id.next)) {
    if (std::strcmp(text->id.name + 2, name) == 0) {
      return text;
    }
  }
  return nullptr;
}

static bool qpy_import_main_check(void)
{
  if (!qpy_import_main) {
    std::printf(
        "ERROR: qpy_import_main_set() was not called before running python. this is a bug.\n");
    return false;
  }
  return true;
}

static PyObject *qpy_text_module_import(const char *name, int *found)
{
  *found = 0;
  // With at most 18 characters, ".py" and the terminator make 22 bytes, which fit the 24 of
  // text_name. Longer names count as not found.
  if (!qpy_import_main_check() || std::strlen(name) > 18) {
    return nullptr;
  }
  char text_name[24];
  std::snprintf(text_name, sizeof(text_name), "%s.py", name);
  Text *text = qpy_import_text_find(text_name);
  if (!text) {
    return nullptr;
  }
  /* Code stored in a document runs only when automatic scripts are allowed. */
  if (!(QKE_globals.flags & QKE_GFLAG_SCRIPT_AUTOEXEC)) {
    // found is still 0 here, so the script sees the interpreter's first error and this message
    // tells why the text was passed over.
    std::printf("scripts disabled for \"%s\", skipping '%s'\n", qpy_import_main->name, text_name);
    return nullptr;
  }
  *found = 1;
  return qpy_text_block_import(text);
}

static PyObject *qpy_text_module_reload(PyObject *module, int *found)
{
  *found = 0;
  if (!qpy_import_main_check()) {
    return nullptr;
  }
  // The file name is a new reference, while the module name points into the module and needs no
  // release.
  PyObject *file_object = PyModule_Check(module) ? PyModule_GetFilenameObject(module) : nullptr;
  const char *name = PyModule_Check(module) ? PyModule_GetName(module) : nullptr;
  const char *file = file_object ? PyUnicode_AsUTF8(file_object) : nullptr;
  // A module without __file__, such as a built-in one, raises an error here; the caller already
  // holds the one worth reporting.
  PyErr_Clear();
  if (!file || !name) {
    Py_XDECREF(file_object);
    return nullptr;
  }
  Text *text = qpy_import_text_find(file);
  // file points into this object, so it can be released only after the lookup.
  Py_DECREF(file_object);
  if (!text || !(QKE_globals.flags & QKE_GFLAG_SCRIPT_AUTOEXEC)) {
    return nullptr;
  }
  *found = 1;
  // Dropping the old code object makes edits to the text take effect; otherwise the reload would
  // run the earlier code.
  if (text->compiled) {
    Py_DECREF(static_cast<PyObject *>(text->compiled));
    text->compiled = nullptr;
  }
  if (!qpy_text_compile(text)) {
    qpy_text_compile_error_clear(text);
    return nullptr;
  }
  // Runs under the module's present name, so an entry in sys.modules is filled again rather than
  // replaced by a new object.
  return PyImport_ExecCodeModuleEx(name, static_cast<PyObject *>(text->compiled),
                                   text->id.name + 2);
}

/* The three-way rule of both fall-backs: a text module wins over the first error; a text that
 * was found but failed keeps its own error; no text restores the first error. */
static PyObject *qpy_fallback(PyObject *result, PyObject *arg, const char *name, bool reload)
{
  if (result) {
    return result;
  }
  PyObject *type, *value, *traceback;
  // Takes ownership of the pending error and clears it, so the text's code does not start with an
  // exception set. Each path below must release or restore all three references.
  PyErr_Fetch(&type, &value, &traceback);
  int found = 0;
  PyObject *module =
      reload ? qpy_text_module_reload(arg, &found) : qpy_text_module_import(name, &found);
  if (module) {
    Py_XDECREF(type);
    Py_XDECREF(value);
    Py_XDECREF(traceback);
    return module;
  }
  if (found) {
    Py_XDECREF(type);
    Py_XDECREF(value);
    Py_XDECREF(traceback);
    /* A compile error was printed and cleared: the caller still gets an exception. */
    if (!PyErr_Occurred()) {
      // On reload name is null, so the name for the message is read from the module itself.
      PyObject *module_name = reload ? PyObject_GetAttrString(arg, "__name__") : nullptr;
      PyErr_Clear();
      PyErr_Format(PyExc_ImportError, "text block \"%s.py\" could not be compiled",
                   module_name && PyUnicode_Check(module_name) ? PyUnicode_AsUTF8(module_name)
                                                               : name);
      Py_XDECREF(module_name);
    }
    return nullptr;
  }
  PyErr_Restore(type, value, traceback);
  return nullptr;
}

static PyObject *qpy_import_meth(PyObject *, PyObject *args, PyObject *kw)
{
  static const char *keywords[] = {"name", "globals", "locals", "fromlist", "level", nullptr};
  PyObject *name_object = nullptr;
  PyObject *globals = nullptr, *locals = nullptr, *fromlist = nullptr;
  int level = 0;
  if (!PyArg_ParseTupleAndKeywords(args, kw, "U|OOOi:qpy_import_meth",
                                   const_cast<char **>(keywords), &name_object, &globals, &locals,
                                   &fromlist, &level)) {
    return nullptr;
  }
  /* The caller's level goes on: relative imports inside packages keep working. */
  PyObject *result =
      PyImport_ImportModuleLevelObject(name_object, globals, locals, fromlist, level);
  // Texts have no package, so a failed relative import (level above 0) keeps its error and skips
  // them.
  if (result || level != 0) {
    return result;
  }
  return qpy_fallback(result, nullptr, PyUnicode_AsUTF8(name_object), false);
}

static PyObject *qpy_reload_meth(PyObject *, PyObject *module)
{
  // The standard reload runs first, as the argument; if it rejects something that is not a module,
  // the fall-back finds no text and gives that error back.
  return qpy_fallback(PyImport_ReloadModule(module), module, nullptr, true);
}

// Python keeps a pointer to this definition in the function object, so it has to be static.
// METH_KEYWORDS makes the interpreter pass the third argument despite the cast.
static PyMethodDef qpy_import_def = {
    "qpy_import_meth",
    reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)(void)>(qpy_import_meth)),
    METH_VARARGS | METH_KEYWORDS, "quorvixs import"};
static PyMethodDef qpy_reload_def = {"qpy_reload_meth", qpy_reload_meth, METH_O, "quorvixs reload"};

int qpy_builtins_replace(void)
{
  PyObject *builtins = PyEval_GetBuiltins(); /* borrowed */
  if (!builtins) {
    builtins = PyImport_ImportModule("builtins");
    if (!builtins) {
      return -1;
    }
    builtins = PyModule_GetDict(builtins);
  }
  // Must be read before the entry is overwritten, and the lookup only borrows it, hence the extra
  // reference. A second call without a release between would save the replacement instead.
  qpy_builtin_import = PyDict_GetItemString(builtins, "__import__");
  Py_XINCREF(qpy_builtin_import);
  PyObject *import = PyCFunction_New(&qpy_import_def, nullptr);
  PyObject *reload = PyCFunction_New(&qpy_reload_def, nullptr);
  PyDict_SetItemString(builtins, "__import__", import);
  PyDict_SetItemString(builtins, "reload", reload);
  // The dictionary holds its own references, so the local ones are given up.
  Py_DECREF(import);
  Py_DECREF(reload);
  return 0;
}

void qpy_import_release(void)
{
  /* The interpreter's own import goes back before finalising, which still imports. */
  PyObject *builtins = PyEval_GetBuiltins();
  if (builtins && qpy_builtin_import) {
    PyDict_SetItemString(builtins, "__import__", qpy_builtin_import);
  }
  Py_CLEAR(qpy_builtin_import);
  // Lookups after this point stop at the check for a null document.
  qpy_import_main = nullptr;
}
