/* Vector fonts: font data blocks with their lazily read outline cache, the process-wide list of
 * temporary font copies that later glyph loads read from, the font built into the program, the
 * FreeType outline reader, and the UTF-8 conversions of text-object strings. Main thread. */
#pragma once

#include "listbase_types.h"

struct FT_FaceRec_;
struct PackedFile;
struct VFont;

/* A 16-bit character of a laid-out text; strings of them end with 0. */
typedef unsigned short qke_wchar;

#define QKE_VFONT_BUILTIN_NAME "<builtin>"

/* One character's outlines ("objfnt_char"). */
struct VFontChar {
  struct VFontChar *next, *prev;
  ListBase nurbsbase; /* Nurb: one cyclic Bezier curve per contour */
  int index;          /* character code */
  float resol;        /* not set by the reader */
  float width;        /* advance width in units of the font's bounding-box height */
  int pad;
  float *pointer; /* point cache, not set by the reader */
};

/* The outline cache of a font ("FTVFontData"). */
struct VFontData {
  ListBase characters; /* VFontChar */
  char name[128];      /* PostScript name, empty when the font has none */
};

/* Fills the font type's free slot and packed-file hooks and records the embedded font as the
 * built-in one. Called once at start-up. */
void QKE_vfont_idtype_init(void);

/* Records the built-in font; the bytes are not copied and must outlive every use. */
void QKE_vfont_set_builtin(const void *bytes, int size);
/* A new packed file holding a copy of the built-in font (free with freePackedFile); null, with a
 * console line, when none was recorded. */
PackedFile *QKE_vfont_builtin_packedfile(void);
/* Loads the font file at path ("<builtin>": the built-in font) into a new block of the current
 * main database with its outlines read; null when the file cannot be read or is no outline font,
 * or without a current main database. */
VFont *QKE_vfont_load(const char *path);
/* The first "<builtin>" font of the current main database, else a newly loaded one; null only
 * when no built-in font is recorded. */
VFont *QKE_vfont_get_builtin(void);
/* The font's outlines, read on first use and cached; a missing file falls back for good to the
 * built-in font (renaming the path). Null for a null font or when nothing can be read. */
struct VFontData *QKE_vfont_get_data(VFont *font);
/* Frees the outline cache and the packed file of the font (null ignored). */
void QKE_vfont_free_data(VFont *font);
/* The font's temporary copy, or null (also for null). */
PackedFile *QKE_vfont_find_temp(VFont *font);
/* Frees every temporary copy. */
void QKE_vfont_free_temp_all(void);

/* Writes the UTF-8 bytes of c (nothing above 0x1FFFFF), no terminator; returns how many. out
 * needs 4 bytes. */
int QKE_utf8_from_wide_char(unsigned int c, char *out);
/* Appends the UTF-8 form of wide to the terminated text out, which must have room for
 * QKE_utf8_length_of_wide_string(wide) more bytes and the terminator. Returns 0. */
int QKE_utf8_append_wide_string(char *out, const qke_wchar *wide);
/* UTF-8 bytes wide needs, without terminator. */
int QKE_utf8_length_of_wide_string(const qke_wchar *wide);
/* Decodes the terminated text utf8 into out, which needs room for strlen(utf8) characters; no
 * terminator is written. Returns the characters written (0 for a null pointer). Malformed lead
 * bytes give '?'. */
int QKE_utf8_to_wide_string(qke_wchar *out, const char *utf8);

/* The last FreeType error code of the outline reader. */
extern int QKE_freetype_error;
/* Outlines of the characters below 256 of the font in pf; null when it is no outline font. The
 * caller keeps pf. */
struct VFontData *QKE_vfontdata_from_freetype(PackedFile *pf);
/* Adds character code to the font's outline cache from its temporary copy: 1 when added, 0
 * without font, cache or copy, or on a FreeType error. */
int QKE_vfontchar_from_freetype(VFont *vfont, unsigned long code);
/* Converts one character of an open face into vfd (nothing on error). */
void QKE_freetype_char_convert(struct FT_FaceRec_ *face, unsigned long code, struct VFontData *vfd);
