/* The subsurf derived mesh: feeding the subdivision kernel from a derived mesh, the numbering of
 * the subdivided vertices, edges and faces, interpolation of custom data onto them, UV
 * subdivision, the multires grids, the kernel caches of the modifier settings and limit
 * positions.
 *
 * Subdivided vertices are numbered face by face (centre, first rows, inner grid points), then
 * edge by edge (inner points), then the control vertices; edges face by face then edge by edge;
 * faces grid by grid. Single elements are found from the kernel's points by index arithmetic. */
#include "QKE_subsurf.h"
#include "subsurf_intern.h"
#include "HOOK_registry.h"

#include "QKE_cdderivedmesh.h"
#include "QKE_mesh.h"
#include "QKE_scene.h"

#include "QVI_edgehash.h"
#include "QVI_memarena.h"
#include "QVI_pbvh.h"

#include "MEM_guardedalloc.h"

#include "mesh_types.h"
#include "modifier_types.h"
#include "object_types.h"
#include "scene_types.h"

#include <cstdio>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>

#include <sys/resource.h>
#include <unistd.h>

// All slots start out null, so code has to test a hook before calling it, as ccgdm_sculpt_pbvh
// does with sculptsession_pbvh_set.
QKE_SubsurfHooks QKE_subsurf_hooks = {};
HOOK_TABLE_BEGIN(QKE_SubsurfHooks, QKE_subsurf_hooks)
  HOOK_SLOT(sculptsession_pbvh_set)
HOOK_TABLE_END(QKE_subsurf_hooks)

/* A face the kernel refused ends the feeding once per process; the flag records it. */
static int subsurf_sync_failed_once = 0;

// Unchecked cast: it holds only for a mesh made by ccgdm_create, and it relies on dm being the
// first member of CCGDerivedMesh, so that both pointers have the same address.
static CCGDerivedMesh *ccgdm_of(DerivedMesh *dm) { return reinterpret_cast<CCGDerivedMesh *>(dm); }

// The null test lets ccgdm_release and subsurf_corner_weights clean up after an allocation that
// failed halfway, when some of the pointers were never filled.
static void mem_free_if(void *block)
{
  if (block) {
    MEM_free_block(block);
  }
}

/* ---- Kernels ---- */

static void *subsurf_arena_alloc(void *handle, size_t size)
{
  return QVI_memarena_take((MemoryArena *)handle, size);
}
// An arena cannot grow a block in place, so a new block is taken and the smaller of the two sizes
// is copied over. The old block stays in the arena until the whole arena is deleted. When the
// arena has no memory left, null comes back and the old block is untouched.
static void *subsurf_arena_realloc(void *handle, void *block, size_t new_size, size_t old_size)
{
  void *p = QVI_memarena_take((MemoryArena *)handle, new_size);
  if (block && p) {
    memcpy(p, block, old_size < new_size ? old_size : new_size);
  }
  return p;
}
// Single blocks are not given back. The memory of an arena kernel returns in one go through
// subsurf_arena_release, which suits kernels that are filled once and then dropped, and not the
// cached ones that are synced again and again.
static void subsurf_arena_free(void *, void *) {}
static void subsurf_arena_release(void *handle) { QVI_memarena_delete((MemoryArena *)handle); }
static const CCGSubsurfAllocator subsurf_arena_allocator = {
    subsurf_arena_alloc, subsurf_arena_realloc, subsurf_arena_free, subsurf_arena_release};

// Returns a kernel ready to be fed, or null when none could be made. It takes prevSS over: the old
// kernel is either returned or freed here, so the caller must overwrite its own pointer with the
// result, even when that is null. A level outside 1 to CCG_MAX_LEVELS is clamped, so a request for
// level 0 still subdivides once.
CCGSubsurf *subsurf_get_kernel(int useAging, CCGSubsurf *prevSS, int subdivLevels, int useArena)
{
  if (subdivLevels < 1) {
    subdivLevels = 1;
  }
  if (subdivLevels > CCG_MAX_LEVELS) {
    subdivLevels = CCG_MAX_LEVELS;
  }
  useAging = useAging ? 1 : 0;
  // The old kernel can be kept only when its ageing setting matches, because ageing decides the
  // size of the user data per element, and that size is fixed when a kernel is created.
  if (prevSS) {
    int oldUseAging = 0;
    CCG_get_use_age_counts(prevSS, &oldUseAging, nullptr, nullptr, nullptr);
    /* A level change short of memory leaves the old records: start a kernel afresh. */
    if (oldUseAging == useAging &&
        CCG_set_subdivision_levels(prevSS, subdivLevels) == CCG_ERROR_NONE)
    {
      return prevSS;
    }
    CCG_subsurf_free(prevSS);
  }
  CCGSubsurfMeshSizes sizes;
  // The first 8 bytes are two ints: slot 0 holds the element's first index in the subdivided mesh,
  // written by ccgdm_create, and slot 1 the original index, written while feeding. Ageing adds 4
  // bytes for the counter, which is why CCG_set_use_age_counts is given offset 8 below.
  sizes.vertUserSize = sizes.edgeUserSize = sizes.faceUserSize = useAging ? 12 : 8;
  sizes.vertDataSize = int(sizeof(DMGridPoint));
  CCGSubsurf *ss;
  if (useArena) {
    MemoryArena *arena = QVI_memarena_create(1 << 16, "subsurf arena");
    if (!arena) {
      return nullptr;
    }
    // A kernel that was created deletes the arena through the allocator's release callback. When
    // creation fails nobody else holds the arena, so it is deleted here.
    ss = CCG_subsurf_new(&sizes, subdivLevels, &subsurf_arena_allocator, arena);
    if (!ss) {
      QVI_memarena_delete(arena);
      return nullptr;
    }
  }
  else {
    ss = CCG_subsurf_new(&sizes, subdivLevels, nullptr, nullptr);
  }
  if (ss == nullptr) {
    return nullptr;
  }
  if (useAging) {
    CCG_set_use_age_counts(ss, 1, 8, 8, 8);
  }
  // The kernel writes its computed normals straight into the no member of each DMGridPoint, next
  // to the position, so every consumer below reads both from one point.
  CCG_set_calc_vertex_normals(ss, 1, int(offsetof(DMGridPoint, no)));
  return ss;
}

void QKE_subsurf_kernel_free(void *kernel) { CCG_subsurf_free((CCGSubsurf *)kernel); }

/* Feeds the whole source. The handles of each kind stay a contiguous prefix of the source's
 * indices: feeding stops at the first element the kernel refuses, and the sync is finished. */
static int subsurf_sync_from_derived(CCGSubsurf *ss, DerivedMesh *dm, float (*vertexCos)[3],
                                     int useFlatSubdiv)
{
  // Creases are measured in subdivision levels. A source crease of 0 to 255 is scaled to that
  // range: at 3 levels, 255 gives 3.0 and 51 gives 0.6. Flat subdivision gives each edge the full
  // number of levels, so that it stays sharp all the way down.
  const float creaseFactor = float(CCG_get_subdivision_levels(ss));
  const int totvert = dm->vertCount(dm), totedge = dm->edgeCount(dm);
  const int totface = dm->faceCount(dm);
  MVert *mvert = dm->vertArray(dm);
  MEdge *medge = dm->edgeArray(dm);
  MFace *mface = dm->faceArray(dm);
  const int *vIndex = (const int *)dm->vertLayerArray(dm, CDOrigIndex);
  const int *eIndex = (const int *)dm->edgeLayerArray(dm, CDOrigIndex);
  const int *fIndex = (const int *)dm->faceLayerArray(dm, CDOrigIndex);
  // Tested before the sync is opened, so a source that reports elements but has no array for them
  // leaves the kernel as it was.
  if ((totvert && !mvert) || (totedge && !medge) || (totface && !mface)) {
    return 0;
  }
  if (CCG_init_full_sync(ss) != CCG_ERROR_NONE) {
    return 0;
  }
  // Steers the loops only. A refused element ends the feeding, but the return value speaks of
  // memory alone, so the elements accepted up to that point still yield a mesh.
  int ok = 1;
  for (int i = 0; i < totvert; i++) {
    CCGSubsurfVertex *v;
    // The source index is used as the handle. ccgdm_create later uses handles as indices into its
    // maps and into the source arrays, so they must stay dense and start at 0. Positions come from
    // vertexCos when the caller passes deformed coordinates.
    if (CCG_sync_vertex(ss, uint32_t(i), vertexCos ? vertexCos[i] : mvert[i].co, 0, &v) !=
        CCG_ERROR_NONE)
    {
      ok = 0;
      break;
    }
    ccgdm_vert_user(ss, v)[1] = vIndex ? vIndex[i] : i;
  }
  int fedEdges = 0;
  for (int i = 0; ok && i < totedge; i++) {
    const MEdge &me = medge[i];
    const float crease = useFlatSubdiv ? creaseFactor
                                       : float(double(creaseFactor) * me.crease / 255.0);
    CCGSubsurfEdge *e;
    // Both ends are tested against the vertex count before the casts, since a negative index would
    // turn into a large unsigned handle. The || keeps CCG_sync_edge from being called for an edge
    // that fails the test.
    if (me.v1 < 0 || me.v1 >= totvert || me.v2 < 0 || me.v2 >= totvert ||
        CCG_sync_edge(ss, uint32_t(i), uint32_t(me.v1), uint32_t(me.v2), crease, &e) !=
            CCG_ERROR_NONE)
    {
      ok = 0;
      break;
    }
    ccgdm_edge_user(ss, e)[1] = eIndex ? eIndex[i] : i;
    fedEdges++;
  }
  for (int i = 0; ok && fedEdges == totedge && i < totface; i++) {
    const MFace &mf = mface[i];
    const uint32_t fVerts[4] = {uint32_t(mf.v1), uint32_t(mf.v2), uint32_t(mf.v3),
                                uint32_t(mf.v4)};
    CCGSubsurfFace *f;
    // A v4 of 0 marks a triangle. A quad must therefore not have vertex 0 in its last place, or it
    // would be fed as a triangle.
    const int n = mf.v4 ? 4 : 3;
    bool inRange = true;
    for (int k = 0; k < n; k++) {
      inRange &= fVerts[k] < uint32_t(totvert);
    }
    if (!inRange || CCG_sync_face(ss, uint32_t(i), n, fVerts, &f) == CCG_ERROR_INVALID_VALUE) {
      if (!subsurf_sync_failed_once) {
        subsurf_sync_failed_once = 1;
      }
      ok = 0;
      break;
    }
    ccgdm_face_user(ss, f)[1] = fIndex ? fIndex[i] : i;
  }
  CCG_process_sync(ss);
  /* Short of memory the kernel holds part of the source: no result rather than a partial one. */
  return !CCG_is_out_of_memory(ss);
}

/* ---- Numbering ---- */

static int ccgdm_edge_point_index(CCGSubsurf *ss, CCGSubsurfEdge *e, int x, int edgeSize)
{
  // Point x counts from the edge's vertex 0 to its vertex 1. The two ends belong to the control
  // vertices, and the points between lie in one run that starts at slot 0 of the edge. With
  // edgeSize 5, x of 1, 2 and 3 gives base, base + 1 and base + 2. The slots must have been filled
  // by ccgdm_create.
  if (x == 0) {
    return ccgdm_vert_user(ss, CCG_get_edge_vertex0(e))[0];
  }
  if (x == edgeSize - 1) {
    return ccgdm_vert_user(ss, CCG_get_edge_vertex1(e))[0];
  }
  return ccgdm_edge_user(ss, e)[0] + x - 1;
}

