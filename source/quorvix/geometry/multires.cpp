/* Multiresolution displacements over the subsurf derived mesh.
 *
 * Evaluating: subdivide the base mesh to the level in use, keep a copy of the undisplaced grids
 * and add each point's displacement in the tangent frame of the copy. Writing back (the release
 * of a modified result): at the top level the displacements are solved from the grids directly;
 * below it, the difference to the undisplaced surface is carried up through the kernel's level
 * update and added. Levels from documents are clamped to 0..13 with lvl <= totlvl. */
#include "QKE_multires.h"

#include "QKE_cdderivedmesh.h"
#include "QKE_modifier.h"
#include "QKE_scene.h"
#include "subsurf_intern.h"

#include "QVI_math_matrix.h"
#include "QVI_pbvh.h"

#include "MEM_guardedalloc.h"

#include "mesh_types.h"
#include "meshdata_types.h"
#include "modifier_types.h"
#include "object_types.h"
#include "scene_types.h"

#include <cmath>
#include <cstdio>
#include <cstring>

// At level 13 a corner grid has 4097 points a side, so a quad needs 4 * 4097 * 4097 = 67,141,636
// points, which still fits in an int.
static const int multires_max_levels = 13;

// Points along one side of a face corner's grid: 0, 2, 3, 5, 9 for levels 0 to 4. Each level
// halves the spacing, so every point of a coarser grid is also a point of the finer ones. The skip
// arithmetic in the copy and apply functions depends on this.
int QKE_multires_side(int level)
{
  return level <= 0 ? 0 : (1 << (level - 1)) + 1;
}

static int clamp_level(int v, int hi) { return v < 0 ? 0 : (v > hi ? hi : v); }

static void multires_clamp(MultiresModifierData *mmd)
{
  // totlvl is clamped first because it is the upper bound for the other three.
  mmd->totlvl = char(clamp_level(mmd->totlvl, multires_max_levels));
  mmd->lvl = char(clamp_level(mmd->lvl, mmd->totlvl));
  mmd->sculptlvl = char(clamp_level(mmd->sculptlvl, mmd->totlvl));
  mmd->renderlvl = char(clamp_level(mmd->renderlvl, mmd->totlvl));
}

static CCGDerivedMesh *as_ccgdm(DerivedMesh *dm)
{
  // The cast relies on the DerivedMesh being at the start of CCGDerivedMesh. Null and other kinds
  // give null, so callers use this both as a type test and as a check that a mesh was made.
  return dm && dm->kind == DM_KIND_CCGDM ? reinterpret_cast<CCGDerivedMesh *>(dm) : nullptr;
}

static Mesh *object_mesh(Object *ob)
{
  return ob && ob->type == OB_MESH ? (Mesh *)ob->data : nullptr;
}

static MDisps *mesh_disps(Mesh *me)
{
  return (MDisps *)CustomData_active_layer_data(&me->fdata, CDMDisps);
}

static void mem_free_if(void *p)
{
  if (p) {
    MEM_free_block(p);
  }
}

static const char *object_name(const Object *ob) { return ob ? ob->id.name + 2 : ""; }

/* One line on standard error: what could not be done for want of memory, and what was kept; the
 * same as the error of the modifier (mmd, or the object's first multires), for its panel. */
static void report_out_of_memory(Object *ob, MultiresModifierData *mmd, const char *what)
{
  fprintf(stderr, "multires: object \"%s\": out of memory for %s\n", object_name(ob), what);
  if (!mmd && ob) {
    mmd = QKE_multires_modifier_of(ob);
  }
  if (mmd) {
    QKE_modifier_set_error(&mmd->modifier, "Out of memory for %s", what);
  }
}

MultiresModifierData *QKE_multires_modifier_of(Object *ob)
{
  // With several multires modifiers the first in the list wins. ob must not be null.
  for (ModifierData *md = (ModifierData *)ob->modifiers.first; md; md = md->next) {
    if (md->type == MODIFIER_TYPE_MULTIRES) {
      return (MultiresModifierData *)md;
    }
  }
  return nullptr;
}

int QKE_multires_level_for_use(Object *ob, MultiresModifierData *mmd, int render)
{
  // The clamp writes to the settings themselves. Callers that read mmd->totlvl after this call
  // therefore get a value in range and never below the level returned.
  multires_clamp(mmd);
  const Scene *scene = mmd->modifier.scene;
  if (render) {
    return scene ? QKE_render_simplify_subsurf_level(&scene->r, mmd->renderlvl) : mmd->renderlvl;
  }
  // The sculpt level is returned as set; the scene's simplify limit applies only to the other two.
  if (ob && ob->mode == 2) {
    return mmd->sculptlvl;
  }
  return scene ? QKE_render_simplify_subsurf_level(&scene->r, mmd->lvl) : mmd->lvl;
}

void QKE_multires_set_total_level(Object *ob, MultiresModifierData *mmd, int level)
{
  level = clamp_level(level, multires_max_levels);
  mmd->totlvl = char(level);
  // With mode bit 2 set, lvl is kept and only clamped. Going from 4 levels to 2 with lvl 1 leaves
  // lvl at 1; with lvl 3 the clamp at the end brings it down to 2.
  if (!(ob && (ob->mode & 2))) {
    mmd->lvl = char(level);
  }
  mmd->sculptlvl = char(level);
  mmd->renderlvl = char(level);
  multires_clamp(mmd);
}

void QKE_multires_mark_modified(Object *ob)
{
  if (CCGDerivedMesh *ccgdm = as_ccgdm(ob->derivedFinal)) {
    // This flag is what makes the release of the result write its grids back into the
    // displacements.
    ccgdm->multires.modified = 1;
  }
}

