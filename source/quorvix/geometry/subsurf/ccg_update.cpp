/* Face-grid updates: after callers write grid points, bring the copies of shared points (face
 * centres, interior edges, edges, vertices) back into line for a list of faces, recompute the
 * levels above a level, or recompute the normals. Vertices and edges touching a face outside the
 * list are read but never changed. */
#include "CCGSubSurf.h"
#include "ccg_intern.h"

#include "MEM_guardedalloc.h"

namespace {

// Either the caller's array or a temporary one of every face; owned tells which, so that
// ccg_face_list_free leaves a caller's array alone.
struct FaceList {
  CCGSubsurfFace **faces; /* null when the list of every face could not be allocated */
  int num;
  bool owned;
};

// The elements whose shared points may be recomputed for a face list. The arrays have room for
// every vertex and edge of the mesh; the counts tell how much is filled.
struct NeighbourLists {
  CCGSubsurfVertex **verts; /* both null when either could not be allocated */
  CCGSubsurfEdge **edges;
  int numVerts, numEdges;
};

}  // namespace

// A null array stands for every face in the mesh, and num is then ignored.
static FaceList ccg_face_list(CCGSubsurf *ss, CCGSubsurfFace **faces, int num)
{
  if (faces) {
    return {faces, num, false};
  }
  const int total = ss->fMap->numEntries;
  // Space for at least one entry, so an empty mesh gives a non-null list of length 0 and null
  // remains the mark of failure.
  CCGSubsurfFace **all = (CCGSubsurfFace **)MEM_alloc_block(
      sizeof(void *) * size_t(total > 0 ? total : 1), "CCGSubsurf allFaces");
  if (!all) {
    return {nullptr, 0, false};
  }
  int n = 0;
  for (int i = 0; i < ss->fMap->curSize; i++) {
    for (CCGHashEntry *e = ss->fMap->buckets[i]; e; e = e->next) {
      all[n++] = (CCGSubsurfFace *)e;
    }
  }
  return {all, n, true};
}

static void ccg_face_list_free(FaceList &list)
{
  if (list.owned) {
    MEM_free_block(list.faces);
  }
}

/* Flags the listed faces and collects the vertices and edges all of whose faces are listed;
 * with_faceless also takes the elements without faces. Short of memory nothing is flagged. */
static NeighbourLists ccg_neighbours(CCGSubsurf *ss, const FaceList &list, bool with_faceless)
{
  NeighbourLists nl = {nullptr, nullptr, 0, 0};
  if (!list.faces) {
    return nl;
  }
  const int numV = ss->vMap->numEntries, numE = ss->eMap->numEntries;
  nl.verts = (CCGSubsurfVertex **)MEM_alloc_block(sizeof(void *) * size_t(numV > 0 ? numV : 1),
                                                  "CCGSubsurf arrayV");
  nl.edges = (CCGSubsurfEdge **)MEM_alloc_block(sizeof(void *) * size_t(numE > 0 ? numE : 1),
                                                "CCGSubsurf arrayE");
  // Both or neither: callers test verts alone, so a lone edge array must not survive.
  if (!nl.verts || !nl.edges) {
    if (nl.verts) {
      MEM_free_block(nl.verts);
    }
    if (nl.edges) {
      MEM_free_block(nl.edges);
    }
    nl.verts = nullptr;
    nl.edges = nullptr;
    return nl;
  }
  // All listed faces are flagged before any vertex or edge is looked at, since the tests below
  // read these flags. A flag left over from an earlier call would pass for a listed face, which is
  // why ccg_neighbours_free resets them.
  for (int i = 0; i < list.num; i++) {
    list.faces[i]->flags |= CCG_FACE_AFFECTED;
  }
  for (int i = 0; i < ss->vMap->curSize; i++) {
    for (CCGHashEntry *entry = ss->vMap->buckets[i]; entry; entry = entry->next) {
      CCGSubsurfVertex *v = (CCGSubsurfVertex *)entry;
      // The loop only ever turns this to false, so an element without faces keeps the starting
      // value, true when with_faceless is set. If one of two adjacent quads is listed, the edge
      // between them is left out and the listed quad's other edges are taken.
      bool all = with_faceless || v->numFaces > 0;
      for (int j = 0; all && j < v->numFaces; j++) {
        all = v->faces[j]->flags & CCG_FACE_AFFECTED;
      }
      if (all) {
        v->flags |= CCG_VERTEX_AFFECTED;
        nl.verts[nl.numVerts++] = v;
      }
    }
  }
  for (int i = 0; i < ss->eMap->curSize; i++) {
    for (CCGHashEntry *entry = ss->eMap->buckets[i]; entry; entry = entry->next) {
      CCGSubsurfEdge *e = (CCGSubsurfEdge *)entry;
      bool all = with_faceless || e->numFaces > 0;
      for (int j = 0; all && j < e->numFaces; j++) {
        all = e->faces[j]->flags & CCG_FACE_AFFECTED;
      }
      if (all) {
        e->flags |= CCG_EDGE_AFFECTED;
        nl.edges[nl.numEdges++] = e;
      }
    }
  }
  return nl;
}

