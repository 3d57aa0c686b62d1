/* The script types run inside the embedded interpreter, started once for all tests with the
 * math module that vector and matrix attributes give. */
#include "mathutils.h"
#include "qpy_script_eval.h"
#include "script_eval.h"

#include <gtest/gtest.h>

namespace
{

struct InterpreterEnvironment : testing::Environment {
  void SetUp() override
  {
    Py_InitializeEx(0);
    PyObject *mod = mathutils_module_init();
    ASSERT_NE(mod, nullptr);
    Py_DECREF(mod);
  }
  void TearDown() override { Py_FinalizeEx(); }
};
testing::Environment *const interpreter_env =
    testing::AddGlobalTestEnvironment(new InterpreterEnvironment);

} // namespace

std::string script_eval(const std::string &code, PyObject *obj, const char *name)
{
  return qpy_test_eval(code, obj, name);
}

std::string script_repr(PyObject *obj)
{
  PyObject *repr = obj ? PyObject_Repr(obj) : nullptr;
  std::string out = repr ? PyUnicode_AsUTF8(repr) : "<null>";
  Py_XDECREF(repr);
  return out;
}
