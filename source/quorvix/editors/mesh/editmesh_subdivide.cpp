/* Edge subdivision: every selected edge cut into equal pieces, each face that touches a cut edge
 * replaced by a fixed pattern of triangles and quads, and the "Subdivide" operator. */

#include "EM_editmesh.h"

#include "mesh_intern.h"
#include "mesh_tool_ops.h"

#include "MEM_guardedalloc.h"
#include "MEM_huge_pages.h"
#include "QKE_context.h"
#include "QKE_customdata.h"
#include "QKE_report.h"
#include "QVI_listbase.h"
#include "QVI_math_geom.h"
#include "QVI_math_matrix.h"
#include "QVI_math_vector.h"
#include "QVI_rand.h"
#include "RNA_access.h"
#include "RNA_define.h"
#include "WM_types.h"

#include "modifier_types.h"
#include "object_types.h"
#include "scene_types.h"

#include <unistd.h>

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>

namespace
{

/* The edges of a pass that have a new end, each listed under its newer end (the higher of the
 * two numbers): a chain per new vertex, linked through the new edges' own scratch words. Only
 * the chains' heads take memory of their own, and the faces replacing one old face find their
 * edges among records made just before. */
class PassEdges
{
public:
  PassEdges(const PassEdges &) = delete;
  PassEdges &operator=(const PassEdges &) = delete;
  PassEdges() = default;
  ~PassEdges() { release(); }

  /* Vertices numbered from base on are new; room for about verts of them. False when it cannot
   * be had. */
  bool reserve(unsigned int base, size_t verts)
  {
    base_ = base;
    return grow(std::max<size_t>(verts, 16));
  }
  /* The edge joining a and b, numbered ia and ib. */
  EditMeshEdge *find(unsigned int ia, const EditMeshVert *a, unsigned int ib,
                     const EditMeshVert *b) const
  {
    if (ib > ia) {
      std::swap(ia, ib);
      std::swap(a, b);
    }
    if (ia < base_ || ia - base_ >= cap_) {
      return nullptr;
    }
    for (EditMeshEdge *eed = heads_[ia - base_]; eed; eed = eed->tmp.e) {
      if (eed->v1 == b || eed->v2 == b) {
        return eed;
      }
    }
    return nullptr;
  }
  /* For a pair not in the table, one of them new; eed's scratch word becomes the chain's link. */
  void add(unsigned int ia, unsigned int ib, EditMeshEdge *eed)
  {
    const unsigned int newer = std::max(ia, ib);
    if (newer < base_) {
      return;
    }
    const size_t head = newer - base_;
    if (head >= cap_ && !grow(2 * (head + 1))) {
      return; /* the table stays as it is; a later lookup makes a second edge, never a crash */
    }
    eed->tmp.e = heads_[head];
    heads_[head] = eed;
  }
  void release()
  {
    if (heads_) {
      MEM_free_block(heads_);
    }
    heads_ = nullptr;
    cap_ = 0;
  }

private:
  EditMeshEdge **heads_ = nullptr; /* per new vertex: the newest edge of its chain */
  size_t cap_ = 0;
  unsigned int base_ = 0;

