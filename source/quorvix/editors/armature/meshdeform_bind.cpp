/* Mesh-deform binding by harmonic coordinates: a regular grid is laid around the cage, its edges
 * are cut by the cage faces, the cells outside are found by a flood fill from a corner, and
 * Laplace's equation is solved over the remaining cells once per cage vertex with that vertex's
 * share of every boundary crossing as the boundary value.
 *
 * Steps: transform the vertices into the cage's space; classify the vertices inside the cage by
 * rays along the six axis directions; cut the grid edges by the cage faces; flood the exterior;
 * factorise the grid Laplacian once and back-substitute once per cage vertex; sample the
 * potentials at the vertices (static bind) or keep them per cell (dynamic bind). */
#include "ED_armature.h"
#include "armature_intern.h"

#include "MEM_guardedalloc.h"
#include "MOD_meshdeform.h"
#include "NL_sparsenl.h"
#include "QKE_DerivedMesh.h"
#include "QKE_modifier_stack.h"
#include "QVI_math_geom.h"
#include "QVI_math_matrix.h"
#include "QVI_math_vector.h"
#include "QVI_memarena.h"

#include "meshdata_types.h"
#include "modifier_types.h"
#include "object_types.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace
{

constexpr int MOD_MDEF_DYNAMIC = 0x2;
// A cell starts as untyped, which has to be 0 because the tag array is allocated zeroed. Crossed
// edges make it boundary, and the flood then turns what it reaches into exterior and the untyped
// rest into interior.
constexpr int TAG_UNTYPED = 0, TAG_BOUNDARY = 1, TAG_INTERIOR = 2, TAG_EXTERIOR = 3;
constexpr int MDEF_ARENA_SIZE = 16384;

/* The cell itself, then the six axis neighbours; directions 1 to 6 index the last six. */
constexpr int offsets[7][3] = {{0, 0, 0},  {1, 0, 0}, {-1, 0, 0}, {0, 1, 0},
                               {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};

// One crossing as seen from one cell: len is measured from that cell's centre, and uvw holds the
// weight of the face corner at the same place in v. For a triangle v[3] is 0, which is also a
// valid vertex index, so nvert has to bound the loops.
struct MDefBoundIsect {
  float co[3];
  float uvw[4];
  int nvert;
  int v[4];
  int facing;
  float len;
};

// Lives in the arena and is chained per cell, so it is never freed singly.
struct MDefBindInfluence {
  MDefBindInfluence *next;
  float weight;
  int vertex;
};

// Working state of one bind. The arrays sized by the grid go with free_grid, except for inside or
// weights, which pass to the modifier according to the kind of bind; cagecos passes to it as well.
// The vertices are all in the cage's space.
struct MeshDeformBind {
  float min[3], max[3];
  float width[3], halfwidth[3];
  int size, size3;
  DerivedMesh *cagedm;
  float (*cagecos)[3];
  float (*vertexcos)[3];
  int totvert, totcagevert;
  MemoryArena *memarena;
  MDefBoundIsect *(*boundisect)[6];
  int *semibound;
  int *tag;
  float *phi;
  int *inside;
  float *weights;
  MDefBindInfluence **dyngrid;
  float cagemat[4][4];
  int *varidx;
  /* The cage's faces, read once. */
  MFace *mface;
  int totface;
};

// x runs fastest. With size 10, cell (3, 2, 1) is 3 + 10 * (2 + 10 * 1) = 123, and flood_exterior
// takes that number apart again by division.
int cell_index(const MeshDeformBind *mdb, int x, int y, int z)
{
  return x + mdb->size * (y + mdb->size * z);
}

/* The neighbour of (x, y, z) in direction d, or -1 past the grid's edge. */
int neighbour_index(const MeshDeformBind *mdb, int x, int y, int z, int d)
{
  x += offsets[d][0];
  y += offsets[d][1];
  z += offsets[d][2];
  // Each coordinate is checked before flattening, since x = -1 in row 1 would otherwise give the
  // valid index of the last cell of row 0.
  if (x < 0 || x >= mdb->size || y < 0 || y >= mdb->size || z < 0 || z >= mdb->size) {
    return -1;
  }
  return cell_index(mdb, x, y, z);
}

// The centre is half a cell in from the cell's lower corner; the sampling in trilinear_potential
// subtracts the same half.
void cell_centre(const MeshDeformBind *mdb, int x, int y, int z, float out[3])
{
  const int idx[3] = {x, y, z};
  for (int c = 0; c < 3; c++) {
    out[c] = mdb->min[c] + float(idx[c]) * mdb->width[c] + mdb->halfwidth[c];
  }
}

/* The segment s-e against triangle a, b, c: the fraction of the crossing along the segment, or
 * a value at or above 1e10 on a miss. */
float segment_triangle(const float s[3], const float e[3], const float a[3], const float b[3],
                       const float c[3])
{
  float dir[3], e1[3], e2[3], p[3], tvec[3], q[3];
  QVI_v3_sub(dir, e, s);
  QVI_v3_sub(e1, b, a);
  QVI_v3_sub(e2, c, a);
  QVI_v3_cross(p, dir, e2);
  const float det = QVI_v3_dot(e1, p);
  // The segment runs parallel to the triangle, or one of the two has no extent; the divisions
  // below need a nonzero value.
  if (det == 0.0f) {
    return 1e10f;
  }
  QVI_v3_sub(tvec, s, a);
  const float u = QVI_v3_dot(tvec, p) / det;
  QVI_v3_cross(q, tvec, e1);
  const float w = QVI_v3_dot(dir, q) / det;
  // u is the share of b, w that of c and the rest that of a. The slack lets a segment that passes
  // through an edge shared by two triangles hit at least one of them despite rounding.
  if (u < -0.0001f || u > 1.0001f || w < -0.0001f || u + w > 1.0001f) {
    return 1e10f;
  }
  float hit[3], sq[3];
  for (int k = 0; k < 3; k++) {
    hit[k] = (1.0f - u - w) * a[k] + u * b[k] + w * c[k];
  }
  QVI_v3_sub(sq, hit, s);
  // The hit lies on the endless line, so points behind the start are refused here and points past
  // the end by the length test that follows.
  if (QVI_v3_dot(dir, sq) < -0.0001f) {
    return 1e10f;
  }
  const float dir_sq = QVI_v3_len_sq(dir);
  if (QVI_v3_len_sq(sq) > dir_sq + 0.0001f) {
    return 1e10f;
  }
  // A segment of length 4 hit at distance 1 gives sqrt(1 / 16) = 0.25.
  return dir_sq > 0.0f ? std::sqrt(QVI_v3_len_sq(sq) / dir_sq) : 0.0f;
}

/* The nearest crossing of the segment s-e with a cage face, taken from the arena; null when no
 * face crosses it or the arena is out of memory. */
MDefBoundIsect *segment_crossing(MeshDeformBind *mdb, const float s[3], const float e[3])
{
  float best = 1e10f, normal[3] = {0, 0, 0};
  int best_face = -1;
  for (int f = 0; f < mdb->totface; f++) {
    const MFace &mf = mdb->mface[f];
    // A v4 of 0 marks a triangle; a quad is split along the diagonal from v1 to v3.
    const int tris[2][3] = {{mf.v1, mf.v2, mf.v3}, {mf.v1, mf.v3, mf.v4}};
    for (int t = 0; t < (mf.v4 ? 2 : 1); t++) {
      const float *a = mdb->cagecos[tris[t][0]], *b = mdb->cagecos[tris[t][1]],
                  *c = mdb->cagecos[tris[t][2]];
      const float fraction = segment_triangle(s, e, a, b, c);
      if (fraction < 1e10f) {
        // The comparison is strict, so of two faces hit at the same distance the earlier one in
        // the array is kept.
        if (fraction < best) {
          best = fraction;
          best_face = f;
          QVI_v3_tri_normal(normal, a, b, c);
        }
        break; /* the second triangle of a quad is tried only when the first misses */
      }
    }
  }
  if (best_face < 0) {
    return nullptr;
  }
  auto *isect = static_cast<MDefBoundIsect *>(
      QVI_memarena_take(mdb->memarena, sizeof(MDefBoundIsect)));
  if (!isect) {
    return nullptr;
  }
  const MFace &mf = mdb->mface[best_face];
  float dir[3];
  QVI_v3_sub(dir, e, s);
  QVI_v3_madd(isect->co, s, dir, best);
  // The lower bound keeps 1 / len finite when the cage passes right through a cell's centre.
  isect->len = std::max(QVI_v3_dist(isect->co, s), 1e-6f);
  isect->v[0] = mf.v1;
  isect->v[1] = mf.v2;
  isect->v[2] = mf.v3;
  isect->v[3] = mf.v4;
  isect->nvert = mf.v4 ? 4 : 3;
  // True when the segment meets the front of the face, running against its normal. vertex_inside
  // reads a hit from behind as leaving the cage.
  isect->facing = QVI_v3_dot(dir, normal) <= 0.0f;
  float corners[4][3];
  for (int k = 0; k < isect->nvert; k++) {
    QVI_v3_copy(corners[k], mdb->cagecos[isect->v[k]]);
  }
  // The weights cover the whole face, so for a quad all four corners take part, whichever of its
  // triangles was hit.
  QVI_v3_poly_mean_value_weights(isect->uvw, corners, isect->nvert, isect->co);
  return isect;
}

bool vertex_inside(MeshDeformBind *mdb, const float co[3])
{
  // One direction whose nearest crossing is met from behind is enough. This counts on the cage's
  // normals pointing outwards.
  for (int d = 1; d <= 6; d++) {
    float end[3];
    for (int c = 0; c < 3; c++) {
      // The ray is longer than the box is wide, so from a point in the box it ends outside. min
      // and max must therefore hold the final grid bounds before this is called.
      end[c] = co[c] + float(offsets[d][c]) * (mdb->max[c] - mdb->min[c] + 1.0f);
    }
    const MDefBoundIsect *isect = segment_crossing(mdb, co, end);
    if (isect && !isect->facing) {
      return true;
    }
  }
  return false;
}

void add_boundary_crossings(MeshDeformBind *mdb)
{
  for (int z = 0; z < mdb->size; z++) {
    for (int y = 0; y < mdb->size; y++) {
      for (int x = 0; x < mdb->size; x++) {
        const int a = cell_index(mdb, x, y, z);
        float centre[3];
        cell_centre(mdb, x, y, z, centre);
        // An edge between two cells is cut from either end and stored twice, because each cell
        // needs the distance from its own centre. With cells 1 apart and a face at 0.25 from one
        // of them, the other gets 0.75.
        for (int d = 1; d <= 6; d++) {
          if (neighbour_index(mdb, x, y, z, d) < 0) {
            continue;
          }
          float ncentre[3];
          cell_centre(mdb, x + offsets[d][0], y + offsets[d][1], z + offsets[d][2], ncentre);
          if (MDefBoundIsect *isect = segment_crossing(mdb, centre, ncentre)) {
            mdb->boundisect[a][d - 1] = isect;
            mdb->tag[a] = TAG_BOUNDARY;
          }
        }
      }
    }
  }
}

/* False when the stack could not be allocated. */
bool flood_exterior(MeshDeformBind *mdb)
{
  // A cell is tagged before it is pushed and exterior cells are not pushed again, so one slot per
  // cell is enough.
  int *stack = MEM_calloc_array<int>(size_t(mdb->size3), "MeshDeformBindStack");
  if (!stack) {
    return false;
  }
  int top = 0;
  // The padding laid around the cage by harmonic_coordinates_bind puts the corner cell outside,
  // which makes it a valid start.
  mdb->tag[0] = TAG_EXTERIOR;
  stack[top++] = 0;
  while (top > 0) {
    const int a = stack[--top];
    const int x = a % mdb->size, y = (a / mdb->size) % mdb->size, z = a / (mdb->size * mdb->size);
    for (int d = 1; d <= 6; d++) {
      const int b = neighbour_index(mdb, x, y, z, d);
      if (b < 0) {
        continue;
      }
      // A boundary cell is entered only through an edge that no face cuts. It then lies on the
      // outer side of the cage and becomes exterior, while the cells behind the cut stay boundary.
      if (mdb->tag[b] == TAG_UNTYPED ||
          (mdb->tag[b] == TAG_BOUNDARY && !mdb->boundisect[a][d - 1])) {
        mdb->tag[b] = TAG_EXTERIOR;
        stack[top++] = b;
      }
    }
  }
  // What the flood did not reach and no face cuts is enclosed by the cage.
  for (int a = 0; a < mdb->size3; a++) {
    if (mdb->tag[a] == TAG_UNTYPED) {
      mdb->tag[a] = TAG_INTERIOR;
    }
  }
  armature_mem_free(stack);
  return true;
}

// Has to follow the flood, since it picks the exterior cells with a cut edge, those just outside
// the surface. They are not solved for, but get a potential of their own so that sampling near the
// surface has values on both sides.
void mark_semibound(MeshDeformBind *mdb)
{
  for (int a = 0; a < mdb->size3; a++) {
    if (mdb->tag[a] != TAG_EXTERIOR) {
      continue;
    }
    for (int d = 0; d < 6; d++) {
      if (mdb->boundisect[a][d]) {
        mdb->semibound[a] = 1;
      }
    }
  }
}

float boundary_total_weight(const MeshDeformBind *mdb, int x, int y, int z)
{
  const int a = cell_index(mdb, x, y, z);
  float weight = 0.0f;
  for (int d = 1; d <= 6; d++) {
    if (neighbour_index(mdb, x, y, z, d) < 0) {
      continue;
    }
    if (const MDefBoundIsect *isect = mdb->boundisect[a][d - 1]) {
      // An edge counts by one over its length: up to the crossing when it is cut, a whole cell
      // width when it is open. With width 1, one edge cut at 0.5 and five open ones give 2 + 5 =
      // 7.
      weight += 1.0f / isect->len;
    }
    else if (!mdb->semibound[a]) {
      weight += 1.0f / mdb->width[0];
    }
  }
  return weight;
}

// Gives 0 for a cage vertex that is not a corner of the crossed face.
float isect_cage_weight(const MDefBoundIsect *isect, int cagevert)
{
  for (int k = 0; k < isect->nvert; k++) {
    if (isect->v[k] == cagevert) {
      return isect->uvw[k];
    }
  }
  return 0.0f;
}

/* The boundary share of cage vertex cagevert at cell (x, y, z): the sum over its crossed edges
 * of the vertex's corner weight over the crossing's length, relative to the cell's total. */
float boundary_value(const MeshDeformBind *mdb, int x, int y, int z, int cagevert)
{
  const int a = cell_index(mdb, x, y, z);
  const float total = boundary_total_weight(mdb, x, y, z);
  float value = 0.0f;
  for (int d = 1; d <= 6; d++) {
    if (neighbour_index(mdb, x, y, z, d) < 0) {
      continue;
    }
    if (const MDefBoundIsect *isect = mdb->boundisect[a][d - 1]) {
      // The division is reached only for a cut edge, which has itself added a positive term to
      // total. With a total of 7, a crossing at 0.5 and a corner weight of 0.5, the share is 0.5 *
      // 2 / 7, about 0.143.
      value += isect_cage_weight(isect, cagevert) * (1.0f / isect->len) / total;
    }
  }
  return value;
}

void add_laplacian_rows(const MeshDeformBind *mdb)
{
  for (int z = 0; z < mdb->size; z++) {
    for (int y = 0; y < mdb->size; y++) {
      for (int x = 0; x < mdb->size; x++) {
        const int a = cell_index(mdb, x, y, z);
        if (mdb->tag[a] == TAG_EXTERIOR) {
          continue;
        }
        // Each row says that a cell's potential is the weighted mean of its surroundings: open
        // neighbours stand in the matrix, cut edges on the right-hand side through boundary_value.
        // Both divide by the same total, so the two must be changed together.
        nlAddMatrixEntry(mdb->varidx[a], mdb->varidx[a], 1.0f);
        const float total = boundary_total_weight(mdb, x, y, z);
        for (int d = 1; d <= 6; d++) {
          const int b = neighbour_index(mdb, x, y, z, d);
          if (b < 0 || mdb->tag[b] == TAG_EXTERIOR || mdb->boundisect[a][d - 1]) {
            continue;
          }
          nlAddMatrixEntry(mdb->varidx[a], mdb->varidx[b], -(1.0f / mdb->width[0]) / total);
        }
      }
    }
  }
}

float trilinear_potential(const MeshDeformBind *mdb, const float co[3])
{
  float g[3], f[3];
  int i[3];
  for (int c = 0; c < 3; c++) {
    // Potentials belong to cell centres, so the half cell is taken off first. A result of 2.25
    // lies between cells 2 and 3, with weights 0.75 and 0.25.
    g[c] = (co[c] - mdb->min[c] - mdb->halfwidth[c]) / mdb->width[c];
    i[c] = int(g[c]);
    f[c] = g[c] - float(i[c]);
  }
  float sum = 0.0f, total = 0.0f;
  for (int k = 0; k < 8; k++) {
    int idx[3];
    float w = 1.0f;
    for (int c = 0; c < 3; c++) {
      // The bits of k choose the lower or upper cell per axis: k = 5 is upper in x, lower in y and
      // upper in z.
      const bool up = (k >> c) & 1;
      idx[c] = std::clamp(up ? i[c] + 1 : i[c], 0, mdb->size - 1);
      w *= up ? f[c] : 1.0f - f[c];
    }
    sum += w * mdb->phi[cell_index(mdb, idx[0], idx[1], idx[2])];
    total += w;
  }
  return total > 0.0f ? sum / total : sum;
}

void store_potentials(MeshDeformBind *mdb, MeshDeformModifierData *mmd, int cagevert)
{
  // The cells just outside the surface come first, because the next pass averages them outwards.
  // phi is not cleared between cage vertices: the same cells are written each time and the others
  // keep their initial zero.
  for (int z = 0; z < mdb->size; z++) {
    for (int y = 0; y < mdb->size; y++) {
      for (int x = 0; x < mdb->size; x++) {
        const int a = cell_index(mdb, x, y, z);
        if (mdb->semibound[a]) {
          mdb->phi[a] = boundary_value(mdb, x, y, z, cagevert);
        }
      }
    }
  }
  for (int z = 0; z < mdb->size; z++) {
    for (int y = 0; y < mdb->size; y++) {
      for (int x = 0; x < mdb->size; x++) {
        const int a = cell_index(mdb, x, y, z);
        if (mdb->tag[a] != TAG_EXTERIOR || mdb->semibound[a]) {
          continue;
        }
        float sum = 0.0f;
        int count = 0;
        for (int d = 1; d <= 6; d++) {
          const int b = neighbour_index(mdb, x, y, z, d);
          // Only values from the first pass are read, so the average does not depend on the order
          // in which cells are visited.
          if (b >= 0 && mdb->semibound[b]) {
            sum += mdb->phi[b];
            count++;
          }
        }
        if (count > 0) {
          mdb->phi[a] = sum / float(count);
        }
      }
    }
  }
  for (int a = 0; a < mdb->size3; a++) {
    if (mdb->tag[a] != TAG_EXTERIOR) {
      mdb->phi[a] = nlGetVariable(0, mdb->varidx[a]);
    }
  }
  if (mmd->flag & MOD_MDEF_DYNAMIC) {
    for (int a = 0; a < mdb->size3; a++) {
      // Tiny and negative potentials are left out to keep the lists short; store_dynamic scales
      // the remaining ones back to a sum of 1.
      if (mdb->phi[a] < 0.0005f) {
        continue;
      }
      auto *inf = static_cast<MDefBindInfluence *>(
          QVI_memarena_take(mdb->memarena, sizeof(MDefBindInfluence)));
      if (!inf) {
        continue;
      }
      inf->weight = mdb->phi[a];
      inf->vertex = cagevert;
      // Put at the front, so a cell's list runs from the latest cage vertex to the first.
      inf->next = mdb->dyngrid[a];
      mdb->dyngrid[a] = inf;
    }
  }
  else {
    for (int b = 0; b < mdb->totvert; b++) {
      if (mdb->inside[b]) {
        // One row per mesh vertex with one column per cage vertex. Vertices outside the cage are
        // skipped and keep zero weights.
        mdb->weights[int64_t(b) * mdb->totcagevert + cagevert] = trilinear_potential(
            mdb, mdb->vertexcos[b]);
      }
    }
  }
}

void solve(MeshDeformBind *mdb, MeshDeformModifierData *mmd)
{
  mdb->varidx = MEM_calloc_array<int>(size_t(mdb->size3), "MeshDeformDSvaridx");
  if (!mdb->varidx) {
    std::printf("error: %s\n", "Mesh Deform: out of memory for the grid variables.");
    return;
  }
  int totvar = 0;
  for (int a = 0; a < mdb->size3; a++) {
    // The solver wants gapless numbers, so cells that are not exterior are counted through. The -1
    // of the others must never reach it, hence the tag tests before each use of varidx.
    mdb->varidx[a] = mdb->tag[a] == TAG_EXTERIOR ? -1 : totvar++;
  }
  if (totvar == 0) {
    armature_mem_free(mdb->varidx);
    mdb->varidx = nullptr;
    return;
  }
  SparseNLContext *context = nlContextCreate();
  nlSetParameter(NL_PARAM_VARIABLE_COUNT, totvar);
  nlSetParameter(NL_PARAM_ROW_COUNT, totvar);
  nlSetParameter(NL_PARAM_RHS_COUNT, 1);
  nlBeginBlock(NL_BLOCK_SYSTEM);
  nlBeginBlock(NL_BLOCK_MATRIX);
  // The matrix depends only on the grid and its cuts, not on the cage vertex, so its entries are
  // added once. Later rounds open the blocks again just to give a new right-hand side.
  add_laplacian_rows(mdb);
  for (int a = 0; a < mdb->totcagevert; a++) {
    if (a > 0) {
      nlBeginBlock(NL_BLOCK_SYSTEM);
      nlBeginBlock(NL_BLOCK_MATRIX);
    }
    for (int z = 0; z < mdb->size; z++) {
      for (int y = 0; y < mdb->size; y++) {
        for (int x = 0; x < mdb->size; x++) {
          const int c = cell_index(mdb, x, y, z);
          if (mdb->tag[c] != TAG_EXTERIOR) {
            const float value = boundary_value(mdb, x, y, z, a);
            if (value != 0.0f) {
              nlAddRightHandSide(0, mdb->varidx[c], value);
            }
          }
        }
      }
    }
    nlEndBlock(NL_BLOCK_MATRIX);
    nlEndBlock(NL_BLOCK_SYSTEM);
    if (!nlSolveSystemAdvanced(nullptr, 1)) {
      std::printf("error: %s\n", "Mesh Deform: failed to find solution.");
      break;
    }
    // Must run before the next round, because the solver's variables hold the solution of a single
    // cage vertex.
    store_potentials(mdb, mmd, a);
  }
  nlContextDelete(context);
  armature_mem_free(mdb->varidx);
  mdb->varidx = nullptr;
}

void store_dynamic(MeshDeformBind *mdb, MeshDeformModifierData *mmd)
{
  int total = 0;
  for (int a = 0; a < mdb->size3; a++) {
    for (MDefBindInfluence *inf = mdb->dyngrid[a]; inf; inf = inf->next) {
      total++;
    }
  }
  mmd->dyngrid = MEM_calloc_array<MDefCell>(size_t(mdb->size3), "MDefDynGrid");
  // At least one element is asked for, so that null can only mean a failed allocation.
  mmd->dyninfluences = MEM_calloc_array<MDefInfluence>(size_t(total > 0 ? total : 1),
                                                        "MDefInfluence");
  if (!mmd->dyngrid || !mmd->dyninfluences) {
    std::printf("error: %s\n", "Mesh Deform: out of memory for the dynamic bind.");
    armature_mem_free(mmd->dyngrid);
    armature_mem_free(mmd->dyninfluences);
    mmd->dyngrid = nullptr;
    mmd->dyninfluences = nullptr;
    armature_mem_free(mdb->inside);
    mdb->inside = nullptr;
    return;
  }
  mmd->totinfluence = total;
  int offset = 0;
  for (int a = 0; a < mdb->size3; a++) {
    MDefCell &cell = mmd->dyngrid[a];
    // Influences of all cells lie in one array, and a cell keeps its start and count. A cell
    // without influences gets the running offset and a count of 0.
    cell.offset = offset;
    float sum = 0.0f;
    for (MDefBindInfluence *inf = mdb->dyngrid[a]; inf; inf = inf->next) {
      mmd->dyninfluences[offset + cell.totinfluence].weight = inf->weight;
      mmd->dyninfluences[offset + cell.totinfluence].vertex = inf->vertex;
      sum += inf->weight;
      cell.totinfluence++;
    }
    // Weights of 0.6 and 0.3 become 0.667 and 0.333. The test avoids dividing by zero in cells
    // that have no influences.
    if (sum > 0.0f) {
      for (int k = 0; k < cell.totinfluence; k++) {
        mmd->dyninfluences[offset + k].weight /= sum;
      }
    }
    offset += cell.totinfluence;
  }
  // The modifier takes over the array; clearing the pointer keeps free_grid from releasing it.
  mmd->dynverts = mdb->inside;
  mdb->inside = nullptr;
  mmd->dyngridsize = mdb->size;
  QVI_v3_copy(mmd->dyncellmin, mdb->min);
  // The grid is a cube, so one width serves all three axes.
  mmd->dyncellwidth = mdb->width[0];
}

// Frees whatever the bind still owns. Arrays handed to the modifier must have been set to null
// before, and the two vertex arrays and the derived mesh are left to meshdeform_cage_bind.
void free_grid(MeshDeformBind *mdb)
{
  armature_mem_free(mdb->tag);
  armature_mem_free(mdb->phi);
  armature_mem_free(mdb->boundisect);
  armature_mem_free(mdb->semibound);
  armature_mem_free(mdb->inside);
  armature_mem_free(mdb->weights);
  armature_mem_free(mdb->dyngrid);
  QVI_memarena_delete(mdb->memarena);
  mdb->tag = nullptr;
  mdb->phi = nullptr;
  mdb->boundisect = nullptr;
  mdb->semibound = nullptr;
  mdb->inside = nullptr;
  mdb->weights = nullptr;
  mdb->dyngrid = nullptr;
  mdb->memarena = nullptr;
}

/* False when memory ran out before anything was solved. */
bool harmonic_coordinates_bind(MeshDeformBind *mdb, MeshDeformModifierData *mmd)
{
  for (int c = 0; c < 3; c++) {
    mdb->min[c] = 1e30f;
    mdb->max[c] = -1e30f;
  }
  for (int a = 0; a < mdb->totcagevert; a++) {
    for (int c = 0; c < 3; c++) {
      mdb->min[c] = std::min(mdb->min[c], mdb->cagecos[a][c]);
      mdb->max[c] = std::max(mdb->max[c], mdb->cagecos[a][c]);
    }
  }
  mdb->size = ED_meshdeform_grid_cells(mmd->gridsize);
  mdb->size3 = mdb->size * mdb->size * mdb->size;

  const bool dynamic = mmd->flag & MOD_MDEF_DYNAMIC;
  const size_t cells = size_t(mdb->size3);
  mdb->tag = MEM_calloc_array<int>(cells, "MeshDeformBindTag");
  mdb->phi = MEM_calloc_array<float>(cells, "MeshDeformBindPhi");
  // Zeroed memory matters here: a null entry means that the edge is not cut.
  mdb->boundisect = static_cast<MDefBoundIsect *(*)[6]>(
      MEM_alloc_block_zeroed(sizeof(*mdb->boundisect) * cells, "MDefBoundIsect"));
  mdb->semibound = MEM_calloc_array<int>(cells, "MDefSemiBound");
  mdb->inside = MEM_calloc_array<int>(size_t(mdb->totvert > 0 ? mdb->totvert : 1), "MDefInside");
  if (dynamic) {
    mdb->dyngrid = MEM_calloc_array<MDefBindInfluence *>(cells, "MDefDynGrid");
  }
  else {
    /* 64-bit product: vertices times cage vertices outgrows an int on big meshes. */
    mdb->weights = MEM_calloc_array<float>(
        size_t(int64_t(mdb->totvert) * int64_t(mdb->totcagevert)) + 1, "MDefWeights");
  }
  mdb->memarena = QVI_memarena_create(MDEF_ARENA_SIZE, "harmonic coords arena");
  if (!mdb->tag || !mdb->phi || !mdb->boundisect || !mdb->semibound || !mdb->inside ||
      (dynamic ? !mdb->dyngrid : !mdb->weights) || !mdb->memarena) {
    std::printf("error: %s\n", "Mesh Deform: out of memory for the bind grid.");
    free_grid(mdb);
    return false;
  }
  QVI_memarena_zeroed_on(mdb->memarena);

  float maxwidth = -1.0f;
  for (int c = 0; c < 3; c++) {
    maxwidth = std::max(maxwidth, mdb->max[c] - mdb->min[c]);
  }
  // The box becomes a cube round the cage's centre, with a margin of just over two cells per side.
  // For a cage 6 wide and size 10, w is 1, the cube grows to 10.2 and a cell is 1.02 wide.
  for (int c = 0; c < 3; c++) {
    const float centre = (mdb->min[c] + mdb->max[c]) * 0.5f;
    mdb->min[c] = centre - maxwidth * 0.5f;
    mdb->max[c] = centre + maxwidth * 0.5f;
    const float w = (mdb->max[c] - mdb->min[c]) / float(mdb->size - 4);
    mdb->min[c] -= 2.1f * w;
    mdb->max[c] += 2.1f * w;
    mdb->width[c] = (mdb->max[c] - mdb->min[c]) / float(mdb->size);
    mdb->halfwidth[c] = mdb->width[c] * 0.5f;
  }

  for (int a = 0; a < mdb->totvert; a++) {
    mdb->inside[a] = vertex_inside(mdb, mdb->vertexcos[a]);
  }

  /* The inside test's records are done with; everything later lives until the end. */
  QVI_memarena_delete(mdb->memarena);
  mdb->memarena = QVI_memarena_create(MDEF_ARENA_SIZE, "harmonic coords arena");
  if (!mdb->memarena) {
    std::printf("error: %s\n", "Mesh Deform: out of memory for the bind grid.");
    free_grid(mdb);
    return false;
  }

  // The order is fixed: the flood needs the cuts, the semibound marks need the flood's tags, and
  // the solver needs both.
  add_boundary_crossings(mdb);
  if (!flood_exterior(mdb)) {
    std::printf("error: %s\n", "Mesh Deform: out of memory for the bind grid.");
    free_grid(mdb);
    return false;
  }
  mark_semibound(mdb);
  solve(mdb, mmd);

  if (dynamic) {
    store_dynamic(mdb, mmd);
  }
  else {
    // Ownership moves to the modifier, and the null keeps free_grid away from the weights.
    mmd->bindweights = mdb->weights;
    mdb->weights = nullptr;
  }
  free_grid(mdb);
  return true;
}

} // namespace

// Returns 0 for a size out of range, which callers take as a refusal. Otherwise the count doubles
// with each step, plus two cells: 3 gives (2 << 2) + 2 = 10.
int ED_meshdeform_grid_cells(int gridsize)
{
  if (gridsize < ED_MESHDEFORM_GRIDSIZE_MIN || gridsize > ED_MESHDEFORM_GRIDSIZE_MAX) {
    return 0;
  }
  return (2 << (gridsize - 1)) + 2;
}

void meshdeform_cage_bind(Scene *scene, DerivedMesh * /*dm*/, MeshDeformModifierData *mmd,
                          float *vertexcos, int totvert, float cagemat[4][4])
{
  Object *cage = mmd->object;
  /* A document can carry any grid size; refuse before size cubed cells are allocated. */
  if (ED_meshdeform_grid_cells(mmd->gridsize) == 0) {
    std::printf("Mesh Deform: grid size %d is outside %d to %d, not bound\n", mmd->gridsize,
                ED_MESHDEFORM_GRIDSIZE_MIN, ED_MESHDEFORM_GRIDSIZE_MAX);
    return;
  }
  if (!cage || cage->type != OB_MESH || totvert < 0) {
    return;
  }
  MeshDeformBind mdb = {};
  QVI_m4_copy(mdb.cagemat, cagemat);
  mdb.totvert = totvert;
  mdb.vertexcos = MEM_calloc_array<float[3]>(size_t(totvert > 0 ? totvert : 1), "MeshDeformCos");
  mdb.cagedm = QKE_mesh_derived_without_deform(scene, cage, nullptr, CD_MASK_BAREMESH);
  if (!mdb.vertexcos || !mdb.cagedm) {
    armature_mem_free(mdb.vertexcos);
    if (mdb.cagedm) {
      mdb.cagedm->release(mdb.cagedm);
    }
    return;
  }
  // vertexcos is a flat array of three floats per vertex, and the caller's values are left
  // unchanged.
  for (int a = 0; a < totvert; a++) {
    QVI_m4_transform_point_to(mdb.vertexcos[a], cagemat, vertexcos + 3 * a);
  }
  mdb.totcagevert = mdb.cagedm->vertCount(mdb.cagedm);
  mdb.cagecos = MEM_calloc_array<float[3]>(size_t(mdb.totcagevert > 0 ? mdb.totcagevert : 1),
                                           "MeshDeformBindCos");
  if (!mdb.cagecos) {
    armature_mem_free(mdb.vertexcos);
    mdb.cagedm->release(mdb.cagedm);
    return;
  }
  for (int a = 0; a < mdb.totcagevert; a++) {
    mdb.cagedm->vertCo(mdb.cagedm, a, mdb.cagecos[a]);
  }
  // The faces still belong to the derived mesh, so it may be released only after the bind has
  // finished.
  mdb.mface = mdb.cagedm->faceArray(mdb.cagedm);
  mdb.totface = mdb.cagedm->faceCount(mdb.cagedm);

  if (!harmonic_coordinates_bind(&mdb, mmd)) {
    armature_mem_free(mdb.cagecos);
    armature_mem_free(mdb.vertexcos);
    mdb.cagedm->release(mdb.cagedm);
    return;
  }

  // The old cage positions are freed only after the bind has succeeded, so a failed one leaves
  // them in place. The modifier owns the new array from here on.
  armature_mem_free(mmd->bindcagecos);
  mmd->bindcagecos = reinterpret_cast<float *>(mdb.cagecos);
  mmd->totvert = mdb.totvert;
  mmd->totcagevert = mdb.totcagevert;
  QVI_m4_copy(mmd->bindmat, cage->obmat);
  // Works in place on the array just given to the modifier, so bindcagecos ends up in world space,
  // in keeping with the object matrix stored in bindmat.
  for (int a = 0; a < mdb.totcagevert; a++) {
    QVI_m4_transform_point(cage->obmat, mdb.cagecos[a]);
  }

  mdb.cagedm->release(mdb.cagedm);
  armature_mem_free(mdb.vertexcos);
  // Comes last, once the counts and weights of the new bind are all in the modifier.
  QKE_meshdeform_weights_compact(mmd);
}