static void ccg_neighbours_free(const FaceList &list, NeighbourLists &nl)
{
  // Null lists mean that nothing was flagged, so there is nothing to reset. Otherwise the faces
  // are written to, so this has to run before ccg_face_list_free.
  if (!nl.verts) {
    return;
  }
  for (int i = 0; i < nl.numVerts; i++) {
    nl.verts[i]->flags = 0;
  }
  for (int i = 0; i < nl.numEdges; i++) {
    nl.edges[i]->flags = 0;
  }
  for (int i = 0; i < list.num; i++) {
    list.faces[i]->flags = 0;
  }
  MEM_free_block(nl.verts);
  MEM_free_block(nl.edges);
}

/* False (and both freed) when either could not be allocated. */
static bool ccg_lists_allocated(FaceList &list, NeighbourLists &nl)
{
  if (list.faces && nl.verts) {
    return true;
  }
  ccg_neighbours_free(list, nl);
  ccg_face_list_free(list);
  return false;
}

int CCG_update_from_faces(CCGSubsurf *ss, int level, CCGSubsurfFace **faces, int numFaces)
{
  // Level 0 stands for the finest level. A grid has k + 1 points a side, with (0, 0) at the face
  // centre and (k, k) at the corner vertex.
  const int lvl = level == 0 ? ss->subdivLevels : level;
  const int k = ccg_grid_size(lvl) - 1;
  FaceList list = ccg_face_list(ss, faces, numFaces);
  if (!list.faces) {
    return CCG_ERROR_INVALID_VALUE;
  }
  // Plain copies without averaging: where the grids disagree about a shared point, the one visited
  // last wins. CCG_stitch_faces is the call that takes means.
  for (int p = 0; p < list.num; p++) {
    CCGSubsurfFace *f = list.faces[p];
    const int n = f->numVerts;
    for (int S = 0; S < n; S++) {
      CCGSubsurfVertex *v = ccg_face_verts(f)[S];
      CCGSubsurfEdge *e = ccg_face_edges(f)[S];
      CCGSubsurfEdge *prevE = ccg_face_edges(f)[(S + n - 1) % n];
      ccg_copy(ccg_face_center(f), ccg_face_grid_co(ss, f, lvl, S, 0, 0));
      ccg_copy(ccg_vert_co(ss, v, lvl), ccg_face_grid_co(ss, f, lvl, S, k, k));
      for (int x = 0; x <= k; x++) {
        ccg_copy(ccg_face_ie_co(ss, f, lvl, S, x), ccg_face_grid_co(ss, f, lvl, S, x, 0));
      }
      for (int x = 0; x <= k; x++) {
        // Edge points are counted from v while x counts from the middle of the edge. With k = 2, x
        // = 0 is edge point 2, the midpoint, and x = 2 is edge point 0, the vertex.
        const int i = k - x;
        ccg_copy(ccg_edge_co_vert(ss, e, v, lvl, i), ccg_face_grid_co(ss, f, lvl, S, k, x));
        ccg_copy(ccg_edge_co_vert(ss, prevE, v, lvl, i), ccg_face_grid_co(ss, f, lvl, S, x, k));
      }
    }
  }
  ccg_face_list_free(list);
  return CCG_ERROR_NONE;
}

