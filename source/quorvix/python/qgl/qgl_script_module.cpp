/* The OpenGL script module: one wrapper per entry of qgl_table.def. A wrapper parses its
 * arguments with the entry's format, checks buffers whose needed size follows from the other
 * arguments, calls the function through its real prototype and converts the result. */

#include "qgl_script_module.h"

#include "qgl_buffer.h"
#include "qgl_sizes.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <cstring>

namespace
{

/* One parsed argument; converts to whatever parameter type the prototype has. */
struct QglArg {
  // code holds the format letter and so tells which member was parsed; as_long and as_double read
  // that member. A buffer argument leaves the union unset and fills buffer instead.
  union {
    unsigned char b;
    short h;
    int i;
    float f;
    double d;
  };
  PyObject *buffer = nullptr;
  char code = 0;

  // Floating values lose their fraction, so 2.7 becomes 2, and a buffer gives 0.
  long as_long() const
  {
    switch (code) {
      case 'b':
        return b;
      case 'h':
        return h;
      case 'i':
        return i;
      case 'f':
        return long(f);
      case 'd':
        return long(d);
      default:
        return 0;
    }
  }
  double as_double() const
  {
    return code == 'f' ? double(f) : code == 'd' ? d : double(as_long());
  }
  // The compiler picks among these conversions by the parameter type in the function's prototype,
  // so a wrapper can pass a[i] without a cast whatever the format letter was.
  operator GLbyte() const
  {
    return GLbyte(as_long());
  }
  operator GLubyte() const
  {
    return GLubyte(as_long());
  }
  operator GLshort() const
  {
    return GLshort(as_long());
  }
  operator GLushort() const
  {
    return GLushort(as_long());
  }
  operator GLint() const
  {
    return GLint(as_long());
  }
  operator GLuint() const
  {
    return GLuint(as_long());
  }
  operator GLfloat() const
  {
    return GLfloat(as_double());
  }
  operator GLdouble() const
  {
    return as_double();
  }
  // Hands over the element memory itself, so OpenGL reads or writes the Buffer in place. The
  // argument tuple keeps the Buffer alive during the call.
  template <typename T> operator T *() const
  {
    return static_cast<T *>(reinterpret_cast<QGL_Buffer *>(buffer)->data);
  }
};

/* Parses args with format into a: the interpreter's own parser and messages. */
bool qgl_parse(PyObject *args, const char *format, QglArg *a)
{
  // Twenty slots cover the ten arguments that the QGL_ARGS macros reach, even if all are buffers,
  // which take two slots each.
  void *p[20] = {};
  int n = 0, k = 0;
  // k counts arguments and n counts pointers. For "iO!" the result is p[0] = &a[0].i, p[1] = the
  // Buffer type and p[2] = &a[1].buffer.
  for (const char *c = format; *c; c++) {
    QglArg &arg = a[k++];
    arg.code = *c;
    switch (*c) {
      case 'b':
        p[n++] = &arg.b;
        break;
      case 'h':
        p[n++] = &arg.h;
        break;
      case 'i':
        p[n++] = &arg.i;
        break;
      case 'f':
        p[n++] = &arg.f;
        break;
      case 'd':
        p[n++] = &arg.d;
        break;
      case 'O':
        c++; /* the '!' */
        p[n++] = &qgl_buffer_Type;
        p[n++] = &arg.buffer;
        break;
    }
  }
  // An argument list cannot be built at run time, so all slots are passed and the parser takes as
  // many as the format asks for. On a mismatch it sets the exception.
  return PyArg_ParseTuple(args, format, p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], p[8],
                          p[9], p[10], p[11], p[12], p[13], p[14], p[15], p[16], p[17], p[18],
                          p[19]) != 0;
}

// Gives each function in the table a number for the switch in qgl_sizes_ok. A case label for a
// name that is not in the table does not compile.
enum QglId {
#define QGL_FUNCTION(name, result, format, count) QGL_ID_##name,
#define QGL_CONSTANT(name)
#include "qgl_table.def"
#undef QGL_FUNCTION
#undef QGL_CONSTANT
};

