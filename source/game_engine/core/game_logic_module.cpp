/*
 * Builds the GameLogic Python module, through which scripts steer the engine, the active scene,
 * linked libraries and some global settings. The init function records the active engine and
 * scene, and the script functions look them up again on each call instead of keeping them, so one
 * module object can serve successive games. A missing engine, scene or converter is not itself an
 * error: the call does nothing and gives None, an empty list, 0.0 or False. Paths from scripts
 * that go into fixed buffers are checked for length first.
 */
#include "DV_GameLogic.h"
#include "DV_GlobalDictFile.h"
#include "DV_ScriptModuleConstant.h"

#include "DV_ActiveScene.h"
#include "DV_DocumentPaths.h"
#include "DV_DravelEngine.h"
#include "DV_RasterizerScript.h"
#include "DV_ISceneConverter.h"
#include "DV_MeshProxy.h"
#include "DV_Scene.h"
#include "DV_ScriptMath.h"
#include "NG_NetScene.h"
#include "PHY_IPhysicsEnvironment.h"
#include "PyObjectPlus.h"
#include "RAS_GLCapabilities.h"
#include "SCA_PythonController.h"
#include "SCA_PythonKeyboard.h"
#include "SCA_PythonMouse.h"

#include "QKE_main.h"
#include "QVI_path.h"
#include "QVI_string.h"
#include "QVO_readfile.h"

#include "MT_Vector3.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <random>
#include <strings.h>

