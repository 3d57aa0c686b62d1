/* Parametrizer internals: the half-edge mesh, its hash tables, the handle and the chart-level
 * solver steps shared by the parametrizer's source files (and its tests). */
#pragma once

#include "UV_parametrizer.h"

struct MemoryArena;
struct QVIHeapNode;
struct RNG;
struct SparseNLContext;
struct PHalfEdge;
struct PTriangle;

/* The first two fields of vertices, half-edges and triangles, so one table serves all three. */
struct PHashEntry {
  PHashEntry *list_next;
  ParamKey key;
};

enum {
  PVERT_PIN = 0x1,
  PVERT_SELECT = 0x2,
  PVERT_INTERIOR = 0x4,
  PVERT_SPLIT = 0x10,
};

enum {
  PEDGE_SEAM = 0x1,
  PEDGE_VERTEX_SPLIT = 0x2,
  PEDGE_PIN = 0x4,
  PEDGE_SELECT = 0x8,
  PEDGE_DONE = 0x10,
  PEDGE_FILLED = 0x20,
};

enum {
  PFACE_CONNECTED = 0x1,
  PFACE_FILLED = 0x2,
};

enum {
  PCHART_HAS_PINS = 0x1,
};

enum {
  PHANDLE_STATE_CONSTRUCT = 0,
  PHANDLE_STATE_ALLOCATED = 1,
  PHANDLE_STATE_CONFORMAL = 2,
  PHANDLE_STATE_STRETCH = 3,
};

struct PVertex {
  PVertex *list_next;
  union {
    ParamKey key; /* while building */
    int id;       /* solver variable or interior-vertex index */
  };
  PHalfEdge *out_edge; /* on a boundary: the boundary half-edge leaving this vertex */
  float *position;
  float uv[2];
  unsigned char flag;
};

struct PHalfEdge {
  PHalfEdge *list_next;
  union {
    ParamKey key;          /* while building: XOR of the end vertices' mixed keys */
    int id;                /* angle number of flattening */
    QVIHeapNode *heaplink; /* hole filling */
  };
  PVertex *origin;
  PHalfEdge *twin;
  PHalfEdge *next;
  PTriangle *triangle;
  float *corner_uv; /* null on filler triangles */
  float saved_uv[2];
  unsigned short flag;
};

struct PTriangle {
  PTriangle *list_next;
  union {
    ParamKey key; /* caller's face key while building */
    int chart;    /* while splitting */
    int id;       /* running number of flattening */
  };
  PHalfEdge *first_edge;
  unsigned char flag;
};

struct PChart {
  PVertex *vert_list;
  PHalfEdge *edge_list;
  PTriangle *face_list;
  int vert_count, edge_count, face_count;
  SparseNLContext *solver;
  float *abf_angles; /* three per triangle, in triangle-list order */
  PVertex *pin_first, *pin_second;
  unsigned char flag;
  PHandle *handle;
};

struct PHash {
  PHashEntry **list; /* head of the list the table indexes */
  PHashEntry **buckets;
  int size, cursize, cursize_id;
};

struct PHandle {
  int state;
  MemoryArena *arena;
  PChart *construction_chart;
  PHash *vert_hash, *edge_hash, *face_hash;
  PChart **charts;
  int chart_count;
  float aspect_x, aspect_y;
  RNG *random;
  float uv_mix;
};

/* Frees a guarded block; null is allowed. */
void p_mem_free(void *block);

/* Mesh walks. */
inline PHalfEdge *p_wheel_edge_next(PHalfEdge *e)
{
  return e->next->next->twin;
}
PHalfEdge *p_boundary_edge_next(PHalfEdge *e);
PHalfEdge *p_boundary_edge_prev(PHalfEdge *e);
float p_edge_length(const PHalfEdge *e);
/* Angle at b between a and c; vectors shorter than 1e-35 (squared) count as zero (pi/2). */
float p_vec_angle(const float a[3], const float b[3], const float c[3]);
float p_vec2_angle(const float a[2], const float b[2], const float c[2]);
/* 3D angles at the first, second and third corner (the third is pi minus the others). */
void p_triangle_angles(const PTriangle *f, float *a1, float *a2, float *a3);
float p_triangle_area_3d(const PTriangle *f);
float p_triangle_area_uv_signed(const PTriangle *f);
/* Counts the chart's boundary loops; the longest loop's first half-edge goes to r_outer (null
 * without boundary). */
void p_chart_boundaries(PChart *chart, int *r_nboundaries, PHalfEdge **r_outer);
void p_vert_load_pin_select_uvs(const PHandle *handle, PVertex *v);
void p_chart_uv_backup(PChart *chart);
void p_chart_uv_translate(PChart *chart, const float trans[2]);
void p_chart_uv_scale(PChart *chart, float x, float y);
void p_chart_uv_bounds(const PChart *chart, float r_min[2], float r_max[2]);

/* Flattening; limit < 0 takes the default (1.0 above 100 triangles, else 0.001). */
struct PAbfStats {
  int steps;         /* Newton steps made */
  float last_norm;   /* last squared gradient norm */
  bool range_ok;     /* every angle stayed in [0, pi] after every step */
};
bool pchart_abf_solve(PChart *chart, float limit = -1.0f, PAbfStats *r_stats = nullptr);
/* The initial clamped angle. */
float p_abf_clamp_angle(float angle);

/* Conformal. */
void pchart_conformal_begin(PChart *chart, bool live, bool abf);
bool pchart_conformal_solve(PChart *chart);
bool pchart_pins_from_splits(PChart *chart, PHalfEdge *outer, PVertex **r_pin1, PVertex **r_pin2);
void pchart_pins_from_extent(PChart *chart, PVertex **r_pin1, PVertex **r_pin2);
void pchart_place_pins(PChart *chart, PVertex *pin1, PVertex *pin2);
float pchart_min_area_angle(PChart *chart);
void pchart_rotate_min_area(PChart *chart, float angle);
/* Order of a triangle's corners in the conformal rows: the corner with the largest sine last. */
void p_conformal_corner_order(const float angles[3], int r_order[3]);

/* Stretch. */
float ptriangle_stretch(const PTriangle *f);
float pvertex_stretch(const PVertex *v);
void pchart_relax(PChart *chart, RNG *random);