size_t bytes_of(const QglArg &a)
{
  return reinterpret_cast<QGL_Buffer *>(a.buffer)->nbytes;
}

/* Raises when buffer a holds fewer than needed bytes. */
bool enough(const char *name, const QglArg &a, size_t needed)
{
  if (bytes_of(a) >= needed) {
    return true;
  }
  PyErr_Format(PyExc_ValueError, "%s: the buffer holds %zu bytes, the call needs %zu", name,
               bytes_of(a), needed);
  return false;
}

// Turns a negative count into 0. Cast directly, -1 would become the largest size_t and demand an
// impossible buffer; with 0 the call goes on and OpenGL reports the bad count.
size_t count_of(int n)
{
  return n > 0 ? size_t(n) : 0;
}

/* The size checks of the calls whose pointer sizes follow from their arguments. */
bool qgl_sizes_ok(QglId id, const char *name, const QglArg *a)
{
  // The indexes follow each OpenGL function's parameter order, so a[6] is the pixel pointer of
  // glReadPixels. A changed format in the table has to be matched here.
  switch (id) {
    case QGL_ID_glReadPixels:
      // The last flag is true for the calls that write pixels into the buffer, glReadPixels and
      // glGetTexImage, and false for those that read from it.
      return enough(name, a[6], qgl_image_bytes(a[2].i, a[3].i, GLenum(a[4].i), GLenum(a[5].i), true));
    case QGL_ID_glDrawPixels:
      return enough(name, a[4], qgl_image_bytes(a[0].i, a[1].i, GLenum(a[2].i), GLenum(a[3].i), false));
    case QGL_ID_glTexImage1D:
      return enough(name, a[7], qgl_image_bytes(a[3].i, 1, GLenum(a[5].i), GLenum(a[6].i), false));
    case QGL_ID_glTexImage2D:
      return enough(name, a[8], qgl_image_bytes(a[3].i, a[4].i, GLenum(a[6].i), GLenum(a[7].i), false));
    case QGL_ID_glBitmap:
      // glBitmap has no format or type parameters; its data is one bit per pixel, which
      // GL_COLOR_INDEX with GL_BITMAP describes.
      return enough(name, a[6], qgl_image_bytes(a[0].i, a[1].i, GL_COLOR_INDEX, GL_BITMAP, false));
    case QGL_ID_glGetTexImage: {
      // The image size is not among the arguments, so it is asked of the bound texture at the
      // level in a[1]. Starting at 0 gives w and h a defined value if a query fails.
      GLint w = 0, h = 0;
      glGetTexLevelParameteriv(GLenum(a[0].i), a[1].i, GL_TEXTURE_WIDTH, &w);
      glGetTexLevelParameteriv(GLenum(a[0].i), a[1].i, GL_TEXTURE_HEIGHT, &h);
      return enough(name, a[4], qgl_image_bytes(w, h, GLenum(a[2].i), GLenum(a[3].i), true));
    }
    case QGL_ID_glSelectBuffer:
    case QGL_ID_glGenTextures:
    case QGL_ID_glDeleteTextures:
      return enough(name, a[1], count_of(a[0].i) * 4);
    case QGL_ID_glFeedbackBuffer:
      return enough(name, a[2], count_of(a[0].i) * 4);
    case QGL_ID_glAreTexturesResident:
      // Texture names take 4 bytes and the GLboolean answers 1, so 8 textures need buffers of 32
      // and 8 bytes.
      return enough(name, a[1], count_of(a[0].i) * 4) && enough(name, a[2], count_of(a[0].i));
    case QGL_ID_glPrioritizeTextures:
      return enough(name, a[1], count_of(a[0].i) * 4) && enough(name, a[2], count_of(a[0].i) * 4);
    case QGL_ID_glCallLists: {
      const int size = qgl_list_type_size(GLenum(a[1].i));
      return enough(name, a[2], count_of(a[0].i) * size_t(size ? size : 4));
    }
    case QGL_ID_glGetBooleanv:
      return enough(name, a[1], size_t(qgl_get_count(GLenum(a[0].i))));
    case QGL_ID_glGetIntegerv:
    case QGL_ID_glGetFloatv:
      return enough(name, a[1], size_t(qgl_get_count(GLenum(a[0].i))) * 4);
    case QGL_ID_glGetDoublev:
      return enough(name, a[1], size_t(qgl_get_count(GLenum(a[0].i))) * 8);
    case QGL_ID_glGetClipPlane:
      return enough(name, a[1], 4 * 8);
    case QGL_ID_glGetLightfv:
    case QGL_ID_glGetLightiv:
      return enough(name, a[2], size_t(qgl_light_count(GLenum(a[1].i))) * 4);
    case QGL_ID_glGetMaterialfv:
    case QGL_ID_glGetMaterialiv:
      return enough(name, a[2], size_t(qgl_material_count(GLenum(a[1].i))) * 4);
    case QGL_ID_glGetTexEnvfv:
    case QGL_ID_glGetTexEnviv:
      return enough(name, a[2], size_t(qgl_texenv_count(GLenum(a[1].i))) * 4);
    case QGL_ID_glGetTexGendv:
      return enough(name, a[2], size_t(qgl_texgen_count(GLenum(a[1].i))) * 8);
    case QGL_ID_glGetTexGenfv:
    case QGL_ID_glGetTexGeniv:
      return enough(name, a[2], size_t(qgl_texgen_count(GLenum(a[1].i))) * 4);
    case QGL_ID_glGetTexParameterfv:
    case QGL_ID_glGetTexParameteriv:
      return enough(name, a[2], size_t(qgl_texparameter_count(GLenum(a[1].i))) * 4);
    case QGL_ID_glGetTexLevelParameterfv:
    case QGL_ID_glGetTexLevelParameteriv:
      return enough(name, a[3], 4);
    case QGL_ID_glGetMapdv:
      return enough(name, a[2], count_of(qgl_map_count(GLenum(a[0].i), GLenum(a[1].i))) * 8);
    case QGL_ID_glGetMapfv:
    case QGL_ID_glGetMapiv:
      return enough(name, a[2], count_of(qgl_map_count(GLenum(a[0].i), GLenum(a[1].i))) * 4);
    case QGL_ID_glGetPixelMapfv:
    case QGL_ID_glGetPixelMapuiv:
      return enough(name, a[1], count_of(qgl_pixel_map_count(GLenum(a[0].i))) * 4);
    case QGL_ID_glGetPixelMapusv:
      return enough(name, a[1], count_of(qgl_pixel_map_count(GLenum(a[0].i))) * 2);
    // A stipple pattern is 32 by 32 bits, which makes 128 bytes.
    case QGL_ID_glGetPolygonStipple:
      return enough(name, a[0], 128);
    /* The calls that read a buffer: short of what they read, they would read past its end. */
    case QGL_ID_glPolygonStipple:
      return enough(name, a[0], 128);
    case QGL_ID_glClipPlane:
      return enough(name, a[1], 4 * 8);
    case QGL_ID_glLoadMatrixf:
    case QGL_ID_glMultMatrixf:
      return enough(name, a[0], 16 * 4);
    case QGL_ID_glLoadMatrixd:
    case QGL_ID_glMultMatrixd:
      return enough(name, a[0], 16 * 8);
    case QGL_ID_glEdgeFlagv:
      return enough(name, a[0], 1);
    case QGL_ID_glIndexdv:
      return enough(name, a[0], 8);
    case QGL_ID_glIndexfv:
    case QGL_ID_glIndexiv:
      return enough(name, a[0], 4);
    case QGL_ID_glIndexsv:
      return enough(name, a[0], 2);
    case QGL_ID_glRectdv:
      return enough(name, a[0], 2 * 8) && enough(name, a[1], 2 * 8);
    case QGL_ID_glRectfv:
    case QGL_ID_glRectiv:
      return enough(name, a[0], 2 * 4) && enough(name, a[1], 2 * 4);
    case QGL_ID_glRectsv:
      return enough(name, a[0], 2 * 2) && enough(name, a[1], 2 * 2);
    case QGL_ID_glFogfv:
    case QGL_ID_glFogiv:
      return enough(name, a[1], size_t(qgl_fog_count(GLenum(a[0].i))) * 4);
    case QGL_ID_glLightModelfv:
    case QGL_ID_glLightModeliv:
      return enough(name, a[1], size_t(qgl_light_model_count(GLenum(a[0].i))) * 4);
    case QGL_ID_glLightfv:
    case QGL_ID_glLightiv:
      return enough(name, a[2], size_t(qgl_light_count(GLenum(a[1].i))) * 4);
    case QGL_ID_glMaterialfv:
    case QGL_ID_glMaterialiv:
      return enough(name, a[2], size_t(qgl_material_count(GLenum(a[1].i))) * 4);
    case QGL_ID_glTexEnvfv:
    case QGL_ID_glTexEnviv:
      return enough(name, a[2], size_t(qgl_texenv_count(GLenum(a[1].i))) * 4);
    case QGL_ID_glTexGendv:
      return enough(name, a[2], size_t(qgl_texgen_count(GLenum(a[1].i))) * 8);
    case QGL_ID_glTexGenfv:
    case QGL_ID_glTexGeniv:
      return enough(name, a[2], size_t(qgl_texgen_count(GLenum(a[1].i))) * 4);
    case QGL_ID_glTexParameterfv:
    case QGL_ID_glTexParameteriv:
      return enough(name, a[2], size_t(qgl_texparameter_count(GLenum(a[1].i))) * 4);
    case QGL_ID_glPixelMapfv:
    case QGL_ID_glPixelMapuiv:
      return enough(name, a[2], count_of(a[1].i) * 4);
    case QGL_ID_glPixelMapusv:
      return enough(name, a[2], count_of(a[1].i) * 2);
    case QGL_ID_glMap1d:
      // The zeros fill the stride and order of the second direction, which a 1D map lacks. The
      // result counts values, so it is multiplied by 8 for doubles and by 4 for floats.
      return enough(name, a[5], qgl_map_values(GLenum(a[0].i), false, a[3].i, a[4].i, 0, 0) * 8);
    case QGL_ID_glMap1f:
      return enough(name, a[5], qgl_map_values(GLenum(a[0].i), false, a[3].i, a[4].i, 0, 0) * 4);
    case QGL_ID_glMap2d:
      return enough(name, a[9],
                    qgl_map_values(GLenum(a[0].i), true, a[3].i, a[4].i, a[7].i, a[8].i) * 8);
    case QGL_ID_glMap2f:
      return enough(name, a[9],
                    qgl_map_values(GLenum(a[0].i), true, a[3].i, a[4].i, a[7].i, a[8].i) * 4);
    case QGL_ID_gluPickMatrix:
      return enough(name, a[4], 4 * 4);
    case QGL_ID_gluProject:
    case QGL_ID_gluUnProject:
      // Two matrices of 16 doubles, a viewport of 4 ints and three results of one double each. The
      // chain stops at the first short buffer, so one exception is set.
      return enough(name, a[3], 16 * 8) && enough(name, a[4], 16 * 8) &&
             enough(name, a[5], 4 * 4) && enough(name, a[6], 8) && enough(name, a[7], 8) &&
             enough(name, a[8], 8);
    default: {
      /* glVertex3fv and its kind read n values from their one buffer. */
      int n, size;
      // n and size are read after qgl_vector_call_shape has returned true. For glVertex3fv they
      // are 3 and 4, so 12 bytes are needed.
      return !qgl_vector_call_shape(name, &n, &size) || enough(name, a[0], size_t(n * size));
    }
  }
}

