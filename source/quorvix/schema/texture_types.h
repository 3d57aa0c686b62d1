/* Texture data blocks (code "TE") and what they own: texture slots (MTex) of lamps, materials,
 * worlds and brushes, colour bands, texture mappings, environment maps, point-density and
 * voxel-data settings and the plug-in record of a plug-in texture.
 *
 * Fields are in stored order with explicit pads, so no record has implicit padding. Pointers
 * marked runtime are never kept by documents. */
#pragma once

#include "id_types.h"
#include "image_types.h"

struct AnimData;
struct ImBuf;
struct Ipo;
struct Object;
struct PreviewImage;
struct bNodeTree;

/* One colour-band key. */
struct CBData {
  float r, g, b, a, pos;
  int cur;
};

/* Keys of a colour band. */
#define MAXCOLORBAND 32

/* A colour ramp: up to 32 keys, assumed sorted by position. */
struct ColorBand {
  short flag;
  short tot;     /* keys in use */
  short cur;     /* selected key */
  short ipotype; /* COLBAND_INTERP_* */
  struct CBData data[32];
};

/* ColorBand.ipotype */
#define COLBAND_INTERP_LINEAR 0
#define COLBAND_INTERP_EASE 1
#define COLBAND_INTERP_B_SPLINE 2
#define COLBAND_INTERP_CARDINAL 3
#define COLBAND_INTERP_CONSTANT 4

/* A texture slot. Every owner allocates its own slot records and copies them whole. */
struct MTex {
  short texco; /* TEXCO_* */
  short mapto; /* MAP_* */
  short maptoneg, blendtype;
  struct Object *object; /* of OBJECT coordinates */
  struct Tex *tex;       /* counted */
  char uvname[32];
  char projx, projy, projz;
  char mapping; /* MTEX_MAP_* */
  float ofs[3], size[3];
  float rot;     /* radians */
  short texflag; /* MTEX_* */
  short colormodel, pmapto, pmaptoneg;
  short normapspace; /* MTEX_NSPACE_* */
  short which_output;
  char brush_map_mode; /* MTEX_MAP_MODE_* */
  char pad[7];
  float r, g, b, k;
  float def_var, rt;
  float colfac, varfac;
  float norfac, dispfac, warpfac;
  float colspecfac, mirrfac, alphafac;
  float difffac, specfac, emitfac, hardfac;
  float raymirrfac, translfac, ambfac;
  float colemitfac, colreflfac, coltransfac;
  float densfac, scatterfac, reflfac;
  float timefac, lengthfac, clumpfac;
  float kinkfac, roughfac, padensfac;
  float lifefac, sizefac, ivelfac, pvelfac;
  float shadowfac;
  float zenupfac, zendownfac, blendfac;
};

/* MTex.texco for objects */
#define TEXCO_ORCO 1
#define TEXCO_REFL 2
#define TEXCO_NORM 4
#define TEXCO_GLOB 8
#define TEXCO_UV 16
#define TEXCO_OBJECT 32
#define TEXCO_STICKY 256
#define TEXCO_WINDOW 1024
#define TEXCO_TANGENT 4096
#define TEXCO_STRAND 8192
#define TEXCO_STRESS 16384
/* MTex.texco for worlds (GLOB and OBJECT as above) */
#define TEXCO_ANGMAP 64
#define TEXCO_VIEW 128
#define TEXCO_H_SPHEREMAP 256
#define TEXCO_H_TUBEMAP 1024

/* MTex.mapto */
#define MAP_COL 1
#define MAP_NORM 0x2
#define MAP_COLSPEC 0x4
#define MAP_REF 0x10
#define MAP_SPEC 0x20
#define MAP_EMIT 0x40
#define MAP_ALPHA 0x80
#define MAP_HAR 0x100
#define MAP_AMB 0x800

/* MTex.mapping */
#define MTEX_MAP_FLAT 0
#define MTEX_MAP_CUBE 1
#define MTEX_MAP_TUBE 2
#define MTEX_MAP_SPHERE 3

