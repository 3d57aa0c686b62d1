/* The render database: the render objects that scene conversion makes, their vertices, faces,
 * strands and halos in blocks of 256 that never move once made, the optional per-block layer
 * tables, the instances that place the objects, and the freeing of all of it.
 *
 * Everything is made on the one thread that converts the scene. While parts render, any number
 * of threads may read elements and call the layer lookups with create 0; nothing is allocated
 * or moved then. */
#pragma once

#include "listbase_types.h"

struct Image;
struct MCol;
struct MTFace;
struct Material;
struct Object;
struct RayAccelObject;
struct RenderSession;
struct StrandSurface;
struct VolumePrecache;

/* Elements per block; an index is (block << RE_BLOCK_SHIFT) | slot. */
#define RE_BLOCK_SHIFT 8
#define RE_BLOCK_SIZE 256
#define RE_BLOCK_MASK 255
/* Node arrays grow by this many nodes. */
#define RE_NODE_GROWTH 1024
/* Characters of one UV or colour layer name. */
#define RE_LAYER_NAME_SIZE 32

struct RenderVertex {
  float co[3]; /* camera-view space, placed by the owning object's own matrix */
  float no[3];
  float *orco; /* undeformed texture-space coordinates, or null */
  short flag;  /* conversion scratch marks */
  short pad;
  float scratch; /* conversion scratch accumulator */
  int index;
};

/* RenderFace.flag */
#define R_FACE_SMOOTH 0x01
#define R_FACE_HIDDEN 0x02 /* skipped by the z-buffer passes */
#define R_FACE_STRAND 0x04
#define R_FACE_NOPUNOFLIP 0x08 /* normal kept as stored */
#define R_FACE_FULL_OSA 0x10
#define R_FACE_DIVIDE_24 0x20
#define R_FACE_DIVIDE_13 0x40
#define R_FACE_TANGENT 0x80

/* RenderFace.edcode */
#define R_EDGE_V1V2 0x01
#define R_EDGE_V2V3 0x02
#define R_EDGE_V3V4 0x04 /* v3-v1 for a triangle */
#define R_EDGE_V4V1 0x08

struct RenderFace {
  RenderVertex *v1, *v2, *v3, *v4; /* v4 null for a triangle */
  float no[3];
  Material *mat;
  unsigned char flag;
  unsigned char edcode;
  short pad;
  int index;
};

struct StrandVert {
  float co[3];
  float param; /* -1 at the root to 1 at the tip */
};

struct StrandBound {
  int start, end; /* strand indices, end exclusive */
  float bbox[6];  /* min x, y, z, max x, y, z */
};

struct ObjectRen;

struct StrandBuffer {
  StrandVert *verts;
  StrandBound *bounds;
  int totvert, totbounds;
  ObjectRen *object_ren;
  Material *ma;
  StrandSurface *surface;
  unsigned int lay;
  int uv_override;
  int flag;
  int subdiv_depth;
  float adapt_cos;
  float min_width;
  float width_fade;
  float window_matrix[4][4];
  int window_width, window_height;
};

struct RenderStrand {
  StrandVert *verts; /* the first in its buffer's array */
  StrandBuffer *buffer;
  int totvert;
  int index;
  float orco[3];
};

/* RenderHalo.kind */
#define R_HALO_STAR_FIELD 0x01
#define R_HALO_LINE 0x02
#define R_HALO_EXTREME_ALPHA 0x04

struct RenderHalo {
  short row_min, row_max; /* both -10000 when not visible */
  float alpha;
  float screen_x, screen_y;
  float radius, radius_sq;
  float line_sin, line_cos;
  float co[3];
  float no[3];
  float hardness;
  float b, g, r;
  int depth;        /* scaled by 0x7FFFFF */
  int depth_extent; /* scaled by 0x7FFFFF */
  int zbuf_depth;   /* scaled by 2^31 */
  unsigned char star_tips;
  unsigned char kind;
  unsigned char add;
  unsigned char textured;
  unsigned char line_number, rings, seed;
  unsigned char pad;
  short flares_sub;
  short pad2;
  float size; /* world units */
  int pixel_count;
  unsigned int lay;
  Material *mat;
};

