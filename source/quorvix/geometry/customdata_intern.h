/* The layer-type table shared by the custom-data files of this module. */
#pragma once

#include "QKE_customdata.h"

#include <cstddef>
#include <cstdint>

struct CDataFile;

/* One row per layer kind. A null callback means: copy bytes, nothing to release, skipped by
 * interpolation, no reordering, zero defaults, not storable externally. */
struct CustomDataLayerType {
  int size;                 /* bytes per element */
  const char *struct_name;  /* schema struct of the elements, null for run-time-only kinds */
  int struct_count;         /* schema structs per element */
  const char *default_name; /* null: a set holds at most one layer of the kind */
  const char *type_name;    /* allocation name of the kind's arrays */

  void (*copy)(const void *source, void *dest, int count);
  /* Releases what count elements own (stride size) and clears them to "owns nothing". */
  void (*free)(void *data, int count, int size);
  void (*interp)(void **sources, const float *weights, const float *sub_weights, int count,
                 void *dest);
  void (*swap)(void *data, const int *corner_indices, int corners);
  void (*set_default)(void *data, int count);

  int (*read)(CDataFile *cdf, void *data, int count);
  int (*write)(CDataFile *cdf, void *data, int count);
  uint64_t (*filesize)(CDataFile *cdf, void *data, int count);
  /* Releases the part of count elements that the external file holds, keeping what is needed to
   * read it back. */
  void (*release_external)(void *data, int count);
};

/* The row of type, or null for a type outside 0..23. */
const CustomDataLayerType *customdata_type_info(int type);