/* MTex.texflag */
#define MTEX_RGBTOINT 0x1
#define MTEX_STENCIL 0x2
#define MTEX_NEGATIVE 0x4
#define MTEX_NEW_BUMP 0x80

/* MTex.normapspace */
#define MTEX_NSPACE_CAMERA 0
#define MTEX_NSPACE_WORLD 1
#define MTEX_NSPACE_OBJECT 2
#define MTEX_NSPACE_TANGENT 3

/* Location, rotation (degrees) and scale of texture coordinates, composed into mat. */
struct TexMapping {
  float loc[3], rot[3], size[3];
  int flag;
  float mat[4][4];
  float min[3], max[3];
  struct Object *ob;
};

/* A cube environment map. */
struct EnvMap {
  struct Object *object;
  struct Image *ima;     /* counted; of IMAGE_FILE maps */
  struct ImBuf *cube[6]; /* runtime: the rendered faces */
  float imat[4][4];
  float obimat[3][3];
  short type;
  short stype; /* ENV_* */
  float clipsta, clipend;
  float viewscale;
  int notlay;
  short cuberes, depth;
  int ok; /* non-zero once rendered */
  int lastframe;
  short recalc, lastsize;
};

/* EnvMap.stype */
#define ENV_STATIC 0
#define ENV_ANIM 1
#define ENV_LOAD 2

/* Density sampled from particles or object vertices. */
struct PointDensity {
  short flag;
  short falloff_type; /* TEX_PD_FALLOFF_* */
  float falloff_softness;
  float radius;
  short source, color_source;
  int totpoints;
  int pdpad;
  struct Object *object;
  int psys; /* 1-based particle system of object */
  short psys_cache_space, ob_cache_space;
  void *point_tree;  /* runtime: a BVHTree of the points */
  float *point_data; /* runtime */
  float noise_size;
  short noise_depth, noise_influence, noise_basis;
  short pdpad3[3];
  float noise_fac;
  float speed_scale;
  struct ColorBand *coba; /* owned */
};

/* PointDensity.falloff_type */
#define TEX_PD_FALLOFF_STD 0
#define TEX_PD_FALLOFF_SMOOTH 1
#define TEX_PD_FALLOFF_SOFT 2
#define TEX_PD_FALLOFF_CONSTANT 3
#define TEX_PD_FALLOFF_ROOT 4

/* Density read from a voxel file or a smoke simulation. */
struct VoxelData {
  int resol[3];
  int interp_type;   /* TEX_VD_* interpolation */
  short file_format; /* TEX_VD_* format */
  short flag;
  short extend;
  short smoked_type;
  struct Object *object; /* the smoke domain */
  float int_multiplier;
  int still_frame;
  char source_path[240];
  float *dataset; /* runtime */
};

/* VoxelData.interp_type */
#define TEX_VD_NEARESTNEIGHBOR 0
#define TEX_VD_LINEAR 1
#define TEX_VD_QUADRATIC 2
#define TEX_VD_TRICUBIC_CATROM 3
#define TEX_VD_TRICUBIC_BSPLINE 4

/* VoxelData.file_format */
#define TEX_VD_QUORVIXVOXEL 0
#define TEX_VD_RAW_8BIT 1
#define TEX_VD_IMAGE_SEQUENCE 3
#define TEX_VD_SMOKE 4

/* The variable values of a plug-in texture. */
#define PLUGIN_TEX_MAX_VARS 32

/* A plug-in texture: the library named by name and what it exported. Every pointer but the
 * variable values is runtime and belongs to the library (or, for handle, to its loader). */
struct PluginTex {
  char name[160]; /* the library file path */
  void *handle;   /* QVIDynLib */
  char *pname;
  char *stnames;
  int stypes, vars; /* vars is at most PLUGIN_TEX_MAX_VARS */
  void *varstr;     /* the library's variable descriptions */
  float *result;
  float *cfra;
  float data[32]; /* the variable values */
  int (*doit)();
  void (*instance_init)(void *data); /* called by the reader with data */
  void (*callback)();
  int version;
  int pad;
};

struct Tex {
  ID id;
  struct AnimData *adt;

