#include "QKE_bvhutils.h"

#include "QKE_DerivedMesh.h"
#include "QKE_cdderivedmesh.h"

#include "QVI_linklist.h"
#include "QVI_math_vector.h"
#include "QVI_rand.h"

#include "meshdata_types.h"

#include <gtest/gtest.h>

#include <array>
#include <cfloat>
#include <cmath>
#include <vector>

namespace
{

using Co = std::array<float, 3>;

DerivedMesh *make_dm(const std::vector<Co> &cos, const std::vector<std::array<int, 4>> &faces,
                     const std::vector<std::array<int, 2>> &edges = {})
{
  DerivedMesh *dm = CDDM_new(int(cos.size()), int(edges.size()), int(faces.size()));
  MVert *mv = CDDM_vert_array(dm);
  for (size_t i = 0; i < cos.size(); i++) {
    for (int c = 0; c < 3; c++) {
      mv[i].co[c] = cos[i][size_t(c)];
    }
  }
  MFace *mf = CDDM_face_array(dm);
  for (size_t i = 0; i < faces.size(); i++) {
    mf[i].v1 = faces[i][0];
    mf[i].v2 = faces[i][1];
    mf[i].v3 = faces[i][2];
    mf[i].v4 = faces[i][3];
  }
  MEdge *me = CDDM_edge_array(dm);
  for (size_t i = 0; i < edges.size(); i++) {
    me[i].v1 = edges[i][0];
    me[i].v2 = edges[i][1];
  }
  return dm;
}

/* The unit right triangle in z = 0 and the quad of the unit square. */
const std::vector<Co> square = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};

BVHRayResult cast(BVHTreeFromMesh *data, const float origin[3], const float dir[3],
                  float start = 1000.0f)
{
  BVHRayResult hit = {-1, {0, 0, 0}, {0, 0, 0}, start};
  QVI_bvhtree_raycast(data->tree, origin, dir, 0.0f, &hit, data->raycast_callback, data);
  return hit;
}

} // namespace

TEST(BVHTriNearest, RegionsOfTheTriangle)
{
  const float a[3] = {0, 0, 0}, b[3] = {2, 0, 0}, c[3] = {0, 2, 0};
  struct Case {
    const char *what;
    Co p, closest;
    float dist_sq;
  };
  const Case cases[] = {
      {"inside: projection on the plane", {0.5f, 0.5f, 3}, {0.5f, 0.5f, 0}, 9},
      {"beyond corner a", {-1, -1, 1}, {0, 0, 0}, 3},
      {"beyond corner b", {3, -1, 0}, {2, 0, 0}, 2},
      {"beyond corner c", {-1, 3, 0}, {0, 2, 0}, 2},
      {"beyond the edge a-b", {1, -2, 0}, {1, 0, 0}, 4},
      {"beyond the edge a-c", {-2, 1, 0}, {0, 1, 0}, 4},
      {"beyond the edge b-c", {2, 2, 0}, {1, 1, 0}, 2},
      {"on the triangle", {0.25f, 0.25f, 0}, {0.25f, 0.25f, 0}, 0},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.what);
    float co[3];
    const float d = QKE_bvh_tri_nearest_point(co, k.p.data(), a, b, c);
    EXPECT_NEAR(d, k.dist_sq, 1e-5f);
    for (int i = 0; i < 3; i++) {
      EXPECT_NEAR(co[i], k.closest[size_t(i)], 1e-5f);
    }
  }
}

TEST(BVHTriNearest, ADegenerateTriangleGivesItsCorner)
{
  const float p[3] = {1, 2, 2};
  const float a[3] = {0, 0, 0};
  float co[3];
  EXPECT_FLOAT_EQ(QKE_bvh_tri_nearest_point(co, p, a, a, a), 9.0f);
  EXPECT_FLOAT_EQ(co[0], 0.0f);
  EXPECT_FLOAT_EQ(co[1], 0.0f);
  EXPECT_FLOAT_EQ(co[2], 0.0f);
}

