/* The dupli instances of an object as the animation kernel lists them (QKE_scene_hooks
 * object_make_duplilist); the scene's object walk and the renderer read them. */
#pragma once

struct Object;

struct DupliObject {
  DupliObject *next, *prev;
  Object *ob;  /* the instanced object */
  int origlay; /* its layers before the list was made */
  int index;
  float mat[4][4];  /* the instance matrix */
  float omat[4][4]; /* the object's own matrix, restored when the list is released */
  float orco[3], uv[2];
  short type;     /* 8 frames, 16 vertices, 256 group, 512 faces, or a particle kind */
  short no_draw;  /* the instance is not drawn */
  short animated; /* a group member whose animation differs per instance */
  short pad;
};