#define QGL_ARGS_0
// Each list extends the one before it, so QGL_ARGS_3 expands to a[0], a[1], a[2].
#define QGL_ARGS_1 a[0]
#define QGL_ARGS_2 QGL_ARGS_1, a[1]
#define QGL_ARGS_3 QGL_ARGS_2, a[2]
#define QGL_ARGS_4 QGL_ARGS_3, a[3]
#define QGL_ARGS_5 QGL_ARGS_4, a[4]
#define QGL_ARGS_6 QGL_ARGS_5, a[5]
#define QGL_ARGS_7 QGL_ARGS_6, a[6]
#define QGL_ARGS_8 QGL_ARGS_7, a[7]
#define QGL_ARGS_9 QGL_ARGS_8, a[8]
#define QGL_ARGS_10 QGL_ARGS_9, a[9]

// Expands to two statements without braces, so it has to stand directly in a function body, as it
// does in QGL_FUNCTION.
#define QGL_RESULT_VOID(call) \
  call; \
  Py_RETURN_NONE
#define QGL_RESULT_INT(call) return PyLong_FromLong(long(call))
#define QGL_RESULT_BOOL(call) return PyLong_FromLong(long((call) & 0xFF))
// A null result has to be caught first, because PyUnicode_FromString needs a real string. It
// copies the text, so the Python object does not depend on OpenGL's memory.
#define QGL_RESULT_STRING(call) \
  const GLubyte *text = call; \
  if (!text) { \
    PyErr_SetString(PyExc_AttributeError, "could not get opengl string"); \
    return nullptr; \
  } \
  return PyUnicode_FromString(reinterpret_cast<const char *>(text))

