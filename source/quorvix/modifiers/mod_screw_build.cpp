/* The sweep of the screw modifier: rings of rotated copies of the input vertices, joined by
 * edges, with every input edge turned into a strip of quads; optionally with the profile's edges
 * ordered so that every strip faces the same way and with normals from the profile. */
#include "mod_intern.h"

#include "MEM_guardedalloc.h"
#include "QKE_DerivedMesh.h"
#include "QKE_cdderivedmesh.h"
#include "QVI_math_geom.h"
#include "QVI_math_matrix.h"
#include "QVI_math_rotation.h"
#include "QVI_math_transform.h"
#include "QVI_math_vector.h"
#include "modifier_types.h"
#include "object_types.h"

#include <algorithm>
#include <cmath>

/* MEdge.flag bits the sweep writes: drawn and rendered; 0x80 (a seam) is never carried over. */
constexpr short SCREW_EDGE_NEW = 0x22;
constexpr short SCREW_EDGE_CLEAR = 0x80;
// One tolerance serves both the offset and the angle when deciding whether the sweep closes.
constexpr float SCREW_EPSILON = 1.1920929e-05f;
constexpr double SCREW_TWO_PI = 6.283185307179586;

// One entry per input vertex, indexed like the first ring. Without edges only co and no are filled
// in.
struct ScrewVertConnect {
  float dist;  /* squared distance from the axis in the two other axes */
  float co[3]; /* in axis space when an axis object is set */
  float no[3];
  int v[2]; /* neighbours; -1 none, both -2 with more than two edges */
  int e[2]; /* their result edges, -1 none */
  char flag; /* 0 unvisited, 1 counted, 2 oriented */
};

/* Turns result edge e so that with direction 0 its second vertex is cur, with 1 its first. */
static void screw_turn_edge(MEdge *edges, int e, int cur, int dir)
{
  MEdge &me = edges[e];
  const bool second_is_cur = me.v2 == cur;
  // For edge 4-7 with cur 4, direction 0 swaps it to 7-4 and direction 1 leaves it alone.
  if ((dir == 0) != second_is_cur) {
    std::swap(me.v1, me.v2);
  }
}

/* Walks from start through slot onward, marking every vertex reached with mark; returns the
 * vertex the walk stopped at having been marked before (-1: a chain end). Updates the farthest. */
static int screw_walk(ScrewVertConnect *vc, int start, int slot, char mark, int *count,
                      int *farthest)
{
  int cur = start;
  int edge = vc[cur].e[slot];
  int next = vc[cur].v[slot];
  // Stops at -1, a chain end, and also at -2, a junction. The junction itself is still marked and
  // counted when it is first reached.
  while (next >= 0) {
    if (vc[next].flag >= mark) {
      return next;
    }
    vc[next].flag = mark;
    if (count) {
      (*count)++;
      // On equal distance the vertex visited later wins.
      if (vc[next].dist >= vc[*farthest].dist) {
        *farthest = next;
      }
    }
    cur = next;
    // Leaves by the slot that does not hold the edge just used, otherwise the walk would turn
    // straight back.
    const int s = vc[cur].e[0] == edge ? 1 : 0;
    edge = vc[cur].e[s];
    next = vc[cur].v[s];
  }
  return -1;
}

// Gives all edges along one path the same sense: with dir 0 they point back towards start, with
// dir 1 away from it. The start must already have flag 2, which ends the walk round a closed loop.
static void screw_orient_walk(ScrewVertConnect *vc, MEdge *edges, int start, int slot, int dir)
{
  int cur = start;
  int edge = vc[cur].e[slot];
  int next = vc[cur].v[slot];
  while (next >= 0 && edge >= 0) {
    // Turned before the flag test, so that the edge closing a loop, or one reaching a junction
    // already oriented, is ordered too.
    screw_turn_edge(edges, edge, cur, dir);
    if (vc[next].flag == 2) {
      return;
    }
    vc[next].flag = 2;
    cur = next;
    const int s = vc[cur].e[0] == edge ? 1 : 0;
    edge = vc[cur].e[s];
    next = vc[cur].v[s];
  }
}

