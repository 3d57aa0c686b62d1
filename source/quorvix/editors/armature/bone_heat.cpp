/* Bone-heat weighting: each bone segment's weights solve a heat-diffusion system on the mesh
 * surface, a cotangent Laplacian plus a heat term that ties every vertex to the nearest
 * segments it can see (Baran and Popovic, "Automatic rigging and animation of 3D characters",
 * 2007).
 *
 * Steps: build the triangles and the vertex normals; per vertex find the nearest visible
 * segments (shadow rays through a VBVH over the faces) and its heat; assemble the Laplacian with
 * the heat on the diagonal; factorise once and back-substitute per segment with that segment's
 * heat as right-hand side; write the solutions into the bones' groups. */
#include "ED_armature.h"
#include "armature_intern.h"

#include "EM_editmesh.h"
#include "MEM_guardedalloc.h"
#include "NL_sparsenl.h"
#include "QVI_edgehash.h"
#include "QVI_math_geom.h"
#include "QVI_math_vector.h"
#include "RE_raytrace.h"

#include "mesh_types.h"
#include "meshdata_types.h"
#include "object_types.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace
{

// Flag tested in Mesh::editflag; when set, heat_bone_weighting writes only to vertices of selected
// faces.
constexpr short ME_EDIT_PAINT_MASK = 8;
// Relative slack for calling two segments equally near: with a minimum distance of 2, any segment
// up to 2.0002 shares the heat. Without it, rounding would pick one side at a joint where two
// bones meet.
constexpr float HEAT_DIST_SHARE = 1.0001f;
// Weights from here up pass unchanged; between WEIGHT_LIMIT_END and this value they are ramped
// down, and below WEIGHT_LIMIT_END they become 0.
constexpr float WEIGHT_LIMIT_START = 0.05f;
constexpr float WEIGHT_LIMIT_END = 0.025f;
// Floor for the distance before it is squared and divided by, so a vertex lying on a bone gets at
// most 1e8 heat per segment instead of infinity.
constexpr float DISTANCE_EPSILON = 1e-4f;

// Inputs and per-vertex results of the heat step. mface, verts, root and tip are borrowed from the
// caller and must outlive the system; the remaining pointers belong to it and are released by
// heat_system_free.
struct HeatData {
  MFace *mface;
  int numverts, numfaces;
  const float (*verts)[3];
  float (*vnors)[3];
  const float (*root)[3];
  const float (*tip)[3];
  int numsource;
  // Heat of each vertex, added to the matrix diagonal: number of nearest visible segments over the
  // squared distance; 0 when there are none.
  float *H;
  // Share of the heat that one nearest segment gets, 1 / count. H * p is the right-hand side entry
  // for that segment.
  float *p;
  // Smallest facing-adjusted distance to any segment, whether visible or not. heat_set_H must fill
  // it before heat_source_closest can be asked about the vertex.
  float *mindist;
  RayAccelObject *raytree;
  TraceFace *faces;
  // One face touching each vertex, used as the origin of its shadow rays; null for a loose vertex.
  MFace **vface;
};

// The equation system, with one row and one column per vertex. faces, varea and edgehash live only
// until laplacian_system_construct_end; context stays null when entries go to an export sink.
struct LaplacianSystem {
  SparseNLContext *context;
  int totvert, totface;
  const float **verts;
  // Holds accumulated area first, then the reciprocal factor that scales each matrix row.
  float *varea;
  char *vpinned;
  int (*faces)[3];
  int areaweights;
  // 1 while the solver's system and matrix blocks are open, so that the first solve continues in
  // the blocks in which the matrix was filled.
  int open;
  EdgeHash *edgehash;
  HeatData heat;
  /* Where matrix entries go: the solver, or an export's sink. */
  void (*add_entry)(void *user, int row, int column, float value);
  void *user;
};

// Its address also marks solver mode: laplacian_system_construct_end compares add_entry with it to
// decide whether to open solver blocks.
void solver_add_entry(void *, int row, int column, float value)
{
  nlAddMatrixEntry(row, column, value);
}

void matrix_add(LaplacianSystem *sys, int row, int column, float value)
{
  sys->add_entry(sys->user, row, column, value);
}

/* cot of the corner at a between b and c; 0 for a degenerate corner. */
float cotangent(const float a[3], const float b[3], const float c[3])
{
  float ab[3], ac[3], cross[3];
  QVI_v3_sub(ab, b, a);
  QVI_v3_sub(ac, c, a);
  QVI_v3_cross(cross, ab, ac);
  const float len = QVI_v3_length(cross);
  return len == 0.0f ? 0.0f : QVI_v3_dot(ab, ac) / len;
}

float corner_angle_degrees(const float a[3], const float b[3], const float c[3])
{
  float ab[3], ac[3];
  QVI_v3_sub(ab, b, a);
  QVI_v3_sub(ac, c, a);
  QVI_v3_normalize(ab);
  // Unit vectors can still give a dot product slightly outside -1..1 through rounding, hence the
  // safe acos below.
  QVI_v3_normalize(ac);
  return QVI_safe_acos(QVI_v3_dot(ab, ac)) * 57.29577951308232f;
}

// The count is stored in the pointer value itself, so nothing is allocated per edge and the hash
// is deleted without a free callback. Neighbouring triangles usually walk a shared edge in
// opposite directions, so both orders of a and b have to reach the same slot.
void edge_count_add(EdgeHash *eh, int a, int b)
{
  if (void **slot = QVI_edgehash_lookup_pointer(eh, unsigned(a), unsigned(b))) {
    *slot = reinterpret_cast<void *>(reinterpret_cast<intptr_t>(*slot) + 1);
  }
  else {
    QVI_edgehash_insert(eh, unsigned(a), unsigned(b), reinterpret_cast<void *>(intptr_t(1)));
  }
}

// Used as a divisor, so every triangle edge must have been counted beforehand; an edge that was
// never added would give 0.
float edge_count(const EdgeHash *eh, int a, int b)
{
  return float(reinterpret_cast<intptr_t>(QVI_edgehash_lookup(eh, unsigned(a), unsigned(b))));
}

LaplacianSystem *laplacian_system_new(int totvert, int totface)
{
  auto *sys = MEM_calloc_struct<LaplacianSystem>("LaplacianSystem");
  if (!sys) {
    return nullptr;
  }
  // At least one element is requested, so an empty mesh does not ask for zero-sized arrays.
  // totvert and totface stay 0 here; heat_system_build raises them as it fills the arrays.
  const size_t nv = size_t(std::max(totvert, 1)), nf = size_t(std::max(totface, 1));
  sys->verts = MEM_calloc_array<const float *>(nv, "LaplacianSystemVerts");
  sys->vpinned = MEM_calloc_array<char>(nv, "LaplacianSystemVpinned");
  sys->faces = MEM_calloc_array<int[3]>(nf, "LaplacianSystemFaces");
  sys->varea = MEM_calloc_array<float>(nv, "LaplacianSystemVarea");
  sys->edgehash = QVI_edgehash_create();
  sys->areaweights = 1;
  return sys;
}

// Also used on a half-built system, and after construct_end has cleared faces, varea and edgehash,
// so any of these may be null.
void laplacian_system_free(LaplacianSystem *sys)
{
  armature_mem_free(sys->verts);
  armature_mem_free(sys->varea);
  armature_mem_free(sys->vpinned);
  armature_mem_free(sys->faces);
  if (sys->edgehash) {
    QVI_edgehash_delete(sys->edgehash, nullptr);
  }
  if (sys->context) {
    nlContextDelete(sys->context);
  }
  armature_mem_free(sys);
}

// Adds this triangle's share to the area of its three corners, on a scale where the shares sum to
// twice the triangle's area. That scale is the same in both branches, so obtuse and other
// triangles can meet at one vertex.
void laplacian_triangle_area(LaplacianSystem *sys, int i1, int i2, int i3)
{
  const float *a = sys->verts[i1], *b = sys->verts[i2], *c = sys->verts[i3];
  const float t1 = cotangent(a, b, c), t2 = cotangent(b, c, a), t3 = cotangent(c, a, b);
  float *varea = sys->varea;
  int obtuse = -1;
  if (corner_angle_degrees(a, b, c) > 90.0f) {
    obtuse = 0;
  }
  else if (corner_angle_degrees(b, c, a) > 90.0f) {
    obtuse = 1;
  }
  else if (corner_angle_degrees(c, a, b) > 90.0f) {
    obtuse = 2;
  }
  // With an obtuse corner the cotangent formula would give negative parts, so fixed shares are
  // used: the whole area for the obtuse corner and half for each of the others.
  if (obtuse >= 0) {
    const float area = QVI_v3_tri_area(a, b, c);
    const int idx[3] = {i1, i2, i3};
    for (int k = 0; k < 3; k++) {
      varea[idx[k]] += k == obtuse ? area : 0.5f * area;
    }
    return;
  }
  // Each edge is paired with the cotangent of the corner opposite it. For a 3-4-5 triangle with
  // its right angle at a, t1 is 0, t2 * l2 and t3 * l3 are both 12, and the shares are 6, 3 and 3:
  // the same as the fixed shares give for area 6, so the two branches meet at 90 degrees.
  const float l1 = QVI_v3_dist_sq(b, c), l2 = QVI_v3_dist_sq(a, c), l3 = QVI_v3_dist_sq(a, b);
  varea[i1] += (t2 * l2 + t3 * l3) * 0.25f;
  varea[i2] += (t1 * l1 + t3 * l3) * 0.25f;
  varea[i3] += (t1 * l1 + t2 * l2) * 0.25f;
}

// Adds the cotangent terms of one triangle. Each row's contributions cancel, for example (t2 + t3)
// - t3 - t2 in row i1, so a constant field does not diffuse. Since the segments' right-hand sides
// add up to H, the solutions over all segments sum to 1 at a vertex wherever the system has a
// unique solution.
void laplacian_triangle_weights(LaplacianSystem *sys, int i1, int i2, int i3)
{
  const float *a = sys->verts[i1], *b = sys->verts[i2], *c = sys->verts[i3];
  // The weight of an edge is the mean of the cotangents facing it: an inner edge with two
  // triangles gets half from each, a border edge the whole of its single one.
  const float t1 = cotangent(a, b, c) / edge_count(sys->edgehash, i2, i3);
  const float t2 = cotangent(b, c, a) / edge_count(sys->edgehash, i3, i1);
  const float t3 = cotangent(c, a, b) / edge_count(sys->edgehash, i1, i2);
  const float *A = sys->varea;
  matrix_add(sys, i1, i1, (t2 + t3) * A[i1]);
  matrix_add(sys, i2, i2, (t1 + t3) * A[i2]);
  matrix_add(sys, i3, i3, (t1 + t2) * A[i3]);
  // Rows are scaled by their own vertex's factor, so entry (i1, i2) generally differs from (i2,
  // i1) and the matrix is not symmetric.
  matrix_add(sys, i1, i2, -t3 * A[i1]);
  matrix_add(sys, i2, i1, -t3 * A[i2]);
  matrix_add(sys, i2, i3, -t1 * A[i2]);
  matrix_add(sys, i3, i2, -t1 * A[i3]);
  matrix_add(sys, i3, i1, -t2 * A[i3]);
  matrix_add(sys, i1, i3, -t2 * A[i1]);
}

/* Opens the system and the matrix (solver only) and fills it; the triangles, areas and edge
 * counts go. */
void laplacian_system_construct_end(LaplacianSystem *sys)
{
  if (sys->add_entry == solver_add_entry) {
    nlBeginBlock(NL_BLOCK_SYSTEM);
    nlBeginBlock(NL_BLOCK_MATRIX);
    sys->open = 1;
  }
  // All edges must be counted before any weight is computed, because a triangle's weights depend
  // on how many others share its edges.
  for (int f = 0; f < sys->totface; f++) {
    const int *t = sys->faces[f];
    edge_count_add(sys->edgehash, t[0], t[1]);
    edge_count_add(sys->edgehash, t[1], t[2]);
    edge_count_add(sys->edgehash, t[2], t[0]);
  }
  if (sys->areaweights) {
    for (int f = 0; f < sys->totface; f++) {
      laplacian_triangle_area(sys, sys->faces[f][0], sys->faces[f][1], sys->faces[f][2]);
    }
    // Turns areas into row factors, once all triangles have contributed. A vertex without area
    // gets 0, which leaves just its heat in its row.
    for (int v = 0; v < sys->totvert; v++) {
      sys->varea[v] = sys->varea[v] != 0.0f ? 0.5f / sys->varea[v] : 0.0f;
    }
  }
  else {
    std::fill(sys->varea, sys->varea + sys->totvert, 1.0f);
  }
  // The heat lands on the same diagonal entries that the triangles add to below, so add_entry has
  // to sum repeated positions rather than overwrite them.
  for (int v = 0; v < sys->totvert; v++) {
    matrix_add(sys, v, v, sys->heat.H[v]);
  }
  for (int f = 0; f < sys->totface; f++) {
    laplacian_triangle_weights(sys, sys->faces[f][0], sys->faces[f][1], sys->faces[f][2]);
  }
  armature_mem_free(sys->faces);
  armature_mem_free(sys->varea);
  QVI_edgehash_delete(sys->edgehash, nullptr);
  // Cleared so that laplacian_system_free does not release them a second time.
  sys->faces = nullptr;
  sys->varea = nullptr;
  sys->edgehash = nullptr;
}

/* 1 when the straight way from vertex to the segment point c crosses no front-facing face. */
int heat_ray_source_visible(LaplacianSystem *sys, int vertex, const float c[3])
{
  // A loose vertex has no face to start from and counts as seeing every segment.
  MFace *mface = sys->heat.vface[vertex];
  if (!mface) {
    return 1;
  }
  RayQuery query = {};
  // dir is left unnormalised, so ray distances are fractions of the way to c. The start is moved
  // 1e-5 along it to leave the surface at the vertex, and 0.99999 ends the ray at about c.
  QVI_v3_sub(query.dir, c, sys->heat.verts[vertex]);
  QVI_v3_madd(query.start, sys->heat.verts[vertex], query.dir, 1e-5f);
  query.dist = 0.99999f;
  query.mode = RE_RAY_SHADOW;
  query.layer_mask = -1;
  query.skip = RE_SKIP_CULLFACE;
  // These casts only carry identity: heat_ray_tree_create registers the faces with the same two
  // pointers, so the origin face can be recognised. The pointers do not lead to real render
  // objects.
  query.origin_instance = reinterpret_cast<ObjectInstanceRen *>(&sys->heat);
  query.origin_face = reinterpret_cast<RenderFace *>(mface);
  return !RE_rayaccel_cast(sys->heat.raytree, &query);
}

/* The distance of vertex to source, longer when the vertex's normal faces away from it; the
 * closest point goes to r_closest. */
float heat_source_distance(LaplacianSystem *sys, int vertex, int source, float r_closest[3])
{
  const float *co = sys->heat.verts[vertex];
  QVI_v3_segment_closest_point(r_closest, co, sys->heat.root[source], sys->heat.tip[source]);
  float d[3];
  QVI_v3_sub(d, co, r_closest);
  const float dist = QVI_v3_length(d);
  // A vertex on the segment has no direction; the zero vector gives cosine 0, as does a vertex
  // without a normal.
  if (QVI_v3_len_sq(d) > 1e-35f) {
    QVI_v3_normalize(d);
  }
  else {
    QVI_v3_zero(d);
  }
  const float cosine = QVI_v3_dot(d, sys->heat.vnors[vertex]);
  // The divisor is about 1 when the normal points away from the bone, about 0.5 when perpendicular
  // (distance doubled) and 0.0005 when it points at the bone (distance times 2000). The 1.001
  // keeps it above zero at cosine -1.
  return dist / (0.5f * (cosine + 1.001f));
}

/* 1 when source is one of the nearest visible sources of vertex. */
int heat_source_closest(LaplacianSystem *sys, int vertex, int source)
{
  float closest[3];
  const float dist = heat_source_distance(sys, vertex, source, closest);
  // The cheap distance test comes first, so a ray is cast only for segments that are near enough.
  return dist <= sys->heat.mindist[vertex] * HEAT_DIST_SHARE &&
         heat_ray_source_visible(sys, vertex, closest);
}

// Needs the vertex normals and the ray tree. Two passes are required, because heat_source_closest
// compares against the final minimum.
void heat_set_H(LaplacianSystem *sys, int vertex)
{
  float mindist = 1e10f, closest[3];
  for (int j = 0; j < sys->heat.numsource; j++) {
    mindist = std::min(mindist, heat_source_distance(sys, vertex, j, closest));
  }
  sys->heat.mindist[vertex] = mindist;
  int numclosest = 0;
  for (int j = 0; j < sys->heat.numsource; j++) {
    numclosest += heat_source_closest(sys, vertex, j);
  }
  // The minimum ignores visibility, so if every segment within the slack is hidden, the vertex
  // gets no heat of its own and takes its weights from its neighbours through the Laplacian.
  if (numclosest > 0) {
    const float d = std::max(mindist, DISTANCE_EPSILON);
    // With distance 2 and one segment, p is 1 and H 0.25; with two, p is 0.5 and H 0.5. H * p is
    // 0.25 either way, so each segment pulls with 1 / d².
    sys->heat.p[vertex] = 1.0f / float(numclosest);
    sys->heat.H[vertex] = float(numclosest) / (d * d);
  }
  else {
    sys->heat.p[vertex] = 0.0f;
    sys->heat.H[vertex] = 0.0f;
  }
}

// Sums the face normals at each vertex, relying on vnors starting out zeroed, and reads
// sys->faces, so it has to run before construct_end frees them.
void heat_calc_vnormals(LaplacianSystem *sys)
{
  float(*vnors)[3] = sys->heat.vnors;
  for (int f = 0; f < sys->totface; f++) {
    const int *t = sys->faces[f];
    float n[3];
    QVI_v3_tri_normal(n, sys->heat.verts[t[0]], sys->heat.verts[t[1]], sys->heat.verts[t[2]]);
    for (int k = 0; k < 3; k++) {
      QVI_v3_add(vnors[t[k]], vnors[t[k]], n);
    }
  }
  for (int v = 0; v < sys->totvert; v++) {
    // Loose vertices and those whose face normals cancel keep a zero normal, which makes the
    // distance independent of facing.
    if (QVI_v3_len_sq(vnors[v]) > 1e-35f) {
      QVI_v3_normalize(vnors[v]);
    }
    else {
      QVI_v3_zero(vnors[v]);
    }
  }
}

// On failure the parts already created stay in heat for the caller to release with
// heat_system_free.
bool heat_ray_tree_create(LaplacianSystem *sys)
{
  HeatData &heat = sys->heat;
  heat.raytree = RE_rayaccel_vbvh_create(heat.numfaces);
  heat.faces = MEM_calloc_array<TraceFace>(size_t(std::max(heat.numfaces, 1)), "Heat RayFaces");
  heat.vface = MEM_calloc_array<MFace *>(size_t(std::max(heat.numverts, 1)), "HeatVFaces");
  if (!heat.raytree || !heat.faces || !heat.vface) {
    return false;
  }
  for (int f = 0; f < heat.numfaces; f++) {
    MFace *mf = &heat.mface[f];
    // A v4 of 0 marks a triangle; quads go into the tree as one face, although the Laplacian
    // splits them in two.
    const float *co4 = mf->v4 ? heat.verts[mf->v4] : nullptr;
    RayAccelObject *face = RE_traceface_init(&heat.faces[f],
                                             reinterpret_cast<ObjectInstanceRen *>(&heat),
                                             reinterpret_cast<RenderFace *>(mf),
                                             heat.verts[mf->v1], heat.verts[mf->v2],
                                             heat.verts[mf->v3], co4);
    RE_rayaccel_insert(heat.raytree, face);
    // Later faces overwrite earlier ones, so a shared vertex ends up with the last face that uses
    // it.
    heat.vface[mf->v1] = heat.vface[mf->v2] = heat.vface[mf->v3] = mf;
    if (mf->v4) {
      heat.vface[mf->v4] = mf;
    }
  }
  RE_rayaccel_build(heat.raytree);
  return true;
}

void heat_system_free(LaplacianSystem *sys)
{
  HeatData &heat = sys->heat;
  if (heat.raytree) {
    RE_rayaccel_release(heat.raytree);
  }
  armature_mem_free(heat.faces);
  armature_mem_free(heat.vface);
  armature_mem_free(heat.mindist);
  armature_mem_free(heat.H);
  armature_mem_free(heat.p);
  armature_mem_free(heat.vnors);
}

// Removes tiny weights without a visible step: 0.025 gives 0, 0.0375 gives 0.025, and 0.05 gives
// 0.05, where the ramp meets the unchanged range.
float heat_limit_weight(float weight)
{
  if (weight < WEIGHT_LIMIT_END) {
    return 0.0f;
  }
  if (weight < WEIGHT_LIMIT_START) {
    return (weight - WEIGHT_LIMIT_END) / (WEIGHT_LIMIT_START - WEIGHT_LIMIT_END) * WEIGHT_LIMIT_START;
  }
  return weight;
}

/* The vertex-group writes of one run, repeated on the mirror group for the mirror partner. */
struct HeatGroupWriter {
  Object *ob;
  const int *flipped;
  const ED_ArmatureObjectHooks &vg = ED_armature_object_hooks;

  void remove(bDeformGroup *group, bDeformGroup *mirror, int v) const
  {
    vg.vgroup_vertex_remove(ob, group, v);
    // A negative index means the vertex has no mirror partner; flipped is null when mirroring is
    // off or its array could not be allocated.
    if (mirror && flipped && flipped[v] >= 0) {
      vg.vgroup_vertex_remove(ob, mirror, flipped[v]);
    }
  }
  void assign(bDeformGroup *group, bDeformGroup *mirror, int v, float weight, int mode) const
  {
    vg.vgroup_vertex_assign(ob, group, v, weight, mode);
    if (mirror && flipped && flipped[v] >= 0) {
      vg.vgroup_vertex_assign(ob, mirror, flipped[v], weight, mode);
    }
  }
};

// Modes passed to the vgroup_vertex_assign hook: replace for a group fed by one segment, add for a
// group that sums several.
constexpr int WEIGHT_MODE_REPLACE = 1;
constexpr int WEIGHT_MODE_ADD = 2;

} // namespace