void QKE_multires_force_update(Object *ob)
{
  if (!ob) {
    return;
  }
  if (ob->derivedFinal) {
    // The flag has to be set before the release, so that the release really frees the mesh. For a
    // modified result this also runs multires_update, which can replace the mesh's displacement
    // arrays: fetch pointers to them after this call, not before.
    ob->derivedFinal->freeOnRelease = 1;
    ob->derivedFinal->release(ob->derivedFinal);
    ob->derivedFinal = nullptr;
  }
  // Both hooks are needed: with only the getter, the tree would be freed while the sculpt session
  // still pointed to it.
  if (ob->sculpt && QKE_derivedmesh_hooks.sculptsession_pbvh &&
      QKE_subsurf_hooks.sculptsession_pbvh_set)
  {
    if (PBVH *pbvh = QKE_derivedmesh_hooks.sculptsession_pbvh(ob->sculpt)) {
      QVI_pbvh_free(pbvh);
      QKE_subsurf_hooks.sculptsession_pbvh_set(ob->sculpt, nullptr);
    }
  }
}

void QKE_multires_force_update_in_sculpt(Object *ob)
{
  if (ob && (ob->mode & 2) && QKE_multires_modifier_of(ob)) {
    QKE_multires_force_update(ob);
  }
}

void QKE_multires_stitch_grids(Object *ob)
{
  CCGDerivedMesh *ccgdm = as_ccgdm(ob ? ob->derivedFinal : nullptr);
  if (!ccgdm || !ccgdm->pbvh) {
    return;
  }
  void **faces = nullptr;
  int count = 0;
  QVI_pbvh_get_grid_updates(ccgdm->pbvh, 0, &faces, &count);
  // QKE_multires_apply_displacements passes a null list with count 0 to stitch the whole surface,
  // so an empty update list is kept away from this call.
  if (count && CCG_stitch_faces(ccgdm->ss, 0, (CCGSubsurfFace **)faces, count) != 0) {
    report_out_of_memory(ob, nullptr,
                         "stitching the sculpted grids, their shared points are as they were");
  }
  // The list belongs to this function once it is returned, whether or not the stitching worked.
  mem_free_if(faces);
}

/* ---- Grids ---- */

void QKE_multires_copy_grid(float (*dst)[3], const float (*src)[3], int a, int b)
{
  // a is the side of dst and b the side of src. Both must be at least 2, or the skip divides by
  // zero, and the larger side less one must be a multiple of the smaller side less one, as it is
  // for sides from QKE_multires_side.
  if (a > b) {
    // Spreading to a finer grid writes only the points both grids share. With a = 5 and b = 3 the
    // skip is 2, so src[4], the middle, goes to dst[2 * 5 + 2] = dst[12]; the points between are
    // left as they were.
    const int skip = (a - 1) / (b - 1);
    for (int j = 0, y = 0; y < b; y++) {
      for (int x = 0; x < b; x++, j++) {
        memcpy(dst[(y * skip) * a + x * skip], src[j], sizeof(float) * 3);
      }
    }
  }
  else {
    // The reverse: every skip-th point is picked and the rest ignored. Equal sides give a skip of
    // 1, a plain copy.
    const int skip = (b - 1) / (a - 1);
    for (int j = 0, y = 0; y < a; y++) {
      for (int x = 0; x < a; x++, j++) {
        memcpy(dst[j], src[(y * skip) * b + x * skip], sizeof(float) * 3);
      }
    }
  }
}

void QKE_multires_copy_dm_grid(DMGridPoint *dst, const DMGridPoint *src, int a, int b)
{
  // Same scheme as QKE_multires_copy_grid, but only co is copied. The normals in dst stay and no
  // longer match the new positions until they are recomputed.
  if (a > b) {
    const int skip = (a - 1) / (b - 1);
    for (int j = 0, y = 0; y < b; y++) {
      for (int x = 0; x < b; x++, j++) {
        memcpy(dst[(y * skip) * a + x * skip].co, src[j].co, sizeof(float) * 3);
      }
    }
  }
  else {
    const int skip = (b - 1) / (a - 1);
    for (int j = 0, y = 0; y < a; y++) {
      for (int x = 0; x < a; x++, j++) {
        memcpy(dst[j].co, src[(y * skip) * b + x * skip].co, sizeof(float) * 3);
      }
    }
  }
}

static void free_grids(DMGridPoint **grids, int numGrids)
{
  for (int i = 0; i < numGrids; i++) {
    mem_free_if(grids[i]);
  }
  MEM_free_block(grids);
}

/* Null when memory ran short. */
static DMGridPoint **copy_grids(DerivedMesh *dm)
{
  // Whole grid points are copied, normals included, because the tangent frames need the normals of
  // the undisplaced surface as well as its positions.
  const int numGrids = dm->gridCount(dm), gridSize = dm->gridSize(dm);
  DMGridPoint **grids = dm->gridData(dm);
  DMGridPoint **copy = (DMGridPoint **)MEM_alloc_block_zeroed(
      sizeof(DMGridPoint *) * size_t(numGrids > 0 ? numGrids : 1), "subGridData*");
  if (!copy) {
    return nullptr;
  }
  for (int i = 0; i < numGrids; i++) {
    copy[i] = (DMGridPoint *)MEM_alloc_block(sizeof(DMGridPoint) * size_t(gridSize) * gridSize,
                                             "subGridData");
    if (!copy[i]) {
      // Only the first i grids exist at this point, so only those are freed, along with the
      // pointer array.
      free_grids(copy, i);
      return nullptr;
    }
    memcpy(copy[i], grids[i], sizeof(DMGridPoint) * size_t(gridSize) * gridSize);
  }
  return copy;
}

/* ---- Displacement arrays ---- */

static int face_corners(const MFace &mf) { return mf.v4 ? 4 : 3; }