// Maps a grid point to its vertex number. Each corner S of a face has its own grid, with (0, 0) at
// the face centre and (gridSize - 1, gridSize - 1) at the corner. Points on a border are shared
// with other grids, edges or vertices, and each case sends them to their one owner, so
// neighbouring faces get the same number. The tests must keep their order: the corner before the
// two outer sides, and those before the inner axes.
int ccgdm_face_point_index(CCGSubsurf *ss, CCGSubsurfFace *f, int S, int x, int y, int edgeSize,
                           int gridSize)
{
  const int n = CCG_get_face_num_verts(f);
  const int b = ccgdm_face_user(ss, f)[0];
  if (x == gridSize - 1 && y == gridSize - 1) {
    return ccgdm_vert_user(ss, CCG_get_face_vertex(ss, f, S))[0];
  }
  // The side x = gridSize - 1 is the half of edge S next to corner S. The distance from the corner
  // is gridSize - 1 - y, counted from the start of the edge's run if the edge begins at this
  // corner and from its end otherwise. With gridSize 3 and edgeSize 5, y = 1 gives base or base +
  // 2, while y = 0, the middle of the edge, gives base + 1 both ways.
  if (x == gridSize - 1) {
    CCGSubsurfEdge *e = CCG_get_face_edge(ss, f, S);
    const int base = ccgdm_edge_user(ss, e)[0];
    if (CCG_get_edge_vertex0(e) == CCG_get_face_vertex(ss, f, S)) {
      return base + (gridSize - 1 - y) - 1;
    }
    return base + (edgeSize - 3) - ((gridSize - 1 - y) - 1);
  }
  // The side y = gridSize - 1 lies on the preceding edge of the face, which ends at corner S. The
  // distance to the corner now runs with x, and the direction test is the same.
  if (y == gridSize - 1) {
    CCGSubsurfEdge *e = CCG_get_face_edge(ss, f, (S + n - 1) % n);
    const int base = ccgdm_edge_user(ss, e)[0];
    if (CCG_get_edge_vertex0(e) == CCG_get_face_vertex(ss, f, S)) {
      return base + (gridSize - 1 - x) - 1;
    }
    return base + (edgeSize - 3) - ((gridSize - 1 - x) - 1);
  }
  if (x == 0 && y == 0) {
    return b;
  }
  // The column x = 0 is the same line as the row y = 0 of the preceding grid. Only the rows are
  // stored, so the point is looked up there, with y taking the place of x.
  if (x == 0) {
    return b + 1 + (gridSize - 2) * ((S + n - 1) % n) + (y - 1);
  }
  if (y == 0) {
    return b + 1 + (gridSize - 2) * S + (x - 1);
  }
  // Inner points follow the centre and the n first rows, grid by grid and row by row. With
  // gridSize 5, n = 4 and S = 1, the point x = 2, y = 3 is b + 1 + 12 + 9 + 6 + 1 = b + 29.
  return b + 1 + (gridSize - 2) * n + S * (gridSize - 2) * (gridSize - 2) +
         (y - 1) * (gridSize - 2) + (x - 1);
}

/* ---- Interpolation weights ---- */

/* Entry y * g + x: four rows (subface corners) of four weights. Weight 1 is the grid's own
 * corner. False, with nothing allocated, short of memory. */
static bool subsurf_corner_weights(int g, float **r_tri, float **r_quad)
{
  float *tri = (float *)MEM_alloc_block(sizeof(float) * 16 * size_t(g) * size_t(g), "ssTriWeight");
  float *quad = (float *)MEM_alloc_block(sizeof(float) * 16 * size_t(g) * size_t(g),
                                         "ssQuadWeight");
  // Both pointers are tested together, so that a single success is given back as well and the
  // caller has nothing to free after a false.
  if (!tri || !quad) {
    mem_free_if(tri);
    mem_free_if(quad);
    return false;
  }
  for (int y = 0; y < g; y++) {
    for (int x = 0; x < g; x++) {
      for (int j = 0; j < 4; j++) {
        // Corner j walks (x, y), (x, y + 1), (x + 1, y + 1), (x + 1, y), the same order in which
        // the face functions below set v1 to v4. Changing one without the other would attach face
        // data to the wrong corners.
        const float fx = float(x + ((j == 2 || j == 3) ? 1 : 0));
        const float fy = float(y + ((j == 1 || j == 2) ? 1 : 0));
        const float u = fx / float(g), v = fy / float(g);
        const float su = 1.0f - u, sv = 1.0f - v;
        float *t = &tri[(size_t(y) * g + x) * 16 + j * 4];
        // At the centre u and v are 0 and the three weights are 1/3 each. At u = 1, v = 0, the
        // middle of the edge to the next corner, own and next get 0.5 each. At u = v = 1 the own
        // corner gets everything.
        const float c = (1.0f / 3.0f) * su * sv;
        t[0] = c + 0.5f * su * v;
        t[2] = c + 0.5f * u * sv;
        // The own weight is the remainder rather than a product of its own, which keeps the sum of
        // each row at 1. The quad weights do the same.
        t[1] = 1.0f - t[0] - t[2];
        t[3] = 0.0f;
        float *q = &quad[(size_t(y) * g + x) * 16 + j * 4];
        // The opposite corner of a quad takes a quarter at the centre and fades to 0 along both
        // outer sides. At u = v = 0 each of the four weights is 0.25.
        q[3] = (su / 2.0f) * (sv / 2.0f);
        q[0] = q[3] + (su / 2.0f) * v;
        q[2] = q[3] + u * (sv / 2.0f);
        q[1] = 1.0f - q[0] - q[2] - q[3];
      }
    }
  }
  *r_tri = tri;
  *r_quad = quad;
  return true;
}

/* Places a row of four role weights (prev, own, next, other) on the face's corner slots. */
static void place_weights(const float *row, int S, int n, float out[4])
{
  // The tables are written for a corner in general, and the rotation by S fits them to a
  // particular one. For a quad with S = 1, prev, own, next and other land on slots 0, 1, 2 and 3.
  // For a triangle with S = 0 they land on slots 2, 0, 1 and 3, where slot 3 receives the zero
  // that triangle rows carry.
  out[0] = out[1] = out[2] = out[3] = 0.0f;
  out[(S + n - 1) % n] = row[0];
  out[S] = row[1];
  out[(S + 1) % n] = row[2];
  out[n == 4 ? (S + 2) % 4 : 3] = row[3];
}

/* ---- UV subdivision ---- */

static void uv_corner_handles(UvVertMap *vmap, const MFace &mf, int faceIndex, uint32_t out[4])
{
  // Gives each corner the handle of the UV vertex it belongs to. The entries of a mesh vertex form
  // groups, and an entry marked separate opens a group. The walk remembers the latest opener until
  // it meets the entry of this face, so all corners of a group get one handle. A group opened by
  // corner 2 of face 7 has handle 7 * 4 + 2 = 30.
  const int n = mf.v4 ? 4 : 3;
  const int fv[4] = {mf.v1, mf.v2, mf.v3, mf.v4};
  for (int j = 0; j < n; j++) {
    UvMapVert *remembered = QKE_uv_vert_map_entries(vmap, fv[j]);
    for (UvMapVert *v = remembered; v; v = v->next) {
      if (v->separate) {
        remembered = v;
      }
      if (v->face == faceIndex) {
        break;
      }
    }
    out[j] = remembered ? uint32_t(remembered->face) * 4 + remembered->corner : 0;
  }
}

// Feeds the UV layout to ss as a flat mesh, with u and v as x and y. origss must already hold the
// subdivided source, with source indices as face handles, because creases are read from it.
// Vertices go in first, then edges, then faces, each built from handles that the earlier steps
// fed. Returns 0 when the vertex map cannot be made or the kernel ran out of memory.
static int subsurf_sync_from_uv(CCGSubsurf *ss, CCGSubsurf *origss, DerivedMesh *dm,
                                MTFace *tface)
{
  MFace *mface = dm->faceArray(dm);
  MVert *mvert = dm->vertArray(dm);
  const int totvert = dm->vertCount(dm), totface = dm->faceCount(dm);
  const float limit[2] = {0.0001f, 0.0001f};
  UvVertMap *vmap = QKE_uv_vert_map_create(mface, tface, totface, totvert, 0, limit);
  if (!vmap) {
    return 0;
  }
  CCG_init_full_sync(ss);
  for (int i = 0; i < totvert; i++) {
    UvMapVert *first = QKE_uv_vert_map_entries(vmap, i);
    // A vertex without entries in the map has no UV corner and therefore no place in the layout.
    if (!first) {
      continue;
    }
    // Besides the flag bit, a second separate entry in the list makes the vertex a seam, since its
    // corners then lie at different places in the layout.
    int seam = (mvert[i].flag & 0x40) != 0;
    for (UvMapVert *v = first->next; v && !seam; v = v->next) {
      seam = v->separate;
    }
    for (UvMapVert *v = first; v; v = v->next) {
      // One kernel vertex is fed per group, from the entry that opens it, under the same handle
      // that uv_corner_handles computes for the other corners of that group.
      if (v->separate) {
        const float *uv = tface[v->face].uv[v->corner];
        const float co[3] = {uv[0], uv[1], 0.0f};
        CCG_sync_vertex(ss, uint32_t(v->face) * 4 + v->corner, co, seam, nullptr);
      }
    }
  }
  // Holds the handle pairs already fed, so an edge shared by faces of one UV island goes into the
  // kernel once, under the handle of the first face corner that reached it.
  EdgeHash *ehash = QVI_edgehash_create();
  for (int i = 0; i < totface; i++) {
    const MFace &mf = mface[i];
    const int n = mf.v4 ? 4 : 3;
    const int fv[4] = {mf.v1, mf.v2, mf.v3, mf.v4};
    uint32_t handles[4];
    uv_corner_handles(vmap, mf, i, handles);
    CCGSubsurfFace *origf = CCG_get_face(origss, uint32_t(i));
    for (int j = 0; j < n; j++) {
      const uint32_t a = handles[j], b = handles[(j + 1) % n];
      if (QVI_edgehash_contains(ehash, a, b)) {
        continue;
      }
      float crease;
      // An edge whose two ends both carry the flag bit is creased for all levels, so the layout
      // keeps its outline there. Any other edge takes the crease of the mesh edge in the same slot
      // of the same face, or 0 when the mesh kernel does not have that face.
      if ((mvert[fv[j]].flag & 0x40) && (mvert[fv[(j + 1) % n]].flag & 0x40)) {
        crease = float(CCG_get_subdivision_levels(origss));
      }
      else {
        CCGSubsurfEdge *oe = origf ? CCG_get_face_edge(origss, origf, j) : nullptr;
        crease = oe ? CCG_get_edge_crease(oe) : 0.0f;
      }
      CCG_sync_edge(ss, uint32_t(i) * 4 + uint32_t(j), a, b, crease, nullptr);
      QVI_edgehash_insert(ehash, a, b, nullptr);
    }
  }
  QVI_edgehash_delete(ehash, nullptr);
  for (int i = 0; i < totface; i++) {
    uint32_t handles[4];
    uv_corner_handles(vmap, mface[i], i, handles);
    CCG_sync_face(ss, uint32_t(i), mface[i].v4 ? 4 : 3, handles, nullptr);
  }
  QKE_uv_vert_map_free(vmap);
  CCG_process_sync(ss);
  return !CCG_is_out_of_memory(ss);
}

/* False when memory ran short for the layer's own kernel. */
static bool subsurf_apply_uv_layer(int n, CCGSubsurf *ss, DerivedMesh *source,
                                   DerivedMesh *result)
{
  // Layer n must exist in the source and in the result. When either is missing there is nothing to
  // subdivide, and that counts as success: false is kept for lack of memory.
  MTFace *tface = (MTFace *)CustomData_nth_layer_data(&source->faceData, CDMTFace, n);
  MTFace *tf = (MTFace *)CustomData_nth_layer_data(&result->faceData, CDMTFace, n);
  if (!tface || !tf) {
    return true;
  }
  // The level is taken from the mesh's kernel, so that both have equal grids and the UV faces can
  // be written one for one over the result's faces. The kernel lives for this one call, hence the
  // arena.
  CCGSubsurf *uvss = subsurf_get_kernel(0, nullptr, CCG_get_subdivision_levels(ss), 1);
  if (!uvss) {
    return false;
  }
  if (!subsurf_sync_from_uv(uvss, ss, source, tface)) {
    CCG_subsurf_free(uvss);
    return false;
  }
  const int gridSize = CCG_get_grid_size(uvss), gridCells = gridSize - 1;
  const int totface = CCG_get_num_faces(uvss);
  // Faces are collected by handle first, because the result's faces are numbered in the order of
  // the source faces and the iterator promises no such order.
  CCGSubsurfFace **faceMap = (CCGSubsurfFace **)MEM_alloc_block_zeroed(
      sizeof(void *) * size_t(totface > 0 ? totface : 1), "facemapuv");
  if (!faceMap) {
    CCG_subsurf_free(uvss);
    return false;
  }
  CCGSubsurfIterator *it = CCG_get_face_iterator(uvss);
  for (; !CCG_iterator_is_stopped(it); CCG_iterator_next(it)) {
    CCGSubsurfFace *f = (CCGSubsurfFace *)CCG_iterator_get_current(it);
    const uint32_t h = CCG_get_face_handle(uvss, f);
    if (h < uint32_t(totface)) {
      faceMap[h] = f;
    }
  }
  CCG_iterator_free(it);
  for (int i = 0; i < totface; i++) {
    CCGSubsurfFace *f = faceMap[i];
    if (!f) {
      continue;
    }
    for (int S = 0; S < CCG_get_face_num_verts(f); S++) {
      for (int y = 0; y < gridCells; y++) {
        for (int x = 0; x < gridCells; x++) {
          const int corners[4][2] = {{x, y}, {x, y + 1}, {x + 1, y + 1}, {x + 1, y}};
          for (int k = 0; k < 4; k++) {
            // Reading a grid point as a float pointer relies on the position being the first
            // member of DMGridPoint. The first two coordinates are the subdivided UV.
            const float *co = (const float *)CCG_get_face_grid_data(uvss, f, S, corners[k][0],
                                                                    corners[k][1]);
            tf->uv[k][0] = co[0];
            tf->uv[k][1] = co[1];
          }
          tf++;
        }
      }
    }
  }
  MEM_free_block(faceMap);
  CCG_subsurf_free(uvss);
  return true;
}