// Makes the ramp callable from outside the unnamed namespace.
float heat_weight_limit(float weight)
{
  return heat_limit_weight(weight);
}

namespace
{

/* The heat system of the mesh built into a new solver context (sink null) or into the sink;
 * null when memory runs out (printed). */
LaplacianSystem *heat_system_build(Mesh *me, float (*verts)[3], int numsource, float (*root)[3],
                                   float (*tip)[3],
                                   void (*sink)(void *user, int row, int column, float value),
                                   void *user)
{
  // Quads count twice, since each is split along v1-v3 when the faces are copied below.
  int tottri = 0;
  for (int f = 0; f < me->totface; f++) {
    tottri += me->mface[f].v4 ? 2 : 1;
  }
  LaplacianSystem *sys = laplacian_system_new(me->totvert, tottri);
  const size_t nv = size_t(me->totvert);
  if (sys) {
    sys->heat.mface = me->mface;
    sys->heat.numfaces = me->totface;
    sys->heat.numverts = me->totvert;
    sys->heat.verts = verts;
    sys->heat.root = root;
    sys->heat.tip = tip;
    sys->heat.numsource = numsource;
    sys->heat.vnors = MEM_calloc_array<float[3]>(nv, "HeatVNors");
    sys->heat.H = MEM_calloc_array<float>(nv, "HeatH");
    sys->heat.p = MEM_calloc_array<float>(nv, "HeatP");
    sys->heat.mindist = MEM_calloc_array<float>(nv, "HeatMinDist");
  }
  // A failure at any point ends in the same cleanup, which works because the zeroed struct leaves
  // unreached members null.
  if (!sys || !sys->verts || !sys->vpinned || !sys->faces || !sys->varea || !sys->edgehash ||
      !sys->heat.vnors || !sys->heat.H || !sys->heat.p || !sys->heat.mindist ||
      !heat_ray_tree_create(sys)) {
    std::printf("error: %s\n", "Bone Heat Weighting: out of memory");
    if (sys) {
      heat_system_free(sys);
      laplacian_system_free(sys);
    }
    return nullptr;
  }

  sys->add_entry = sink ? sink : solver_add_entry;
  sys->user = user;
  if (!sink) {
    sys->context = nlContextCreate();
    // The nl calls take no context argument, so they act on the current one. One variable per
    // vertex is enough, as segments are solved one after another in the same variables.
    nlSetParameter(NL_PARAM_VARIABLE_COUNT, me->totvert);
    nlSetParameter(NL_PARAM_LEAST_SQUARES, 1);
  }
  for (int v = 0; v < me->totvert; v++) {
    sys->verts[sys->totvert++] = verts[v];
  }
  for (int f = 0; f < me->totface; f++) {
    const MFace &mf = me->mface[f];
    sys->faces[sys->totface][0] = mf.v1;
    sys->faces[sys->totface][1] = mf.v2;
    sys->faces[sys->totface][2] = mf.v3;
    sys->totface++;
    if (mf.v4) {
      sys->faces[sys->totface][0] = mf.v1;
      sys->faces[sys->totface][1] = mf.v3;
      sys->faces[sys->totface][2] = mf.v4;
      sys->totface++;
    }
  }
  // The order matters: normals feed the distances, the distances give H, and construct_end puts H
  // on the diagonal and then frees the triangles.
  heat_calc_vnormals(sys);
  for (int v = 0; v < me->totvert; v++) {
    heat_set_H(sys, v);
  }
  laplacian_system_construct_end(sys);
  return sys;
}

} // namespace

