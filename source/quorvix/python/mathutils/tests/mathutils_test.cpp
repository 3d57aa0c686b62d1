/* The math module in an interpreter of its own: the module functions, the five types, the
 * owner callbacks and the float-equality rule. */

#include "mathutils.h"
#include "qpy_script_eval.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

namespace
{

// GoogleTest calls SetUp once before the first test and TearDown once after the last, so the tests
// share one interpreter and one loaded math module. A Python object made in a test has to be
// released within that test, before the interpreter ends.
struct MathEnvironment : testing::Environment {
  void SetUp() override
  {
    // The argument 0 leaves Python's signal handlers uninstalled, so an interrupt from the
    // keyboard still stops the test program in the usual way.
    Py_InitializeEx(0);
    PyObject *mod = mathutils_module_init();
    // On failure this returns from SetUp, so the Py_DECREF below is not reached with a null
    // pointer.
    ASSERT_NE(mod, nullptr);
    // The pointer is used just for the null check. Later scripts reach the module by importing it
    // by name, so dropping this reference must not make it unavailable.
    Py_DECREF(mod);
  }
  void TearDown() override
  {
    Py_FinalizeEx();
  }
};
// The initialiser runs before main(), which registers the environment before the tests start.
// GoogleTest takes ownership of the object and deletes it, so nothing here may delete it.
testing::Environment *const math_env = testing::AddGlobalTestEnvironment(new MathEnvironment);

/* Runs code with "from mathutils import *" and math imported. */
std::string py(const std::string &code, PyObject *extra = nullptr, const char *extra_name = nullptr)
{
  // The import lines end with a newline, so a snippet starts at column zero and its own lines need
  // no extra indentation. A snippet leaves its answer in the variable result, which comes back as
  // text, while a raised exception comes back as "error: Type: message". The object in extra is
  // visible to the script under extra_name.
  return qpy_test_eval("from mathutils import *\nimport math\n" + code, extra, extra_name);
}

// Index pairs in these cases are m[row][column], and a rotation puts +sin at m[0][1]. A quarter
// turn about Z therefore has (0, 1, 0, 0) as its first row.
TEST(MathModule, MatrixFunctions)
{
  // The expected text is exact, including the newline that ends some messages. Angles wrap: 7.0 is
  // the same as 7.0 - 2 * pi, about 0.7168. Adding 0.0 after round() turns a possible -0.0 into
  // 0.0, which would otherwise print differently. ScaleMatrix normalizes the caller's axis in
  // place, so v changes from (0, 0, 3) to (0, 0, 1). With two bad items, as in [1, 'a', 'b'], the
  // error names the later index, 2.
  const QpyScriptCase cases[] = {
      {"m = RotationMatrix(7.0, 2)\na = 7.0 - 2 * math.pi\n"
       "result = abs(m[0][0] - math.cos(a)) < 1e-6 and abs(m[0][1] - math.sin(a)) < 1e-6",
       "True"},
      {"result = RotationMatrix(0.5, 2, 'X') == RotationMatrix(0.5, 2)", "True"},
      {"RotationMatrix(0.5, 3, 'x')",
       "error: TypeError: mathutils.RotationMatrix(): 3rd argument axis value must be a 3D vector or a string in 'X', 'Y', 'Z'\n"},
      {"RotationMatrix(0.5, 3)",
       "error: AttributeError: mathutils.RotationMatrix(): please choose an axis of rotation for 3d and 4d matrices\n"},
      {"RotationMatrix(0.5, 2, Vector((0, 0, 1)))",
       "error: AttributeError: mathutils.RotationMatrix(): cannot create a 2x2 rotation matrix around arbitrary axis\n"},
      {"RotationMatrix(0.5, 5, 'X')",
       "error: AttributeError: mathutils.RotationMatrix(): can only return a 2x2 3x3 or 4x4 matrix\n"},
      {"m = RotationMatrix(math.pi / 2, 4, 'Z')\n"
       "result = [round(x, 4) + 0.0 for x in m[0]], [round(x, 4) for x in m[3]]",
       "([0.0, 1.0, 0.0, 0.0], [0.0, 0.0, 0.0, 1.0])"},
      {"m = RotationMatrix(math.pi / 2, 3, Vector((0, 0, 2)))\n"
       "result = [round(x, 4) + 0.0 for x in m[0]]",
       "[0.0, 1.0, 0.0]"},
      {"v = Vector((0, 0, 3))\nm = ScaleMatrix(2.0, 3, v)\n"
       "result = (m[0][0], m[1][1], m[2][2]), tuple(v)",
       "((1.0, 1.0, 2.0), (0.0, 0.0, 1.0))"},
      {"m = ScaleMatrix(3.0, 4)\nresult = m[0][0], m[2][2], m[3][3]", "(3.0, 3.0, 1.0)"},
      {"ScaleMatrix(2.0, 2, Vector((1, 0, 0)))",
       "error: AttributeError: mathutils.ScaleMatrix(): please use 2D vectors when scaling in 2D\n"},
      {"ScaleMatrix(2.0, 3, (1, 0, 0))",
       "error: TypeError: mathutils.ScaleMatrix(): expected float int and optional vector\n"},
      {"m = ShearMatrix('XY', 0.5, 3)\nresult = m[0][0], m[1][1], m[2][2], m[2][0]",
       "(1.0, 1.0, 1.0, 0.5)"},
      {"ShearMatrix('X', 0.5, 3)",
       "error: AttributeError: mathutils.ShearMatrix(): expected: x, y, xy, xz, yz or wrong matrix size for shearing plane\n"},
      {"t = TranslationMatrix(Vector((1, 2, 3)))\n"
       "result = t.translation_part(), t * Vector((0, 0, 0))",
       "(Vector((1.0, 2.0, 3.0)), Vector((1.0, 2.0, 3.0)))"},
      {"TranslationMatrix((1, 2, 3))",
       "error: TypeError: mathutils.TranslationMatrix(): expected vector\n"},
      {"TranslationMatrix(Vector((1, 2)))",
       "error: TypeError: mathutils.TranslationMatrix(): vector must be 3D or 4D\n"},
      {"m = OrthoProjectionMatrix('XZ', 3)\nresult = m[0][0], m[1][1], m[2][2]", "(1.0, 0.0, 1.0)"},
      {"m = OrthoProjectionMatrix('R', 3, Vector((0, 0, 2)))\nresult = m[0][0], m[1][1], m[2][2]",
       "(1.0, 1.0, 0.0)"},
      {"OrthoProjectionMatrix('Q', 3)",
       "error: AttributeError: mathutils.OrthoProjectionMatrix(): unknown plane - expected: X, Y, XY, XZ, YZ\n"},
      {"OrthoProjectionMatrix('XY', 3, Vector((0, 0, 1)))",
       "error: AttributeError: mathutils.OrthoProjectionMatrix(): unknown plane - expected: 'r' expected for axis designation\n"},
      {"Vector([1, 'a', 3])", "error: ValueError: mathutils.Vector(): sequence index 1 is not a float"},
      {"Vector([1, 'a', 'b'])", "error: ValueError: mathutils.Vector(): sequence index 2 is not a float"},
      {"Vector([1, 2, 3, 4, 5])",
       "error: ValueError: mathutils.Vector(): sequence size is 5, expected [2 - 4]"},
      {"Quaternion((1, 2, 3))",
       "error: ValueError: mathutils.Quaternion(): sequence size is 3, expected 4"},
      {"import mathutils\nresult = mathutils.__doc__",
       "This module provides access to matrices, eulers, quaternions and vectors."},
      {"result = RotationMatrix.__doc__.splitlines()[0]",
       ".. function:: RotationMatrix(angle, size, axis)"},
  };
  // The lambda supplies py()'s two default arguments. Defaults are not part of a function's type,
  // so a pointer to py itself could not be called with the code alone.
  qpy_test_cases(cases, std::size(cases), [](const char *code) { return py(code); });
}

// Equality allows a distance counted in neighbouring float values, not a fixed epsilon. The script
// part steps a positive float by adding n to its bit pattern read as an integer, and shows that
// Vector == accepts one step and rejects two.
TEST(MathModule, FloatEqualityCountsUnitsInTheLastPlace)
{
  const float one = 1.0f;
  // Just above 1.0 neighbouring floats are 2^-23 apart, so up1 is 1 + 2^-23 and up2 is 1 + 2^-22.
  const float up1 = std::nextafter(one, 2.0f), up2 = std::nextafter(up1, 2.0f);
  EXPECT_TRUE(mathutils_floats_equal_ulps(one, up1, 1));
  EXPECT_FALSE(mathutils_floats_equal_ulps(one, up2, 1));
  // The two zeros differ in the sign bit, so their raw bit patterns lie far apart as integers.
  // They must still count as the same value, whichever comes first.
  EXPECT_TRUE(mathutils_floats_equal_ulps(0.0f, -0.0f, 1));
  EXPECT_TRUE(mathutils_floats_equal_ulps(-0.0f, 0.0f, 1));
  // The smallest positive float is one step from zero, and that distance must be the same when the
  // zero is negative.
  EXPECT_TRUE(mathutils_floats_equal_ulps(-0.0f, std::nextafter(0.0f, 1.0f), 1));
  // Values of opposite sign and equal size differ in just the sign bit, and must not be taken for
  // equal.
  EXPECT_FALSE(mathutils_floats_equal_ulps(1.0f, -1.0f, 1));
  /* The same through the script comparison. */
  EXPECT_EQ(py("import struct\n"
               "def nxt(f, n):\n"
               "    i = struct.unpack('<i', struct.pack('<f', f))[0] + n\n"
               "    return struct.unpack('<f', struct.pack('<i', i))[0]\n"
               "result = Vector((1, 2)) == Vector((nxt(1.0, 1), 2)), "
               "Vector((1, 2)) == Vector((nxt(1.0, 2), 2))"),
            "(True, False)");
}

/* An owner holding three floats; valid says whether it still exists. */
struct TestOwner {
  // These defaults are the starting state the tests rely on: the first values read through a fresh
  // owner are 1, 2, 3.
  float values[3] = {1, 2, 3};
  bool valid = true;
  int writes = 0;
};
// The callbacks read this global and not the wrapper's owner, which the tests set to None. State
// left by one step is seen by the next, so a fresh TestOwner is assigned before each owned value
// is created.
TestOwner test_owner;

// Returns nonzero while the owner exists. The callbacks in this group report failure by returning
// 0 and set no Python exception themselves; the script still sees a SystemError, so raising it is
// left to the caller.
int owner_check(MathWrapBase *, int)
{
  return test_owner.valid;
}
// Copies from the owner into the wrapper, and leaves the wrapper's data untouched when the owner
// is gone.
int owner_read(MathWrapBase *self, int)
{
  if (!test_owner.valid) {
    return 0;
  }
  // Copies three floats whatever the size of the wrapper, so this owner suits values with room for
  // at least three, such as the 3D vector and the euler below.
  std::memcpy(self->data, test_owner.values, sizeof(test_owner.values));
  return 1;
}
// The reverse direction of owner_read: the wrapper's data is already changed when this runs, and
// the copy makes the owner agree with it.
int owner_write(MathWrapBase *self, int)
{
  if (!test_owner.valid) {
    return 0;
  }
  std::memcpy(test_owner.values, self->data, sizeof(test_owner.values));
  test_owner.writes++;
  return 1;
}
// Refreshes one component, so the other entries of self->data may be older than the owner's. The
// index is not checked here; the caller must keep it within 0 to 2.
int owner_read_index(MathWrapBase *self, int, int i)
{
  if (!test_owner.valid) {
    return 0;
  }
  self->data[i] = test_owner.values[i];
  return 1;
}
// Stores one component and leaves the owner's other values alone. As with the read, the index must
// already be within 0 to 2.
int owner_write_index(MathWrapBase *self, int, int i)
{
  if (!test_owner.valid) {
    return 0;
  }
  test_owner.values[i] = self->data[i];
  test_owner.writes++;
  return 1;
}
// The entries are matched by position: check, read, write, read index, write index. The first
// three have the same signature, as do the last two, so the compiler would accept them in a wrong
// order.
MathOwnerCallbacks test_owner_callbacks = {owner_check, owner_read, owner_write, owner_read_index,
                                           owner_write_index};

TEST(MathOwners, RegistryAndOwnedValues)
{
  // A negative slot means that registration failed, and the calls below need a usable one, so the
  // test stops here in that case.
  const int slot = mathutils_owner_callbacks_register(&test_owner_callbacks);
  ASSERT_GE(slot, 0);
  // Registering the same table again gives back the slot it already has, so repeated registration,
  // as in the row view test, is harmless.
  EXPECT_EQ(mathutils_owner_callbacks_register(&test_owner_callbacks), slot);

  test_owner = TestOwner();
  // The vector gets no values here; the slot ties it to the callbacks, which supply them.
  PyObject *vec = mathutils_vector_new_owned(Py_None, 3, slot, 1);
  ASSERT_NE(vec, nullptr);
  // The values 1, 2, 3 can come just from the owner. An owned value is not a wrapped one: it keeps
  // its own data and synchronises through callbacks, so is_wrapped is False.
  EXPECT_EQ(py("result = tuple(v), v[1], v._owner, v.is_wrapped", vec, "v"),
            "((1.0, 2.0, 3.0), 2.0, None, False)");
  // Covers a single component write followed by a change to the whole vector. Setting the length
  // to 0 clears the components, so values[0] ends as 0 and not 7, and values[2] goes from 3 to 0.
  EXPECT_EQ(py("v.x = 7\nv.length = 0\nresult = 1", vec, "v"), "1");
  EXPECT_EQ(test_owner.values[0], 0.0f);
  EXPECT_EQ(test_owner.values[2], 0.0f);
  // Changes the owner behind the vector's back. Reading v.y must then give 5.0, which shows that a
  // read asks the owner again and does not trust the earlier copy.
  test_owner.values[1] = 5.0f;
  EXPECT_EQ(py("result = v.y", vec, "v"), "5.0");
  // Resizing is refused because the owner's storage has a fixed size that the vector cannot
  // change.
  EXPECT_EQ(py("v.resize4D()", vec, "v"),
            "error: TypeError: vector.resize4D(): cannot resize a vector that has an owner");
  // Simulates an owner that disappears while the script still holds the vector. Reading a
  // component and changing the whole vector must both raise an error, not work on the stale copy.
  test_owner.valid = false;
  EXPECT_EQ(py("result = v.x", vec, "v"), "error: SystemError: vector user has become invalid");
  EXPECT_EQ(py("v.zero()", vec, "v"), "error: SystemError: vector user has become invalid");
  // The same pointer was handed to py() several times, so the test keeps its own reference until
  // this point.
  Py_DECREF(vec);

  // Also makes the owner valid again; without this the euler's first read would fail.
  test_owner = TestOwner();
  PyObject *eul = mathutils_euler_new_owned(Py_None, 1, slot, 0);
  // The slice covers indices 1 and 2, so the owner becomes (1, 8, 9). The 1.0 in front shows that
  // the untouched component keeps the owner's value.
  EXPECT_EQ(py("e[1:3] = (8, 9)\nresult = tuple(e)", eul, "e"), "(1.0, 8.0, 9.0)");
  EXPECT_EQ(test_owner.values[2], 9.0f);
  Py_DECREF(eul);

  /* Wrapped data: changes go straight into the memory. */
  float wrapped[2] = {4, 5};
  // MATHUTILS_WRAP makes the vector use this array directly, with no callbacks involved. The array
  // must outlive the vector, which is why w is released before the function ends.
  PyObject *w = mathutils_vector_new(wrapped, 2, MATHUTILS_WRAP, nullptr);
  EXPECT_EQ(py("w.y = 6\nresult = w.is_wrapped", w, "w"), "True");
  EXPECT_EQ(wrapped[1], 6.0f);
  // A larger vector would need new storage, but the memory belongs to the local array, so the
  // resize is refused.
  EXPECT_EQ(py("w.resize3D()", w, "w"),
            "error: TypeError: vector.resize3D(): cannot resize wrapped data - only python vectors\n");
  Py_DECREF(w);
  // A size outside 2 to 4 gives null and, as the next check shows, sets no Python exception. A
  // caller that hands this result back to Python must raise one itself.
  EXPECT_EQ(mathutils_vector_new(nullptr, 5, MATHUTILS_NEW, nullptr), nullptr);
  EXPECT_FALSE(PyErr_Occurred());
}

TEST(MathMatrix, RowViewsAndOwners)
{
  /* A row view writes into its matrix, and through the matrix into the matrix's owner. */
  EXPECT_EQ(py("m = Matrix((1, 2, 3), (4, 5, 6), (7, 8, 9))\nrow = m[1]\nrow[2] = 5.0\n"
               "result = m[1][2], row._owner is m"),
            "(5.0, True)");
  // Here m[1] is a temporary row view that is gone after the statement, so the write has to reach
  // the matrix at once.
  EXPECT_EQ(py("m = Matrix((1, 2), (3, 4))\nm[1][0] = 7\nresult = m[1][0]"), "7.0");
  const int slot = mathutils_owner_callbacks_register(&test_owner_callbacks);
  (void)slot;
  float values[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  // The matrix works on the nine floats in place, with m[row][column] at values[row * 3 + column].
  PyObject *m = mathutils_matrix_new(values, 3, 3, MATHUTILS_WRAP, nullptr);
  // Row 2 starts at values[6]. The swizzle zy gives 4 to z and 5 to y, so values[8] becomes 4 and
  // values[7] becomes 5: the write passes through the row view and the matrix into the array.
  EXPECT_EQ(py("m[2].zy = (4, 5)\nresult = m.is_wrapped", m, "m"), "True");
  EXPECT_EQ(values[7], 5.0f);
  EXPECT_EQ(values[8], 4.0f);
  // A 4x4 matrix needs sixteen floats and the array has nine, so growing it in place is not
  // possible.
  EXPECT_EQ(py("m.resize4x4()", m, "m"),
            "error: TypeError: cannot resize wrapped data - make a copy and resize that");
  Py_DECREF(m);
}

// Checks the vector type's attribute table directly, because a wrong or absent swizzle entry among
// hundreds would be easy to miss from scripts.
TEST(MathVector, SwizzleKeys)
{
  int count = 0;
  unsigned long xyz = 0, xx = 0, wwww = 0;
  int writable = 0;
  // The table has no stored length; an entry with a null name ends it.
  for (PyGetSetDef *def = vector_Type.tp_getset; def->name; def++) {
    const std::string name = def->name;
    // Keeps names of two or more letters made up of x, y, z and w alone. This leaves out the
    // single axes and attributes such as length.
    if (name.size() >= 2 && name.find_first_not_of("xyzw") == std::string::npos) {
      count++;
      // Python reports an attribute with a null setter as not writable, which is the error the
      // script test expects for v.xx = 1.
      writable += def->set != nullptr;
      // The closure pointer holds an integer and points to nothing, so it is converted back to a
      // number and must not be dereferenced.
      const unsigned long key = reinterpret_cast<uintptr_t>(def->closure);
      // A name that is not in the table leaves its key at 0, which fails the comparison after the
      // loop.
      xyz = name == "xyz" ? key : xyz;
      xx = name == "xx" ? key : xx;
      wwww = name == "wwww" ? key : wwww;
    }
  }
  // Every combination of two, three or four letters is present: 4^2 + 4^3 + 4^4 = 16 + 64 + 256 =
  // 336.
  EXPECT_EQ(count, 336);
  // A swizzle can be assigned when no letter repeats, since a repeated axis would receive two
  // values: 4*3 + 4*3*2 + 4*3*2*1 = 12 + 24 + 24 = 60.
  EXPECT_EQ(writable, 60);
  /* (0|4) | (1|4) << 3 | (2|4) << 6: octal 0654. */
  EXPECT_EQ(xyz, 0654u);
  // Each letter takes three bits, the first letter lowest: 4 + (4 << 3) = 36. The added 4 marks a
  // used place; without it x, whose index is 0, could not be told from an unused one.
  EXPECT_EQ(xx, 36u);
  // The largest key: w is 3|4 = 7, and four groups of 7 fill twelve bits, giving 4095.
  EXPECT_EQ(wwww, 4095u);
}

// Covers construction, swizzles, indexing, arithmetic and subclassing. Reading a slice gives a
// plain list and clamps its bounds, so [2:1] is empty, while a single index out of range raises an
// error.
TEST(MathVector, ScriptBehaviour)
{
  // In v.zy = (5, 6) the first value goes to z, giving (1, 6, 5); a single number goes to each
  // named axis. resize4D fills z with 0 and w with 1. Multiplying two vectors gives their dot
  // product, a number. In-place operators keep the same object: (1, 2) becomes (2, 3), (4, 6),
  // then (1, 1.5). For a subclass, copy() and swizzles keep the subclass, but + returns a plain
  // vector.
  const QpyScriptCase cases[] = {
      {"v = Vector((1, 2, 3))\nv.zy = (5, 6)\nresult = v", "Vector((1.0, 6.0, 5.0))"},
      {"v = Vector((1, 2, 3))\nv.xx = 1", "error: AttributeError: attribute 'xx' of 'vector' objects is not writable"},
      {"v = Vector((1, 2, 3))\nv.xw", "error: AttributeError: Error: vector does not have specified axis."},
      {"v = Vector((1, 2, 3))\nv.xw = (1, 2)", "error: AttributeError: Error: vector does not have specified axis.\n"},
      {"v = Vector((1, 2, 3))\nv.xy = (1, 2, 3)", "error: AttributeError: Error: vector size does not match swizzle.\n"},
      {"v = Vector((1, 2, 3))\nv.yz = 4\nresult = v", "Vector((1.0, 4.0, 4.0))"},
      {"result = Vector((1, 2, 3)).zyx, Vector((1, 2)).yyxx", "(Vector((3.0, 2.0, 1.0)), Vector((2.0, 2.0, 1.0, 1.0)))"},
      {"result = Vector((1, 2)).resize4D()", "Vector((1.0, 2.0, 0.0, 1.0))"},
      {"result = Vector((1, 2, 3, 4)).resize2D(), Vector((1, 2)).resize3D()", "(Vector((1.0, 2.0)), Vector((1.0, 2.0, 0.0)))"},
      {"result = Vector((0.5, 1.25)).to_tuple(1)", "(0.5, 1.2)"},
      {"result = Vector((0.5, 1.25)).to_tuple()", "(0.5, 1.25)"},
      {"Vector((0.5, 1.25)).to_tuple(22)", "error: TypeError: vector.to_tuple(ndigits): ndigits must be between 0 and 21"},
      {"result = Vector((1, 0, 0)).angle(Vector((-1, 0, 0)))", "3.1415927410125732"},
      {"Vector((1, 0, 0)).angle(Vector((0, 0, 0)))", "error: AttributeError: vector.angle(other): zero length vectors are not acceptable arguments\n"},
      {"result = Vector((1, 2, 3)) < Vector((3, 2, 2)), Vector((1, 2)) == Vector((1, 2, 0)), Vector((1, 2)) != Vector((1, 2, 0))", "(True, False, True)"},
      {"result = Vector((1, 2)) <= Vector((2, 1)), Vector((1, 2)) == (1, 2), Vector((1, 2)) != (1, 2)", "(True, False, True)"},
      {"result = Vector()", "Vector((0.0, 0.0, 0.0))"},
      {"Vector(1, 2)", "error: TypeError: mathutils.Vector(): more then a single arg given"},
      {"result = Vector((1, 2, 3))[-1], Vector((1, 2, 3))[0:2], Vector((1, 2, 3))[2:1]", "(3.0, [1.0, 2.0], [])"},
      {"Vector((1, 2, 3))[3]", "error: IndexError: vector[index]: out of range\n"},
      {"Vector((1, 2, 3))['a']", "error: TypeError: vector indices must be integers, not str"},
      {"Vector((1, 2, 3))[::2]", "error: TypeError: slice steps not supported with vectors"},
      {"v = Vector((1, 2, 3))\nv[5] = 1", "error: IndexError: vector[index] = x: assignment index out of range\n"},
      {"v = Vector((1, 2, 3))\nv[0] = 'a'", "error: TypeError: vector[index] = x: index argument not a number\n"},
      {"v = Vector((1, 2, 3))\nv[0:2] = (1,)", "error: TypeError: vector[begin:end] = []: size mismatch in slice assignment\n"},
      {"v = Vector((1, 2, 3))\nv[0:2] = (9, 'a')", "error: TypeError: vector[begin:end] = []: sequence argument not a number\n"},
      {"v = Vector((1, 2, 3))\nv[0:2] = (9, 8)\nresult = v", "Vector((9.0, 8.0, 3.0))"},
      {"Vector((2, 0)).z", "error: IndexError: vector[index]: out of range\n"},
      {"v = Vector((3, 4))\nv.length = 10\nresult = v, v.magnitude", "(Vector((6.0, 8.0)), 10.0)"},
      {"v = Vector((3, 4))\nv.length = -1", "error: TypeError: cannot set a vectors length to a negative value"},
      {"result = Vector((1, 2, 3)) + Vector((1, 1, 1)), Vector((1, 2, 3)) - Vector((1, 1, 1)), -Vector((1, 2))", "(Vector((2.0, 3.0, 4.0)), Vector((0.0, 1.0, 2.0)), Vector((-1.0, -2.0)))"},
      {"Vector((1, 2, 3)) + Vector((1, 1))", "error: AttributeError: Vector addition: vectors must have the same dimensions for this operation\n"},
      {"Vector((1, 2, 3)) - 1", "error: AttributeError: Vector subtraction: arguments not valid for this operation....\n"},
      {"result = Vector((1, 2, 3)) * Vector((1, 1, 1)), Vector((1, 2)) * 2, 2 * Vector((1, 2)), Vector((2, 4)) / 2", "(6.0, Vector((2.0, 4.0)), Vector((2.0, 4.0)), Vector((1.0, 2.0)))"},
      {"Vector((1, 2)) / 0", "error: ZeroDivisionError: Vector division: divide by zero error.\n"},
      {"Vector((1, 2)) / 'a'", "error: TypeError: Vector division: Vector must be divided by a float\n"},
      {"Vector((1, 2)) * 'a'", "error: TypeError: Vector multiplication: arguments not acceptable for this operation\n"},
      {"v = Vector((1, 2))\nw = v\nv += Vector((1, 1))\nv *= 2\nv /= 4\nresult = v, w is v", "(Vector((1.0, 1.5)), True)"},
      {"result = Vector((1, 0, 0)).cross(Vector((0, 1, 0))), Vector((1, 2, 3)).dot(Vector((4, 5, 6)))", "(Vector((0.0, 0.0, 1.0)), 32.0)"},
      {"Vector((1, 0)).cross(Vector((0, 1)))", "error: AttributeError: vec.cross(value): expects both vectors to be 3D\n"},
      {"Vector((1, 0)).dot((0, 1))", "error: TypeError: vec.dot(value): expected a vector argument"},
      {"result = Vector((1, 2)).lerp(Vector((3, 4)), 0.5), Vector((2, 2)).project(Vector((1, 0))), Vector((1, -1, 0)).reflect(Vector((0, 1, 0)))", "(Vector((2.0, 3.0)), Vector((2.0, 0.0)), Vector((1.0, 1.0, 0.0)))"},
      {"Vector((1, 2)).lerp(Vector((3, 4, 5)), 0.5)", "error: AttributeError: vector.lerp(): expects (2) vector objects of the same size"},
      {"result = Vector((3, 0, 4)).normalize(), Vector((1, 2)).negate(), Vector((1, 2)).zero()", "(Vector((0.6000000238418579, 0.0, 0.800000011920929)), Vector((-1.0, -2.0)), Vector((0.0, 0.0)))"},
      {"q = Vector((1, 0, 0)).difference(Vector((0, 1, 0)))\nresult = round(q.angle, 5), [round(x, 5) for x in q.axis]", "(1.5708, [0.0, 0.0, 1.0])"},
      {"Vector((1, 2)).difference(Vector((0, 1)))", "error: AttributeError: vec.difference(value): expects both vectors to be size 3 or 4\n"},
      {"Vector((1, 2, 3)).to_track_quat('-')", "error: ValueError: only X, -X, Y, -Y, Z or -Z for track axis\n"},
      {"Vector((1, 2, 3)).to_track_quat('Z', 'Z')", "error: ValueError: Can't have the same axis for track and up\n"},
      {"result = type(Vector((1, 2, 3)).to_track_quat('-Z', 'Z')).__name__", "quaternion"},
      {"class V(Vector): pass\nv = V((1, 2))\nresult = type(v).__name__, type(v.copy()).__name__, type(v.yx).__name__, type(v + v).__name__", "('V', 'V', 'V', 'vector')"},
      {"import copy\nv = Vector((1, 2))\nc = copy.copy(v)\nc.x = 5\nresult = v.x", "1.0"},
  };
  qpy_test_cases(cases, std::size(cases), [](const char *code) { return py(code); });
}

// Pins down the index and multiplication order, which differ from common notation: a * b gives the
// rows that the textbook product b times a would give.
TEST(MathMatrix, ScriptBehaviour)
{
  // The constructor takes rows, but repr prints columns, so Matrix((1, 2), (3, 4)) prints as (1,
  // 3), (2, 4). With that matrix m and v = (1, 1), m * v sums down the columns to (4, 6) and v * m
  // sums along the rows to (3, 7). Yet v *= m gives (4, 6), the result of m * v, so it cannot be
  // rewritten as v = v * m. Resizing to 4x4 keeps the old entries at their row and column and
  // fills the rest as in an identity matrix.
  const QpyScriptCase cases[] = {
      {"m = Matrix((1, 2), (3, 4))\nm.invert()\nresult = tuple(m[0]), tuple(m[1])", "((-2.0, 1.0), (1.5, -0.5))"},
      {"result = repr(Matrix((1, 2), (3, 4)))", "Matrix((1.000000, 3.000000), (2.000000, 4.000000))"},
      {"Matrix((1, 2), (2, 4)).invert()", "error: ValueError: matrix does not have an inverse"},
      {"Matrix((1, 2, 3, 4, 5), (1, 2, 3, 4, 5))", "error: RuntimeError: matrix(): row and column sizes must be between 2 and 4"},
      {"Matrix((1, 2), (1, 2, 3))", "error: AttributeError: mathutils.Matrix(): expects 0-4 numeric sequences of the same size\n"},
      {"Matrix((1, 2), 3)", "error: TypeError: mathutils.Matrix(): expects 0-4 numeric sequences of the same size\n"},
      {"Matrix((1, 2), (1, 'a'))", "error: AttributeError: mathutils.Matrix(): expects 0-4 numeric sequences of the same size\n"},
      {"Matrix((1, 2), (1, 2), (1, 2), (1, 2), (1, 2))", "error: AttributeError: mathutils.Matrix(): expects 0-4 numeric sequences of the same size\n"},
      {"m = Matrix((1, 2, 3), (4, 5, 6))\nresult = m.row_size, m.col_size, len(m)", "(2, 3, 2)"},
      {"Matrix((1, 2, 3), (4, 5, 6)).determinant()", "error: AttributeError: Matrix.determinant: only square matrices are supported"},
      {"result = Matrix((1, 2), (3, 4)).determinant(), Matrix() == Matrix(Matrix()), Matrix() != Matrix((1, 0), (0, 1))", "(-2.0, True, True)"},
      {"result = Matrix((1, 2), (3, 4))[1][0], Matrix((1, 2), (3, 4))[-1][1]", "(3.0, 4.0)"},
      {"Matrix((1, 2), (3, 4))[2]", "error: IndexError: matrix[attribute]: array index out of range"},
      {"m = Matrix((1, 2), (3, 4))\nm[1] = (5, 6)\nm[0:1] = [(7, 8)]\nresult = tuple(m[0]), tuple(m[1])", "((7.0, 8.0), (5.0, 6.0))"},
      {"m = Matrix((1, 2), (3, 4))\nm[1] = (5, 6, 7)", "error: TypeError: matrix[attribute] = x: bad sequence size\n"},
      {"m = Matrix((1, 2), (3, 4))\nm[1] = (5, 'a')", "error: TypeError: matrix[attribute] = x: sequence argument not a number\n"},
      {"m = Matrix((1, 2), (3, 4))\nm[0:2] = [(1, 2)]", "error: TypeError: matrix[begin:end] = []: size mismatch in slice assignment\n"},
      {"result = Matrix((1, 2), (3, 4)).transpose(), Matrix((1, 2), (3, 4)) + Matrix((1, 1), (1, 1)), 2 * Matrix((1, 2), (3, 4))", "(Matrix((1.000000, 2.000000), (3.000000, 4.000000)), Matrix((2.000000, 4.000000), (3.000000, 5.000000)), Matrix((2.000000, 6.000000), (4.000000, 8.000000)))"},
      {"a = Matrix((1, 2), (3, 4))\nb = Matrix((0, 1), (1, 0))\nresult = tuple((a * b)[0]), tuple((a * b)[1])", "((3.0, 4.0), (1.0, 2.0))"},
      {"Matrix((1, 2), (3, 4)) * Matrix((1, 2, 3), (4, 5, 6))", "error: AttributeError: Matrix multiplication: matrix A rowsize must equal matrix B colsize"},
      {"Matrix((1, 2), (3, 4)) * 'a'", "error: AttributeError: Matrix multiplication: arguments not acceptable for this operation"},
      {"m = Matrix((1, 2), (3, 4))\nresult = m * Vector((1, 1)), Vector((1, 1)) * m", "(Vector((4.0, 6.0)), Vector((3.0, 7.0)))"},
      {"v = Vector((1, 1))\nv *= Matrix((1, 2), (3, 4))\nresult = v", "Vector((4.0, 6.0))"},
      {"Matrix() * Vector((1, 2))", "error: AttributeError: matrix * vector: matrix row size and vector size must be the same"},
      {"Matrix((1, 2, 3), (4, 5, 6)) * Vector((1, 2, 3))", "error: AttributeError: matrix * vector: matrix row size and vector size must be the same"},
      {"Vector((1, 2)) * Matrix()", "error: AttributeError: vector * matrix: matrix column size and the vector size must be the same"},
      {"Vector((1, 2, 3)) * Matrix((1, 2, 3), (4, 5, 6))", "error: AttributeError: vector * matrix: matrix column size and the vector size must be the same"},
      {"v = Vector((1, 2))\nv *= Matrix((1, 2), (3, 4), (5, 6))", "error: AttributeError: vector * matrix: matrix column size and the vector size must be the same"},
      {"result = Matrix((1, 2), (3, 4)).is_wrapped, Matrix()._owner, (~Matrix((2, 0), (0, 4)))[1][1]", "(False, None, 0.25)"},
      {"m = Matrix((1, 2), (3, 4))\nm.resize4x4()\nresult = m[0][1], m[1][0], m[2][2], m[3][3], m.row_size", "(2.0, 3.0, 1.0, 1.0, 4)"},
      {"m = ScaleMatrix(2.0, 3)\nresult = m.to_4x4()[3][3], m.scale_part(), round(m.median_scale, 5), m.is_negative", "(1.0, Vector((2.0, 2.0, 2.0)), 2.0, False)"},
      {"Matrix((1, 2), (3, 4)).to_quat()", "error: AttributeError: Matrix.to_quat(): inappropriate matrix size - expects 3x3 or 4x4 matrix"},
      {"Matrix().to_euler('zyx')", "error: TypeError: Matrix.to_euler(): invalid euler order 'zyx'"},
      {"e = RotationMatrix(0.5, 3, 'X').to_euler('XZY')\nresult = round(e.x, 5), e.order", "(0.5, 'XZY')"},
      {"q = RotationMatrix(0.5, 3, 'Z').to_quat()\nresult = round(q.angle, 5)", "0.5"},
      {"result = Matrix((1, 2), (3, 4)) < Matrix((1, 2), (3, 4))", "False"},
      {"Matrix((1, 2), (3, 4))[::2]", "error: TypeError: slice steps not supported with matricies"},
  };
  qpy_test_cases(cases, std::size(cases), [](const char *code) { return py(code); });
}

// Angles are rounded to five places because conversions between quaternion, matrix and euler go
// through single precision and do not return the exact input.
TEST(MathQuaternionEulerColor, ScriptBehaviour)
{
  // Quaternion() is all zeros, not the identity rotation, and w comes first. q * q is a dot
  // product, 1 + 4 + 9 + 16 = 30; cross() combines rotations, so 0.25 and 0.75 about Z give 1.0.
  // Euler equality ignores the order, but make_compatible rejects differing orders; it shifts 7.0
  // by a full turn to about 0.7168. A saturation of 2 is clamped to 1. The doubled backslash in
  // 'XYZ\\0ABC' lets Python create the null character, so it does not cut the C string short.
  const QpyScriptCase cases[] = {
      {"result = Quaternion()", "Quaternion((0.0, 0.0, 0.0, 0.0))"},
      {"q = Quaternion((0, 0, 1), 3.1415927)\nresult = abs(q.w) < 1e-6, round(q.z, 6)", "(True, 1.0)"},
      {"q = Quaternion((1, 0, 0, 0))\nresult = q.axis, q.angle", "(Vector((1.0, 0.0, 0.0)), 0.0)"},
      {"q = Quaternion((1, 2, 3, 4))\nresult = q * q", "30.0"},
      {"q = Quaternion((1, 2, 3, 4))\nresult = q[-1], q[0:2]", "(4.0, [1.0, 2.0])"},
      {"Quaternion((1, 2, 3, 4))[4]", "error: IndexError: quaternion[attribute]: array index out of range\n"},
      {"Quaternion((1, 0, 0, 0)).slerp(Quaternion((1, 0, 0, 0)), 1.5)", "error: AttributeError: quat.slerp(): interpolation factor must be between 0.0 and 1.0"},
      {"Quaternion((1, 0, 0, 0)).slerp(1, 0.5)", "error: TypeError: quat.slerp(): expected Quaternion types and float"},
      {"q = Quaternion((1, 2, 3, 4))\nq[1:3] = (7, 8)\nresult = q", "Quaternion((1.0, 7.0, 8.0, 4.0))"},
      {"q = Quaternion((1, 2, 3, 4))\nq[1:3] = (7,)", "error: TypeError: quaternion[begin:end] = []: size mismatch in slice assignment"},
      {"result = Quaternion((1, 2, 3, 4)).conjugate(), Quaternion((1, 2, 3, 4)).negate(), 2 * Quaternion((1, 0, 0, 0))", "(Quaternion((1.0, -2.0, -3.0, -4.0)), Quaternion((-1.0, -2.0, -3.0, -4.0)), Quaternion((2.0, 0.0, 0.0, 0.0)))"},
      {"Quaternion() + 1", "error: AttributeError: Quaternion addition: arguments not valid for this operation....\n"},
      {"Quaternion() * Vector((1, 2))", "error: TypeError: Quaternion multiplication: only 3D vector rotations currently supported\n"},
      {"'a' * Quaternion()", "error: TypeError: Quaternion multiplication: val * quat, val is not an acceptable type"},
      {"q = Quaternion((0, 0, 1), math.pi / 2)\nresult = (q * Vector((1, 0, 0))).to_tuple(5), (Vector((1, 0, 0)) * q).to_tuple(5)", "((0.0, 1.0, 0.0), (0.0, 1.0, 0.0))"},
      {"q = Quaternion((0, 0, 1), 0.5)\nresult = round(q.to_matrix().to_quat().angle, 5), q.to_euler('XYZ').order, round(q.to_euler().z, 5)", "(0.5, 'XYZ', 0.5)"},
      {"Quaternion().to_euler('zyx')", "error: TypeError: Matrix.to_euler(): invalid euler order 'zyx'"},
      {"a = Quaternion((0, 0, 1), 0.25)\nb = Quaternion((0, 0, 1), 0.75)\nresult = round(a.difference(b).angle, 5), round(a.cross(b).angle, 5), round(a.dot(a), 5)", "(0.5, 1.0, 1.0)"},
      {"Quaternion().dot(1)", "error: TypeError: quat.dot(value): expected a quaternion argument"},
      {"result = Quaternion((1, 2, 3, 4)) == Quaternion((1, 2, 3, 4)), Quaternion() != Vector()", "(True, True)"},
      {"result = Euler((1, 2, 3), 'ZYX').order, Euler()", "('ZYX', Euler((0.0, 0.0, 0.0)))"},
      {"Euler((1, 2, 3), 'zyx')", "error: TypeError: mathutils.Euler(): invalid euler order 'zyx'"},
      {"e = Euler((1, 2, 3))\ne[1:3] = (5, 6)\nresult = e", "Euler((1.0, 5.0, 6.0))"},
      {"e = Euler((1, 2, 3))\ne[0:2] = (7, 8)\nresult = e", "Euler((7.0, 8.0, 3.0))"},
      {"e = Euler((0, 0, 7.0))\ne.make_compatible(Euler((0, 0, 0)))\nresult = e.z == Vector((7.0 - 6.2831855, 0)).x", "True"},
      {"Euler((0, 0, 7.0)).make_compatible(Euler((0, 0, 0), 'ZYX'))", "error: ValueError: euler.make_compatible(euler): rotation orders don't match\n"},
      {"Euler().make_compatible(1)", "error: TypeError: euler.make_compatible(euler): expected a single euler argument."},
      {"result = Euler((1, 2, 3)) == Euler((1, 2, 3), 'ZYX')", "True"},
      {"Euler()[3]", "error: IndexError: euler[attribute]: array index out of range"},
      {"e = Euler()\ne[0] = 'a'", "error: TypeError: euler[attribute] = x: argument not a number"},
      {"Euler()[::2]", "error: TypeError: slice steps not supported with eulers"},
      {"e = Euler()\ne.order = 'YXZ'\nresult = e.order", "YXZ"},
      {"e = Euler()\ne.order = 'ABC'", "error: TypeError: euler.order: invalid euler order 'ABC'"},
      {"e = Euler((0, 0, 0), 'ZYX')\ne.order = 'XYZ\\0ABC'", "error: ValueError: euler.order: embedded null character"},
      {"e = Euler()\ne.rotate(0.5, 'Z')\nresult = round(e.z, 5)", "0.5"},
      {"Euler().rotate(0.5, 'Q')", "error: TypeError: euler.rotate(): expected axis to be 'X', 'Y' or 'Z'"},
      {"e = Euler((0, 0, 0.5))\nresult = round(e.to_quat().angle, 5), round(e.to_matrix().to_euler().z, 5)", "(0.5, 0.5)"},
      {"result = Color((1, 0, 0)).h", "0.0"},
      {"c = Color((1, 0, 0))\nc.s = 2\nresult = c.s", "1.0"},
      {"c = Color()\nc.hsv = (0, 0, 0.5)\nresult = c, c.hsv", "(Color((0.5, 0.5, 0.5)), (0.0, 0.0, 0.5))"},
      {"result = Color((0.5, 0.5, 0.5)) == Color((0.5, 0.5, 0.5))", "True"},
      {"Color((1, 2, 3), 1)", "error: TypeError: mathutils.Color(): more then a single arg given"},
      {"Color()[::2]", "error: TypeError: slice steps not supported with color"},
      {"c = Color()\nc.h = 'a'", "error: TypeError: color.h/s/v = value: argument not a number"},
      {"class C(Color): pass\nresult = type(C((1, 2, 3)).copy()).__name__", "C"},
  };
  qpy_test_cases(cases, std::size(cases), [](const char *code) { return py(code); });
}

} // namespace
