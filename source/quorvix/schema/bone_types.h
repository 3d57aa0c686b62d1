/* Bones of an armature in their rest state: a tree under the armature's root list, each bone
 * relative to its parent's tail, with the rest matrices the rigging kernel derives. */
#pragma once

#include "listbase_types.h"

struct IDProperty;

struct Bone {
  struct Bone *next, *prev;
  struct IDProperty *prop;
  struct Bone *parent;
  ListBase childbase;
  char name[32];
  float roll; /* radians */
  float head[3], tail[3]; /* rest, relative to the parent's tail */
  float bone_mat[3][3];   /* rest rotation relative to the parent */
  int flag; /* 0x1 selected, 0x10 connected, 0x40 hidden, 0x200 no rotation inherit ... */
  float arm_head[3], arm_tail[3];
  float arm_mat[4][4]; /* rest matrix in armature space */
  float dist, weight;
  float xwidth, length, zwidth;
  float ease1, ease2;
  float rad_head, rad_tail;
  float size[3];
  int layer;
  short segments; /* B-bone segments, 1..32 */
  short pad[3];
};

/* Bone.flag */
#define BONE_SELECTED 0x1
#define BONE_TIPSEL 0x4
#define BONE_TRANSFORM 0x8
#define BONE_CONNECTED 0x10
#define BONE_HIDDEN_P 0x40
#define BONE_HINGE 0x200
#define BONE_MULT_VG_ENV 0x800
#define BONE_NO_DEFORM 0x1000
#define BONE_NO_SCALE 0x8000
#define BONE_HIDDEN_PG 0x10000
#define BONE_NO_CYCLICOFFSET 0x40000
#define BONE_UNSELECTABLE 0x200000
#define BONE_NO_LOCAL_LOCATION 0x400000

static_assert(sizeof(Bone) == 272 + 6 * (sizeof(void *) - 4), "Bone is 272 bytes with 4-byte pointers");