void QKE_multires_fill_displacement_counts(Mesh *me, int level)
{
  MDisps *mdisps = mesh_disps(me);
  if (!mdisps) {
    return;
  }
  const int side = QKE_multires_side(level);
  for (int i = 0; i < me->totface; i++) {
    // Only counts are filled in, not arrays, so a face can have a count and a null disps; code
    // that reads displacements has to test both. A quad at level 3 gets 4 * 5 * 5 = 100. Counts
    // already set are kept, even if they belong to another level.
    if (mdisps[i].totdisp == 0) {
      mdisps[i].totdisp = face_corners(me->mface[i]) * side * side;
    }
  }
}

static float *disps_alloc(int totdisp)
{
  // At least one element is requested, so null means that memory ran out and not that the count
  // was zero.
  return (float *)MEM_alloc_block_zeroed(sizeof(float) * 3 * size_t(totdisp > 0 ? totdisp : 1),
                                         "multires disps");
}

/* A zeroed array of totdisp; short of memory false with the old one kept. */
static bool disps_realloc(MDisps *md, int totdisp)
{
  float *disps = disps_alloc(totdisp);
  if (!disps) {
    return false;
  }
  mem_free_if(md->disps);
  md->totdisp = totdisp;
  md->disps = disps;
  return true;
}

int QKE_multires_reallocate_displacements(Mesh *me, MDisps *mdisps, int level)
{
  const int side = QKE_multires_side(level);
  /* Every array is allocated before one is replaced: short of memory, all are kept. */
  float **fresh = MEM_calloc_array<float *>(size_t(me->totface > 0 ? me->totface : 1),
                                            "multires disps*");
  bool ok = fresh != nullptr;
  // The loop stops at the first failure. The entries after it are still null from the zeroed
  // allocation, so the loop below can go over all of them in either case.
  for (int i = 0; ok && i < me->totface; i++) {
    ok = (fresh[i] = disps_alloc(face_corners(me->mface[i]) * side * side)) != nullptr;
  }
  for (int i = 0; fresh && i < me->totface; i++) {
    if (ok) {
      // The new arrays are zeroed and nothing is carried over. A caller that wants to keep the
      // shape must already hold it elsewhere, as QKE_multires_subdivide does in the grids of the
      // finer mesh.
      mem_free_if(mdisps[i].disps);
      mdisps[i].disps = fresh[i];
      mdisps[i].totdisp = face_corners(me->mface[i]) * side * side;
    }
    else {
      mem_free_if(fresh[i]);
    }
  }
  mem_free_if(fresh);
  return ok;
}

/* ---- Applying ---- */

static void tangent(const DMGridPoint *g, int gridSize, int x, int y, bool alongX, float r[3])
{
  // The tangent is the normalised step between two neighbouring points: forward in general,
  // backward on the last column or row. With gridSize 3, x = 2 and y = 0 along x this is P(2,0) -
  // P(1,0). The far corner borrows the step of the row or column before it. Stored displacements
  // are expressed in these axes, so changing any of these choices would change the shape of
  // existing data.
  const int k = gridSize - 1;
  auto P = [&](int px, int py) { return g[py * gridSize + px].co; };
  const float *a, *b;
  if (alongX) {
    if (x == k && y == k) {
      a = P(x, y - 1), b = P(x - 1, y - 1);
    }
    else if (x == k) {
      a = P(x, y), b = P(x - 1, y);
    }
    else {
      a = P(x + 1, y), b = P(x, y);
    }
  }
  else {
    if (x == k && y == k) {
      a = P(x - 1, y), b = P(x - 1, y - 1);
    }
    else if (y == k) {
      a = P(x, y), b = P(x, y - 1);
    }
    else {
      a = P(x, y + 1), b = P(x, y);
    }
  }
  for (int i = 0; i < 3; i++) {
    r[i] = a[i] - b[i];
  }
  const float len = r[0] * r[0] + r[1] * r[1] + r[2] * r[2];
  // The test is on the squared length, so steps shorter than about 3e-18 count as zero. The zero
  // axis adds nothing when displacing and leaves the frame without an inverse when solving.
  if (len > 1e-35f) {
    const float s = 1.0f / std::sqrt(len);
    r[0] *= s, r[1] *= s, r[2] *= s;
  }
  else {
    r[0] = r[1] = r[2] = 0.0f;
  }
}