// Parsing comes first because the size check reads the parsed values; either one sets the
// exception before null is returned. count is pasted into a macro name, so it has to be a plain
// number from 0 to 10 and match the arguments in format. With 0 the array still gets one element,
// as C++ has no empty arrays.
#define QGL_FUNCTION(name, result, format, count) \
  PyObject *qgl_##name(PyObject *, PyObject *args) \
  { \
    QglArg a[count > 0 ? count : 1]; \
    if (!qgl_parse(args, format, a) || !qgl_sizes_ok(QGL_ID_##name, #name, a)) { \
      return nullptr; \
    } \
    (void)a; \
    QGL_RESULT_##result(name(QGL_ARGS_##count)); \
  }
#define QGL_CONSTANT(name)
#include "qgl_table.def"
#undef QGL_FUNCTION
#undef QGL_CONSTANT

// Goes through the table again to list the wrappers by name. The interpreter keeps pointers into
// this array, so it needs static lifetime, and the null entry marks its end.
PyMethodDef qgl_methods[] = {
    qgl_buffer_def,
#define QGL_FUNCTION(name, result, format, count) \
  {#name, qgl_##name, METH_VARARGS, "no string"},
#define QGL_CONSTANT(name)
#include "qgl_table.def"
#undef QGL_FUNCTION
#undef QGL_CONSTANT
    {nullptr, nullptr, 0, nullptr}};

PyModuleDef qgl_module_def = {PyModuleDef_HEAD_INIT, "qgl", nullptr, -1, qgl_methods,
                              nullptr, nullptr, nullptr, nullptr};

} // namespace

PyObject *qgl_script_module_init(void)
{
  PyObject *mod = PyModule_Create(&qgl_module_def);
  if (!mod) {
    return nullptr;
  }
  // The entry in sys.modules lets a script's import find the module. The dictionary takes its own
  // reference, so the one in mod still goes to the caller.
  PyDict_SetItemString(PyImport_GetModuleDict(), "qgl", mod);
  // The type has to be ready before a script creates or passes a Buffer, since qgl_buffer_alloc
  // and the "O!" check in qgl_parse use it.
  if (qgl_buffer_type_ready() < 0) {
    Py_DECREF(mod);
    return nullptr;
  }
#define QGL_FUNCTION(name, result, format, count)
// Going through int keeps large masks usable: 0xFFFFFFFF becomes -1, which the "i" format accepts
// where 4294967295 would overflow, and QglArg's GLuint conversion turns it back into 0xFFFFFFFF.
#define QGL_CONSTANT(name) PyModule_AddIntConstant(mod, #name, long(int(unsigned(name))));
#include "qgl_table.def"
#undef QGL_FUNCTION
#undef QGL_CONSTANT
  /* The OpenGL 1.1 value: later headers widen the attribute mask to all 32 bits. */
  PyModule_AddIntConstant(mod, "GL_ALL_ATTRIB_BITS", 0x000FFFFF);
  return mod;
}
