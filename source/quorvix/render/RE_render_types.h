/* The render session record, shared by every stage of the renderer: the settings of one frame,
 * the image geometry, view and projection, sample tables, parts, the render database and the
 * callbacks through which the interface follows a render. Also the part record, the sample
 * tables and the statistics record.
 *
 * render_active points at the session whose parts, bake or preprocessing run: code inside part
 * threads reads it without locking, and only the driving thread writes it while no part thread
 * runs. */
#pragma once

#include <atomic>

#include "QVI_threads.h"
#include "listbase_types.h"
#include "rect_types.h"
#include "scene_types.h"
#include "world_types.h"

struct GHash;
struct Image;
struct Material;
struct MemoryArena;
struct ObjectInstanceRen;
struct Object;
struct OcclusionTree;
struct RayAccelObject;
struct RenderHalo;
struct RenderResult;
struct Main;
struct Scene;

/* RenderSession.flags */
#define R_ZTRA 0x1 /* the database holds z-transparent faces */
#define R_HALO 0x2 /* it holds halos */
#define R_SEC_FIELD 0x4
#define R_LAMPHALO 0x8 /* it holds lamp halos */
#define R_BAKE_KEEP_NORMALS 0x10 /* smooth faces keep their normal's orientation */
#define R_NEED_TANGENT 0x20      /* a tangent-space normal bake */
#define R_BAKE_TRACE 0x80        /* selected to active: every face may be hit */
#define R_BAKING 0x100

struct RenderStatsInfo {
  int frame;
  int face_count, vertex_count, strand_count, halo_count, lamp_count;
  int part_count;
  short current_field; /* 0, or 1 and 2 while the fields render */
  short current_blur;  /* motion-blur sample, 1-based; 0 when none */
  short parts_done;
  short convert_done;
  double start_time;
  double last_frame_time;
  const char *info_text;  /* set only around one on_stats call */
  const char *stats_text; /* of a script engine */
  char scene_name[32];
};

/* One part (tile) of the image. */
struct RenderPart {
  RenderPart *next, *prev;
  RenderResult *result;
  ListBase full_results; /* RenderResult, full-sample mode */
  int *recto, *rectp, *rectz, *rectmask;
  void **rect_pixlists;
  int *rectbacko, *rectbackp, *rectbackz;
  rcti disp_rect; /* image pixels, crop border included */
  int width, height;
  short crop;
  /* Set (release) by the part's thread after the hand-over; read (acquire) by the loop. */
  std::atomic<short> ready;
  short sample_group;
  short order; /* 1-based start order; 0 not started */
  short thread;
  /* Set by the loop when the display waits for a running part; the part's thread shows its
   * rows at the next row it adds and clears it (the rows are its own to read only then). */
  std::atomic<short> show_rows;
  int bin; /* 1-based part number in the solid pass's bins; 0 when not binned */
  /* The work the bins foresee: the pixel area of the boxes of the faces near the part, within
   * it, and a part's width for each strand near it; 0 when not binned. */
  float cost;
};

/* Filter and mask tables of one oversampling level ("sample tables"). */
struct SampleTables {
  float centre_lut[16];
  float *filter_low[9];  /* 256 weights per neighbour position, sub-samples 0..7 */
  float *filter_high[9]; /* sub-samples 8..15 */
  unsigned char bit_count[256];
  unsigned char *centre_mask; /* 2^sample_count bytes: y index << 4 | x index */
};

/* Maximum sub-samples per pixel and thread slots. */
#define RE_MAX_OSA 16
#define RE_MAX_THREADS 64
/* The largest part side in pixels (but for tile files and full-sample renders). */
#define RE_PART_SIZE_MAX 64

/* A value of one render thread alone in its cache line: the threads write theirs for every
 * sample, and neighbours in one line would take the line from each other each time. */
#define RE_CACHE_LINE 64
template<typename T> struct RenderThreadSlot {
  T value;
  char pad[RE_CACHE_LINE - sizeof(T)];
};