int QKE_multires_apply_displacements(DerivedMesh *dm, Mesh *me, int invert, int add,
                                     DMGridPoint **baseGrids, int totlvl)
{
  // Three uses. invert 0 moves the grid points by the stored displacements. invert 1 with add 0
  // solves the displacements from the grid positions and replaces the stored ones. invert 1 with
  // add 1 takes the grids as differences and adds them to what is stored. Returns 0 only when
  // memory ran out; a mesh with nothing to do counts as success.
  CCGDerivedMesh *ccgdm = as_ccgdm(dm);
  if (!ccgdm) {
    return 1;
  }
  MDisps *mdisps = mesh_disps(me);
  if (!mdisps) {
    // Without a layer there is nothing to displace, but solving needs somewhere to write, so the
    // layer is added.
    if (!invert) {
      return 1;
    }
    mdisps = (MDisps *)CustomData_add_layer_of_type(&me->fdata, CDMDisps, CD_DEFAULT, nullptr,
                                                    me->totface);
    if (!mdisps) {
      return 0;
    }
  }
  const int gridSize = dm->gridSize(dm);
  DMGridPoint **gridData = dm->gridData(dm);
  const int *gridOffset = dm->gridOffsets(dm);
  // When displacing, the base has to be a separate copy: the tangents read neighbouring points,
  // and in the live grids some of these would already have moved.
  DMGridPoint **subGridData = baseGrids ? baseGrids : gridData;
  const int dGridSize = QKE_multires_side(totlvl);
  // Keeps the skip below from dividing by zero, and from becoming 0 when the displacements are
  // coarser than the grids.
  if (gridSize < 2 || dGridSize < gridSize) {
    return 1;
  }
  // Stored points per grid step. With totlvl 3 and grids of level 2 the sides are 5 and 3, so
  // every second displacement is read.
  const int dSkip = (dGridSize - 1) / (gridSize - 1);
  const int totface = CCG_get_num_faces(ccgdm->ss) < me->totface ? CCG_get_num_faces(ccgdm->ss)
                                                                  : me->totface;
  /* A missing or wrongly sized array becomes a zeroed one of the right size, all of them before
   * a point or displacement is written. */
  for (int i = 0; i < totface; i++) {
    const int totdisp = face_corners(me->mface[i]) * dGridSize * dGridSize;
    if ((!mdisps[i].disps || mdisps[i].totdisp != totdisp) && !disps_realloc(&mdisps[i], totdisp)) {
      return 0;
    }
  }
  for (int i = 0; i < totface; i++) {
    const int numVerts = face_corners(me->mface[i]);
    MDisps *mdisp = &mdisps[i];
    for (int S = 0; S < numVerts; S++) {
      DMGridPoint *grid = gridData[gridOffset[i] + S];
      const DMGridPoint *subgrid = subGridData[gridOffset[i] + S];
      // The corners' grids lie one after another in the face's array, counted in points: at level
      // 3 corner 2 starts at point 2 * 25 = 50.
      float(*dispgrid)[3] = (float(*)[3])mdisp->disps + size_t(S) * dGridSize * dGridSize;
      for (int y = 0; y < gridSize; y++) {
        for (int x = 0; x < gridSize; x++) {
          float *co = grid[y * gridSize + x].co;
          const float *sco = subgrid[y * gridSize + x].co;
          const float *no = subgrid[y * gridSize + x].no;
          // With sides 5 and 3, grid point x = 1, y = 2 uses displacement 5 * 2 * 2 + 1 * 2 = 22.
          float *data = dispgrid[dGridSize * y * dSkip + x * dSkip];
          float tx[3], ty[3];
          tangent(subgrid, gridSize, x, y, true, tx);
          tangent(subgrid, gridSize, x, y, false, ty);
          float mat[3][3];
          for (int k = 0; k < 3; k++) {
            mat[0][k] = tx[k], mat[1][k] = ty[k], mat[2][k] = no[k];
          }
          if (!invert) {
            for (int k = 0; k < 3; k++) {
              co[k] = sco[k] + data[0] * tx[k] + data[1] * ty[k] + data[2] * no[k];
            }
            continue;
          }
          float inv[3][3];
          // A collapsed frame has no inverse; the point then keeps the displacement it has.
          if (!QVI_m3_invert(inv, mat)) {
            continue;
          }
          float v[3];
          for (int k = 0; k < 3; k++) {
            // With add the grid already holds a difference, so the base is not subtracted a second
            // time.
            v[k] = add ? co[k] : co[k] - sco[k];
          }
          float d[3];
          for (int r = 0; r < 3; r++) {
            // The axes are the rows of mat, so v = d * mat and d = v * inv, which reads inv by
            // columns. A plain dot product with each axis would not do, because the two tangents
            // need not be perpendicular.
            d[r] = inv[0][r] * v[0] + inv[1][r] * v[1] + inv[2][r] * v[2];
          }
          for (int k = 0; k < 3; k++) {
            data[k] = add ? data[k] + d[k] : d[k];
          }
        }
      }
    }
  }
  // Points shared by several grids were moved separately in each one's frame, so they are stitched
  // together first and the normals are computed from the joined surface. Solving leaves the grids
  // unchanged and needs neither step.
  if (!invert && (CCG_stitch_faces(ccgdm->ss, 0, nullptr, 0) != 0 ||
                  CCG_update_normals(ccgdm->ss, nullptr, 0) != 0))
  {
    return 0;
  }
  return 1;
}

/* ---- Results ---- */

DerivedMesh *QKE_multires_make_subsurf_dm(Object *, DerivedMesh *dm, int level, int simple,
                                          int optimal)
{
  SubsurfModifierData smd = {};
  // The level goes into both fields, so the result does not depend on which of them is read.
  smd.levels = smd.renderLevels = short(level);
  smd.flags = short(0x8 | (optimal ? 0x4 : 0));
  smd.subdivType = short(simple ? 1 : 0);
  return QKE_subsurf_make_derived(dm, &smd, 0, nullptr, 0, 0);
}

static void multires_update(DerivedMesh *dm);

DerivedMesh *QKE_multires_make_result(MultiresModifierData *mmd, int local, DerivedMesh *dm,
                                      Object *ob, int render, int /*isFinal*/)
{
  const int lvl = QKE_multires_level_for_use(ob, mmd, render);
  Mesh *me = object_mesh(ob);
  // dm itself is returned when there is nothing to subdivide or memory runs out. Callers must
  // compare the result with their input before releasing both.
  if (lvl == 0 || !me) {
    return dm;
  }
  DerivedMesh *result = QKE_multires_make_subsurf_dm(ob, dm, lvl, mmd->simple, mmd->flags & 1);
  /* A local result's settings are the caller's temporary: the error is the object's modifier's. */
  MultiresModifierData *reported = local ? nullptr : mmd;
  CCGDerivedMesh *ccgdm = as_ccgdm(result);
  if (!ccgdm) {
    if (!result) {
      report_out_of_memory(ob, reported, "the subdivision, the mesh is passed on undivided");
    }
    return result ? result : dm;
  }
  // Only a non-local result gets the write-back record. A local one's mmd is a variable on the
  // stack of QKE_multires_make_local_dm and would dangle, and releasing a helper mesh must not
  // change the displacements. The levels are stored as numbers, so the write-back uses those the
  // grids were built with even if the settings change meanwhile.
  if (!local) {
    ccgdm->multires = {mmd, 0, lvl, mmd->totlvl, ob, 0, multires_update};
  }
  const int numGrids = result->gridCount(result);
  // The copy is taken before any point moves; it supplies the base positions and frames.
  DMGridPoint **subGridData = copy_grids(result);
  QKE_multires_fill_displacement_counts(me, mmd->totlvl);
  CustomData_external_load(&me->fdata, &me->id, CD_MASK_OF(CDMDisps), me->totface);
  const bool applied = subGridData &&
                       QKE_multires_apply_displacements(result, me, 0, 0, subGridData, mmd->totlvl);
  if (subGridData) {
    free_grids(subGridData, numGrids);
  }
  if (!applied) {
    /* Undisplaced or half-stitched grids would pass for the sculpted shape. */
    report_out_of_memory(ob, reported,
                         "displacing the subdivided grids, the mesh is passed on undivided");
    result->release(result);
    return dm;
  }
  return result;
}