namespace
{

/* The buffers that paths from scripts go through hold 239 characters. */
constexpr size_t kPathCapacity = QVI_PATH_MAX;

/* A longer path is refused rather than cut, which would name another file. */
bool path_fits(const char *path, const char *function)
{
  // Strictly less, because the last byte is needed for the terminator: 239 characters pass, 240
  // are refused.
  if (std::strlen(path) < kPathCapacity) {
    return true;
  }
  std::fprintf(stderr, "%s: path \"%s\" is longer than %d characters\n", function, path,
               int(kPathCapacity) - 1);
  return false;
}

/* path made absolute against the current document into out; false (said on standard error)
 * when it or the result does not fit. */
bool expand_path(const char *path, char out[kPathCapacity], const char *function)
{
  if (!path_fits(path, function)) {
    return false;
  }
  // As a parameter, out is only a pointer, so the capacity is named here; sizeof(out) would give
  // the size of the pointer.
  QVI_str_copy_bounded(out, path, kPathCapacity);
  // The path is rewritten in place, so one that fitted before can outgrow the buffer once the
  // document's folder is put in front. A negative result reports that, and out must then not be
  // used.
  if (QVI_path_make_absolute(out, DV_CurrentDocumentPath()) < 0) {
    std::fprintf(stderr, "%s: path \"%s\" made absolute is longer than %d characters\n",
                 function, path, int(kPathCapacity) - 1);
    return false;
  }
  return true;
}

PyObject *gl_expand_path(PyObject *, PyObject *args)
{
  const char *path;
  if (!PyArg_ParseTuple(args, "s:ExpandPath", &path)) {
    return nullptr;
  }
  char expanded[kPathCapacity];
  // expand_path only prints and sets no Python exception, so one has to be raised here before null
  // is returned. getQuorvFileList answers the same failure with an empty list instead.
  if (!expand_path(path, expanded, "expandPath")) {
    PyErr_Format(PyExc_ValueError, "expandPath(path): path longer than %d characters",
                 int(kPathCapacity) - 1);
    return nullptr;
  }
  return PyUnicode_FromString(expanded);
}

// Leaves a request with the engine, made of the reason for the exit and the file to open next; the
// file is not opened here. The path is handed on as the script gave it, without being made
// absolute.
PyObject *gl_start_game(PyObject *, PyObject *args)
{
  const char *document;
  if (!PyArg_ParseTuple(args, "s:startGame", &document)) {
    return nullptr;
  }
  if (DV_DravelEngine *engine = DV_GetActiveEngine()) {
    engine->RequestGameExit(DV_DravelEngine::StartOtherGame);
    engine->SetNextGameFile(TextString(document));
  }
  Py_RETURN_NONE;
}

PyObject *gl_end_game(PyObject *, PyObject *)
{
  if (DV_DravelEngine *engine = DV_GetActiveEngine()) {
    engine->RequestGameExit(DV_DravelEngine::QuitGame);
  }
  Py_RETURN_NONE;
}

// Makes the same kind of request as startGame, with its own exit reason and the current document
// as the next file.
PyObject *gl_restart_game(PyObject *, PyObject *)
{
  if (DV_DravelEngine *engine = DV_GetActiveEngine()) {
    engine->RequestGameExit(DV_DravelEngine::RestartGame);
    engine->SetNextGameFile(TextString(DV_CurrentDocumentPath()));
  }
  Py_RETURN_NONE;
}

PyObject *gl_current_controller(PyObject *, PyObject *)
{
  return SCA_PythonController::RunningControllerProxy();
}

PyObject *gl_current_scene(PyObject *, PyObject *)
{
  return PyObjectPlus::SharedProxyOrNone(DV_GetActiveScene());
}

// Builds a new list on each call, so a script that changes the list does not change the engine's
// own set of scenes. With no engine the list is empty.
PyObject *gl_scene_list(PyObject *, PyObject *)
{
  PyObject *list = PyList_New(0);
  DV_DravelEngine *engine = DV_GetActiveEngine();
  if (list == nullptr || engine == nullptr) {
    return list;
  }
  for (DV_Scene *scene : engine->GetScenes()) {
    PyObject *proxy = scene->SharedProxy();
    if (proxy == nullptr || PyList_Append(list, proxy) != 0) {
      Py_XDECREF(proxy);
      Py_DECREF(list);
      return nullptr;
    }
    // PyList_Append took its own reference, so this one must go or the proxy would never be
    // released. The failure path above uses Py_XDECREF because the proxy itself may be null there.
    Py_DECREF(proxy);
  }
  return list;
}

PyObject *gl_add_scene(PyObject *, PyObject *args)
{
  const char *name;
  int overlay = 1;
  if (!PyArg_ParseTuple(args, "s|i:addScene", &name, &overlay)) {
    return nullptr;
  }
  if (DV_DravelEngine *engine = DV_GetActiveEngine()) {
    // The overlay argument may be left out and then counts as 1. Any non-zero number asks for an
    // overlay, 0 for an underlay.
    engine->QueueSceneAdd(TextString(name), overlay != 0);
  }
  Py_RETURN_NONE;
}

// One generator for the whole process, built on first use. The seed is fixed, so every run gives
// the same sequence, and another game started in the same process carries on where the last one
// stopped.
std::mt19937 &random_draws()
{
  static std::mt19937 generator(4357u);
  return generator;
}

PyObject *gl_send_message(PyObject *, PyObject *args)
{
  const char *subject, *body = "", *to = "", *from = "";
  if (!PyArg_ParseTuple(args, "s|sss:sendMessage", &subject, &body, &to, &from)) {
    return nullptr;
  }
  DV_Scene *scene = DV_GetActiveScene();
  if (scene != nullptr && scene->GetNetworkScene() != nullptr) {
    // Scripts pass subject, body, to, from, while this call takes to, from, subject, body. All
    // four are plain strings, so the compiler would not notice a swapped pair.
    scene->GetNetworkScene()->SendMessage(to, from, subject, body);
  }
  Py_RETURN_NONE;
}

// Maps a 32-bit draw onto 0.0 to 1.0 with both ends included, since the largest draw is 4294967295
// itself. A script that computes int(x * 6) can therefore, very rarely, get 6 as well as 0 to 5.
PyObject *gl_random_float(PyObject *, PyObject *)
{
  return PyFloat_FromDouble(double(random_draws()()) / 4294967295.0);
}

// Registered with METH_O, so value is the vector itself and not a tuple of arguments. Returning
// null after a failed conversion relies on the converter having set the exception.
PyObject *gl_set_gravity(PyObject *, PyObject *value)
{
  double gravity[3];
  if (!DV_PySequenceToVector3(value, gravity)) {
    return nullptr;
  }
  if (DV_Scene *scene = DV_GetActiveScene()) {
    scene->ChangeGravity(MT_Vector3(gravity[0], gravity[1], gravity[2]));
  }
  Py_RETURN_NONE;
}

// Gives 512 zeros on every call; no audio data is read.
PyObject *gl_spectrum(PyObject *, PyObject *)
{
  PyObject *list = PyList_New(512);
  for (Py_ssize_t i = 0; list != nullptr && i < 512; i++) {
    // PyList_SET_ITEM takes over the new reference, so there is no release here, unlike after
    // PyList_Append. If the list could not be made, the loop is skipped and null is returned.
    PyList_SET_ITEM(list, i, PyFloat_FromDouble(0.0));
  }
  return list;
}

// Ignores its arguments and raises RuntimeError on every call, so scripts have to be ready to
// catch it.
PyObject *gl_stop_dsp(PyObject *, PyObject *)
{
  PyErr_SetString(PyExc_RuntimeError, "no audio device available");
  return nullptr;
}

// The frame limits, the logic tic rate and the average frame rate are reached through static
// members of the engine class. These functions therefore work without an active engine and need no
// null check.
PyObject *gl_get_max_logic_frame(PyObject *, PyObject *)
{
  return PyLong_FromLong(DV_DravelEngine::GetMaxLogicFrame());
}

PyObject *gl_set_max_logic_frame(PyObject *, PyObject *args)
{
  int frames;
  if (!PyArg_ParseTuple(args, "i:setMaxLogicFrame", &frames)) {
    return nullptr;
  }
  DV_DravelEngine::SetMaxLogicFrame(frames);
  Py_RETURN_NONE;
}

PyObject *gl_get_max_physics_frame(PyObject *, PyObject *)
{
  return PyLong_FromLong(DV_DravelEngine::GetMaxPhysicsFrame());
}

PyObject *gl_set_max_physics_frame(PyObject *, PyObject *args)
{
  int frames;
  if (!PyArg_ParseTuple(args, "i:setMaxPhysicsFrame", &frames)) {
    return nullptr;
  }
  DV_DravelEngine::SetMaxPhysicsFrame(frames);
  Py_RETURN_NONE;
}

PyObject *gl_get_logic_tic_rate(PyObject *, PyObject *)
{
  return PyFloat_FromDouble(DV_DravelEngine::GetTicRate());
}

PyObject *gl_set_logic_tic_rate(PyObject *, PyObject *args)
{
  float rate;
  if (!PyArg_ParseTuple(args, "f:setLogicTicRate", &rate)) {
    return nullptr;
  }
  DV_DravelEngine::SetTicRate(rate);
  Py_RETURN_NONE;
}

PyObject *gl_get_physics_tic_rate(PyObject *, PyObject *)
{
  PHY_IPhysicsEnvironment *environment = DV_GetActivePhysicsEnvironment();
  return PyFloat_FromDouble(environment != nullptr ? environment->getFixedStep() : 0.0);
}

PyObject *gl_set_physics_tic_rate(PyObject *, PyObject *args)
{
  float rate;
  if (!PyArg_ParseTuple(args, "f:setPhysicsTicRate", &rate)) {
    return nullptr;
  }
  // Without an environment the rate is dropped, not kept for one that becomes active later.
  if (PHY_IPhysicsEnvironment *environment = DV_GetActivePhysicsEnvironment()) {
    environment->setFixedStep(true, rate);
  }
  Py_RETURN_NONE;
}

PyObject *gl_average_frame_rate(PyObject *, PyObject *)
{
  return PyFloat_FromDouble(DV_DravelEngine::GetAverageFrameRate());
}

// Compares the last six characters without regard to case, so Level.QUORV counts. The name must be
// longer than the ending, which rules out a file called just .quorv and keeps the pointer below
// from starting before the string.
bool is_document_name(const char *name)
{
  const size_t length = std::strlen(name);
  const size_t ending = std::strlen(".quorv");
  return length > ending && strcasecmp(name + length - ending, ".quorv") == 0;
}

// Lists one folder: the one given, made absolute, or else that of the current document. A path
// that is too long or a folder that cannot be opened is reported on standard error and gives an
// empty list, not an exception.
PyObject *gl_document_file_list(PyObject *, PyObject *args)
{
  const char *argument = nullptr;
  if (!PyArg_ParseTuple(args, "|s:getQuorvFileList", &argument)) {
    return nullptr;
  }
  PyObject *list = PyList_New(0);
  if (list == nullptr) {
    return nullptr;
  }
  char folder[kPathCapacity];
  if (argument != nullptr) {
    if (!expand_path(argument, folder, "getQuorvFileList")) {
      return list;
    }
  }
  else {
    QVI_str_copy_bounded(folder, DV_CurrentDocumentPath(), sizeof(folder));
    // Cuts after the last slash and keeps the slash itself: /games/a.quorv becomes /games/.
    char *slash = std::strrchr(folder, '/');
    if (slash != nullptr) {
      slash[1] = '\0';
    }
    else {
      folder[0] = '\0';
    }
  }
  DIR *dir = opendir(folder);
  if (dir == nullptr) {
    // Saved first, because the calls that follow may overwrite errno.
    const int error = errno;
    std::fprintf(stderr, "Could not read directoty (%s) failed, code %d (%s)\n", folder, error,
                 std::strerror(error));
    return list;
  }
  // Names are added in the order readdir gives them, unsorted and without their folder. Only the
  // ending is tested, so a directory called old.quorv is listed too.
  while (const dirent *entry = readdir(dir)) {
    if (!is_document_name(entry->d_name)) {
      continue;
    }
    // Uses Python's file system encoding and error handler, so that a script can pass the name
    // back to Python's file functions.
    PyObject *name = PyUnicode_DecodeFSDefault(entry->d_name);
    if (name == nullptr || PyList_Append(list, name) != 0) {
      Py_XDECREF(name);
      Py_DECREF(list);
      // From here on each way out must close the directory, or its descriptor stays open.
      closedir(dir);
      return nullptr;
    }
    Py_DECREF(name);
  }
  closedir(dir);
  return list;
}

// Needs a current GL context. The value starts at 0 because glGetIntegerv leaves it untouched when
// it rejects the query, and 0 is then what gets printed.
void print_gl_value(const char *label, GLenum which)
{
  GLint value = 0;
  glGetIntegerv(which, &value);
  std::printf("%s%d\n", label, int(value));
}

PyObject *gl_print_gl_info(PyObject *, PyObject *)
{
  std::printf("Supported Extensions...\n");
  // Prints the answer and also returns it, so that the limits below are queried only where the
  // extension exists; asking for an unknown one would raise a GL error.
  auto line = [](const char *text, bool supported) {
    std::printf("%s%s\n", text, supported ? "yes." : "no.");
    return supported;
  };
  line(" GL_ARB_shader_objects supported?       ", RAS_GLCapabilities::HasShaderObjects());
  if (line(" GL_ARB_vertex_shader supported?        ", RAS_GLCapabilities::HasVertexShader())) {
    std::printf(" ----------Details----------\n");
    print_gl_value("  Max uniform components.", GL_MAX_VERTEX_UNIFORM_COMPONENTS_ARB);
    print_gl_value("  Max varying floats.", GL_MAX_VARYING_FLOATS_ARB);
    print_gl_value("  Max vertex texture units.", GL_MAX_VERTEX_TEXTURE_IMAGE_UNITS_ARB);
    print_gl_value("  Max combined texture units.", GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS_ARB);
    std::printf("\n");
  }
  if (line(" GL_ARB_fragment_shader supported?      ", RAS_GLCapabilities::HasFragmentShader())) {
    std::printf(" ----------Details----------\n");
    print_gl_value("  Max uniform components.", GL_MAX_FRAGMENT_UNIFORM_COMPONENTS_ARB);
    std::printf("\n");
  }
  if (line(" GL_ARB_texture_cube_map supported?     ", RAS_GLCapabilities::HasCubeMap())) {
    std::printf(" ----------Details----------\n");
    print_gl_value("  Max cubemap size.", GL_MAX_CUBE_MAP_TEXTURE_SIZE_ARB);
    std::printf("\n");
  }
  if (line(" GL_ARB_multitexture supported?         ", RAS_GLCapabilities::HasMultitexture())) {
    std::printf(" ----------Details----------\n");
    print_gl_value("  Max texture units available.  ", GL_MAX_TEXTURE_UNITS_ARB);
    std::printf("\n");
  }
  line(" GL_ARB_texture_env_combine supported?  ", RAS_GLCapabilities::HasTextureEnvCombine());
  Py_RETURN_NONE;
}

// The converter is reached through the active scene, so it is null when there is no scene. Callers
// have to test for that.
DV_ISceneConverter *active_converter()
{
  DV_Scene *scene = DV_GetActiveScene();
  return scene != nullptr ? scene->GetSceneConverter() : nullptr;
}

PyObject *gl_lib_load(PyObject *, PyObject *args)
{
  const char *path, *group;
  if (!PyArg_ParseTuple(args, "ss:LibLoad", &path, &group)) {
    return nullptr;
  }
  // There are three outcomes. The library is linked and the script gets True; linking fails with a
  // message, which becomes a ValueError; or the script gets False, because the path is too long,
  // no converter is active, or linking failed without a message.
  DV_ISceneConverter *converter = active_converter();
  std::string error;
  // The order matters: the length and the converter are checked before the converter is used, and
  // in both of those cases error stays empty.
  if (path_fits(path, "LibLoad") && converter != nullptr &&
      converter->LinkLibraryFile(path, group, DV_GetActiveScene(), error)) {
    Py_RETURN_TRUE;
  }
  if (!error.empty()) {
    PyErr_SetString(PyExc_ValueError, error.c_str());
    return nullptr;
  }
  Py_RETURN_FALSE;
}

/* A new empty document of that file name, into which the named meshes of the active scene's
 * document move; the list of their mesh proxies. */
PyObject *gl_lib_new(PyObject *, PyObject *args)
{
  const char *path, *group;
  PyObject *names;
  if (!PyArg_ParseTuple(args, "ssO!:LibNew", &path, &group, &PyList_Type, &names)) {
    return nullptr;
  }
  DV_ISceneConverter *converter = active_converter();
  // A library is identified by its path, so a second one under the same path is refused before
  // anything is allocated.
  if (converter != nullptr && converter->IsLibraryLoaded(path)) {
    PyErr_SetString(PyExc_KeyError, "the name of the path given exists");
    return nullptr;
  }
  // An idcode of 0 means the group name is unknown. This is tested before the converter, so a
  // misspelt group raises even when no scene is active.
  const short idcode = QVO_idcode_from_name(group);
  if (idcode == 0) {
    PyErr_Format(PyExc_ValueError, "invalid group given \"%s\"", group);
    return nullptr;
  }
  if (converter == nullptr || !path_fits(path, "LibNew")) {
    return PyList_New(0);
  }
  // Zeroed memory gives the new document empty lists and null pointers to start from, so only the
  // name has to be filled in.
  Main *main = static_cast<Main *>(MEM_alloc_block_zeroed(sizeof(Main), "QgeMain"));
  QVI_str_copy_bounded(main->name, path, sizeof(main->name));
  // On success the converter holds the document and it must not be freed here. On refusal it still
  // belongs to this function, which releases it with the matching MEM_free_block.
  if (!converter->AdoptLibraryMain(main)) {
    MEM_free_block(main);
    return PyList_New(0);
  }
  if (idcode != ID_ME) {
    PyErr_SetString(PyExc_ValueError, "only \"Mesh\" group currently supported");
    return nullptr;
  }
  PyObject *meshes = PyList_New(0);
  // The result can be shorter than names: entries that are not strings and names that yield no
  // mesh are passed over without an error. A script should not match the two lists by index.
  for (Py_ssize_t i = 0; meshes != nullptr && i < PyList_GET_SIZE(names); i++) {
    const char *name = PyUnicode_AsUTF8(PyList_GET_ITEM(names, i));
    if (name == nullptr) {
      // The failed conversion set an exception, which has to be cleared because the function may
      // still return a list.
      PyErr_Clear();
      continue;
    }
    RAS_MeshObject *mesh = converter->AddMeshToNewLibrary(DV_GetActiveScene(), main, name);
    if (mesh == nullptr) {
      continue;
    }
    // A new proxy is made for each mesh and handed over with ownership, as with the keyboard and
    // mouse objects in the init function.
    PyObject *proxy = (new DV_MeshProxy(mesh))->ProxyWithOwnership(true);
    if (proxy == nullptr || PyList_Append(meshes, proxy) != 0) {
      // Setting meshes to null both ends the loop and makes the function return null with the
      // exception still set. The proxy is released below in either case.
      Py_CLEAR(meshes);
    }
    Py_XDECREF(proxy);
  }
  return meshes;
}

// Gives False both when there is no converter and when the converter does not free the library, so
// a script cannot tell the two apart.
PyObject *gl_lib_free(PyObject *, PyObject *args)
{
  const char *path;
  if (!PyArg_ParseTuple(args, "s:LibFree", &path)) {
    return nullptr;
  }
  DV_ISceneConverter *converter = active_converter();
  return PyBool_FromLong(converter != nullptr && converter->FreeLibraryFile(path));
}

PyObject *gl_print_mem_info(PyObject *, PyObject *)
{
  if (DV_ISceneConverter *converter = active_converter()) {
    converter->PrintMemInfo();
  }
  Py_RETURN_NONE;
}

PyObject *gl_lib_list(PyObject *, PyObject *)
{
  PyObject *list = PyList_New(0);
  DV_ISceneConverter *converter = active_converter();
  if (list == nullptr || converter == nullptr) {
    return list;
  }
  for (const TextString &name : converter->LinkedLibraryNames()) {
    // Text() can be null, which PyUnicode_FromString does not accept; such a name is listed as an
    // empty string.
    PyObject *text = PyUnicode_FromString(name.Text() != nullptr ? name.Text() : "");
    if (text == nullptr || PyList_Append(list, text) != 0) {
      Py_XDECREF(text);
      Py_DECREF(list);
      return nullptr;
    }
    Py_DECREF(text);
  }
  return list;
}

// Returns None whatever happens to the file, so the result tells a script nothing about success.
// The same holds for loadGlobalDict.
PyObject *gl_save_global_dict(PyObject *, PyObject *)
{
  DV_SaveGlobalDict();
  Py_RETURN_NONE;
}

PyObject *gl_load_global_dict(PyObject *, PyObject *)
{
  DV_LoadGlobalDict();
  Py_RETURN_NONE;
}

const char expand_path_doc[] =
    "(path) - Converts a quorvix internal path into a proper file system path.\n"
    "path - the string path to convert.\n\n"
    "Use / as directory separator in path\n"
    "You can use '//' at the start of the string to define a relative path;\n"
    "Quorvix replaces that string by the directory of the startup .quorv or runtime\n"
    "file to make a full path name (doesn't change during the game, even if you load\n"
    "other .quorv).\n"
    "The function also converts the directory separator to the local file system format.";

// The first column is the name scripts use; the names inside the PyArg_ParseTuple formats only
// appear in error messages. Each flag must suit its function: METH_VARARGS passes a tuple, METH_O
// the single argument itself, and METH_NOARGS null. The entry of nulls ends the table and must
// stay last.
PyMethodDef game_logic_methods[] = {
    {"expandPath", gl_expand_path, METH_VARARGS, expand_path_doc},
    {"startGame", gl_start_game, METH_VARARGS, "startGame(quorv)\nLoads the quorv file"},
    {"endGame", gl_end_game, METH_NOARGS, "endGame()\nEnds the current game"},
    {"restartGame", gl_restart_game, METH_NOARGS,
     "restartGame()\nRestarts the current game by reloading the .quorv file"},
    {"getCurrentController", gl_current_controller, METH_NOARGS, nullptr},
    {"getCurrentScene", gl_current_scene, METH_NOARGS, nullptr},
    {"getSceneList", gl_scene_list, METH_NOARGS, nullptr},
    {"addScene", gl_add_scene, METH_VARARGS,
     "addScene(name, [overlay])\nadds a scene to the game engine\nname = Name of the "
     "scene\noverlay = Overlay or underlay"},
    {"sendMessage", gl_send_message, METH_VARARGS,
     "sendMessage(subject, [body, to, from])\nsends a message in same manner as a message "
     "actuatorsubject = Subject of the messagebody = Message bodyto = Name of object to send the "
     "message tofrom = Name of object to send the string from"},
    {"getRandomFloat", gl_random_float, METH_NOARGS, nullptr},
    {"setGravity", gl_set_gravity, METH_O, "set Gravitation"},
    {"getSpectrum", gl_spectrum, METH_NOARGS, "get audio spectrum"},
    {"stopDSP", gl_stop_dsp, METH_VARARGS, "stop using the audio dsp (for performance reasons)"},
    {"getMaxLogicFrame", gl_get_max_logic_frame, METH_NOARGS,
     "Gets the max number of logic frame per render frame"},
    {"setMaxLogicFrame", gl_set_max_logic_frame, METH_VARARGS,
     "Sets the max number of logic frame per render frame"},
    {"getMaxPhysicsFrame", gl_get_max_physics_frame, METH_NOARGS,
     "Gets the max number of physics frame per render frame"},
    {"setMaxPhysicsFrame", gl_set_max_physics_frame, METH_VARARGS,
     "Sets the max number of physics farme per render frame"},
    {"getLogicTicRate", gl_get_logic_tic_rate, METH_NOARGS, "Gets the logic tic rate"},
    {"setLogicTicRate", gl_set_logic_tic_rate, METH_VARARGS, "Sets the logic tic rate"},
    {"getPhysicsTicRate", gl_get_physics_tic_rate, METH_NOARGS, "Gets the physics tic rate"},
    {"setPhysicsTicRate", gl_set_physics_tic_rate, METH_VARARGS, "Sets the physics tic rate"},
    {"getAverageFrameRate", gl_average_frame_rate, METH_NOARGS,
     "Gets the estimated average frame rate"},
    {"getQuorvFileList", gl_document_file_list, METH_VARARGS,
     "Gets a list of quorv files in the same directory as the current quorv file"},
    {"PrintGLInfo", gl_print_gl_info, METH_NOARGS, "Prints GL Extension Info"},
    {"PrintMemInfo", gl_print_mem_info, METH_NOARGS, "Print engine stastics"},
    {"LibLoad", gl_lib_load, METH_VARARGS, ""},
    {"LibNew", gl_lib_new, METH_VARARGS, ""},
    {"LibFree", gl_lib_free, METH_VARARGS, ""},
    {"LibList", gl_lib_list, METH_NOARGS, ""},
    {"saveGlobalDict", gl_save_global_dict, METH_NOARGS,
     "saveGlobalDict()\nSaves GameLogic.globalDict to a file"},
    {"loadGlobalDict", gl_load_global_dict, METH_NOARGS,
     "LoadGlobalDict()\nLoads GameLogic.globalDict from a file"},
    {nullptr, nullptr, 0, nullptr},
};

// The size of -1 tells Python that the module has no state of its own and relies on globals, here
// the active engine and scene, so it does not support sub-interpreters.
PyModuleDef game_logic_module = {
    PyModuleDef_HEAD_INIT, "GameLogic", "This is the Python API for the game engine of GameLogic",
    -1, game_logic_methods, nullptr, nullptr, nullptr, nullptr,
};

} // namespace

