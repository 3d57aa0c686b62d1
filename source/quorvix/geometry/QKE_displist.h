/* Display lists: the flat evaluated form of curves, surfaces, texts, metaballs and lattices
 * (rows of points, grids or indexed faces) that drawing, mesh conversion and rendering read,
 * and the operations on lists of them. An object keeps its lists in its `disp`, a curve data
 * block in the curve's `disp`. Main thread; the fill uses the one process-wide scan filler. */
#pragma once

#include "listbase_types.h"

struct Curve;
struct Object;
struct Scene;

struct DisplayList {
  DisplayList *next, *prev;
  short type; /* DL_* */
  short flag; /* DL_CYCLIC_U, DL_CYCLIC_V, DL_FRONT_PART, DL_BACK_PART */
  int parts;  /* rows; faces of index lists */
  int points; /* points per row; vertices of index lists */
  short material;
  short renderFlags; /* the source curve's flag without the 2D bit: 0x1 smooth */
  float *verts;      /* 3 floats per point */
  float *normals;    /* 3 floats per point, or one normal for DL_TRIANGLES, or null */
  int *index;        /* face corners, or null */
  unsigned int *colours1, *colours2;
  int charIndex;
  int indexCount;           /* quads in index of a surface list */
  unsigned int *splitFlags; /* bit r of word r / 32: row r starts a sharp edge */
};

#define DL_POLYGON 0
#define DL_SEGMENT 1
#define DL_SURFACE 2
#define DL_TRIANGLES 4
#define DL_QUADS 5
#define DL_VERTS 7 /* bare positions of a lattice */

#define DL_CYCLIC_U 0x1
#define DL_CYCLIC_V 0x2
#define DL_FRONT_PART 0x4
#define DL_BACK_PART 0x8

/* A zeroed record of type with its tag; the caller fills counts and arrays. */
DisplayList *QKE_displist_new(int type);
void QKE_displist_free(DisplayList *dl);
void QKE_displist_free_list(ListBase *list);
DisplayList *QKE_displist_find_type(ListBase *list, int type);
int QKE_displist_has_faces(ListBase *list);
/* Adds to *vertices and *faces. */
void QKE_displist_count(ListBase *list, int *vertices, int *faces);
/* The quads between row a and the next: 0 when there are none; else the first column in *b
 * and the corners of its quad in p1..p4. Step to the next column with p2 = p1, p1++, p4 = p3,
 * p3++. */
int QKE_displist_surface_quad(const DisplayList *dl, int a, int *b, int *p1, int *p2, int *p3,
                              int *p4);
void QKE_displist_surface_indices(DisplayList *dl);
void QKE_displist_add_normals(Object *ob, ListBase *list);
/* One outline record per visible, valid Nurb of nurbs into out. */
void QKE_curve_nurbs_to_displist(Curve *cu, ListBase *nurbs, ListBase *out);
/* Triangles records for the closed polygon records of in, per character index, at the head of
 * out (in may be out). */
void filldisplist(ListBase *in, ListBase *out);
void QKE_bevels_to_filled_polys(Curve *cu, ListBase *list);
void QKE_curve_fill_polys(ListBase *list, Curve *cu);
/* All positions in list order; *count receives their number. Null when there are none. */
float (*QKE_displist_all_verts(ListBase *list, int *count))[3];
void QKE_displist_apply_all_verts(ListBase *list, float (*positions)[3]);
void QKE_object_displist_bound_box(Object *ob);
void QKE_shaded_view_free(void);
void QKE_scene_displists_reset(Scene *scene);

/* The render pipeline's calls (filled by it at start-up; unset: no shaded view exists). */
struct QKE_DisplistRenderHooks {
  void *(*render_by_name)(const char *name);
  void (*database_free)(void *render);
  void (*render_free)(void *render);
};

extern QKE_DisplistRenderHooks QKE_displist_render_hooks;