TEST(BVHFromMesh, FaceNearestGivesSquaredDistanceAndTheTrianglesNormal)
{
  DerivedMesh *dm = make_dm(square, {{0, 1, 2, 3}});
  BVHTreeFromMesh data;
  ASSERT_NE(QKE_bvh_build_from_dm_faces(&data, dm, 0.0f, 2, 6), nullptr);
  EXPECT_EQ(data.cached, 1);
  EXPECT_NE(data.nearest_callback, nullptr);
  EXPECT_NE(data.raycast_callback, nullptr);

  /* (0.75, 0.25) lies in the first triangle, (0.25, 0.75) in the second; the diagonal point is
   * on both and the first triangle keeps it. */
  const Co points[] = {{0.75f, 0.25f, 2}, {0.25f, 0.75f, -2}, {0.5f, 0.5f, 2}};
  for (const Co &p : points) {
    BVHNearestResult n = {-1, {0, 0, 0}, {0, 0, 0}, FLT_MAX};
    EXPECT_EQ(QVI_bvhtree_nearest(data.tree, p.data(), &n, data.nearest_callback, &data), 0);
    EXPECT_NEAR(n.dist, 4.0f, 1e-5f);
    EXPECT_NEAR(n.co[0], p[0], 1e-5f);
    EXPECT_NEAR(n.co[1], p[1], 1e-5f);
    EXPECT_NEAR(n.co[2], 0.0f, 1e-5f);
    EXPECT_NEAR(std::fabs(n.no[2]), 1.0f, 1e-5f);
  }
  QKE_bvh_mesh_data_free(&data);
  EXPECT_EQ(data.tree, nullptr);
  dm->release(dm);
}

TEST(BVHFromMesh, ThinRaysHitFacesAndMissParallelOnes)
{
  DerivedMesh *dm = make_dm(square, {{0, 1, 2, 3}});
  BVHTreeFromMesh data;
  ASSERT_NE(QKE_bvh_build_from_dm_faces(&data, dm, 0.0f, 4, 6), nullptr);
  struct Case {
    const char *what;
    Co origin, dir;
    int index;
    float dist;
  };
  const Case cases[] = {
      {"straight down on the first triangle", {0.75f, 0.25f, 2}, {0, 0, -1}, 0, 2.0f},
      {"straight down on the second triangle", {0.25f, 0.75f, 2}, {0, 0, -1}, 0, 2.0f},
      {"from below", {0.5f, 0.4f, -3}, {0, 0, 1}, 0, 3.0f},
      {"pointing away", {0.5f, 0.5f, 2}, {0, 0, 1}, -1, 0.0f},
      {"beside the quad", {1.5f, 0.5f, 2}, {0, 0, -1}, -1, 0.0f},
      /* In the plane: the determinant is 0, inside the dead zone. */
      {"parallel in the plane", {-1, 0.5f, 0}, {1, 0, 0}, -1, 0.0f},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.what);
    const BVHRayResult hit = cast(&data, k.origin.data(), k.dir.data());
    EXPECT_EQ(hit.index, k.index);
    if (k.index >= 0) {
      EXPECT_NEAR(hit.dist, k.dist, 1e-5f);
      EXPECT_NEAR(hit.co[2], 0.0f, 1e-5f);
    }
  }
  /* A determinant just inside the dead zone: direction tilted by less than 1e-8 out of the
   * plane. */
  float dir[3] = {1, 0, -5e-9f};
  QVI_v3_normalize(dir);
  const float origin[3] = {-1, 0.5f, 1e-9f};
  EXPECT_EQ(cast(&data, origin, dir).index, -1);
  dm->release(dm);
}

TEST(BVHFromMesh, EpsilonMakesRaysSweptSpheresThatHitAGrazedEdge)
{
  /* The ray passes 0.05 beside the edge x = 1 of the square, below its plane it ends. */
  const float origin[3] = {1.05f, 0.5f, 2};
  const float dir[3] = {0, 0, -1};
  {
    DerivedMesh *dm = make_dm(square, {{0, 1, 2, 3}});
    BVHTreeFromMesh data;
    ASSERT_NE(QKE_bvh_build_from_dm_faces(&data, dm, 0.0f, 4, 6), nullptr);
    EXPECT_EQ(cast(&data, origin, dir).index, -1);
    dm->release(dm);
  }
  DerivedMesh *dm = make_dm(square, {{0, 1, 2, 3}});
  BVHTreeFromMesh data;
  ASSERT_NE(QKE_bvh_build_from_dm_faces(&data, dm, 0.1f, 4, 6), nullptr);
  EXPECT_FLOAT_EQ(data.sphere_radius, 0.1f);
  const BVHRayResult hit = cast(&data, origin, dir, 10.0f);
  EXPECT_EQ(hit.index, 0);
  /* The sphere touches the edge when its centre is sqrt(0.1^2 - 0.05^2) above the plane. */
  EXPECT_NEAR(hit.dist, 2.0f - std::sqrt(0.0075f), 1e-3f);
  /* An unbounded start still finds the face instead of sweeping past the float range. */
  const float down[3] = {0.5f, 0.5f, 2};
  const BVHRayResult far_hit = cast(&data, down, dir, FLT_MAX);
  EXPECT_EQ(far_hit.index, 0);
  EXPECT_TRUE(std::isfinite(far_hit.dist));
  dm->release(dm);
}

