/* qpy.app, the read-only record of what the program is, and the module functions that find the
 * program's data folders and list the file paths a document uses. */
#include "QPY_api.h"
#include "qpy_intern.h"

#include "QKE_bpath.h"
#include "QKE_global.h"
#include "QVO_format.h"

#include "QVI_sysdirs.h"

#include <cstring>

// Builds the qpy.app record and answers the two module functions for data folders and used file
// paths. The program hands over its build strings first, and creating the record then copies them
// into Python strings along with the version, the home folder and the run flags. Strings set after
// that do not reach a record already made. The two functions read the program's state afresh on
// each call.
static const char *qpy_build_date = "";
static const char *qpy_build_time = "";
static const char *qpy_build_revision = "";
static const char *qpy_build_platform = "";
static const char *qpy_build_type = "";
static const char *qpy_binary_path = "";

// Only the pointers are kept, so the strings must live until qpy_app_new has read them. A null
// becomes an empty string, because the Python string calls there do not accept null.
void QPY_app_build_info_set(const char *date, const char *time, const char *revision,
                            const char *platform, const char *type, const char *binary_path)
{
  qpy_build_date = date ? date : "";
  qpy_build_time = time ? time : "";
  qpy_build_revision = revision ? revision : "";
  qpy_build_platform = platform ? platform : "";
  qpy_build_type = type ? type : "";
  qpy_binary_path = binary_path ? binary_path : "";
}

static PyTypeObject qpy_app_Type;
// The type is static and may be initialised only once, while qpy_app_new may run again.
static bool qpy_app_type_made = false;

// The order here is the order in which qpy_app_new fills the values, so a new field must go into
// the same place in both. The null entry ends the table.
static PyStructSequence_Field qpy_app_fields[] = {
    {"version", "The Quorvix version as a tuple of 3 numbers. eg. (2, 50, 11)"},
    {"version_string", "The Quorvix version formatted as a string"},
    {"home", "The quorvix home directory, normally matching $HOME"},
    {"binary_path",
     "The location of quorvixs executable, useful for utilities that spawn new instances"},
    {"debug", "Boolean, set when quorvix is running in debug mode (started with -d)"},
    {"background",
     "Boolean, True when quorvix is running without a user interface (started with -b)"},
    {"build_date", "The date this quorvix instance was built"},
    {"build_time", "The time this quorvix instance was built"},
    {"build_revision", "The subversion revision this quorvix instance was built with"},
    {"build_platform", "The platform this quorvix instance was built for"},
    {"build_type", "The type of build (Release, Debug)"},
    {nullptr, nullptr},
};

// The 11 is the number of fields visible as sequence items and matches the table above. It has to
// grow with the table, or the added field can be read by name but not by index.
static PyStructSequence_Desc qpy_app_desc = {
    "qpy.app",
    "This module contains application values that remain unchanged during runtime.",
    qpy_app_fields,
    11,
};

PyObject *qpy_app_new(void)
{
  if (!qpy_app_type_made) {
    if (PyStructSequence_InitType2(&qpy_app_Type, &qpy_app_desc) < 0) {
      return nullptr;
    }
    qpy_app_type_made = true;
  }
  PyObject *app = PyStructSequence_New(&qpy_app_Type);
  if (!app) {
    return nullptr;
  }
  // A file version of 250 with subversion 11 gives the tuple (2, 50, 11) and the text "2.50 (sub
  // 11)".
  const int version = QVO_FILE_VERSION / 100, subversion = QVO_FILE_VERSION % 100;
  const int patch = QVO_FILE_SUBVERSION;
  int pos = 0;
  // Each value's reference passes to the record. A value that failed leaves a null slot and a
  // pending error, which the one check after the last field catches for all of them.
  PyStructSequence_SET_ITEM(app, pos++, Py_BuildValue("(iii)", version, subversion, patch));
  PyStructSequence_SET_ITEM(app, pos++,
                            PyUnicode_FromFormat("%d.%02d (sub %d)", version, subversion, patch));
  // Paths are decoded with the file system encoding, which carries bytes that are not valid text
  // through to Python and back.
  PyStructSequence_SET_ITEM(app, pos++, PyUnicode_DecodeFSDefault(QVI_dir_home()));
  PyStructSequence_SET_ITEM(app, pos++, PyUnicode_DecodeFSDefault(qpy_binary_path));
  PyStructSequence_SET_ITEM(app, pos++, PyBool_FromLong(QKE_globals.flags & QKE_GFLAG_DEBUG));
  PyStructSequence_SET_ITEM(app, pos++, PyBool_FromLong(QKE_globals.background));
  PyStructSequence_SET_ITEM(app, pos++, PyUnicode_FromString(qpy_build_date));
  PyStructSequence_SET_ITEM(app, pos++, PyUnicode_FromString(qpy_build_time));
  PyStructSequence_SET_ITEM(app, pos++, PyUnicode_FromString(qpy_build_revision));
  PyStructSequence_SET_ITEM(app, pos++, PyUnicode_FromString(qpy_build_platform));
  PyStructSequence_SET_ITEM(app, pos++, PyUnicode_FromString(qpy_build_type));
  if (PyErr_Occurred()) {
    Py_DECREF(app);
    return nullptr;
  }
  /* No further instances. */
  qpy_app_Type.tp_init = nullptr;
  // A script that calls the type now gets a TypeError. PyStructSequence_New does not use this
  // slot, so qpy_app_new itself still works.
  qpy_app_Type.tp_new = nullptr;
  return app;
}

