/* Scene data blocks (code "SC") and the records a scene holds: bases that place objects, the
 * render, audio, game, unit and physics settings, timeline markers, render layers, transform
 * orientations and the editing tool settings with their paint records.
 *
 * Fields are in stored order with explicit pads, so no record has implicit padding on 64-bit
 * builds. Modules that own a setting (render pipeline, game engine, sequencer) may insert fields
 * between these. */
#pragma once

#include "id_types.h"
#include "listbase_types.h"
#include "rect_types.h"

struct AnimData;
struct Brush;
struct DagForest;
struct Editing;
struct Group;
struct IDProperty;
struct Image;
struct MDeformVert;
struct Material;
struct Object;
struct SceneStats;
struct Text;
struct World;
struct bGPdata;
struct bNodeTree;

/* An object placed in a scene. */
struct Base {
  struct Base *next, *prev;
  int lay;    /* layer bits, kept in step with the object's */
  int selcol; /* selection colour code of the 3D view's buffer picking */
  int flag;   /* BA_* and the object's SELECT / OB_FROMGROUP bits */
  short sx, sy;
  struct Object *object;
};

/* Base.flag */
#define BA_SELECT 0x1
#define BA_HAS_RECALC_DATA 0x8 /* set while a transform runs */
#define BA_FROMDUPLI 0x200  /* the object is being shown as a dupli */
#define BA_FROMGROUP 0x1000 /* the object belongs to a group */

/* A named frame on the timeline; a marker with a camera switches the scene camera. */
struct TimeMarker {
  struct TimeMarker *next, *prev;
  int frame;
  char name[64];
  int flag;
  struct Object *camera;
};

/* TimeMarker.flag */
#define MARKER_SELECT 0x1

/* One render layer of the render settings. */
struct SceneRenderLayer {
  struct SceneRenderLayer *next, *prev;
  char name[32];
  struct Material *mat_override;
  struct Group *light_override;
  int lay;       /* scene layers rendered */
  int lay_zmask; /* layers that mask by depth */
  int layflag;   /* SCE_LAY_* */
  int pad;
  int passflag; /* SCE_PASS_* */
  int pass_xor;
};

/* SceneRenderLayer.passflag */
#define SCE_PASS_COMBINED 0x1
#define SCE_PASS_Z 0x2

/* A user-defined transform orientation. */
struct TransformOrientation {
  struct TransformOrientation *next, *prev;
  char name[36];
  float mat[3][3];
};

/* Video for Windows codec settings of AVI output, with the two codec-owned buffers. */
struct AviCodecData {
  void *lpFormat; /* cbFormat bytes */
  void *lpParms;  /* cbParms bytes */
  int cbFormat;
  int cbParms;
  int fccType;
  int fccHandler;
  int dwKeyFrameEvery;
  int dwQuality;
  int dwBytesPerSecond;
  int dwFlags;
  int dwInterleaveEvery;
  int pad;
  char avicodecname[128];
};

/* QuickTime codec settings with the codec-owned parameter buffer. */
struct QuicktimeCodecData {
  void *cdParms; /* cdSize bytes */
  void *pad;
  int cdSize;
  int pad2;
  char qtcodecname[128];
};

/* FFmpeg output settings; codec options live in the ID-property group. */
struct FFMpegCodecData {
  int type;
  int codec;
  int audio_codec;
  int video_bitrate;
  int audio_bitrate;
  int audio_mixrate;
  float audio_volume; /* of old documents; the scene's audio settings hold it now */
  int gop_size;
  int flags;
  int rc_min_rate;
  int rc_max_rate;
  int rc_buffer_size;
  int mux_packet_size;
  int mux_rate;
  int pad;
  int pad1;
  struct IDProperty *properties;
};

/* The render settings of a scene. */
struct RenderData {
  struct AviCodecData *avicodecdata;
  struct QuicktimeCodecData *qtcodecdata;
  struct FFMpegCodecData ffcodecdata;

  int cfra, sfra, efra; /* current, start and end frame */
  int frame_step;
  short images, framapto; /* frame mapping: old and new length */
  short flag, threads;
  float framelen; /* framapto / images, the time scale of a frame */
  float blurfac;
  float edgeR, edgeG, edgeB;