  /* Room for capacity heads, the old ones kept; false (the old array kept) when it cannot be
   * had. */
  bool grow(size_t capacity)
  {
    auto **bigger = MEM_calloc_array<EditMeshEdge *>(capacity, "subdivide pass vertex chains");
    if (!bigger) {
      return false;
    }
    MEM_pages_advise_huge(bigger, capacity * sizeof(*bigger));
    if (heads_) {
      std::memcpy(static_cast<void *>(bigger), heads_, cap_ * sizeof(*heads_));
      MEM_free_block(heads_);
    }
    heads_ = bigger;
    cap_ = capacity;
    return true;
  }
};

struct SubdivideRun {
  EditMesh *em = nullptr;
  int flag = 0;
  float smooth = 0.0f, fractal = 0.0f;
  int options = 0;
  size_t n = 0, s = 0; /* cuts, cuts + 2 */
  int corner_pattern = 0;
  int selection_mode = 0;
  /* The cut table: cuts + 2 vertices for each cut edge, in one block; a cut edge's tmp.p leads
   * to its run once it is cut. */
  EditMeshVert **cut_store = nullptr;
  size_t cut_used = 0;
  bool any_hidden = false;
  /* The edges of the pass that have a new end, by the ends' numbers in tmp.l: old vertices are
   * numbered below old_count, new ones from there on. */
  PassEdges new_edges;
  unsigned int old_count = 0;
  mutable unsigned int next_index = 0;
  /* The last vertex, edge and face before the pass: everything after them is new. */
  EditMeshVert *old_last_vert = nullptr;
  EditMeshEdge *old_last_edge = nullptr;
  EditMeshFace *old_last_face = nullptr;
  /* An element could not be made: the pass stops and takes back what it made. */
  mutable bool short_of_memory = false;
  /* The first edge and face the pass made, once it made them all. */
  EditMeshEdge *first_new_edge = nullptr;
  EditMeshFace *first_new_face = nullptr;
  /* Reused by every face of the pass: rows of the grid patterns, inner corner vertices. */
  EditMeshVert ***grid = nullptr;
  EditMeshVert **grid_store = nullptr;
  EditMeshVert **inner = nullptr;
};

bool edge_is_cut(const SubdivideRun &run, const EditMeshEdge *eed)
{
  return eed && (eed->select & run.flag) != 0;
}

/* The vertex at fraction t from a to b, placed by the smooth, sphere, fractal and mirror-clipping
 * options, with data and normal interpolated from the ends. */
EditMeshVert *subdiv_edge_add_vertex(const SubdivideRun &run, const EditMeshVert *a,
                                     const EditMeshVert *b, float t)
{
  float p[3];
  for (int i = 0; i < 3; i++) {
    p[i] = a->co[i] + t * (b->co[i] - a->co[i]);
  }
  if (run.options & EDIT_OPT_SMOOTH) {
    float d[3];
    QVI_v3_sub(d, a->co, b->co);
    const float len = QVI_v3_normalize(d);
    const float ka = QVI_v3_dot(d, a->no);
    const float kb = -QVI_v3_dot(d, b->no);
    const float scale = 0.5f * len * run.smooth * std::sqrt(std::fabs(1.0f - 2.0f * std::fabs(0.5f - t)));
    for (int i = 0; i < 3; i++) {
      p[i] += (ka * a->no[i] + kb * b->no[i]) * scale;
    }
  }
  else if (run.options & EDIT_OPT_SPHERE) {
    QVI_v3_normalize(p);
    QVI_v3_scale(p, p, run.smooth);
  }
  if (run.options & EDIT_OPT_FRACTAL) {
    const float f = run.fractal * QVI_v3_dist(a->co, b->co);
    for (int i = 0; i < 3; i++) {
      p[i] += float(0.5 - QVI_rand_global_double()) * f;
    }
  }
  if (a->mark2) {
    for (int axis = 0; axis < 3; axis++) {
      if ((a->mark2 & b->mark2) & (1 << axis)) {
        p[axis] = 0.0f;
      }
    }
  }
  EditMeshVert *eve = EM_vert_create(run.em, p, nullptr);
  if (!eve) {
    run.short_of_memory = true;
    return nullptr;
  }
  eve->tmp.l = intptr_t(run.next_index++);
  EM_vert_data_interpolate(run.em, a, b, eve, t);
  for (int i = 0; i < 3; i++) {
    eve->no[i] = a->no[i] + t * (b->no[i] - a->no[i]);
  }
  QVI_v3_normalize(eve->no);
  return eve;
}

/* The replaced face's data, material, flags and hidden state onto a face made from it, its
 * corner data interpolated at the new corners' positions. */
void subdiv_face_copy(EditMesh *em, const EditMeshFace *old, EditMeshFace *efa)
{
  efa->mat_nr = old->mat_nr;
  efa->flag = old->flag;
  efa->hide = old->hide;
  if (!old->data) {
    return;
  }
  CustomData_block_copy_named(&em->fdata, &em->fdata, old->data, &efa->data);
  float sub_weights[4][4] = {};
  const EditMeshVert *corners[4] = {efa->v1, efa->v2, efa->v3, efa->v4};
  for (int k = 0; k < 4 && corners[k]; k++) {
    QVI_v3_face_interp_weights(sub_weights[k], old->v1->co, old->v2->co, old->v3->co,
                               old->v4 ? old->v4->co : nullptr, corners[k]->co);
  }
  void *sources[1] = {old->data};
  CustomData_block_interp(&em->fdata, sources, nullptr, &sub_weights[0][0], 1, efa->data);
}

EditMeshEdge *face_edge(const EditMeshFace *efa, int i)
{
  switch (i) {
    case 1: return efa->e1;
    case 2: return efa->e2;
    case 3: return efa->e3;
    default: return efa->e4;
  }
}

/* One face of a pattern: created, given the replaced face's data, and the listed sides (1 from
 * corner 1 to corner 2) marked with bits. Null for a degenerate face. */
struct PatternFace {
  EditMeshFace *efa;
  PatternFace &mark(int side, int bits)
  {
    if (efa) {
      if (EditMeshEdge *eed = face_edge(efa, side)) {
        eed->mark2 |= short(bits);
      }
    }
    return *this;
  }
  PatternFace &inner(int side) { return mark(side, SUBDIV_EDGE_INNER); }
  PatternFace &inner(int a, int b) { return mark(a, SUBDIV_EDGE_INNER).mark(b, SUBDIV_EDGE_INNER); }
  PatternFace &all_new()
  {
    for (int side = 1; side <= 4; side++) {
      mark(side, SUBDIV_EDGE_NEW);
    }
    return *this;
  }
};

/* The pass's own edge between two vertices of which one is new (made when missing), or null
 * for two old vertices, whose edge the mesh's edge hash finds. */
EditMeshEdge *pass_edge(void *ctx, const EditMeshVert *a, const EditMeshVert *b)
{
  auto *run = static_cast<SubdivideRun *>(ctx);
  const auto ia = unsigned(a->tmp.l), ib = unsigned(b->tmp.l);
  if (ia < run->old_count && ib < run->old_count) {
    return nullptr;
  }
  if (EditMeshEdge *eed = run->new_edges.find(ia, a, ib, b)) {
    return eed;
  }
  EditMeshEdge *eed = em_edge_create_unhashed(run->em, const_cast<EditMeshVert *>(a),
                                              const_cast<EditMeshVert *>(b));
  if (eed) {
    run->new_edges.add(ia, ib, eed);
  }
  return eed;
}

PatternFace make_face(const SubdivideRun &run, const EditMeshFace *old, EditMeshVert *v1,
                      EditMeshVert *v2, EditMeshVert *v3, EditMeshVert *v4 = nullptr)
{
  EditMeshFace *efa = em_face_create_found(run.em, v1, v2, v3, v4, pass_edge,
                                           const_cast<SubdivideRun *>(&run));
  if (efa) {
    subdiv_face_copy(run.em, old, efa);
  } else if (v1 && v2 && v3 && v1 != v2 && v2 != v3 && v1 != v3) {
    /* Three different corners make a face unless memory ran out (missing corners were
     * already counted so). */
    run.short_of_memory = true;
  }
  return {efa};
}

/* The cut array of eed running from corner (reversed in place when it runs the other way). */
EditMeshVert **array_from(const SubdivideRun &run, const EditMeshEdge *eed,
                          const EditMeshVert *corner)
{
  auto **array = static_cast<EditMeshVert **>(eed->tmp.p);
  if (array[0] != corner) {
    std::reverse(array, array + run.s);
  }
  return array;
}

struct FaceCorners {
  EditMeshVert *c[4];
  EditMeshEdge *e[4];
  int count;
};

FaceCorners corners_of(const EditMeshFace *efa)
{
  return {{efa->v1, efa->v2, efa->v3, efa->v4}, {efa->e1, efa->e2, efa->e3, efa->e4},
          efa->v4 ? 4 : 3};
}

void fill_quad_single_edge(const SubdivideRun &run, const EditMeshFace *efa, const FaceCorners &f)
{
  int j = 0;
  while (!edge_is_cut(run, f.e[j])) {
    j++;
  }
  EditMeshVert **A = array_from(run, f.e[j], f.c[j]);
  EditMeshVert *R = f.c[(j + 3) % 4], *L = f.c[(j + 2) % 4];
  const size_t s = run.s, m = (s - 1) / 2;
  if (s % 2 == 0) {
    make_face(run, efa, A[m], A[m + 1], L, R).inner(2, 4);
  }
  else {
    make_face(run, efa, A[m], L, R).inner(1, 3);
  }
  const bool mark = run.selection_mode == SUBDIV_SELECT_INNER;
  for (size_t i = 0; i < m; i++) {
    PatternFace right = make_face(run, efa, A[i], A[i + 1], R);
    PatternFace left = make_face(run, efa, A[s - 2 - i], A[s - 1 - i], L);
    if (mark && i + 1 != m) {
      right.inner(2);
      left.inner(3);
    }
  }
}

void fill_tri_single_edge(const SubdivideRun &run, const EditMeshFace *efa, const FaceCorners &f)
{
  int j = 0;
  while (!edge_is_cut(run, f.e[j])) {
    j++;
  }
  EditMeshVert **A = array_from(run, f.e[j], f.c[j]);
  EditMeshVert *O = f.c[(j + 2) % 3];
  for (size_t i = 0; i + 1 < run.s; i++) {
    PatternFace face = make_face(run, efa, A[i], A[i + 1], O);
    if (run.selection_mode == SUBDIV_SELECT_INNER && i + 2 != run.s) {
      face.inner(2);
    }
  }
}

void fill_quad_opposite_edges(const SubdivideRun &run, const EditMeshFace *efa,
                              const FaceCorners &f)
{
  const int j = edge_is_cut(run, f.e[0]) ? 0 : 1;
  EditMeshVert **A = array_from(run, f.e[j], f.c[j]);
  EditMeshVert **B = array_from(run, f.e[j + 2], f.c[j + 2]);
  const size_t s = run.s;
  for (size_t i = 0; i + 1 < s; i++) {
    PatternFace face = make_face(run, efa, A[i], A[i + 1], B[s - 2 - i], B[s - 1 - i]);
    if (i + 2 < s) {
      face.mark(2, SUBDIV_EDGE_INNER | SUBDIV_EDGE_OPPOSITE_FILL);
    }
  }
}

void fill_quad_adjacent_edges(const SubdivideRun &run, const EditMeshFace *efa,
                              const FaceCorners &f)
{
  int j = 0, j2 = 1;
  for (int k = 0; k < 4; k++) {
    if (edge_is_cut(run, f.e[k]) && edge_is_cut(run, f.e[(k + 1) % 4])) {
      j = k;
      j2 = (k + 1) % 4;
    }
  }
  EditMeshVert **A = array_from(run, f.e[j], f.c[j]);
  EditMeshVert **B = array_from(run, f.e[j2], f.c[j2]);
  EditMeshVert *O = f.c[(j2 + 2) % 4];
  const size_t n = run.n, s = run.s;
  switch (run.corner_pattern) {
    case SUBDIV_CORNER_PATH:
      make_face(run, efa, A[s - 2], A[s - 1], B[1]);
      make_face(run, efa, A[0], B[s - 1], O);
      for (size_t i = 0; i < n; i++) {
        make_face(run, efa, A[i], A[i + 1], B[s - 2 - i], B[s - 1 - i]).inner(2);
      }
      break;
    case SUBDIV_CORNER_FAN:
      for (size_t i = 0; i <= n; i++) {
        make_face(run, efa, O, B[n - i], B[n - i + 1]).inner(1);
        make_face(run, efa, O, A[i], A[i + 1]).inner(3);
      }
      break;
    default: {
      EditMeshVert **I = run.inner;
      for (size_t i = 0; i < n; i++) {
        const EditMeshVert *a = A[n - i], *b = B[i + 1];
        float mid[3];
        QVI_v3_midpoint(mid, a->co, b->co);
        I[i] = EM_vert_create(run.em, mid, nullptr);
        if (!I[i]) {
          run.short_of_memory = true;
          return;
        }
        I[i]->tmp.l = intptr_t(run.next_index++);
        EM_vert_data_interpolate(run.em, a, b, I[i], 0.5f);
        QVI_v3_midpoint(I[i]->no, a->no, b->no);
        QVI_v3_normalize(I[i]->no);
      }
      make_face(run, efa, A[n + 1], B[1], I[0], A[n]).inner(2, 3);
      make_face(run, efa, A[0], A[1], I[n - 1], O).inner(2);
      make_face(run, efa, O, I[n - 1], B[n], B[n + 1]).inner(2);
      for (size_t i = 0; i + 1 < n; i++) {
        make_face(run, efa, I[i], B[i + 1], B[i + 2], I[i + 1]).inner(1, 3);
        make_face(run, efa, I[i], I[i + 1], A[n - 1 - i], A[n - i]).inner(2, 4);
      }
      break;
    }
  }
}

void fill_tri_two_edges(const SubdivideRun &run, const EditMeshFace *efa, const FaceCorners &f)
{
  int j = 0, j2 = 1;
  for (int k = 0; k < 3; k++) {
    if (edge_is_cut(run, f.e[k]) && edge_is_cut(run, f.e[(k + 1) % 3])) {
      j = k;
      j2 = (k + 1) % 3;
    }
  }
  EditMeshVert **A = array_from(run, f.e[j], f.c[j]);
  EditMeshVert **B = array_from(run, f.e[j2], f.c[j2]);
  const size_t n = run.n, s = run.s;
  make_face(run, efa, A[s - 2], A[s - 1], B[1]).inner(3);
  for (size_t i = 0; i < n; i++) {
    make_face(run, efa, A[i], A[i + 1], B[s - 2 - i], B[s - 1 - i]).inner(2);
  }
}

void fill_quad_three_edges(const SubdivideRun &run, const EditMeshFace *efa, const FaceCorners &f)
{
  int j = 0;
  for (int k = 0; k < 4; k++) {
    if (!edge_is_cut(run, f.e[k])) {
      j = (k + 1) % 4;
    }
  }
  EditMeshVert **A = array_from(run, f.e[j], f.c[j]);
  EditMeshVert **B = array_from(run, f.e[(j + 1) % 4], f.c[(j + 1) % 4]);
  EditMeshVert **C = array_from(run, f.e[(j + 2) % 4], f.c[(j + 2) % 4]);
  const size_t n = run.n, s = run.s, m = n / 2;
  make_face(run, efa, A[s - 2], A[s - 1], B[1]).inner(3);
  make_face(run, efa, B[s - 2], B[s - 1], C[1]).inner(3);
  make_face(run, efa, A[0], A[1], C[s - 2], C[s - 1]).inner(2);
  size_t r;
  if (n % 2 == 0) {
    make_face(run, efa, A[1], A[2], C[s - 3], C[s - 2]).inner(2);
    make_face(run, efa, B[m], B[m + 1], C[m], A[m + 1]).inner(3);
    r = m - 1;
  }
  else {
    make_face(run, efa, B[m + 1], C[m + 1], A[m + 1]).inner(2);
    r = (n + 1) / 2 - 1;
  }
  if (n < 3) {
    r = 0;
  }
  for (size_t i = 0; i < r; i++) {
    make_face(run, efa, B[i + 1], B[i + 2], A[s - i - 3], A[s - i - 2]).inner(2);
    make_face(run, efa, B[s - i - 3], B[s - i - 2], C[i + 1], C[i + 2]).inner(4);
  }
  for (size_t i = 0; i < r; i++) {
    if (n % 2) {
      make_face(run, efa, A[1 + i], A[2 + i], C[s - 3 - i], C[s - 2 - i]).inner(2);
    }
    else {
      make_face(run, efa, A[2 + i], A[3 + i], C[s - 4 - i], C[s - 3 - i]).inner(2);
    }
  }
}

void fill_quad_grid(const SubdivideRun &run, const EditMeshFace *efa, const FaceCorners &f)
{
  EditMeshVert **A = array_from(run, f.e[0], f.c[0]);
  EditMeshVert **B = array_from(run, f.e[1], f.c[1]);
  EditMeshVert **C = array_from(run, f.e[2], f.c[3]);
  EditMeshVert **D = array_from(run, f.e[3], f.c[0]);
  const size_t n = run.n;
  EditMeshVert ***G = run.grid;
  for (size_t i = 0; i <= n + 1; i++) {
    G[0][i] = A[n + 1 - i];
    G[n + 1][i] = C[n + 1 - i];
  }
  for (size_t i = 1; i <= n; i++) {
    G[i][0] = B[i];
    G[i][n + 1] = D[i];
    for (size_t j = 1; j <= n; j++) {
      G[i][n + 1 - j] = subdiv_edge_add_vertex(run, D[i], B[i], float(j) / float(n + 1));
    }
  }
  for (size_t i = 0; i <= n; i++) {
    for (size_t j = 0; j <= n; j++) {
      PatternFace face = make_face(run, efa, G[i][j + 1], G[i][j], G[i + 1][j], G[i + 1][j + 1]);
      if (!face.efa) {
        continue;
      }
      for (int side = 1; side <= 4; side++) {
        face_edge(face.efa, side)->mark2 = SUBDIV_EDGE_NEW;
      }
      if (i != 0) {
        face.inner(1);
      }
      if (j != 0) {
        face.inner(2);
      }
      if (i != n) {
        face.inner(3);
      }
      if (j != n) {
        face.inner(4);
      }
    }
  }
}

void fill_tri_grid(const SubdivideRun &run, const EditMeshFace *efa, const FaceCorners &f)
{
  EditMeshVert **A = array_from(run, f.e[0], f.c[0]);
  EditMeshVert **B = array_from(run, f.e[1], f.c[1]);
  EditMeshVert **C = array_from(run, f.e[2], f.c[2]);
  const size_t n = run.n;
  EditMeshVert ***G = run.grid;
  for (size_t i = 0; i <= n + 1; i++) {
    G[0][i] = C[n + 1 - i];
  }
  for (size_t i = 1; i <= n + 1; i++) {
    const size_t w = n + 1 - i;
    G[i][0] = A[i];
    G[i][w] = B[w];
    for (size_t j = 1; j < w; j++) {
      G[i][w - j] = subdiv_edge_add_vertex(run, A[i], B[w], 1.0f - float(j) / float(w));
    }
  }
  for (size_t i = 0; i <= n; i++) {
    for (size_t j = 0; j <= n - i; j++) {
      PatternFace face = make_face(run, efa, G[i][j + 1], G[i][j], G[i + 1][j]).all_new();
      if (i != 0) {
        face.inner(1);
      }
      if (j != 0) {
        face.inner(2);
      }
      if (i + j != n) {
        face.inner(3);
      }
      if (j + 1 <= n - i) {
        make_face(run, efa, G[i + 1][j], G[i + 1][j + 1], G[i][j + 1]).all_new();
      }
    }
  }
}

void fill_knife_edge_and_corner(const SubdivideRun &run, const EditMeshFace *efa,
                                const FaceCorners &f)
{
  int j = 0;
  while (!edge_is_cut(run, f.e[j])) {
    j++;
  }
  EditMeshVert **A = array_from(run, f.e[j], f.c[j]);
  EditMeshVert *E = f.c[(j + 1) % 4], *L = f.c[(j + 2) % 4], *R = f.c[(j + 3) % 4];
  if (L->mark1) {
    make_face(run, efa, A[1], E, L).all_new().inner(3);
    make_face(run, efa, A[1], L, R, f.c[j]).all_new().inner(1);
  }
  else if (R->mark1) {
    make_face(run, efa, A[1], R, f.c[j]).all_new().inner(1);
    make_face(run, efa, A[1], E, L, R).all_new().inner(4);
  }
}

void fill_knife_two_corners(const SubdivideRun &run, const EditMeshFace *efa, const FaceCorners &f)
{
  EditMeshVert *const *c = f.c;
  if (c[0]->mark1 && c[2]->mark1) {
    make_face(run, efa, c[0], c[1], c[2]).all_new().inner(3);
    make_face(run, efa, c[0], c[2], c[3]).all_new().inner(1);
  }
  else {
    make_face(run, efa, c[0], c[1], c[3]).all_new().inner(2);
    make_face(run, efa, c[1], c[2], c[3]).all_new().inner(3);
  }
}

int cut_edge_count(const SubdivideRun &run, const FaceCorners &f)
{
  int k = 0;
  for (int i = 0; i < f.count; i++) {
    k += edge_is_cut(run, f.e[i]) ? 1 : 0;
  }
  return k;
}

int marked_corner_count(const FaceCorners &f)
{
  int count = 0;
  for (int i = 0; i < f.count; i++) {
    count += f.c[i]->mark1 ? 1 : 0;
  }
  return count;
}

using Pattern = void (*)(const SubdivideRun &, const EditMeshFace *, const FaceCorners &);

Pattern pattern_choose(const SubdivideRun &run, const FaceCorners &f)
{
  const int k = cut_edge_count(run, f);
  const bool knife_single = (run.options & EDIT_OPT_KNIFE) && run.n == 1;
  if (f.count == 3) {
    static const Pattern tri[4] = {nullptr, fill_tri_single_edge, fill_tri_two_edges,
                                   fill_tri_grid};
    return tri[k];
  }
  switch (k) {
    case 0:
      if (knife_single && marked_corner_count(f) == 2 &&
          ((f.c[0]->mark1 && f.c[2]->mark1) || (f.c[1]->mark1 && f.c[3]->mark1))) {
        return fill_knife_two_corners;
      }
      return nullptr;
    case 1:
      if (knife_single && marked_corner_count(f) == 1) {
        for (int i = 0; i < 4; i++) {
          if (edge_is_cut(run, f.e[i]) && !f.e[i]->v1->mark1 && !f.e[i]->v2->mark1) {
            return fill_knife_edge_and_corner;
          }
        }
      }
      return fill_quad_single_edge;
    case 2:
      if ((edge_is_cut(run, f.e[0]) && edge_is_cut(run, f.e[2])) ||
          (edge_is_cut(run, f.e[1]) && edge_is_cut(run, f.e[3]))) {
        return fill_quad_opposite_edges;
      }
      return fill_quad_adjacent_edges;
    case 3: return fill_quad_three_edges;
    default: return fill_quad_grid;
  }
}

/* ---- Sizes ---- */

bool size_add(size_t &total, size_t value)
{
  if (SIZE_MAX - total < value) {
    return false;
  }
  total += value;
  return true;
}

bool size_mul(size_t a, size_t b, size_t &out)
{
  if (a != 0 && SIZE_MAX / a < b) {
    return false;
  }
  out = a * b;
  return true;
}

/* An upper bound of the bytes the new elements of the pass take, false when it overflows. */
bool subdivide_bytes(const SubdivideRun &run, size_t cut_edges, size_t grid_faces,
                     size_t other_faces, size_t &bytes)
{
  const size_t n = run.n, s = run.s;
  size_t grid_verts, grid_elements, per_record = sizeof(EditMeshVert) + sizeof(EditMeshFace) +
                                                 2 * sizeof(EditMeshEdge) + 64;
  size_t verts = 0, records = 0, part;
  if (!size_mul(n, n, grid_verts) || !size_mul(s, s, grid_elements) ||
      !size_mul(cut_edges, s, part) || !size_add(records, part) ||
      !size_mul(grid_faces, grid_elements, part) || !size_add(records, part) ||
      !size_mul(grid_faces, grid_verts, part) || !size_add(verts, part) ||
      !size_mul(other_faces, 2 * s, part) || !size_add(records, part) ||
      !size_add(records, verts) || !size_mul(records, per_record, bytes)) {
    return false;
  }
  return true;
}

size_t physical_memory()
{
  const long pages = sysconf(_SC_PHYS_PAGES), page = sysconf(_SC_PAGESIZE);
  return pages > 0 && page > 0 ? size_t(pages) * size_t(page) : SIZE_MAX;
}

void run_arrays_free(SubdivideRun &run)
{
  run.new_edges.release();
  for (void *array : {static_cast<void *>(run.cut_store), static_cast<void *>(run.grid),
                      static_cast<void *>(run.grid_store), static_cast<void *>(run.inner)}) {
    if (array) {
      MEM_free_block(array);
    }
  }
  run.cut_store = nullptr;
  run.grid = nullptr;
  run.grid_store = nullptr;
  run.inner = nullptr;
}

int clamp_count(size_t count)
{
  return count > size_t(INT_MAX) ? INT_MAX : int(count);
}

/* Allocates every array the pass needs before anything changes, and reserves the records it
 * creates; false (with nothing allocated) when the cut count asks for more than can be had.
 * Clears the faces' mark1 on the way, and with prepare_edges gives the edges their starting
 * marks. */
bool run_arrays_alloc(SubdivideRun &run, bool prepare_edges)
{
  EditMesh *em = run.em;
  const size_t n = run.n, s = run.s;
  size_t cut_edges = 0, grid_faces = 0, other_faces = 0;
  size_t new_verts = 0, new_faces = 0;
  bool need_inner = false;
  for (EditMeshEdge *eed = static_cast<EditMeshEdge *>(em->edges.first); eed; eed = eed->next) {
    if (prepare_edges) {
      eed->mark2 = (eed->select & run.flag) ? SUBDIV_EDGE_OLD : 0;
      eed->mark1 = 0;
    }
    cut_edges += edge_is_cut(run, eed) ? 1 : 0;
    run.any_hidden |= eed->hide != 0;
  }
  run.old_last_edge = static_cast<EditMeshEdge *>(em->edges.last);
  run.old_last_face = static_cast<EditMeshFace *>(em->faces.last);
  size_t tri_grids = 0, inner_quads = 0;
  for (EditMeshFace *efa = static_cast<EditMeshFace *>(em->faces.first); efa; efa = efa->next) {
    efa->mark1 = 0;
    const FaceCorners f = corners_of(efa);
    const int k = cut_edge_count(run, f);
    run.any_hidden |= efa->hide != 0;
    if (k == f.count) {
      grid_faces++;
      tri_grids += f.count == 3 ? 1 : 0;
    }
    else if (k > 0) {
      other_faces++;
      const bool inner = f.count == 4 && k == 2 && run.corner_pattern == SUBDIV_CORNER_INNER_VERTEX;
      need_inner |= inner;
      inner_quads += inner ? 1 : 0;
    }
  }
  size_t bytes = 0;
  if (!subdivide_bytes(run, cut_edges, grid_faces, other_faces, bytes) ||
      bytes > physical_memory()) {
    return false;
  }
  /* Within the bound just checked, so none of these overflow. The face counts are upper bounds
   * of the patterns' faces. */
  const size_t new_edges = cut_edges * (n + 1) + grid_faces * 2 * n * (n + 1) + other_faces * 2 * s;
  new_verts = cut_edges * n + (grid_faces - tri_grids) * n * n + tri_grids * n * (n - 1) / 2 +
              inner_quads * n;
  new_faces = grid_faces * (n + 1) * (n + 1) + other_faces * 2 * s;
  size_t cut_cells = 0;
  bool ok = run.new_edges.reserve(run.old_count, new_verts) &&
            size_mul(cut_edges, run.s, cut_cells);
  if (ok && cut_cells) {
    run.cut_store = MEM_calloc_array<EditMeshVert *>(cut_cells, "vertlist");
    ok = run.cut_store != nullptr;
    if (ok) {
      MEM_pages_advise_huge(run.cut_store, cut_cells * sizeof(*run.cut_store));
    }
  }
  if (ok && grid_faces) {
    size_t cells = 0;
    run.grid = MEM_calloc_array<EditMeshVert **>(run.s, "quad-quad subdiv inner verts outer array");
    run.grid_store = size_mul(run.s, run.s, cells) ? MEM_calloc_array<EditMeshVert *>(
                                                         cells, "quad-quad subdiv inner verts inner array")
                                                   : nullptr;
    ok = run.grid && run.grid_store;
    for (size_t i = 0; ok && i < run.s; i++) {
      run.grid[i] = run.grid_store + i * run.s;
    }
  }
  if (ok && need_inner) {
    run.inner = MEM_calloc_array<EditMeshVert *>(run.n, "New inner verts");
    ok = run.inner != nullptr;
  }
  if (!ok) {
    run_arrays_free(run);
    return false;
  }
  /* Records beyond the reservation (or all of them, when it cannot be had) come one by one. */
  em_block_reserve(em, clamp_count(new_verts), clamp_count(new_edges), clamp_count(new_faces));
  return true;
}

/* ---- Steps of a pass ---- */

void mirror_clip_marks(Object *obedit, EditMesh *em)
{
  if (!obedit) {
    return;
  }
  for (ModifierData *md = static_cast<ModifierData *>(obedit->modifiers.first); md; md = md->next) {
    if (md->type != MODIFIER_TYPE_MIRROR) {
      continue;
    }
    const auto *mmd = reinterpret_cast<const MirrorModifierData *>(md);
    if (!(mmd->flag & MOD_MIR_CLIPPING)) {
      continue;
    }
    /* The mirrored axes are the flag's bits, as the modifier and the transform read them; the
     * old single `axis` field is 0 in every current record and would clip x for any mirror. */
    const short axis_bits[3] = {MOD_MIR_AXIS_X, MOD_MIR_AXIS_Y, MOD_MIR_AXIS_Z};
    for (EditMeshVert *eve = static_cast<EditMeshVert *>(em->verts.first); eve; eve = eve->next) {
      int bits = 0;
      for (int axis = 0; axis < 3; axis++) {
        if ((mmd->flag & axis_bits[axis]) && std::fabs(eve->co[axis]) < mmd->tolerance) {
          bits |= 1 << axis;
        }
      }
      eve->mark2 = bits;
    }
  }
}

/* The two shortest (or, with EDIT_OPT_BEAUTY_SHORT, longest) sides of each selected quad stay
 * uncut. */
void beauty_uncut(Object *obedit, EditMesh *em, int options)
{
  for (EditMeshFace *efa = static_cast<EditMeshFace *>(em->faces.first); efa; efa = efa->next) {
    if (!efa->v4 || !(efa->select & EM_SELECT)) {
      continue;
    }
    float co[4][3];
    const EditMeshVert *v[4] = {efa->v1, efa->v2, efa->v3, efa->v4};
    EditMeshEdge *e[4] = {efa->e1, efa->e2, efa->e3, efa->e4};
    for (int i = 0; i < 4; i++) {
      QVI_v3_copy(co[i], v[i]->co);
      if (obedit) {
        QVI_m4_transform_direction(obedit->obmat, co[i]);
      }
    }
    float len[4];
    for (int i = 0; i < 4; i++) {
      len[i] = QVI_v3_dist(co[i], co[(i + 1) % 4]);
    }
    for (int pass = 0; pass < 2; pass++) {
      int best = -1;
      for (int i = 0; i < 4; i++) {
        if (len[i] < 0.0f) {
          continue;
        }
        const bool better = best < 0 || ((options & EDIT_OPT_BEAUTY_SHORT) ? len[i] > len[best]
                                                                           : len[i] < len[best]);
        if (better) {
          best = i;
        }
      }
      e[best]->select &= ~EM_SELECT;
      e[best]->mark2 |= SUBDIV_EDGE_NEW;
      len[best] = -1.0f;
    }
  }
}

/* A piece of a cut edge: new, so no lookup; known to the pass by its new end. */
void piece_add(SubdivideRun &run, EditMeshVert *a, EditMeshVert *b, const EditMeshEdge *cut)
{
  EditMeshEdge *eed = em_edge_create_unhashed(run.em, a, b, cut);
  if (!eed) {
    run.short_of_memory = true;
    return;
  }
  eed->mark2 = SUBDIV_EDGE_NEW;
  run.new_edges.add(unsigned(a->tmp.l), unsigned(b->tmp.l), eed);
}

void cut_edges(SubdivideRun &run)
{
  EditMesh *em = run.em;
  EditMeshEdge *last = static_cast<EditMeshEdge *>(em->edges.last);
  for (EditMeshEdge *eed = static_cast<EditMeshEdge *>(em->edges.first); eed; eed = eed->next) {
    if (edge_is_cut(run, eed)) {
      EditMeshVert **array = run.cut_store + run.cut_used * run.s;
      run.cut_used++;
      /* From the end first in the vertex list, not from v1 (the vertex made first): the new
       * vertices and pieces then follow the list's order. A knife's fraction is measured from v1. */
      const bool percent = (run.options & EDIT_OPT_PERCENT) && run.n == 1;
      const bool from_v2 = !percent && eed->v2->tmp.l < eed->v1->tmp.l;
      EditMeshVert *a = from_v2 ? eed->v2 : eed->v1, *b = from_v2 ? eed->v1 : eed->v2;
      array[0] = a;
      array[run.s - 1] = b;
      const float fraction = eed->tmp.fl;
      for (size_t i = 1; i <= run.n && !run.short_of_memory; i++) {
        const float t = percent ? fraction : float(i) / float(run.n + 1);
        array[i] = subdiv_edge_add_vertex(run, a, b, t);
        if (array[i]) {
          array[i]->select = a->select;
          piece_add(run, array[i - 1], array[i], eed);
        }
      }
      if (run.short_of_memory) {
        return;
      }
      piece_add(run, array[run.n], array[run.n + 1], eed);
      /* From here on the edge's own scratch word leads to its cuts. */
      eed->tmp.p = array;
      eed->mark1 = 1;
    }
    if (eed == last) {
      break;
    }
  }
}

void edge_select_by_marks(EditMesh *em, int flag, int bits)
{
  for (EditMeshEdge *eed = static_cast<EditMeshEdge *>(em->edges.first); eed; eed = eed->next) {
    if (!(eed->mark2 & bits)) {
      eed->select &= ~flag;
      EM_edge_select_flag_set(eed, 0);
    }
  }
  for (EditMeshEdge *eed = static_cast<EditMeshEdge *>(em->edges.first); eed; eed = eed->next) {
    if (eed->mark2 & bits) {
      eed->select |= flag;
      EM_edge_select_flag_set(eed, 1);
    }
  }
}

/* The marks an edge must carry to end up selected, 0 for a mode that leaves the selection. */
int selection_bits(int selection_mode)
{
  switch (selection_mode) {
    case SUBDIV_SELECT_ORIG: return SUBDIV_EDGE_NEW | SUBDIV_EDGE_OLD;
    case SUBDIV_SELECT_INNER:
    case SUBDIV_SELECT_INNER_SEL: return SUBDIV_EDGE_INNER;
    case SUBDIV_SELECT_LOOPCUT: return SUBDIV_EDGE_OPPOSITE_FILL;
    default: return 0;
  }
}

/* Set in a vertex's number once an edge selected by its marks has selected it: later unmarked
 * edges leave it selected. */
constexpr intptr_t VERT_KEPT = intptr_t(1) << 62;

/* One walk of the edges for what edge_select_by_marks and a rebuild of the hash do, and the new
 * edges' scratch words (the pass's chains) cleared: a vertex ends selected when a marked edge
 * uses it, deselected when only unmarked ones do. The vertices keep VERT_KEPT until the
 * normals pass clears it. */
void edges_finish(const SubdivideRun &run, int bits)
{
  EditMesh *em = run.em;
  bool new_edge = false;
  for (EditMeshEdge *eed = static_cast<EditMeshEdge *>(em->edges.first); eed; eed = eed->next) {
    em_edge_hash_add(em, eed);
    new_edge |= eed == run.first_new_edge;
    if (new_edge) {
      eed->tmp.p = nullptr;
    }
    EditMeshVert *ends[2] = {eed->v1, eed->v2};
    if (eed->mark2 & bits) {
      eed->select |= (unsigned char)(run.flag | EM_SELECT);
      for (EditMeshVert *eve : ends) {
        eve->select |= EM_SELECT;
        eve->tmp.l |= VERT_KEPT;
      }
    }
    else {
      eed->select &= (unsigned char)~(run.flag | EM_SELECT);
      for (EditMeshVert *eve : ends) {
        if (!(eve->tmp.l & VERT_KEPT)) {
          eve->select &= (unsigned char)~EM_SELECT;
        }
      }
    }
  }
}

void selection_finish(EditMesh *em, int flag, int selection_mode)
{
  switch (selection_mode) {
    case SUBDIV_SELECT_ORIG: edge_select_by_marks(em, flag, SUBDIV_EDGE_NEW | SUBDIV_EDGE_OLD); break;
    case SUBDIV_SELECT_INNER:
    case SUBDIV_SELECT_INNER_SEL: edge_select_by_marks(em, flag, SUBDIV_EDGE_INNER); break;
    case SUBDIV_SELECT_LOOPCUT: edge_select_by_marks(em, flag, SUBDIV_EDGE_OPPOSITE_FILL); break;
    default: break;
  }
  /* The modes above select the ends of every edge they select. */
  const bool selected_ends = selection_mode >= SUBDIV_SELECT_ORIG &&
                             selection_mode <= SUBDIV_SELECT_LOOPCUT;
  if ((em->selectmode & SCE_SELECT_VERTEX) && !selected_ends) {
    for (EditMeshEdge *eed = static_cast<EditMeshEdge *>(em->edges.first); eed; eed = eed->next) {
      if (eed->select & EM_SELECT) {
        eed->v1->select |= EM_SELECT;
        eed->v2->select |= EM_SELECT;
      }
    }
  }
}

} // namespace