int CCG_update_to_faces(CCGSubsurf *ss, int level, CCGSubsurfFace **faces, int numFaces)
{
  const int lvl = level == 0 ? ss->subdivLevels : level;
  const int k = ccg_grid_size(lvl) - 1;
  FaceList list = ccg_face_list(ss, faces, numFaces);
  if (!list.faces) {
    return CCG_ERROR_INVALID_VALUE;
  }
  for (int p = 0; p < list.num; p++) {
    CCGSubsurfFace *f = list.faces[p];
    const int n = f->numVerts;
    for (int S = 0; S < n; S++) {
      CCGSubsurfVertex *v = ccg_face_verts(f)[S];
      CCGSubsurfEdge *e = ccg_face_edges(f)[S];
      CCGSubsurfEdge *prevE = ccg_face_edges(f)[(S + n - 1) % n];
      for (int x = 0; x <= k; x++) {
        const int i = k - x;
        ccg_copy(ccg_face_grid_co(ss, f, lvl, S, k, x), ccg_edge_co_vert(ss, e, v, lvl, i));
        ccg_copy(ccg_face_grid_co(ss, f, lvl, S, x, k), ccg_edge_co_vert(ss, prevE, v, lvl, i));
      }
      // The side (0, x) of a grid lies on the interior edge of the previous corner; for corner 0
      // of a quad that is corner 3. Both ends are skipped: x = k is the edge midpoint set above,
      // and x = 0 is the centre set below.
      for (int x = 1; x < k; x++) {
        ccg_copy(ccg_face_grid_co(ss, f, lvl, S, 0, x),
                 ccg_face_ie_co(ss, f, lvl, (S + n - 1) % n, x));
        ccg_copy(ccg_face_grid_co(ss, f, lvl, S, x, 0), ccg_face_ie_co(ss, f, lvl, S, x));
      }
      // Written last, so the centre and the corner come from their own records and not from the
      // end of an edge.
      ccg_copy(ccg_face_grid_co(ss, f, lvl, S, 0, 0), ccg_face_center(f));
      ccg_copy(ccg_face_grid_co(ss, f, lvl, S, k, k), ccg_vert_co(ss, v, lvl));
    }
  }
  ccg_face_list_free(list);
  return CCG_ERROR_NONE;
}

