/* The edit bones of an armature in edit mode (bArmature.edbo): a flat runtime list with parent
 * links that the armature editors create from the bones and write back. Fields in the order
 * the data access layer reads them; the armature editors may keep further fields after them. */
#pragma once

struct IDProperty;

struct EditBone {
  EditBone *next, *prev;
  IDProperty *prop;
  EditBone *parent;
  char name[32];
  float roll;
  float head[3], tail[3];
  int flag; /* 0x1 selected, 0x400 hidden, 0x80000 locked */
  int layer;
  float dist, weight;
  float ease1, ease2;
  float rad_head, rad_tail;
  short segments;
  /* xwidth, length and zwidth side by side, as in a Bone: the bone size mode scales the three
   * as one vector. */
  float xwidth;    /* B-bone box half width along X */
  float length;    /* |tail - head| after the last transform step */
  float zwidth;    /* B-bone box half width along Z */
  float oldlength;      /* the length the radii were last scaled for; 0 just after extruding */
  /* Per-operation link: the copy of this bone (duplicate, undo) or the Bone made from it (load);
   * tools clear it before use. */
  void *scratch;
};