DerivedMesh *QKE_multires_make_local_dm(Object *ob, DerivedMesh *dm, int level, int totlvl,
                                        int simple)
{
  MultiresModifierData mmd = {};
  // All three levels are set, so the mode of ob makes no difference to the level used. The zeroed
  // settings have no scene, so no simplify limit applies either.
  mmd.lvl = mmd.sculptlvl = mmd.renderlvl = char(level);
  mmd.totlvl = char(totlvl);
  mmd.simple = char(simple);
  return QKE_multires_make_result(&mmd, 1, dm, ob, 0, 0);
}

/* R - L point by point into H's grids at L's spacing: the difference H carries upward. False
 * with H untouched when memory ran short. */
static bool sample_differences(DerivedMesh *high, DerivedMesh *result, DerivedMesh *low)
{
  const int numGrids = high->gridCount(high);
  const int highSize = high->gridSize(high), lowSize = low->gridSize(low);
  DMGridPoint **highGrids = high->gridData(high);
  DMGridPoint **resultGrids = result->gridData(result);
  DMGridPoint **lowGrids = low->gridData(low);
  // One buffer serves all grids, since each pass overwrites every position in it. result and low
  // must have the same grid size, and all three meshes the same grid count.
  DMGridPoint *diff = (DMGridPoint *)MEM_alloc_block_zeroed(
      sizeof(DMGridPoint) * size_t(lowSize) * lowSize, "diff");
  if (!diff) {
    return false;
  }
  for (int i = 0; i < numGrids; i++) {
    for (int j = 0; j < lowSize * lowSize; j++) {
      for (int k = 0; k < 3; k++) {
        diff[j].co[k] = resultGrids[i][j].co[k] - lowGrids[i][j].co[k];
      }
    }
    // Only the points shared with the coarse grid now hold differences; those between still hold
    // positions until the caller runs the kernel's level update.
    QKE_multires_copy_dm_grid(highGrids[i], diff, highSize, lowSize);
  }
  MEM_free_block(diff);
  return true;
}

static void multires_update(DerivedMesh *dm)
{
  CCGDerivedMesh *ccgdm = as_ccgdm(dm);
  Object *ob = ccgdm->multires.ob;
  Mesh *me = object_mesh(ob);
  MultiresModifierData *mmd = ccgdm->multires.mmd;
  if (!me || !mmd) {
    return;
  }
  // The levels come from the result and not from the modifier, whose settings may have changed
  // since the grids were built.
  const int lvl = ccgdm->multires.lvl, totlvl = ccgdm->multires.totlvl;
  QKE_multires_fill_displacement_counts(me, totlvl);
  CustomData_external_load(&me->fdata, &me->id, CD_MASK_OF(CDMDisps), me->totface);
  if (!mesh_disps(me)) {
    return;
  }
  DerivedMesh *cddm = CDDM_from_mesh(me, nullptr);
  if (!cddm) {
    report_out_of_memory(ob, mmd,
                         "writing the sculpted grids back, the displacements are as they were");
    return;
  }
  bool written = false;
  // Below the top level the grids lack the finer detail, so only the change is written. low is the
  // surface as stored, displaced at the same level: a point stored at x = 1.0 and sculpted to 1.2
  // yields 0.2, which is spread to the finer points and added to their displacements.
  if (lvl < totlvl) {
    DerivedMesh *high = QKE_multires_make_subsurf_dm(ob, cddm, totlvl, mmd->simple, 0);
    DerivedMesh *low = QKE_multires_make_local_dm(ob, cddm, lvl, totlvl, mmd->simple);
    if (as_ccgdm(high) && as_ccgdm(low)) {
      const int numGrids = high->gridCount(high);
      // Taken before sample_differences overwrites the grids of high, because the frames for
      // solving come from the undisplaced surface.
      DMGridPoint **base = copy_grids(high);
      written = base && sample_differences(high, dm, low);
      // Released early and set to null so that the cleanup below does not release it again.
      low->release(low);
      low = nullptr;
      CCGSubsurf *ss = as_ccgdm(high)->ss;
      // The order matters: the kernel takes over the changed grids, fills the finer levels from
      // them, and only then are displacements solved. Each step runs only if the one before it
      // worked, so a failure in the kernel leaves the displacements untouched.
      written = written && CCG_update_from_faces(ss, lvl, nullptr, 0) == 0 &&
                CCG_update_levels(ss, lvl, nullptr, 0) == 0 &&
                QKE_multires_apply_displacements(high, me, 1, 1, base, totlvl);
      if (base) {
        free_grids(base, numGrids);
      }
    }
    // low is cddm itself when no subdivision was made; cddm is released once, further down.
    if (low && low != cddm) {
      low->release(low);
    }
    if (high) {
      high->release(high);
    }
  }
  else {
    // At the top level every displacement has its own grid point, so the stored values are
    // replaced. The grids of sub serve as the base directly, since solving does not write to them.
    DerivedMesh *sub = QKE_multires_make_subsurf_dm(ob, cddm, totlvl, mmd->simple, 0);
    written = as_ccgdm(sub) &&
              QKE_multires_apply_displacements(dm, me, 1, 0, sub->gridData(sub), totlvl);
    if (sub) {
      sub->release(sub);
    }
  }
  cddm->release(cddm);
  if (!written) {
    report_out_of_memory(ob, mmd,
                         "writing the sculpted grids back, the displacements are as they were");
  }
}