/* ---- Single elements and arrays ---- */

static int ccgdm_vert_count(DerivedMesh *dm) { return CCG_get_num_final_vertices(ccgdm_of(dm)->ss); }
static int ccgdm_edge_count(DerivedMesh *dm) { return CCG_get_num_final_edges(ccgdm_of(dm)->ss); }
static int ccgdm_face_count(DerivedMesh *dm) { return CCG_get_num_final_faces(ccgdm_of(dm)->ss); }

// Packs the normal into shorts: 1.0 becomes 32767 and 0.5 becomes 16383, as the cast drops the
// fraction. Components have to lie within -1 to 1 to fit.
static void point_to_mvert(const DMGridPoint *p, MVert *mv)
{
  mv->co[0] = p->co[0];
  mv->co[1] = p->co[1];
  mv->co[2] = p->co[2];
  for (int i = 0; i < 3; i++) {
    mv->no[i] = short(p->no[i] * 32767.0f);
  }
}

/* The last map entry whose first index is at most index (the maps are in ascending order). */
template <typename T, typename F> static int ccgdm_find_entry(const T *map, int count, int index,
                                                               F first)
{
  // Binary search over at least one entry. Rounding mid upwards is needed for the loop to end,
  // since lo = mid with mid rounded down would stand still at hi = lo + 1. For first indices 0,
  // 13, 26 and index 20, mid = 1 is accepted, mid = 2 is rejected, and 1 is returned. An index
  // below the first entry also returns 0, so callers check the range themselves.
  int lo = 0, hi = count - 1;
  while (lo < hi) {
    const int mid = (lo + hi + 1) / 2;
    if (first(map[mid]) <= index) {
      lo = mid;
    }
    else {
      hi = mid - 1;
    }
  }
  return lo;
}

// Finds one vertex by undoing the numbering that ccgdm_create laid down, so the two must be
// changed together. The output is zeroed first, and an index that matches no point leaves it that
// way.
static void ccgdm_copy_vert(DerivedMesh *dm, int index, MVert *mv)
{
  CCGDerivedMesh *ccgdm = ccgdm_of(dm);
  CCGSubsurf *ss = ccgdm->ss;
  memset(mv, 0, sizeof(*mv));
  const int totvert = CCG_get_num_vertices(ss), totedge = CCG_get_num_edges(ss);
  const int totface = CCG_get_num_faces(ss);
  const int gridSize = CCG_get_grid_size(ss);
  const DMGridPoint *p = nullptr;
  // The faces' vertices end where the first edge's begin, or the first control vertex when there
  // are no edges. With neither, index + 1 makes the test true, and every index belongs to the
  // faces.
  if (totface && index < (totedge ? ccgdm->edgeMap[0].firstVert
                                  : (totvert ? ccgdm->vertMap[0].firstVert : index + 1)))
  {
    const int i = ccgdm_find_entry(ccgdm->faceMap, totface, index,
                                   [](const CCGDMFaceMapEntry &e) { return e.firstVert; });
    CCGSubsurfFace *f = ccgdm->faceMap[i].face;
    const int n = CCG_get_face_num_verts(f);
    // k is the position within the face and s the inner points along one side. At level 2 a quad
    // has s = 1: k = 0 is the centre, 1 to 4 are the rows, 5 to 8 the inner points, and k = 7
    // gives m = 2 and so grid 2, point (1, 1). At level 1 s is 0, and both range tests fail before
    // anything is divided by it.
    const int k = index - ccgdm->faceMap[i].firstVert, s = gridSize - 2;
    if (k == 0) {
      p = (const DMGridPoint *)CCG_get_face_center_data(f);
    }
    else if (k < n * s + 1) {
      const int grid = (k - 1) / s, x = (k - 1) % s + 1;
      p = (const DMGridPoint *)CCG_get_face_grid_data(ss, f, grid, x, 0);
    }
    else if (k < n * s + 1 + n * s * s) {
      const int m = k - (n * s + 1);
      const int grid = m / (s * s), y = (m % (s * s)) / s + 1, x = (m % (s * s)) % s + 1;
      p = (const DMGridPoint *)CCG_get_face_grid_data(ss, f, grid, x, y);
    }
  }
  else if (totedge && index < (totvert ? ccgdm->vertMap[0].firstVert : index + 1)) {
    const int i = ccgdm_find_entry(ccgdm->edgeMap, totedge, index,
                                   [](const CCGDMEdgeMapEntry &e) { return e.firstVert; });
    // The + 1 skips point 0 of the edge, which is its end vertex and is numbered among the control
    // vertices.
    p = (const DMGridPoint *)CCG_get_edge_data(ss, ccgdm->edgeMap[i].edge,
                                               index - ccgdm->edgeMap[i].firstVert + 1);
  }
  else if (totvert) {
    const int i = index - ccgdm->vertMap[0].firstVert;
    if (i >= 0 && i < totvert) {
      p = (const DMGridPoint *)CCG_get_vertex_data(ss, ccgdm->vertMap[i].vert);
    }
  }
  if (p) {
    point_to_mvert(p, mv);
  }
}

// Counts the edges that belong to one grid: the row y = 0 and the lines between the inner points
// and the border. The column x = 0 is left to the preceding grid and the outer sides to the source
// edges, so no edge is counted twice. With gridSize 3 that is 2 + 2 * 1 * 2 = 6, or 24 for a quad.
static int ccgdm_grid_edges(int gridSize) { return (gridSize - 1) + 2 * (gridSize - 2) * (gridSize - 1); }

/* The two grid points of edge k inside one grid. */
static void ccgdm_grid_edge_points(int k, int gridSize, int r_xy[2][2])
{
  // The first gridSize - 1 edges run along the row y = 0.
  if (k < gridSize - 1) {
    r_xy[0][0] = k, r_xy[0][1] = 0, r_xy[1][0] = k + 1, r_xy[1][1] = 0;
    return;
  }
  // The rest come in pairs: the even one runs in y on column x, and the odd one is its mirror
  // image with x and y swapped. With gridSize 3 and k = 5, kk is 3, x and y are both 1, and the
  // edge joins (1, 1) and (2, 1).
  const int kk = k - (gridSize - 1);
  const int x = (kk / 2) / (gridSize - 1) + 1, y = (kk / 2) % (gridSize - 1);
  if (kk % 2 == 0) {
    r_xy[0][0] = x, r_xy[0][1] = y, r_xy[1][0] = x, r_xy[1][1] = y + 1;
  }
  else {
    r_xy[0][0] = y, r_xy[0][1] = x, r_xy[1][0] = y + 1, r_xy[1][1] = x;
  }
}

// Flags for the pieces of a source edge. Bit 0x80 is set when no face uses the edge, bits 0x4 and
// 0x200 are carried over from the source, and 0x2 and 0x20 are set in both branches. The handle is
// the edge's index in edgeFlags.
static short ccgdm_edge_flag(CCGDerivedMesh *ccgdm, CCGSubsurfEdge *e, int handle)
{
  short flag = CCG_get_edge_num_faces(e) ? 0 : 0x80;
  if (ccgdm->edgeFlags) {
    flag |= short((ccgdm->edgeFlags[handle] & (0x4 | 0x200)) | 0x2 | 0x20);
  }
  else {
    flag |= 0x2 | 0x20;
  }
  return flag;
}

// Works like ccgdm_copy_vert: the index is split into a source element and a position inside it,
// and the end points are turned into vertex numbers by the two point index functions. An index out
// of range leaves a zeroed edge.
static void ccgdm_copy_edge(DerivedMesh *dm, int index, MEdge *med)
{
  CCGDerivedMesh *ccgdm = ccgdm_of(dm);
  CCGSubsurf *ss = ccgdm->ss;
  memset(med, 0, sizeof(*med));
  const int totedge = CCG_get_num_edges(ss), totface = CCG_get_num_faces(ss);
  const int gridSize = CCG_get_grid_size(ss), edgeSize = CCG_get_edge_size(ss);
  const int firstEdgeEdge = totedge ? ccgdm->edgeMap[0].firstEdge : dm->numEdges;
  if (totface && index < firstEdgeEdge) {
    const int i = ccgdm_find_entry(ccgdm->faceMap, totface, index,
                                   [](const CCGDMFaceMapEntry &e) { return e.firstEdge; });
    CCGSubsurfFace *f = ccgdm->faceMap[i].face;
    const int per = ccgdm_grid_edges(gridSize);
    int k = index - ccgdm->faceMap[i].firstEdge;
    const int grid = k / per;
    k %= per;
    // Corner count of the face bounds the grid number, because an index past the face's own edges
    // would otherwise address a grid that does not exist.
    if (grid >= CCG_get_face_num_verts(f)) {
      return;
    }
    int xy[2][2];
    ccgdm_grid_edge_points(k, gridSize, xy);
    med->v1 = ccgdm_face_point_index(ss, f, grid, xy[0][0], xy[0][1], edgeSize, gridSize);
    med->v2 = ccgdm_face_point_index(ss, f, grid, xy[1][0], xy[1][1], edgeSize, gridSize);
  }
  else if (totedge) {
    // Each source edge yields edgeSize - 1 pieces, so a division finds it without a search. With
    // edgeSize 5, offset 6 is piece 2 of edge 1.
    const int i = (index - firstEdgeEdge) / (edgeSize - 1);
    if (i < 0 || i >= totedge) {
      return;
    }
    const int x = index - ccgdm->edgeMap[i].firstEdge;
    CCGSubsurfEdge *e = ccgdm->edgeMap[i].edge;
    med->v1 = ccgdm_edge_point_index(ss, e, x, edgeSize);
    med->v2 = ccgdm_edge_point_index(ss, e, x + 1, edgeSize);
    med->flag = ccgdm_edge_flag(ccgdm, e, i);
  }
}

// Each grid holds gridCells * gridCells faces, counted row by row. At level 2, k = 6 in a source
// face means grid 1 and cell 2, which is x = 0, y = 1.
static void ccgdm_copy_face(DerivedMesh *dm, int index, MFace *mf)
{
  CCGDerivedMesh *ccgdm = ccgdm_of(dm);
  CCGSubsurf *ss = ccgdm->ss;
  memset(mf, 0, sizeof(*mf));
  const int totface = CCG_get_num_faces(ss);
  if (!totface) {
    return;
  }
  const int gridSize = CCG_get_grid_size(ss), edgeSize = CCG_get_edge_size(ss);
  const int gridCells = gridSize - 1;
  const int i = ccgdm_find_entry(ccgdm->faceMap, totface, index,
                                 [](const CCGDMFaceMapEntry &e) { return e.firstFace; });
  CCGSubsurfFace *f = ccgdm->faceMap[i].face;
  int k = index - ccgdm->faceMap[i].firstFace;
  const int grid = k / (gridCells * gridCells);
  k %= gridCells * gridCells;
  if (grid >= CCG_get_face_num_verts(f)) {
    return;
  }
  const int y = k / gridCells, x = k % gridCells;
  mf->v1 = ccgdm_face_point_index(ss, f, grid, x, y, edgeSize, gridSize);
  mf->v2 = ccgdm_face_point_index(ss, f, grid, x, y + 1, edgeSize, gridSize);
  mf->v3 = ccgdm_face_point_index(ss, f, grid, x + 1, y + 1, edgeSize, gridSize);
  mf->v4 = ccgdm_face_point_index(ss, f, grid, x + 1, y, edgeSize, gridSize);
  if (ccgdm->faceFlags) {
    mf->flag = ccgdm->faceFlags[i * 2];
    // The material number is stored in a char, and the detour over unsigned char brings values
    // from 128 to 255 back as they were: 200 is stored as -56 and read as 200 again.
    mf->mat_nr = short((unsigned char)ccgdm->faceFlags[i * 2 + 1]);
  }
  else {
    mf->flag = 0x1;
  }
}

// Writes all vertices in one sweep, in exactly the order of the numbering: centre, rows and inner
// points of each face, then edge points, then control vertices. The running index i replaces the
// lookups of ccgdm_copy_vert, so a change of order here would break the indices in edges and
// faces. The array must hold every final vertex.
static void ccgdm_copy_vert_array(DerivedMesh *dm, MVert *mvert)
{
  CCGDerivedMesh *ccgdm = ccgdm_of(dm);
  CCGSubsurf *ss = ccgdm->ss;
  const int gridSize = CCG_get_grid_size(ss), edgeSize = CCG_get_edge_size(ss);
  int i = 0;
  for (int index = 0; index < CCG_get_num_faces(ss); index++) {
    CCGSubsurfFace *f = ccgdm->faceMap[index].face;
    const int n = CCG_get_face_num_verts(f);
    point_to_mvert((DMGridPoint *)CCG_get_face_center_data(f), &mvert[i++]);
    for (int S = 0; S < n; S++) {
      for (int x = 1; x < gridSize - 1; x++) {
        point_to_mvert((DMGridPoint *)CCG_get_face_grid_data(ss, f, S, x, 0), &mvert[i++]);
      }
    }
    for (int S = 0; S < n; S++) {
      for (int y = 1; y < gridSize - 1; y++) {
        for (int x = 1; x < gridSize - 1; x++) {
          point_to_mvert((DMGridPoint *)CCG_get_face_grid_data(ss, f, S, x, y), &mvert[i++]);
        }
      }
    }
  }
  for (int index = 0; index < CCG_get_num_edges(ss); index++) {
    for (int x = 1; x < edgeSize - 1; x++) {
      point_to_mvert((DMGridPoint *)CCG_get_edge_data(ss, ccgdm->edgeMap[index].edge, x),
                     &mvert[i++]);
    }
  }
  for (int index = 0; index < CCG_get_num_vertices(ss); index++) {
    point_to_mvert((DMGridPoint *)CCG_get_vertex_data(ss, ccgdm->vertMap[index].vert),
                   &mvert[i++]);
  }
}

