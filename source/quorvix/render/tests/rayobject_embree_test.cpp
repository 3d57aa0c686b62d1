/* Camera rays on the bunny: the wide tree hits the face Embree hits, at the same distance. */
#include "bunny_mesh.h"
#include "embree_ray.h"
#include "ray_fixture.h"

#include <embree3/rtcore.h>

#include <cfloat>
#include <cmath>

namespace
{

// Loads the bunny mesh into both the wide tree and an Embree scene, then shoots the same camera
// rays at each and compares hit or miss, face and distance. Both get the triangles in the same
// order, so a face index means the same on either side. Rays too close to an edge are left out,
// and the closing counts make sure enough rays remained.
TEST(RayEmbreeCrossCheck, CameraRaysOnTheBunny)
{
  BunnyMesh mesh;
  std::string why;
  // Without the mesh data the test is skipped with the loader's reason instead of failing.
  if (!bunny_mesh_load(QV_RAY_TEST_CACHE, &mesh, &why)) {
    GTEST_SKIP() << why;
  }
  RaySoup soup;
  std::vector<RenderVertex *> verts;
  float lo[3] = {FLT_MAX, FLT_MAX, FLT_MAX}, hi[3] = {-FLT_MAX, -FLT_MAX, -FLT_MAX};
  for (const auto &v : mesh.verts) {
    verts.push_back(soup.vert(v[0], v[1], v[2]));
    for (int a = 0; a < 3; a++) {
      lo[a] = std::min(lo[a], v[a]);
      hi[a] = std::max(hi[a], v[a]);
    }
  }
  RayAccelObject *tree = RE_rayaccel_vbvh_create(int(mesh.tris.size()));
  for (const auto &t : mesh.tris) {
    RE_rayaccel_insert(tree, soup.traced(soup.face(verts[t[0]], verts[t[1]], verts[t[2]])));
  }
  RE_rayaccel_build(tree);

  RTCDevice device = rtcNewDevice("threads=1");
  RTCScene scene = rtcNewScene(device);
  RTCGeometry geom = rtcNewGeometry(device, RTC_GEOMETRY_TYPE_TRIANGLE);
  // Embree allocates and owns this buffer. The stride of three floats matches the packed vertices,
  // which is what lets one memcpy fill it.
  float *vb = static_cast<float *>(rtcSetNewGeometryBuffer(
      geom, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3, 3 * sizeof(float), mesh.verts.size()));
  unsigned *ib = static_cast<unsigned *>(rtcSetNewGeometryBuffer(
      geom, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3, 3 * sizeof(unsigned), mesh.tris.size()));
  std::memcpy(vb, mesh.verts.data(), mesh.verts.size() * sizeof(mesh.verts[0]));
  std::memcpy(ib, mesh.tris.data(), mesh.tris.size() * sizeof(mesh.tris[0]));
  // The buffers must be filled before the geometry is committed, and the scene committed before
  // any ray is cast. Once attached, the scene holds its own reference, so geom can be released
  // here.
  rtcCommitGeometry(geom);
  rtcAttachGeometry(scene, geom);
  rtcReleaseGeometry(geom);
  rtcCommitScene(scene);

  /* A pinhole camera in front of the box looking at its centre, 200 x 200 rays. */
  const float centre[3] = {(lo[0] + hi[0]) / 2, (lo[1] + hi[1]) / 2, (lo[2] + hi[2]) / 2};
  const float extent = std::max({hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]});
  const float eye[3] = {centre[0] + 0.3f * extent, centre[1] + 0.2f * extent,
                        centre[2] + 2.0f * extent};
  const int size = 200;
  int hits = 0, compared = 0;
  for (int y = 0; y < size; y++) {
    for (int x = 0; x < size; x++) {
      // Aims through pixel centres on the box's middle plane: x = 0 gives 0.5 / 200, a quarter of
      // a percent across the width.
      const float target[3] = {lo[0] + (hi[0] - lo[0]) * (float(x) + 0.5f) / float(size),
                               lo[1] + (hi[1] - lo[1]) * (float(y) + 0.5f) / float(size),
                               centre[2]};
      float d[3] = {target[0] - eye[0], target[1] - eye[1], target[2] - eye[2]};
      const float len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
      for (float &c : d) {
        // Unit directions make distances along the ray true lengths, so the 1e-4 tolerance below
        // is in mesh units.
        c /= len;
      }
      const EmbreeHit e = embree_cast_ray(scene, eye, d);
      const bool embree_hit = e.face >= 0;

      RayQuery q = ray_query(eye[0], eye[1], eye[2], d[0], d[1], d[2], 1e30f);
      const int ours = RE_rayaccel_cast(tree, &q);
      /* Rays through an edge or a corner may take either face. */
      const float eu = e.u, ev = e.v;
      // The tree's u and v are negated weights: u = v = -0.3 means weights 0.3 and 0.3, leaving
      // 0.4 for the third corner. Embree's are positive, hence the different signs in the two edge
      // tests.
      const float w0 = 1.0f + q.u + q.v;
      const bool grazing = (embree_hit && std::min({eu, ev, 1.0f - eu - ev}) < 1e-4f) ||
                           (ours && std::min({-q.u, -q.v, w0}) < 1e-4f);
      if (grazing) {
        continue;
      }
      compared++;
      // Stops the test on a mismatch, so that the block below reads hit_face and e.face only when
      // both sides hit.
      ASSERT_EQ(ours, int(embree_hit)) << "ray " << x << ", " << y;
      if (ours) {
        hits++;
        EXPECT_EQ(q.hit_face->index, e.face) << "ray " << x << ", " << y;
        EXPECT_NEAR(q.dist, e.dist, 1e-4f) << "ray " << x << ", " << y;
      }
    }
  }
  // Of 40,000 rays more than 4,000 must hit and more than 36,000 be compared, or agreement could
  // come from misses and skipped rays alone.
  EXPECT_GT(hits, size * size / 10);
  EXPECT_GT(compared, size * size * 9 / 10);
  rtcReleaseScene(scene);
  rtcReleaseDevice(device);
  RE_rayaccel_release(tree);
}

}  // namespace
