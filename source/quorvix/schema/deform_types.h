/* Vertex groups: named groups of an object whose per-vertex weights live in MDeformVert
 * records (meshdata_types.h). A group's index is its position in the object's defbase. */
#pragma once

struct bDeformGroup {
  struct bDeformGroup *next, *prev;
  char name[32]; /* at most 31 characters */
};

static_assert(sizeof(bDeformGroup) == 48, "bDeformGroup is laid out without implicit padding");