  int mode;             /* R_* */
  int scemode;          /* R_* scene-level switches */
  short xsch, ysch;     /* output size in pixels before the percentage */
  short xparts, yparts; /* tiles */
  short size;           /* percentage of xsch and ysch */
  short planes;         /* 8 BW, 24 RGB, 32 RGBA */
  short imtype, subimtype;
  short bufflag, quality;
  short displaymode, alphamode;
  short osa, frs_sec;
  short edgeint, ocres;
  float xasp, yasp; /* pixel aspect */
  float frs_sec_base;
  float gauss;
  int color_mgt_flag;
  float dither_intensity;

  short bake_osa, bake_filter, bake_mode, bake_flag;
  short bake_normal_space, bake_quad_split;
  float bake_maxdist, bake_biasdist;
  float bake_pad;

  struct rctf border;
  struct rctf safety;

  char backbuf[160];
  char pic[160]; /* output path */

  int stamp; /* R_STAMP_* */
  short stamp_font_id, pad3;
  char stamp_udata[160];
  float fg_stamp[4], bg_stamp[4];

  short seq_prev_type, seq_rend_type;
  short seq_flag, pad5;

  short simplify_flag, simplify_subsurf;
  short simplify_shadowsamples, pad6;
  float simplify_particles, simplify_aosss;

  short cineonwhite, cineonblack;
  float cineongamma;

  short filtertype, mblur_samples;
  short raytrace_structure, actlay;
  int raytrace_options;

  /* Dome rendering of old documents' game settings; now in the game data's dome. */
  short domeres, domemode;
  short domeangle, dometilt;
  float domeresbuf;
  short renderer; /* 0 the internal renderer */
  short pad7;
  /* The game player's window and stereo mode of old documents; now in the game data. */
  short xplay, yplay, freqplay, depth;
  short attrib, fullscreen, stereomode, pad8;
  struct Text *dometext; /* dome warp text of old documents; now in the game data's dome */

  ListBase layers; /* SceneRenderLayer */
  char engine[32];
  int psfra, pefra; /* preview range, used with R_PREVIEWRANGE */
};

/* RenderData.mode */
#define R_OSA 0x1
#define R_SHADOW 0x2
#define R_GAMMA 0x4
#define R_ORTHO 0x8
#define R_ENVMAP 0x10
#define R_EDGE 0x20
#define R_BORDER 0x200
#define R_PANORAMA 0x400
#define R_FIELDS 0x40
#define R_ODDFIELD 0x2000
#define R_RAYTRACE 0x10000
#define R_FIXED_THREADS 0x80000
#define R_SSS 0x200000
#define R_SIMPLIFY 0x1000000

/* RenderData.flag */
#define R_PREVIEWRANGE 0x1 /* playback wraps on psfra..pefra */

/* RenderData.scemode */
#define R_DOSEQ 0x1
#define R_PREVIEWBUTS 0x8 /* an interface preview render */
#define R_EXTENSION 0x10
#define R_MATNODE_PREVIEW 0x20 /* a material preview: node shading records node previews */
#define R_DOCOMP 0x40
#define R_COMP_CROP 0x80
#define R_FREE_IMAGE 0x100 /* free image textures after the render */
#define R_SINGLE_LAYER 0x200
#define R_EXR_TILE_FILE 0x400 /* save buffers */
#define R_COMP_FREE 0x800
#define R_NO_IMAGE_LOAD 0x1000
#define R_NO_TEX 0x2000 /* textures switched off */
#define R_FULL_SAMPLE 0x8000
#define R_TEXNODE_PREVIEW 0x40000 /* a texture preview, handed on to texture node trees */

/* RenderData.color_mgt_flag */
#define R_COLOR_MANAGEMENT 0x1

/* Scene audio settings. */
struct AudioData {
  int mixrate;
  float main; /* main volume */
  float speed_of_sound;
  float doppler_factor;
  int distance_model;
  short flag; /* AUDIO_* */
  short pad;
};

/* AudioData.flag */
#define AUDIO_MUTE 0x1
#define AUDIO_SYNC 0x2
#define AUDIO_SCRUB 0x4

/* Dome rendering of the game engine. */
struct GameDome {
  short res, mode;
  short angle, tilt;
  float resbuf, pad2;
  struct Text *warptext;
};

/* How the game view fills a window of another aspect. */
struct GameFraming {
  float col[3];
  char type, pad1, pad2, pad3;
};

