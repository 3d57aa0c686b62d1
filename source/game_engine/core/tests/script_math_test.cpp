/* Engine math to script math and back, in the embedded interpreter. */
#include "DV_ScriptMath.h"
#include "IntValue.h"

#include "script_eval.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

/* The raised exception as "<type>: <text>", cleared; "" when none. */
std::string take_error()
{
  // The empty string stands for no exception, so rows that expect success can compare against ""
  // and rows that expect failure against the full text.
  if (!PyErr_Occurred()) {
    return "";
  }
  PyObject *type, *value, *trace;
  // Fetching clears the interpreter's error state, so one row's exception can't leak into the
  // next. It also hands over the three references, which is why each is released below. The value
  // and the trace may be null, hence Py_XDECREF.
  PyErr_Fetch(&type, &value, &trace);
  PyObject *text = value ? PyObject_Str(value) : nullptr;
  // The text is copied into the std::string before its object is released, because
  // PyUnicode_AsUTF8 returns a pointer into that object.
  std::string out = std::string(reinterpret_cast<PyTypeObject *>(type)->tp_name) + ": " +
                    (text ? PyUnicode_AsUTF8(text) : "");
  Py_XDECREF(text);
  Py_XDECREF(type);
  Py_XDECREF(value);
  Py_XDECREF(trace);
  return out;
}

// Evaluates one expression, not statements, in a fresh dictionary with the builtins and mathutils.
// The caller owns the returned reference; null means the expression raised and the exception is
// still set.
PyObject *run(const char *expression)
{
  PyObject *globals = PyDict_New();
  PyDict_SetItemString(globals, "__builtins__", PyEval_GetBuiltins());
  PyObject *mathutils = PyImport_ImportModule("mathutils");
  PyDict_SetItemString(globals, "mathutils", mathutils);
  // PyDict_SetItemString takes its own reference, so the one from the import is released here. The
  // builtins above are borrowed and need no release.
  Py_XDECREF(mathutils);
  PyObject *result = PyRun_String(expression, Py_eval_input, globals, globals);
  Py_DECREF(globals);
  return result;
}

