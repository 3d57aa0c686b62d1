/* The user preferences: one record for the running program, stored in the user's start-up
 * document.
 *
 * Only the fields the kernel reads today are laid out here, in their stored order; the
 * preferences module completes the record and may insert fields between them. */
#pragma once

#include "listbase_types.h"

struct UserDef {
  int flag;
  int uiflag;       /* USER_* bits below */
  int savetime;     /* minutes between automatic saves */
  short undosteps;  /* most global undo steps kept */
  short undomemory; /* global undo memory budget in megabytes, 0 for none */
  ListBase themes, uifonts, uistyles, keymaps, addons;
  char textudir[160]; /* default folder of texture images */
  /* The audio output (opened by the kernel's sound module). */
  int audiodevice;   /* 0 silent, 1 SDL, 2 OpenAL, 3 JACK */
  int audioformat;   /* sample format (18: 16-bit signed) */
  int audiorate;     /* samples per second */
  int audiochannels; /* output channels */
  int mixbufsize;    /* samples per mixing buffer */
  int pad_audio;
};

static_assert(sizeof(UserDef) == 280, "UserDef is laid out without implicit padding");

/* UserDef.uiflag */
#define USER_GLOBALUNDO 0x2000
#define USER_HIDE_DOT 0x10000 /* hide data blocks whose name begins with '.' in browse menus */
