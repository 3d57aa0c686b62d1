/* The run-time record of a keying-set kind defined by a script class: made by its registration
 * through the data-access layer, kept by the animation editors in their list of kinds, which
 * call its three functions to fill a keying set. Main thread only. */
#pragma once

#include "QKE_screen.h" /* QKE_TypeExtension */

struct KeyingSet;
struct PointerRNA;
struct bContext;

struct KeyingSetInfo {
  KeyingSetInfo *next, *prev;
  char name[64];   /* qv_label, the built-in set's name */
  char idname[64]; /* qv_idname, also the identifier of the class's struct type */
  short keyingflag; /* KeyingSet.keyingflag bits */
  /* Set only for the methods the class defines. */
  int (*poll)(KeyingSetInfo *ksi, bContext *C);
  void (*iter)(KeyingSetInfo *ksi, bContext *C, KeyingSet *ks);
  void (*generate)(KeyingSetInfo *ksi, bContext *C, KeyingSet *ks, PointerRNA *data);
  QKE_TypeExtension ext;
};
