/* For tests of the script modules in a plain interpreter: runs code in a fresh namespace and
 * gives str(result), or "error: <type>: <text>" when it raised. */
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <gtest/gtest.h>

#include <string>

#if defined(QV_WITH_SANITIZER) && !defined(QPY_TEST_PROGRAM_SUPPRESSIONS)
/* (QPY_TEST_PROGRAM_SUPPRESSIONS: the scripting layer linked in brings its own.) */
/* The interpreter keeps a few blocks of its own past its finalisation; the GL driver's are the
 * test context's. Our own blocks are still counted by the guarded allocator. */
extern "C" const char *__lsan_default_suppressions()
{
  return "leak:libpython3.11.so\nleak:swrast_dri.so\n";
}
#endif

/* Runs code in the namespace ns and gives str(result), or "error: <type>: <text>" when it
 * raised; ns is emptied after. */
inline std::string qpy_test_run_in(const std::string &code, PyObject *ns)
{
  std::string text;
  PyObject *done = PyRun_String(code.c_str(), Py_file_input, ns, ns);
  if (!done) {
    PyObject *type, *value, *traceback;
    PyErr_Fetch(&type, &value, &traceback);
    PyObject *s = value ? PyObject_Str(value) : nullptr;
    text = std::string("error: ") + (type ? reinterpret_cast<PyTypeObject *>(type)->tp_name : "") +
           ": " + (s && PyUnicode_Check(s) ? PyUnicode_AsUTF8(s) : "");
    Py_XDECREF(s);
    Py_XDECREF(type);
    Py_XDECREF(value);
    Py_XDECREF(traceback);
  } else {
    Py_DECREF(done);
    PyObject *result = PyDict_GetItemString(ns, "result");
    PyObject *s = result ? PyObject_Str(result) : nullptr;
    text = s ? PyUnicode_AsUTF8(s) : "";
    Py_XDECREF(s);
  }
  PyDict_Clear(ns);
  return text;
}

/* extra, when given, is bound to extra_name first. */
inline std::string qpy_test_eval(const std::string &code, PyObject *extra = nullptr,
                                 const char *extra_name = nullptr)
{
  PyObject *ns = PyDict_New();
  PyDict_SetItemString(ns, "__builtins__", PyEval_GetBuiltins());
  if (extra) {
    PyDict_SetItemString(ns, extra_name, extra);
  }
  std::string text = qpy_test_run_in(code, ns);
  Py_DECREF(ns);
  return text;
}

/* One script and the text it must give. */
struct QpyScriptCase {
  const char *code;
  const char *expected;
};

/* Checks every case through eval (code prefixed as the caller's module needs). */
template <typename Eval> void qpy_test_cases(const QpyScriptCase *cases, size_t n, Eval eval)
{
  for (size_t i = 0; i < n; i++) {
    EXPECT_EQ(eval(cases[i].code), cases[i].expected) << cases[i].code;
  }
}