static void ccgdm_copy_edge_array(DerivedMesh *dm, MEdge *medge)
{
  CCGDerivedMesh *ccgdm = ccgdm_of(dm);
  CCGSubsurf *ss = ccgdm->ss;
  const int gridSize = CCG_get_grid_size(ss), edgeSize = CCG_get_edge_size(ss);
  // With inner edges switched off this is 0, and the loop below then leaves the flag of those
  // entries as the caller's array held it.
  const short innerFlag = ccgdm->drawInnerEdges ? short(0x2 | 0x20) : 0;
  int i = 0;
  for (int index = 0; index < CCG_get_num_faces(ss); index++) {
    CCGSubsurfFace *f = ccgdm->faceMap[index].face;
    for (int S = 0; S < CCG_get_face_num_verts(f); S++) {
      for (int k = 0; k < ccgdm_grid_edges(gridSize); k++) {
        int xy[2][2];
        ccgdm_grid_edge_points(k, gridSize, xy);
        MEdge *med = &medge[i++];
        med->v1 = ccgdm_face_point_index(ss, f, S, xy[0][0], xy[0][1], edgeSize, gridSize);
        med->v2 = ccgdm_face_point_index(ss, f, S, xy[1][0], xy[1][1], edgeSize, gridSize);
        if (innerFlag) {
          med->flag = innerFlag;
        }
      }
    }
  }
  for (int index = 0; index < CCG_get_num_edges(ss); index++) {
    CCGSubsurfEdge *e = ccgdm->edgeMap[index].edge;
    // The flags are the same for all pieces of a source edge, so they are worked out once per
    // edge.
    const short flag = ccgdm_edge_flag(ccgdm, e, index);
    for (int x = 0; x < edgeSize - 1; x++) {
      MEdge *med = &medge[i++];
      med->v1 = ccgdm_edge_point_index(ss, e, x, edgeSize);
      med->v2 = ccgdm_edge_point_index(ss, e, x + 1, edgeSize);
      med->flag = flag;
    }
  }
}

// The nesting of the loops, face, grid, y, x, is the face numbering itself. It must agree with
// ccgdm_copy_face, with the layer interpolation in ccgdm_create and with the UV writing in
// subsurf_apply_uv_layer.
static void ccgdm_copy_face_array(DerivedMesh *dm, MFace *mface)
{
  CCGDerivedMesh *ccgdm = ccgdm_of(dm);
  CCGSubsurf *ss = ccgdm->ss;
  const int gridSize = CCG_get_grid_size(ss), edgeSize = CCG_get_edge_size(ss);
  const int gridCells = gridSize - 1;
  int i = 0;
  for (int index = 0; index < CCG_get_num_faces(ss); index++) {
    CCGSubsurfFace *f = ccgdm->faceMap[index].face;
    const char flag = ccgdm->faceFlags ? ccgdm->faceFlags[index * 2] : char(0x1);
    const short mat = ccgdm->faceFlags ? short((unsigned char)ccgdm->faceFlags[index * 2 + 1]) : 0;
    for (int S = 0; S < CCG_get_face_num_verts(f); S++) {
      for (int y = 0; y < gridCells; y++) {
        for (int x = 0; x < gridCells; x++) {
          MFace *mf = &mface[i++];
          mf->v1 = ccgdm_face_point_index(ss, f, S, x, y, edgeSize, gridSize);
          mf->v2 = ccgdm_face_point_index(ss, f, S, x, y + 1, edgeSize, gridSize);
          mf->v3 = ccgdm_face_point_index(ss, f, S, x + 1, y + 1, edgeSize, gridSize);
          mf->v4 = ccgdm_face_point_index(ss, f, S, x + 1, y, edgeSize, gridSize);
          mf->flag = flag;
          mf->mat_nr = mat;
        }
      }
    }
  }
}

/* ---- Original-index layers ---- */

static void *ccgdm_vert_layer_array(DerivedMesh *dm, int kind)
{
  if (kind != CDOrigIndex) {
    return kind == CDMVert ? dm->vertArray(dm) : CustomData_active_layer_data(&dm->vertData, kind);
  }
  CCGDerivedMesh *ccgdm = ccgdm_of(dm);
  CCGSubsurf *ss = ccgdm->ss;
  // Original indices are not kept with the mesh but filled in from the kernel's user data whenever
  // they are asked for. Null means the layer could not be added.
  int *origindex = (int *)DM_vert_layer_add(dm, CDOrigIndex, CD_ZEROED, nullptr);
  if (!origindex) {
    return nullptr;
  }
  const int totvert = CCG_get_num_vertices(ss);
  const int numVerts = dm->numVerts;
  int a = 0;
  // Vertices made inside faces and on edges have no original and get -1. The control vertices are
  // the last totvert entries, so they can be filled from the end of this loop onwards.
  for (; a < numVerts - totvert; a++) {
    origindex[a] = -1;
  }
  for (int index = 0; index < totvert; index++) {
    origindex[a++] = ccgdm_vert_user(ss, ccgdm->vertMap[index].vert)[1];
  }
  return origindex;
}

static void *ccgdm_edge_layer_array(DerivedMesh *dm, int kind)
{
  if (kind != CDOrigIndex) {
    return kind == CDMEdge ? dm->edgeArray(dm) : CustomData_active_layer_data(&dm->edgeData, kind);
  }
  CCGDerivedMesh *ccgdm = ccgdm_of(dm);
  CCGSubsurf *ss = ccgdm->ss;
  int *origindex = (int *)DM_edge_layer_add(dm, CDOrigIndex, CD_ZEROED, nullptr);
  if (!origindex) {
    return nullptr;
  }
  const int totedge = CCG_get_num_edges(ss), edgeSize = CCG_get_edge_size(ss);
  int a = 0;
  // Edges inside faces come first and stand for no source edge, hence -1. After them, each source
  // edge's index is repeated for its edgeSize - 1 pieces.
  for (; a < dm->numEdges - totedge * (edgeSize - 1); a++) {
    origindex[a] = -1;
  }
  for (int index = 0; index < totedge; index++) {
    const int orig = ccgdm_edge_user(ss, ccgdm->edgeMap[index].edge)[1];
    for (int i = 0; i < edgeSize - 1; i++) {
      origindex[a++] = orig;
    }
  }
  return origindex;
}

static void *ccgdm_face_layer_array(DerivedMesh *dm, int kind)
{
  if (kind != CDOrigIndex) {
    return kind == CDMFace ? dm->faceArray(dm) : CustomData_active_layer_data(&dm->faceData, kind);
  }
  CCGDerivedMesh *ccgdm = ccgdm_of(dm);
  CCGSubsurf *ss = ccgdm->ss;
  int *origindex = (int *)DM_face_layer_add(dm, CDOrigIndex, CD_ZEROED, nullptr);
  if (!origindex) {
    return nullptr;
  }
  const int gridCells = CCG_get_grid_size(ss) - 1;
  int a = 0;
  for (int index = 0; index < CCG_get_num_faces(ss); index++) {
    CCGSubsurfFace *f = ccgdm->faceMap[index].face;
    const int orig = ccgdm_face_user(ss, f)[1];
    // Every subdivided face lies within a source face, so there is no -1 block here. A quad at
    // level 2 repeats its index 4 * 2 * 2 = 16 times.
    const int count = CCG_get_face_num_verts(f) * gridCells * gridCells;
    for (int i = 0; i < count; i++) {
      origindex[a++] = orig;
    }
  }
  return origindex;
}

/* ---- Grids ---- */

static int ccgdm_grid_count(DerivedMesh *dm)
{
  // There is one grid per face corner, so a quad and two triangles give 4 + 3 + 3 = 10. The sum is
  // taken anew at each call.
  CCGDerivedMesh *ccgdm = ccgdm_of(dm);
  int num = 0;
  for (int i = 0; i < CCG_get_num_faces(ccgdm->ss); i++) {
    num += CCG_get_face_num_verts(ccgdm->faceMap[i].face);
  }
  return num;
}

static int ccgdm_grid_size(DerivedMesh *dm) { return CCG_get_grid_size(ccgdm_of(dm)->ss); }

// Finds the grid on the far side of a face's edge, or -1 when the edge does not join exactly two
// different faces. The offset chooses between the two grids that touch the edge there: neighbours
// with matching winding run along a shared edge in opposite directions, so the corner that starts
// the edge in one face ends it in the other. gridOffset must be filled beforehand.
static int ccgdm_neighbour_grid(CCGDerivedMesh *ccgdm, CCGSubsurfFace *f, int edgeSlot,
                                int offset)
{
  CCGSubsurf *ss = ccgdm->ss;
  CCGSubsurfEdge *e = CCG_get_face_edge(ss, f, edgeSlot);
  if (CCG_get_edge_num_faces(e) != 2) {
    return -1;
  }
  CCGSubsurfFace *h = CCG_get_edge_face(e, 0) == f ? CCG_get_edge_face(e, 1)
                                                    : CCG_get_edge_face(e, 0);
  if (h == f) {
    return -1;
  }
  const int n = CCG_get_face_num_verts(h);
  int j = 0;
  while (j < n && CCG_get_face_edge(ss, h, j) != e) {
    j++;
  }
  return ccgdm->gridOffset[CCG_get_face_handle(ss, h)] + (j + offset) % n;
}

// Builds the grid tables on first use, with gridData as the sign that they exist. The grid
// pointers lead into the kernel's own storage and are good only as long as the kernel lives and
// keeps its faces.
void ccgdm_build_grids(CCGDerivedMesh *ccgdm)
{
  if (ccgdm->gridData) {
    return;
  }
  DerivedMesh *dm = &ccgdm->dm;
  CCGSubsurf *ss = ccgdm->ss;
  const int numGrids = ccgdm_grid_count(dm);
  const int totface = CCG_get_num_faces(ss);
  ccgdm->gridData = (DMGridPoint **)MEM_alloc_block_zeroed(
      sizeof(DMGridPoint *) * size_t(numGrids > 0 ? numGrids : 1), "ccgdm.gridData");
  ccgdm->gridAdjacency = (DMGridNeighbours *)MEM_alloc_block_zeroed(
      sizeof(DMGridNeighbours) * size_t(numGrids > 0 ? numGrids : 1), "ccgdm.gridAdjacency");
  ccgdm->gridOffset = (int *)MEM_alloc_block_zeroed(sizeof(int) * size_t(totface > 0 ? totface : 1),
                                                    "ccgdm.gridOffset");
  ccgdm->gridFaces = (CCGSubsurfFace **)MEM_alloc_block_zeroed(
      sizeof(void *) * size_t(numGrids > 0 ? numGrids : 1), "ccgdm.gridFaces");
  // The offsets need a pass of their own, because ccgdm_neighbour_grid reads the offset of faces
  // that the main loop has not reached yet.
  for (int index = 0, g = 0; index < totface; index++) {
    ccgdm->gridOffset[index] = g;
    g += CCG_get_face_num_verts(ccgdm->faceMap[index].face);
  }
  int gIndex = 0;
  for (int index = 0; index < totface; index++) {
    CCGSubsurfFace *f = ccgdm->faceMap[index].face;
    const int n = CCG_get_face_num_verts(f);
    for (int S = 0; S < n; S++, gIndex++) {
      ccgdm->gridData[gIndex] = (DMGridPoint *)CCG_get_face_grid_data_array(ss, f, S);
      ccgdm->gridFaces[gIndex] = f;
      DMGridNeighbours &adj = ccgdm->gridAdjacency[gIndex];
      // Slots 0 and 3 are the next and the preceding grid of the same face, and slots 1 and 2 lie
      // across the face's edges S - 1 and S. If a quad's grids start at 8, its grid 11 has S = 3,
      // next 11 - 3 + 0 = 8 and preceding 11 - 3 + 2 = 10.
      adj.index[0] = gIndex - S + (S + 1) % n;
      adj.rotation[0] = 3;
      adj.index[1] = ccgdm_neighbour_grid(ccgdm, f, (S + n - 1) % n, 0);
      adj.rotation[1] = 1;
      adj.index[2] = ccgdm_neighbour_grid(ccgdm, f, S, 1);
      adj.rotation[2] = 3;
      adj.index[3] = gIndex - S + (S + n - 1) % n;
      adj.rotation[3] = 1;
    }
  }
}