TEST(BVHFromMesh, TreesAreCachedPerKindAndBuildParameters)
{
  DerivedMesh *dm = make_dm(square, {{0, 1, 2, 3}}, {{0, 1}, {1, 2}});
  BVHTreeFromMesh first, again, second, verts, edges;
  BVHTree *tree = QKE_bvh_build_from_dm_faces(&first, dm, 0.0f, 4, 6);
  ASSERT_NE(tree, nullptr);
  EXPECT_EQ(QKE_bvh_build_from_dm_faces(&again, dm, 0.0f, 4, 6), tree);
  EXPECT_EQ(QVI_linknode_count(dm->bvhCache), 1);
  struct Row {
    float epsilon;
    int tree_type, axis;
  };
  for (const Row &row : {Row{0.5f, 4, 6}, Row{0.0f, 2, 6}, Row{0.0f, 4, 8}}) {
    BVHTreeFromMesh other;
    EXPECT_NE(QKE_bvh_build_from_dm_faces(&other, dm, row.epsilon, row.tree_type, row.axis),
              tree);
  }
  EXPECT_EQ(QVI_linknode_count(dm->bvhCache), 4);
  ASSERT_NE(QKE_bvh_build_from_dm_faces(&second, dm, 0.5f, 4, 6), nullptr);
  EXPECT_FLOAT_EQ(second.sphere_radius, 0.5f);
  EXPECT_EQ(QVI_linknode_count(dm->bvhCache), 4);

  /* A sphere cast after a thin-ray tree was cached still hits the edge it grazes. */
  const float origin[3] = {1.3f, 0.5f, 2}, dir[3] = {0, 0, -1};
  EXPECT_EQ(cast(&first, origin, dir, 10.0f).index, -1);
  EXPECT_EQ(cast(&second, origin, dir, 10.0f).index, 0);

  ASSERT_NE(QKE_bvh_build_from_dm_verts(&verts, dm, 0.0f, 2, 6), nullptr);
  EXPECT_NE(verts.tree, tree);
  EXPECT_EQ(verts.nearest_callback, nullptr);
  EXPECT_EQ(verts.raycast_callback, nullptr);
  EXPECT_NE(verts.face, nullptr);
  ASSERT_NE(QKE_bvh_build_from_dm_edges(&edges, dm, 0.0f, 2, 6), nullptr);
  EXPECT_EQ(edges.raycast_callback, nullptr);
  EXPECT_EQ(edges.face, nullptr);
  EXPECT_NE(edges.edge, nullptr);
  EXPECT_EQ(QVI_linknode_count(dm->bvhCache), 6);

  /* Freeing the records leaves the cache; the mesh's release frees it (the leak check of the
   * test main sees it). */
  QKE_bvh_mesh_data_free(&first);
  QKE_bvh_mesh_data_free(&second);
  EXPECT_EQ(QVI_linknode_count(dm->bvhCache), 6);
  dm->release(dm);
}

TEST(BVHFromMesh, ATreeThatCannotBeMadeLeavesAnEmptyRecord)
{
  BVHTreeFromMesh data;
  data.cached = 7;
  DerivedMesh *bad = make_dm(square, {{0, 1, 2, 0}});
  EXPECT_EQ(QKE_bvh_build_from_dm_verts(&data, bad, 0.0f, 1, 6), nullptr); /* no such tree type */
  EXPECT_EQ(data.tree, nullptr);
  EXPECT_EQ(data.cached, 0);
  EXPECT_EQ(data.mesh, nullptr);
  EXPECT_EQ(bad->bvhCache, nullptr);
  bad->release(bad);
}

