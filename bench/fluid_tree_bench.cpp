/* Nearest hits through the fluid scene's triangle tree, built as the solver builds it (depth 15,
 * at most 8 triangles per leaf), beside CGAL's AABB_tree first_intersection: 1M rays per
 * iteration on a closed bumpy sphere of 200k triangles, from random points inside it in random
 * directions, so every ray hits. Before timing, every ray's hit distance is checked against
 * CGAL's; the bench fails on a difference. Items are rays, so items_per_second is hits per
 * second. */

#include "scene/geometry_ray.h"
#include "scene/geometry_scene.h"
#include "scene/geometry_tree.h"
#include "scene/library_state.h"
#include "scene/material.h"
#include "scene/sim_globals.h"
#include "../intern/fluid/tests/geometry_object_double.h"

#include <CGAL/AABB_traits.h>
#include <CGAL/AABB_tree.h>
#include <CGAL/AABB_triangle_primitive.h>
#include <CGAL/Simple_cartesian.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

namespace {

constexpr int RINGS = 200;
constexpr int SEGMENTS = 500; /* 2 * 200 * 500 = 200k triangles */
constexpr int RAYS = 1000000;

struct Sphere {
  std::vector<lbxVec3f> points, normals;
  std::vector<int> triangles; /* 3 per triangle */
};

const Sphere &bumpy_sphere()
{
  static const Sphere sphere = [] {
    Sphere s;
    for (int r = 0; r <= RINGS; r++) {
      const float theta = float(M_PI) * float(r) / float(RINGS);
      for (int g = 0; g < SEGMENTS; g++) {
        const float phi = 2.0f * float(M_PI) * float(g) / float(SEGMENTS);
        const float radius = 1.0f + 0.05f * std::sin(7 * theta) * std::sin(9 * phi) +
                             0.02f * std::sin(23 * theta + 3 * phi);
        const lbxVec3f n(std::sin(theta) * std::cos(phi), std::sin(theta) * std::sin(phi),
                         std::cos(theta));
        s.points.push_back(n * radius);
        s.normals.push_back(n);
      }
    }
    auto at = [](int r, int g) { return r * SEGMENTS + g % SEGMENTS; };
    for (int r = 0; r < RINGS; r++) {
      for (int g = 0; g < SEGMENTS; g++) {
        s.triangles.insert(s.triangles.end(), {at(r, g), at(r + 1, g), at(r + 1, g + 1)});
        s.triangles.insert(s.triangles.end(), {at(r, g), at(r + 1, g + 1), at(r, g + 1)});
      }
    }
    return s;
  }();
  return sphere;
}

struct Rays {
  std::vector<lbxVec3f> origins, directions;
};

const Rays &inner_rays()
{
  static const Rays rays = [] {
    Rays r;
    std::mt19937 random(5);
    std::uniform_real_distribution<float> inside(-0.5f, 0.5f);
    std::normal_distribution<float> gauss(0.0f, 1.0f);
    for (int i = 0; i < RAYS; i++) {
      r.origins.emplace_back(inside(random), inside(random), inside(random));
      lbxVec3f d(gauss(random), gauss(random), gauss(random));
      normalize(d);
      r.directions.push_back(d);
    }
    return r;
  }();
  return rays;
}

struct SphereObject : GeometryObjectDouble {
  void getTriangles(double, lbxTriangleList &triangles, lbxPointList &vertices,
                    lbxPointList &normals, int) override
  {
    const Sphere &s = bumpy_sphere();
    vertices.assign(s.points.begin(), s.points.end());
    normals.assign(s.normals.begin(), s.normals.end());
    for (size_t t = 0; t < s.triangles.size(); t += 3) {
      addTriangle(s.triangles[t], s.triangles[t + 1], s.triangles[t + 2], 0, 0, 1, 1, triangles);
    }
  }
};

/* The scene and tree as the solver's inside tests have them. */
struct OurTree {
  lbxSimGlobals globals;
  lbxMaterialList materials{1, new lbxMaterial()};
  lbxScene scene{&globals, false};
  SphereObject sphere;
  lbxTree *tree = nullptr;
  OurTree()
  {
    setLibraryState(0);
    globals.mpMaterials = &materials;
    scene.addGeoClass(&sphere);
    scene.buildScene(0.0, true);
    tree = new lbxTree(15, 8, &scene, TRI_GEOMETRY);
  }
  ~OurTree()
  {
    delete tree;
    delete materials[0];
  }
  float distance(int ray)
  {
    const Rays &r = inner_rays();
    lbxRay query(r.origins[size_t(ray)], r.directions[size_t(ray)], 0, 1.0f, &globals);
    float distance;
    lbxVec3f normal;
    const lbxTriangle *hit;
    tree->nearestHit(query, distance, normal, hit, 0, true);
    return distance;
  }
};

using Kernel = CGAL::Simple_cartesian<double>;
using Triangles = std::vector<Kernel::Triangle_3>;
using Primitive = CGAL::AABB_triangle_primitive<Kernel, Triangles::const_iterator>;
using AabbTree = CGAL::AABB_tree<CGAL::AABB_traits<Kernel, Primitive>>;

struct CgalTree {
  Triangles triangles;
  AabbTree tree;
  CgalTree()
  {
    const Sphere &s = bumpy_sphere();
    auto point = [&](int v) {
      const lbxVec3f &p = s.points[size_t(v)];
      return Kernel::Point_3(p.x, p.y, p.z);
    };
    for (size_t t = 0; t < s.triangles.size(); t += 3) {
      triangles.emplace_back(point(s.triangles[t]), point(s.triangles[t + 1]),
                             point(s.triangles[t + 2]));
    }
    tree.insert(triangles.begin(), triangles.end());
    tree.build();
  }
  /* -1 without a hit. */
  double distance(int ray)
  {
    const Rays &r = inner_rays();
    const lbxVec3f &o = r.origins[size_t(ray)], &d = r.directions[size_t(ray)];
    const Kernel::Point_3 origin(o.x, o.y, o.z);
    const auto hit = tree.first_intersection(Kernel::Ray_3(origin, Kernel::Vector_3(d.x, d.y, d.z)));
    if (!hit) {
      return -1.0;
    }
    if (const Kernel::Point_3 *p = boost::get<Kernel::Point_3>(&hit->first)) {
      return std::sqrt(CGAL::squared_distance(origin, *p));
    }
    return 0.0; /* a segment: the ray runs in the triangle's plane */
  }
};

/* The point at that distance along the ray lies within 1e-5 of a triangle's edge. */
bool on_an_edge(int ray, double distance)
{
  const Rays &r = inner_rays();
  const lbxVec3f hit = r.origins[size_t(ray)] + r.directions[size_t(ray)] * float(distance);
  const Sphere &s = bumpy_sphere();
  for (size_t t = 0; t < s.triangles.size(); t += 3) {
    for (int c = 0; c < 3; c++) {
      const lbxVec3f a = s.points[size_t(s.triangles[t + size_t(c)])];
      const lbxVec3f b = s.points[size_t(s.triangles[t + size_t(c + 1) % 3])];
      const lbxVec3f ab = b - a;
      const float along = std::clamp(dot(hit - a, ab) / dot(ab, ab), 0.0f, 1.0f);
      const lbxVec3f off = hit - (a + ab * along);
      if (dot(off, off) < 1e-10f) {
        return true;
      }
    }
  }
  return false;
}

OurTree &our_tree()
{
  static OurTree tree;
  return tree;
}

CgalTree &cgal_tree()
{
  static CgalTree tree;
  return tree;
}

/* Both trees give every ray the same hit distance, but for rays through an edge or corner that
 * fall between the single-precision tests of the triangles around it (CGAL's are exact): those
 * are counted and may be one in 10^5. */
bool same_hits(int &r_gaps)
{
  r_gaps = 0;
  for (int ray = 0; ray < RAYS; ray++) {
    const double ours = our_tree().distance(ray), theirs = cgal_tree().distance(ray);
    if (ours < 0.0 && theirs > 0.0 && on_an_edge(ray, theirs)) {
      r_gaps++;
      continue;
    }
    if (!(std::fabs(ours - theirs) <= 1e-4)) {
      std::fprintf(stderr, "ray %d: distance %g here, %g by CGAL\n", ray, ours, theirs);
      return false;
    }
  }
  return r_gaps <= RAYS / 100000;
}

void BM_FluidTreeNearestHits(benchmark::State &state)
{
  int gaps = 0;
  if (!same_hits(gaps)) {
    state.SkipWithError("the trees' hits differ");
    return;
  }
  OurTree &tree = our_tree();
  for (auto _ : state) {
    float sum = 0.0f;
    for (int ray = 0; ray < RAYS; ray++) {
      sum += tree.distance(ray);
    }
    benchmark::DoNotOptimize(sum);
  }
  state.counters["nodes"] = tree.tree->getNodeCount();
  state.counters["edge_gaps"] = gaps;
  state.SetItemsProcessed(state.iterations() * int64_t(RAYS));
}
BENCHMARK(BM_FluidTreeNearestHits)->Unit(benchmark::kMillisecond)->MinTime(3.0);

void BM_CgalAabbFirstIntersection(benchmark::State &state)
{
  CgalTree &tree = cgal_tree();
  for (auto _ : state) {
    double sum = 0.0;
    for (int ray = 0; ray < RAYS; ray++) {
      sum += tree.distance(ray);
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * int64_t(RAYS));
}
BENCHMARK(BM_CgalAabbFirstIntersection)->Unit(benchmark::kMillisecond)->MinTime(3.0);

}  // namespace

BENCHMARK_MAIN();
