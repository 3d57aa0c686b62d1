/* Catmull-Clark subdivision with sharp and semi-sharp creases, boundaries and seam vertices,
 * level by level into the shared storage of the element records, and the normal pass.
 *
 * The pass after a sync: collect the affected vertices with their edges and faces; level 1 from
 * the control mesh (face centres, edge midpoints, vertex points, grid borders); then each level
 * from the one below (face points, edge midpoints, vertex points, edge interior points, face
 * shifts of the even positions in place, edge ends, grid borders); then normals. */
#include "CCGSubSurf.h"
#include "ccg_intern.h"

#include "MEM_guardedalloc.h"

// Recomputes the neighbourhood of the vertices marked as affected, with ccg_subdivide_affected
// driving the other routines. Vertices and edges keep a separate copy of their points for each
// level, but a face has one set of grids at the finest spacing, where the points of level c sit on
// the even positions of level c + 1. Much of the step order follows from that: whatever needs old
// grid points has to read them before the face shifts and the border copies overwrite them. The
// vectors ss->q and ss->r are scratch shared by the routines, so their contents do not survive a
// call to ccg_vert_point. Element flags serve both as visited marks and as input to the normal
// pass, and are cleared at the end.
static float ccg_sharpness(const CCGSubsurfEdge *e, int lvl)
{
  if (lvl == 0) {
    return e->crease;
  }
  // Each level uses up one unit of crease: 2.5 gives 2.5, 1.5, 0.5 and then 0 at levels 0 to 3.
  if (e->crease == 0.0f || e->crease - float(lvl) < 0.0f) {
    return 0.0f;
  }
  return e->crease - float(lvl);
}

// An edge without faces counts as boundary too, not just one with a single face.
static bool ccg_edge_is_boundary(const CCGSubsurfEdge *e) { return e->numFaces < 2; }

static CCGSubsurfVertex *ccg_edge_other_vert(CCGSubsurfEdge *e, CCGSubsurfVertex *v)
{
  return e->v0 == v ? e->v1 : e->v0;
}

// The callers use the result as a grid number without testing for -1, so v must be a corner of f.
// A vertex that occurs twice yields its first corner.
static int ccg_face_vert_index(CCGSubsurfFace *f, CCGSubsurfVertex *v)
{
  for (int S = 0; S < f->numVerts; S++) {
    if (ccg_face_verts(f)[S] == v) {
      return S;
    }
  }
  return -1;
}

static int ccg_face_edge_index(CCGSubsurfFace *f, CCGSubsurfEdge *e)
{
  for (int S = 0; S < f->numVerts; S++) {
    if (ccg_face_edges(f)[S] == e) {
      return S;
    }
  }
  return -1;
}

// Maps edge coordinates to the finest grids: x counts level-lvl steps from e->v0 along the edge, y
// counts steps from the edge into the face. The edge must belong to f, since the index found for
// it is used unchecked.
float *ccg_face_grid_point_at_edge(const CCGSubsurf *ss, CCGSubsurfFace *f, CCGSubsurfEdge *e,
                                   int lvl, int x, int y)
{
  const int L = ss->subdivLevels;
  const int n = f->numVerts;
  const int S = ccg_face_edge_index(f, e);
  const int sp = 1 << (L - lvl);
  const int h = ccg_grid_size(L) - 1;
  // d is the distance in finest steps from corner S, whichever way the edge record points. With h
  // = 2 and sp = 1, x = 1 gives d = 1 if the corner is v0 and 3 otherwise.
  const int d = ccg_face_verts(f)[S] == e->v0 ? x * sp : 2 * h - x * sp;
  const int w = h - y * sp;
  if (w < 0) {
    return ccg_face_grid_co(ss, f, L, (S + n - 1) % n, h - d, -w);
  }
  // The far half of the edge belongs to the next corner's grid, where it is the side y = h. With h
  // = 2, d = 3 and w = 2 this is point (1, 2) of corner S + 1. The midpoint d = h stays with
  // corner S, which the normal pass has to allow for.
  if (d > h) {
    return ccg_face_grid_co(ss, f, L, (S + 1) % n, d - h, w);
  }
  return ccg_face_grid_co(ss, f, L, S, w, h - d);
}

// The normal of the cell at (x, y) is the cross product of its diagonals, so the cell need not be
// planar. It points to the side from which the face corners run counter-clockwise. x and y may go
// up to one less than the last grid index, because the cell reads x + 1 and y + 1.
void ccg_face_grid_normal(const CCGSubsurf *ss, CCGSubsurfFace *f, int lvl, int S, int x, int y,
                          float r_no[3])
{
  const float *a = ccg_face_grid_co(ss, f, lvl, S, x, y);
  const float *b = ccg_face_grid_co(ss, f, lvl, S, x + 1, y);
  const float *c = ccg_face_grid_co(ss, f, lvl, S, x + 1, y + 1);
  const float *d = ccg_face_grid_co(ss, f, lvl, S, x, y + 1);
  const float a_cX = c[0] - a[0], a_cY = c[1] - a[1], a_cZ = c[2] - a[2];
  const float b_dX = d[0] - b[0], b_dY = d[1] - b[1], b_dZ = d[2] - b[2];
  r_no[0] = b_dY * a_cZ - b_dZ * a_cY;
  r_no[1] = b_dZ * a_cX - b_dX * a_cZ;
  r_no[2] = b_dX * a_cY - b_dY * a_cX;
  ccg_normalize(r_no);
}