TEST(BVHFromMesh, FacesNamingMissingVerticesGetNoLeaf)
{
  DerivedMesh *dm = make_dm(square, {{0, 1, 9, 0}, {0, 1, 2, 0}});
  BVHTreeFromMesh data;
  ASSERT_NE(QKE_bvh_build_from_dm_faces(&data, dm, 0.0f, 4, 6), nullptr);
  const float origin[3] = {0.75f, 0.25f, 1}, dir[3] = {0, 0, -1};
  EXPECT_EQ(cast(&data, origin, dir).index, 1);
  dm->release(dm);
}

/* A mesh of quads and triangles keeps four corners per face in the copy; its triangles must still
 * be tested once, its quads as two triangles, exactly as from the mesh's arrays. Rays and points
 * on a grid over a bent strip, many of them on the shared edges and diagonals. */
TEST(BVHFromMesh, CornerCopyAnswersAsTheMeshArraysWithQuadsAndTriangles)
{
  const std::vector<Co> cos = {{0, 0, 0}, {1, 0, 0.5f}, {2, 0, 0}, {0, 1, 0},
                               {1, 1, 0.5f}, {2, 1, 0}, {3, 0.5f, 1}};
  /* v4 = 0 marks a triangle; vertex 0 comes first in the quads so it never stands last. */
  const std::vector<std::array<int, 4>> faces = {{0, 1, 4, 3}, {1, 2, 5, 4}, {2, 6, 5, 0}};
  for (const float epsilon : {0.0f, 0.05f}) {
    SCOPED_TRACE(epsilon);
    DerivedMesh *dm = make_dm(cos, faces);
    BVHTreeFromMesh data;
    ASSERT_NE(QKE_bvh_build_from_dm_faces(&data, dm, epsilon, 2, 6), nullptr);
    ASSERT_NE(data.face_corners, nullptr);
    EXPECT_EQ(data.face_corner_count, 4);
    BVHTreeFromMesh plain = data;
    plain.face_corners = nullptr;
    const float dirs[][3] = {{0, 0, -1}, {0.3f, 0.1f, -1}, {-0.2f, 0.4f, -1}};
    for (int gx = -2; gx <= 26; gx++) {
      for (int gy = -2; gy <= 10; gy++) {
        const float p[3] = {gx * 0.125f, gy * 0.125f, 2};
        for (const auto &d : dirs) {
          float dir[3] = {d[0], d[1], d[2]};
          QVI_v3_normalize(dir);
          const BVHRayResult hit = cast(&data, p, dir, 10.0f);
          const BVHRayResult ref = cast(&plain, p, dir, 10.0f);
          ASSERT_EQ(hit.index, ref.index) << gx << " " << gy;
          ASSERT_EQ(hit.dist, ref.dist) << gx << " " << gy;
          for (int i = 0; i < 3; i++) {
            ASSERT_EQ(hit.no[i], ref.no[i]) << gx << " " << gy;
          }
        }
        BVHNearestResult n = {-1, {0, 0, 0}, {0, 0, 0}, FLT_MAX}, n_ref = n;
        QVI_bvhtree_nearest(data.tree, p, &n, data.nearest_callback, &data);
        QVI_bvhtree_nearest(plain.tree, p, &n_ref, plain.nearest_callback, &plain);
        ASSERT_EQ(n.index, n_ref.index) << gx << " " << gy;
        ASSERT_EQ(n.dist, n_ref.dist) << gx << " " << gy;
        for (int i = 0; i < 3; i++) {
          ASSERT_EQ(n.co[i], n_ref.co[i]) << gx << " " << gy;
          ASSERT_EQ(n.no[i], n_ref.no[i]) << gx << " " << gy;
        }
      }
    }
    dm->release(dm);
  }
}

/* The face callback called on its own, as with a ray of the caller's: without a record from the
 * tree, or with a record that belongs to another tree's copy, it must find the face's own corners
 * and answer as from the mesh's arrays. */
