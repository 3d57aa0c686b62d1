/* The polygoniser's records and steps, for its own file and its tests. */
#pragma once

#include "listbase_types.h"

struct MetaBall;
struct MetaElem;
struct Object;
struct Scene;

#define MB_HASH_SIZE 32768

/* A polygonisation stops (with a line on stderr) when it reaches either. */
extern int QKE_mball_vertex_limit;
extern int QKE_mball_face_limit;

struct PolygonizeVertex {
  float co[3], no[3];
};

struct PolygonizeVertices {
  int count, max;
  PolygonizeVertex *ptr;
};

struct PolygonizeCorner {
  int i, j, k;
  float x, y, z;
  float value;
  PolygonizeCorner *next;
};

struct PolygonizeCube {
  int i, j, k;
  PolygonizeCorner *corners[8];
};

struct CubeStackEntry {
  PolygonizeCube cube;
  CubeStackEntry *next;
};

struct CenterEntry {
  int i, j, k;
  CenterEntry *next;
};

struct EdgeEntry {
  int i1, j1, k1, i2, j2, k2;
  int vid;
  EdgeEntry *next;
};

struct PolygonizeProcess {
  float (*function)(float x, float y, float z);
  float size, delta;
  PolygonizeVertices vertices;
  CenterEntry **centers;     /* MB_HASH_SIZE buckets */
  PolygonizeCorner **corners; /* MB_HASH_SIZE buckets */
  EdgeEntry **edges;          /* 2 * MB_HASH_SIZE buckets */
  CubeStackEntry *cubes;
  int overflow; /* the vertex or face cap was reached */
};

/* The cube table: per inside pattern, polygons of edge numbers. */
struct CubeEdgeLink {
  CubeEdgeLink *next;
  int edge;
};
struct CubePolygon {
  CubePolygon *next;
  CubeEdgeLink *edges;
  int count;
};

struct ElementPointer {
  ElementPointer *next, *prev;
  MetaElem *ml;
  /* A sphere in basis space outside which the element gives its constant outside value. */
  float centre[3], radius2;
  float outside; /* -0.5, or 0.5 for a negative element */
};

struct MetaballOctalNode {
  MetaballOctalNode *nodes[8];
  MetaballOctalNode *parent;
  ListBase elems; /* ElementPointer */
  float x_min, y_min, z_min, x_max, y_max, z_max;
  float x, y, z; /* centre */
  int pos, neg, count;
  /* Leaves: the elements whose support can reach a point the leaf is found for, in one array
   * for the field's inner loop; the others give their outside value there. */
  ElementPointer *packed;
  int packed_count;
};

struct MetaballOctalTree {
  MetaballOctalNode *first;
  int pos, neg;
  int depth;
};

/* size -1 frees every block. */
void *new_pgn_element(int size);

float QKE_metaball_elements_init(Scene *scene, Object *ob);
void QKE_octal_tree_init(int depth);
void QKE_octal_node_subdivide(MetaballOctalNode *node, float size_x, float size_y, float size_z,
                              int depth);
MetaballOctalNode *QKE_octal_node_find(MetaballOctalTree *tree, float x, float y, float z);
void QKE_octal_node_free(MetaballOctalNode *node);

void QKE_polygonize(PolygonizeProcess *p, const MetaBall *mb);
void QKE_metaelem_first_points(PolygonizeProcess *p, const MetaBall *mb, int a);
void QKE_polygonize_cube_add(PolygonizeProcess *p, int i, int j, int k, int n);
void QKE_polygonize_test_face(int i, int j, int k, const PolygonizeCube *old, int bit, int c1,
                              int c2, int c3, int c4, PolygonizeProcess *p);
void QKE_polygonize_cube(const PolygonizeCube *cube, PolygonizeProcess *p, const MetaBall *mb);
int QKE_polygonize_vertex_id(PolygonizeCorner *c1, PolygonizeCorner *c2, PolygonizeProcess *p,
                             const MetaBall *mb);
void QKE_polygonize_converge(const float p1[3], const float p2[3], float v1, float v2,
                             float (*function)(float, float, float), float p[3],
                             const MetaBall *mb, int f);
void QKE_polygonize_normal(const float point[3], PolygonizeProcess *p, float n[3]);
PolygonizeCorner *QKE_polygonize_corner(int i, int j, int k, PolygonizeProcess *p);
int QKE_polygonize_center_set(CenterEntry **table, int i, int j, int k);
void QKE_polygonize_edge_set(EdgeEntry **table, int i1, int j1, int k1, int i2, int j2, int k2,
                             int vid);
int QKE_polygonize_edge_get(EdgeEntry **table, int i1, int j1, int k1, int i2, int j2, int k2);
void QKE_polygonize_vertex_add(PolygonizeVertices *v, const float co[3], const float no[3]);
void QKE_mball_face_add(int i1, int i2, int i3, int i4);
void QKE_cube_table_build(void);
int QKE_cube_next_cw_edge(int edge, int face);
const CubePolygon *QKE_cube_table_entry(int pattern);