/* The vertex rule from level c to c + 1. */
static void ccg_vert_point(CCGSubsurf *ss, CCGSubsurfVertex *v, int c)
{
  float *q = (float *)ss->q;
  float *r = (float *)ss->r;
  const float *co = ccg_vert_co(ss, v, c);
  float *nCo = ccg_vert_co(ss, v, c + 1);
  // This pass fills edge points from level 1 up, so at level 0 the neighbour is the vertex at the
  // other end; later it is the first point in from v.
  auto neighbour = [&](CCGSubsurfEdge *e) -> const float * {
    return c == 0 ? ccg_vert_co(ss, ccg_edge_other_vert(e, v), 0)
                  : ccg_edge_co_vert(ss, e, v, c, 1);
  };

  int sharpCount = 0, seamEdges = 0;
  float sharpSum = 0.0f;
  bool allSharp = true;
  for (int j = 0; j < v->numEdges; j++) {
    CCGSubsurfEdge *e = v->edges[j];
    const float s = ccg_sharpness(e, c);
    if ((v->flags & CCG_VERTEX_SEAM) && ccg_edge_is_boundary(e)) {
      seamEdges++;
    }
    if (s != 0.0f) {
      sharpCount++;
      sharpSum += s;
    }
    else {
      allSharp = false;
    }
  }
  float avgSharpness = 0.0f;
  if (sharpCount) {
    // The mean sharpness becomes a blend weight, hence the cap at 1: creases 0.5 and 2.0 average
    // 1.25 and count as 1, while 0.25 and 0.5 give 0.375.
    avgSharpness = sharpSum / float(sharpCount);
    if (avgSharpness > 1.0f) {
      avgSharpness = 1.0f;
    }
  }
  const bool seam = (v->flags & CCG_VERTEX_SEAM) && seamEdges >= 2;

  bool boundary = false;
  for (int j = 0; j < v->numEdges; j++) {
    boundary |= ccg_edge_is_boundary(v->edges[j]);
  }
  // Without edges there is nothing to average, and the smooth rule would divide by zero.
  if (v->numEdges == 0) {
    ccg_copy(nCo, co);
  }
  else if (boundary) {
    // A boundary vertex follows its boundary edges alone, so the outline does not depend on the
    // interior. With two such edges the weights are 3/4 for the vertex and 1/8 for each neighbour.
    int numBoundary = 0;
    ccg_zero(r);
    for (int j = 0; j < v->numEdges; j++) {
      CCGSubsurfEdge *e = v->edges[j];
      if (ccg_edge_is_boundary(e)) {
        numBoundary++;
        ccg_add(r, neighbour(e));
      }
    }
    for (int i = 0; i < 3; i++) {
      nCo[i] = co[i] * 0.75f + r[i] * (0.25f / float(numBoundary));
    }
  }
  else {
    // Index of the new face point diagonally next to the vertex: at c = 2 the level-3 grid ends at
    // 4, so it is (3, 3). These points must already have been computed for level c + 1.
    const int cornerIdx = (1 << c) - 1;
    ccg_zero(q);
    for (int j = 0; j < v->numFaces; j++) {
      CCGSubsurfFace *f = v->faces[j];
      ccg_add(q, c == 0 ? ccg_face_center(f)
                        : ccg_face_grid_co(ss, f, c + 1, ccg_face_vert_index(f, v), cornerIdx,
                                           cornerIdx));
    }
    ccg_mul(q, 1.0f / float(v->numFaces));
    ccg_zero(r);
    for (int j = 0; j < v->numEdges; j++) {
      ccg_add(r, neighbour(v->edges[j]));
    }
    ccg_mul(r, 1.0f / float(v->numEdges));
    for (int i = 0; i < 3; i++) {
      // For valence 4 the old position weighs 1/2, the mean face point q and the mean neighbour r
      // 1/4 each.
      nCo[i] = (co[i] * float(v->numEdges - 2) + q[i] + r[i]) / float(v->numEdges);
    }
  }

  // A single sharp edge leaves the smooth result in place; it takes two to form a crease through
  // the vertex.
  const bool sharpCase = sharpCount > 1 && (c == 0 || v->numFaces > 0);
  if (seam || sharpCase) {
    ccg_zero(q);
    if (seam) {
      // With full weight and allSharp set, the steps below pull q onto co, then r onto co, and
      // finally nCo onto co, so a seam vertex stays where it is.
      avgSharpness = 1.0f;
      sharpCount = seamEdges;
      allSharp = true;
      for (int j = 0; j < v->numEdges; j++) {
        CCGSubsurfEdge *e = v->edges[j];
        if (ccg_edge_is_boundary(e)) {
          ccg_add(q, neighbour(e));
        }
      }
    }
    else {
      for (int j = 0; j < v->numEdges; j++) {
        CCGSubsurfEdge *e = v->edges[j];
        if (ccg_sharpness(e, c) != 0.0f) {
          ccg_add(q, neighbour(e));
        }
      }
    }
    ccg_mul(q, 1.0f / float(sharpCount));
    // Exactly two sharp edges among smooth ones form a crease, which keeps q as the mean of the
    // two neighbours. Any other case is a corner, so q is drawn towards the vertex: at weight 1 it
    // does not move.
    if (sharpCount != 2 || allSharp) {
      ccg_lerp_to(q, co, avgSharpness);
    }
    for (int i = 0; i < 3; i++) {
      r[i] = co[i] * 0.75f + q[i] * 0.25f;
    }
    // The blend starts from the smooth or boundary point already in nCo, so fractional sharpness
    // lands between the two rules.
    ccg_lerp_to(nCo, r, avgSharpness);
  }
}