/* Orders the edges of every chain and computes the profile normals (first ring). */
static void screw_connect(ScrewModifierData *ltmd, ScrewVertConnect *vc, MVert *verts,
                          MEdge *edges, int n, int m, const int other[2], const float axis_vec[3],
                          const float (*axis_mat)[4], float angle)
{
  const int axis = ltmd->axis;
  for (int i = 0; i < n; i++) {
    ScrewVertConnect &c = vc[i];
    QVI_v3_copy(c.co, verts[i].co);
    if (axis_mat) {
      QVI_m4_transform_point(axis_mat, c.co);
    }
    c.v[0] = c.v[1] = -1;
    c.e[0] = c.e[1] = -1;
    c.flag = 0;
    // The root is not needed, as distances are only compared with each other.
    c.dist = c.co[other[0]] * c.co[other[0]] + c.co[other[1]] * c.co[other[1]];
  }
  for (int i = 0; i < m; i++) {
    const int ends[2] = {edges[i].v1, edges[i].v2};
    for (int s = 0; s < 2; s++) {
      ScrewVertConnect &c = vc[ends[s]];
      // Edges 0-1 and 1-2 give vertex 1 the neighbours {0, 2} and the edges {0, 1}, while vertex 0
      // keeps -1 in its second slot. A third edge turns both neighbours into -2, which stops every
      // walk there.
      if (c.v[0] == -1) {
        c.v[0] = ends[1 - s];
        c.e[0] = i;
      } else if (c.v[1] == -1) {
        c.v[1] = ends[1 - s];
        c.e[1] = i;
      } else {
        c.v[0] = c.v[1] = -2;
      }
    }
  }

  // A negative angle reverses the sweep and so the facing of the strips; reversing the edges makes
  // up for it. Flip and negative angle together cancel out.
  const bool invert = ((ltmd->flag & MOD_SCREW_NORMAL_FLIP) != 0) != (angle < 0.0f);
  for (int i = 0; i < n; i++) {
    if (vc[i].flag != 0) {
      continue;
    }
    vc[i].flag = 1;
    int count = 1, farthest = i;
    const int loop_end = screw_walk(vc, i, 1, 1, &count, &farthest);
    // Coming back to i means the first walk has covered the whole loop; otherwise the part behind
    // slot 0 is still to be visited.
    const bool closed = loop_end == i;
    if (!closed) {
      screw_walk(vc, i, 0, 1, &count, &farthest);
    }
    // The walk met no unvisited neighbour, so there is no chain to order from here.
    if (count < 2) {
      continue;
    }
    const ScrewVertConnect &f = vc[farthest];
    int dir = 0;
    if (f.v[0] == -2) {
      /* A junction of more than two edges has no side to judge by. */
      dir = 0;
    } else if (f.v[0] >= 0 && f.v[1] >= 0) {
      // The side is judged at the vertex farthest from the axis by how its neighbours lie along
      // the axis. With heights a = 0, p = 1, b = 2 the direction is 0: the edge through slot 1
      // runs from b to p, and the one through slot 0 then runs from p to a.
      const float a = vc[f.v[0]].co[axis], b = vc[f.v[1]].co[axis], p = f.co[axis];
      if (a < p && p < b) {
        dir = 0;
      } else if (a > p && p > b) {
        dir = 1;
      } else {
        // Both neighbours lie on the same side along the axis, or one is level with the vertex.
        // Unit vectors make the comparison depend on the slope of the edges and not on their
        // length.
        float t1[3], t2[3];
        QVI_v3_sub(t1, vc[f.v[0]].co, f.co);
        QVI_v3_sub(t2, vc[f.v[1]].co, f.co);
        QVI_v3_normalize(t1);
        QVI_v3_normalize(t2);
        dir = t1[axis] <= t2[axis] ? 0 : 1;
      }
    } else if (f.v[0] >= 0) {
      dir = f.co[axis] <= vc[f.v[0]].co[axis] ? 0 : 1;
    }
    if (invert) {
      dir = 1 - dir;
    }
    // Set before the walks, so that a loop ends when it gets back here.
    vc[farthest].flag = 2;
    if (!closed) {
      screw_orient_walk(vc, edges, farthest, 1, dir);
    }
    // The two walks leave in opposite directions, so the second needs the opposite dir for the
    // chain to run one way throughout. A loop is ordered by this second walk alone.
    if (f.v[0] >= 0 && f.v[1] >= 0) {
      dir = 1 - dir;
    }
    screw_orient_walk(vc, edges, farthest, 0, dir);
  }

  for (int i = 0; i < n; i++) {
    ScrewVertConnect &c = vc[i];
    float tangent[3] = {0.0f, 0.0f, 0.0f};
    float normal[3];
    if (c.v[0] >= 0 && c.v[1] >= 0) {
      float t1[3], t2[3];
      QVI_v3_sub(t1, verts[c.v[0]].co, verts[i].co);
      QVI_v3_sub(t2, verts[c.v[1]].co, verts[i].co);
      QVI_v3_normalize(t1);
      QVI_v3_normalize(t2);
      // t1 points to the first neighbour and t2 to the second. If the first edge leaves this
      // vertex, the chain runs from the second neighbour to the first, hence t1 - t2; otherwise
      // the reverse. This relies on the edges having been ordered above.
      if (edges[c.e[0]].v1 == i) {
        QVI_v3_sub(tangent, t1, t2);
      } else {
        QVI_v3_sub(tangent, t2, t1);
      }
    } else if (c.v[0] >= 0) {
      QVI_v3_sub(tangent, verts[edges[c.e[0]].v2].co, verts[edges[c.e[0]].v1].co);
    }
    if (c.v[0] >= 0) {
      float around[3];
      // Without an axis object, a vertex at (1, 0, 0) swept about Z has around = (0, 1, 0). A
      // tangent of (0, 0, -1) then gives the normal (1, 0, 0), away from the axis.
      QVI_v3_cross(around, axis_vec, c.co);
      QVI_v3_cross(normal, tangent, around);
    } else {
      // Loose vertices and junctions have no single tangent, so their position serves as the
      // direction.
      QVI_v3_copy(normal, c.co);
    }
    // On a chain the negative angle has already reversed the edge order and with it the tangent;
    // negating brings the normal back to the side a positive sweep gives.
    if (angle < 0.0f) {
      QVI_v3_negate(normal, normal);
    }
    QVI_v3_normalize(normal);
    QVI_v3_copy(c.no, normal);
    for (int a = 0; a < 3; a++) {
      verts[i].no[a] = short(normal[a] * 32767.0f);
    }
  }
}

