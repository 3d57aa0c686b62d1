/* Projection painting: the state of one stroke, its settings, the screen bucket grid and the
 * bucket iterator a paint pass hands to its threads. */
#pragma once

#include "QVI_threads.h"

struct ARegion;
struct ProjPaintWorkers;
struct BrushPainter;
struct Brush;
struct DerivedMesh;
struct Image;
struct ImBuf;
struct LinkNode;
struct MemoryArena;
struct MFace;
struct MTFace;
struct MVert;
struct Object;
struct RegionView3D;
struct Scene;
struct View3D;
struct bContext;

#define PROJ_SRC_VIEW 1
#define PROJ_SRC_IMAGE_CAM 2
#define PROJ_SRC_IMAGE_VIEW 3

#define PROJ_BUCKET_MIN 4
#define PROJ_BUCKET_MAX 256
#define PROJ_BUCKET_DONE 1
#define PROJ_REDRAW_CELLS 64

/* ImagePaintSettings.flag */
#define IMAGEPAINT_PROJECT_XRAY 0x10
#define IMAGEPAINT_PROJECT_BACKFACE 0x20
#define IMAGEPAINT_PROJECT_FLAT 0x40
#define IMAGEPAINT_PROJECT_LAYER_CLONE 0x80
#define IMAGEPAINT_PROJECT_LAYER_STENCIL 0x100
#define IMAGEPAINT_PROJECT_LAYER_STENCIL_INV 0x200

#define PAINT_TOOL_SMEAR 2
#define PAINT_TOOL_CLONE 3
#define PROJ_VIEW_DATA_SIZE 35
#define ME_EDIT_PAINT_MASK 0x8
#define PROJ_VERT_CULL 1
#define PROJ_SEAM_UV_LIMIT 0.00075f

struct PaintRedrawCell {
  int x1, y1, x2, y2; /* x2 of -1: untouched */
  int enabled;
};

struct ProjectionPaintImage {
  Image *image;
  ImBuf *ibuf;
  PaintRedrawCell *redraw_cells; /* 8 x 8 over the image */
  void **undo_tiles;             /* filled when the stroke ends */
  int touched;
};

/* A pixel value of either kind: four floats, or four bytes as one word. */
union ProjPixelColor {
  float f[4];
  unsigned int uint;
  unsigned char ch[4];
};

/* One image pixel under a bucket; clone and smear strokes use ProjectionPaintPixelClone. */
struct ProjectionPaintPixel {
  float screen_co[2];
  unsigned short mask_max, mask;
  short x, y;
  ProjPixelColor orig_color, new_color;
  union {
    float *f;
    unsigned int *uint;
  } pixel;
  short image_index;
  unsigned char redraw_cell;
};

struct ProjectionPaintPixelClone {
  ProjectionPaintPixel base;
  ProjPixelColor clone_color;
};

struct ProjectionPaintState {
  View3D *view;
  RegionView3D *view_region_data;
  ARegion *region;
  Scene *scene;
  int source; /* PROJ_SRC_* */
  Brush *brush;
  short tool, mix_mode;
  Object *object;
  DerivedMesh *mesh_eval;
  int face_count, vert_count;
  int mesh_owned;
  MVert *verts;
  MFace *faces;
  MTFace *face_uvs;
  MTFace *clone_uvs, *stencil_uvs;
  MemoryArena *arenas[QVI_MAX_THREADS];
  LinkNode **bucketRect;
  LinkNode **bucketFaces;
  unsigned char *bucketDone;
  unsigned char *faceSeamFlags;
  float (*faceSeamUVs)[4][2];
  LinkNode **vertFaces;
  unsigned char *vertFlags;
  int bucket_cols, bucket_rows;
  ProjectionPaintImage *images;
  int image_count;
  float (*screenVerts)[4];
  float screen_min[2], screen_max[2];
  float screen_size[2];
  int target_w, target_h;
  int use_clone_layer, use_stencil_layer, invert_stencil;
  short use_occlusion, use_backface_cull, use_normal_falloff;
  float normal_angle, normal_angle_inner, normal_angle_range;
  short orthographic, airbrush, textured_brush;
  float seam_bleed;
  float clone_offset[2];
  float project_matrix[4][4];
  float view_dir[3], view_pos[3];
  float clipsta, clipend;
  Image *source_image;
  ImBuf *source_ibuf;
  int thread_count;
  int bucket_min[2], bucket_max[2], bucket_next[2];
  /* Per image, per 64 x 64 tile (made on first use): the bucket (plus one) whose list holds each
   * pixel, so that a pixel two buckets reach is written by one thread only; after the tiles,
   * the blocks they lie in. */
  int ***pixel_owners;
  ProjPaintWorkers *workers; /* the painting threads, from the first pass that needs them */
  int *pass_buckets;          /* the buckets of the current pass, listed by the iterator's init */
  int pass_count, pass_next;
  int *pass_order;           /* the pass's buckets sorted into the painting threads' queues */
  unsigned char *bucketHome; /* per bucket: the thread that painted it last */
  /* the images of the clone and stencil layers and their buffers (null: no pixels) */
  Image **side_images;
  ImBuf **side_ibufs;
  int side_image_count;
};

