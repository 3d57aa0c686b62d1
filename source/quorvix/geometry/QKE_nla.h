/* Release and deep copy of NLA strips and tracks (anim_types.h). A track owns its strips; a strip
 * owns its member strips (meta strips, any depth), its F-curves and its F-curve modifiers, and
 * holds one user of its action. Copies share nothing owned with their source; names are not
 * made unique. Main thread; nothing here locks or reports. */
#pragma once

#include "listbase_types.h"

struct NlaStrip;
struct NlaTrack;

/* Releases strip (null: nothing): its members first, one action user, its F-curves and
 * modifiers; then unlinks it from list (when given, which must hold it) and frees it. */
void QKE_nlastrip_free(ListBase *list, NlaStrip *strip);
/* Releases every strip of track (null: nothing), then unlinks it from list (when given) and
 * frees it. */
void QKE_nlatrack_free(ListBase *list, NlaTrack *track);
/* Releases every track of list and leaves it empty; a null or empty list is not changed. */
void QKE_nlatrack_list_free(ListBase *list);

/* A deep copy of strip linked into no list, adding one user to its action; null for null. The
 * copy keeps the source's remap pointer. */
NlaStrip *QKE_nlastrip_copy(const NlaStrip *strip);
/* A deep copy of track (every strip copied) linked into no list; null for null. */
NlaTrack *QKE_nlatrack_copy(const NlaTrack *track);
/* dst's head is overwritten (nothing it held is released) with copies of every track of src.
 * Nothing when either is null. */
void QKE_nlatrack_list_copy(ListBase *dst, const ListBase *src);

/* The animation kernel's F-curve and F-curve-modifier list operations. Null: that kernel is not
 * there, so no strip can hold F-curves or modifiers; releasing leaves those lists alone and a
 * copy starts with them empty. Filled once at start-up, main thread. */
struct QKE_NlaAnimHooks {
  /* Frees every F-curve of list and empties it. */
  void (*fcurve_list_destroy)(ListBase *list);
  /* Frees every F-curve modifier of list (type free hook, settings data, record); list ends
   * empty. */
  void (*fmodifier_list_destroy)(ListBase *list);
  /* dst's head is overwritten with deep copies of src's F-curves. */
  void (*fcurve_list_copy)(ListBase *dst, const ListBase *src);
  /* dst's head is overwritten with deep copies of src's modifiers. */
  void (*fmodifier_list_copy)(ListBase *dst, const ListBase *src);
};

extern QKE_NlaAnimHooks QKE_nla_anim_hooks;