static DMGridPoint **ccgdm_grid_data(DerivedMesh *dm)
{
  ccgdm_build_grids(ccgdm_of(dm));
  return ccgdm_of(dm)->gridData;
}
static DMGridNeighbours *ccgdm_grid_adjacency(DerivedMesh *dm)
{
  ccgdm_build_grids(ccgdm_of(dm));
  return ccgdm_of(dm)->gridAdjacency;
}
static int *ccgdm_grid_offsets(DerivedMesh *dm)
{
  ccgdm_build_grids(ccgdm_of(dm));
  return ccgdm_of(dm)->gridOffset;
}

/* ---- Mapped elements, bounds, coordinates ---- */

static void ccgdm_foreach_mapped_vert(DerivedMesh *dm, DMMappedVertFn fn, void *user)
{
  // Visits the control vertices only, at their subdivided positions. An original index of -1 marks
  // an element without a counterpart, and it is left out here as in the edge and face versions.
  CCGSubsurf *ss = ccgdm_of(dm)->ss;
  CCGSubsurfIterator *it = CCG_get_vertex_iterator(ss);
  for (; !CCG_iterator_is_stopped(it); CCG_iterator_next(it)) {
    CCGSubsurfVertex *v = (CCGSubsurfVertex *)CCG_iterator_get_current(it);
    const int index = ccgdm_vert_user(ss, v)[1];
    if (index != -1) {
      const DMGridPoint *p = (const DMGridPoint *)CCG_get_vertex_data(ss, v);
      fn(user, index, p->co, p->no, nullptr);
    }
  }
  CCG_iterator_free(it);
}

static void ccgdm_foreach_mapped_edge(DerivedMesh *dm, DMMappedEdgeFn fn, void *user)
{
  CCGSubsurf *ss = ccgdm_of(dm)->ss;
  const int edgeSize = CCG_get_edge_size(ss);
  CCGSubsurfIterator *it = CCG_get_edge_iterator(ss);
  for (; !CCG_iterator_is_stopped(it); CCG_iterator_next(it)) {
    CCGSubsurfEdge *e = (CCGSubsurfEdge *)CCG_iterator_get_current(it);
    const int index = ccgdm_edge_user(ss, e)[1];
    if (index != -1) {
      const DMGridPoint *p = (const DMGridPoint *)CCG_get_edge_data_array(ss, e);
      // The callback runs edgeSize - 1 times for each source edge, once per piece, with the same
      // index.
      for (int x = 0; x < edgeSize - 1; x++) {
        fn(user, index, p[x].co, p[x + 1].co);
      }
    }
  }
  CCG_iterator_free(it);
}

static void ccgdm_foreach_mapped_face_centre(DerivedMesh *dm, DMMappedFaceCentreFn fn, void *user)
{
  CCGSubsurf *ss = ccgdm_of(dm)->ss;
  CCGSubsurfIterator *it = CCG_get_face_iterator(ss);
  for (; !CCG_iterator_is_stopped(it); CCG_iterator_next(it)) {
    CCGSubsurfFace *f = (CCGSubsurfFace *)CCG_iterator_get_current(it);
    const int index = ccgdm_face_user(ss, f)[1];
    if (index != -1) {
      // Point (0, 0) of any grid is the face centre, so grid 0 serves for triangles and quads
      // alike.
      const DMGridPoint *p = (const DMGridPoint *)CCG_get_face_grid_data(ss, f, 0, 0, 0);
      fn(user, index, p->co, p->no);
    }
  }
  CCG_iterator_free(it);
}

static void minmax_point(const float *co, float min[3], float max[3])
{
  for (int i = 0; i < 3; i++) {
    min[i] = co[i] < min[i] ? co[i] : min[i];
    max[i] = co[i] > max[i] ? co[i] : max[i];
  }
}

// Widens the bounds passed in rather than starting afresh, so the caller has to initialise them. A
// mesh without vertices sets them to zero instead.
static void ccgdm_min_max(DerivedMesh *dm, float min[3], float max[3])
{
  CCGSubsurf *ss = ccgdm_of(dm)->ss;
  if (CCG_get_num_vertices(ss) == 0) {
    min[0] = min[1] = min[2] = max[0] = max[1] = max[2] = 0.0f;
  }
  const int edgeSize = CCG_get_edge_size(ss), gridSize = CCG_get_grid_size(ss);
  CCGSubsurfIterator *it = CCG_get_vertex_iterator(ss);
  for (; !CCG_iterator_is_stopped(it); CCG_iterator_next(it)) {
    minmax_point((float *)CCG_get_vertex_data(ss, (CCGSubsurfVertex *)CCG_iterator_get_current(it)),
                 min, max);
  }
  CCG_iterator_free(it);
  // Edge ends and grid borders are visited more than once, which does not change a minimum or
  // maximum.
  for (it = CCG_get_edge_iterator(ss); !CCG_iterator_is_stopped(it); CCG_iterator_next(it)) {
    CCGSubsurfEdge *e = (CCGSubsurfEdge *)CCG_iterator_get_current(it);
    for (int x = 0; x < edgeSize; x++) {
      minmax_point((float *)CCG_get_edge_data(ss, e, x), min, max);
    }
  }
  CCG_iterator_free(it);
  for (it = CCG_get_face_iterator(ss); !CCG_iterator_is_stopped(it); CCG_iterator_next(it)) {
    CCGSubsurfFace *f = (CCGSubsurfFace *)CCG_iterator_get_current(it);
    for (int S = 0; S < CCG_get_face_num_verts(f); S++) {
      for (int y = 0; y < gridSize; y++) {
        for (int x = 0; x < gridSize; x++) {
          minmax_point((float *)CCG_get_face_grid_data(ss, f, S, x, y), min, max);
        }
      }
    }
  }
  CCG_iterator_free(it);
}

// Goes through the full index lookup at each call. For all vertices ccgdm_copy_vert_cos does the
// work in a single sweep.
static void ccgdm_vert_co(DerivedMesh *dm, int index, float r_co[3])
{
  MVert mv;
  ccgdm_copy_vert(dm, index, &mv);
  r_co[0] = mv.co[0], r_co[1] = mv.co[1], r_co[2] = mv.co[2];
}

static void ccgdm_vert_normal(DerivedMesh *dm, int index, float r_no[3])
{
  MVert mv;
  ccgdm_copy_vert(dm, index, &mv);
  for (int i = 0; i < 3; i++) {
    // The normal has passed through the shorts of MVert, so it comes back with steps of 1/32767
    // and not with the kernel's full precision.
    r_no[i] = float(mv.no[i]) * (1.0f / 32767.0f);
  }
}

static void ccgdm_copy_vert_cos(DerivedMesh *dm, float (*cos)[3])
{
  const int n = dm->numVerts;
  MVert *verts = MEM_calloc_array<MVert>(size_t(n > 0 ? n : 1), "vertmap");
  ccgdm_copy_vert_array(dm, verts);
  for (int i = 0; i < n; i++) {
    cos[i][0] = verts[i].co[0], cos[i][1] = verts[i].co[1], cos[i][2] = verts[i].co[2];
  }
  MEM_free_block(verts);
}

/* ---- Sculpting ---- */

static ListBase *ccgdm_vert_face_map(Object *ob, DerivedMesh *dm)
{
  CCGDerivedMesh *ccgdm = ccgdm_of(dm);
  // The map describes the faces of the object's own mesh, not the subdivided ones. It is built
  // once and then kept until ccgdm_release. With multires, or for an object that is not a mesh,
  // nothing is built.
  if (!ccgdm->multires.mmd && !ccgdm->vertFaceLists && ob && ob->type == OB_MESH) {
    Mesh *me = (Mesh *)ob->data;
    QKE_vert_face_map_create(&ccgdm->vertFaceLists, &ccgdm->vertFaceListsMem, me->mface,
                             me->totvert, me->totface);
  }
  return ccgdm->vertFaceLists;
}

static PBVH *ccgdm_sculpt_pbvh(Object *ob, DerivedMesh *dm)
{
  CCGDerivedMesh *ccgdm = ccgdm_of(dm);
  // Without an object the pointer is just forgotten, not freed, as the hierarchy belongs to the
  // sculpt session.
  if (!ob) {
    ccgdm->pbvh = nullptr;
    return nullptr;
  }
  if (!ob->sculpt) {
    return nullptr;
  }
  if (QKE_derivedmesh_hooks.sculptsession_pbvh) {
    // What the session holds takes precedence over the pointer remembered here, which may date
    // from an earlier hierarchy.
    if (PBVH *held = QKE_derivedmesh_hooks.sculptsession_pbvh(ob->sculpt)) {
      ccgdm->pbvh = held;
    }
  }
  if (ccgdm->pbvh) {
    return ccgdm->pbvh;
  }
  /* The session owns the hierarchy: without a way to hand it over, build none. */
  if (!QKE_subsurf_hooks.sculptsession_pbvh_set) {
    return nullptr;
  }
  PBVH *pbvh = QVI_pbvh_new();
  if (!pbvh) {
    return nullptr;
  }
  int built = 0;
  // With multires the hierarchy is built over the grids, which must exist first, and otherwise
  // over the object's base mesh. For any other object type built stays 0, and the new hierarchy is
  // freed again.
  if (ccgdm->multires.mmd) {
    ccgdm_build_grids(ccgdm);
    built = QVI_pbvh_build_grids(pbvh, ccgdm->gridData, ccgdm->gridAdjacency, ccgdm_grid_count(dm),
                                 CCG_get_grid_size(ccgdm->ss), (void **)ccgdm->gridFaces);
  }
  else if (ob->type == OB_MESH) {
    Mesh *me = (Mesh *)ob->data;
    built = QVI_pbvh_build_mesh(pbvh, me->mface, me->mvert, me->totface, me->totvert);
  }
  if (!built) {
    QVI_pbvh_free(pbvh);
    return nullptr;
  }
  // From this call on the session owns the hierarchy. The pointer kept here is a borrowed one, and
  // ccgdm_release does not free it.
  QKE_subsurf_hooks.sculptsession_pbvh_set(ob->sculpt, pbvh);
  ccgdm->pbvh = pbvh;
  return pbvh;
}

// Brings the kernel up to date after sculpting on the grids. The hierarchy reports which faces
// were touched, and only those are recomputed. Without multires or a hierarchy there are no
// sculpted grids and nothing happens.
void ccgdm_sculpt_update(DerivedMesh *dm)
{
  CCGDerivedMesh *ccgdm = ccgdm_of(dm);
  if (!ccgdm->pbvh || !ccgdm->multires.mmd) {
    return;
  }
  void **faces = nullptr;
  int count = 0;
  QVI_pbvh_get_grid_updates(ccgdm->pbvh, 1, &faces, &count);
  // Positions are updated before normals, since normals are computed from them. If the first step
  // fails the || skips the second, and either failure leads to the message.
  if (count && (CCG_update_from_faces(ccgdm->ss, 0, (CCGSubsurfFace **)faces, count) != 0 ||
                CCG_update_normals(ccgdm->ss, (CCGSubsurfFace **)faces, count) != 0))
  {
    fprintf(stderr, "subsurf: out of memory for updating the sculpted grids of object \"%s\"\n",
            ccgdm->multires.ob ? ccgdm->multires.ob->id.name + 2 : "");
  }
  if (faces) {
    MEM_free_block(faces);
  }
}

/* ---- Release ---- */

static int ccgdm_release(DerivedMesh *dm)
{
  // A result of 0 means the mesh is to live on, so nothing of its own may be freed and the 0 is
  // passed to the caller.
  if (!DM_release_data(dm)) {
    return 0;
  }
  CCGDerivedMesh *ccgdm = ccgdm_of(dm);
  CCGDMMultires &mr = ccgdm->multires;
  // Changes are written back first, while the grids and the kernel that hold them still exist.
  if (mr.modified) {
    // The modifier may have been removed from the object since this mesh was made. It is looked up
    // by address in the object's list, without being dereferenced, and dropped when it is gone. A
    // local modifier is not expected in that list and skips the test.
    if (mr.mmd && !mr.local_mmd && mr.ob) {
      bool inList = false;
      for (ModifierData *md = (ModifierData *)mr.ob->modifiers.first; md; md = md->next) {
        inList |= md == (ModifierData *)mr.mmd;
      }
      if (!inList) {
        mr.mmd = nullptr;
      }
    }
    if (mr.mmd && mr.update) {
      mr.update(dm);
    }
  }
  mem_free_if(ccgdm->gridFaces);
  mem_free_if(ccgdm->gridData);
  mem_free_if(ccgdm->gridAdjacency);
  mem_free_if(ccgdm->gridOffset);
  // A kernel held in one of the modifier's caches is left alone. This also covers the failure path
  // in ccgdm_create, where ownsKernel is still 0 from the zeroed allocation.
  if (ccgdm->ownsKernel) {
    CCG_subsurf_free(ccgdm->ss);
  }
  mem_free_if(ccgdm->vertFaceLists);
  mem_free_if(ccgdm->vertFaceListsMem);
  mem_free_if(ccgdm->edgeFlags);
  mem_free_if(ccgdm->faceFlags);
  mem_free_if(ccgdm->vertMap);
  mem_free_if(ccgdm->edgeMap);
  mem_free_if(ccgdm->faceMap);
  mem_free_if(ccgdm);
  return 1;
}

