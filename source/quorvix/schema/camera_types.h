/* Camera data blocks (code "CA"). */
#pragma once

#include "id_types.h"

struct AnimData;
struct Ipo;
struct Object;

struct Camera {
  ID id;
  struct AnimData *adt;
  short type; /* CAM_PERSP or CAM_ORTHO */
  short flag; /* CAM_* bits */
  float passepartalpha;
  float clipsta, clipend;
  float lens, ortho_scale, drawsize;
  float shiftx, shifty;
  float pad;
  float YF_dofdist, YF_aperture;
  short YF_bkhtype, YF_bkhbias;
  float YF_bkhrot;
  struct Ipo *ipo;
  struct Object *dof_ob; /* focus object */
};

static_assert(sizeof(Camera) == 152, "Camera is laid out without implicit padding");

/* Camera.type */
#define CAM_PERSP 0
#define CAM_ORTHO 1

/* Camera.flag */
#define CAM_PANORAMA 0x80