/* Faceless vertices and edges stay out of the averaging: they have no grid to take a mean of. */
int CCG_stitch_faces(CCGSubsurf *ss, int level, CCGSubsurfFace **faces, int numFaces)
{
  const int lvl = level == 0 ? ss->subdivLevels : level;
  const int k = ccg_grid_size(lvl) - 1;
  const int m = ccg_edge_size(lvl);
  FaceList list = ccg_face_list(ss, faces, numFaces);
  NeighbourLists nl = ccg_neighbours(ss, list, false);
  // From here on each exit has to undo the flags and free the lists, as the end of the function
  // does.
  if (!ccg_lists_allocated(list, nl)) {
    return CCG_ERROR_INVALID_VALUE;
  }

  // The stored shared points serve as accumulators: they are zeroed, summed over the grids and
  // divided. Only vertices and edges in the lists are cleared; the others keep their points, which
  // the grids take over at the end.
  for (int i = 0; i < nl.numVerts; i++) {
    ccg_zero(ccg_vert_co(ss, nl.verts[i], lvl));
  }
  for (int i = 0; i < nl.numEdges; i++) {
    for (int x = 0; x < m; x++) {
      ccg_zero(ccg_edge_co(ss, nl.edges[i], lvl, x));
    }
  }

  for (int p = 0; p < list.num; p++) {
    CCGSubsurfFace *f = list.faces[p];
    const int n = f->numVerts;
    ccg_zero(ccg_face_center(f));
    for (int S = 0; S < n; S++) {
      for (int x = 0; x <= k; x++) {
        ccg_zero(ccg_face_ie_co(ss, f, lvl, S, x));
      }
    }
    for (int S = 0; S < n; S++) {
      const int prevS = (S + n - 1) % n;
      CCGSubsurfVertex *v = ccg_face_verts(f)[S];
      CCGSubsurfEdge *e = ccg_face_edges(f)[S];
      CCGSubsurfEdge *prevE = ccg_face_edges(f)[prevS];
      ccg_add(ccg_face_center(f), ccg_face_grid_co(ss, f, lvl, S, 0, 0));
      if (v->flags & CCG_VERTEX_AFFECTED) {
        ccg_add(ccg_vert_co(ss, v, lvl), ccg_face_grid_co(ss, f, lvl, S, k, k));
      }
      // Each inner point of an interior edge gets two contributions, one from the grid on either
      // side, which the factor 0.5 below turns into a mean.
      for (int x = 1; x < k; x++) {
        ccg_add(ccg_face_ie_co(ss, f, lvl, S, x), ccg_face_grid_co(ss, f, lvl, S, x, 0));
        ccg_add(ccg_face_ie_co(ss, f, lvl, prevS, x), ccg_face_grid_co(ss, f, lvl, S, 0, x));
      }
      for (int x = 0; x < k; x++) {
        const int i = k - x;
        if (e->flags & CCG_EDGE_AFFECTED) {
          ccg_add(ccg_edge_co_vert(ss, e, v, lvl, i), ccg_face_grid_co(ss, f, lvl, S, k, x));
        }
        // The midpoint at x = 0 is left out on this side, because the face's neighbouring corner
        // already adds it through its own e. Each face thus adds every inner edge point once: with
        // k = 2 one corner gives the midpoint and one point, the other corner the third.
        if ((prevE->flags & CCG_EDGE_AFFECTED) && x > 0) {
          ccg_add(ccg_edge_co_vert(ss, prevE, v, lvl, i), ccg_face_grid_co(ss, f, lvl, S, x, k));
        }
      }
    }
  }

  for (int i = 0; i < nl.numVerts; i++) {
    CCGSubsurfVertex *v = nl.verts[i];
    // The division is defined because vertices without faces were kept out of the list.
    ccg_mul(ccg_vert_co(ss, v, lvl), 1.0f / float(v->numFaces));
  }
  for (int i = 0; i < nl.numEdges; i++) {
    CCGSubsurfEdge *e = nl.edges[i];
    // Edge ends are taken from the vertices, so the vertices must be averaged first. An end vertex
    // that also touches an unlisted face supplies its unchanged point.
    ccg_copy(ccg_edge_co(ss, e, lvl, 0), ccg_vert_co(ss, e->v0, lvl));
    ccg_copy(ccg_edge_co(ss, e, lvl, m - 1), ccg_vert_co(ss, e->v1, lvl));
    for (int x = 1; x < m - 1; x++) {
      ccg_mul(ccg_edge_co(ss, e, lvl, x), 1.0f / float(e->numFaces));
    }
  }

  for (int p = 0; p < list.num; p++) {
    CCGSubsurfFace *f = list.faces[p];
    const int n = f->numVerts;
    ccg_mul(ccg_face_center(f), 1.0f / float(n));
    // A separate loop, since the one after it reads the interior edge of the previous corner as
    // well: all of them must be means before any is copied into a grid.
    for (int S = 0; S < n; S++) {
      for (int x = 1; x < k; x++) {
        ccg_mul(ccg_face_ie_co(ss, f, lvl, S, x), 0.5f);
      }
    }
    for (int S = 0; S < n; S++) {
      const int prevS = (S + n - 1) % n;
      CCGSubsurfVertex *v = ccg_face_verts(f)[S];
      CCGSubsurfEdge *e = ccg_face_edges(f)[S];
      CCGSubsurfEdge *prevE = ccg_face_edges(f)[prevS];
      ccg_copy(ccg_face_grid_co(ss, f, lvl, S, 0, 0), ccg_face_center(f));
      ccg_copy(ccg_face_grid_co(ss, f, lvl, S, k, k), ccg_vert_co(ss, v, lvl));
      for (int x = 1; x < k; x++) {
        ccg_copy(ccg_face_grid_co(ss, f, lvl, S, x, 0), ccg_face_ie_co(ss, f, lvl, S, x));
        ccg_copy(ccg_face_grid_co(ss, f, lvl, S, 0, x), ccg_face_ie_co(ss, f, lvl, prevS, x));
      }
      // Runs for edges outside the list too. Their points were not altered, so the border of the
      // grid returns to what the unlisted neighbour also uses.
      for (int x = 0; x < k; x++) {
        const int i = k - x;
        ccg_copy(ccg_face_grid_co(ss, f, lvl, S, k, x), ccg_edge_co_vert(ss, e, v, lvl, i));
        ccg_copy(ccg_face_grid_co(ss, f, lvl, S, x, k), ccg_edge_co_vert(ss, prevE, v, lvl, i));
      }
      // The ends of the interior edges were zeroed and got no sums, so they are filled in here.
      // The outer one reads grid point (k, 0), which the loop above has just set from the edge
      // midpoint.
      ccg_copy(ccg_face_ie_co(ss, f, lvl, S, 0), ccg_face_center(f));
      ccg_copy(ccg_face_ie_co(ss, f, lvl, S, k), ccg_face_grid_co(ss, f, lvl, S, k, 0));
    }
  }

  ccg_neighbours_free(list, nl);
  ccg_face_list_free(list);
  return CCG_ERROR_NONE;
}

