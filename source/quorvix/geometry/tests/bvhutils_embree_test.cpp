/* Random rays on the bunny: the face tree hits the face Embree hits, at the same distance; and the
 * face callbacks reading the tree's corner copy answer as they do reading the mesh's arrays. */
#include "QKE_bvhutils.h"

#include "QVI_math_vector.h"

#include "bunny_embree.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

namespace
{

/* The bunny as a derived mesh with its face tree (4-ary, 6 axes, as the mesh tools build it). */
class BVHEmbreeCrossCheck : public testing::Test {
 protected:
  void SetUp() override
  {
    std::string why;
    if (!bunny_mesh_load(QV_BVH_TEST_CACHE, &mesh, &why)) {
      GTEST_SKIP() << why;
    }
    dm = bunny_derived_mesh(mesh);
    ASSERT_NE(QKE_bvh_build_from_dm_faces(&data, dm, 0.0f, 4, 6), nullptr);
  }
  void TearDown() override
  {
    if (dm) {
      dm->release(dm);
    }
  }
  BunnyMesh mesh;
  DerivedMesh *dm = nullptr;
  BVHTreeFromMesh data = {};
};

} // namespace

TEST_F(BVHEmbreeCrossCheck, RandomRaysOnTheBunny)
{
  RTCDevice device = rtcNewDevice("threads=1");
  RTCScene scene = bunny_embree_scene(device, mesh);

  const BunnyRays rays = bunny_random_rays(mesh, 10000, 36);
  int hits = 0, grazing = 0;
  for (size_t i = 0; i < rays.origin.size(); i++) {
    const float *o = rays.origin[i].data(), *d = rays.dir[i].data();
    const EmbreeHit ref = embree_cast_ray(scene, o, d);
    BVHRayResult hit = {-1, {0, 0, 0}, {0, 0, 0}, 1e30f};
    QVI_bvhtree_raycast(data.tree, o, d, 0.0f, &hit, data.raycast_callback, &data);
    const bool grazed = bunny_hit_grazes(dm, hit, ref);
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
}

namespace
{

/* The record as it reads the mesh's own vertex and face arrays instead of the tree's corner
 * copy: the reference the copy must reproduce bit for bit. Its ray callback stands under another
 * address, so that the walk calls it rather than making the test the tree's own callback stands
 * for on the copy itself. */
void called_faces_raycast(void *userdata, int index, const BVHRay *ray, BVHRayResult *hit)
{
  QKE_bvh_faces_raycast(userdata, index, ray, hit);
}

BVHTreeFromMesh from_mesh_arrays(const BVHTreeFromMesh &data)
{
  BVHTreeFromMesh plain = data;
  plain.face_corners = nullptr;
  plain.raycast_callback = called_faces_raycast;
  return plain;
}

void expect_same_hit(const BVHRayResult &a, const BVHRayResult &b)
{
  EXPECT_EQ(a.index, b.index);
  EXPECT_EQ(a.dist, b.dist);
  for (int i = 0; i < 3; i++) {
    EXPECT_EQ(a.co[i], b.co[i]);
    EXPECT_EQ(a.no[i], b.no[i]);
  }
}

} // namespace

/* Rays aimed at the places where two faces meet or a ray only grazes one: corners, edge
 * midpoints and points a hair inside or outside an edge, from the random rays' origins, plus
 * the random rays themselves. */
TEST_F(BVHEmbreeCrossCheck, CornerCopyGivesTheMeshArraysHitsOnEdgesAndGrazingRays)
{
  ASSERT_NE(data.face_corners, nullptr);
  BVHTreeFromMesh plain = from_mesh_arrays(data);

  struct Aim {
    const char *what;
    float w1, w2; /* barycentric weights of corners 2 and 3 */
  };
  const Aim aims[] = {
      {"corner", 0.0f, 0.0f},
      {"edge midpoint", 0.5f, 0.0f},
      {"opposite edge midpoint", 0.5f, 0.5f},
      {"just inside an edge", 0.5f, 1e-7f},
      {"just outside an edge", 0.5f, -1e-7f},
      {"just past a corner", 1.0f + 1e-7f, 0.0f},
      {"centre", 1.0f / 3.0f, 1.0f / 3.0f},
  };
  const BunnyRays rays = bunny_random_rays(mesh, 2000, 36);
  const MVert *mv = CDDM_vert_array(dm);
  const MFace *mf = CDDM_face_array(dm);
  const int face_count = dm->faceCount(dm);
  for (const Aim &aim : aims) {
    SCOPED_TRACE(aim.what);
    for (size_t i = 0; i < rays.origin.size(); i++) {
      const MFace &f = mf[(i * 7919) % size_t(face_count)];
      const float *a = mv[f.v1].co, *b = mv[f.v2].co, *c = mv[f.v3].co;
      const float *o = rays.origin[i].data();
      float dir[3];
      for (int k = 0; k < 3; k++) {
        dir[k] = a[k] + aim.w1 * (b[k] - a[k]) + aim.w2 * (c[k] - a[k]) - o[k];
      }
      QVI_v3_normalize(dir);
      BVHRayResult hit = {-1, {0, 0, 0}, {0, 0, 0}, 1e30f}, ref = hit;
      QVI_bvhtree_raycast(data.tree, o, dir, 0.0f, &hit, data.raycast_callback, &data);
      QVI_bvhtree_raycast(plain.tree, o, dir, 0.0f, &ref, plain.raycast_callback, &plain);
      SCOPED_TRACE(i);
      expect_same_hit(hit, ref);
    }
  }
  for (size_t i = 0; i < rays.origin.size(); i++) {
    const float *o = rays.origin[i].data(), *d = rays.dir[i].data();
    BVHRayResult hit = {-1, {0, 0, 0}, {0, 0, 0}, 1e30f}, ref = hit;
    QVI_bvhtree_raycast(data.tree, o, d, 0.0f, &hit, data.raycast_callback, &data);
    QVI_bvhtree_raycast(plain.tree, o, d, 0.0f, &ref, plain.raycast_callback, &plain);
    expect_same_hit(hit, ref);
    BVHNearestResult near = {-1, {0, 0, 0}, {0, 0, 0}, FLT_MAX}, near_ref = near;
    QVI_bvhtree_nearest(data.tree, o, &near, data.nearest_callback, &data);
    QVI_bvhtree_nearest(plain.tree, o, &near_ref, plain.nearest_callback, &plain);
    EXPECT_EQ(near.index, near_ref.index);
    EXPECT_EQ(near.dist, near_ref.dist);
  }
}
