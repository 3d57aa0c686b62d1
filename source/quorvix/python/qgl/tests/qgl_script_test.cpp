/* The drawing script modules: the OpenGL module's Buffer in a plain interpreter, its wrappers and
 * the font module in a GLX context on the private Xvfb (Mesa llvmpipe). */

#include "qgl_script_module.h"
#include "qvf_script_module.h"

#include "QVF_api.h"
#include "qvf_intern.h"
#include "qpy_script_eval.h"

#include <gtest/gtest.h>

#include <string>

/* One hidden 64x64 GLX window on the private Xvfb, current for the rest of the program; false
 * with the reason when none can be had. */
bool gl_context(std::string *reason);

namespace
{

// Brings up one interpreter and one font library that all tests in the program share. Each test
// hands small scripts to py(), which puts the imports in front and returns the outcome as text to
// compare. Tests that draw or query GL state first ask gl_context() for a context and skip without
// one. Interpreter, context, GL state and font slots outlive a single test, so a script that
// changes lasting state can affect the ones after it.
struct QglEnvironment : testing::Environment {
  void SetUp() override
  {
    // Passing 0 leaves Python's signal handlers uninstalled, so the test program keeps its own
    // signal behaviour.
    Py_InitializeEx(0);
    PyObject *mod = qgl_script_module_init();
    ASSERT_NE(mod, nullptr);
    // Drops only the caller's reference; the entry in sys.modules keeps the module alive for the
    // import in py().
    Py_DECREF(mod);
    // The library has to start before the scripts below load fonts, and a nonzero result stops the
    // setup here.
    ASSERT_EQ(QVF_library_init(11, 72), 0);
    mod = qvf_script_module_init();
    ASSERT_NE(mod, nullptr);
    Py_DECREF(mod);
  }
  void TearDown() override
  {
    // The interpreter ends before the library, so Python code that runs during finalization still
    // finds the library up.
    Py_FinalizeEx();
    QVF_library_exit();
  }
};
// The initializer registers the environment before main starts, so this file needs no main of its
// own. GoogleTest takes ownership of the object and deletes it; the pointer exists only to give
// the call a place at namespace scope and must not be deleted here.
testing::Environment *const qgl_env = testing::AddGlobalTestEnvironment(new QglEnvironment);

// The star import makes the wrappers and constants available by bare name, while the font module
// keeps its qvf prefix. The answer is the text of the script's result variable, "error: " with the
// exception type and message if the script raises, or an empty string if it sets no result. A
// string result comes back without quotes.
std::string py(const std::string &code)
{
  return qpy_test_eval("from qgl import *\nimport qvf\n" + code);
}

// Runs without a GL context, since a Buffer is plain memory with a type and dimensions. The cases
// pin both the values and the exact error texts, so rewording a message in the module means
// changing it here too.
TEST(QglBuffer, ConstructionIndexingAndAssignment)
{
  // Indexing a two-dimensional buffer yields a view on the same storage: v[0] = 9 on row 1 shows
  // up in b.list, and a row stays usable after the buffer it came from has gone out of reach.
  // GL_BYTE elements are unsigned, so 255 reads back as 255 and 300 overflows. A dimension that is
  // not a number becomes 1. Sizes must fail rather than wrap: [65536] * 5 asks for 2^80 elements,
  // more than 64 bits can count. An empty list or None gives no dimensions, so any index is out of
  // range.
  const QpyScriptCase cases[] = {
      {"b = Buffer(GL_FLOAT, 4)\nresult = b.list, b.dimensions, len(b)", "([0.0, 0.0, 0.0, 0.0], [4], 4)"},
      {"b = Buffer(GL_INT, [2, 3], [[1, 2, 3], [4, 5, 6]])\nv = b[1]\nv[0] = 9\nresult = b.list, len(v)", "([[1, 2, 3], [9, 5, 6]], 3)"},
      {"b = Buffer(GL_INT, [2, 3], [[1, 2, 3], [4, 5, 6]])\nb[1][0] = 9\nresult = b", "[[1, 2, 3], [9, 5, 6]]"},
      {"b = Buffer(GL_INT, [2, 3])\nb[0] = [7, 8, 9]\nresult = b.list", "[[7, 8, 9], [0, 0, 0]]"},
      {"result = Buffer(GL_SHORT, [2, 'a']).dimensions", "[2, 1]"},
      {"Buffer(GL_INT, 3, [1, 2])", "error: TypeError: size mismatch in assignment. Expected size: 3 (size provided: 2)"},
      {"Buffer(GL_INT, 3, 5)", "error: TypeError: illegal argument type for built-in operation"},
      {"Buffer(0x1401, 3)", "error: AttributeError: invalid first argument type, should be one of GL_BYTE, GL_SHORT, GL_INT, GL_FLOAT or GL_DOUBLE"},
      {"Buffer(GL_INT, [1] * 257)", "error: AttributeError: too many dimensions, max is 256"},
      {"result = Buffer(GL_INT, [1] * 256).dimensions[255]", "1"},
      {"Buffer('x', 3)", "error: AttributeError: expected an int and one or two PyObjects"},
      {"b = Buffer(GL_BYTE, 2)\nb[0] = 255\nresult = b[0]", "255"},
      {"b = Buffer(GL_BYTE, 2)\nb[0] = 300", "error: OverflowError: unsigned byte integer is greater than maximum"},
      {"b = Buffer(GL_FLOAT, 2)\nb[0] = 'a'", "error: TypeError: Coordinates must be floats"},
      {"b = Buffer(GL_SHORT, 2)\nb[1] = 'a'", "error: TypeError: Coordinates must be ints"},
      {"b = Buffer(GL_DOUBLE, 2)\nb[1] = 0.25\nresult = b[1], b[-1]", "(0.25, 0.25)"},
      {"Buffer(GL_FLOAT, 4)[4]", "error: IndexError: array index out of range"},
      {"b = Buffer(GL_FLOAT, 4)\nb[4] = 1", "error: IndexError: array assignment index out of range"},
      {"v = Buffer(GL_INT, [2, 2], [[1, 2], [3, 4]])[1]\nv[0] = 5\nresult = v.list", "[5, 4]"},
      {"Buffer(GL_INT, 2).size", "error: AttributeError: size"},
      {"b = Buffer(GL_INT, [])\nresult = len(b), b.dimensions, b.list", "(0, [], [])"},
      {"Buffer(GL_INT, [])[0]", "error: IndexError: array index out of range"},
      {"Buffer(GL_INT, None)[0]", "error: IndexError: array index out of range"},
      {"Buffer(GL_INT, -3)", "error: ValueError: Buffer dimensions must not be negative"},
      {"Buffer(GL_INT, [2, -1])", "error: ValueError: Buffer dimensions must not be negative"},
      {"Buffer(GL_DOUBLE, [65536] * 5)", "error: ValueError: Buffer dimensions are too large"},
      {"Buffer(GL_DOUBLE, 2 ** 40)", "error: ValueError: Buffer dimensions are too large"},
      {"result = len(Buffer(GL_INT, [0, 3])), Buffer(GL_INT, [0, 3]).list", "(0, [])"},
  };
  // Each entry is a script and the exact text expected from it; the lambda sends every script
  // through py() so that it gets the imports.
  qpy_test_cases(cases, std::size(cases), [](const char *code) { return py(code); });
}

// Needs no context: the failing calls are turned down while their Python arguments are parsed,
// before GL is reached.
TEST(QglModule, TableAndConstants)
{
  // The first case counts names by prefix, and the test is case-sensitive, so glu functions fall
  // under 'gl' and constants under 'GL_'. Adding or removing a wrapper or constant changes 322 or
  // 435. GL_CLIENT_ALL_ATTRIB_BITS has all 32 bits set and is expected as the signed value -1. A
  // list is refused where a buffer is required even if it has the right length, because GL needs
  // memory to write into.
  const QpyScriptCase cases[] = {
      {"import qgl\nresult = len([n for n in dir(qgl) if n.startswith('gl')]), len([n for n in dir(qgl) if n.startswith('GL_')])", "(322, 435)"},
      {"result = GL_CLIENT_ALL_ATTRIB_BITS, hex(GL_ALL_ATTRIB_BITS), hex(GL_TEXTURE_2D), hex(GL_TEXTURE_BINDING_2D), hex(GL_POLYGON_OFFSET_UNITS)", "(-1, '0xfffff', '0xde1', '0x8069', '0x2a00')"},
      {"result = glAccum.__doc__, gluUnProject.__doc__", "('no string', 'no string')"},
      {"glColor3ub(256, 0, 0)", "error: OverflowError: unsigned byte integer is greater than maximum"},
      {"glGetIntegerv(GL_VIEWPORT, [0, 0, 0, 0])", "error: TypeError: argument 2 must be buffer, not list"},
      {"glVertex2f(1)", "error: TypeError: function takes exactly 2 arguments (1 given)"},
  };
  qpy_test_cases(cases, std::size(cases), [](const char *code) { return py(code); });
}

// Checks that the wrappers reach GL with correct arguments, and that a buffer too small for the
// call raises ValueError naming both byte counts. Without a context the whole test is skipped, not
// failed.
TEST(QglWrappers, CallsInAContext)
{
  std::string reason;
  if (!gl_context(&reason)) {
    GTEST_SKIP() << "no GL context: " << reason;
  }
  // The cases run in order on one context, and later ones use state left by earlier ones. The
  // first sets the 64 x 64 viewport, so gluProject maps x = 0.5 to (0.5 + 1) * 32 = 48. The
  // identity matrices from that case then place the line at y = 0.01 on (0.01 + 1) * 32 = 32.32,
  // which is row 32. The alignment case catches its own exception so that it can put
  // GL_PACK_ALIGNMENT back to 4; otherwise later reads would be measured with 8.
  const QpyScriptCase cases[] = {
      {"glViewport(0, 0, 64, 64)\nv = Buffer(GL_INT, 4)\nglGetIntegerv(GL_VIEWPORT, v)\nresult = v.list", "[0, 0, 64, 64]"},
      {"glGetIntegerv(GL_VIEWPORT, Buffer(GL_INT, 3))", "error: ValueError: glGetIntegerv: the buffer holds 12 bytes, the call needs 16"},
      {"glGetDoublev(GL_MODELVIEW_MATRIX, Buffer(GL_DOUBLE, 15))", "error: ValueError: glGetDoublev: the buffer holds 120 bytes, the call needs 128"},
      {"glColor3ub(255, 128, 0)\nc = Buffer(GL_FLOAT, 4)\nglGetFloatv(GL_CURRENT_COLOR, c)\nresult = [round(x, 2) for x in c.list]", "[1.0, 0.5, 0.0, 1.0]"},
      {"result = glIsEnabled(GL_BLEND) in (0, 1), type(glGetString(GL_VERSION)).__name__, glGetError()", "(True, 'str', 0)"},
      {"m = Buffer(GL_DOUBLE, 16)\np = Buffer(GL_DOUBLE, 16)\nv = Buffer(GL_INT, 4)\n"
       "glMatrixMode(GL_PROJECTION)\nglLoadIdentity()\nglMatrixMode(GL_MODELVIEW)\nglLoadIdentity()\n"
       "glGetDoublev(GL_MODELVIEW_MATRIX, m)\nglGetDoublev(GL_PROJECTION_MATRIX, p)\nglGetIntegerv(GL_VIEWPORT, v)\n"
       "x, y, z = Buffer(GL_DOUBLE, 1), Buffer(GL_DOUBLE, 1), Buffer(GL_DOUBLE, 1)\n"
       "r = gluProject(0.5, 0, 0, m, p, v, x, y, z)\nresult = r, x[0], y[0], z[0]", "(1, 48.0, 32.0, 0.5)"},
      {"glClearColor(0, 0, 0, 1)\nglClear(GL_COLOR_BUFFER_BIT)\nglColor3f(1, 1, 1)\n"
       "r = [glBegin(GL_LINES), glVertex2f(-1, 0.01), glVertex2f(1, 0.01), glEnd()]\nglFinish()\n"
       "px = Buffer(GL_BYTE, [64, 64, 4])\nglReadPixels(0, 0, 64, 64, GL_RGBA, GL_UNSIGNED_BYTE, px)\n"
       "lit = [y for y in range(64) if px[y][10][0] > 128]\nresult = r, lit", "([None, None, None, None], [32])"},
      {"glReadPixels(0, 0, 64, 64, GL_RGBA, GL_UNSIGNED_BYTE, Buffer(GL_BYTE, [64, 64, 3]))", "error: ValueError: glReadPixels: the buffer holds 12288 bytes, the call needs 16384"},
      {"glPixelStorei(GL_PACK_ALIGNMENT, 8)\nb = Buffer(GL_BYTE, 3 * 3 + 3)\ne = None\n"
       "try:\n    glReadPixels(0, 0, 3, 2, GL_RGB, GL_UNSIGNED_BYTE, b)\nexcept ValueError as x:\n    e = str(x)\n"
       "glPixelStorei(GL_PACK_ALIGNMENT, 4)\nresult = e", "glReadPixels: the buffer holds 12 bytes, the call needs 25"},
      {"glDrawPixels(4, 4, GL_RGBA, GL_FLOAT, Buffer(GL_FLOAT, 63))", "error: ValueError: glDrawPixels: the buffer holds 252 bytes, the call needs 256"},
      {"glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, Buffer(GL_BYTE, 60))", "error: ValueError: glTexImage2D: the buffer holds 60 bytes, the call needs 64"},
      {"glTexImage1D(GL_TEXTURE_1D, 0, GL_RGBA, 8, 0, GL_RGBA, GL_UNSIGNED_BYTE, Buffer(GL_BYTE, 31))", "error: ValueError: glTexImage1D: the buffer holds 31 bytes, the call needs 32"},
      {"t = Buffer(GL_INT, 2)\nglGenTextures(2, t)\nglBindTexture(GL_TEXTURE_2D, t[0])\n"
       "glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, Buffer(GL_BYTE, 16, list(range(16))))\n"
       "out = Buffer(GL_BYTE, 16)\nglGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, out)\n"
       "e = None\ntry:\n    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, Buffer(GL_BYTE, 15))\nexcept ValueError as x:\n    e = str(x)\n"
       "glDeleteTextures(2, t)\nresult = out.list[:5], t[0] != t[1], e", "([0, 1, 2, 3, 4], True, 'glGetTexImage: the buffer holds 15 bytes, the call needs 16')"},
      {"glGenTextures(2, Buffer(GL_INT, 1))", "error: ValueError: glGenTextures: the buffer holds 4 bytes, the call needs 8"},
      {"glDeleteTextures(3, Buffer(GL_INT, 2))", "error: ValueError: glDeleteTextures: the buffer holds 8 bytes, the call needs 12"},
      {"glSelectBuffer(100, Buffer(GL_INT, 10))", "error: ValueError: glSelectBuffer: the buffer holds 40 bytes, the call needs 400"},
      {"glFeedbackBuffer(8, GL_2D, Buffer(GL_FLOAT, 4))", "error: ValueError: glFeedbackBuffer: the buffer holds 16 bytes, the call needs 32"},
      {"glCallLists(3, GL_INT, Buffer(GL_INT, 2))", "error: ValueError: glCallLists: the buffer holds 8 bytes, the call needs 12"},
      {"glCallLists(4, GL_3_BYTES, Buffer(GL_BYTE, 11))", "error: ValueError: glCallLists: the buffer holds 11 bytes, the call needs 12"},
      {"l = glGenLists(1)\nglNewList(l, GL_COMPILE)\nglEndList()\nglCallLists(1, GL_INT, Buffer(GL_INT, 1, [l]))\nresult = glIsList(l), glGetError()", "(1, 0)"},
      {"glGetLightfv(GL_LIGHT0, GL_POSITION, Buffer(GL_FLOAT, 3))", "error: ValueError: glGetLightfv: the buffer holds 12 bytes, the call needs 16"},
      {"glGetMaterialfv(GL_FRONT, GL_DIFFUSE, Buffer(GL_FLOAT, 3))", "error: ValueError: glGetMaterialfv: the buffer holds 12 bytes, the call needs 16"},
      {"glGetClipPlane(GL_CLIP_PLANE0, Buffer(GL_DOUBLE, 3))", "error: ValueError: glGetClipPlane: the buffer holds 24 bytes, the call needs 32"},
      {"glGetPolygonStipple(Buffer(GL_BYTE, 127))", "error: ValueError: glGetPolygonStipple: the buffer holds 127 bytes, the call needs 128"},
      {"glPixelMapfv(GL_PIXEL_MAP_R_TO_R, 8, Buffer(GL_FLOAT, 8))\nglGetPixelMapfv(GL_PIXEL_MAP_R_TO_R, Buffer(GL_FLOAT, 4))", "error: ValueError: glGetPixelMapfv: the buffer holds 16 bytes, the call needs 32"},
      {"ctl = Buffer(GL_FLOAT, 12, [0] * 12)\nglMap1f(GL_MAP1_VERTEX_3, 0, 1, 3, 4, ctl)\nglGetMapfv(GL_MAP1_VERTEX_3, GL_COEFF, Buffer(GL_FLOAT, 11))", "error: ValueError: glGetMapfv: the buffer holds 44 bytes, the call needs 48"},
  };
  qpy_test_cases(cases, std::size(cases), [](const char *code) { return py(code); });
}

/* The calls that read through a buffer: one shorter than what the call reads is refused before
 * the call, which would read past its end. */
TEST(QglWrappers, CallsThatReadABufferNeedAllItReads)
{
  // Filled in by gl_context() on failure and shown in the skip message.
  std::string reason;
  if (!gl_context(&reason)) {
    GTEST_SKIP() << "no GL context: " << reason;
  }
  // Most buffers are just short, often by one element. The need comes from the call's name
  // (glVertex3fv: 3 * 4 = 12), from a parameter (GL_POSITION: 4 floats, 16 bytes) or from strides
  // and orders (glMap1f with stride 3 and order 4: 3 * 3 + 3 = 12 floats). glRectfv has its second
  // corner short, so both pointers must be checked. The stride of 2 is below the 3 components:
  // nothing is read, the call goes through and GL reports the error itself. The last case shows
  // that buffers of the right size do arrive, with the x translation at element 12.
  const QpyScriptCase cases[] = {
      {"glVertex3fv(Buffer(GL_FLOAT, 2))", "error: ValueError: glVertex3fv: the buffer holds 8 bytes, the call needs 12"},
      {"glColor4ubv(Buffer(GL_BYTE, 3))", "error: ValueError: glColor4ubv: the buffer holds 3 bytes, the call needs 4"},
      {"glTexCoord2dv(Buffer(GL_DOUBLE, 1))", "error: ValueError: glTexCoord2dv: the buffer holds 8 bytes, the call needs 16"},
      {"glIndexdv(Buffer(GL_FLOAT, 1))", "error: ValueError: glIndexdv: the buffer holds 4 bytes, the call needs 8"},
      {"glRectfv(Buffer(GL_FLOAT, 2), Buffer(GL_FLOAT, 1))", "error: ValueError: glRectfv: the buffer holds 4 bytes, the call needs 8"},
      {"glLoadMatrixf(Buffer(GL_FLOAT, 15))", "error: ValueError: glLoadMatrixf: the buffer holds 60 bytes, the call needs 64"},
      {"glMultMatrixd(Buffer(GL_DOUBLE, 1))", "error: ValueError: glMultMatrixd: the buffer holds 8 bytes, the call needs 128"},
      {"glLightfv(GL_LIGHT0, GL_POSITION, Buffer(GL_FLOAT, 3))", "error: ValueError: glLightfv: the buffer holds 12 bytes, the call needs 16"},
      {"glMaterialfv(GL_FRONT, GL_AMBIENT, Buffer(GL_FLOAT, 1))", "error: ValueError: glMaterialfv: the buffer holds 4 bytes, the call needs 16"},
      {"glFogfv(GL_FOG_COLOR, Buffer(GL_FLOAT, 3))", "error: ValueError: glFogfv: the buffer holds 12 bytes, the call needs 16"},
      {"glClipPlane(GL_CLIP_PLANE0, Buffer(GL_DOUBLE, 3))", "error: ValueError: glClipPlane: the buffer holds 24 bytes, the call needs 32"},
      {"glPolygonStipple(Buffer(GL_BYTE, 127))", "error: ValueError: glPolygonStipple: the buffer holds 127 bytes, the call needs 128"},
      {"glPixelMapfv(GL_PIXEL_MAP_R_TO_R, 8, Buffer(GL_FLOAT, 7))", "error: ValueError: glPixelMapfv: the buffer holds 28 bytes, the call needs 32"},
      {"glMap1f(GL_MAP1_VERTEX_3, 0, 1, 3, 4, Buffer(GL_FLOAT, 11))", "error: ValueError: glMap1f: the buffer holds 44 bytes, the call needs 48"},
      {"glMap2f(GL_MAP2_VERTEX_3, 0, 1, 3, 2, 0, 1, 6, 2, Buffer(GL_FLOAT, 11))", "error: ValueError: glMap2f: the buffer holds 44 bytes, the call needs 48"},
      {"glMap1f(GL_MAP1_VERTEX_3, 0, 1, 2, 4, Buffer(GL_FLOAT, 1))\nresult = glGetError() == GL_INVALID_VALUE", "True"},
      {"gluPickMatrix(1, 2, 3, 4, Buffer(GL_INT, 3))", "error: ValueError: gluPickMatrix: the buffer holds 12 bytes, the call needs 16"},
      {"x = Buffer(GL_DOUBLE, 1)\ngluProject(0, 0, 0, Buffer(GL_DOUBLE, 16), Buffer(GL_DOUBLE, 1), Buffer(GL_INT, 4), x, x, x)",
       "error: ValueError: gluProject: the buffer holds 8 bytes, the call needs 128"},
      {"m = Buffer(GL_FLOAT, 16, [1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 2, 0, 0, 1])\nglMatrixMode(GL_MODELVIEW)\n"
       "glLoadMatrixf(m)\nout = Buffer(GL_FLOAT, 16)\nglGetFloatv(GL_MODELVIEW_MATRIX, out)\nglLoadIdentity()\n"
       "glColor4ubv(Buffer(GL_BYTE, 4, [255, 0, 0, 255]))\nc = Buffer(GL_FLOAT, 4)\nglGetFloatv(GL_CURRENT_COLOR, c)\n"
       "result = out[12], c.list", "(2.0, [1.0, 0.0, 0.0, 1.0])"},
  };
  qpy_test_cases(cases, std::size(cases), [](const char *code) { return py(code); });
}

// The font tests need this file on the machine. If it is absent they fail rather than skip, since
// a load that finds no file returns -1.
const char *const dejavu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Covers the font module without drawing: slots are looked up, options are set from Python, and
// the effects are read from the C struct behind the slot.
TEST(QvfModule, SlotsAndOptions)
{
  const std::string load = std::string("f = qvf.load('") + dejavu + "')\n";
  // Loading the same path twice must return the same slot, which the drawing test also relies on,
  // and a missing file gives -1 instead of an exception.
  EXPECT_EQ(py(load + "result = f >= 0, qvf.load('" + dejavu + "') == f, qvf.load('/no/such.ttf')"),
            "(True, True, -1)");
  // The script only returned booleans, so the slot number is fetched from the library by path to
  // build the next scripts.
  const int slot = QVF_font_find(dejavu);
  ASSERT_GE(slot, 0);
  // Only shadow levels 0, 3 and 5 are accepted, and 2 raises. The wrong argument types and counts
  // are caught in Python argument handling. Slot 15 is not loaded by this test, and dimensions()
  // must answer (0.0, 0.0) for it rather than raise.
  const QpyScriptCase cases[] = {
      {"qvf.shadow(0, 2, 0, 0, 0, 1)", "error: TypeError: qvf.shadow expected arg to be in (0, 3, 5)"},
      {"result = [qvf.shadow(0, level, 0, 0, 0, 1) for level in (0, 3, 5)]", "[None, None, None]"},
      {"result = qvf.ROTATION, qvf.CLIPPING, qvf.SHADOW, qvf.KERNING_DEFAULT, qvf.__doc__", "(1, 2, 4, 8, 'This module provides access to quorvixs text drawing functions.\\n')"},
      {"qvf.aspect(0, 'a')", "error: TypeError: must be real number, not str"},
      {"qvf.size(0, 12)", "error: TypeError: QVF.size() takes exactly 3 arguments (2 given)"},
      {"result = qvf.dimensions(15, 'text')", "(0.0, 0.0)"},
  };
  qpy_test_cases(cases, std::size(cases), [](const char *code) { return py(code); });
  const std::string id = std::to_string(slot);
  // Enabling ROTATION | SHADOW sets bits 1 and 4, and disabling SHADOW clears only the 4. The
  // shadow, blur and offset calls that follow store their values without turning any option on.
  // The script sets no result, hence the empty string, which also proves that no call raised.
  EXPECT_EQ(py("qvf.enable(" + id + ", qvf.ROTATION | qvf.SHADOW)\nqvf.disable(" + id +
               ", qvf.SHADOW)\nqvf.shadow(" + id + ", 5, 0.5, 0, 0, 1)\nqvf.blur(" + id +
               ", 3)\nqvf.shadow_offset(" + id + ", 2, -1)\nqvf.rotation(" + id + ", 0.5)"),
            "");
  const QVF_Font *font = qvf_font_get(slot);
  ASSERT_NE(font, nullptr);
  // Equality, not a bit test: 5 with 4 removed leaves exactly 1, and any stray option would fail
  // here.
  EXPECT_EQ(font->options, QVF_ROTATION);
  EXPECT_EQ(font->shadow_level, 5);
  EXPECT_EQ(font->blur_level, 3);
  EXPECT_EQ(font->shadow_offset_x, 2);
  EXPECT_EQ(font->shadow_offset_y, -1);
  // Rotation is switched off first because the script above left an angle of 0.5 on this font, and
  // because the slot is shared with the drawing test. The widths are only compared with each
  // other, so the check does not depend on exact glyph metrics.
  EXPECT_EQ(py("qvf.disable(" + id + ", qvf.ROTATION)\nqvf.size(" + id + ", 20, 72)\nw, h = qvf.dimensions(" +
               id + ", 'Wide text')\nw2, h2 = qvf.dimensions(" + id + ", 'W')\nresult = w > w2 > 0, h > 0"),
            "(True, True)");
}

// Draws real text and reads the pixels back. The font comes from the same slot as in
// SlotsAndOptions when both run in one program, so options left enabled there would shift or blur
// what is measured here.
TEST(QvfModule, DrawsIntoTheContext)
{
  std::string reason;
  if (!gl_context(&reason)) {
    GTEST_SKIP() << "no GL context: " << reason;
  }
  // The orthographic projection spans 0 to 64 on both axes over a 64 x 64 viewport, so one unit is
  // one pixel and the position (4, 20) can be compared with pixel coordinates directly. White text
  // on black makes the red channel enough to tell lit pixels, with 128 as the threshold for
  // antialiased edges. The loops index px[y][x], since glReadPixels stores whole rows.
  const std::string code = std::string("f = qvf.load('") + dejavu + "')\n" +
                           "glViewport(0, 0, 64, 64)\nglMatrixMode(GL_PROJECTION)\nglLoadIdentity()\n"
                           "glOrtho(0, 64, 0, 64, -1, 1)\nglMatrixMode(GL_MODELVIEW)\nglLoadIdentity()\n"
                           "glClearColor(0, 0, 0, 1)\nglClear(GL_COLOR_BUFFER_BIT)\nglColor3f(1, 1, 1)\n"
                           "qvf.size(f, 24, 72)\nqvf.position(f, 4, 20, 0)\nqvf.draw(f, 'Hi')\nglFinish()\n"
                           "px = Buffer(GL_BYTE, [64, 64, 4])\n"
                           "glReadPixels(0, 0, 64, 64, GL_RGBA, GL_UNSIGNED_BYTE, px)\n"
                           "lit = [(x, y) for y in range(64) for x in range(64) if px[y][x][0] > 128]\n"
                           "result = len(lit) > 20, min(y for x, y in lit) >= 18, max(x for x, y in lit) < 40";
  // The bounds are loose on purpose of portability between renderings: more than 20 lit pixels,
  // none below row 18 since 'Hi' has no descender under its baseline at 20, and none at column 40
  // or beyond.
  EXPECT_EQ(py(code), "(True, True, True)");
}

} // namespace
