/* A small schema for the generator tests: every kind of binding the generator writes. */
#pragma once

#include "listbase_types.h"

struct ToyItem {
  struct ToyItem *next, *prev;
  float co[3];
  int index;
  char name[32];
};

struct Toy {
  ListBase items;          /* ToyItem */
  struct ToyItem *array;   /* totarray records */
  struct Toy *other;
  void (*callback)(void);  /* never bound */
  int flag;
  int totarray;
  short small, level;
  float factor;
  float mat[4][4];
  char name[32];
  char path[64];
};