static void screw_face(MFace *mf, int a, int b, int c, int d)
{
  // A 0 in the fourth corner would read as a triangle. Turning the quad by two corners moves it
  // forward and keeps the winding: (30, 31, 1, 0) becomes (1, 0, 30, 31).
  if (c == 0 || d == 0) {
    *mf = {c, d, a, b, 0, 0, ME_FACE_SMOOTH};
  } else {
    *mf = {a, b, c, d, 0, 0, ME_FACE_SMOOTH};
  }
}

DerivedMesh *QKE_screw_build(ScrewModifierData *ltmd, Object *ob, DerivedMesh *dm,
                             int use_render_params)
{
  ModifierData *md = &ltmd->modifier;
  const int n = dm->vertCount(dm);
  const int m = dm->edgeCount(dm);
  // With no vertices there is nothing to sweep. The input is returned only if even the empty
  // result cannot be made.
  if (n == 0) {
    DerivedMesh *empty = mod_result_new(md, dm, 0, 0, 0);
    return empty ? empty : dm;
  }
  // Clamped because it indexes the table below and axis_vec.
  const int axis = std::clamp(int(ltmd->axis), 0, 2);
  static const int others[3][2] = {{1, 2}, {0, 2}, {0, 1}};
  const int *other = others[axis];
  // Held in 64 bits, so that the products with iter and the element counts can be range checked in
  // mod_result_new before they are narrowed.
  int64_t steps = use_render_params ? ltmd->render_steps : ltmd->steps;
  float axis_vec[3] = {0.0f, 0.0f, 0.0f};
  axis_vec[axis] = 1.0f;
  float offset = ltmd->screw_ofs;
  float angle = ltmd->angle;

  float axis_mat[4][4];
  float pivot[3] = {0.0f, 0.0f, 0.0f};
  const bool use_axis_ob = ltmd->ob_axis != nullptr;
  if (use_axis_ob) {
    float inv_world[4][4];
    if (ob) {
      QVI_m4_invert(inv_world, ob->obmat);
    } else {
      QVI_m4_identity(inv_world);
    }
    QVI_m4_mul(axis_mat, ltmd->ob_axis->obmat, inv_world);
    QVI_m4_transform_direction(axis_mat, axis_vec);
    QVI_v3_normalize(axis_vec);
    QVI_v3_copy(pivot, axis_mat[3]);
    // Here the offset comes from the axis object's position and replaces screw_ofs. A pivot
    // exactly at the origin gives 0 without the line computation.
    if (ltmd->flag & MOD_SCREW_OBJECT_OFFSET) {
      if (pivot[0] == 0.0f && pivot[1] == 0.0f && pivot[2] == 0.0f) {
        offset = 0.0f;
      } else {
        const float origin[3] = {0.0f, 0.0f, 0.0f};
        float closest[3];
        offset = QVI_v3_line_closest_point(closest, pivot, origin, axis_vec);
      }
    }
  }

  // Iterations repeat the whole sweep: 16 steps, an offset of 1 and one full turn with iter 3
  // become 48 steps, an offset of 3 and three turns.
  steps *= ltmd->iter;
  offset *= float(ltmd->iter);
  angle *= float(ltmd->iter);

  // Tested on the multiplied values, so half a turn with iter 2 closes while a full turn with iter
  // 2 does not. The sign of the angle does not matter.
  const bool closed = std::fabs(offset) <= SCREW_EPSILON &&
                      std::fabs(std::fabs(double(angle)) - SCREW_TWO_PI) <= SCREW_EPSILON;
  int64_t rings;
  int64_t total_verts, total_edges, total_faces;
  if (closed) {
    // A further ring would fall on the first, so there are as many rings as steps. Two vertices
    // and one edge in 16 steps give 32 vertices, 48 edges and 16 faces.
    offset = 0.0f;
    rings = std::max<int64_t>(2, steps);
    total_verts = n * rings;
    total_edges = (int64_t(m) + n) * rings;
    total_faces = m * rings;
  } else {
    // The end ring is separate here: the same profile in 16 steps has 17 rings, so 34 vertices, 49
    // edges and 16 faces. These totals must match what the loops below write.
    rings = std::max<int64_t>(2, steps + 1);
    total_verts = n * rings;
    total_edges = (rings - 1) * n + m * rings;
    total_faces = (rings - 1) * m;
  }
  DerivedMesh *result = mod_result_new(md, dm, total_verts, total_edges, total_faces);
  if (!result) {
    return dm;
  }
  // Fits an int: n is at least 1, so rings is no larger than the vertex total that mod_result_new
  // accepted.
  const int R = int(rings);
  MVert *verts = CDDM_vert_array(result);
  MEdge *edges = CDDM_edge_array(result);
  MFace *faces = CDDM_face_array(result);

  for (int i = 0; i < m; i++) {
    MEdge in;
    dm->copyEdge(dm, i, &in);
    edges[i].v1 = in.v1;
    edges[i].v2 = in.v2;
    edges[i].crease = in.crease;
    edges[i].flag = short(in.flag & ~SCREW_EDGE_CLEAR);
  }

  const bool calc = (ltmd->flag & MOD_SCREW_NORMAL_CALC) != 0;
  const bool flip_order = !calc && (ltmd->flag & MOD_SCREW_NORMAL_FLIP);
  for (int i = 0; i < n; i++) {
    const int target = flip_order ? n - 1 - i : i;
    DM_vert_data_copy(dm, result, i, target, 1);
    MVert in;
    dm->copyVert(dm, i, &in);
    verts = CDDM_vert_array(result);
    verts[target] = in;
  }

  ScrewVertConnect *vc = nullptr;
  if (calc) {
    vc = static_cast<ScrewVertConnect *>(
        MEM_alloc_block(sizeof(ScrewVertConnect) * size_t(n), "ScrewVertConnect"));
    if (!vc) {
      // The result is not handed out yet, so it has to be released here before the input is
      // returned.
      result->release(result);
      QKE_modifier_set_error(md, "Out of memory for the result, input kept");
      return dm;
    }
    // No edges means no tangents; the normalized position becomes the normal.
    if (m == 0) {
      for (int i = 0; i < n; i++) {
        QVI_v3_copy(vc[i].co, verts[i].co);
        QVI_v3_normalize_to(vc[i].no, verts[i].co);
        for (int a = 0; a < 3; a++) {
          verts[i].no[a] = short(vc[i].no[a] * 32767.0f);
        }
      }
    } else {
      // axis_mat is only filled in when there is an axis object, so null is passed otherwise.
      screw_connect(ltmd, vc, verts, edges, n, m, other, axis_vec,
                    use_axis_ob ? axis_mat : nullptr, angle);
    }
  }

  // Next free edge. The first m are the profile; the edges between rings follow, then the profile
  // copies of the later rings.
  int ne = m;
  for (int k = 1; k < R; k++) {
    // A closed sweep stops one step short of the full angle, where ring 0 already lies: with 4
    // rings the last is at 270 degrees. An open one divides by R - 1 so that its last ring reaches
    // the angle exactly.
    const float step_angle = closed ? angle * float(k) / float(R) : angle * float(k) / float(R - 1);
    float mat[4][4];
    QVI_m4_identity(mat);
    if (use_axis_ob) {
      float rot[3][3];
      QVI_axis_angle_to_m3(rot, axis_vec, step_angle);
      QVI_m4_from_m3(mat, rot);
    } else {
      QVI_m4_rotate_axis(mat, char('X' + axis), step_angle);
    }
    // R is at least 2, so the division is defined; a closed sweep has offset 0 and does not move
    // along the axis.
    QVI_v3_scale(mat[3], axis_vec, offset * float(k) / float(R - 1));
    for (int j = 0; j < n; j++) {
      const int dst = k * n + j;
      DM_vert_data_copy(result, result, j, dst, 1);
      verts[dst] = verts[j];
      float co[3];
      QVI_v3_copy(co, verts[j].co);
      // The rotation is about the origin, so positions are shifted to the pivot and back around
      // it.
      if (use_axis_ob) {
        QVI_v3_sub(co, co, pivot);
        QVI_m4_transform_point(mat, co);
        QVI_v3_add(co, co, pivot);
      } else {
        QVI_m4_transform_point(mat, co);
      }
      QVI_v3_copy(verts[dst].co, co);
      // Rotates the float normal kept in vc, which avoids building on the rounded short values.
      if (vc) {
        float no[3];
        QVI_v3_copy(no, vc[j].no);
        QVI_m4_transform_direction(mat, no);
        for (int a = 0; a < 3; a++) {
          verts[dst].no[a] = short(no[a] * 32767.0f);
        }
      }
      edges[ne++] = {dst, (k - 1) * n + j, 0, 0, SCREW_EDGE_NEW};
    }
  }
  if (closed) {
    for (int j = 0; j < n; j++) {
      edges[ne++] = {j, (R - 1) * n + j, 0, 0, SCREW_EDGE_NEW};
    }
  }

  int nf = 0;
  for (int i = 0; i < m; i++) {
    // Read after screw_connect has ordered the edge, since v1 and v2 decide the winding of the
    // whole strip.
    const MEdge base = edges[i];
    const int i1 = base.v1, i2 = base.v2;
    for (int k = 0; k < R - 1; k++) {
      // With 3 vertices per ring, edge 0-1 at k = 1 gives the corners 3, 4, 7, 6.
      screw_face(&faces[nf], i1 + k * n, i2 + k * n, i2 + (k + 1) * n, i1 + (k + 1) * n);
      // The faces are generated and have no source face, which -1 records where the layer exists.
      if (int *orig = static_cast<int *>(DM_face_element(result, nf, CDOrigIndex))) {
        *orig = -1;
      }
      nf++;
      // Ring 0 already has its profile edge among the first m; the last ring's copy is added after
      // the loop.
      if (k >= 1) {
        edges[ne++] = {i1 + k * n, i2 + k * n, base.crease, 0, base.flag};
      }
    }
    if (closed) {
      // Joins the last ring to ring 0, where a corner can be vertex 0; screw_face handles that.
      screw_face(&faces[nf], i1 + (R - 1) * n, i2 + (R - 1) * n, i2, i1);
      if (int *orig = static_cast<int *>(DM_face_element(result, nf, CDOrigIndex))) {
        *orig = -1;
      }
      nf++;
    }
    edges[ne++] = {i1 + (R - 1) * n, i2 + (R - 1) * n, base.crease, 0,
                   short(base.flag & ~SCREW_EDGE_CLEAR)};
  }
  mod_free(vc);
  // With calc on, the normals were written during the sweep and recomputing would discard them.
  if (!calc) {
    CDDM_calc_normals(result);
  }
  return result;
}
