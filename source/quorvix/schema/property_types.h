/* Game properties: the typed, named values an object carries for the game engine's logic (the
 * `prop` list of Object).
 *
 * Fields are in stored order with explicit pads, so the record has no implicit padding. */
#pragma once

/* A scalar kind keeps its value in data (a float or timer as the bits of a single-precision
 * float) and points poin at data; a string owns a 128-byte text buffer in poin; any other kind
 * has no value and a null poin. */
struct bProperty {
  struct bProperty *next, *prev;
  char name[32];
  short type; /* GPROP_* */
  short flag;
  int data;
  void *poin;
};

static_assert(sizeof(bProperty) == 64, "bProperty has no implicit padding");

/* bProperty.type */
#define GPROP_BOOL 0
#define GPROP_INT 1
#define GPROP_FLOAT 2
#define GPROP_STRING 3
#define GPROP_TIMER 5

/* Size of a string property's text buffer, terminator included. */
#define GPROP_STRING_LEN 128