void em_edge_hide_from_faces(EditMesh *em)
{
  for (int visible = 0; visible < 2; visible++) {
    for (EditMeshFace *efa = static_cast<EditMeshFace *>(em->faces.first); efa; efa = efa->next) {
      if ((efa->hide != 0) == (visible != 0)) {
        continue;
      }
      EditMeshEdge *edges[4] = {efa->e1, efa->e2, efa->e3, efa->e4};
      for (EditMeshEdge *eed : edges) {
        if (eed) {
          eed->hide = (unsigned char)(visible ? eed->hide & ~EM_EDGE_HIDDEN : eed->hide | EM_EDGE_HIDDEN);
        }
      }
    }
  }
}

namespace
{

void select_bit_set(unsigned char &bits, bool on)
{
  bits = on ? (bits | EM_SELECT) : (bits & ~EM_SELECT);
}

bool corners_selected(const EditMeshFace *efa)
{
  return (efa->v1->select & efa->v2->select & efa->v3->select & (efa->v4 ? efa->v4->select : 1) &
          EM_SELECT) != 0;
}

/* EM_selectmode_flush, then the faces whose sides are all selected selected, then
 * EM_normals_recompute, in fewer walks: in vertex mode without f-gons to bring into line the
 * flush's face walk also selects by sides and sums the normals. */
void flush_and_normals(const SubdivideRun &run)
{
  EditMesh *em = run.em;
  int verts = 0;
  for (EditMeshVert *eve = static_cast<EditMeshVert *>(em->verts.first); eve; eve = eve->next) {
    eve->tmp.l &= ~VERT_KEPT;
    QVI_v3_zero(eve->no);
    verts += (eve->select & EM_SELECT) ? 1 : 0;
  }
  bool fused = false;
  if (em->selectmode & SCE_SELECT_VERTEX) {
    int edges = 0;
    short largest = 0;
    for (EditMeshEdge *eed = static_cast<EditMeshEdge *>(em->edges.first); eed; eed = eed->next) {
      const bool on = (eed->v1->select & eed->v2->select & EM_SELECT) != 0;
      select_bit_set(eed->select, on);
      edges += on ? 1 : 0;
      largest = std::max(largest, eed->fgon_index);
    }
    em->totvertsel = verts;
    em->totedgesel = edges;
    fused = largest == 0 || (em->selectmode & SCE_SELECT_FACE);
  }
  if (!fused) {
    EM_selectmode_flush(em);
  }
  int faces = 0;
  bool new_face = false;
  for (EditMeshFace *efa = static_cast<EditMeshFace *>(em->faces.first); efa; efa = efa->next) {
    if (fused) {
      const bool on = corners_selected(efa);
      select_bit_set(efa->select, on);
      faces += on ? 1 : 0;
    }
    if ((efa->e1->select & efa->e2->select & efa->e3->select & (efa->e4 ? efa->e4->select : 1)) &
        EM_SELECT) {
      efa->select |= EM_SELECT;
    }
    /* A face of the pass got its normal and centre from its corners where they stay. */
    new_face |= efa == run.first_new_face;
    if (new_face) {
      for (EditMeshVert *eve : {efa->v1, efa->v2, efa->v3, efa->v4}) {
        if (eve) {
          QVI_v3_add(eve->no, eve->no, efa->n);
        }
      }
    }
    else {
      em_face_normal_accumulate(efa);
    }
  }
  if (fused) {
    em->totfacesel = faces;
  }
  for (EditMeshVert *eve = static_cast<EditMeshVert *>(em->verts.first); eve; eve = eve->next) {
    em_vert_normal_finish(eve);
  }
}

} // namespace