int CCG_update_normals(CCGSubsurf *ss, CCGSubsurfFace **faces, int numFaces)
{
  FaceList list = ccg_face_list(ss, faces, numFaces);
  NeighbourLists nl = ccg_neighbours(ss, list, true);
  if (!ccg_lists_allocated(list, nl)) {
    return CCG_ERROR_INVALID_VALUE;
  }
  // With normals switched off the call still succeeds and leaves the points untouched.
  if (ss->calcVertNormals) {
    ccg_calc_normals(ss, nl.verts, nl.edges, list.faces, nl.numVerts, nl.numEdges, list.num);
  }
  ccg_neighbours_free(list, nl);
  ccg_face_list_free(list);
  return CCG_ERROR_NONE;
}

int CCG_update_levels(CCGSubsurf *ss, int level, CCGSubsurfFace **faces, int numFaces)
{
  FaceList list = ccg_face_list(ss, faces, numFaces);
  NeighbourLists nl = ccg_neighbours(ss, list, true);
  if (!ccg_lists_allocated(list, nl)) {
    return CCG_ERROR_INVALID_VALUE;
  }
  // Unlike in the functions above, level 0 does not mean the finest level but starts at 1. With 3
  // levels, level 1 runs the passes for 1 and 2, and level 3 runs none.
  for (int c = level < 1 ? 1 : level; c < ss->subdivLevels; c++) {
    ccg_calc_subdiv_level(ss, nl.verts, nl.edges, list.faces, nl.numVerts, nl.numEdges, list.num,
                          c);
  }
  ccg_neighbours_free(list, nl);
  ccg_face_list_free(list);
  return CCG_ERROR_NONE;
}
