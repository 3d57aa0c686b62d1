/* Runs script code in the tests' interpreter (see interpreter_environment.cpp): str(result), or
 * "error: <type>: <text>" when it raised. obj, when given, is bound to name first. */
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <string>

std::string script_eval(const std::string &code, PyObject *obj = nullptr, const char *name = nullptr);
/* repr(obj), or "<null>". */
std::string script_repr(PyObject *obj);