int EM_subdivide_edges(Object *obedit, EditMesh *em, int flag, float smooth, float fractal,
                       int options, int cuts, int corner_pattern, int selection_mode)
{
  if (cuts < 1) {
    return 0;
  }
  SubdivideRun run;
  run.em = em;
  run.flag = flag;
  run.smooth = smooth;
  run.fractal = fractal;
  run.options = options;
  run.n = size_t(cuts);
  run.s = run.n + 2;
  run.corner_pattern = corner_pattern;
  run.selection_mode = selection_mode;

  for (EditMeshVert *eve = static_cast<EditMeshVert *>(em->verts.first); eve; eve = eve->next) {
    if (!(options & EDIT_OPT_KNIFE)) {
      eve->mark1 = 0;
    }
    eve->mark2 = 0;
    eve->tmp.l = intptr_t(run.old_count++);
  }
  run.next_index = run.old_count;
  mirror_clip_marks(obedit, em);
  /* Without the options that change the selection first, the edges' marks are set while the
   * cut edges are counted. */
  const bool reselect = (options & (EDIT_OPT_BEAUTY | EDIT_OPT_KNIFE)) != 0;
  if (reselect) {
    for (EditMeshEdge *eed = static_cast<EditMeshEdge *>(em->edges.first); eed; eed = eed->next) {
      eed->mark2 = (eed->select & flag) ? SUBDIV_EDGE_OLD : 0;
      eed->mark1 = 0;
    }
  }
  if (options & EDIT_OPT_BEAUTY) {
    beauty_uncut(obedit, em, options);
  }
  if (options & EDIT_OPT_KNIFE) {
    for (EditMeshEdge *eed = static_cast<EditMeshEdge *>(em->edges.first); eed; eed = eed->next) {
      if (eed->tmp.fl == 0.0f) {
        EM_edge_select_flag_set(eed, 0);
      }
    }
  }
  if (!run_arrays_alloc(run, !reselect)) {
    return 0;
  }
  run.old_last_vert = static_cast<EditMeshVert *>(em->verts.last);
  cut_edges(run);

  /* The faces made by the patterns have no cut sides; only the old faces are looked at. */
  for (EditMeshFace *efa = static_cast<EditMeshFace *>(em->faces.first);
       efa && !run.short_of_memory; efa = efa->next) {
    const FaceCorners f = corners_of(efa);
    if (Pattern pattern = pattern_choose(run, f)) {
      efa->mark1 = 1;
      pattern(run, efa, f);
    }
    if (efa == run.old_last_face) {
      break;
    }
  }
  em_block_alloc_end();
  if (run.short_of_memory) {
    /* Nothing old has changed yet but scratch marks: what the pass made goes again. */
    for (EditMeshFace *efa;
         (efa = static_cast<EditMeshFace *>(em->faces.last)) != run.old_last_face;) {
      QVI_list_unlink(&em->faces, efa);
      EM_face_release(em, efa);
    }
    for (EditMeshEdge *eed;
         (eed = static_cast<EditMeshEdge *>(em->edges.last)) != run.old_last_edge;) {
      EM_edge_detach(em, eed);
      EM_edge_release(em, eed);
    }
    for (EditMeshVert *eve;
         (eve = static_cast<EditMeshVert *>(em->verts.last)) != run.old_last_vert;) {
      QVI_list_unlink(&em->verts, eve);
      EM_vert_release(em, eve);
    }
    for (EditMeshEdge *eed = static_cast<EditMeshEdge *>(em->edges.first); eed; eed = eed->next) {
      eed->tmp.p = nullptr;
    }
    run_arrays_free(run);
    return 0;
  }
  run.first_new_edge = run.old_last_edge ? run.old_last_edge->next
                                         : static_cast<EditMeshEdge *>(em->edges.first);
  run.first_new_face = run.old_last_face ? run.old_last_face->next
                                         : static_cast<EditMeshFace *>(em->faces.first);

  /* Cut edges carry mark1 since they were cut, and every face using one was replaced, so the
   * replaced faces and then the cut edges go, all of them older than the pass. Releasing edges
   * one by one from the edge hash would walk its chains; it is rebuilt once instead. */
  em_edge_hash_drop(em);
  for (EditMeshFace *efa = static_cast<EditMeshFace *>(em->faces.first), *next; efa; efa = next) {
    next = efa == run.old_last_face ? nullptr : efa->next;
    if (efa->mark1) {
      QVI_list_unlink(&em->faces, efa);
      EM_face_release(em, efa);
    }
  }
  for (EditMeshEdge *eed = static_cast<EditMeshEdge *>(em->edges.first), *next; eed; eed = next) {
    next = eed == run.old_last_edge ? nullptr : eed->next;
    if (eed->mark1) {
      EM_edge_detach(em, eed);
      EM_edge_release(em, eed);
    }
  }
  const int bits = selection_bits(selection_mode);
  if (bits) {
    edges_finish(run, bits);
  }
  else {
    em_edge_hash_rebuild_unique(em);
    selection_finish(em, flag, selection_mode);
    for (EditMeshEdge *eed = run.first_new_edge; eed; eed = eed->next) {
      eed->tmp.p = nullptr;
    }
  }
  if (run.any_hidden) {
    em_edge_hide_from_faces(em);
  }
  run_arrays_free(run);
  flush_and_normals(run);
  return 1;
}

