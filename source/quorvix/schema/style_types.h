/* Interface styles and fonts, kept in the user preferences: the first style is the current
 * one everywhere. */
#pragma once

#include "listbase_types.h"

/* How one kind of interface text is drawn. */
struct uiFontStyle {
  short uifont_id; /* the interface font, also the font slot drawing uses */
  short points;
  short kerning; /* 1: kerning on */
  char pad[6];
  short italic, bold;
  short shadow;       /* shadow level, 0 none */
  short shadx, shady; /* shadow offset in pixels */
  short align;        /* 0 left, 1 centre, 2 right */
  float shadowalpha;
  float shadowcolor; /* grey level */
};

struct uiStyle {
  uiStyle *next, *prev;
  char name[64];
  uiFontStyle paneltitle, grouplabel, widgetlabel, widget;
  float panelzoom;
  short minlabelchars, minwidgetchars;
  short columnspace, templatespace, boxspace;
  short buttonspacex, buttonspacey;
  short panelspace, panelouter;
  short pad;
};

struct uiFont {
  uiFont *next, *prev;
  char filename[256];
  short qvf_id;    /* font slot after loading, -1 when loading failed */
  short uifont_id; /* 0: the built-in default font */
  short r_to_l;
  short pad;
};