/* ---- Building ---- */

/* Whether the set of count elements made like source got every layer it takes of source (a
 * layer short of memory is left out) and each its array. */
static bool subsurf_layers_allocated(const CustomData &source, const CustomData &data, int count)
{
  // With no elements there is no array to expect, so a missing one is no sign of a failure.
  if (count <= 0) {
    return true;
  }
  for (int i = 0; i < source.totlayer; i++) {
    const int type = source.layers[i].type;
    if (!(source.layers[i].flag & CD_FLAG_NOCOPY) && type >= 0 && type < 32 &&
        (CD_MASK_DERIVEDMESH & CD_MASK_OF(type)) &&
        CustomData_count_layers_of_type(&data, type) <
            CustomData_count_layers_of_type(&source, type))
    {
      return false;
    }
  }
  for (int i = 0; i < data.totlayer; i++) {
    if (!data.layers[i].data) {
      return false;
    }
  }
  return true;
}

// Builds the mesh around a kernel that has been fed and synced. One pass each over faces, edges
// and vertices hands out the numbers, stores them in the maps and in slot 0 of the user data, and
// interpolates the custom data. The point index functions give valid results only after all three
// passes. The result borrows ss: who frees it is decided by the caller. Null means memory ran
// short.
static CCGDerivedMesh *ccgdm_create(CCGSubsurf *ss, int drawInnerEdges, int useSubsurfUv,
                                    DerivedMesh *dm)
{
  CCGDerivedMesh *ccgdm = (CCGDerivedMesh *)MEM_alloc_block_zeroed(sizeof(CCGDerivedMesh),
                                                                   "ccgdm");
  if (!ccgdm) {
    return nullptr;
  }
  DerivedMesh *res = &ccgdm->dm;
  DM_setup_like(res, dm, DM_KIND_CCGDM, CCG_get_num_final_vertices(ss),
                CCG_get_num_final_edges(ss), CCG_get_num_final_faces(ss));
  res->vertCount = ccgdm_vert_count;
  res->edgeCount = ccgdm_edge_count;
  res->faceCount = ccgdm_face_count;
  res->copyVert = ccgdm_copy_vert;
  res->copyEdge = ccgdm_copy_edge;
  res->copyFace = ccgdm_copy_face;
  res->copyVertArray = ccgdm_copy_vert_array;
  res->copyEdgeArray = ccgdm_copy_edge_array;
  res->copyFaceArray = ccgdm_copy_face_array;
  res->vertLayerArray = ccgdm_vert_layer_array;
  res->edgeLayerArray = ccgdm_edge_layer_array;
  res->faceLayerArray = ccgdm_face_layer_array;
  res->gridCount = ccgdm_grid_count;
  res->gridSize = ccgdm_grid_size;
  res->gridData = ccgdm_grid_data;
  res->gridAdjacency = ccgdm_grid_adjacency;
  res->gridOffsets = ccgdm_grid_offsets;
  res->forEachMappedVert = ccgdm_foreach_mapped_vert;
  res->forEachMappedEdge = ccgdm_foreach_mapped_edge;
  res->forEachMappedFaceCentre = ccgdm_foreach_mapped_face_centre;
  res->minMax = ccgdm_min_max;
  res->vertCo = ccgdm_vert_co;
  res->copyVertCos = ccgdm_copy_vert_cos;
  res->vertNormal = ccgdm_vert_normal;
  res->vertFaceMap = ccgdm_vert_face_map;
  res->sculptPBVH = ccgdm_sculpt_pbvh;
  ccgdm_set_draw_ops(res);
  res->release = ccgdm_release;

  ccgdm->ss = ss;
  ccgdm->drawInnerEdges = drawInnerEdges;
  ccgdm->subdivideUVs = useSubsurfUv;

  const int totvert = CCG_get_num_vertices(ss), totedge = CCG_get_num_edges(ss);
  const int totface = CCG_get_num_faces(ss);
  ccgdm->vertMap = MEM_calloc_array<CCGDMVertMapEntry>(size_t(totvert > 0 ? totvert : 1),
                                                       "vertMap");
  ccgdm->edgeMap = MEM_calloc_array<CCGDMEdgeMapEntry>(size_t(totedge > 0 ? totedge : 1),
                                                       "edgeMap");
  ccgdm->faceMap = MEM_calloc_array<CCGDMFaceMapEntry>(size_t(totface > 0 ? totface : 1),
                                                       "faceMap");
  ccgdm->faceFlags = (char *)MEM_alloc_block_zeroed(size_t(totface > 0 ? totface : 1) * 2,
                                                    "faceFlags");
  ccgdm->edgeFlags = (short *)MEM_alloc_block_zeroed(
      sizeof(short) * size_t(totedge > 0 ? totedge : 1), "edgeFlags");
  float *triWeights = nullptr, *quadWeights = nullptr;
  const int gridCells = CCG_get_grid_size(ss) - 1;
  // The weights are requested last in this chain of tests. If an earlier one fails they were never
  // allocated, and if they fail themselves they have cleaned up, so this branch has none to free.
  if (!subsurf_layers_allocated(dm->vertData, res->vertData, res->numVerts) ||
      !subsurf_layers_allocated(dm->edgeData, res->edgeData, res->numEdges) ||
      !subsurf_layers_allocated(dm->faceData, res->faceData, res->numFaces) || !ccgdm->vertMap ||
      !ccgdm->edgeMap || !ccgdm->faceMap || !ccgdm->faceFlags || !ccgdm->edgeFlags ||
      !subsurf_corner_weights(gridCells, &triWeights, &quadWeights))
  {
    /* The kernel stays with its owner, who frees it. */
    res->release(res);
    return nullptr;
  }
  CCGSubsurfIterator *it;
  for (it = CCG_get_vertex_iterator(ss); !CCG_iterator_is_stopped(it); CCG_iterator_next(it)) {
    CCGSubsurfVertex *v = (CCGSubsurfVertex *)CCG_iterator_get_current(it);
    // Iterating and storing by handle sorts the elements into source order. Handles are source
    // indices without gaps, so each lies below the count used for the allocation.
    ccgdm->vertMap[CCG_get_vertex_handle(ss, v)].vert = v;
  }
  CCG_iterator_free(it);
  for (it = CCG_get_edge_iterator(ss); !CCG_iterator_is_stopped(it); CCG_iterator_next(it)) {
    CCGSubsurfEdge *e = (CCGSubsurfEdge *)CCG_iterator_get_current(it);
    ccgdm->edgeMap[CCG_get_edge_handle(ss, e)].edge = e;
  }
  CCG_iterator_free(it);
  for (it = CCG_get_face_iterator(ss); !CCG_iterator_is_stopped(it); CCG_iterator_next(it)) {
    CCGSubsurfFace *f = (CCGSubsurfFace *)CCG_iterator_get_current(it);
    ccgdm->faceMap[CCG_get_face_handle(ss, f)].face = f;
  }
  CCG_iterator_free(it);

  const int edgeSize = CCG_get_edge_size(ss), gridSize = CCG_get_grid_size(ss);
  MEdge *medge = dm->edgeArray(dm);
  MFace *mface = dm->faceArray(dm);

  // Running totals over all passes. A quad at level 2 adds 9 vertices, 24 edges and 16 faces. The
  // first values of each element go into its map entry before the totals move on, which keeps the
  // maps ascending as ccgdm_find_entry needs.
  int vertNum = 0, edgeNum = 0, faceNum = 0;
  const int gridFaces = gridCells * gridCells;
  for (int index = 0; index < totface; index++) {
    CCGSubsurfFace *f = ccgdm->faceMap[index].face;
    const int n = CCG_get_face_num_verts(f);
    const int origIndex = index;
    ccgdm->faceMap[index].firstVert = vertNum;
    ccgdm->faceMap[index].firstEdge = edgeNum;
    ccgdm->faceMap[index].firstFace = faceNum;
    ccgdm_face_user(ss, f)[0] = vertNum;
    int faceVerts[4] = {0, 0, 0, 0};
    for (int S = 0; S < n; S++) {
      faceVerts[S] = int(CCG_get_vertex_handle(ss, CCG_get_face_vertex(ss, f, S)));
    }
    const float *table = n == 4 ? quadWeights : triWeights;
    float w[4];
    // The first row of the table belongs to u = v = 0, the face centre, where all corners weigh
    // the same, so any S would do.
    place_weights(&table[0], 0, n, w);
    DM_vert_data_interp(dm, res, faceVerts, w, n, vertNum++);
    for (int S = 0; S < n; S++) {
      for (int x = 1; x < gridCells; x++) {
        // Row 0 of a cell holds the weights at its corner (x, y), so a grid point is read from the
        // cell that starts there. Points on the outer sides have no such cell, but they belong to
        // edges and vertices and are handled in the later passes.
        place_weights(&table[size_t(x) * 16], S, n, w);
        DM_vert_data_interp(dm, res, faceVerts, w, n, vertNum++);
      }
    }
    for (int S = 0; S < n; S++) {
      for (int y = 1; y < gridCells; y++) {
        for (int x = 1; x < gridCells; x++) {
          place_weights(&table[(size_t(y) * gridCells + x) * 16], S, n, w);
          DM_vert_data_interp(dm, res, faceVerts, w, n, vertNum++);
        }
      }
    }
    for (int S = 0; S < n; S++) {
      for (int y = 0; y < gridCells; y++) {
        for (int x = 0; x < gridCells; x++) {
          float sub[16];
          // Face data needs weights for all four corners of the new face: sub holds four rows, one
          // per corner in the order v1 to v4, each saying how much of the source face's corners
          // goes into it.
          for (int j = 0; j < 4; j++) {
            place_weights(&table[(size_t(y) * gridCells + x) * 16 + j * 4], S, n, &sub[j * 4]);
          }
          DM_face_data_interp(dm, res, &origIndex, nullptr, sub, 1, faceNum++);
        }
      }
    }
    ccgdm->faceFlags[index * 2] = mface[origIndex].flag;
    ccgdm->faceFlags[index * 2 + 1] = char(mface[origIndex].mat_nr);
    edgeNum += n * ccgdm_grid_edges(gridSize);
    (void)gridFaces;
  }

  // Must come after the face pass, which has already filled the texture layers by plain
  // interpolation: the subdivided UVs overwrite those values. The smaller layer count is used, so
  // that a layer exists on both sides.
  if (useSubsurfUv) {
    const int a = CustomData_count_layers_of_type(&dm->faceData, CDMTFace);
    const int b = CustomData_count_layers_of_type(&res->faceData, CDMTFace);
    for (int i = 0; i < (a < b ? a : b); i++) {
      if (!subsurf_apply_uv_layer(i, ss, dm, res)) {
        MEM_free_block(triWeights);
        MEM_free_block(quadWeights);
        res->release(res);
        return nullptr;
      }
    }
  }

  for (int index = 0; index < totedge; index++) {
    CCGSubsurfEdge *e = ccgdm->edgeMap[index].edge;
    ccgdm->edgeMap[index].firstVert = vertNum;
    ccgdm->edgeMap[index].firstEdge = edgeNum;
    ccgdm_edge_user(ss, e)[0] = vertNum;
    const int edgeVerts[2] = {int(CCG_get_vertex_handle(ss, CCG_get_edge_vertex0(e))),
                              int(CCG_get_vertex_handle(ss, CCG_get_edge_vertex1(e)))};
    for (int x = 1; x < edgeSize - 1; x++) {
      // Data along an edge is blended linearly between its two ends: with edgeSize 5 the inner
      // points get t = 0.25, 0.5 and 0.75.
      const float t = float(x) / float(edgeSize - 1);
      const float ew[2] = {1.0f - t, t};
      DM_vert_data_interp(dm, res, edgeVerts, ew, 2, vertNum++);
    }
    ccgdm->edgeFlags[index] = medge[index].flag;
    edgeNum += edgeSize - 1;
  }

  for (int index = 0; index < totvert; index++) {
    CCGSubsurfVertex *v = ccgdm->vertMap[index].vert;
    ccgdm->vertMap[index].firstVert = vertNum;
    ccgdm_vert_user(ss, v)[0] = vertNum;
    // Control vertices keep their custom data unchanged. They are numbered last, so a source
    // vertex i ends up at the total minus totvert plus i.
    DM_vert_data_copy(dm, res, index, vertNum, 1);
    vertNum++;
  }

  MEM_free_block(triWeights);
  MEM_free_block(quadWeights);
  return ccgdm;
}

/* ---- Entry points ---- */

