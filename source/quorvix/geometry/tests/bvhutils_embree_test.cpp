/* Random rays on the bunny: the face tree hits the face Embree hits, at the same distance. */
#include "QKE_bvhutils.h"

#include "QVI_math_vector.h"

#include "bunny_embree.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

/* Barycentric coordinates of a hit within this of an edge: a ray that two triangles may both
 * claim, where the two tracers may differ. */
const float graze = 1e-4f;

bool near_edge(float u, float v)
{
  return u < graze || v < graze || 1.0f - u - v < graze;
}

/* Barycentric (u, v) of point p on face f relative to its corners 1 and 2. */
void face_uv(const DerivedMesh *dm, int f, const float p[3], float *u, float *v)
{
  DerivedMesh *m = const_cast<DerivedMesh *>(dm);
  const MFace &face = CDDM_face_array(m)[f];
  const MVert *mv = CDDM_vert_array(m);
  const float *a = mv[face.v1].co, *b = mv[face.v2].co, *c = mv[face.v3].co;
  float e0[3], e1[3], d[3];
  for (int i = 0; i < 3; i++) {
    e0[i] = b[i] - a[i];
    e1[i] = c[i] - a[i];
    d[i] = p[i] - a[i];
  }
  const float d00 = QVI_v3_dot(e0, e0), d01 = QVI_v3_dot(e0, e1), d11 = QVI_v3_dot(e1, e1);
  const float d20 = QVI_v3_dot(d, e0), d21 = QVI_v3_dot(d, e1);
  const float den = d00 * d11 - d01 * d01;
  *u = (d11 * d20 - d01 * d21) / den;
  *v = (d00 * d21 - d01 * d20) / den;
}

} // namespace

TEST(BVHEmbreeCrossCheck, RandomRaysOnTheBunny)
{
  BunnyMesh mesh;
  std::string why;
  if (!bunny_mesh_load(QV_BVH_TEST_CACHE, &mesh, &why)) {
    GTEST_SKIP() << why;
  }
  DerivedMesh *dm = bunny_derived_mesh(mesh);
  BVHTreeFromMesh data;
  ASSERT_NE(QKE_bvh_build_from_dm_faces(&data, dm, 0.0f, 4, 6), nullptr);
  RTCDevice device = rtcNewDevice("threads=1");
  RTCScene scene = bunny_embree_scene(device, mesh);

  const BunnyRays rays = bunny_random_rays(mesh, 10000, 36);
  int hits = 0, grazing = 0;
  for (size_t i = 0; i < rays.origin.size(); i++) {
    const float *o = rays.origin[i].data(), *d = rays.dir[i].data();
    const EmbreeHit ref = embree_cast_ray(scene, o, d);
    BVHRayResult hit = {-1, {0, 0, 0}, {0, 0, 0}, 1e30f};
    QVI_bvhtree_raycast(data.tree, o, d, 0.0f, &hit, data.raycast_callback, &data);
    bool grazed = ref.face >= 0 && near_edge(ref.u, ref.v);
    if (hit.index >= 0) {
      float u, v;
      face_uv(dm, hit.index, hit.co, &u, &v);
      grazed = grazed || near_edge(u, v);
    }
    if (grazed) {
      grazing++;
      continue;
    }
    ASSERT_EQ(hit.index, ref.face) << "ray " << i;
    if (ref.face >= 0) {
      hits++;
      EXPECT_NEAR(hit.dist, ref.dist, 1e-4f * ref.dist) << "ray " << i;
    }
  }
  /* Most rays are aimed inside the bounds; grazing ones are a sliver. */
  EXPECT_GT(hits, 3000);
  EXPECT_LT(grazing, 100);
  rtcReleaseScene(scene);
  rtcReleaseDevice(device);
  dm->release(dm);
}