/* Reads the scene's image-paint settings and brush into ps. */
void proj_paint_settings_from_context(bContext *C, ProjectionPaintState *ps, Object *ob);
/* Buckets across a screen extent for a brush size, within 4 .. 256. */
int proj_paint_bucket_count(float extent, int brush_size);
/* Allocates the grid arrays for ps's bucket counts and, when seams bleed, the seam arrays for
 * face_count faces and vert_count vertices. */
void proj_paint_grid_alloc(ProjectionPaintState *ps);
/* First and one-past-last bucket of a screen rectangle, clamped to the grid. */
void proj_paint_bucket_range(const ProjectionPaintState *ps, const float min[2],
                             const float max[2], int bucket_min[2], int bucket_max[2]);
/* Adds face to the list of every bucket its screen polygon meets. */
void proj_paint_face_to_buckets(ProjectionPaintState *ps, int face);
/* Bucket under a screen point, -1 outside the grid. */
int proj_paint_bucket_at(const ProjectionPaintState *ps, const float co[2]);
/* 0 when the pass touches no bucket. */
int proj_paint_bucket_iter_init(ProjectionPaintState *ps, const float mval[2]);
/* The next bucket of the pass (safe from several threads at once); 0 when the pass is
 * exhausted. */
int proj_paint_bucket_iter_next(ProjectionPaintState *ps, float bucket_bounds[4],
                                int *bucket_index, const float mval[2]);
/* Copies an image's "view_data" (projection matrix, view matrix, clip start, clip end,
 * orthographic flag); 0 unless it is a float array of exactly 35. */
int proj_paint_view_data_get(Image *ima, float r_view_data[35]);
/* Evaluates the mesh, projects it to the screen, lays out the bucket grid and sorts the faces
 * into it. mesh_eval is null afterwards when there is nothing to paint on (no UV layer, or a
 * stored view that is not valid). */
void proj_paint_begin(ProjectionPaintState *ps);
/* Fills the seam flags of face's edges not yet tested: an edge is a seam when no other face
 * shares it, or the neighbour uses another image or other UVs (beyond 0.00075 after wrapping
 * into 0 .. 1). The neighbour's flag of the shared edge is set too. Returns the face's flags. */
unsigned char proj_paint_face_seams_compute(ProjectionPaintState *ps, int face);
/* The mask of a pixel of face, on its side (0 corners 1 2 3, 1 corners 1 3 4), at the corner
 * weights w: the stencil layer and the normal falloff; 0 .. 1. */
float proj_paint_pixel_mask(const ProjectionPaintState *ps, int face, int side, const float w[3]);
/* UVs of a face pushed outwards by seam_bleed pixels of an image of width x height, for
 * bleeding paint across its seams. */
void proj_paint_seam_uvs_outset(float r_seam_uvs[4][2], const float uvs[4][2], int is_quad,
                                float seam_bleed, int width, int height);
/* The nearest face under a screen point, its side and its corner weights (perspective-correct
 * in a perspective view); -1 when no face of the point's bucket covers it. */
int proj_paint_pick_face(const ProjectionPaintState *ps, const float pt[2], int *r_side,
                         float r_w[3]);
/* The colour of the painted image under a screen point, into floats or bytes (one of them null),
 * bilinear when interpolate is set, else the nearest pixel; 0 when no face lies there. */
int proj_paint_pick_color(const ProjectionPaintState *ps, const float pt[2], float *r_rgba_f,
                          unsigned char *r_rgba_b, int interpolate);
/* Float channel to byte: 0 at or below 0, 255 above 0.9980392, else rounded. */
unsigned char proj_paint_float_to_byte(float v);
/* A new pixel record of image pixel (x, y) of ibuf from thread's arena, with its pre-stroke
 * colour, mask and, for cloning, the clone source colour (alpha 0 when there is none). */