TEST(BVHFromMesh, FaceRaycastCallbackOutsideAWalkFindsItsFace)
{
  const std::vector<Co> cos = {{0, 0, 0}, {1, 0, 0.5f}, {2, 0, 0}, {0, 1, 0},
                               {1, 1, 0.5f}, {2, 1, 0}, {3, 0.5f, 1}};
  const std::vector<std::array<int, 4>> faces = {{0, 1, 4, 3}, {1, 2, 5, 4}, {2, 6, 5, 0}};
  DerivedMesh *dm = make_dm(cos, faces);
  DerivedMesh *other_dm = make_dm(square, {{0, 1, 2, 3}, {0, 2, 3, 0}});
  BVHTreeFromMesh data, other;
  ASSERT_NE(QKE_bvh_build_from_dm_faces(&data, dm, 0.0f, 4, 6), nullptr);
  ASSERT_NE(QKE_bvh_build_from_dm_faces(&other, other_dm, 0.0f, 4, 6), nullptr);
  BVHTreeFromMesh plain = data;
  plain.face_corners = nullptr;

  struct Handed {
    const char *what;
    const void *record;
  };
  const Handed handed[] = {{"no record", nullptr}, {"another tree's record", other.face_corners}};
  for (const Handed &h : handed) {
    SCOPED_TRACE(h.what);
    for (int f = 0; f < int(faces.size()); f++) {
      for (int gx = -1; gx <= 13; gx++) {
        for (int gy = -1; gy <= 5; gy++) {
          BVHRay ray = {{gx * 0.25f, gy * 0.25f, 2}, {0.1f, -0.05f, -1}, 0.0f, h.record};
          QVI_v3_normalize(ray.direction);
          BVHRayResult hit = {-1, {0, 0, 0}, {0, 0, 0}, 10.0f}, ref = hit;
          QKE_bvh_faces_raycast(&data, f, &ray, &hit);
          QKE_bvh_faces_raycast(&plain, f, &ray, &ref);
          ASSERT_EQ(hit.index, ref.index) << f << " " << gx << " " << gy;
          ASSERT_EQ(hit.dist, ref.dist) << f << " " << gx << " " << gy;
        }
      }
    }
  }
  other_dm->release(other_dm);
  dm->release(dm);
}

/* Edges far from the query (best distance above 1): with plain distances against the tree's
 * squared bounds, nearer edges were pruned. The tree's answer must be the brute-force one. */
TEST(BVHFromMesh, EdgeNearestMatchesBruteForceFarFromTheEdges)
{
  RNG *rng = QVI_rng_create(7);
  std::vector<Co> cos;
  std::vector<std::array<int, 2>> edges;
  for (int i = 0; i < 200; i++) {
    Co a = {QVI_rng_float(rng) * 20, QVI_rng_float(rng) * 20, QVI_rng_float(rng) * 20};
    Co b = {a[0] + QVI_rng_float(rng), a[1] + QVI_rng_float(rng), a[2]};
    cos.push_back(a);
    cos.push_back(b);
    edges.push_back({2 * i, 2 * i + 1});
  }
  DerivedMesh *dm = make_dm(cos, {}, edges);
  BVHTreeFromMesh data;
  ASSERT_NE(QKE_bvh_build_from_dm_edges(&data, dm, 0.0f, 2, 6), nullptr);
  for (int q = 0; q < 100; q++) {
    const float p[3] = {QVI_rng_float(rng) * 40 - 10, QVI_rng_float(rng) * 40 - 10,
                        QVI_rng_float(rng) * 40 - 10};
    float best = FLT_MAX;
    for (size_t e = 0; e < edges.size(); e++) {
      BVHNearestResult one = {-1, {0, 0, 0}, {0, 0, 0}, FLT_MAX};
      QKE_bvh_edges_nearest(&data, int(e), p, &one);
      best = std::min(best, one.dist);
    }
    BVHNearestResult n = {-1, {0, 0, 0}, {0, 0, 0}, FLT_MAX};
    ASSERT_GE(QVI_bvhtree_nearest(data.tree, p, &n, data.nearest_callback, &data), 0);
    EXPECT_FLOAT_EQ(n.dist, best) << "query " << q;
    EXPECT_NEAR(QVI_v3_len_sq(n.no), 1.0f, 1e-5f);
  }
  QVI_rng_free(rng);
  dm->release(dm);
}
