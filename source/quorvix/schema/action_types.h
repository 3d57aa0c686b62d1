/* Actions: data blocks holding F-curves, grouped into action groups, with pose markers.
 *
 * Fields are in stored order with explicit pads, so no record has implicit padding. */
#pragma once

#include "id_types.h"
#include "listbase_types.h"

struct bAction {
  ID id;
  ListBase curves;   /* FCurve, owned */
  ListBase chanbase; /* bActionChannel of old documents, converted once on reading */
  ListBase groups;   /* bActionGroup, owned; each names a run of curves */
  ListBase markers;  /* TimeMarker: pose markers */
  int flag;
  int active_marker; /* 1-based, 0 none */
};

static_assert(sizeof(bAction) == 72 + 4 * sizeof(ListBase) + 8, "bAction has no implicit padding");
