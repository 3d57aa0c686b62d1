/* Text data blocks (code "TX"): a plain-text document kept as a list of lines, with a cursor, a
 * selection, coloured markers over ranges of a line and a byte-coded undo history.
 *
 * Fields are in stored order with explicit pads, so no record has implicit padding on 64-bit
 * builds. */
#pragma once

#include "id_types.h"
#include "listbase_types.h"

/* One line of a text: allocated as "textline", its text as "textline_string". */
struct TextLine {
  struct TextLine *next, *prev;
  char *line;   /* zero-terminated; len + 1 bytes when the kernel made it */
  char *format; /* the editor's syntax colouring, or null; dropped when line is replaced */
  int len;      /* bytes of line without the terminator */
  int pad;
};

/* A coloured range of one line ("text_marker"); the text keeps them sorted by line, then start. */
struct TextMarker {
  struct TextMarker *next, *prev;
  int lineno;     /* 0-based index of the line */
  int start, end; /* columns, start <= end */
  int group;      /* markers made together share a group */
  int flags;      /* TMARK_* */
  char color[4];
};

struct Text {
  ID id;
  char *name;     /* file path as passed when loaded ("text_name"), null for in-document texts */
  int flags;      /* TXT_* */
  int nlines;     /* lines counted at load; editing does not keep it */
  ListBase lines; /* TextLine; never empty after any operation */
  struct TextLine *curl, *sell; /* cursor line and the line of the selection's other end */
  int curc, selc;               /* their columns (byte indices); equal ends: no selection */
  ListBase markers;             /* TextMarker */
  char *undo_buf;               /* the undo history ("undo buf") */
  int undo_pos;                 /* index of its last used byte, -1 when empty */
  int undo_len;                 /* its size in bytes */
  void *compiled;               /* the script interpreter's compiled form, or null */
  double mtime;                 /* modification time of the file when loaded, seconds */
};

static_assert(sizeof(TextLine) == 40, "TextLine is laid out without implicit padding");
static_assert(sizeof(TextMarker) == 40, "TextMarker is laid out without implicit padding");
static_assert(sizeof(Text) == 176, "Text is laid out without implicit padding");

/* Text.flags */
#define TXT_ISDIRTY 0x0001      /* changed since saved */
#define TXT_ISMEM 0x0004        /* held in memory only, no file */
#define TXT_EXTERNAL 0x0008    /* the text lives in an external file */
#define TXT_TABSTOSPACES 0x0400 /* a typed tab inserts spaces */
#define TXT_FINAL_NEWLINE 0x1000 /* the file ended with a line feed; saving writes it again */

/* TextMarker.flags */
#define TMARK_EDITALL 0x01 /* editing one marker edits its whole group */
#define TMARK_TEMP 0x02    /* temporary */
