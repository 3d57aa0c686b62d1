/* Text objects: the layout of a text curve's characters into lines and text boxes, with word
 * wrap, alignment, text on a curve, the edit cursor and selection boxes, and the building of the
 * glyph outlines and underlines into the curve's Nurb list. Main thread. */
#pragma once

#include "curve_types.h"

struct Object;
struct Scene;

/* CharInfo.flag */
#define CU_CHINFO_BOLD 0x1
#define CU_CHINFO_ITALIC 0x2
#define CU_CHINFO_UNDERLINE 0x4
#define CU_CHINFO_WRAP 0x8 /* set by the layout: the line breaks here */

/* Curve.spacemode */
#define CU_LEFT 0
#define CU_MIDDLE 1
#define CU_RIGHT 2
#define CU_JUSTIFY 3
#define CU_FLUSH 4

/* QKE_text_object_layout modes. */
#define FO_EDIT 0      /* lay out and build the outlines */
#define FO_LAYOUT 1    /* lay out only */
#define FO_CURSUP 2    /* cursor one line up */
#define FO_CURSDOWN 3  /* cursor one line down */
#define FO_DUPLI 4     /* lay out and return the CharTrans array */
#define FO_PAGEUP 8    /* cursor ten lines up */
#define FO_PAGEDOWN 9  /* cursor ten lines down */
#define FO_SELCHANGE 10

/* A selected character's box, in curve units (runtime). */
struct SelBox {
  float x, y, w, h;
};

/* The text-editing state of a text curve (runtime). The layout reads the character infos, which
 * replace the curve's strinfo while editing, and writes the cursor quad. */
struct EditFont {
  unsigned short *textbuf;
  CharInfo *textbufinfo;
  float textcurs[4][2];
  /* Owned by text editing: the copy buffer and the text as it was when editing began. */
  unsigned short *copybuf;
  CharInfo *copybufinfo;
  unsigned short *oldstr;
  CharInfo *oldstrinfo;
};

/* One laid-out character, in font units before scaling by fsize. */
struct CharTrans {
  float xof, yof;
  float rot;
  short linenr, charnr;
  char dobreak; /* a line break happens before the next character */
  char pad[3];
};

/* Lays out the text object ob (see the FO_ modes). Mode 4 returns n + 1 records that the caller
 * frees; every other mode returns null, as do objects that are not texts, curves without text
 * or regular font, and fonts whose outlines cannot be read. Mode 0 replaces cu->nurb. */
CharTrans *QKE_text_object_layout(Scene *scene, Object *ob, int mode);

/* The 0-based selected range of a text object being edited: 1 when selstart <= selend, -1 when
 * the selection runs backwards, 0 (first and last untouched) when there is none. */
int QKE_text_object_selection_range(Object *ob, int *first, int *last);
