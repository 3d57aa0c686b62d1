/* Vector-font data blocks (code "VF"): a font file named by path, or the font built into the
 * program ("<builtin>"), whose bytes the block may carry packed. The outline cache is runtime
 * only and never stored. */
#pragma once

#include "id_types.h"

struct PackedFile;
struct VFontData;

struct VFont {
  ID id;
  char name[256];         /* the font file's path, or "<builtin>" */
  struct VFontData *data; /* outlines read on first use; runtime, null in a stored document */
  struct PackedFile *packedfile; /* the file's bytes carried by the document, or null */
};

static_assert(sizeof(VFont) % 8 == 0, "VFont is laid out without implicit padding");
