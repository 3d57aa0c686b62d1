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
  float lens; /* focal length in millimetres of a 32 mm wide film */
  float ortho_scale, drawsize;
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
#define CAM_SHOWLIMITS 0x1
#define CAM_SHOWMIST 0x2
#define CAM_SHOWPASSEPARTOUT 0x4
#define CAM_SHOWTITLESAFE 0x8
#define CAM_SHOWNAME 0x10
#define CAM_ANGLETOGGLE 0x20 /* "lens_unit": the lens is shown as a field of view */
#define CAM_PANORAMA 0x80