/* ---- Operator ---- */

static int subdivide_exec(bContext *C, wmOperator *op)
{
  EditMesh *em = nullptr;
  Object *obedit = mesh_tool_edit_object(C, &em);
  if (!obedit) {
    return OPERATOR_CANCELLED;
  }
  const Scene *scene = CTX_get_scene(C);
  const int cuts = RNA_int_get(op->ptr, "number_cuts");
  const float smooth = 0.292f * RNA_float_get(op->ptr, "smoothness");
  const float fractal = RNA_float_get(op->ptr, "fractal") / 100.0f;
  int options = scene && scene->toolsettings ? scene->toolsettings->editbutflag : 0;
  if (smooth != 0.0f) {
    options |= EDIT_OPT_SMOOTH;
  }
  if (fractal != 0.0f) {
    options |= EDIT_OPT_FRACTAL;
  }
  void *guard = EM_finite_guard_begin(em);
  if (!EM_subdivide_edges(obedit, em, EM_SELECT, smooth, fractal, options, cuts,
                          RNA_enum_get(op->ptr, "corner_cut_pattern"), SUBDIV_SELECT_ORIG)) {
    EM_finite_guard_end(guard, em, op->reports, OPERATOR_CANCELLED);
    QKE_report_list_add_formatted(op->reports, RPT_ERROR,
                                  "Not enough memory to subdivide with %d cuts", cuts);
    return OPERATOR_CANCELLED;
  }
  mesh_tool_changed(C, obedit);
  return EM_finite_guard_end(guard, em, op->reports, OPERATOR_FINISHED);
}

