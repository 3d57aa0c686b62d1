#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "QKE_DerivedMesh.h"
#include "QKE_cdderivedmesh.h"
#include "QKE_customdata.h"
#include "QKE_particle_emitter.h"
#include "QVI_linklist.h"

#include "mesh_types.h"
#include "meshdata_types.h"
#include "object_types.h"
#include "particle_types.h"

namespace {

/* The unit square as one quad (deform-only), or split by the modifier stack into two quads
 * that both come from undeformed face 0: the left and the right half. */
DerivedMesh *square(bool split)
{
  DerivedMesh *dm = CDDM_new(split ? 6 : 4, 0, split ? 2 : 1);
  MVert *mv = CDDM_vert_array(dm);
  const float co[6][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0.5f, 0, 0}, {0.5f, 1, 0}};
  for (int i = 0; i < dm->numVerts; i++) {
    for (int k = 0; k < 3; k++) {
      mv[i].co[k] = co[i][k];
    }
    mv[i].no[2] = 32767;
  }
  MFace *mf = CDDM_face_array(dm);
  if (!split) {
    mf[0] = MFace{0, 1, 2, 3, 0, 0, 0};
    dm->topologyUnchanged = 1;
    return dm;
  }
  mf[0] = MFace{0, 4, 5, 3, 0, 0, 0};
  mf[1] = MFace{4, 1, 2, 5, 0, 0, 0};
  auto *os = static_cast<OrigSpaceFace *>(
      CustomData_add_layer_of_type(&dm->faceData, CDOrigSpace, CD_ZEROED, nullptr, 2));
  auto *orig = static_cast<int *>(
      CustomData_add_layer_of_type(&dm->faceData, CDOrigIndex, CD_ZEROED, nullptr, 2));
  const float halves[2][4][2] = {{{0, 0}, {0.5f, 0}, {0.5f, 1}, {0, 1}},
                                 {{0.5f, 0}, {1, 0}, {1, 1}, {0.5f, 1}}};
  for (int f = 0; f < 2; f++) {
    orig[f] = 0;
    for (int c = 0; c < 4; c++) {
      os[f].uv[c][0] = halves[f][c][0];
      os[f].uv[c][1] = halves[f][c][1];
    }
  }
  return dm;
}

TEST(ParticleEmitterPlace, ElementsMapOntoTheDerivedMesh)
{
  DerivedMesh *plain = square(false);
  DerivedMesh *split = square(true);
  const float fw[4] = {0.25f, 0.25f, 0.25f, 0.25f};
  const struct Case {
    const char *name;
    DerivedMesh *dm;
    int from, index, dmcache;
    int mapped, mapindex;
  } cases[] = {
      {"deform-only face keeps its index", plain, PART_FROM_FACE, 0, -1, 1, 0},
      {"deform-only face beyond the mesh", plain, PART_FROM_FACE, 1, -1, 0, -1},
      {"child uses num directly", split, PART_FROM_FACE, 1, DMCACHE_ISCHILD, 1, 1},
      {"derived face index", split, PART_FROM_FACE, 0, 1, 1, 1},
      {"derived face not found", split, PART_FROM_FACE, 0, DMCACHE_NOTFOUND, 0, -1},
      {"vertex at the vertex count", split, PART_FROM_VERT, 0, 6, 0, -1},
      {"derived vertex", split, PART_FROM_VERT, 0, 5, 1, 5},
      {"negative index", plain, PART_FROM_VERT, -1, -1, 0, -1},
  };
  for (const Case &c : cases) {
    int mapindex = -1;
    float mapfw[4] = {0, 0, 0, 0};
    EXPECT_EQ(QKE_particle_map_index_on_dm(c.dm, c.from, c.index, c.dmcache, fw, 0.0f, &mapindex,
                                           mapfw),
              c.mapped)
        << c.name;
    EXPECT_EQ(mapindex, c.mapindex) << c.name;
  }
  /* (0.75, 0.5) of the undeformed square is the centre of the right half. */
  const float at[4] = {0.25f, 0.25f, 0.5f, 0.0f};
  float vec[3];
  QKE_particle_on_derived_mesh(split, PART_FROM_FACE, 0, 1, at, 0.0f, vec, nullptr, nullptr,
                               nullptr, nullptr, nullptr);
  EXPECT_NEAR(vec[0], 0.75f, 1e-5f);
  EXPECT_NEAR(vec[1], 0.5f, 1e-5f);

  /* Unmapped: the neutral place. */
  float loc[3] = {9, 9, 9}, nor[3] = {9, 9, 9}, ornor[3] = {9, 9, 9};
  QKE_particle_on_derived_mesh(split, PART_FROM_FACE, 0, DMCACHE_NOTFOUND, fw, 0.0f, loc, nor,
                               nullptr, nullptr, nullptr, ornor);
  EXPECT_EQ(loc[0], 0.0f);
  EXPECT_EQ(nor[2], 1.0f);
  EXPECT_EQ(ornor[2], 1.0f);
  plain->release(plain);
  split->release(split);
}