// A folder that is not found gives an empty string and no error, so home_paths returns three
// strings for it too.
static PyObject *qpy_folder_string(const char *subfolder, int kind)
{
  const char *found = QVI_dir_find_folder(subfolder, kind);
  return PyUnicode_DecodeFSDefault(found ? found : "");
}

static PyObject *qpy_home_paths(PyObject *, PyObject *args)
{
  const char *subfolder = "";
  if (!PyArg_ParseTuple(args, "|s:quorvix_homes", &subfolder)) {
    return nullptr;
  }
  /* Each lookup overwrites the shared buffer: a string is made before the next. */
  PyObject *system = qpy_folder_string(subfolder, QVI_FOLDER_SYSTEM);
  PyObject *local = qpy_folder_string(subfolder, QVI_FOLDER_LOCAL);
  PyObject *user = qpy_folder_string(subfolder, QVI_FOLDER_USER);
  // N hands over the references. If one of the strings is null, the call fails and the tuple is
  // not made.
  return Py_BuildValue("(NNN)", system, local, user);
}

static PyObject *qpy_quorv_paths(PyObject *, PyObject *args, PyObject *kw)
{
  static const char *keywords[] = {"absolute", nullptr};
  int absolute = 0;
  if (!PyArg_ParseTupleAndKeywords(args, kw, "|i:quorv_paths", const_cast<char **>(keywords),
                                   &absolute)) {
    return nullptr;
  }
  PyObject *list = PyList_New(0);
  ExternalPathIterator iter;
  QKE_path_iterator_init(&iter, QKE_globals.document_path);
  char path[QKE_BPATH_MAX];
  for (; !QKE_path_iterator_is_done(&iter); QKE_path_iterator_step(&iter)) {
    // A path that belongs to a linked library would be relative to that library's file, so it is
    // expanded even when absolute is not asked for.
    const bool linked = iter.lib_path && std::strcmp(iter.lib_path, QKE_globals.document_path) != 0;
    if (absolute || linked) {
      QKE_path_iterator_get_path_expanded(&iter, path);
    } else {
      QKE_path_iterator_get_path(&iter, path);
    }
    PyObject *item = PyUnicode_DecodeFSDefault(path);
    PyList_Append(list, item);
    // The list took a reference of its own, so this one is dropped.
    Py_DECREF(item);
  }
  QKE_path_iterator_free(&iter);
  return list;
}

PyMethodDef qpy_home_paths_def = {
    "home_paths", qpy_home_paths, METH_VARARGS,
    ".. function:: home_paths(subfolder)\n\n"
    "   The subfolder in the system, local and user data folders, \"\" where it is missing.\n\n"
    "   :rtype: tuple of 3 strings"};

// The keyword function has a third parameter. Casting through a plain function pointer avoids a
// compiler warning, and METH_KEYWORDS makes Python pass that argument.
PyMethodDef qpy_quorv_paths_def = {
    "quorv_paths", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)(void)>(qpy_quorv_paths)),
    METH_VARARGS | METH_KEYWORDS,
    ".. function:: quorv_paths(absolute=False)\n\n"
    "   Every external file path the open document uses.\n\n"
    "   :rtype: list of strings"};