ProjectionPaintPixel *proj_paint_pixel_new(const ProjectionPaintState *ps, int thread,
                                           ImBuf *ibuf, int x, int y, float mask, int face,
                                           int image_index, const float screen_co[2], int side,
                                           const float w[3]);
/* Screen weights of pt in the screen triangle a, b, c (x, y, depth, w), made
 * perspective-correct (divided by each corner's w, renormalised) outside orthographic views. */
void proj_paint_screen_weights(const ProjectionPaintState *ps, const float *a, const float *b,
                               const float *c, const float pt[2], float w[3]);

/* Bucket pixels. */

/* The bucket bounds (xmin, xmax, ymin, ymax) of grid cell (x, y). */
void proj_paint_bucket_bounds(const ProjectionPaintState *ps, int x, int y, float bounds[4]);
/* Clips the screen triangle s1 s2 s3 (x, y, depth, w) with UVs u1 u2 u3 to a bucket; the
 * polygon, in UV space and wound counter-clockwise, goes to r_poly (at most 8 points). Returns
 * its point count, 0 when less than a triangle remains. */
int proj_paint_clip_face_to_bucket(const ProjectionPaintState *ps, const float bounds[4],
                                   const float *s1, const float *s2, const float *s3,
                                   const float u1[2], const float u2[2], const float u3[2],
                                   float r_poly[8][2]);
/* 1 when another face of the bucket's face list lies in front of the screen point p (x, y,
 * depth) of face. */
int proj_paint_point_occluded(const ProjectionPaintState *ps, const LinkNode *bucket_faces,
                              int face, const float p[3]);
/* Builds the pixel list of a bucket from its faces, with seam bleeding, on thread's arena. */
void proj_paint_bucket_fill(ProjectionPaintState *ps, int thread, int bucket_index,
                            const float bounds[4]);
/* Adds to *r_list the records of face_count faces of the bucket's face list from faces on:
 * a part of a bucket fill, so that several threads can build one bucket. The bucket stays
 * unbuilt. */
void proj_paint_bucket_fill_part(ProjectionPaintState *ps, int thread, int bucket_index,
                                 const float bounds[4], const LinkNode *faces, int face_count,
                                 LinkNode **r_list);
/* Frees the pixel ownership tables. */
void proj_paint_pixel_owners_free(ProjectionPaintState *ps);

/* The pass. */

/* out = (factor x second + (255 - factor) x first) / 255 for the four channels; factor 0..255. */
void paint_mix_bytes(const unsigned char first[4], int factor, unsigned char out[4],
                     const unsigned char second[4]);
/* The same for the first three channels; out[3] is not written. */
void paint_mix_rgb_bytes(const unsigned char second[4], int factor, unsigned char out[4],
                         const unsigned char first[4]);
/* out = first x (1 - t) + second x t for the four channels. */
void paint_mix_floats(const float first[4], const float second[4], float out[4], float t);
/* Clone tool, on a stroke's first event: the clone source sits where the 3D cursor shows on
 * screen, offset from the mouse position. */
void proj_paint_clone_offset_init(ProjectionPaintState *ps, const float mval[2]);
/* One dab at cur_pos (brush strokes) or the whole projection (image sources): returns 1 when a
 * pixel of any image changed. Runs on thread_count threads, one thread on the calling one.
 * The image buffer is not read. */
int proj_paint_pass(ProjectionPaintState *ps, ImBuf *ibuf, const float prev_pos[2],
                    const float cur_pos[2]);
/* Ends the stroke's painting threads. */
void proj_paint_workers_free(ProjectionPaintState *ps);
/* Every image's redraw cells to untouched. */
void proj_paint_redraw_cells_reset(ProjectionPaintState *ps);
/* Sends the touched cells of the touched images to their textures; 1 when any was sent. */
int proj_paint_refresh(ProjectionPaintState *ps);
/* One mouse event of a stroke: the painter places the dabs, each painted by a pass, then the
 * display is refreshed. Returns whether something changed and needs a redraw. */
int proj_paint_stroke_segment(ProjectionPaintState *ps, BrushPainter *painter, const int mval[2],
                              double time, float pressure);

/* Saves into the current image-paint undo step the tiles of every pixel the stroke changed,
 * holding the pixels' values from before the stroke; nothing while global undo is off. */
void proj_paint_undo_tiles_save(ProjectionPaintState *ps);
/* Saves the stroke's undo tiles and frees everything the state holds. */
void proj_paint_end(ProjectionPaintState *ps);
