/* GameLogic.globalDict kept in a file next to the document a game began with, as the bytes the
 * interpreter's marshal writes (version 2). Problems are printed on standard output; the
 * dictionary is then left as it was and no script error stays pending. */
#pragma once

#include <cstddef>

/* Smallest buffer DV_GlobalDictFilePath needs. */
constexpr size_t DV_GLOBAL_DICT_PATH_SIZE = 248;
/* The largest file or byte string that is unmarshalled. */
constexpr size_t DV_GLOBAL_DICT_MAX_BYTES = size_t(16) << 20;

/* The first document path with ".quorv" (any case) replaced by ".qgeconf", or with ".qgeconf"
 * appended. */
void DV_GlobalDictFilePath(char *path, size_t size);
/* The marshalled dictionary in a new guarded block (one byte longer than the count), or 0 and
 * null. */
size_t DV_GlobalDictToBytes(char **r_bytes);
/* Puts what bytes hold into GameLogic.globalDict (the same dictionary object when there is
 * one); false, keeping it, unless they hold a dictionary of at most DV_GLOBAL_DICT_MAX_BYTES. */
bool DV_GlobalDictFromBytes(const char *bytes, size_t count);
/* The GameLogic functions "saveGlobalDict" and "loadGlobalDict". The game actuator's load
 * words its warnings "warning", the module's "Warning". */
void DV_SaveGlobalDict();
void DV_LoadGlobalDict(const char *warning = "Warning");
