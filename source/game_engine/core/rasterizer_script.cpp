#include "DV_RasterizerScript.h"
#include "DV_ScriptModuleConstant.h"

#include "DV_ActiveScene.h"
#include "DV_DravelEngine.h"
#include "DV_Scene.h"
#include "DV_ScriptMath.h"
#include "RAS_BucketManager.h"
#include "RAS_ICanvas.h"
#include "RAS_IRasterizer.h"

#include "GPU_material.h"

#include "scene_types.h"

#include <cstring>

namespace
{

RAS_ICanvas *canvas = nullptr;
RAS_IRasterizer *rasterizer = nullptr;
bool visibility_switch = false;

/* A set bit switches the feature off. */
struct GlslSetting {
  const char *name;
  int bit;
};
const GlslSetting glsl_settings[] = {
    {"lights", 64}, {"shaders", 128}, {"shadows", 256},
    {"ramps", 512}, {"nodes", 1024}, {"extra_textures", 2048},
};

const GlslSetting *glsl_setting(const char *name)
{
  for (const GlslSetting &setting : glsl_settings) {
    if (std::strcmp(setting.name, name) == 0) {
      return &setting;
    }
  }
  return nullptr;
}

/* The game settings of the active scene's document scene, or null. */
GameData *game_settings()
{
  DV_Scene *scene = DV_GetActiveScene();
  Scene *document = scene != nullptr ? scene->GetDocumentScene() : nullptr;
  return document != nullptr ? &document->gm : nullptr;
}

bool need_rasterizer(const char *text)
{
  if (rasterizer == nullptr) {
    PyErr_SetString(PyExc_RuntimeError, text);
    return false;
  }
  return true;
}

PyObject *get_window_width(PyObject *, PyObject *)
{
  return PyLong_FromLong(canvas != nullptr ? canvas->GetWidth() : 0);
}

PyObject *get_window_height(PyObject *, PyObject *)
{
  return PyLong_FromLong(canvas != nullptr ? canvas->GetHeight() : 0);
}

PyObject *make_screenshot(PyObject *, PyObject *args)
{
  const char *name;
  if (!PyArg_ParseTuple(args, "s:makeScreenshot", &name)) {
    return nullptr;
  }
  if (canvas != nullptr) {
    canvas->MakeScreenshot(name);
  }
  Py_RETURN_NONE;
}

PyObject *enable_visibility(PyObject *, PyObject *args)
{
  int flag;
  if (!PyArg_ParseTuple(args, "i:enableVisibility", &flag)) {
    return nullptr;
  }
  visibility_switch = flag != 0;
  Py_RETURN_NONE;
}

PyObject *show_mouse(PyObject *, PyObject *args)
{
  int visible;
  if (!PyArg_ParseTuple(args, "i:showMouse", &visible)) {
    return nullptr;
  }
  if (canvas != nullptr) {
    canvas->SetPointerState(visible ? RAS_ICanvas::POINTER_NORMAL : RAS_ICanvas::POINTER_INVISIBLE);
  }
  Py_RETURN_NONE;
}

PyObject *set_mouse_position(PyObject *, PyObject *args)
{
  int x, y;
  if (!PyArg_ParseTuple(args, "ii:setMousePosition", &x, &y)) {
    return nullptr;
  }
  if (canvas != nullptr) {
    canvas->SetPointerPosition(x, y);
  }
  Py_RETURN_NONE;
}

PyObject *set_background_color(PyObject *, PyObject *value)
{
  double c[4];
  if (!DV_ScriptToVector4(value, c)) {
    return nullptr;
  }
  if (canvas != nullptr && rasterizer != nullptr) {
    rasterizer->SetBackColour(float(c[0]), float(c[1]), float(c[2]), float(c[3]));
  }
  Py_RETURN_NONE;
}

PyObject *set_ambient_color(PyObject *, PyObject *value)
{
  double c[3];
  if (!DV_PySequenceToVector3(value, c) ||
      !need_rasterizer("Rasterizer.setAmbientColor(color), Rasterizer not available")) {
    return nullptr;
  }
  rasterizer->SetAmbientColour(float(c[0]), float(c[1]), float(c[2]));
  Py_RETURN_NONE;
}

PyObject *disable_mist(PyObject *, PyObject *)
{
  if (!need_rasterizer("Rasterizer.disableMist(), Rasterizer not available")) {
    return nullptr;
  }
  rasterizer->DisableFog();
  Py_RETURN_NONE;
}

PyObject *set_mist_color(PyObject *, PyObject *value)
{
  double c[3];
  if (!DV_PySequenceToVector3(value, c) ||
      !need_rasterizer("Rasterizer.setMistColor(color), Rasterizer not available")) {
    return nullptr;
  }
  rasterizer->SetFogColour(float(c[0]), float(c[1]), float(c[2]));
  Py_RETURN_NONE;
}

/* A one-float setter of the rasterizer. */
template <void (RAS_IRasterizer::*set)(float)>
PyObject *float_setter(PyObject *args, const char *format, const char *missing)
{
  float value;
  if (!PyArg_ParseTuple(args, format, &value) || !need_rasterizer(missing)) {
    return nullptr;
  }
  (rasterizer->*set)(value);
  Py_RETURN_NONE;
}

PyObject *set_mist_start(PyObject *, PyObject *args)
{
  return float_setter<&RAS_IRasterizer::SetFogStart>(
      args, "f:setMistStart", "Rasterizer.setMistStart(float), Rasterizer not available");
}

PyObject *set_mist_end(PyObject *, PyObject *args)
{
  return float_setter<&RAS_IRasterizer::SetFogEnd>(
      args, "f:setMistEnd", "Rasterizer.setMistEnd(float), Rasterizer not available");
}

PyObject *enable_motion_blur(PyObject *, PyObject *args)
{
  return float_setter<&RAS_IRasterizer::EnableMotionBlur>(
      args, "f:enableMotionBlur", "Rasterizer.enableMotionBlur(float), Rasterizer not available");
}

PyObject *disable_motion_blur(PyObject *, PyObject *)
{
  if (!need_rasterizer("Rasterizer.disableMotionBlur(), Rasterizer not available")) {
    return nullptr;
  }
  rasterizer->DisableMotionBlur();
  Py_RETURN_NONE;
}

PyObject *set_eye_separation(PyObject *, PyObject *args)
{
  return float_setter<&RAS_IRasterizer::SetEyeSeparation>(
      args, "f:setEyeSeparation", "Rasterizer.setEyeSeparation(float), Rasterizer not available");
}

PyObject *get_eye_separation(PyObject *, PyObject *)
{
  if (!need_rasterizer("Rasterizer.getEyeSeparation(), Rasterizer not available")) {
    return nullptr;
  }
  return PyFloat_FromDouble(rasterizer->GetEyeSeparation());
}

PyObject *set_focal_length(PyObject *, PyObject *args)
{
  return float_setter<&RAS_IRasterizer::SetFocalLength>(
      args, "f:setFocalLength", "Rasterizer.setFocalLength(float), Rasterizer not available");
}

PyObject *get_focal_length(PyObject *, PyObject *)
{
  if (!need_rasterizer("Rasterizer.getFocalLength(), Rasterizer not available")) {
    return nullptr;
  }
  return PyFloat_FromDouble(rasterizer->GetFocalLength());
}

PyObject *set_material_mode(PyObject *, PyObject *args)
{
  int mode;
  if (!PyArg_ParseTuple(args, "i:setMaterialType", &mode)) {
    return nullptr;
  }
  if (mode < 0 || mode > 2) {
    PyErr_SetString(PyExc_ValueError, "Rasterizer.setMaterialType(int): material type is not known");
    return nullptr;
  }
  if (GameData *gm = game_settings()) {
    gm->matmode = short(mode);
  }
  Py_RETURN_NONE;
}

PyObject *get_material_mode(PyObject *, PyObject *)
{
  const GameData *gm = game_settings();
  const int mode = gm != nullptr && (gm->matmode == 1 || gm->matmode == 2) ? gm->matmode : 0;
  return PyLong_FromLong(mode);
}

PyObject *set_glsl_material_setting(PyObject *, PyObject *args)
{
  const char *name;
  int enable;
  if (!PyArg_ParseTuple(args, "si:setGLSLMaterialSetting", &name, &enable)) {
    return nullptr;
  }
  const GlslSetting *setting = glsl_setting(name);
  if (setting == nullptr) {
    PyErr_SetString(PyExc_ValueError,
                    "Rasterizer.setGLSLMaterialSetting(string): glsl setting is not known");
    return nullptr;
  }
  GameData *gm = game_settings();
  if (gm == nullptr) {
    Py_RETURN_NONE;
  }
  const int before = gm->flag;
  gm->flag = enable ? (gm->flag & ~setting->bit) : (gm->flag | setting->bit);
  if (gm->flag != before) {
    /* shaders and display lists are made again with the new settings when next drawn */
    GPU_materials_free();
    if (DV_DravelEngine *engine = DV_GetActiveEngine()) {
      for (DV_Scene *scene : engine->GetScenes()) {
        if (RAS_BucketManager *buckets = scene->GetBucketManager()) {
          buckets->DropDisplayLists(nullptr);
          buckets->ReleaseMaterialShaders(nullptr);
        }
      }
    }
  }
  Py_RETURN_NONE;
}

PyObject *get_glsl_material_setting(PyObject *, PyObject *args)
{
  const char *name;
  if (!PyArg_ParseTuple(args, "s:getGLSLMaterialSetting", &name)) {
    return nullptr;
  }
  const GlslSetting *setting = glsl_setting(name);
  if (setting == nullptr) {
    PyErr_SetString(PyExc_ValueError,
                    "Rasterizer.getGLSLMaterialSetting(string): glsl setting is not known");
    return nullptr;
  }
  const GameData *gm = game_settings();
  return PyLong_FromLong(gm != nullptr && (gm->flag & setting->bit) != 0 ? 1 : 0);
}

PyObject *draw_line(PyObject *, PyObject *args)
{
  if (!need_rasterizer("Rasterizer.drawLine(obFrom, obTo, color): Rasterizer not available")) {
    return nullptr;
  }
  PyObject *from_value, *to_value, *colour_value;
  if (!PyArg_ParseTuple(args, "OOO:drawLine", &from_value, &to_value, &colour_value)) {
    return nullptr;
  }
  double from[3], to[3], colour[3];
  if (!DV_PySequenceToVector3(from_value, from) || !DV_PySequenceToVector3(to_value, to) ||
      !DV_PySequenceToVector3(colour_value, colour)) {
    return nullptr;
  }
  rasterizer->AddDebugLine(MT_Vector3(from), MT_Vector3(to), MT_Vector3(colour));
  Py_RETURN_NONE;
}

PyMethodDef rasterizer_methods[] = {
    {"getWindowWidth", get_window_width, METH_VARARGS, "getWindowWidth doc"},
    {"getWindowHeight", get_window_height, METH_VARARGS, "getWindowHeight doc"},
    {"makeScreenshot", make_screenshot, METH_VARARGS, "make Screenshot doc"},
    {"enableVisibility", enable_visibility, METH_VARARGS, "enableVisibility doc"},
    {"showMouse", show_mouse, METH_VARARGS, "showMouse(bool visible)"},
    {"setMousePosition", set_mouse_position, METH_VARARGS, "setMousePosition(int x,int y)"},
    {"setBackgroundColor", set_background_color, METH_O, "set Background Color (rgb)"},
    {"setAmbientColor", set_ambient_color, METH_O, "set Ambient Color (rgb)"},
    {"disableMist", disable_mist, METH_NOARGS, "turn off mist"},
    {"setMistColor", set_mist_color, METH_O, "set Mist Color (rgb)"},
    {"setMistStart", set_mist_start, METH_VARARGS, "set Mist Start(rgb)"},
    {"setMistEnd", set_mist_end, METH_VARARGS, "set Mist End(rgb)"},
    {"enableMotionBlur", enable_motion_blur, METH_VARARGS, "enable motion blur"},
    {"disableMotionBlur", disable_motion_blur, METH_NOARGS, "disable motion blur"},
    {"setEyeSeparation", set_eye_separation, METH_VARARGS,
     "set the eye separation for stereo mode"},
    {"getEyeSeparation", get_eye_separation, METH_NOARGS,
     "get the eye separation for stereo mode"},
    {"setFocalLength", set_focal_length, METH_VARARGS, "set the focal length for stereo mode"},
    {"getFocalLength", get_focal_length, METH_VARARGS, "get the focal length for stereo mode"},
    {"setMaterialMode", set_material_mode, METH_VARARGS,
     "set the material mode to use for OpenGL rendering"},
    {"getMaterialMode", get_material_mode, METH_NOARGS,
     "get the material mode being used for OpenGL rendering"},
    {"setGLSLMaterialSetting", set_glsl_material_setting, METH_VARARGS,
     "set the state of a GLSL material setting"},
    {"getGLSLMaterialSetting", get_glsl_material_setting, METH_VARARGS,
     "get the state of a GLSL material setting"},
    {"drawLine", draw_line, METH_VARARGS, "draw a line on the screen"},
    {nullptr, nullptr, 0, nullptr},
};

PyModuleDef rasterizer_module = {
    PyModuleDef_HEAD_INIT, "Rasterizer", "This is the Python API for the game engine of Rasterizer",
    -1, rasterizer_methods, nullptr, nullptr, nullptr, nullptr,
};

}  // namespace