/* Copies of the shared points into the grids of face f at level lvl (g points per side). */
static void ccg_face_borders(CCGSubsurf *ss, CCGSubsurfFace *f, int lvl)
{
  // Grid sides duplicate points owned by the centre, the interior edges, the outer edges and the
  // vertex. The copies let later averages read a whole cell from one grid, so this has to run once
  // the owners have their values for lvl.
  const int n = f->numVerts;
  const int k = ccg_grid_size(lvl) - 1;
  float *ctr = ccg_face_center(f);
  for (int S = 0; S < n; S++) {
    CCGSubsurfEdge *e = ccg_face_edges(f)[S];
    CCGSubsurfEdge *prevE = ccg_face_edges(f)[(S + n - 1) % n];
    CCGSubsurfVertex *v = ccg_face_verts(f)[S];
    ccg_copy(ccg_face_grid_co(ss, f, lvl, S, 0, 0), ctr);
    ccg_copy(ccg_face_ie_co(ss, f, lvl, S, 0), ctr);
    ccg_copy(ccg_face_grid_co(ss, f, lvl, S, k, k), ccg_vert_co(ss, v, lvl));
    // An edge has 2k + 1 points at this level, which makes index k its midpoint.
    ccg_copy(ccg_face_ie_co(ss, f, lvl, S, k), ccg_edge_co(ss, e, lvl, k));
    for (int x = 1; x < k; x++) {
      const float *co = ccg_face_ie_co(ss, f, lvl, S, x);
      // An interior edge is held three times: in its own array, as row y = 0 of grid S and as
      // column x = 0 of the next corner's grid.
      ccg_copy(ccg_face_grid_co(ss, f, lvl, S, x, 0), co);
      ccg_copy(ccg_face_grid_co(ss, f, lvl, (S + 1) % n, 0, x), co);
    }
    for (int x = 0; x < k; x++) {
      // Counted from the vertex, x = 0 is the edge midpoint and x = k - 1 the point next to the
      // vertex; the corner itself was written above.
      const int i = k - x;
      ccg_copy(ccg_face_grid_co(ss, f, lvl, S, k, x), ccg_edge_co_vert(ss, e, v, lvl, i));
      ccg_copy(ccg_face_grid_co(ss, f, lvl, S, x, k), ccg_edge_co_vert(ss, prevE, v, lvl, i));
    }
  }
}