static int subsurf_level(SubsurfModifierData *smd, int level)
{
  // The scene's simplify setting can be applied only when the modifier knows its scene. Without
  // one the level is used as given.
  if (smd->modifier.scene) {
    return QKE_render_simplify_subsurf_level(&smd->modifier.scene->r, level);
  }
  return level;
}

/* Saturating size arithmetic: a sum or product past SIZE_MAX stays SIZE_MAX. */
static size_t subsurf_mul(size_t a, size_t b)
{
  // The builtin reports whether the product was too large for size_t. Since SIZE_MAX then stays
  // SIZE_MAX in later steps, an enormous estimate cannot wrap round to a small one that seems to
  // fit.
  size_t r;
  return __builtin_mul_overflow(a, b, &r) ? SIZE_MAX : r;
}
static size_t subsurf_add(size_t a, size_t b)
{
  size_t r;
  return __builtin_add_overflow(a, b, &r) ? SIZE_MAX : r;
}

/* The level a subdivision of smd runs at, as the kernel clamps it. */
static int subsurf_levels_used(SubsurfModifierData *smd, int useRenderParams, int editMode)
{
  // Edit mode takes the viewport level even when render parameters are asked for, matching
  // QKE_subsurf_make_derived, which tests editMode first.
  const int level = subsurf_level(smd, (useRenderParams && !editMode) ? smd->renderLevels
                                                                      : smd->levels);
  return level < 1 ? 1 : (level > CCG_MAX_LEVELS ? CCG_MAX_LEVELS : level);
}

/* Bytes per element of the layers of data that a result made like it takes on, but the original
 * indices, counted with the arrays. */
static size_t subsurf_layer_bytes(const CustomData &data)
{
  size_t bytes = 0;
  for (int i = 0; i < data.totlayer; i++) {
    // Applies the same filter as subsurf_layers_allocated. The two must agree, or the estimate
    // would count other layers than those the result carries.
    const int type = data.layers[i].type;
    if (!(data.layers[i].flag & CD_FLAG_NOCOPY) && type >= 0 && type < 32 && type != CDOrigIndex &&
        (CD_MASK_DERIVEDMESH & CD_MASK_OF(type)))
    {
      bytes += size_t(CustomData_type_size(type));
    }
  }
  return bytes;
}

/* Bytes a subdivision of dm at levels takes: the kernel's record of every source element with its
 * points, the vertex, edge and face arrays (with their original indices) and the layers of the
 * result, and beside them the kernel a UV layer is subdivided with (subsurfUv) and the copy the
 * caller makes of the result (copied). */
static size_t subsurf_bytes_needed(DerivedMesh *dm, int levels, bool subsurfUv, bool copied)
{
  const size_t V = size_t(dm->vertCount(dm)), E = size_t(dm->edgeCount(dm));
  const size_t F = size_t(dm->faceCount(dm));
  const MFace *mface = F ? dm->faceArray(dm) : nullptr;
  // Without a face array each face is counted as a quad, which is the larger case.
  size_t corners = mface ? 0 : subsurf_mul(F, 4);
  for (size_t i = 0; mface && i < F; i++) {
    corners += mface[i].v4 ? 4 : 3;
  }
  // Points along a grid's side and along an edge. Level 2 gives 3 and 5. For a cube with 8
  // vertices, 12 edges and 6 faces this leads to 8 + 36 + 6 + 48 = 98 vertices, 48 + 144 = 192
  // edges and 24 * 4 = 96 faces.
  const size_t grid = (size_t(1) << (levels - 1)) + 1, edge = (size_t(1) << levels) + 1;
  const size_t point = sizeof(DMGridPoint), record = 128;
  /* Subdivided elements. */
  const size_t verts = subsurf_add(
      subsurf_add(V, subsurf_mul(E, edge - 2)),
      subsurf_add(F, subsurf_mul(corners, subsurf_mul(grid - 1, grid - 2))));
  const size_t edges = subsurf_add(
      subsurf_mul(E, edge - 1),
      subsurf_mul(corners, subsurf_add(grid - 1, subsurf_mul(2, subsurf_mul(grid - 2, grid - 1)))));
  const size_t faces = subsurf_mul(corners, subsurf_mul(grid - 1, grid - 1));
  /* The kernel: points of every level at vertices and edges, the top level's grids of faces. */
  size_t bytes = subsurf_mul(V, subsurf_add(record, subsurf_mul(size_t(levels) + 1, point)));
  bytes = subsurf_add(bytes, subsurf_mul(E, subsurf_add(record, subsurf_mul((edge - 1) * 2 + levels, point))));
  bytes = subsurf_add(bytes, subsurf_mul(F, record));
  bytes = subsurf_add(bytes, subsurf_mul(corners, subsurf_mul(grid * (grid + 1), point)));
  /* The arrays that link vertices to their edges and faces and edges to their faces: two blocks
   * a vertex, one an edge, that grow a pointer at a time (an arena keeps what they outgrew). */
  const size_t block = 64;
  bytes = subsurf_add(bytes, subsurf_mul(V, 2 * block));
  bytes = subsurf_add(bytes, subsurf_mul(E, block));
  bytes = subsurf_add(bytes, subsurf_mul(subsurf_add(E, corners), 2 * 2 * sizeof(void *)));
  /* The interpolation weights of a grid's cells, for triangles and quads. */
  bytes = subsurf_add(bytes, subsurf_mul((grid - 1) * (grid - 1), 2 * 16 * sizeof(float)));
  /* A UV layer's kernel holds grids of the same size, one layer at a time. */
  if (subsurfUv && CustomData_count_layers_of_type(&dm->faceData, CDMTFace) > 0) {
    bytes = subsurf_add(bytes, subsurf_mul(corners, subsurf_mul(grid * (grid + 1), point)));
  }
  /* The result's arrays, built by its users or in its copy (not both), with original indices. */
  bytes = subsurf_add(bytes, subsurf_mul(verts, sizeof(MVert) + sizeof(int)));
  bytes = subsurf_add(bytes, subsurf_mul(edges, sizeof(MEdge) + sizeof(int)));
  bytes = subsurf_add(bytes, subsurf_mul(faces, sizeof(MFace) + sizeof(int)));
  /* The result's layers, and a copy's of them and of the original indices. */
  size_t layers = subsurf_mul(verts, subsurf_layer_bytes(dm->vertData));
  layers = subsurf_add(layers, subsurf_mul(edges, subsurf_layer_bytes(dm->edgeData)));
  layers = subsurf_add(layers, subsurf_mul(faces, subsurf_layer_bytes(dm->faceData)));
  bytes = subsurf_add(bytes, layers);
  if (copied) {
    bytes = subsurf_add(bytes, layers);
    bytes = subsurf_add(bytes, subsurf_mul(subsurf_add(verts, subsurf_add(edges, faces)),
                                           sizeof(int)));
  }
  return bytes;
}

// Put in front of the /proc and /sys paths that the memory check reads. A null pointer is treated
// as no prefix.
const char *QKE_subsurf_system_root = "";

/* The first number of the file at path, SIZE_MAX when it is absent or holds none (as "max"). */
static size_t subsurf_read_bytes(const std::string &path)
{
  FILE *f = fopen(path.c_str(), "r");
  unsigned long long v = 0;
  const bool read = f && fscanf(f, "%llu", &v) == 1;
  if (f) {
    fclose(f);
  }
  return read && v < SIZE_MAX ? size_t(v) : SIZE_MAX;
}

/* The physical memory (SIZE_MAX when proc/meminfo cannot be read) and swap of proc/meminfo. */
static void subsurf_system_bytes(const std::string &root, size_t *r_mem, size_t *r_swap)
{
  *r_mem = SIZE_MAX;
  *r_swap = 0;
  FILE *f = fopen((root + "/proc/meminfo").c_str(), "r");
  if (!f) {
    return;
  }
  char line[256];
  while (fgets(line, sizeof(line), f)) {
    unsigned long long kb;
    // The file gives kilobytes, hence the factor 1024. A line that matches neither pattern is
    // skipped, and a value that is not found keeps its default.
    if (sscanf(line, "MemTotal: %llu", &kb) == 1) {
      *r_mem = subsurf_mul(size_t(kb), 1024);
    }
    else if (sscanf(line, "SwapTotal: %llu", &kb) == 1) {
      *r_swap = subsurf_mul(size_t(kb), 1024);
    }
  }
  fclose(f);
}

/* The lowest memory limit of the process's control groups and their parents, swap included;
 * SIZE_MAX without one. */
static size_t subsurf_cgroup_bytes(const std::string &root, size_t swap)
{
  FILE *f = fopen((root + "/proc/self/cgroup").c_str(), "r");
  if (!f) {
    return SIZE_MAX;
  }
  size_t limit = SIZE_MAX;
  char line[4096];
  while (fgets(line, sizeof(line), f)) {
    /* "id:controllers:path", no controllers for the unified hierarchy. */
    char *c1 = strchr(line, ':'), *c2 = c1 ? strchr(c1 + 1, ':') : nullptr;
    // Only the first two colons divide the line, so a colon inside the path stays part of it. A
    // line such as 0::/a/b has empty controllers and the path /a/b.
    if (!c2) {
      continue;
    }
    std::string controllers(c1 + 1, c2), path(c2 + 1);
    path.erase(path.find_last_not_of("\r\n") + 1);
    const bool unified = controllers.empty();
    // The added commas make the search match a whole controller name at the start, middle or end
    // of the list. Hierarchies without the memory controller set no memory limit and are passed
    // over.
    if (!unified && ("," + controllers + ",").find(",memory,") == std::string::npos) {
      continue;
    }
    const std::string mount = root + (unified ? "/sys/fs/cgroup" : "/sys/fs/cgroup/memory");
    /* A container may see its own group as the mount's root, under a path of the host's. */
    for (;;) {
      const std::string dir = mount + (path == "/" ? "" : path);
      size_t bytes;
      if (unified) {
        bytes = subsurf_read_bytes(dir + "/memory.max");
        if (bytes != SIZE_MAX) {
          const size_t swap_max = subsurf_read_bytes(dir + "/memory.swap.max");
          // The swap limit counts only as far as there is swap, so the smaller of the two is
          // added. An absent or unlimited swap file reads as SIZE_MAX and gives all the swap.
          bytes = subsurf_add(bytes, swap_max < swap ? swap_max : swap);
        }
      }
      else {
        // This older limit covers memory and swap together, so no swap is added. Only when it
        // cannot be read is the plain memory limit used, with swap on top.
        bytes = subsurf_read_bytes(dir + "/memory.memsw.limit_in_bytes");
        if (bytes == SIZE_MAX) {
          bytes = subsurf_add(subsurf_read_bytes(dir + "/memory.limit_in_bytes"), swap);
        }
      }
      limit = bytes < limit ? bytes : limit;
      if (path.empty() || path == "/") {
        break;
      }
      const size_t slash = path.rfind('/');
      // Moves to the parent group: /a/b becomes /a, then /, where the loop ends after one more
      // look. Each level counts because a parent's limit binds its children too. Files that are
      // not there read as SIZE_MAX and lower nothing.
      path = slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
    }
  }
  fclose(f);
  return limit;
}

/* The process's address space and its data segment (proc/self/statm's size and data), SIZE_MAX
 * each when they cannot be read. */
static void subsurf_process_bytes(const std::string &root, size_t *r_space, size_t *r_data)
{
  *r_space = *r_data = SIZE_MAX;
  FILE *f = fopen((root + "/proc/self/statm").c_str(), "r");
  if (!f) {
    return;
  }
  unsigned long long size, resident, shared, text, lib, data;
  const long page = sysconf(_SC_PAGESIZE);
  // The fields are counted in pages. All six must be read to reach the data size, and if that
  // fails both results stay at SIZE_MAX, which the caller takes as unknown.
  if (fscanf(f, "%llu %llu %llu %llu %llu %llu", &size, &resident, &shared, &text, &lib,
             &data) == 6 &&
      page > 0)
  {
    *r_space = subsurf_mul(size_t(size), size_t(page));
    *r_data = subsurf_mul(size_t(data), size_t(page));
  }
  fclose(f);
}

/* What the guarded allocator can still give: the physical memory and swap (or the control
 * group's, when lower) less what it holds already, or the room left under the address-space or
 * the data limit, when smaller. Those limits count every mapping of the process (libraries, the
 * interpreter, a window's graphics driver and its threads' stacks, which can take gigabytes),
 * not only the guarded blocks. Past it an allocation fails, or the system ends the process when
 * its pages are touched. */
