/* Particles' places on the emitter's derived mesh: mapping undeformed elements to derived ones,
 * the derived face of an undeformed face, and the hair matrices built on the emitting face. */
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <cstring>

#include "QKE_DerivedMesh.h"
#include "QKE_customdata.h"
#include "QKE_mesh.h"
#include "QKE_particle.h"
#include "QKE_particle_emitter.h"
#include "QVI_linklist.h"
#include "QVI_math_geom.h"
#include "QVI_math_matrix.h"

#include "mesh_types.h"
#include "meshdata_types.h"
#include "modifier_types.h"
#include "object_types.h"
#include "particle_types.h"

// Outputs are optional throughout these routines, so null pointers are skipped here and in
// v3_copy_to.
static void v3_set(float *v, float x, float y, float z)
{
  if (v) {
    v[0] = x;
    v[1] = y;
    v[2] = z;
  }
}

static void v3_copy_to(float *dst, const float src[3])
{
  if (dst) {
    memcpy(dst, src, 3 * sizeof(float));
  }
}

static void v3_normalize_guarded(float v[3])
{
  const float d = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
  const float s = d > 1e-35f ? 1.0f / std::sqrt(d) : 0.0f;
  v[0] *= s;
  v[1] *= s;
  v[2] *= s;
}

// Turns an element of the undeformed mesh into one of the derived mesh. Returns 1 on success and 0
// when there is no valid element, in which case the outputs must not be used. For vertices mapfw
// is left untouched, as a single vertex needs no weights.
int QKE_particle_map_index_on_dm(DerivedMesh *dm, int from, int index, int index_dmcache,
                                 const float fw[4], float /*foffset*/, int *mapindex,
                                 float mapfw[4])
{
  if (index < 0 || !dm) {
    return 0;
  }
  const bool faces = from == PART_FROM_FACE || from == PART_FROM_VOLUME;
  // With the same topology, or for a child particle, index already refers to the derived mesh and
  // the weights carry over unchanged.
  if (dm->topologyUnchanged || index_dmcache == DMCACHE_ISCHILD) {
    if (faces) {
      if (index >= dm->numFaces) {
        return 0;
      }
      *mapindex = index;
      memcpy(mapfw, fw, 4 * sizeof(float));
      return 1;
    }
    if (index >= dm->numVerts) {
      return 0;
    }
    *mapindex = index;
    return 1;
  }
  if (faces) {
    if (index_dmcache == DMCACHE_NOTFOUND || index_dmcache >= dm->numFaces) {
      return 0;
    }
    *mapindex = index_dmcache;
    const OrigSpaceFace *osface =
        static_cast<const OrigSpaceFace *>(dm->faceLayerArray(dm, CDOrigSpace));
    if (osface) {
      const MFace *mface = dm->faceArray(dm) + index_dmcache;
      // The derived face may cover only part of the original one, so weights for the original
      // corners must be converted to weights for its own corners.
      QKE_particle_weights_to_origspace(osface + index_dmcache, mface->v4 != 0, fw, mapfw);
    }
    else {
      mapfw[0] = mapfw[1] = mapfw[2] = mapfw[3] = 0.0f;
    }
    return 1;
  }
  if (index_dmcache == DMCACHE_NOTFOUND || index_dmcache >= dm->numVerts) {
    return 0;
  }
  *mapindex = index_dmcache;
  return 1;
}

void QKE_particle_on_derived_mesh(DerivedMesh *dm, int from, int index, int index_dmcache,
                                  const float fw[4], float foffset, float vec[3], float nor[3],
                                  float utan[3], float vtan[3], float orco[3], float ornor[3])
{
  int mapindex = -1;
  float mapfw[4] = {0, 0, 0, 0};
  if (!QKE_particle_map_index_on_dm(dm, from, index, index_dmcache, fw, foffset, &mapindex,
                                    mapfw)) {
    // A particle that can't be mapped is put at the origin with both normals along Z, so callers
    // still get defined values and a usable direction.
    v3_set(vec, 0, 0, 0);
    v3_set(nor, 0, 0, 1);
    v3_set(utan, 0, 0, 0);
    v3_set(vtan, 0, 0, 0);
    v3_set(orco, 0, 0, 0);
    v3_set(ornor, 0, 0, 1);
    return;
  }
  const float(*orcodata)[3] = static_cast<const float(*)[3]>(dm->vertLayerArray(dm, CDOrco));
  if (from == PART_FROM_VERT) {
    float co[3], no[3];
    dm->vertCo(dm, mapindex, co);
    dm->vertNormal(dm, mapindex, no);
    v3_normalize_guarded(no);
    v3_copy_to(vec, co);
    v3_copy_to(nor, no);
    // Without undeformed coordinates the deformed vertex position is used instead.
    v3_copy_to(orco, orcodata ? orcodata[mapindex] : co);
    v3_copy_to(ornor, no);
    if (utan && vtan) {
      // A lone vertex has no UV directions, so the tangents are zero.
      v3_set(utan, 0, 0, 0);
      v3_set(vtan, 0, 0, 0);
    }
    return;
  }
  const MFace *mface = dm->faceArray(dm) + mapindex;
  const MTFace *tface = static_cast<const MTFace *>(dm->faceLayerArray(dm, CDMTFace));
  const MVert *mvert = dm->vertArray(dm);
  if (from == PART_FROM_VOLUME) {
    float loc[3], n[3];
    QKE_particle_interpolate_face(mvert, mface, tface ? tface + mapindex : nullptr, orcodata,
                                  mapfw, loc, n, utan, vtan, orco, ornor);
    // The caller gets the normal as interpolated; only the local copy is normalised, so that
    // foffset measures a true distance.
    v3_copy_to(nor, n);
    v3_normalize_guarded(n);
    for (int k = 0; k < 3; k++) {
      // Moves from the surface into the volume, against the normal. With normal (0,0,1) and
      // foffset 0.2, a point at height 1 ends up at 0.8.
      loc[k] -= foffset * n[k];
    }
    v3_copy_to(vec, loc);
    return;
  }
  // Face emission stays on the surface and ignores foffset.
  QKE_particle_interpolate_face(mvert, mface, tface ? tface + mapindex : nullptr, orcodata,
                                mapfw, vec, nor, utan, vtan, orco, ornor);
}

