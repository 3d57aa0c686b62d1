/* The "QV_Shader" script type: sources, passes, validation and the uniform setters. */
#include "DV_ScriptMath.h"
#include "MT_Mat3.h"
#include "MT_Mat4.h"
#include "QV_Shader.h"
#include "ScriptAttributeDef.h"
#include "ScriptTypeRecord.h"

#include <cstdio>
#include <type_traits>

// Adjacent string literals are joined at compile time, so method must be a literal:
// FREED("validate") starts with "QV_Shader.validate(...) - ". A variable holding the name would
// not compile.
#define FREED(method) "QV_Shader." method "(...) - " SCRIPT_FREED_TEXT

namespace
{

constexpr auto method_self = PyObjectPlus::MethodEngineObject<QV_Shader>;

PyObject *setSource(PyObject *self, PyObject *args)
{
  QV_Shader *shader = method_self(self, FREED("setSource"));
  const char *vertex = nullptr, *fragment = nullptr;
  int apply = 0;
  if (shader == nullptr || !PyArg_ParseTuple(args, "ssi:setSource", &vertex, &fragment, &apply)) {
    return nullptr;
  }
  // The result is dropped, so a script gets None even when the sources do not compile. The
  // messages go to the console, and isValid() is how the script can ask afterwards.
  shader->SetSources(vertex, fragment, apply != 0);
  Py_RETURN_NONE;
}

PyObject *delSource(PyObject *self, PyObject *)
{
  QV_Shader *shader = method_self(self, FREED("delSource"));
  if (shader == nullptr) {
    return nullptr;
  }
  shader->DeleteSources();
  Py_RETURN_NONE;
}

PyObject *getVertexProg(PyObject *self, PyObject *)
{
  QV_Shader *shader = method_self(self, FREED("getVertexProg"));
  return shader != nullptr ? PyUnicode_FromString(shader->VertexSource().Text()) : nullptr;
}

PyObject *getFragmentProg(PyObject *self, PyObject *)
{
  QV_Shader *shader = method_self(self, FREED("getFragmentProg"));
  // SetSources empties both texts when the build fails, so after a failed setSource this gives an
  // empty string and not the rejected source.
  return shader != nullptr ? PyUnicode_FromString(shader->FragmentSource().Text()) : nullptr;
}

PyObject *setNumberOfPasses(PyObject *self, PyObject *args)
{
  QV_Shader *shader = method_self(self, FREED("setNumberOfPasses"));
  int passes = 0;
  if (shader == nullptr || !PyArg_ParseTuple(args, "i:setNumberOfPasses", &passes)) {
    return nullptr;
  }
  Py_RETURN_NONE;
}

PyObject *isValid(PyObject *self, PyObject *)
{
  QV_Shader *shader = method_self(self, FREED("isValid"));
  return shader != nullptr ? PyLong_FromLong(shader->IsLinked() ? 1 : 0) : nullptr;
}

PyObject *validate(PyObject *self, PyObject *)
{
  QV_Shader *shader = method_self(self, FREED("validate"));
  if (shader == nullptr) {
    return nullptr;
  }
  // The order of the two tests matters. A failed build also leaves no program, so asking for the
  // error first makes validate() a quiet None there, and the exception is kept for a shader that
  // was never given sources or had them deleted.
  if (shader->HasError()) {
    Py_RETURN_NONE;
  }
  if (shader->GetProgram() == 0) {
    PyErr_SetString(PyExc_TypeError, "shader.validate(): QV_Shader, invalid shader object");
    return nullptr;
  }
  shader->Validate();
  Py_RETURN_NONE;
}

PyObject *setAttrib(PyObject *self, PyObject *args)
{
  QV_Shader *shader = method_self(self, FREED("setAttrib"));
  int attribute = 0;
  if (shader == nullptr || !PyArg_ParseTuple(args, "i:setAttrib", &attribute)) {
    return nullptr;
  }
  // As in validate, a failed build is answered with None before the missing program can raise.
  if (shader->HasError()) {
    Py_RETURN_NONE;
  }
  if (shader->GetProgram() == 0) {
    PyErr_SetString(PyExc_ValueError, "shader.setAttrib() QV_Shader, invalid shader object");
    return nullptr;
  }
  shader->UseTangentAttribute();
  Py_RETURN_NONE;
}

/* Where a setter stores its value. Nothing is stored, and None answered, when the program failed
 * or, for the setters that only print the line about the name, when the name has no location;
 * the others raise a TypeError naming method. */
struct Target {
  int location = -1;
  // Location -1 alone is ambiguous. This flag tells a caller whether a Python exception is
  // pending, so that it returns nullptr, or whether it should answer None.
  bool raised = false;
};

Target locate(QV_Shader *shader, const char *name, const char *method)
{
  Target target;
  // Leaving before the lookup also keeps GetUniformLocation from printing its line for each setter
  // a script calls on a shader that failed to build.
  if (shader->HasError()) {
    return target;
  }
  target.location = shader->GetUniformLocation(name);
  // A null method marks the setters that only print; for the others the name is put into the
  // exception text.
  if (target.location == -1 && method != nullptr) {
    PyErr_Format(PyExc_TypeError,
                 "shader.%s(...): QV_Shader, first string argument is not a valid uniform value",
                 method);
    target.raised = true;
  }
  return target;
}

/* The fixed-length setters: name and one to four numbers of one kind. */
template<typename T, int N, int Kind> PyObject *set_values(QV_Shader *shader, PyObject *args,
                                                           const char *format)
{
  // The macros below hand over the result of method_self unchecked, so the null case is dealt with
  // here for all eight setters.
  if (shader == nullptr) {
    return nullptr;
  }
  const char *name = nullptr;
  T v[4] = {};
  // All four addresses are passed, but only as many are used as the format has number codes: "sff"
  // fills v[0] and v[1] and ignores the rest, which C allows for variadic arguments.
  if (!PyArg_ParseTuple(args, format, &name, &v[0], &v[1], &v[2], &v[3])) {
    return nullptr;
  }
  const Target target = locate(shader, name, nullptr);
  if (target.location != -1) {
    // Only the first N numbers are stored; three floats make 12 bytes. StoreUniform copies them,
    // so the local array may go out of scope.
    shader->StoreUniform(target.location, Kind, v, int(sizeof(T)) * N, false);
  }
  Py_RETURN_NONE;
}

#define FLOAT_SETTER(method, n, kind, format) \
  PyObject *method(PyObject *self, PyObject *args) \
  { \
    return set_values<float, n, kind>(method_self(self, FREED(#method)), args, format); \
  }
#define INT_SETTER(method, n, kind, format) \
  PyObject *method(PyObject *self, PyObject *args) \
  { \
    return set_values<int, n, kind>(method_self(self, FREED(#method)), args, format); \
  }

// The count, the kind and the format have to agree. An "f" code writes a float and an "i" code an
// int through an untyped pointer, so the compiler does not notice a format that does not fit the
// setter's type.
FLOAT_SETTER(setUniform1f, 1, QV_Shader::UNI_FLOAT, "sf:setUniform1f")
FLOAT_SETTER(setUniform2f, 2, QV_Shader::UNI_FLOAT2, "sff:setUniform2f")
FLOAT_SETTER(setUniform3f, 3, QV_Shader::UNI_FLOAT3, "sfff:setUniform3f")
FLOAT_SETTER(setUniform4f, 4, QV_Shader::UNI_FLOAT4, "sffff:setUniform4f")
INT_SETTER(setUniform1i, 1, QV_Shader::UNI_INT, "si:setUniform1i")
INT_SETTER(setUniform2i, 2, QV_Shader::UNI_INT2, "sii:setUniform2i")
INT_SETTER(setUniform3i, 3, QV_Shader::UNI_INT3, "siii:setUniform3i")
INT_SETTER(setUniform4i, 4, QV_Shader::UNI_INT4, "siiii:setUniform4i")

PyObject *setSampler(PyObject *self, PyObject *args)
{
  QV_Shader *shader = method_self(self, FREED("setSampler"));
  const char *name = nullptr;
  int unit = 0;
  if (shader == nullptr || !PyArg_ParseTuple(args, "si:setSampler", &name, &unit)) {
    return nullptr;
  }
  const Target target = locate(shader, name, nullptr);
  if (target.location != -1) {
    if (unit < 0 || unit >= QV_Shader::MAX_SAMPLER) {
      std::printf("Invalid texture sample index: %d\n", unit);
      std::fflush(stdout);
    }
    // GL takes a sampler's texture unit as a plain integer, so the value shares UNI_INT with
    // setUniform1i and overwrites whatever that setter stored at the same location.
    shader->StoreUniform(target.location, QV_Shader::UNI_INT, &unit, int(sizeof(int)), false);
  }
  Py_RETURN_NONE;
}

/* A script value made into a uniform: its kind and the numbers stored, up to a 4 x 4 matrix. */
struct ConvertedValue {
  int kind = 0;
  int size = 0;
  // Both views share one address, so set_converted can pass floats whatever the kind is. Sixteen
  // floats hold the largest matrix, and four ints are enough because an integer list has at most
  // four items.
  union {
    float floats[16] = {};
    int ints[4];
  };
};

/* The setters of a name and one script value (and a transpose flag where format has one):
 * convert makes the value into the uniform, raising with method's name when it cannot. */
PyObject *set_converted(PyObject *self, PyObject *args, const char *method, const char *freed,
                        const char *format,
                        bool (*convert)(PyObject *value, ConvertedValue &out, const char *method))
{
  QV_Shader *shader = method_self(self, freed);
  const char *name = nullptr;
  PyObject *value = nullptr;
  int transpose = 0;
  // Formats without "|i" read two arguments and leave transpose at 0. The value is a borrowed
  // reference owned by args, so it is not released here.
  if (shader == nullptr || !PyArg_ParseTuple(args, format, &name, &value, &transpose)) {
    return nullptr;
  }
  // The name is looked up before the value is converted. After a failed build the call therefore
  // answers None even for a value that could not be converted, and a bad name is reported ahead of
  // a bad value.
  const Target target = locate(shader, name, method);
  if (target.raised) {
    return nullptr;
  }
  if (target.location == -1) {
    Py_RETURN_NONE;
  }
  ConvertedValue uniform;
  if (!convert(value, uniform, method)) {
    return nullptr;
  }
  shader->StoreUniform(target.location, uniform.kind, uniform.floats, uniform.size,
                       transpose != 0);
  Py_RETURN_NONE;
}

/* Two to four numbers of a list: the first four items are read, then the length is checked. */
template<typename T>
bool list_uniform(PyObject *list, ConvertedValue &out, const char *method, const char *type,
                  const char *article, const int kinds[3])
{
  if (!PySequence_Check(list)) {
    PyErr_Format(PyExc_TypeError, "shader.%s(...): QV_Shader, second argument is not a sequence",
                 method);
    return false;
  }
  const Py_ssize_t length = PySequence_Size(list);
  // The bound of four keeps the writes inside ints. If PySequence_Size fails it gives -1, the loop
  // does not run, and the length test below raises.
  for (Py_ssize_t i = 0; i < length && i < 4; i++) {
    PyObject *item = PySequence_GetItem(list, i);
    if constexpr (std::is_same_v<T, float>) {
      out.floats[i] = item != nullptr ? float(PyFloat_AsDouble(item)) : -1.0f;
    }
    else {
      out.ints[i] = item != nullptr ? int(PyLong_AsLong(item)) : -1;
    }
    // PySequence_GetItem returns a new reference, or null on failure, hence the variant that
    // accepts null.
    Py_XDECREF(item);
    // A converted -1 may be a genuine value, so Python's error state is asked instead of the
    // number. It also covers an item that could not be fetched. The original exception is then
    // replaced by one that names the method.
    if (PyErr_Occurred()) {
      PyErr_Clear();
      PyErr_Format(PyExc_TypeError,
                   "shader.%s(...): QV_Shader, one or more values in the list is not %s %s",
                   method, article, type);
      return false;
    }
  }
  // Items are checked before the length: five numbers fail here, while a list of five that begins
  // with a string has already failed in the loop with the message about its values.
  if (length < 2 || length > 4) {
    PyErr_Format(PyExc_TypeError,
                 "shader.%s(...): QV_Shader, second argument, invalid list size, expected %s %s "
                 "list between 2 and 4",
                 method, article, type);
    return false;
  }
  // The kinds are listed for lengths 2, 3 and 4. A list of three floats takes kinds[1], which is
  // UNI_FLOAT3, and a size of 12 bytes.
  out.kind = kinds[length - 2];
  out.size = int(sizeof(T) * size_t(length));
  return true;
}

/* An N x N matrix of a sequence of columns, stored column after column. */
template<typename Matrix, int N>
bool matrix_uniform(PyObject *value, ConvertedValue &out, const char *method, int kind,
                    bool (*to_matrix)(PyObject *, Matrix &))
{
  Matrix matrix;
  if (!to_matrix(value, matrix)) {
    // Whatever error the converter left is dropped, so that scripts see one message giving the
    // expected dimensions.
    PyErr_Clear();
    PyErr_Format(PyExc_TypeError,
                 "shader.%s(...): QV_Shader, second argument cannot be converted into a %dx%d "
                 "matrix",
                 method, N, N);
    return false;
  }
  for (int c = 0; c < N; c++) {
    for (int r = 0; r < N; r++) {
      // The matrix is indexed by row first, while GL reads columns. For N = 3, row 0 of column 2
      // goes to floats[6]. Without the transpose flag the shader then sees the same rows and
      // columns as matrix.
      out.floats[N * c + r] = float(matrix[r][c]);
    }
  }
  out.kind = kind;
  out.size = int(sizeof(float)) * N * N;
  return true;
}

bool float_list(PyObject *value, ConvertedValue &out, const char *method)
{
  static const int kinds[3] = {QV_Shader::UNI_FLOAT2, QV_Shader::UNI_FLOAT3,
                               QV_Shader::UNI_FLOAT4};
  return list_uniform<float>(value, out, method, "float", "a", kinds);
}

bool int_list(PyObject *value, ConvertedValue &out, const char *method)
{
  static const int kinds[3] = {QV_Shader::UNI_INT2, QV_Shader::UNI_INT3, QV_Shader::UNI_INT4};
  return list_uniform<int>(value, out, method, "int", "an", kinds);
}

bool matrix4(PyObject *value, ConvertedValue &out, const char *method)
{
  return matrix_uniform<MT_Mat4, 4>(value, out, method, QV_Shader::UNI_MAT4, DV_ScriptToMatrix4);
}

bool matrix3(PyObject *value, ConvertedValue &out, const char *method)
{
  return matrix_uniform<MT_Mat3, 3>(value, out, method, QV_Shader::UNI_MAT3, DV_ScriptToMatrix3);
}

// The function's name is turned into text both for the conversion errors and for the freed-object
// message, so the two cannot drift apart. The name inside format is written by hand and has to be
// kept in step.
#define CONVERTED_SETTER(method, format, convert) \
  PyObject *method(PyObject *self, PyObject *args) \
  { \
    return set_converted(self, args, #method, FREED(#method), format, convert); \
  }

// The two list setters take exactly a name and a sequence, so a third argument raises. The matrix
// setters accept an optional integer flag, 0 when left out.
CONVERTED_SETTER(setUniformfv, "sO:setUniformfv", float_list)
CONVERTED_SETTER(setUniformiv, "sO:setUniformiv", int_list)
CONVERTED_SETTER(setUniformMatrix4, "sO|i:setUniformMatrix4", matrix4)
CONVERTED_SETTER(setUniformMatrix3, "sO|i:setUniformMatrix3", matrix3)

PyObject *setUniformDef(PyObject *self, PyObject *args)
{
  QV_Shader *shader = method_self(self, FREED("setUniformDef"));
  const char *name = nullptr;
  int kind = 0;
  if (shader == nullptr || !PyArg_ParseTuple(args, "si:setUniformDef", &name, &kind)) {
    return nullptr;
  }
  const Target target = locate(shader, name, "setUniformDef");
  if (target.raised) {
    return nullptr;
  }
  if (target.location != -1) {
    // The answer of AddPredefined is ignored: defining the same uniform a second time raises
    // nothing and leaves the first kind in force.
    shader->AddPredefined(target.location, kind);
  }
  Py_RETURN_NONE;
}

// The first string of a row is the name scripts call, independent of the C++ function's name, so
// renaming a function alone does not change the script interface. The null row ends the table.
PyMethodDef shader_methods[] = {
    {"setSource", setSource, METH_VARARGS, " setSource(vertexProgram, fragmentProgram)"},
    {"delSource", delSource, METH_VARARGS, "delSource( )"},
    {"getVertexProg", getVertexProg, METH_VARARGS, "getVertexProg( )"},
    {"getFragmentProg", getFragmentProg, METH_VARARGS, "getFragmentProg( )"},
    {"setNumberOfPasses", setNumberOfPasses, METH_VARARGS, "setNumberOfPasses( max-pass )"},
    {"validate", validate, METH_VARARGS, "validate()"},
    {"isValid", isValid, METH_VARARGS, "isValid()"},
    {"setUniform1f", setUniform1f, METH_VARARGS, "setUniform1f(name, fx)"},
    {"setUniform2f", setUniform2f, METH_VARARGS, "setUniform2f(name, fx, fy)"},
    {"setUniform3f", setUniform3f, METH_VARARGS, "setUniform3f(name, fx,fy,fz) "},
    {"setUniform4f", setUniform4f, METH_VARARGS, "setUniform4f(name, fx,fy,fz, fw) "},
    {"setUniform1i", setUniform1i, METH_VARARGS, "setUniform1i(name, ix)"},
    {"setUniform2i", setUniform2i, METH_VARARGS, "setUniform2i(name, ix, iy)"},
    {"setUniform3i", setUniform3i, METH_VARARGS, "setUniform3i(name, ix,iy,iz) "},
    {"setUniform4i", setUniform4i, METH_VARARGS, "setUniform4i(name, ix,iy,iz, iw) "},
    {"setAttrib", setAttrib, METH_VARARGS, "setAttrib(enum)"},
    {"setUniformfv", setUniformfv, METH_VARARGS, "setUniformfv( float (list2 or list3 or list4) )"},
    {"setUniformiv", setUniformiv, METH_VARARGS,
     "setUniformiv( uniform_name, (list2 or list3 or list4) )"},
    {"setUniformDef", setUniformDef, METH_VARARGS, "setUniformDef(name, enum)"},
    {"setSampler", setSampler, METH_VARARGS, "setSampler(name, index)"},
    {"setUniformMatrix4", setUniformMatrix4, METH_VARARGS,
     "setUniformMatrix4(uniform_name, mat-4x4, transpose(row-major=true, col-major=false)"},
    {"setUniformMatrix3", setUniformMatrix3, METH_VARARGS,
     "setUniformMatrix3(uniform_name, list[3x3], transpose(row-major=true, col-major=false)"},
    {nullptr, nullptr, 0, nullptr},
};


} // namespace

SCRIPT_TYPE_RECORD(QV_Shader, PyObjectPlus, shader_methods, nullptr)

PyObject *QV_Shader::ReprText()
{
  // Both sources are written out in full. After a failed build both are empty, and only the labels
  // remain.
  return PyUnicode_FromFormat("QV_Shader\n\tvertex shader:%s\n\n\tfragment shader%s\n\n",
                              m_vertex.Text(), m_fragment.Text());
}