static const EnumPropertyItem corner_cut_pattern_items[] = {
    {SUBDIV_CORNER_PATH, "PATH", 0, "Path", ""},
    {SUBDIV_CORNER_INNER_VERTEX, "INNER_VERTEX", 0, "Inner Vertex", ""},
    {SUBDIV_CORNER_FAN, "FAN", 0, "Fan", ""},
    {0, nullptr, 0, nullptr, nullptr},
};

void MESH_OT_subdivide(wmOperatorType *ot)
{
  ot->ui_name = "Subdivide";
  ot->idname = "MESH_OT_subdivide";
  ot->tip = "Subdivide selected edges";
  ot->on_exec = subdivide_exec;
  ot->on_poll = mesh_tool_poll;
  ot->flag = OPTYPE_REGISTER | OPTYPE_UNDO;
  RNA_def_int_prop(ot->props_struct, "number_cuts", 1, 1, INT_MAX, "Number of Cuts", "", 1, 10);
  RNA_def_float_prop(ot->props_struct, "smoothness", 0.0f, 0.0f, FLT_MAX, "Smoothness",
                     "Smoothness factor.", 0.0f, 1000.0f);
  RNA_def_float_prop(ot->props_struct, "fractal", 0.0f, 0.0f, FLT_MAX, "Fractal",
                     "Fractal randomness factor.", 0.0f, 1000.0f);
  RNA_def_enum(ot->props_struct, "corner_cut_pattern", corner_cut_pattern_items,
               SUBDIV_CORNER_INNER_VERTEX, "Corner Cut Pattern",
               "Topology pattern to use to fill a face after cutting across its corner");
}