// Hands the sink the same matrix and right-hand sides that heat_bone_weighting solves, without
// opening a solver. Matrix entries arrive first and may repeat a position, so the sink must sum
// them; right-hand sides follow, one source at a time, with zero entries left out.
void heat_bone_system_export(Mesh *me, float (*verts)[3], int numsource, float (*root)[3],
                             float (*tip)[3],
                             void (*add_entry)(void *user, int row, int column, float value),
                             void (*add_rhs)(void *user, int source, int row, float value),
                             void *user)
{
  if (me->totvert <= 0) {
    return;
  }
  LaplacianSystem *sys = heat_system_build(me, verts, numsource, root, tip, add_entry, user);
  if (!sys) {
    return;
  }
  for (int j = 0; j < numsource; j++) {
    for (int v = 0; v < me->totvert; v++) {
      if (heat_source_closest(sys, v, j)) {
        add_rhs(user, j, v, sys->heat.H[v] * sys->heat.p[v]);
      }
    }
  }
  heat_system_free(sys);
  laplacian_system_free(sys);
}

void heat_bone_weighting(Object *ob, Mesh *me, float (*verts)[3], int numsource,
                         bDeformGroup **dgrouplist, bDeformGroup **dgroupflip,
                         float (*root)[3], float (*tip)[3], const int *selected)
{
  const ED_ArmatureObjectHooks &vg = ED_armature_object_hooks;
  // Does nothing unless all three hooks are set, since the code below calls them without further
  // checks.
  if (!vg.vgroup_vertex_assign || !vg.vgroup_vertex_remove || !vg.vgroup_vertex_weight ||
      me->totvert <= 0) {
    return;
  }
  int *mask = nullptr;
  if (me->editflag & ME_EDIT_PAINT_MASK) {
    mask = MEM_calloc_array<int>(size_t(me->totvert), "heat_bone_weighting mask");
    if (!mask) {
      return;
    }
    for (int f = 0; f < me->totface; f++) {
      const MFace &mf = me->mface[f];
      if (mf.flag & ME_FACE_SEL) {
        // A vertex is writable as soon as one of its faces is selected.
        mask[mf.v1] = mask[mf.v2] = mask[mf.v3] = 1;
        if (mf.v4) {
          mask[mf.v4] = 1;
        }
      }
    }
  }

  LaplacianSystem *sys = heat_system_build(me, verts, numsource, root, tip, nullptr, nullptr);
  if (!sys) {
    armature_mem_free(mask);
    return;
  }
  const size_t nv = size_t(me->totvert);

  int *flipped = nullptr;
  if (dgroupflip) {
    flipped = MEM_calloc_array<int>(nv, "vertsflipped");
    // Without this array the run goes on and just skips the mirror writes.
    if (flipped) {
      for (int v = 0; v < me->totvert; v++) {
        flipped[v] = ED_mesh_mirror_vertex_index(ob, v);
      }
    }
  }
  const HeatGroupWriter writer{ob, flipped};

  for (int j = 0; j < numsource; j++) {
    // An unselected segment is not solved, but its heat is already in the matrix, so it still
    // takes its share away from the selected ones.
    if (!selected[j]) {
      continue;
    }
    bDeformGroup *group = dgrouplist[j];
    bDeformGroup *mirror = dgroupflip ? dgroupflip[j] : nullptr;
    // Segments of one bone share a group and must be adjacent in the list. For groups A, A, B, the
    // first two are segmented (first, then last), while B is both first and last and is written
    // directly.
    const bool first = j == 0 || dgrouplist[j - 1] != group;
    const bool last = j == numsource - 1 || dgrouplist[j + 1] != group;
    const bool segmented = !(first && last);

    // Old weights must go before the first segment, because each segment then adds to whatever the
    // group holds.
    if (segmented && first && group) {
      for (int v = 0; v < me->totvert; v++) {
        if (!mask || mask[v]) {
          writer.remove(group, mirror, v);
        }
      }
    }

    // The first solve finds the blocks still open from construct_end; later ones reopen them. Only
    // the right-hand side is refilled, as the matrix entries do not depend on the segment.
    if (!sys->open) {
      nlBeginBlock(NL_BLOCK_SYSTEM);
      nlBeginBlock(NL_BLOCK_MATRIX);
      sys->open = 1;
    }
    for (int v = 0; v < me->totvert; v++) {
      if (heat_source_closest(sys, v, j)) {
        nlAddRightHandSide(0, v, sys->heat.H[v] * sys->heat.p[v]);
      }
    }
    nlEndBlock(NL_BLOCK_MATRIX);
    nlEndBlock(NL_BLOCK_SYSTEM);
    sys->open = 0;
    // A failure ends the whole loop; groups written by earlier segments keep their new weights.
    if (!nlSolveSystemAdvanced(nullptr, 1)) {
      std::printf("error: %s\n",
                  "Bone Heat Weighting: failed to find solution for one or more bones");
      break;
    }
    if (!group) {
      continue;
    }
    for (int v = 0; v < me->totvert; v++) {
      if (mask && !mask[v]) {
        continue;
      }
      const float solution = nlGetVariable(0, v);
      if (!segmented) {
        const float weight = heat_limit_weight(solution);
        // Removing rather than skipping clears a weight left from before. At exactly 0.025 the
        // first test does not hold, but the ramp gives 0 and the second one removes it.
        if (solution < WEIGHT_LIMIT_END || weight <= 0.0f) {
          writer.remove(group, mirror, v);
        }
        else {
          writer.assign(group, mirror, v, weight, WEIGHT_MODE_REPLACE);
        }
      }
      else if (solution > 0.0f) {
        writer.assign(group, mirror, v, solution, WEIGHT_MODE_ADD);
      }
    }
    // The sum is complete only after the last segment, so small weights are removed here. The
    // limit merely decides on removal; a sum that stays is not ramped.
    if (segmented && last) {
      for (int v = 0; v < me->totvert; v++) {
        if (mask && !mask[v]) {
          continue;
        }
        if (heat_limit_weight(vg.vgroup_vertex_weight(ob, group, v)) <= 0.0f) {
          vg.vgroup_vertex_remove(ob, group, v);
        }
        if (mirror && flipped && flipped[v] >= 0 &&
            heat_limit_weight(vg.vgroup_vertex_weight(ob, mirror, flipped[v])) <= 0.0f) {
          vg.vgroup_vertex_remove(ob, mirror, flipped[v]);
        }
      }
    }
  }

  armature_mem_free(flipped);
  armature_mem_free(mask);
  heat_system_free(sys);
  laplacian_system_free(sys);
}