/* One node per 256 vertices. */
struct RenderVertexNode {
  RenderVertex *vert;
  float *rad;     /* 4 per vertex */
  float *sticky;  /* 2 per vertex */
  float *strand;  /* 1 per vertex */
  float *tangent; /* 3 per vertex */
  float *stress;  /* 1 per vertex */
};

/* One node per 256 faces. UV layer n of slot s is mtface[n * 256 + s]; colour layers hold four
 * MCol (one per corner) per face. */
struct RenderFaceNode {
  RenderFace *vlak;
  MTFace *mtface;
  MCol *mcol;
  int totmtface, totmcol;
  float *surfnor; /* 3 per face */
  float *tangent; /* 12 per face, one tangent per corner */
  unsigned int *radface;
};

/* One node per 256 strands. */
struct RenderStrandNode {
  RenderStrand *strand;
  float *surfnor;  /* 3 per strand */
  float *simplify; /* 2 per strand */
  int *face;       /* 1 per strand */
  MCol *mcol;      /* 4 per strand per layer */
  float *uv;       /* 2 per strand per layer */
  int totuv, totmcol;
};

/* ObjectRen.flag */
#define R_OBJ_INSTANCEABLE 0x01
#define R_OBJ_NEED_VECTORS 0x04

struct ObjectInstanceRen;

struct ObjectRen {
  ObjectRen *next, *prev;
  Object *object;
  Object *dupli_parent;
  int index;      /* the duplicate's index, 0 when not duplicated */
  int psys_index; /* 0 the object's own geometry, 1, 2, ... its particle systems */
  int flag;
  unsigned int lay;
  float bbox[6];
  int totvert, totface, totstrand, tothalo; /* the next free index of each kind */
  int vertnodeslen, vlaknodeslen, strandnodeslen, blohalen;
  RenderVertexNode *vertnodes;
  RenderFaceNode *vlaknodes;
  RenderStrandNode *strandnodes;
  RenderHalo **bloha;
  StrandBuffer *strand_buffer;
  char (*mtfacenames)[RE_LAYER_NAME_SIZE];
  char (*mcolnames)[RE_LAYER_NAME_SIZE];
  int render_uv_layer, render_colour_layer, bake_uv_layer;
  int pad;
  float obmat[4][4];
  RayAccelObject *ray_tree;
  void *ray_faces;      /* owned by the ray tree's builder */
  void *ray_primitives; /* owned by the ray tree's builder */
  ObjectInstanceRen *ray_instance;
};

/* ObjectInstanceRen.flag */
#define R_INST_TRANSFORMED 0x01
#define R_INST_ENV_TRANSFORMED 0x02

struct ObjectInstanceRen {
  ObjectInstanceRen *next, *prev;
  ObjectRen *object_ren;
  Object *object;
  Object *dupli_parent;
  int index;
  int psys_index;
  unsigned int lay;
  float mat[4][4];           /* object placement to this instance's placement, view space */
  float normal_matrix[3][3]; /* transpose of the inverse of mat's upper-left 3x3 */
  short flag;
  short pad;
  float dupli_orco[3];
  float dupli_uv[2];
  float (*dupli_texture_matrix)[4];
  VolumePrecache *volume_light_cache;
  float *speed_table; /* 4 per vertex and strand of object_ren */
  int vector_count;
  int primitives_transformed;
  RayAccelObject *ray_tree;
};

/* Element lookup: the element of index (made with its block when missing), valid until the
 * database is freed. New elements: call with the count, then increment it. A negative index
 * prints "error in findOrAdd...: %d\n" and gives null. Existing elements are found inline
 * (two indexed steps and a null test); the rest goes through the rdb_*_add calls. */
RenderVertex *rdb_vertex_add(ObjectRen *obr, int index);
RenderFace *rdb_face_add(ObjectRen *obr, int index);
RenderStrand *rdb_strand_add(ObjectRen *obr, int index);
RenderHalo *rdb_halo_add(ObjectRen *obr, int index);