  float noisesize, turbul;
  float bright, contrast, rfac, gfac, bfac;
  float filtersize;
  float mg_H, mg_lacunarity, mg_octaves, mg_offset, mg_gain;
  float dist_amount, ns_outscale;
  float vn_w1, vn_w2, vn_w3, vn_w4, vn_mexp;
  short vn_distm, vn_coltype;

  short noisedepth, noisetype;
  short noisebasis, noisebasis2;

  short imaflag; /* TEX_IMA_* */
  short flag;    /* TEX_* */
  short type;    /* TEX_TYPE_* */
  short stype;

  float cropxmin, cropymin, cropxmax, cropymax;
  int texfilter; /* TXF_* */
  int afmax;
  short xrepeat, yrepeat;
  short extend; /* TEX_EXTEND_* */
  short fie_ima;
  int len, frames, offset, sfra;

  float checkerdist, nabla;
  float pad1;

  struct ImageUser iuser;

  struct bNodeTree *nodetree; /* owned */
  struct Ipo *ipo;
  struct Image *ima;            /* counted */
  struct PluginTex *plugin;     /* owned */
  struct ColorBand *coba;       /* owned */
  struct EnvMap *env;           /* owned */
  struct PreviewImage *preview; /* owned */
  struct PointDensity *pd;      /* owned */
  struct VoxelData *vd;         /* owned */

  char use_nodes;
  char pad;
  short normal_space; /* of image normal maps: 0 camera, 1 world, 2 object, 3 tangent */
  char pad2[4];
};

/* Tex.type */
#define TEX_TYPE_NONE 0
#define TEX_CLOUDS 1
#define TEX_WOOD 2
#define TEX_MARBLE 3
#define TEX_MAGIC 4
#define TEX_BLEND 5
#define TEX_STUCCI 6
#define TEX_NOISE 7
#define TEX_IMAGE 8
#define TEX_PLUGIN 9
#define TEX_ENVMAP 10
#define TEX_MUSGRAVE 11
#define TEX_VORONOI 12
#define TEX_DISTNOISE 13
#define TEX_POINTDENSITY 14
#define TEX_VOXELDATA 15

/* Tex.flag */
#define TEX_COLORBAND 0x1
#define TEX_FLIPBLEND 0x2
#define TEX_NEGALPHA 0x4
#define TEX_CHECKER_ODD 0x8
#define TEX_CHECKER_EVEN 0x10
#define TEX_PRV_ALPHA 0x20

/* Tex.imaflag */
#define TEX_INTERPOL 0x1
#define TEX_USEALPHA 0x2
#define TEX_MIPMAP 0x4
#define TEX_IMAROT 0x10
#define TEX_CALCALPHA 0x20
#define TEX_NORMALMAP 0x800
#define TEX_GAUSS_MIP 0x1000
#define TEX_FILTER_MIN 0x2000

/* Tex.extend */
#define TEX_EXTEND 1
#define TEX_CLIP 2
#define TEX_REPEAT 3
#define TEX_CLIPCUBE 4
#define TEX_CHECKER 5

/* Tex.texfilter */
#define TXF_BOX 0
#define TXF_EWA 1
#define TXF_FELINE 2
#define TXF_AREA 3

static_assert(sizeof(CBData) == 24, "CBData has no implicit padding");
static_assert(sizeof(ColorBand) == 776, "ColorBand has no implicit padding");
static_assert(sizeof(MTex) == 272, "MTex has no implicit padding");
static_assert(sizeof(TexMapping) == 136, "TexMapping has no implicit padding");
static_assert(sizeof(EnvMap) == 200, "EnvMap has no implicit padding");
static_assert(sizeof(PointDensity) == 88, "PointDensity has no implicit padding");
static_assert(sizeof(VoxelData) == 288, "VoxelData has no implicit padding");
static_assert(sizeof(PluginTex) == 376, "PluginTex has no implicit padding");
static_assert(sizeof(Tex) == 360, "Tex has no implicit padding");

/* MTex.brush_map_mode: how a brush lays its texture over the screen. */
#define MTEX_MAP_MODE_FIXED 0
#define MTEX_MAP_MODE_TILED 1
#define MTEX_MAP_MODE_3D 2