TEST(ScriptMath, Vector3Reader)
{
  struct Row {
    const char *name;
    const char *value;
    bool ok;
    const char *error;
  };
  const Row rows[] = {
      {"list of 3", "[1, 2, 3]", true, ""},
      {"tuple of 3", "(1, 2, 3)", true, ""},
      {"list of 4", "[1, 2, 3, 4]", false,
       "AttributeError: error setting vector, 4 args, should be 3"},
      {"euler", "mathutils.Euler((1, 2, 3))", true, ""},
      {"quaternion", "mathutils.Quaternion((1, 2, 3, 4))", false,
       "AttributeError: error setting vector, 4 args, should be 3"},
      {"vector of 2", "mathutils.Vector((1, 2))", false,
       "AttributeError: error setting vector, 2 args, should be 3"},
      {"no sequence", "5", false,
       "AttributeError: not a sequence type, expected a sequence of numbers size 3"},
      {"a text item", "[1, 'a', 3]", false,
       "AttributeError: one or more of the items in the sequence was not a float"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    PyObject *value = run(row.value);
    ASSERT_NE(value, nullptr);
    // -7 occurs in no row, so an entry that still holds it was not written.
    double out[3] = {-7, -7, -7};
    EXPECT_EQ(DV_PySequenceToVector3(value, out), row.ok);
    // Reading the error also clears it, which the next row's run() depends on.
    EXPECT_EQ(take_error(), row.error);
    if (row.ok) {
      EXPECT_EQ(out[0], 1.0);
      EXPECT_EQ(out[2], 3.0);
    }
    else {
      EXPECT_EQ(out[0], -7.0); /* written only on success */
    }
    Py_DECREF(value);
  }
}

TEST(ScriptMath, EngineObjectIsNoSequence)
{
  CIntValue *value = new CIntValue(3);
  PyObject *proxy = value->SharedProxy();
  double out[3];
  EXPECT_FALSE(DV_PySequenceToVector3(proxy, out));
  // The message differs from the one for a plain number, so engine objects are refused by a check
  // of their own.
  EXPECT_EQ(take_error(), "AttributeError: expected a sequence type");
  Py_DECREF(proxy);
  value->ReleaseReference();
}

TEST(ScriptMath, MatrixReadersTakeItemsAsColumns)
{
  // A quarter turn about x, whose transpose has the opposite signs: reading the items as rows
  // would give m[2][1] = -1 and m[1][2] = 1.
  PyObject *value = run("[[1, 0, 0], [0, 0, 1], [0, -1, 0]]");
  MT_Mat3 m;
  ASSERT_TRUE(DV_ScriptToMatrix3(value, m));
  /* column 1 is (0, 0, 1), column 2 (0, -1, 0) */
  EXPECT_EQ(m[2][1], 1.0);
  EXPECT_EQ(m[1][2], -1.0);
  EXPECT_EQ(m[1][1], 0.0);
  Py_DECREF(value);

  struct Row {
    const char *name;
    const char *value;
    bool four;
  };
  const Row bad[] = {
      {"3x3: two items", "[[1, 0, 0], [0, 1, 0]]", false},
      {"3x3: short column", "[[1, 0], [0, 1, 0], [0, 0, 1]]", false},
      {"3x3: no sequence", "3", false},
      {"4x4: three items", "[[1, 0, 0, 0], [0, 1, 0, 0], [0, 0, 1, 0]]", true},
      {"4x4: a text", "[[1, 0, 0, 0], [0, 1, 0, 0], [0, 0, 1, 0], [0, 0, 'x', 1]]", true},
  };
  for (const Row &row : bad) {
    SCOPED_TRACE(row.name);
    PyObject *v = run(row.value);
    // Filled with 2 because the values that are lists start with 1: a reader that stored items
    // before finding the bad one would change m3[0][0].
    MT_Mat3 m3(2, 2, 2, 2, 2, 2, 2, 2, 2);
    MT_Mat4 m4;
    m4[0][0] = 2;
    // The conditional runs just the reader the row asks for, so a single error is raised and
    // taken.
    EXPECT_FALSE(row.four ? DV_ScriptToMatrix4(v, m4) : DV_ScriptToMatrix3(v, m3));
    EXPECT_EQ(take_error(), "TypeError: could not be converted to a matrix (sequence of sequences)");
    EXPECT_EQ(row.four ? m4[0][0] : m3[0][0], 2.0);
    Py_DECREF(v);
  }
}

TEST(ScriptMath, MatricesGoOutAsColumnsAndComeBack)
{
  const MT_Mat3 m(1, 2, 3, 4, 5, 6, 7, 8, 9);
  PyObject *script = DV_Matrix3ToScript(m);
  ASSERT_NE(script, nullptr);
  // The constructor takes the numbers row by row, so column 0 is 1, 4, 7, and that is what script
  // sees as item 0.
  EXPECT_EQ(script_eval("result = tuple(m[0])", script, "m"), "(1.0, 4.0, 7.0)");
  MT_Mat3 back;
  ASSERT_TRUE(DV_ScriptToMatrix3(script, back));
  EXPECT_EQ(back[0][1], 2.0);
  EXPECT_EQ(back[2][0], 7.0);
  Py_DECREF(script);
}

TEST(ScriptMath, Orientation)
{
  struct Row {
    const char *name;
    const char *value;
    bool ok;
    double m01;
    double m10;
  };
  // The shape of the value picks the reading: four numbers are a quaternion, three an euler, three
  // sequences a matrix. The matrix row lists columns, so its first item (0, 1, 0) gives m[1][0] =
  // 1, the same turn as the euler row.
  const Row rows[] = {
      {"quaternion w first: identity", "(1, 0, 0, 0)", true, 0.0, 0.0},
      {"euler z a quarter turn", "(0, 0, 1.5707963267948966)", true, -1.0, 1.0},
      {"matrix", "[[0, 1, 0], [-1, 0, 0], [0, 0, 1]]", true, -1.0, 1.0},
      {"two numbers", "(1, 2)", false, 0, 0},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    PyObject *value = run(row.value);
    MT_Mat3 m;
    EXPECT_EQ(DV_ScriptToOrientation(value, m, "obj.orientation"), row.ok);
    if (row.ok) {
      EXPECT_EQ(take_error(), "");
      EXPECT_NEAR(m[0][1], row.m01, 1e-12);
      EXPECT_NEAR(m[1][0], row.m10, 1e-12);
      // Identity has 1 on the diagonal, the quarter turns cos 90 = 0. The row is told by the first
      // letter of its name, so renaming a row can change what is expected here.
      EXPECT_NEAR(m[0][0], row.name[0] == 'q' ? 1.0 : 0.0, 1e-12);
    }
    else {
      EXPECT_EQ(take_error(), "TypeError: obj.orientation, could not set the orientation from a "
                              "3x3 matrix, quaternion or euler sequence");
    }
    Py_DECREF(value);
  }
}

} // namespace