inline RenderVertex *findOrAddVert(ObjectRen *obr, int index)
{
  const int block = index >> RE_BLOCK_SHIFT;
  if (index >= 0 && block < obr->vertnodeslen - 1 && obr->vertnodes[block].vert) {
    return obr->vertnodes[block].vert + (index & RE_BLOCK_MASK);
  }
  return rdb_vertex_add(obr, index);
}
inline RenderFace *findOrAddVlak(ObjectRen *obr, int index)
{
  const int block = index >> RE_BLOCK_SHIFT;
  if (index >= 0 && block < obr->vlaknodeslen - 1 && obr->vlaknodes[block].vlak) {
    return obr->vlaknodes[block].vlak + (index & RE_BLOCK_MASK);
  }
  return rdb_face_add(obr, index);
}
inline RenderStrand *findOrAddStrand(ObjectRen *obr, int index)
{
  const int block = index >> RE_BLOCK_SHIFT;
  if (index >= 0 && block < obr->strandnodeslen - 1 && obr->strandnodes[block].strand) {
    return obr->strandnodes[block].strand + (index & RE_BLOCK_MASK);
  }
  return rdb_strand_add(obr, index);
}
inline RenderHalo *findOrAddHalo(ObjectRen *obr, int index)
{
  const int block = index >> RE_BLOCK_SHIFT;
  if (index >= 0 && block < obr->blohalen - 1 && obr->bloha[block]) {
    return obr->bloha[block] + (index & RE_BLOCK_MASK);
  }
  return rdb_halo_add(obr, index);
}

/* Layer lookups: with create 0, null when the element's block has no such table (or layer n is
 * at or beyond the block's layer count); with create 1 the table is made. The name outputs
 * receive the layer's name entry (32 characters) when given and create is 0. */
float *rdb_vertex_sticky(ObjectRen *obr, RenderVertex *v, int create);
float *rdb_vertex_stress(ObjectRen *obr, RenderVertex *v, int create);
float *rdb_vertex_tangent(ObjectRen *obr, RenderVertex *v, int create);
float *rdb_vertex_speed(ObjectInstanceRen *obi, RenderVertex *v, int create);
float *rdb_strand_speed(ObjectInstanceRen *obi, RenderStrand *strand, int create);
float *rdb_face_surface_normal(ObjectRen *obr, RenderFace *face, int create);
float *rdb_face_tangents(ObjectRen *obr, RenderFace *face, int create);
MTFace *rdb_face_uv(ObjectRen *obr, RenderFace *face, int n, char **name, int create);
MCol *rdb_face_colour(ObjectRen *obr, RenderFace *face, int n, char **name, int create);
float *rdb_strand_surface_normal(ObjectRen *obr, RenderStrand *strand, int create);
float *rdb_strand_simplify(ObjectRen *obr, RenderStrand *strand, int create);
int *rdb_strand_face(ObjectRen *obr, RenderStrand *strand, int create);
float *rdb_strand_uv(ObjectRen *obr, RenderStrand *strand, int n, char **name, int create);
MCol *rdb_strand_colour(ObjectRen *obr, RenderStrand *strand, int n, char **name, int create);

struct CustomData;
/* The UV and colour layer names and the render, colour and bake layer choices of a face set. */
void rdb_layer_names(ObjectRen *obr, CustomData *face_data);

/* Copies an element with its layers into the next free index; returns the copy. */
RenderVertex *rdb_copy_vertex(ObjectRen *obr, RenderVertex *v);
RenderFace *rdb_copy_face(ObjectRen *obr, RenderFace *face);

/* A new render object appended to the session's objects. */
ObjectRen *rdb_new_object(RenderSession *re, Object *ob, Object *par, int index, int psysindex,
                          int lay);
/* A strand buffer of totvert zeroed strand vertices, stored in obr. */
StrandBuffer *rdb_new_strand_buffer(ObjectRen *obr, int totvert);
/* A new instance appended to the session's instance list; mat (or null) is its own matrix. */
ObjectInstanceRen *rdb_new_instance(RenderSession *re, ObjectRen *obr, Object *ob, Object *par,
                                    int index, int psysindex, const float mat[4][4], int lay);
/* Packs the instance list into one array, dropping instances without a render object. */
void rdb_pack_instances(RenderSession *re);
/* The face normal in view space as the instance sees it, made to point away from the camera;
 * 1 when it was flipped. */
int rdb_face_normal_for_instance(const RenderSession *re, const ObjectInstanceRen *obi,
                                 const RenderFace *face, float out[3]);
/* Frees the whole database of the session. */
void rdb_free(RenderSession *re);