/* ---- Levels ---- */

void QKE_multires_subdivide(MultiresModifierData *mmd, Object *ob, int updateOnly, int simple)
{
  multires_clamp(mmd);
  Mesh *me = object_mesh(ob);
  const int totlvl = mmd->totlvl;
  if (!me || totlvl >= multires_max_levels) {
    return;
  }
  // Pending sculpt changes are written back first, so the new level starts from the current shape.
  // The displacement layer is looked up only afterwards.
  QKE_multires_force_update(ob);
  MDisps *mdisps = mesh_disps(me);
  if (!mdisps) {
    mdisps = (MDisps *)CustomData_add_layer_of_type(&me->fdata, CDMDisps, CD_DEFAULT, nullptr,
                                                    me->totface);
  }
  if (!mdisps) {
    report_out_of_memory(ob, mmd, "adding a level, the levels and displacements are as they were");
    return;
  }
  /* Short of memory the levels and displacements stay as they were. */
  bool done = false;
  // Existing detail is carried up to the new level in this branch; the first face's array decides
  // whether there is any. Otherwise the else branch below only sets up zeroed arrays for the new
  // level.
  if (me->totface && mdisps[0].disps && !updateOnly && totlvl > 0) {
    DerivedMesh *cddm = CDDM_from_mesh(me, nullptr);
    DerivedMesh *high = cddm ? QKE_multires_make_subsurf_dm(ob, cddm, totlvl + 1, simple, 0)
                             : nullptr;
    DerivedMesh *low = cddm ? QKE_multires_make_local_dm(ob, cddm, totlvl, totlvl, simple)
                            : nullptr;
    if (as_ccgdm(high) && as_ccgdm(low)) {
      const int numGrids = high->gridCount(high);
      const int highSize = high->gridSize(high), lowSize = low->gridSize(low);
      DMGridPoint **base = copy_grids(high);
      DMGridPoint **highGrids = high->gridData(high), **lowGrids = low->gridData(low);
      for (int i = 0; base && i < numGrids; i++) {
        // Whole positions are copied here, not differences: the displaced surface of the old level
        // is placed on the finer grids and the kernel fills in the points between. That is why the
        // solve below runs with add 0. From level 2 to 3 the sides are 3 and 5.
        QKE_multires_copy_dm_grid(highGrids[i], lowGrids[i], highSize, lowSize);
      }
      // The old shape now lives in the grids of high, so the old displacement arrays are no longer
      // needed when they are replaced below.
      low->release(low);
      low = nullptr;
      CCGSubsurf *ss = as_ccgdm(high)->ss;
      /* With the arrays of the new level in place, solving for them allocates nothing. */
      done = base && CCG_update_from_faces(ss, totlvl, nullptr, 0) == 0 &&
             CCG_update_levels(ss, totlvl, nullptr, 0) == 0 &&
             QKE_multires_reallocate_displacements(me, mdisps, totlvl + 1) &&
             QKE_multires_apply_displacements(high, me, 1, 0, base, totlvl + 1);
      if (base) {
        free_grids(base, numGrids);
      }
    }
    if (low && low != cddm) {
      low->release(low);
    }
    if (high) {
      high->release(high);
    }
    if (cddm) {
      cddm->release(cddm);
    }
    if (!done) {
      report_out_of_memory(ob, mmd,
                           "adding a level, the levels and displacements are as they were");
      return;
    }
  }
  else if (!QKE_multires_reallocate_displacements(me, mdisps, totlvl + 1)) {
    report_out_of_memory(ob, mmd, "adding a level, the levels and displacements are as they were");
    return;
  }
  // The level is raised only once arrays of the new size are in place, so settings and arrays
  // agree.
  QKE_multires_set_total_level(ob, mmd, totlvl + 1);
}

void QKE_multires_delete_higher_levels(MultiresModifierData *mmd, Object *ob, int direction)
{
  Mesh *me = object_mesh(ob);
  if (!me) {
    return;
  }
  // This call also clamps the settings, so it has to come before totlvl is read.
  const int lvl = QKE_multires_level_for_use(ob, mmd, 0);
  const int totlvl = mmd->totlvl;
  QKE_multires_fill_displacement_counts(me, totlvl);
  CustomData_external_load(&me->fdata, &me->id, CD_MASK_OF(CDMDisps), me->totface);
  QKE_multires_force_update(ob);
  // Looked up after the forced update, whose write-back may have replaced the arrays.
  MDisps *mdisps = mesh_disps(me);
  if (mdisps && lvl < totlvl && direction == 1) {
    if (lvl >= 1) {
      const int nsize = QKE_multires_side(lvl), hsize = QKE_multires_side(totlvl);
      /* Every smaller array is allocated before one is replaced: short of memory, all are kept. */
      float **fresh = MEM_calloc_array<float *>(size_t(me->totface > 0 ? me->totface : 1),
                                                "multires disps*");
      bool ok = fresh != nullptr;
      for (int i = 0; ok && i < me->totface; i++) {
        ok = (fresh[i] = disps_alloc(face_corners(me->mface[i]) * nsize * nsize)) != nullptr;
      }
      if (!ok) {
        for (int i = 0; fresh && i < me->totface; i++) {
          mem_free_if(fresh[i]);
        }
        mem_free_if(fresh);
        report_out_of_memory(ob, mmd, "removing the higher levels, they are kept");
        return;
      }
      for (int i = 0; i < me->totface; i++) {
        MDisps *md = &mdisps[i];
        const int n = face_corners(me->mface[i]);
        float *ndisps = fresh[i];
        // An array that is missing or of another size is not sampled, and its face gets zeroes.
        // From level 4 to 2 the sides are 9 and 3, so every fourth point is kept. These are the
        // same points that displacing at level 2 would have read from the full array, so the shape
        // at that level does not change.
        for (int S = 0; md->disps && md->totdisp == n * hsize * hsize && S < n; S++) {
          QKE_multires_copy_grid((float(*)[3])ndisps + size_t(S) * nsize * nsize,
                                 (const float(*)[3])md->disps + size_t(S) * hsize * hsize, nsize,
                                 hsize);
        }
        mem_free_if(md->disps);
        md->disps = ndisps;
        md->totdisp = n * nsize * nsize;
      }
      // Only the list of pointers is freed; the arrays themselves now belong to the layer.
      MEM_free_block(fresh);
    }
    else {
      // At level 0 no displacement is left to store, so the layer goes altogether. It is detached
      // from external storage while it still exists.
      CustomData_external_detach(&me->fdata, &me->id, CDMDisps, me->totface);
      CustomData_remove_active_layer(&me->fdata, CDMDisps, me->totface);
    }
  }
  QKE_multires_set_total_level(ob, mmd, lvl);
}

