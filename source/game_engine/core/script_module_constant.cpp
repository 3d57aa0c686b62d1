/*
 * Puts constants into a script module's dictionary and reports on stderr what could not be added
 * or made. The reason comes from the pending Python error, which is cleared by the report.
 */
#include "DV_ScriptModuleConstant.h"

#include <cstdio>
#include <string>

/* The pending error's text (cleared), or "unknown reason". */
static std::string take_error_text()
{
  std::string text = "unknown reason";
  PyObject *type, *value, *traceback;
  PyErr_Fetch(&type, &value, &traceback);
  if (value != nullptr) {
    if (PyObject *str = PyObject_Str(value)) {
      if (const char *utf8 = PyUnicode_AsUTF8(str)) {
        // The UTF-8 buffer belongs to str, so it is copied before str is released.
        text = utf8;
      }
      Py_DECREF(str);
    }
  }
  Py_XDECREF(type);
  Py_XDECREF(value);
  Py_XDECREF(traceback);
  PyErr_Clear();
  return text;
}

// Uses up the caller's reference to value, on failure too, so a newly created object can be passed
// straight in. If that creation failed, value is null and its error becomes the reason.
bool DV_AddModuleConstant(PyObject *dict, const char *module_name, const char *name,
                          PyObject *value)
{
  const bool added = value != nullptr && dict != nullptr && PyDict_Check(dict) &&
                     PyDict_SetItemString(dict, name, value) == 0;
  Py_XDECREF(value);
  if (!added) {
    const std::string reason = PyErr_Occurred()                     ? take_error_text() :
                               dict == nullptr || !PyDict_Check(dict) ? "not a module dictionary" :
                                                                        "unknown reason";
    std::fprintf(stderr, "%s: the constant %s is left out: %s\n", module_name, name,
                 reason.c_str());
  }
  return added;
}

void DV_ReportModuleNotMade(const char *module_name)
{
  const std::string reason = PyErr_Occurred() ? take_error_text() : "unknown reason";
  std::fprintf(stderr, "%s: the script module could not be made: %s\n", module_name,
               reason.c_str());
}
