/* Armature data blocks (code "AR"): a hierarchy of bones in their rest state, with the display
 * settings of the armature. The bones themselves belong to the rigging kernel. Fields marked
 * runtime mean nothing in a stored document. */
#pragma once

#include "id_types.h"
#include "listbase_types.h"

struct AnimData;
struct Bone;
struct EditBone;
struct SK_Sketch;

struct bArmature {
  ID id;
  struct AnimData *adt;
  ListBase bonebase;           /* Bone: the root bones */
  ListBase chainbase;          /* runtime */
  ListBase *edbo;              /* runtime: the edit bones while in edit mode */
  struct Bone *act_bone;       /* the active bone */
  struct EditBone *act_edbone; /* runtime: the active edit bone */
  struct SK_Sketch *sketch;    /* runtime, owned: bone-sketching strokes */
  int flag;                    /* 0x1 rest position, 0x4 axes, 0x8 names, 0x100 X mirror ... */
  int drawtype;                /* 0 octahedral, 1 stick, 2 B-bone, 3 envelope */
  short deformflag;            /* ARM_DEF_* */
  short pathflag;              /* old documents' motion-path display bits */
  int pad;
  int layer;           /* visible bone layers */
  int layer_protected; /* layers proxies take from their source */
  /* Onion skins and, for old documents, motion-path display ranges. */
  short ghostep, ghostsize, ghosttype, pathsize;
  int ghostsf, ghostef;
  int pathsf, pathef;
  int pathbc, pathac;
};

/* bArmature.deformflag */
#define ARM_DEF_VGROUP 0x1
#define ARM_DEF_ENVELOPE 0x2
#define ARM_DEF_QUATERNION 0x4
#define ARM_DEF_B_BONE_REST 0x8

static_assert(sizeof(bArmature) == 144 + 14 * (sizeof(void *) - 4),
              "bArmature is 144 bytes with 4-byte pointers");

/* bArmature.flag */
#define ARM_DRAWAXES 0x4
#define ARM_DRAWNAMES 0x8
#define ARM_DELAYDEFORM 0x40
#define ARM_MIRROR_EDIT 0x100