TEST(ParticleEmitterPlace, VolumeDepthIsAlongTheNormalisedNormal)
{
  DerivedMesh *dm = square(false);
  MVert *mv = CDDM_vert_array(dm);
  /* A smooth face whose corner normals disagree: the interpolated normal is shorter than 1. */
  mv[0].no[2] = 0;
  mv[0].no[0] = 32767;
  CDDM_face_array(dm)[0].flag |= ME_FACE_SMOOTH;
  const float fw[4] = {0.5f, 0.5f, 0.0f, 0.0f};
  float loc[3], nor[3];
  QKE_particle_on_derived_mesh(dm, PART_FROM_VOLUME, 0, -1, fw, 0.5f, loc, nor, nullptr, nullptr,
                               nullptr, nullptr);
  EXPECT_NEAR(nor[0], 0.5f, 1e-4f);
  EXPECT_NEAR(nor[2], 0.5f, 1e-4f);
  const float s = 0.5f / std::sqrt(0.5f);
  EXPECT_NEAR(loc[0], 0.5f - 0.5f * s, 1e-4f);
  EXPECT_NEAR(loc[2], -0.5f * s, 1e-4f);
  /* The same record as a face particle sits on the surface. */
  QKE_particle_on_derived_mesh(dm, PART_FROM_FACE, 0, -1, fw, 0.5f, loc, nullptr, nullptr,
                               nullptr, nullptr, nullptr);
  EXPECT_NEAR(loc[2], 0.0f, 1e-6f);
  dm->release(dm);
}

TEST(ParticleEmitterPlace, DerivedFaceOfAnUndeformedFace)
{
  Mesh me = {};
  me.totface = 1;
  Object ob = {};
  ob.type = OB_MESH;
  ob.data = &me;
  DerivedMesh *split = square(true);
  /* p = (fw1 + fw2, fw3 + fw2): (0.75, 0.5) lies in the right half, (0.25, 0.5) in the left. */
  const float right[4] = {0.0f, 0.25f, 0.5f, 0.0f};
  const float left[4] = {0.0f, 0.0f, 0.25f, 0.25f};
  EXPECT_EQ(QKE_particle_dm_face_lookup(&ob, split, 0, right, nullptr), 1);
  EXPECT_EQ(QKE_particle_dm_face_lookup(&ob, split, 0, left, nullptr), 0);
  EXPECT_EQ(QKE_particle_dm_face_lookup(&ob, split, 1, left, nullptr), -1);
  /* Candidates restrict the search. */
  LinkNode only_left = {nullptr, reinterpret_cast<void *>(intptr_t(0))};
  EXPECT_EQ(QKE_particle_dm_face_lookup(&ob, split, 0, right, &only_left), -1);
  LinkNode both = {&only_left, reinterpret_cast<void *>(intptr_t(1))};
  EXPECT_EQ(QKE_particle_dm_face_lookup(&ob, split, 0, right, &both), 1);

  /* Without the undeformed-space layers the index is used when it is in range. */
  DerivedMesh *plain = square(false);
  EXPECT_EQ(QKE_particle_dm_face_lookup(&ob, plain, 0, right, nullptr), 0);
  testing::internal::CaptureStdout();
  EXPECT_EQ(QKE_particle_dm_face_lookup(&ob, plain, 3, right, nullptr), -1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "\tNO CD_ORIGSPACE, error out of range\n");
  split->release(split);
  plain->release(plain);
}

TEST(ParticleEmitterPlace, HairSpaceIsTheFaceFrameAtTheParticle)
{
  DerivedMesh *dm = square(false);
  Object ob = {};
  for (int k = 0; k < 4; k++) {
    ob.obmat[k][k] = 1.0f;
  }
  ob.obmat[3][2] = 2.0f;
  ParticleData pa = {};
  pa.num = 0;
  pa.num_dmcache = -1;
  pa.fuv[0] = pa.fuv[1] = pa.fuv[2] = pa.fuv[3] = 0.25f;
  float mat[4][4];
  QKE_particle_hair_to_world_matrix(&ob, dm, PART_FROM_FACE, &pa, mat);
  /* Rows: v x normal, the first edge, the normal, then the place in world space. */
  const float expect[4][3] = {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}, {0.5f, 0.5f, 2.0f}};
  for (int r = 0; r < 4; r++) {
    for (int k = 0; k < 3; k++) {
      EXPECT_NEAR(mat[r][k], expect[r][k], 1e-5f) << r << " " << k;
    }
  }
  /* Object directions into the face frame and back. */
  float v[3] = {0.0f, -1.0f, 0.0f};
  QKE_particle_vec_rot_to_face(dm, &pa, v);
  EXPECT_NEAR(v[0], 1.0f, 1e-5f);
  /* A particle on no face of the mesh has the identity frame. */
  pa.num = 4;
  QKE_particle_face_matrix(nullptr, dm, &pa, mat, 0);
  EXPECT_EQ(mat[1][1], 1.0f);
  EXPECT_EQ(mat[0][1], 0.0f);
  dm->release(dm);
}

}  // namespace
