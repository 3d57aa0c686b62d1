/* Per-corner tangents of a derived mesh for normal mapping.
 *
 * 1. Each face gets a normal from its corners taken in reverse order and UVs from its UV face, or,
 *    without UVs, from its corners' orco positions mapped onto a sphere.
 * 2. A triangle's tangent (a quad gives one for (v1, v2, v3) and one for (v1, v3, v4)) is summed
 *    into its vertices, one sum per distinct UV at a vertex, so that UV seams keep apart.
 * 3. Each corner takes its vertex's sum for its UV, normalised. */
#include "QKE_DerivedMesh.h"

#include "MEM_guardedalloc.h"
#include "QVI_math_geom.h"
#include "QVI_math_vector.h"
#include "QVI_memarena.h"

static void face_corner_uvs(const MTFace *tf, float (*orco)[3], const int corners[4], int nr,
                            float r_uv[4][2])
{
  for (int j = 0; j < nr; j++) {
    if (tf) {
      QVI_v2_copy(r_uv[j], tf->uv[j]);
    } else {
      const float *co = orco[corners[j]];
      QVI_v3_to_sphere_uv(&r_uv[j][0], &r_uv[j][1], co[0], co[1], co[2]);
    }
  }
}

void DM_tangent_layer_add(DerivedMesh *dm)
{
  if (CustomData_index_of_first_layer(&dm->faceData, CDTangent) != -1) {
    return;
  }
  MVert *mvert = dm->vertArray(dm);
  MFace *mface = dm->faceArray(dm);
  MTFace *tfaces = static_cast<MTFace *>(dm->faceLayerArray(dm, CDMTFace));
  float(*orco)[3] = nullptr;
  if (!tfaces) {
    orco = static_cast<float(*)[3]>(dm->vertLayerArray(dm, CDOrco));
    if (!orco) {
      return;
    }
  }
  const int totvert = dm->vertCount(dm);
  const int totface = dm->faceCount(dm);
  if (!mvert || !mface) {
    return;
  }

  float(*tangent)[4][3] =
      static_cast<float(*)[4][3]>(DM_face_layer_add(dm, CDTangent, CD_ZEROED, nullptr));
  MemoryArena *arena = QVI_memarena_create(16 * 1024, "tangent layer arena");
  VertexTangent **vtangents =
      MEM_calloc_array<VertexTangent *>(size_t(totvert > 0 ? totvert : 0), "VertexTangent");
  if (!tangent || !arena || !vtangents) {
    if (arena) {
      QVI_memarena_delete(arena);
    }
    if (vtangents) {
      MEM_free_block(vtangents);
    }
    return;
  }
  QVI_memarena_zeroed_on(arena);

  for (int f = 0; f < totface; f++) {
    const MFace *mf = &mface[f];
    const int corners[4] = {mf->v1, mf->v2, mf->v3, mf->v4};
    const int nr = mf->v4 ? 4 : 3;
    const float *co1 = mvert[mf->v1].co, *co2 = mvert[mf->v2].co, *co3 = mvert[mf->v3].co;
    float fno[3];
    if (mf->v4) {
      QVI_v3_quad_normal(fno, mvert[mf->v4].co, co3, co2, co1);
    } else {
      QVI_v3_tri_normal(fno, co3, co2, co1);
    }
    float uv[4][2];
    face_corner_uvs(tfaces ? &tfaces[f] : nullptr, orco, corners, nr, uv);

    float tang[3];
    QVI_tangent_from_uv(uv[0], uv[1], uv[2], co1, co2, co3, fno, tang);
    QVI_vertex_tangent_accumulate(arena, &vtangents[mf->v1], tang, uv[0]);
    QVI_vertex_tangent_accumulate(arena, &vtangents[mf->v2], tang, uv[1]);
    QVI_vertex_tangent_accumulate(arena, &vtangents[mf->v3], tang, uv[2]);
    if (mf->v4) {
      const float *co4 = mvert[mf->v4].co;
      QVI_tangent_from_uv(uv[0], uv[2], uv[3], co1, co3, co4, fno, tang);
      QVI_vertex_tangent_accumulate(arena, &vtangents[mf->v1], tang, uv[0]);
      QVI_vertex_tangent_accumulate(arena, &vtangents[mf->v3], tang, uv[2]);
      QVI_vertex_tangent_accumulate(arena, &vtangents[mf->v4], tang, uv[3]);
    }
  }

  for (int f = 0; f < totface; f++) {
    const MFace *mf = &mface[f];
    const int corners[4] = {mf->v1, mf->v2, mf->v3, mf->v4};
    const int nr = mf->v4 ? 4 : 3;
    float uv[4][2];
    face_corner_uvs(tfaces ? &tfaces[f] : nullptr, orco, corners, nr, uv);
    for (int j = 0; j < nr; j++) {
      QVI_v3_copy(tangent[f][j], QVI_vertex_tangent_find(vtangents[corners[j]], uv[j]));
      QVI_v3_normalize(tangent[f][j]);
    }
  }

  QVI_memarena_delete(arena);
  MEM_free_block(vtangents);
}
