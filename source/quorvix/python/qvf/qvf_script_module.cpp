/* The font-drawing script module: each function parses its arguments and calls one operation of
 * the font library, which ignores slots that hold no font. */

#include "qvf_script_module.h"

#include "QVF_api.h"

namespace
{

// Exposes text drawing to Python as the module "qvf". Apart from load, its functions take a font
// id first and hand their values to the library, where settings are made ahead of the draw call
// that uses them. A failed parse returns null with the Python exception already set, before the
// library is touched. The table ties script names to the functions, and the init function builds
// the module, registers it and adds the option constants that enable and disable expect.
#define QVF_FONTID_DOC "   :arg fontid: The id of the typeface as returned by :func:`qvf.load`, for default font use 0.\n   :type fontid: int\n"

PyObject *py_qvf_aspect(PyObject *, PyObject *args)
{
  int fontid;
  float aspect;
  // The text after the colon is the function name Python shows in argument errors. An int is
  // accepted for the float, but not a float for the id.
  if (!PyArg_ParseTuple(args, "if:QVF.aspect", &fontid, &aspect)) {
    return nullptr;
  }
  QVF_aspect_set(fontid, aspect);
  Py_RETURN_NONE;
}

PyObject *py_qvf_blur(PyObject *, PyObject *args)
{
  int fontid, radius;
  // The radius must be a Python int: 2.5 raises a TypeError instead of being rounded.
  if (!PyArg_ParseTuple(args, "ii:QVF.blur", &fontid, &radius)) {
    return nullptr;
  }
  QVF_blur_set(fontid, radius);
  Py_RETURN_NONE;
}

PyObject *py_qvf_clipping(PyObject *, PyObject *args)
{
  int fontid;
  float xmin, ymin, xmax, ymax;
  if (!PyArg_ParseTuple(args, "iffff:QVF.clipping", &fontid, &xmin, &ymin, &xmax, &ymax)) {
    return nullptr;
  }
  // Passes on the bounds only, in the order minimum x and y, then maximum x and y; the CLIPPING
  // option is switched separately through enable.
  QVF_clipping_set(fontid, xmin, ymin, xmax, ymax);
  Py_RETURN_NONE;
}

PyObject *py_qvf_disable(PyObject *, PyObject *args)
{
  int fontid, option;
  if (!PyArg_ParseTuple(args, "ii:QVF.disable", &fontid, &option)) {
    return nullptr;
  }
  // The option goes through unchecked, so scripts should take it from the module's constants
  // rather than write a number.
  QVF_option_disable(fontid, option);
  Py_RETURN_NONE;
}

PyObject *py_qvf_dimensions(PyObject *, PyObject *args)
{
  int fontid;
  const char *text;
  // The text arrives as UTF-8 owned by the Python string, so it must not be freed and is valid
  // only during the call. None or a string with an embedded null character is refused.
  if (!PyArg_ParseTuple(args, "is:QVF.dimensions", &fontid, &text)) {
    return nullptr;
  }
  /* A slot without a font leaves both untouched: they read 0. */
  float width = 0.0f, height = 0.0f;
  QVF_text_bounds(fontid, text, &width, &height);
  // Both floats go into one new tuple, so a script can unpack width and height directly.
  return Py_BuildValue("(ff)", width, height);
}

PyObject *py_qvf_draw(PyObject *, PyObject *args)
{
  int fontid;
  const char *text;
  if (!PyArg_ParseTuple(args, "is:QVF.draw", &fontid, &text)) {
    return nullptr;
  }
  // Takes no position or size: those come from earlier calls with the same font id.
  QVF_text_draw(fontid, text);
  Py_RETURN_NONE;
}

PyObject *py_qvf_enable(PyObject *, PyObject *args)
{
  int fontid, option;
  if (!PyArg_ParseTuple(args, "ii:QVF.enable", &fontid, &option)) {
    return nullptr;
  }
  // Counterpart of disable, with the same constants. Setting an angle, bounds or a shadow does not
  // call this, so a script has to do it as well.
  QVF_option_enable(fontid, option);
  Py_RETURN_NONE;
}

PyObject *py_qvf_position(PyObject *, PyObject *args)
{
  int fontid;
  float x, y, z;
  // All three coordinates are required; a two-dimensional caller still has to pass a z, such as 0.
  if (!PyArg_ParseTuple(args, "ifff:QVF.position", &fontid, &x, &y, &z)) {
    return nullptr;
  }
  QVF_pen_position_set(fontid, x, y, z);
  Py_RETURN_NONE;
}

PyObject *py_qvf_rotation(PyObject *, PyObject *args)
{
  int fontid;
  float angle;
  if (!PyArg_ParseTuple(args, "if:QVF.rotation", &fontid, &angle)) {
    return nullptr;
  }
  // The angle is handed over without any conversion of units.
  QVF_rotation_set(fontid, angle);
  Py_RETURN_NONE;
}

PyObject *py_qvf_shadow(PyObject *, PyObject *args)
{
  int fontid, level;
  float r, g, b, a;
  if (!PyArg_ParseTuple(args, "iiffff:QVF.shadow", &fontid, &level, &r, &g, &b, &a)) {
    return nullptr;
  }
  // Only these three blur levels reach the library. A level of 4, for example, raises the
  // exception and leaves the earlier shadow settings as they were.
  if (level != 0 && level != 3 && level != 5) {
    PyErr_SetString(PyExc_TypeError, "qvf.shadow expected arg to be in (0, 3, 5)");
    return nullptr;
  }
  QVF_shadow_set(fontid, level, r, g, b, a);
  Py_RETURN_NONE;
}

PyObject *py_qvf_shadow_offset(PyObject *, PyObject *args)
{
  int fontid, x, y;
  // Offsets are whole numbers here, and may be negative.
  if (!PyArg_ParseTuple(args, "iii:QVF.shadow_offset", &fontid, &x, &y)) {
    return nullptr;
  }
  QVF_shadow_offset_set(fontid, x, y);
  Py_RETURN_NONE;
}

PyObject *py_qvf_size(PyObject *, PyObject *args)
{
  int fontid, size, dpi;
  // The dpi has no default, so a call with only an id and a size fails to parse.
  if (!PyArg_ParseTuple(args, "iii:QVF.size", &fontid, &size, &dpi)) {
    return nullptr;
  }
  QVF_size_set(fontid, size, dpi);
  Py_RETURN_NONE;
}

PyObject *py_qvf_load(PyObject *, PyObject *args)
{
  const char *filename;
  if (!PyArg_ParseTuple(args, "s:qvf.load", &filename)) {
    return nullptr;
  }
  // The library's result is returned as it is, so a failed load gives the script -1 rather than an
  // exception, and the script has to test for it before using the id.
  return PyLong_FromLong(QVF_font_load(filename));
}

// Each row pairs the script name with its function, calling convention and help text; adjacent
// string literals are joined, which is how the shared font id paragraph gets in. The row of nulls
// ends the table and must stay last. The module refers to this array while it exists, so it cannot
// be a local.
PyMethodDef qvf_methods[] = {
    {"aspect", py_qvf_aspect, METH_VARARGS, ".. function:: aspect(fontid, aspect)\n\n   Set the aspect for drawing text.\n\n" QVF_FONTID_DOC "   :arg aspect: The aspect ratio for text drawing to use.\n   :type aspect: float\n"},
    {"blur", py_qvf_blur, METH_VARARGS, ".. function:: blur(fontid, radius)\n\n   Set the blur radius for drawing text.\n\n" QVF_FONTID_DOC "   :arg radius: The radius for blurring text (in pixels).\n   :type radius: int\n"},
    {"clipping", py_qvf_clipping, METH_VARARGS, ".. function:: clipping(fontid, xmin, ymin, xmax, ymax)\n\n   Set the clipping, enable/disable using CLIPPING.\n\n" QVF_FONTID_DOC "   :arg xmin: Clip the drawing area by these bounds.\n   :type xmin: float\n   :arg ymin: Clip the drawing area by these bounds.\n   :type ymin: float\n   :arg xmax: Clip the drawing area by these bounds.\n   :type xmax: float\n   :arg ymax: Clip the drawing area by these bounds.\n   :type ymax: float\n"},
    {"disable", py_qvf_disable, METH_VARARGS, ".. function:: disable(fontid, option)\n\n   Disable option.\n\n" QVF_FONTID_DOC "   :arg option: One of ROTATION, CLIPPING, SHADOW or KERNING_DEFAULT.\n   :type option: int\n"},
    {"dimensions", py_qvf_dimensions, METH_VARARGS, ".. function:: dimensions(fontid, text)\n\n   Return the width and height of the text.\n\n" QVF_FONTID_DOC "   :arg text: the text to measure.\n   :type text: string\n   :return: the width and height of the text.\n   :rtype: tuple of 2 floats\n"},
    {"draw", py_qvf_draw, METH_VARARGS, ".. function:: draw(fontid, text)\n\n   Draw text in the current context.\n\n" QVF_FONTID_DOC "   :arg text: the text to draw.\n   :type text: string\n"},
    {"enable", py_qvf_enable, METH_VARARGS, ".. function:: enable(fontid, option)\n\n   Enable option.\n\n" QVF_FONTID_DOC "   :arg option: One of ROTATION, CLIPPING, SHADOW or KERNING_DEFAULT.\n   :type option: int\n"},
    {"position", py_qvf_position, METH_VARARGS, ".. function:: position(fontid, x, y, z)\n\n   Set the position for drawing text.\n\n" QVF_FONTID_DOC "   :arg x: X axis position to draw the text.\n   :type x: float\n   :arg y: Y axis position to draw the text.\n   :type y: float\n   :arg z: Z axis position to draw the text.\n   :type z: float\n"},
    {"rotation", py_qvf_rotation, METH_VARARGS, ".. function:: rotation(fontid, angle)\n\n   Set the text rotation angle, enable/disable using ROTATION.\n\n" QVF_FONTID_DOC "   :arg angle: The angle for text drawing to use.\n   :type angle: float\n"},
    {"shadow", py_qvf_shadow, METH_VARARGS, ".. function:: shadow(fontid, level, r, g, b, a)\n\n   Shadow options, enable/disable using SHADOW .\n\n" QVF_FONTID_DOC "   :arg level: The blur level, can be 3, 5 or 0.\n   :type level: int\n   :arg r: Shadow color (red channel 0.0 - 1.0).\n   :type r: float\n   :arg g: Shadow color (green channel 0.0 - 1.0).\n   :type g: float\n   :arg b: Shadow color (blue channel 0.0 - 1.0).\n   :type b: float\n   :arg a: Shadow color (alpha channel 0.0 - 1.0).\n   :type a: float\n"},
    {"shadow_offset", py_qvf_shadow_offset, METH_VARARGS, ".. function:: shadow_offset(fontid, x, y)\n\n   Set the offset for shadow text.\n\n" QVF_FONTID_DOC "   :arg x: Vertical shadow offset value in pixels.\n   :type x: float\n   :arg y: Horizontal shadow offset value in pixels.\n   :type y: float\n"},
    {"size", py_qvf_size, METH_VARARGS, ".. function:: size(fontid, size, dpi)\n\n   Set the size and dpi for drawing text.\n\n" QVF_FONTID_DOC "   :arg size: Point size of the font.\n   :type size: int\n   :arg dpi: dots per inch value to use for drawing.\n   :type dpi: int\n"},
    {"load", py_qvf_load, METH_VARARGS, ".. function:: load(filename)\n\n   Load a new font.\n\n   :arg filename: the filename of the font.\n   :type filename: string\n   :return: the new font's fontid or -1 if there was an error.\n   :rtype: integer\n"},
    {nullptr, nullptr, 0, nullptr}};

// The -1 says that the module keeps its state in globals, which rules out separate copies for
// sub-interpreters.
PyModuleDef qvf_module_def = {PyModuleDef_HEAD_INIT, "qvf",
                              "This module provides access to quorvixs text drawing functions.\n", -1,
                              qvf_methods, nullptr, nullptr, nullptr, nullptr};

} // namespace

// Needs a running interpreter. It is the one function here visible outside, since the rest sits in
// the unnamed namespace.
PyObject *qvf_script_module_init(void)
{
  PyObject *mod = PyModule_Create(&qvf_module_def);
  if (!mod) {
    return nullptr;
  }
  // With the module in sys.modules, "import qvf" finds it without searching for a file. The
  // dictionary takes its own reference, so the one returned below still belongs to the caller.
  PyDict_SetItemString(PyImport_GetModuleDict(), "qvf", mod);
  // Added after registration, which works because sys.modules holds this same object. The values
  // come from the library's header, so scripts follow it if they change.
  PyModule_AddIntConstant(mod, "ROTATION", QVF_ROTATION);
  PyModule_AddIntConstant(mod, "CLIPPING", QVF_CLIPPING);
  PyModule_AddIntConstant(mod, "SHADOW", QVF_SHADOW);
  PyModule_AddIntConstant(mod, "KERNING_DEFAULT", QVF_KERNING_DEFAULT);
  return mod;
}