PyObject *DV_InitRasterizer(RAS_IRasterizer *new_rasterizer, RAS_ICanvas *new_canvas)
{
  rasterizer = new_rasterizer;
  canvas = new_canvas;
  if (PyObject *existing = PyImport_ImportModule("Rasterizer")) {
    return existing;
  }
  PyErr_Clear();
  PyObject *module = PyModule_Create2(&rasterizer_module, 1013);
  if (module == nullptr ||
      PyDict_SetItemString(PyImport_GetModuleDict(), "Rasterizer", module) != 0) {
    DV_ReportModuleNotMade("Rasterizer");
    Py_XDECREF(module);
    return nullptr;
  }
  PyObject *dict = PyModule_GetDict(module);
  DV_AddModuleConstant(dict, "Rasterizer", "error", PyUnicode_FromString("Rasterizer.error"));
  DV_AddModuleConstant(dict, "Rasterizer", "DV_TEXFACE_MATERIAL", PyLong_FromLong(0));
  DV_AddModuleConstant(dict, "Rasterizer", "DV_QUORVIX_MULTITEX_MATERIAL", PyLong_FromLong(1));
  DV_AddModuleConstant(dict, "Rasterizer", "DV_QUORVIX_GLSL_MATERIAL", PyLong_FromLong(2));
  return module;
}

void DV_RasterizerAddDebugLine(const MT_Vector3 &from, const MT_Vector3 &to,
                               const MT_Vector3 &colour)
{
  if (rasterizer != nullptr) {
    rasterizer->AddDebugLine(from, to, colour);
  }
}

bool DV_RasterizerVisibilitySwitch()
{
  return visibility_switch;
}

void DV_RasterizerClearVisibilitySwitch()
{
  visibility_switch = false;
}