/* ---- Reshaping ---- */

DerivedMesh *QKE_multires_result_of_object(Object *ob)
{
  Mesh *me = object_mesh(ob);
  MultiresModifierData *mmd = ob ? QKE_multires_modifier_of(ob) : nullptr;
  if (!me || !mmd) {
    return nullptr;
  }
  // The caller owns the returned mesh and must release it. It may be the plain, undivided copy, so
  // callers that need grids have to check its kind.
  DerivedMesh *cddm = CDDM_from_mesh(me, ob);
  if (!cddm) {
    return nullptr;
  }
  CDDM_calc_normals(cddm);
  const ModifierTypeRecord *type = QKE_modifier_typeinfo_get(MODIFIER_TYPE_MULTIRES);
  DerivedMesh *result = type && type->apply
                            ? type->apply(&mmd->modifier, ob, cddm, 0, 1)
                            : QKE_multires_make_result(mmd, 0, cddm, ob, 0, 1);
  if (!result) {
    result = cddm;
  }
  // The modifier may hand back its input, which must then not be released here.
  if (result != cddm) {
    cddm->release(cddm);
  }
  return result;
}

int QKE_multires_positions_to_kernel(DerivedMesh *dm, MVert *mvert)
{
  CCGDerivedMesh *ccgdm = as_ccgdm(dm);
  if (!ccgdm) {
    return 1;
  }
  CCGSubsurf *ss = ccgdm->ss;
  const int gridSize = CCG_get_grid_size(ss), edgeSize = CCG_get_edge_size(ss);
  int i = 0;
  // Each call takes the next vertex, so the loops below fix the order mvert must have: for each
  // face its centre, grid edges and grid interiors, then edge interiors, then vertices. For one
  // quad with gridSize 3 and edgeSize 5 that is 1 + 4 + 4 + 12 + 4 = 25 positions. There is no
  // bounds check; the caller compares the vertex counts.
  auto put = [&](void *p) { memcpy(p, mvert[i++].co, sizeof(float) * 3); };
  for (int index = 0; index < CCG_get_num_faces(ss); index++) {
    CCGSubsurfFace *f = ccgdm->faceMap[index].face;
    const int n = CCG_get_face_num_verts(f);
    put(CCG_get_face_center_data(f));
    for (int S = 0; S < n; S++) {
      for (int x = 1; x < gridSize - 1; x++) {
        put(CCG_get_face_grid_edge_data(ss, f, S, x));
      }
    }
    for (int S = 0; S < n; S++) {
      for (int y = 1; y < gridSize - 1; y++) {
        for (int x = 1; x < gridSize - 1; x++) {
          put(CCG_get_face_grid_data(ss, f, S, x, y));
        }
      }
    }
  }
  for (int index = 0; index < CCG_get_num_edges(ss); index++) {
    for (int x = 1; x < edgeSize - 1; x++) {
      put(CCG_get_edge_data(ss, ccgdm->edgeMap[index].edge, x));
    }
  }
  for (int index = 0; index < CCG_get_num_vertices(ss); index++) {
    put(CCG_get_vertex_data(ss, ccgdm->vertMap[index].vert));
  }
  // Runs once all points are in, since edge and vertex points are written after those of the
  // faces. Its failure is the only way this returns 0.
  return CCG_update_to_faces(ss, 0, nullptr, 0) == 0;
}

int QKE_multires_reshape_from_mesh(Object *ob, DerivedMesh *source)
{
  DerivedMesh *mrdm = QKE_multires_result_of_object(ob);
  CCGDerivedMesh *ccgdm = as_ccgdm(mrdm);
  // The vertices are matched by index, so the source needs exactly as many as the multires result
  // at its current level.
  if (ccgdm && source && mrdm->numVerts == source->vertCount(source)) {
    MVert *mvert = source->vertArray(source);
    if (mvert) {
      if (!QKE_multires_positions_to_kernel(mrdm, mvert)) {
        /* Left unmodified, the release writes nothing back. */
        report_out_of_memory(ob, nullptr, "reshaping, the displacements are as they were");
        mrdm->release(mrdm);
        return 0;
      }
      // Marking the result modified makes its release do the solving. The object's own result is
      // dropped first, together with any write-back of its own, so the reshaped positions are
      // written last and win.
      ccgdm->multires.modified = 1;
      QKE_multires_force_update(ob);
      mrdm->release(mrdm);
      return 1;
    }
  }
  if (mrdm) {
    mrdm->release(mrdm);
  }
  return 0;
}

int QKE_multires_reshape_from_object(Object *ob, Object *source)
{
  return source ? QKE_multires_reshape_from_mesh(ob, source->derivedFinal) : 0;
}