// Expects level curLvl to be complete, including edge ends and grid borders, with 1 <= curLvl <
// subdivLevels. New points go to odd grid positions first, while the even ones still hold the old
// level for the edge and vertex rules to read.
void ccg_calc_subdiv_level(CCGSubsurf *ss, CCGSubsurfVertex **verts, CCGSubsurfEdge **edges,
                           CCGSubsurfFace **faces, int numVerts, int numEdges, int numFaces,
                           int curLvl)
{
  const int c = curLvl, nl = curLvl + 1;
  const int g = ccg_grid_size(c);
  const int m = ccg_edge_size(c);
  float *q = (float *)ss->q;
  float *r = (float *)ss->r;

  /* Face points, then the new points on interior edges and inside the grids. */
  for (int p = 0; p < numFaces; p++) {
    CCGSubsurfFace *f = faces[p];
    const int n = f->numVerts;
    for (int S = 0; S < n; S++) {
      for (int y = 0; y < g - 1; y++) {
        for (int x = 0; x < g - 1; x++) {
          // The point of each old cell is the mean of its four corners: cell (0, 0) writes (1, 1)
          // of the finer grid.
          ccg_avg4(ccg_face_grid_co(ss, f, nl, S, 2 * x + 1, 2 * y + 1),
                   ccg_face_grid_co(ss, f, c, S, x, y), ccg_face_grid_co(ss, f, c, S, x + 1, y),
                   ccg_face_grid_co(ss, f, c, S, x + 1, y + 1),
                   ccg_face_grid_co(ss, f, c, S, x, y + 1));
        }
      }
    }
    for (int S = 0; S < n; S++) {
      const int S1 = (S + 1) % n;
      for (int x = 0; x < g - 1; x++) {
        // Averages the two ends of the old segment and the new face points on both sides, one of
        // which lies in the next corner's grid. That is why the face points of all corners are
        // finished in a loop of their own.
        ccg_avg4(ccg_face_ie_co(ss, f, nl, S, 2 * x + 1), ccg_face_ie_co(ss, f, c, S, x),
                 ccg_face_ie_co(ss, f, c, S, x + 1),
                 ccg_face_grid_co(ss, f, nl, S1, 1, 2 * x + 1),
                 ccg_face_grid_co(ss, f, nl, S, 2 * x + 1, 1));
      }
      // The lines at 0 and g - 1 are left out because ccg_face_borders fills them from their
      // owners. At level 1, where g is 2, both inner loops are empty.
      for (int x = 1; x < g - 1; x++) {
        for (int y = 0; y < g - 1; y++) {
          ccg_avg4(ccg_face_grid_co(ss, f, nl, S, 2 * x, 2 * y + 1),
                   ccg_face_grid_co(ss, f, c, S, x, y), ccg_face_grid_co(ss, f, c, S, x, y + 1),
                   ccg_face_grid_co(ss, f, nl, S, 2 * x - 1, 2 * y + 1),
                   ccg_face_grid_co(ss, f, nl, S, 2 * x + 1, 2 * y + 1));
        }
      }
      for (int y = 1; y < g - 1; y++) {
        for (int x = 0; x < g - 1; x++) {
          ccg_avg4(ccg_face_grid_co(ss, f, nl, S, 2 * x + 1, 2 * y),
                   ccg_face_grid_co(ss, f, c, S, x, y), ccg_face_grid_co(ss, f, c, S, x + 1, y),
                   ccg_face_grid_co(ss, f, nl, S, 2 * x + 1, 2 * y - 1),
                   ccg_face_grid_co(ss, f, nl, S, 2 * x + 1, 2 * y + 1));
        }
      }
    }
  }

  /* Edge midpoints. */
  for (int p = 0; p < numEdges; p++) {
    CCGSubsurfEdge *e = edges[p];
    const float s = ccg_sharpness(e, c);
    for (int x = 0; x < m - 1; x++) {
      const float *a = ccg_edge_co(ss, e, c, x);
      const float *b = ccg_edge_co(ss, e, c, x + 1);
      float *co = ccg_edge_co(ss, e, nl, 2 * x + 1);
      // Above 1 the edge is fully sharp and takes the plain midpoint. At exactly 1 the blend below
      // arrives at the same point.
      if (ccg_edge_is_boundary(e) || s > 1.0f) {
        for (int i = 0; i < 3; i++) {
          co[i] = (a[i] + b[i]) * 0.5f;
        }
      }
      else {
        for (int i = 0; i < 3; i++) {
          q[i] = a[i] + b[i];
          r[i] = (a[i] + b[i]) * 0.5f;
        }
        for (int j = 0; j < e->numFaces; j++) {
          // One step in from the edge at an odd x is the new face point beside this segment, one
          // for each adjoining face.
          ccg_add(q, ccg_face_grid_point_at_edge(ss, e->faces[j], e, nl, 2 * x + 1, 1));
        }
        ccg_mul(q, 1.0f / float(2 + e->numFaces));
        ccg_copy(co, q);
        // A sharpness of 0.25 moves the smooth point a quarter of the way to the plain midpoint.
        ccg_lerp_to(co, r, s);
      }
    }
  }

  for (int p = 0; p < numVerts; p++) {
    ccg_vert_point(ss, verts[p], c);
  }

  /* Edge interior points: the old points moved. */
  for (int p = 0; p < numEdges; p++) {
    CCGSubsurfEdge *e = edges[p];
    const float s = ccg_sharpness(e, c);
    const bool sharp = s != 0.0f;
    const float sw = sharp ? (s > 1.0f ? 1.0f : s) : 0.0f;
    const int nf = e->numFaces;
    for (int x = 1; x < m - 1; x++) {
      // The edge record stores its levels apart, so writing nCo leaves co, prev and next at their
      // old values for the following x.
      const float *co = ccg_edge_co(ss, e, c, x);
      const float *prev = ccg_edge_co(ss, e, c, x - 1);
      const float *next = ccg_edge_co(ss, e, c, x + 1);
      float *nCo = ccg_edge_co(ss, e, nl, 2 * x);
      // The boundary curve rule: 3/4 of the old point and 1/8 of each neighbour along the edge.
      if (nf == 0 || (ccg_edge_is_boundary(e) && !sharp)) {
        for (int i = 0; i < 3; i++) {
          nCo[i] = co[i] * 0.75f + (prev[i] + next[i]) * 0.5f * 0.25f;
        }
        continue;
      }
      ccg_zero(q);
      for (int i = 0; i < 3; i++) {
        r[i] = prev[i] + next[i];
      }
      for (int j = 0; j < nf; j++) {
        CCGSubsurfFace *f = e->faces[j];
        ccg_add(q, ccg_face_grid_point_at_edge(ss, f, e, nl, 2 * x - 1, 1));
        ccg_add(q, ccg_face_grid_point_at_edge(ss, f, e, nl, 2 * x + 1, 1));
        // The neighbour inside the face is taken at level c, so it must be read before the face
        // shifts move that position.
        ccg_add(r, ccg_face_grid_point_at_edge(ss, f, e, c, x, 1));
      }
      ccg_mul(q, 1.0f / float(2 * nf));
      ccg_mul(r, 1.0f / float(2 + nf));
      float pt[3];
      for (int i = 0; i < 3; i++) {
        // With two faces the weights are 1/2 for the old point and 1/4 each for q and r, the same
        // as for a vertex of valence 4.
        pt[i] = (co[i] * float(nf) + q[i] + r[i]) / float(2 + nf);
      }
      if (sharp) {
        float t[3];
        for (int i = 0; i < 3; i++) {
          // A sharp edge ignores its faces: six parts of the old point and one of each neighbour.
          // For partial sharpness the result is mixed with the smooth one.
          t[i] = (co[i] * 6.0f + prev[i] + next[i]) * 0.125f;
        }
        ccg_lerp_to(pt, t, sw);
      }
      ccg_copy(nCo, pt);
    }
  }

  /* Face shifts: the even positions are the level-c points, moved in place. */
  if (numFaces) {
    float fq[3], fr[3];
    for (int p = 0; p < numFaces; p++) {
      CCGSubsurfFace *f = faces[p];
      const int n = f->numVerts;
      ccg_zero(fq);
      ccg_zero(fr);
      for (int S = 0; S < n; S++) {
        ccg_add(fq, ccg_face_grid_co(ss, f, nl, S, 1, 1));
        // The centre needs the old neighbours on the interior edges, so it goes before the loops
        // below, which overwrite those same positions.
        ccg_add(fr, ccg_face_ie_co(ss, f, c, S, 1));
      }
      ccg_mul(fq, 1.0f / float(n));
      ccg_mul(fr, 1.0f / float(n));
      float *ctr = ccg_face_center(f);
      for (int i = 0; i < 3; i++) {
        // The centre acts as a vertex of valence n. For a triangle the old centre, fq and fr weigh
        // 1/3 each; for a quad 1/2, 1/4 and 1/4.
        ctr[i] = (ctr[i] * float(n - 2) + fq[i] + fr[i]) / float(n);
      }
      for (int S = 0; S < n; S++) {
        const int S1 = (S + 1) % n;
        for (int x = 1; x < g - 1; x++) {
          for (int y = 1; y < g - 1; y++) {
            const int fx = 2 * x, fy = 2 * y;
            float *co = ccg_face_grid_co(ss, f, nl, S, fx, fy);
            ccg_avg4(fq, ccg_face_grid_co(ss, f, nl, S, fx - 1, fy - 1),
                     ccg_face_grid_co(ss, f, nl, S, fx + 1, fy - 1),
                     ccg_face_grid_co(ss, f, nl, S, fx + 1, fy + 1),
                     ccg_face_grid_co(ss, f, nl, S, fx - 1, fy + 1));
            ccg_avg4(fr, ccg_face_grid_co(ss, f, nl, S, fx - 1, fy),
                     ccg_face_grid_co(ss, f, nl, S, fx + 1, fy),
                     ccg_face_grid_co(ss, f, nl, S, fx, fy - 1),
                     ccg_face_grid_co(ss, f, nl, S, fx, fy + 1));
            for (int i = 0; i < 3; i++) {
              // Equals 1/2 old point + 1/4 mean face point + 1/4 mean old neighbour, because fr,
              // the mean of the new edge points, already contains co / 4 + fq / 2 + neighbours /
              // 4. An old point of 4, face points of 2 and neighbours at 0 give fr = 2 and (4 - 2)
              // / 4 + 2 = 2.5. Apart from co itself it reads odd positions, which this step does
              // not change, so the even points can move in place in any order.
              co[i] = (co[i] - fq[i]) * 0.25f + fr[i];
            }
          }
        }
        for (int x = 1; x < g - 1; x++) {
          const int fx = 2 * x;
          float *co = ccg_face_ie_co(ss, f, nl, S, fx);
          // An interior edge lies between two grids, so the points on one side come from column 1
          // of the next corner's grid and those on the other from row 1 of grid S.
          ccg_avg4(fq, ccg_face_grid_co(ss, f, nl, S1, 1, fx - 1),
                   ccg_face_grid_co(ss, f, nl, S1, 1, fx + 1),
                   ccg_face_grid_co(ss, f, nl, S, fx + 1, 1),
                   ccg_face_grid_co(ss, f, nl, S, fx - 1, 1));
          ccg_avg4(fr, ccg_face_ie_co(ss, f, nl, S, fx - 1), ccg_face_ie_co(ss, f, nl, S, fx + 1),
                   ccg_face_grid_co(ss, f, nl, S1, 1, fx), ccg_face_grid_co(ss, f, nl, S, fx, 1));
          for (int i = 0; i < 3; i++) {
            co[i] = (co[i] - fq[i]) * 0.25f + fr[i];
          }
        }
      }
    }
  }

  for (int p = 0; p < numEdges; p++) {
    CCGSubsurfEdge *e = edges[p];
    // The next level reads the first and last edge points as ordinary neighbours, so they must
    // match the vertices just moved.
    ccg_copy(ccg_edge_co(ss, e, nl, 0), ccg_vert_co(ss, e->v0, nl));
    ccg_copy(ccg_edge_co(ss, e, nl, ccg_edge_size(nl) - 1), ccg_vert_co(ss, e->v1, nl));
  }
  for (int p = 0; p < numFaces; p++) {
    // Comes last because it replaces the old border points that the averages above were reading.
    ccg_face_borders(ss, faces[p], nl);
  }
}

