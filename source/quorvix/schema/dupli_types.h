/* The instances an object's duplication makes, as the animation kernel lists them: runtime
 * records, never stored in documents. */
#pragma once

struct Object;

struct DupliObject {
  struct DupliObject *next, *prev;
  struct Object *ob; /* the instanced object */
  int origlay;       /* its layers before the list was made */
  int index;
  float mat[4][4];  /* the instance matrix */
  float omat[4][4]; /* the object's own matrix, restored when the list is released */
  float orco[3], uv[2];
  short type;     /* 8 frames, 16 vertices, 256 group, 512 faces, or a particle kind */
  short no_draw;  /* the instance is not drawn */
  short animated; /* a group member whose animation differs per instance */
  short pad;
  int _pad1;
};

static_assert(sizeof(DupliObject) == 192, "DupliObject is laid out without implicit padding");