void QKE_particle_on_emitter(ParticleSystemModifierData *psmd, int from, int index,
                             int index_dmcache, const float fw[4], float foffset, float vec[3],
                             float nor[3], float utan[3], float vtan[3], float orco[3],
                             float ornor[3])
{
  if (!psmd) {
    // With no modifier all six outputs are zeroed, normals included, unlike the Z normals used for
    // a failed mapping.
    for (float *v : {vec, nor, utan, vtan, orco, ornor}) {
      v3_set(v, 0, 0, 0);
    }
    return;
  }
  const ParticleSystem *psys = psmd->psys;
  // For grid distribution the first three values of fw are the position itself, not weights. Only
  // vec is written here, so callers must not read the other outputs in this case.
  if (psys && psys->part && psys->part->distr == PART_DISTR_GRID && from != PART_FROM_VERT) {
    v3_copy_to(vec, fw);
    return;
  }
  QKE_particle_on_derived_mesh(psmd->dm, from, index, index_dmcache, fw, foffset, vec, nor, utan,
                               vtan, orco, ornor);
}

static bool origspace_contains(const OrigSpaceFace *os, const MFace *mf, const float p[2])
{
  return mf->v4 ? QVI_v2_point_in_quad(p, os->uv[0], os->uv[1], os->uv[2], os->uv[3]) :
                  QVI_v2_point_in_tri(p, os->uv[0], os->uv[1], os->uv[2]);
}

// Returns the derived face that covers the given place on original face index, or -1 when none
// does. When one original face was split into several, the original-space UVs show which piece
// holds the point.
int QKE_particle_dm_face_lookup(Object *ob, DerivedMesh *dm, int index, const float fw[4],
                                LinkNode *candidates)
{
  const OrigSpaceFace *osface =
      static_cast<const OrigSpaceFace *>(dm->faceLayerArray(dm, CDOrigSpace));
  const int *origindex = static_cast<const int *>(dm->faceLayerArray(dm, CDOrigIndex));
  // Without the layers linking derived faces to original ones, index is taken as a derived face
  // number, provided it is in range.
  if (!osface || !origindex) {
    if (index >= 0 && index < dm->numFaces) {
      return index;
    }
    printf("\tNO CD_ORIGSPACE, error out of range\n");
    return -1;
  }
  const Mesh *me = ob && ob->type == OB_MESH ? static_cast<const Mesh *>(ob->data) : nullptr;
  // The range is checked against the original mesh, because index counts its faces and not the
  // derived ones.
  if (!me || index < 0 || index >= me->totface) {
    return -1;
  }
  // The weights become a point in the original face's unit square: 0.1, 0.2, 0.3 and 0.4 give
  // (0.5, 0.7).
  const float p[2] = {fw[1] + fw[2], fw[3] + fw[2]};
  const MFace *mface = dm->faceArray(dm);
  if (candidates) {
    for (LinkNode *n = candidates; n; n = n->next) {
      // The list stores face numbers directly in its pointer values. They aren't checked against
      // origindex, so the list must hold only faces made from index. A miss returns -1 without
      // trying the full scan.
      const int f = int(intptr_t(n->value));
      if (f >= 0 && f < dm->numFaces && origspace_contains(osface + f, mface + f, p)) {
        return f;
      }
    }
    return -1;
  }
  // Without a list every derived face is visited, so the cost of each lookup grows with the whole
  // mesh.
  for (int f = 0; f < dm->numFaces; f++) {
    if (origindex[f] == index && origspace_contains(osface + f, mface + f, p)) {
      return f;
    }
  }
  return -1;
}