struct RenderSession;
typedef void (*RE_ResultCallback)(void *handle, RenderResult *rr);
typedef void (*RE_UpdateCallback)(void *handle, RenderResult *rr, rcti *rect);
typedef void (*RE_StatsCallback)(void *handle, RenderStatsInfo *stats);
typedef void (*RE_ProgressCallback)(void *handle, float progress);
typedef int (*RE_TestBreakCallback)(void *handle);
typedef void (*RE_ErrorCallback)(void *handle, const char *message);

struct RenderSession {
  RenderSession *next, *prev;
  char name[32];
  short flags; /* R_ZTRA ... */
  short sample_count;
  short init_ok;
  short pad;

  RenderResult *result;
  RenderResult *pushed_result;
  ListBase full_results;
  QVI_ThreadRWMutex result_lock;

  int win_width, win_height;
  rcti disp_rect;
  rctf view_plane;
  float view_dx, view_dy;
  float clip_crop;
  int width, height;
  int parts_x, parts_y;
  int part_width, part_height;
  float lens;
  float y_aspect;
  float pano_pixel_angle;
  float pano_sin, pano_cos;
  float pano_dx_pixels, pano_dx_view;
  float up_vector[3];
  float camera_rotation[3][3];
  float view_mat[4][4], view_inv[4][4], win_mat[4][4];
  float clip_start, clip_end;

  SampleTables *sample_tables;
  float jitter[32][2];
  float blur_jitter[32][2];
  void *qmc_samplers;
  RenderThreadSlot<int> shadow_sample_counters[RE_MAX_THREADS];

  Main *main; /* the database rendered: its scenes, groups, materials, textures and images */
  Scene *scene;
  RenderData settings;
  World world;
  int lay;
  int pad2;

  ListBase parts; /* RenderPart */
  struct ZBufBins *zbuf_bins; /* the solid pass's projected faces per part, kept across frames */

  /* The render database. */
  RayAccelObject *ray_tree;
  void *ray_faces;
  void *ray_primitives;
  float ray_max_dist;
  int pad3;
  OcclusionTree *occlusion_tree;
  ListBase strand_surfaces; /* StrandSurface */
  int totface, totvert, tothalo, totstrand, totlamp;
  int pad4;
  RenderHalo **sorted_halos;
  ListBase lights;  /* GroupObject */
  ListBase lamps;   /* RenderLamp */
  ListBase objects; /* ObjectRen */
  ObjectInstanceRen *instances;
  ListBase instance_list; /* ObjectInstanceRen */
  int instance_count;
  int pad5;
  Image *backbuf_image;
  GHash *orco_cache;
  void *sss_trees;
  void *sss_points; /* non-null while the scattering gathering pass renders */
  Material *sss_material;
  Object *exclude_object;
  ListBase camera_volumes;
  ListBase volumes;
  ListBase precache_parts;
  MemoryArena *arena;

  RE_ResultCallback on_display_init;
  void *display_init_handle;
  RE_ResultCallback on_display_clear;
  void *display_clear_handle;
  RE_UpdateCallback on_display_update;
  void *display_update_handle;
  RE_StatsCallback on_stats;
  void *stats_handle;
  RE_ProgressCallback on_progress;
  void *progress_handle;
  RE_TestBreakCallback test_break;
  void *test_break_handle;
  RE_ErrorCallback on_error;
  void *error_handle;

  RenderStatsInfo stats;
  Image *bake_image; /* the image a bake started most recently */
};

/* Every session, in creation order. */
extern ListBase render_sessions;
/* The session rendering parts; between renders the last one, or an empty session before the
 * first and after it is freed. Never null. */
extern RenderSession *render_active;
/* Written only by the part loop's thread (release): its session's test-break answer, which part
 * threads read (acquire) through render_active's test-break. */
extern std::atomic<int> render_thread_break;
/* Render threads asked for on the command line; 0 for none. */
extern int render_threads_override;
