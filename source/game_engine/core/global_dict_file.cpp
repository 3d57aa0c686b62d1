/*
 * Keeps GameLogic.globalDict across runs by writing it to a file in Python's marshal format and
 * reading it back. Saving goes from the dictionary to a byte block to the file, and loading takes
 * the same path in reverse, with both deriving the file name from the first document's path. The
 * byte functions also work without a file. They need a running interpreter and report failures by
 * printing, leaving no Python exception set.
 */
#include "DV_GlobalDictFile.h"

#include "DV_DocumentPaths.h"

#include "MEM_guardedalloc.h"
#include "QVI_string.h"

#define PY_SSIZE_T_CLEAN
#include <Python.h>
#include <marshal.h>

#include <cstdio>
#include <cstring>
#include <strings.h>

// Swaps the document's ending for the settings one, ignoring case: "/games/Level.QUORV" gives
// "/games/Level.qgeconf". A path without that ending just gets the new one appended. The length
// test is strict, so a path that is nothing but ".quorv" is not cut down to an empty name.
void DV_GlobalDictFilePath(char *path, size_t size)
{
  static const char ending[] = ".quorv";
  const size_t ending_length = sizeof(ending) - 1;
  QVI_str_copy_bounded(path, DV_FirstDocumentPath(), size);
  const size_t length = std::strlen(path);
  if (length > ending_length && strcasecmp(path + length - ending_length, ending) == 0) {
    path[length - ending_length] = '\0';
  }
  const size_t kept = std::strlen(path);
  QVI_str_copy_bounded(path + kept, ".qgeconf", size - kept);
}

/* The GameLogic module (new reference), or null with the message printed. */
static PyObject *import_game_logic()
{
  PyObject *module = PyImport_ImportModule("GameLogic");
  if (module == nullptr) {
    PyErr_Clear();
    std::printf("Error, GameLogic failed to import GameLogic.globalDict will be lost\n");
  }
  return module;
}

// Returns the byte count and hands the block to the caller, who frees it with MEM_free_block. On
// failure *r_bytes is null and the result 0.
size_t DV_GlobalDictToBytes(char **r_bytes)
{
  *r_bytes = nullptr;
  PyObject *module = import_game_logic();
  if (module == nullptr) {
    return 0;
  }
  // A borrowed reference, so it is not released. It outlives the Py_DECREF because sys.modules
  // still holds the module.
  PyObject *global_dict = PyDict_GetItemString(PyModule_GetDict(module), "globalDict");
  Py_DECREF(module);
  if (global_dict == nullptr) {
    std::printf("Error, GameLogic.globalDict was removed\n");
    return 0;
  }
  // Marshal handles only Python's basic built-in types, so a single other object inside the
  // dictionary makes the whole conversion fail.
  PyObject *marshalled = PyMarshal_WriteObjectToString(global_dict, 2);
  if (marshalled == nullptr) {
    std::printf("Error, GameLogic.globalDict could not be marshal'd\n");
    PyErr_Clear();
    return 0;
  }
  const size_t count = size_t(PyBytes_Size(marshalled));
  // The extra byte holds a terminator that is not part of the count. Marshal data can contain zero
  // bytes, so its length must come from the count and not from strlen.
  char *bytes = static_cast<char *>(MEM_alloc_block(count + 1, "globalDict bytes"));
  std::memcpy(bytes, PyBytes_AsString(marshalled), count);
  bytes[count] = '\0';
  Py_DECREF(marshalled);
  *r_bytes = bytes;
  return count;
}

bool DV_GlobalDictFromBytes(const char *bytes, size_t count)
{
  if (bytes == nullptr) {
    return false;
  }
  PyObject *module = import_game_logic();
  if (module == nullptr) {
    return false;
  }
  /* A file can say anything: only a dictionary of bounded size replaces the game's one. */
  PyObject *loaded = count <= DV_GLOBAL_DICT_MAX_BYTES ?
                         PyMarshal_ReadObjectFromString(bytes, Py_ssize_t(count)) :
                         nullptr;
  if (loaded == nullptr || !PyDict_Check(loaded)) {
    PyErr_Clear();
    Py_XDECREF(loaded);
    Py_DECREF(module);
    std::printf("Error could not marshall string\n");
    return false;
  }
  PyObject *dict = PyModule_GetDict(module);
  PyObject *global_dict = PyDict_GetItemString(dict, "globalDict");
  // The existing dictionary is refilled in place, so scripts that already hold a reference to it
  // see the loaded values. Only a missing or non-dictionary globalDict is replaced by the new
  // object.
  if (global_dict != nullptr && PyDict_Check(global_dict)) {
    PyDict_Clear(global_dict);
    PyDict_Update(global_dict, loaded);
  }
  else {
    PyDict_SetItemString(dict, "globalDict", loaded);
  }
  PyErr_Clear();
  Py_DECREF(loaded);
  Py_DECREF(module);
  return true;
}

void DV_SaveGlobalDict()
{
  char path[DV_GLOBAL_DICT_PATH_SIZE];
  DV_GlobalDictFilePath(path, sizeof(path));
  char *bytes;
  const size_t count = DV_GlobalDictToBytes(&bytes);
  if (bytes == nullptr) {
    std::printf("Warning: could not create marshal buffer\n");
    return;
  }
  if (FILE *file = std::fopen(path, "wb")) {
    if (std::fwrite(bytes, 1, count, file) < count) {
      std::printf("Warning: could not write marshal data\n");
    }
    std::fclose(file);
  }
  else {
    std::printf("Warning: could not open marshal file\n");
  }
  MEM_free_block(bytes);
}

void DV_LoadGlobalDict(const char *warning)
{
  char path[512];
  DV_GlobalDictFilePath(path, sizeof(path));
  FILE *file = std::fopen(path, "rb");
  if (file == nullptr) {
    std::printf("%s: could not open '%s'\n", warning, path);
    return;
  }
  // The size is measured and checked before anything is allocated. An empty file passes these
  // checks, but marshal finds no object in it, so the current dictionary stays unchanged.
  std::fseek(file, 0, SEEK_END);
  const long size = std::ftell(file);
  std::fseek(file, 0, SEEK_SET);
  if (size < 0) {
    std::printf("%s: could not read all of '%s'\n", warning, path);
  }
  else if (size_t(size) > DV_GLOBAL_DICT_MAX_BYTES) {
    std::printf("Error could not marshall string\n");
  }
  else {
    char *bytes = static_cast<char *>(MEM_alloc_block(size_t(size) + 1, "globalDict file"));
    if (std::fread(bytes, 1, size_t(size), file) < size_t(size)) {
      std::printf("%s: could not read all of '%s'\n", warning, path);
    }
    else {
      DV_GlobalDictFromBytes(bytes, size_t(size));
    }
    MEM_free_block(bytes);
  }
  std::fclose(file);
}