// Returns a new reference, or null when the module cannot be made. Both engine and scene are
// stored even when the module already exists, so a later call points the existing functions at the
// new game.
PyObject *DV_InitGameLogic(DV_DravelEngine *engine, DV_Scene *scene)
{
  DV_SetActiveEngine(engine);
  DV_SetActiveScene(scene);
  PyObjectPlus::ClearDeprecationNotices();

  PyObject *modules = PyImport_GetModuleDict();
  // Looks in sys.modules directly, so no script file called GameLogic can be imported by accident.
  // The entry is only borrowed and needs its own reference for the caller. Its dictionary is left
  // as it is, so globalDict and its contents carry over.
  if (PyObject *existing = PyDict_GetItemString(modules, "GameLogic")) {
    Py_INCREF(existing);
    return existing;
  }
  DV_RasterizerClearVisibilitySwitch();
  PyObject *module = PyModule_Create2(&game_logic_module, 1013);
  // Once the module is in sys.modules, that table holds a second reference, and scripts can import
  // it by name.
  if (module == nullptr || PyDict_SetItemString(modules, "GameLogic", module) != 0) {
    DV_ReportModuleNotMade("GameLogic");
    Py_XDECREF(module);
    return nullptr;
  }
  // A borrowed reference that lives as long as the module, so it is not released.
  PyObject *dict = PyModule_GetDict(module);
  DV_AddModuleConstant(dict, "GameLogic", "globalDict", PyDict_New());
  /* The script side owns them: scripts may keep them past the game (they then read freed data). */
  DV_AddModuleConstant(
      dict, "GameLogic", "keyboard",
      (new SCA_PythonKeyboard(engine ? engine->GetKeyboardDevice() : nullptr))
          ->ProxyWithOwnership(true));
  DV_AddModuleConstant(dict, "GameLogic", "mouse",
                       (new SCA_PythonMouse(engine ? engine->GetMouseDevice() : nullptr,
                                            engine ? engine->GetCanvas() : nullptr))
                           ->ProxyWithOwnership(true));
  DV_AddModuleConstant(dict, "GameLogic", "error", PyUnicode_FromString("GameLogic.error"));
  DV_AddGameLogicConstants(dict);
  return module;
}