/* The game-engine settings of a scene. */
struct GameData {
  struct GameDome dome;
  struct GameFraming framing;
  short fullscreen, xplay, yplay, freqplay;
  short depth, attrib, rt1, rt2;
  short stereoflag, stereomode;
  short xsch, ysch; /* the render size of old documents, kept for the player */
  short pad1[2];
  float eyeseparation;
  float gravity;
  float activityBoxRadius;
  short mode, matmode;
  short occlusionRes, physicsEngine;
  short ticrate, maxlogicstep, physubstep, maxphystep;
  int flag;
  int pad;
};

/* Display units of lengths, rotations and times. */
struct UnitSettings {
  float scale_length;
  short system; /* 0 none, 1 metric, 2 imperial */
  short flag;
};

/* Physics settings shared by the simulations of a scene. */
struct PhysicsSettings {
  float gravity[3];
  int flag;
  int quick_cache_step; /* raised by point caches that want a quick-cache pass */
  int rt;
};

/* PhysicsSettings.flag */
#define PHYS_GLOBAL_GRAVITY 0x1

/* The brush slots of one painting mode. */
struct Paint {
  struct Brush **brushes; /* brush_count slots, "Brush slots" */
  int active_brush_index;
  int brush_count;
  void *paint_cursor; /* runtime */
  char paint_cursor_col[4];
  int flags;
};

struct ImagePaintSettings {
  struct Paint paint;
  short flag, pad;
  short seam_bleed, normal_angle;
  short screen_grab_size[2];
  int pad1;
  void *paintcursor; /* runtime */
};

struct ParticleBrushData {
  short size, step, invert, count;
  int flag;
  float strength;
};

/* ParticleEditSettings.brush indices */
#define PE_BRUSH_COMB 0
#define PE_BRUSH_CUT 1
#define PE_BRUSH_LENGTH 2
#define PE_BRUSH_PUFF 3
#define PE_BRUSH_ADD 4
#define PE_BRUSH_SMOOTH 5
#define PE_BRUSH_WEIGHT 6
#define PE_TOT_BRUSH 7

struct ParticleEditSettings {
  short flag, totrekey, totaddkey, brushtype;
  struct ParticleBrushData brush[7];
  void *paintcursor; /* runtime */
  float emitterdist, rt;
  int selectmode;
  int edittype;
  int draw_step, fade_frames;
  struct Scene *scene;   /* runtime */
  struct Object *object; /* runtime */
};

/* Vertex and weight painting. */
struct VPaint {
  struct Paint paint;
  short flag, pad;
  int tot;
  int *vpaint_prev;                /* runtime: colours before the stroke */
  struct MDeformVert *wpaint_prev; /* runtime: weights before the stroke */
  void *paintcursor;               /* runtime */
};

struct Sculpt {
  struct Paint paint;
  int flags; /* SCULPT_* */
  int pad;
};

/* Sculpt.flags */
#define SCULPT_SYMM_X 0x1
#define SCULPT_SYMM_Y 0x2
#define SCULPT_SYMM_Z 0x4
#define SCULPT_LOCK_X 0x40
#define SCULPT_LOCK_Y 0x80
#define SCULPT_LOCK_Z 0x100

/* Editing tool settings, one record per scene ("Tool Settings Struct"). */
struct ToolSettings {
  struct VPaint *vpaint;
  struct VPaint *wpaint;
  struct Sculpt *sculpt;
  struct ImagePaintSettings imapaint;
  struct ParticleEditSettings particle;

  float vgroup_weight;
  float doublimit;  /* remove-doubles distance */
  float normalsize; /* length of drawn normals */
  float jointrilimit;
  float degr;
  float extr_offs;
  float select_thresh;
  float clean_thresh;
  float proportional_size;
  float uvcalc_radius;
  float uvcalc_cubesize;
  float uvcalc_margin;
  short editbutflag, cornertype;
  short step, turn;
  short segments, rings, vertices;
  short unwrapper;
  short uvcalc_mapdir, uvcalc_mapalign, uvcalc_flag;
  short uv_flag, uv_selectmode;
  short selectmode; /* 0x1 vertex, 0x2 edge, 0x4 face */
  short edge_mode;
  short autokey_mode, autokey_flag;
  short autoik_chainlen;
  char snap_mode, snap_flag, snap_target;
  char proportional, prop_mode;