// Sums unit cell normals into the grid points, merges the sums across faces at vertices and edges,
// then normalises and copies the results to the vertex, edge, centre and interior-edge points. The
// affected flags of vertices and edges must still be set. Because the cell normals have unit
// length, each cell counts equally whatever its area.
void ccg_calc_normals(CCGSubsurf *ss, CCGSubsurfVertex **verts, CCGSubsurfEdge **edges,
                      CCGSubsurfFace **faces, int numVerts, int numEdges, int numFaces)
{
  const int L = ss->subdivLevels;
  const int G = ccg_grid_size(L);
  const int Ez = ccg_edge_size(L);
  auto N = [&](float *co) { return ccg_normal(ss, co); };
  auto F = [&](CCGSubsurfFace *f, int S, int x, int y) {
    return ccg_face_grid_co(ss, f, L, S, x, y);
  };

  for (int p = 0; p < numFaces; p++) {
    CCGSubsurfFace *f = faces[p];
    const int n = f->numVerts;
    for (int S = 0; S < n; S++) {
      const int prevS = (S + n - 1) % n;
      for (int y = 0; y < G - 1; y++) {
        for (int x = 0; x < G - 1; x++) {
          ccg_zero(N(F(f, S, x, y)));
        }
      }
      // Sides on an unaffected edge, like corners on an unaffected vertex, keep their stored
      // normal: the faces across may not be in the list, so a fresh sum would lack their share.
      if (ccg_face_edges(f)[prevS]->flags & CCG_EDGE_AFFECTED) {
        for (int x = 0; x < G - 1; x++) {
          ccg_zero(N(F(f, S, x, G - 1)));
        }
      }
      if (ccg_face_edges(f)[S]->flags & CCG_EDGE_AFFECTED) {
        for (int y = 0; y < G - 1; y++) {
          ccg_zero(N(F(f, S, G - 1, y)));
        }
      }
      if (ccg_face_verts(f)[S]->flags & CCG_VERTEX_AFFECTED) {
        ccg_zero(N(F(f, S, G - 1, G - 1)));
      }
    }
    for (int S = 0; S < n; S++) {
      const int yLimit = !(ccg_face_edges(f)[(S + n - 1) % n]->flags & CCG_EDGE_AFFECTED);
      const int xLimit = !(ccg_face_edges(f)[S]->flags & CCG_EDGE_AFFECTED);
      const bool vertAffected = ccg_face_verts(f)[S]->flags & CCG_VERTEX_AFFECTED;
      const int S1 = (S + 1) % n, Sm = (S + n - 1) % n;
      float no[3];
      for (int y = 0; y < G - 1; y++) {
        for (int x = 0; x < G - 1; x++) {
          ccg_face_grid_normal(ss, f, L, S, x, y, no);
          ccg_add(N(F(f, S, x, y)), no);
          // A side that was not cleared must not be added to either, or the new normals would pile
          // up on a finished one.
          const bool addX = !(xLimit && x == G - 2);
          const bool addY = !(yLimit && y == G - 2);
          if (addX) {
            ccg_add(N(F(f, S, x + 1, y)), no);
          }
          if (addY) {
            ccg_add(N(F(f, S, x, y + 1)), no);
          }
          // The corner point needs its own test: both edges can be affected through their far ends
          // while the vertex between them is not.
          if (addX && addY && (x < G - 2 || y < G - 2 || vertAffected)) {
            ccg_add(N(F(f, S, x + 1, y + 1)), no);
          }
          if (x == 0 && y == 0) {
            // Points on rows x = 0 and y = 0 also exist in the neighbouring grids, so the normal
            // goes to those copies too and all copies reach the same sum. With G = 2 the point one
            // step out already lies on an outer edge, hence the limit tests.
            if (!(xLimit && G == 2)) {
              ccg_add(N(F(f, S1, 0, 1)), no);
            }
            if (!(yLimit && G == 2)) {
              ccg_add(N(F(f, Sm, 1, 0)), no);
            }
            for (int K = 0; K < n; K++) {
              // Each corner adds its cell to the centre copies of all the others, so in a quad
              // every copy collects four normals.
              if (K != S) {
                ccg_add(N(F(f, K, 0, 0)), no);
              }
            }
          }
          else if (y == 0) {
            ccg_add(N(F(f, S1, 0, x)), no);
            if (!(xLimit && x == G - 2)) {
              ccg_add(N(F(f, S1, 0, x + 1)), no);
            }
          }
          else if (x == 0) {
            ccg_add(N(F(f, Sm, y, 0)), no);
            if (!(yLimit && y == G - 2)) {
              ccg_add(N(F(f, Sm, y + 1, 0)), no);
            }
          }
        }
      }
    }
  }

  for (int p = 0; p < numVerts; p++) {
    CCGSubsurfVertex *v = verts[p];
    float no[3] = {0.0f, 0.0f, 0.0f};
    for (int j = 0; j < v->numFaces; j++) {
      CCGSubsurfFace *f = v->faces[j];
      // Every face around an affected vertex is in the list, so each corner holds a fresh sum. The
      // total is written back to all of them; a vertex without faces gets a zero normal.
      ccg_add(no, N(F(f, ccg_face_vert_index(f, v), G - 1, G - 1)));
    }
    ccg_normalize(no);
    ccg_copy(N(ccg_vert_co(ss, v, L)), no);
    for (int j = 0; j < v->numFaces; j++) {
      CCGSubsurfFace *f = v->faces[j];
      ccg_copy(N(F(f, ccg_face_vert_index(f, v), G - 1, G - 1)), no);
    }
  }

  for (int p = 0; p < numEdges; p++) {
    CCGSubsurfEdge *e = edges[p];
    if (e->numFaces == 0) {
      continue;
    }
    // The last face's grid serves as the accumulator: the other faces are added to it, then the
    // total is copied back. The ends are skipped because the vertex loop has settled them.
    CCGSubsurfFace *fLast = e->faces[e->numFaces - 1];
    for (int x = 1; x < Ez - 1; x++) {
      float *dst = N(ccg_face_grid_point_at_edge(ss, fLast, e, L, x, 0));
      for (int j = 0; j < e->numFaces - 1; j++) {
        ccg_add(dst, N(ccg_face_grid_point_at_edge(ss, e->faces[j], e, L, x, 0)));
      }
    }
    for (int x = 1; x < Ez - 1; x++) {
      const float *src = N(ccg_face_grid_point_at_edge(ss, fLast, e, L, x, 0));
      for (int j = 0; j < e->numFaces - 1; j++) {
        ccg_copy(N(ccg_face_grid_point_at_edge(ss, e->faces[j], e, L, x, 0)), src);
      }
    }
  }

  for (int p = 0; p < numFaces; p++) {
    CCGSubsurfFace *f = faces[p];
    const int n = f->numVerts;
    for (int S = 0; S < n; S++) {
      // The midpoint of edge S is stored in two grids of the face, but the lookup along the edge
      // resolves it to (G - 1, 0) of corner S. The copy at (0, G - 1) of the next corner missed
      // the merge and is brought up to date here.
      ccg_copy(N(F(f, (S + 1) % n, 0, G - 1)), N(F(f, S, G - 1, 0)));
    }
    for (int S = 0; S < n; S++) {
      for (int y = 0; y < G; y++) {
        for (int x = 0; x < G; x++) {
          // Normalising has to wait until the sums are merged across faces; done earlier, a face's
          // share would no longer reflect how many cells it contributed.
          ccg_normalize(N(F(f, S, x, y)));
        }
      }
      ccg_copy(N(ccg_face_center(f)), N(F(f, S, 0, 0)));
      for (int x = 1; x < G - 1; x++) {
        ccg_copy(N(ccg_face_ie_co(ss, f, L, S, x)), N(F(f, S, x, 0)));
      }
    }
  }

  for (int p = 0; p < numEdges; p++) {
    CCGSubsurfEdge *e = edges[p];
    if (e->numFaces == 0) {
      continue;
    }
    for (int x = 0; x < Ez; x++) {
      // Here x includes both ends, which carry the merged vertex normals. Any one face would do,
      // since all of them now agree along the edge.
      ccg_copy(N(ccg_edge_co(ss, e, L, x)),
               N(ccg_face_grid_point_at_edge(ss, e->faces[0], e, L, x, 0)));
    }
  }
}

