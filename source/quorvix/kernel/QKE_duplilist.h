/* The dupli instances of an object as the animation kernel lists them (QKE_scene_hooks
 * object_make_duplilist); the scene's object walk reads ob, mat and omat. */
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
  short type;
  short pad;
};