void QKE_particle_face_matrix(Object *ob, DerivedMesh *dm, const ParticleData *pa,
                              float mat[4][4], int orco)
{
  // num_dmcache is the derived face when one was found; otherwise num is used directly as a
  // derived face number.
  const int face = pa->num_dmcache == DMCACHE_NOTFOUND ? pa->num : pa->num_dmcache;
  if (!dm || face < 0 || face >= dm->numFaces) {
    // Identity keeps the matrix usable when there is no mesh or no such face.
    QVI_m4_identity(mat);
    return;
  }
  const MFace *mf = dm->faceArray(dm) + face;
  const OrigSpaceFace *osface =
      static_cast<const OrigSpaceFace *>(dm->faceLayerArray(dm, CDOrigSpace));
  const float(*orcodata)[3] = static_cast<const float(*)[3]>(dm->vertLayerArray(dm, CDOrco));
  float v[3][3];
  // Only the first three corners shape the frame, even on a quad.
  const int idx[3] = {int(mf->v1), int(mf->v2), int(mf->v3)};
  Mesh *me = ob && ob->type == OB_MESH ? static_cast<Mesh *>(ob->data) : nullptr;
  if (orco && orcodata) {
    for (int i = 0; i < 3; i++) {
      memcpy(v[i], orcodata[idx[i]], sizeof(v[i]));
    }
    if (me) {
      // Moves the corners out of the normalised orco space. Without a mesh object they stay as
      // stored.
      QKE_mesh_orco_transform(me, v, 3, 1);
    }
  }
  else {
    for (int i = 0; i < 3; i++) {
      dm->vertCo(dm, idx[i], v[i]);
    }
  }
  float uv[3][2];
  if (osface) {
    for (int i = 0; i < 3; i++) {
      uv[i][0] = osface[face].uv[i][0];
      uv[i][1] = osface[face].uv[i][1];
    }
  }
  // Original-space UVs give derived faces cut from the same original a shared direction. Without
  // them the first edge decides.
  QKE_particle_tri_matrix(v[0], v[1], v[2], osface ? uv : nullptr, mat);
}

void QKE_particle_hair_to_object_matrix(Object * /*ob*/, DerivedMesh *dm, int from,
                                        const ParticleData *pa, float hairmat[4][4])
{
  // The object is passed as null because it matters only for undeformed coordinates, which aren't
  // requested here.
  QKE_particle_face_matrix(nullptr, dm, pa, hairmat, 0);
  float vec[3];
  QKE_particle_on_derived_mesh(dm, from, pa->num, pa->num_dmcache, pa->fuv, pa->foffset, vec,
                               nullptr, nullptr, nullptr, nullptr, nullptr);
  // Overwrites just the translation with the particle's place on the mesh, so hair coordinates
  // start at its root. The fourth element of the row stays 1.
  memcpy(hairmat[3], vec, sizeof(vec));
}

void QKE_particle_hair_to_orco_matrix(Object *ob, DerivedMesh *dm, int from,
                                      const ParticleData *pa, float hairmat[4][4])
{
  QKE_particle_face_matrix(ob, dm, pa, hairmat, 1);
  float vec[3], orco[3];
  QKE_particle_on_derived_mesh(dm, from, pa->num, pa->num_dmcache, pa->fuv, pa->foffset, vec,
                               nullptr, nullptr, nullptr, orco, nullptr);
  // The root must go through the same transform as the face corners in QKE_particle_face_matrix,
  // or origin and axes would be in different spaces. The cast presents the single point as an
  // array of one.
  if (ob && ob->type == OB_MESH && ob->data) {
    QKE_mesh_orco_transform(static_cast<Mesh *>(ob->data), reinterpret_cast<float(*)[3]>(orco),
                            1, 1);
  }
  memcpy(hairmat[3], orco, sizeof(orco));
}

// Joins the face frame with the object's matrix. Here ob is dereferenced and must not be null,
// although the object-space step ignores it.
void QKE_particle_hair_to_world_matrix(Object *ob, DerivedMesh *dm, int from,
                                       const ParticleData *pa, float hairmat[4][4])
{
  float facemat[4][4];
  QKE_particle_hair_to_object_matrix(ob, dm, from, pa, facemat);
  QVI_m4_mul(hairmat, facemat, ob->obmat);
}

void QKE_particle_vec_rot_to_face(DerivedMesh *dm, const ParticleData *pa, float vec[3])
{
  float mat[4][4];
  QKE_particle_face_matrix(nullptr, dm, pa, mat, 0);
  // The rows are unit axes at right angles on a proper face, so the transpose is the inverse and
  // turns an object-space direction into the face's frame.
  QVI_m4_transpose(mat);
  QVI_m4_transform_direction(mat, vec);
}

void QKE_particle_hair_to_global_matrix(Object *ob, ParticleSystem *psys, int point,
                                        float mat[4][4])
{
  ParticleSystemModifierData *psmd = ob ? QKE_particlesystem_modifier(ob, psys) : nullptr;
  // A failed check yields identity, which callers can't tell apart from a real result. The
  // modifier supplies the derived mesh, so a system without one can't be placed.
  if (!psmd || !psmd->dm || !psys->part || !psys->particles || point < 0 ||
      point >= psys->totpart) {
    QVI_m4_identity(mat);
    return;
  }
  QKE_particle_hair_to_world_matrix(ob, psmd->dm, psys->part->from, psys->particles + point, mat);
}
