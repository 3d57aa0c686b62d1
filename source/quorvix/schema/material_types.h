/* Material data blocks (code "MA"): surface, volume, strand, halo and subsurface shading, game
 * physics and up to 18 texture slots. Objects reach materials through the slot arrays of
 * Object and of their data (mesh, curve, metaball).
 *
 * Fields are in stored order with explicit pads, so no record has implicit padding under 4- or
 * 8-byte pointers. "runtime" marks fields that mean nothing in a stored document. */
#pragma once

#include "id_types.h"
#include "listbase_types.h"

struct AnimData;
struct ColorBand;
struct Group;
struct Ipo;
struct MTex;
struct PreviewImage;
struct bNodeTree;

/* Texture slots of a lamp, material or world. */
#define MAX_MTEX 18

/* Most slots an object or its data can have. */
#define MAXMAT 32767

/* Volume shading of a material of type MA_TYPE_VOLUME. */
struct VolumeSettings {
  float density;
  float emission;
  float scattering;
  float reflection;
  float emission_col[3];
  float transmission_col[3];
  float reflection_col[3];
  float density_scale;
  float depth_cutoff;
  float asymmetry; /* phase-function g: -1 backward .. 1 forward */
  short stepsize_type;
  short shadeflag; /* MA_VOL_* */
  short shade_type;
  short precache_resolution;
  float stepsize;
  float ms_diff, ms_intensity, ms_spread;
};

struct Material {
  ID id;
  struct AnimData *adt;

  short material_type; /* MA_TYPE_* */
  short flag;          /* MA_IS_USED */

  float r, g, b;
  float specr, specg, specb;
  float mirr, mirg, mirb;
  float ambr, ambg, ambb; /* runtime: amb times the world's ambient colour */
  float amb, emit, ang, spectra, ray_mirror;
  float alpha, ref, spec, zoffs, add;
  float translucency;

  struct VolumeSettings vol;

  float fresnel_mir, fresnel_mir_i;
  float fresnel_tra, fresnel_tra_i;
  float filter;
  float tx_limit, tx_falloff;
  short ray_depth, ray_depth_tra;
  short har;
  char seed1, seed2;
  float gloss_mir, gloss_tra;
  short samp_gloss_mir, samp_gloss_tra;
  float adapt_thresh_mir, adapt_thresh_tra;
  float aniso_gloss_mir;
  float dist_mir;
  short fadeto_mir;
  short shade_flag; /* MA_SHADE_* */

  int mode;   /* MA_* */
  int mode_l; /* runtime: mode as rendered, combined over node materials */

  /* Halo. */
  short flarec, starc, linec, ringc;
  float hasize, flaresize, subsize, flareboost;

  /* Strands. */
  float strand_sta, strand_end, strand_ease, strand_surfnor;
  float strand_min, strand_widthfade;
  char strand_uvname[32];

  float sbias, lbias; /* shadow ray and buffer biases */
  float shad_alpha;
  int septex; /* bit a set: texture slot a is switched off */

  char texact; /* active texture slot */
  char use_nodes;
  short pr_type, pr_lamp; /* preview render shape and lamps */
  short diff_shader, spec_shader;
  short _pad0;

  float roughness, refrac;
  float param[4]; /* shared by the diffuse (0, 1) and specular (2, 3) shader models */
  float rms, darkness;

  int texco, mapto;   /* runtime: what the texture slots need and map to */
  int mapto_textured; /* runtime */

  /* Colour and specular ramps: input (MA_RAMP_IN_*), mixing mode and factor. */
  char rampin_col, rampin_spec;
  char rampblend_col, rampblend_spec;
  float rampfac_col, rampfac_spec;
  struct ColorBand *ramp_col, *ramp_spec; /* owned, or null */

  /* Game-engine physics. */
  float friction, fh, reflect, fhdist, xyfrict;
  short dynamode;

  /* Subsurface scattering. */
  short sss_flag;
  float sss_radius[3], sss_col[3];
  float sss_error, sss_scale, sss_ior;
  float sss_colfac, sss_texfac;
  float sss_front, sss_back;
  int _pad1;

  struct MTex *mtex[MAX_MTEX]; /* owned slot records; their textures are counted */
  struct bNodeTree *nodetree;  /* owned, not listed in the main database */
  struct Ipo *ipo;
  struct Group *group;          /* light group, counted */
  struct PreviewImage *preview; /* owned */
  ListBase gpumaterial;         /* runtime: the GPU materials compiled from this one */
};

static_assert(sizeof(VolumeSettings) == 88, "VolumeSettings has no implicit padding");
static_assert(sizeof(Material) == 792, "Material has no implicit padding");

/* Material.material_type */
#define MA_TYPE_SURFACE 0
#define MA_TYPE_HALO 1
#define MA_TYPE_VOLUME 2
#define MA_TYPE_WIRE 3

/* Material.flag: used by the render in progress. */
#define MA_IS_USED 0x1

/* Material.mode (the halo settings reuse 0x10 and 0x100 .. 0x8000). */
#define MA_TRACEBLE 0x1
#define MA_SHADOW 0x2
#define MA_SHLESS 0x4
#define MA_VERTEXCOL 0x10
#define MA_ZTRANSP 0x40
#define MA_VERTEXCOLP 0x80
#define MA_FACETEXTURE 0x800
#define MA_TRANSP 0x10000
#define MA_RAYTRANSP 0x20000
#define MA_RAYMIRROR 0x40000
#define MA_SHADOW_TRA 0x80000
#define MA_RAMP_COL 0x100000
#define MA_RAMP_SPEC 0x200000
#define MA_RAYBIAS 0x400000
#define MA_TANGENT_STR 0x1000000
#define MA_SHADBUF 0x2000000
#define MA_NORMAP_TANG 0x8000000 /* runtime: a slot maps normals in tangent space */
#define MA_STR_SURFDIFF 0x80000000

/* Material.shade_flag */
#define MA_SHADE_CUBIC 0x1
#define MA_SHADE_OBCOLOR 0x2
#define MA_SHADE_APPROX_OCCLUSION 0x4

/* VolumeSettings.shadeflag */
#define MA_VOL_RECV_EXT_SHADOW 0x1
#define MA_VOL_PRECACHESHADING 0x8

/* Material.rampin_col, rampin_spec */
#define MA_RAMP_IN_SHADER 0
#define MA_RAMP_IN_ENERGY 1
#define MA_RAMP_IN_NOR 2
#define MA_RAMP_IN_RESULT 3

/* Colour mixing modes: rampblend_col, rampblend_spec and the mix nodes' type. */
#define MA_RAMP_BLEND 0
#define MA_RAMP_ADD 1
#define MA_RAMP_MULT 2
#define MA_RAMP_SUB 3
#define MA_RAMP_SCREEN 4
#define MA_RAMP_DIV 5
#define MA_RAMP_DIFF 6
#define MA_RAMP_DARK 7
#define MA_RAMP_LIGHT 8
#define MA_RAMP_OVERLAY 9
#define MA_RAMP_DODGE 10
#define MA_RAMP_BURN 11
#define MA_RAMP_HUE 12
#define MA_RAMP_SAT 13
#define MA_RAMP_VAL 14
#define MA_RAMP_COLOR 15
#define MA_RAMP_SOFT 16
#define MA_RAMP_LINEAR 17