static size_t subsurf_bytes_available(void)
{
  const std::string root = QKE_subsurf_system_root ? QKE_subsurf_system_root : "";
  size_t mem, swap;
  subsurf_system_bytes(root, &mem, &swap);
  // Fallback for a system whose memory file cannot be read. If this fails as well, the memory
  // counts as unlimited and only the other limits apply.
  if (mem == SIZE_MAX) {
    const long pages = sysconf(_SC_PHYS_PAGES), page = sysconf(_SC_PAGESIZE);
    mem = pages > 0 && page > 0 ? subsurf_mul(size_t(pages), size_t(page)) : SIZE_MAX;
  }
  size_t limit = subsurf_add(mem, swap);
  const size_t cgroup = subsurf_cgroup_bytes(root, swap);
  limit = cgroup < limit ? cgroup : limit;
  const size_t used = MEM_bytes_in_use();
  // Clamped at 0, since more may be in use already than a limit allows, and the unsigned
  // difference would wrap to a huge value.
  size_t available = limit > used ? limit - used : 0;
  size_t space = 0, data = 0;
  bool process_read = false;
  struct rlimit rl;
  for (const int resource : {RLIMIT_AS, RLIMIT_DATA}) {
    if (getrlimit(resource, &rl) != 0 || rl.rlim_cur == RLIM_INFINITY) {
      continue;
    }
    /* Read only under a limit: without one nothing here needs the process's figures. */
    if (!process_read) {
      subsurf_process_bytes(root, &space, &data);
      process_read = true;
    }
    const size_t in_use = resource == RLIMIT_AS ? space : data;
    /* Without the process's figures, the guarded blocks are all that is known to be in use. */
    const size_t cap = size_t(rl.rlim_cur), taken = in_use == SIZE_MAX ? used : in_use;
    const size_t room = cap > taken ? cap - taken : 0;
    // Each limit can only lower the figure, so the tightest one decides.
    available = room < available ? room : available;
  }
  return available;
}

// Compares the estimated need with what is available and returns whether the subdivision may go
// ahead. It can have a side effect: when memory is short it may free the modifier's cached kernels
// and clear their pointers, even if the answer is still false. Callers must not hold on to those
// kernels across the call. r_reason may be null.
bool QKE_subsurf_memory_check(DerivedMesh *source, SubsurfModifierData *smd, int useRenderParams,
                              int isFinalCalc, int editMode, char *r_reason, size_t reason_len)
{
  const int levels = subsurf_levels_used(smd, useRenderParams, editMode);
  /* Outside edit mode and final viewport display the caller copies the result. */
  const bool copied = !editMode && (useRenderParams || !isFinalCalc);
  const size_t needed = subsurf_bytes_needed(source, levels, (smd->flags & 0x8) != 0, copied);
  size_t available = subsurf_bytes_available();
  if (needed <= available) {
    return true;
  }
  /* The kernels this evaluation reuses or frees (not a render's, which leaves both) hold what
   * the new one needs: short of memory, they go first, so that a level that fitted still fits
   * when evaluated again. A non-final evaluation keeps mCache, which final results draw. */
  const bool drops_mCache = isFinalCalc && !editMode && smd->mCache;
  if (!(useRenderParams && !editMode) && (smd->emCache || drops_mCache)) {
    QKE_subsurf_kernel_free(smd->emCache);
    smd->emCache = nullptr;
    if (drops_mCache) {
      QKE_subsurf_kernel_free(smd->mCache);
      smd->mCache = nullptr;
    }
    // Measured again rather than computed, because the freed kernels lower the allocator's count
    // of bytes in use.
    available = subsurf_bytes_available();
    if (needed <= available) {
      return true;
    }
  }
  if (r_reason && reason_len) {
    const double mb = 1024.0 * 1024.0;
    snprintf(r_reason, reason_len,
             "Subdivision level %d needs %.0f MB, more than the %.0f MB memory can give; input "
             "kept",
             levels, double(needed) / mb, double(available) / mb);
  }
  return false;
}

static DerivedMesh *subsurf_build(CCGSubsurf *ss, DerivedMesh *dm, float (*vertCos)[3],
                                  int useSimple, int drawInnerEdges, int useSubsurfUv,
                                  int ownsKernel)
{
  if (!ss || !subsurf_sync_from_derived(ss, dm, vertCos, useSimple)) {
    // Must be asked before the kernel is freed below, as the answer is read from it.
    const bool short_of_memory = !ss || CCG_is_out_of_memory(ss);
    if (ownsKernel) {
      CCG_subsurf_free(ss);
    }
    fprintf(stderr, short_of_memory ? "subsurf: out of memory for the subdivision\n"
                                    : "subsurf: the source mesh could not be subdivided\n");
    return nullptr;
  }
  CCGDerivedMesh *ccgdm = ccgdm_create(ss, drawInnerEdges, useSubsurfUv, dm);
  if (!ccgdm) {
    if (ownsKernel) {
      CCG_subsurf_free(ss);
    }
    fprintf(stderr, "subsurf: out of memory for the subdivided mesh\n");
    return nullptr;
  }
  // Set only on success. Until then the kernel is the caller's or is freed in the branches above,
  // so no path frees it twice.
  ccgdm->ownsKernel = ownsKernel;
  return &ccgdm->dm;
}

/* subsurf_build on the kernel cached at *cache, which goes when it fails: a kernel short of memory
 * holds part of the source. */
static DerivedMesh *subsurf_build_cached(void **cache, DerivedMesh *dm, float (*vertCos)[3],
                                         int useSimple, int drawInnerEdges, int useSubsurfUv)
{
  // The 0 keeps the kernel out of the result's hands: it stays in the cache for the next
  // evaluation, and the result points into it meanwhile.
  DerivedMesh *result = subsurf_build((CCGSubsurf *)*cache, dm, vertCos, useSimple,
                                      drawInnerEdges, useSubsurfUv, 0);
  if (!result) {
    CCG_subsurf_free((CCGSubsurf *)*cache);
    *cache = nullptr;
  }
  return result;
}

// Chooses how the kernel is kept. Edit mode reuses the one in emCache, a render makes one that the
// result owns, and a viewport evaluation uses mCache or a temporary kernel. Null means the
// subdivision failed or did not fit in memory. At render level 0 dm itself is returned, so the
// caller must compare the pointers before it releases both.
DerivedMesh *QKE_subsurf_make_derived(DerivedMesh *dm, SubsurfModifierData *smd,
                                      int useRenderParams, float (*vertCos)[3], int isFinalCalc,
                                      int editMode, char *r_reason, size_t reason_len)
{
  const int useSimple = smd->subdivType == 1;
  const int useAging = smd->flags & 0x2;
  const int drawInnerEdges = !(smd->flags & 0x4);
  const int useSubsurfUv = (smd->flags & 0x8) != 0;
  // A render at level 0 does no subdivision, so the memory check, which would count at least one
  // level, is skipped for it.
  if (!(useRenderParams && !editMode && subsurf_level(smd, smd->renderLevels) == 0)) {
    char reason[256];
    if (!QKE_subsurf_memory_check(dm, smd, useRenderParams, isFinalCalc, editMode, reason,
                                  sizeof(reason))) {
      if (r_reason && reason_len) {
        snprintf(r_reason, reason_len, "%s", reason);
      }
      else {
        fprintf(stderr, "subsurf: %s\n", reason);
      }
      return nullptr;
    }
  }
  if (editMode) {
    const int levels = subsurf_level(smd, smd->levels);
    CCGSubsurf *ss = subsurf_get_kernel(useAging, (CCGSubsurf *)smd->emCache, levels, 0);
    // Stored at once, also when it is null: the old kernel was either returned or freed by
    // subsurf_get_kernel, and the old pointer must not survive. These cached kernels do without an
    // arena, as blocks given up by one sync would otherwise pile up until the kernel goes.
    smd->emCache = ss;
    return subsurf_build_cached(&smd->emCache, dm, vertCos, useSimple, drawInnerEdges,
                                useSubsurfUv);
  }
  if (useRenderParams) {
    const int levels = subsurf_level(smd, smd->renderLevels);
    if (levels == 0) {
      return dm;
    }
    CCGSubsurf *ss = subsurf_get_kernel(0, nullptr, levels, 1);
    return subsurf_build(ss, dm, vertCos, useSimple, drawInnerEdges, useSubsurfUv, 1);
  }
  const int levels = subsurf_level(smd, smd->levels);
  // Outside edit mode its kernel has no further use and would only hold memory. Renders have
  // returned before this point and leave it in place.
  if (smd->emCache) {
    CCG_subsurf_free((CCGSubsurf *)smd->emCache);
    smd->emCache = nullptr;
  }
  if ((smd->flags & 0x1) && isFinalCalc) {
    CCGSubsurf *ss = subsurf_get_kernel(useAging, (CCGSubsurf *)smd->mCache, levels, 0);
    smd->mCache = ss;
    return subsurf_build_cached(&smd->mCache, dm, vertCos, useSimple, drawInnerEdges,
                                useSubsurfUv);
  }
  // Another kernel is about to take this place, so the old one is freed first. A result drawn from
  // it must be gone by now, since its points lived there.
  if (isFinalCalc && smd->mCache) {
    CCG_subsurf_free((CCGSubsurf *)smd->mCache);
    smd->mCache = nullptr;
  }
  // A final result does not own its kernel: mCache takes it over below and keeps it alive. A
  // non-final result owns its kernel and frees it on release. On failure subsurf_build frees an
  // owned kernel, so only the final case has to free one here.
  CCGSubsurf *ss = subsurf_get_kernel(0, nullptr, levels, 1);
  DerivedMesh *result = subsurf_build(ss, dm, vertCos, useSimple, drawInnerEdges, useSubsurfUv,
                                      !isFinalCalc);
  if (result && isFinalCalc) {
    smd->mCache = ss;
  }
  else if (!result && isFinalCalc) {
    CCG_subsurf_free(ss);
  }
  return result;
}

// Writes where each vertex of me would come to rest under endless subdivision, worked out from a
// single level. r_positions must have room for me->totvert entries. If the kernel, the mesh copy
// or the feeding fails, the plain vertex positions are written instead, so the caller still gets
// usable coordinates.
void QKE_subsurf_limit_positions(Mesh *me, float (*r_positions)[3])
{
  CCGSubsurf *ss = subsurf_get_kernel(0, nullptr, 1, 1);
  DerivedMesh *dm = CDDM_from_mesh(me, nullptr);
  if (!ss || !dm || !subsurf_sync_from_derived(ss, dm, nullptr, 0)) {
    fprintf(stderr, "subsurf: no limit positions for mesh \"%s\"\n", me->id.name + 2);
    for (int i = 0; i < me->totvert; i++) {
      r_positions[i][0] = me->mvert[i].co[0];
      r_positions[i][1] = me->mvert[i].co[1];
      r_positions[i][2] = me->mvert[i].co[2];
    }
  }
  else {
    CCGSubsurfIterator *it = CCG_get_vertex_iterator(ss);
    for (; !CCG_iterator_is_stopped(it); CCG_iterator_next(it)) {
      CCGSubsurfVertex *v = (CCGSubsurfVertex *)CCG_iterator_get_current(it);
      const int idx = int(CCG_get_vertex_handle(ss, v));
      const int N = CCG_get_vertex_num_edges(v), m = CCG_get_vertex_num_faces(v);
      const float *co = (const float *)CCG_get_vertex_data(ss, v);
      if (N == 0) {
        /* Without edges there is nothing to take a limit from. */
        r_positions[idx][0] = me->mvert[idx].co[0];
        r_positions[idx][1] = me->mvert[idx].co[1];
        r_positions[idx][2] = me->mvert[idx].co[2];
        continue;
      }
      float edgeSum[3] = {0, 0, 0}, faceSum[3] = {0, 0, 0};
      for (int i = 0; i < N; i++) {
        // At level 1 an edge has three points, so point 1 is its middle one, whichever end the
        // vertex is at. This holds only for the level requested above.
        const float *p = (const float *)CCG_get_edge_data(ss, CCG_get_vertex_edge(v, i), 1);
        edgeSum[0] += p[0], edgeSum[1] += p[1], edgeSum[2] += p[2];
      }
      for (int i = 0; i < m; i++) {
        const float *p = (const float *)CCG_get_face_center_data(CCG_get_vertex_face(v, i));
        faceSum[0] += p[0], faceSum[1] += p[1], faceSum[2] += p[2];
      }
      // At a border the number of faces differs from the number of edges. The face sum is scaled
      // as if there were N faces, so that the weights still add up to the divisor: for N = 2 and m
      // = 1 that is 4 + 8 + 2 = 14 = 2 * 7.
      if (m > 0 && m != N) {
        for (int k = 0; k < 3; k++) {
          faceSum[k] *= float(N) / float(m);
        }
      }
      for (int k = 0; k < 3; k++) {
        // The limit formula for Catmull-Clark surfaces, applied to the level 1 points. For N = 4
        // the vertex weighs 16, the edge points 4 each and the face points 1 each, together 36 = 4
        // * 9.
        r_positions[idx][k] = (co[k] * float(N * N) + 4.0f * edgeSum[k] + faceSum[k]) /
                              float(N * (N + 5));
      }
    }
    CCG_iterator_free(it);
  }
  // Tested because the error branch is also reached when the mesh copy could not be made.
  if (dm) {
    dm->release(dm);
  }
  CCG_subsurf_free(ss);
}