static void ccg_write_age(CCGSubsurf *ss, void *user, int offset)
{
  memcpy((char *)user + offset, &ss->currentAge, sizeof(int));
}

// Level 1 is written whatever the level count, so subdivLevels must be at least 1. False means
// that the lists could not be allocated and no element was touched; the affected flags are then
// still set.
bool ccg_subdivide_affected(CCGSubsurf *ss)
{
  /* An unchanged sync costs this one walk and allocates nothing. */
  bool any = false;
  for (int i = 0; i < ss->vMap->curSize && !any; i++) {
    for (CCGHashEntry *entry = ss->vMap->buckets[i]; entry; entry = entry->next) {
      if (((CCGSubsurfVertex *)entry)->flags & CCG_VERTEX_AFFECTED) {
        any = true;
        break;
      }
    }
  }
  if (!any) {
    return true;
  }
  const int numV = ss->vMap->numEntries, numE = ss->eMap->numEntries;
  const int numF = ss->fMap->numEntries;
  // Sized for the whole mesh, an upper bound because an element is listed at most once. The
  // minimum of one entry avoids a request for zero bytes.
  CCGSubsurfVertex **verts = (CCGSubsurfVertex **)MEM_alloc_block(
      sizeof(void *) * size_t(numV > 0 ? numV : 1), "CCGSubsurf effectedV");
  CCGSubsurfEdge **edges = (CCGSubsurfEdge **)MEM_alloc_block(
      sizeof(void *) * size_t(numE > 0 ? numE : 1), "CCGSubsurf effectedE");
  CCGSubsurfFace **faces = (CCGSubsurfFace **)MEM_alloc_block(
      sizeof(void *) * size_t(numF > 0 ? numF : 1), "CCGSubsurf effectedF");
  if (!verts || !edges || !faces) {
    if (verts) {
      MEM_free_block(verts);
    }
    if (edges) {
      MEM_free_block(edges);
    }
    if (faces) {
      MEM_free_block(faces);
    }
    return false;
  }
  int nv = 0, ne = 0, nf = 0;

  for (int i = 0; i < ss->vMap->curSize; i++) {
    for (CCGHashEntry *entry = ss->vMap->buckets[i]; entry; entry = entry->next) {
      CCGSubsurfVertex *v = (CCGSubsurfVertex *)entry;
      if (!(v->flags & CCG_VERTEX_AFFECTED)) {
        continue;
      }
      verts[nv++] = v;
      for (int j = 0; j < v->numEdges; j++) {
        CCGSubsurfEdge *e = v->edges[j];
        // The flag doubles as a visited mark. An edge with two affected ends would otherwise be
        // listed twice, and the list could outgrow its array.
        if (!(e->flags & CCG_EDGE_AFFECTED)) {
          edges[ne++] = e;
          e->flags |= CCG_EDGE_AFFECTED;
        }
      }
      for (int j = 0; j < v->numFaces; j++) {
        CCGSubsurfFace *f = v->faces[j];
        if (!(f->flags & CCG_FACE_AFFECTED)) {
          faces[nf++] = f;
          f->flags |= CCG_FACE_AFFECTED;
        }
      }
    }
  }

  for (int p = 0; p < nf; p++) {
    CCGSubsurfFace *f = faces[p];
    float *ctr = ccg_face_center(f);
    ccg_zero(ctr);
    for (int S = 0; S < f->numVerts; S++) {
      ccg_add(ctr, ccg_vert_co(ss, ccg_face_verts(f)[S], 0));
    }
    ccg_mul(ctr, 1.0f / float(f->numVerts));
    // Face flags have done their work once the list is built; the later steps consult those of
    // vertices and edges.
    f->flags = 0;
  }

  float *q = (float *)ss->q;
  float *r = (float *)ss->r;
  for (int p = 0; p < ne; p++) {
    CCGSubsurfEdge *e = edges[p];
    const float *a = ccg_vert_co(ss, e->v0, 0);
    const float *b = ccg_vert_co(ss, e->v1, 0);
    // Level 0 takes edge points 0 and 1, and level 1 takes 2 to 4, so this is point 3, the
    // midpoint.
    float *co = ccg_edge_co(ss, e, 1, 1);
    const float kr = e->crease;
    if (ccg_edge_is_boundary(e) || kr >= 1.0f) {
      for (int i = 0; i < 3; i++) {
        co[i] = (a[i] + b[i]) * 0.5f;
      }
    }
    else {
      for (int i = 0; i < 3; i++) {
        q[i] = a[i] + b[i];
        r[i] = (a[i] + b[i]) * 0.5f;
      }
      for (int j = 0; j < e->numFaces; j++) {
        // Every face of a listed edge touches an affected vertex and is therefore listed too, so
        // its centre has just been refreshed.
        ccg_add(q, ccg_face_center(e->faces[j]));
      }
      ccg_mul(q, 1.0f / float(2 + e->numFaces));
      ccg_copy(co, q);
      ccg_lerp_to(co, r, kr);
    }
  }

  // Reads control positions and face centres and writes level 1, so the order of the vertices does
  // not matter.
  for (int p = 0; p < nv; p++) {
    ccg_vert_point(ss, verts[p], 0);
  }

  if (ss->useAgeCounts) {
    for (int p = 0; p < nv; p++) {
      ccg_write_age(ss, ccg_vert_user(ss, verts[p]), ss->vertUserAgeOffset);
    }
    for (int p = 0; p < ne; p++) {
      ccg_write_age(ss, ccg_edge_user(ss, edges[p]), ss->edgeUserAgeOffset);
    }
    for (int p = 0; p < nf; p++) {
      ccg_write_age(ss, ccg_face_user(ss, faces[p]), ss->faceUserAgeOffset);
    }
  }

  for (int p = 0; p < ne; p++) {
    CCGSubsurfEdge *e = edges[p];
    ccg_copy(ccg_edge_co(ss, e, 1, 0), ccg_vert_co(ss, e->v0, 1));
    ccg_copy(ccg_edge_co(ss, e, 1, 2), ccg_vert_co(ss, e->v1, 1));
  }
  for (int p = 0; p < nf; p++) {
    ccg_face_borders(ss, faces[p], 1);
  }

  // Level 1 is complete here, so 3 levels run this for c = 1 and 2, and a single level skips it.
  for (int c = 1; c < ss->subdivLevels; c++) {
    ccg_calc_subdiv_level(ss, verts, edges, faces, nv, ne, nf, c);
  }
  if (ss->calcVertNormals) {
    ccg_calc_normals(ss, verts, edges, faces, nv, ne, nf);
  }

  for (int p = 0; p < nv; p++) {
    // Cleared after the normals, which depend on these flags. This drops the changed and seam bits
    // along with the affected one, so a later pass needs them set anew.
    verts[p]->flags = 0;
  }
  for (int p = 0; p < ne; p++) {
    edges[p]->flags = 0;
  }
  MEM_free_block(verts);
  MEM_free_block(edges);
  MEM_free_block(faces);
  return true;
}
