/* Script data blocks (code "PY"): the script a script space runs, with the callbacks its file
 * installed. The program never creates one; documents may hold them and script spaces point to
 * them.
 *
 * Fields are in stored order with explicit pads, so no record has implicit padding on 64-bit
 * builds. */
#pragma once

#include "id_types.h"

struct Script {
  ID id;
  /* Script references the scripting layer owns; cleared whenever the block is read. */
  void *py_draw;
  void *py_event;
  void *py_button;
  void *py_browsercallback;
  void *py_globaldict;
  int flags;
  int pad;
  char scriptname[256]; /* the script file */
  char scriptarg[256];
};
