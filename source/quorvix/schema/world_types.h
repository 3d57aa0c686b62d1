/* World data blocks (code "WO"): a scene's sky, mist, stars, ambient occlusion, the game
 * engine's physics settings and 18 texture slots.
 *
 * Fields are in stored order with explicit pads, so the record has no implicit padding. */
#pragma once

#include "id_types.h"

struct AnimData;
struct Ipo;
struct MTex;
struct PreviewImage;

struct World {
  ID id;
  struct AnimData *adt;

  short colormodel, totex;
  short texact; /* the active texture slot */
  short mistype;

  float horr, horg, horb, hork; /* horizon colour */
  float zenr, zeng, zenb, zenk; /* zenith colour */
  float ambr, ambg, ambb, ambk;

  int fastcol;

  float exposure, exp, range;
  float linfac, logfac;

  /* Game engine. */
  float gravity;
  float activityBoxRadius;
  short skytype; /* WO_SKY* */
  short mode;    /* WO_* */
  short occlusionRes;
  short physicsEngine;
  short ticrate, maxlogicstep, physubstep, maxphystep;

  float misi, miststa, mistdist, misthi;

  float starr, starg, starb, stark;
  float starsize, starmindist;
  float stardist, starcolnoise;

  short dofsta, dofend, dofmin, dofmax;

  /* Ambient occlusion. */
  float aodist, aodistfac, aoenergy, aobias;
  short aomode, aosamp, aomix, aocolor;
  float ao_adapt_thresh, ao_adapt_speed_fac;
  float ao_approx_error, ao_approx_correction;
  float ao_indirect_energy, ao_env_energy, ao_pad2;
  short ao_indirect_bounces, ao_pad;
  short ao_samp_method, ao_gather_method, ao_approx_passes;

  short flag;

  float *aosphere, *aotables; /* runtime */

  struct Ipo *ipo;
  struct MTex *mtex[18]; /* owned slot records; their textures are counted */
  short pr_texture;
  short pad[3];

  struct PreviewImage *preview; /* owned */
};

/* World.skytype */
#define WO_SKYBLEND 1
#define WO_SKYREAL 2
#define WO_SKYPAPER 4

static_assert(sizeof(World) == 488, "World has no implicit padding");
