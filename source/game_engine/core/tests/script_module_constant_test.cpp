/* A constant of an engine script module that cannot be added is reported and skipped: the
 * editor shares the interpreter, so it must go on. */
#include "DV_ScriptModuleConstant.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

TEST(ScriptModuleConstant, OneThatCannotBeAddedIsReportedAndSkipped)
{
  PyObject *dict = PyDict_New();
  PyObject *not_a_dict = PyList_New(0);
  const struct {
    const char *name;
    PyObject *target;
    PyObject *value;
    bool added;
    const char *reported;
  } rows[] = {
      {"added", dict, PyLong_FromLong(97), true, ""},
      {"no dictionary", not_a_dict, PyLong_FromLong(98), false,
       "GameKeys: the constant AKEY is left out: not a module dictionary\n"},
      {"no value", dict, nullptr, false,
       "GameKeys: the constant AKEY is left out: unknown reason\n"},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    testing::internal::CaptureStderr();
    EXPECT_EQ(DV_AddModuleConstant(row.target, "GameKeys", "AKEY", row.value), row.added);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), row.reported);
    EXPECT_EQ(PyErr_Occurred(), nullptr);
  }
  EXPECT_EQ(PyLong_AsLong(PyDict_GetItemString(dict, "AKEY")), 97);
  /* a value that failed to be made leaves its error: it is reported with it */
  PyErr_SetString(PyExc_MemoryError, "out of memory");
  testing::internal::CaptureStderr();
  EXPECT_FALSE(DV_AddModuleConstant(dict, "Rasterizer", "error", nullptr));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Rasterizer: the constant error is left out: out of memory\n");
  EXPECT_EQ(PyErr_Occurred(), nullptr);
  Py_DECREF(not_a_dict);
  Py_DECREF(dict);
}

}  // namespace