  /* Armature skeleton generation from meshes. */
  char skgen_postpro;
  char skgen_postpro_passes;
  char skgen_subdivisions[3];
  char bone_sketching;
  char bone_sketching_convert;
  short skgen_resolution;
  short skgen_options;
  float skgen_threshold_internal;
  float skgen_threshold_external;
  float skgen_length_ratio;
  float skgen_length_limit;
  float skgen_angle_limit;
  float skgen_correlation_limit;
  float skgen_symmetry_limit;
  /* Weights of the retargeting of sketched bones onto a template. */
  float skgen_retarget_angle_weight;
  float skgen_retarget_length_weight;
  float skgen_retarget_distance_weight;
  char skgen_retarget_roll; /* 0 none, 1 view, 2 joint (low two bits) */
  char _pad_retarget;
  short automerge; /* nonzero: an edit-mode transform welds the doubles it makes */
  char skgen_side_string[8]; /* side text of retargeted bone names ("&S") */
  char skgen_num_string[8];  /* number text of retargeted bone names ("&N") */
  short skgen_subdivision_number;
  char skgen_retarget_options; /* 0x1 name retargeted bones automatically */
  char auto_normalize;         /* 0x1 weight painting keeps a vertex's weights summing to 1 */
  int _pad_sketch;
  struct Object *skgen_template; /* armature whose bones generated skeletons copy */
};

struct Scene {
  ID id;
  struct AnimData *adt;
  struct Object *camera;
  struct World *world;
  struct Scene *set; /* background set, evaluated and drawn with this scene */
  ListBase base;     /* Base */
  struct Base *basact;
  struct Object *obedit;

  float cursor[3];
  float twcent[3];
  float twmin[3], twmax[3];
  int lay; /* visible layers */
  int layact;
  short flag;
  short use_nodes;
  short recalc;     /* SCE_RECALC_* */
  short dagisvalid; /* set once the graph is built */
  short dagflags;
  short jumpframe;
  int active_keyingset;

  struct bNodeTree *nodetree; /* compositing */
  struct Editing *ed;         /* sequence editor */
  struct ToolSettings *toolsettings;
  struct SceneStats *stats; /* runtime */
  struct Image *ima;

  struct RenderData r;
  struct AudioData audio;

  ListBase markers;          /* TimeMarker */
  ListBase transform_spaces; /* TransformOrientation */

  void *sound_scene;        /* runtime: the scene's audio sequencer */
  void *sound_scene_handle; /* runtime: its playback handle */
  void *fps_info;           /* runtime */
  struct DagForest *theDag; /* runtime: the dependency graph */

  ListBase keyingsets;

  struct GameData gm;
  struct GameFraming framing; /* of old documents; now in the game data */
  struct UnitSettings unit;
  struct bGPdata *gpd;
  struct PhysicsSettings physics_settings;
};

/* Scene.recalc */
#define SCE_RECALC_SORTED 0x1 /* the bases were re-sorted */

/* Scene copy modes. */
#define SCE_COPY_EMPTY 0
#define SCE_COPY_LINK_OB 1
#define SCE_COPY_LINK_DATA 2
#define SCE_COPY_FULL 3

static_assert(sizeof(Base) == 40, "Base is laid out without implicit padding");
static_assert(sizeof(TimeMarker) == 96, "TimeMarker is laid out without implicit padding");
static_assert(sizeof(SceneRenderLayer) == 88, "SceneRenderLayer has no implicit padding");
static_assert(sizeof(Scene) % 8 == 0, "Scene holds pointers: its size is a multiple of 8");
static_assert(sizeof(ToolSettings) % 8 == 0, "ToolSettings: size a multiple of 8");
static_assert(sizeof(RenderData) % 8 == 0, "RenderData: size a multiple of 8");

/* ToolSettings.selectmode (also EditMesh.selectmode) */
#define SCE_SELECT_VERTEX 1
#define SCE_SELECT_EDGE 2
#define SCE_SELECT_FACE 4

/* ToolSettings.autokey_flag and UserDef.autokey_flag */
#define AUTOKEY_FLAG_AVAILABLE 0x1 /* only into existing F-curves */
#define AUTOKEY_FLAG_NEEDED 0x2
