/* Process-wide named start-up parameters: the command line and the game start write
 * them, the game engine reads them with defaults. Main thread only. */
#pragma once

#include "HashedStringMap.h"

struct SystemParameters {
  HashedStringMap<int> int_params;
  HashedStringMap<float> float_params;
  HashedStringMap<TextString> string_params;
};

/* The singleton, created empty on first use; null only when it cannot be allocated. */
SystemParameters *SystemParameters_instance(void);
/* Frees the singleton and its entries; the next SystemParameters_instance makes a new
 * one. Null is ignored. */
void SystemParameters_free(SystemParameters *handle);

/* Insert or overwrite. A null handle or name is ignored; a null text stores "". */
void SystemParameters_write_int(SystemParameters *handle, const char *name, int value);
void SystemParameters_write_string(SystemParameters *handle, const char *name, const char *text);
/* The stored integer, or default_value when the name (or the handle) is absent. */
int SystemParameters_read_int(SystemParameters *handle, const char *name, int default_value);