int QKE_multires_reshape_from_deform(Object *ob, ModifierData *md)
{
  const ModifierTypeRecord *type = md ? QKE_modifier_typeinfo_get(md->type) : nullptr;
  // Only modifiers that move vertices without changing their number can be used, since the result
  // must match the grids point for point.
  if (!type || !type->deformVerts) {
    return 0;
  }
  DerivedMesh *mrdm = QKE_multires_result_of_object(ob);
  if (!mrdm) {
    return 0;
  }
  const int n = mrdm->numVerts;
  float(*cos)[3] = (float(*)[3])MEM_alloc_block(sizeof(float) * 3 * size_t(n > 0 ? n : 1),
                                                "multiresReshape_deformVerts");
  if (!cos) {
    report_out_of_memory(ob, nullptr, "reshaping, the displacements are as they were");
    mrdm->release(mrdm);
    return 0;
  }
  mrdm->copyVertCos(mrdm, cos);
  type->deformVerts(md, ob, mrdm, cos, n, 0, 0);
  // The deformed positions go into a plain copy, which then acts as the source mesh. mrdm was
  // never marked modified, so releasing it writes nothing back, and the reshape builds its own
  // result.
  DerivedMesh *copy = CDDM_copy(mrdm);
  int ok = 0;
  if (copy) {
    CDDM_apply_vert_coords(copy, cos);
    mrdm->release(mrdm);
    mrdm = nullptr;
    ok = QKE_multires_reshape_from_mesh(ob, copy);
    copy->release(copy);
  }
  // Still set only if the copy could not be made.
  if (mrdm) {
    mrdm->release(mrdm);
  }
  MEM_free_block(cos);
  return ok;
}

/* ---- The older form ---- */

static void old_grid_sample(const float (*disps)[3], int s, float u, float v, float r[3])
{
  auto clampf = [&](float t) { return t < 0.0f ? 0.0f : (t > float(s - 1) ? float(s - 1) : t); };
  // Coordinates outside the grid are pulled to its border, and x1 and y1 stop at the last point,
  // so no read leaves the array. Inside, four points are blended: u = 1.25 takes 0.75 of column 1
  // and 0.25 of column 2.
  u = clampf(u), v = clampf(v);
  const int x0 = int(std::floor(u)), y0 = int(std::floor(v));
  const int x1 = x0 + 1 < s ? x0 + 1 : s - 1, y1 = y0 + 1 < s ? y0 + 1 : s - 1;
  const float fu = u - float(x0), fv = v - float(y0);
  for (int k = 0; k < 3; k++) {
    const float a = disps[y0 * s + x0][k] * (1 - fu) + disps[y0 * s + x1][k] * fu;
    const float b = disps[y1 * s + x0][k] * (1 - fu) + disps[y1 * s + x1][k] * fu;
    r[k] = a * (1 - fv) + b * fv;
  }
}

void QKE_multires_legacy_convert_mesh(Mesh *me)
{
  MDisps *mdisps = mesh_disps(me);
  if (!mdisps) {
    return;
  }
  for (int i = 0; i < me->totface; i++) {
    MDisps *md = &mdisps[i];
    if (!md->disps || md->totdisp <= 0) {
      continue;
    }
    const int s = int(std::lround(std::sqrt(double(md->totdisp))));
    // A side below 3 is refused as well, since it would give a logarithm of zero or an empty
    // output grid.
    if (s < 3 || s * s != md->totdisp) {
      continue; /* not a whole-face grid of an old level */
    }
    const int nlvl = int(std::lround(std::log2(double(s - 1))));
    const int N = QKE_multires_side(nlvl);
    // Only sides of the form 2^n + 1 pass: 25 displacements give s = 5, nlvl = 2 and N = 3. An
    // array already in corner form is left alone, so running this again does no harm: a quad at
    // level 3 has 100 entries, giving s = 10, while the side computed back is 9.
    if (QKE_multires_side(nlvl + 1) != s) {
      continue;
    }
    const int corners = face_corners(me->mface[i]);
    float(*out)[3] = (float(*)[3])MEM_alloc_block_zeroed(sizeof(float) * 3 * corners * N * N,
                                                         "multires disps");
    if (!out) {
      // The old array stays in place here. Its size fits no level, so
      // QKE_multires_apply_displacements later swaps it for a zeroed one.
      fprintf(stderr, "multires: mesh \"%s\": out of memory for converting the old displacements of "
              "face %d, they are dropped\n", me->id.name + 2, i);
      continue;
    }
    // The middle of the old grid, 2 for s = 5. Each corner grid starts there and runs outward to
    // the border. s is odd here, so every sample falls exactly on an old point.
    const float o = float(s) * 0.5f - 0.5f;
    for (int S = 0; S < corners; S++) {
      for (int y = 0; y < N; y++) {
        for (int x = 0; x < N; x++) {
          float u, v;
          switch (S) {
            case 1: u = o + x, v = o - y; break;
            case 2: u = o + y, v = o + x; break;
            case 3: u = o - x, v = o + y; break;
            default: u = o - y, v = o - x; break;
          }
          float d[3];
          old_grid_sample((const float(*)[3])md->disps, s, u, v, d);
          float *dst = out[size_t(S) * N * N + size_t(y) * N + x];
          // The sideways components turn with the grid. For corner 1, x runs along +u and y along
          // -v, so the second component changes sign; for corner 2 the axes are swapped, and so
          // are the components. The component along the normal stays the same. This switch and the
          // one above must be changed together.
          switch (S) {
            case 1: dst[0] = d[0], dst[1] = -d[1], dst[2] = d[2]; break;
            case 2: dst[0] = d[1], dst[1] = d[0], dst[2] = d[2]; break;
            case 3: dst[0] = -d[0], dst[1] = d[1], dst[2] = d[2]; break;
            default: dst[0] = -d[1], dst[1] = -d[0], dst[2] = d[2]; break;
          }
        }
      }
    }
    // The old array is read until the last corner is filled, so it is freed only now.
    MEM_free_block(md->disps);
    md->disps = (float *)out;
    md->totdisp = corners * N * N;
  }
}
