/* Random placements of the test shapes, each operation with both merges beside CGAL's
 * corefinement: the same volume, and a closed result wherever CGAL's is closed. */
#include "boolop_cgal_compare.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <iterator>
#include <memory>
#include <random>
#include <string>

namespace {

/* Own mapping of the generator's words, so the placements are the same everywhere. */
struct Rng {
  std::mt19937 gen;
  explicit Rng(unsigned seed) : gen(seed) {}
  float uniform(double lo, double hi)
  {
    return float(lo + (hi - lo) * (double(gen()) / 4294967296.0));
  }
  /* one of lo, lo + step, ..., hi */
  float grid(double lo, double hi, double step)
  {
    const unsigned n = unsigned(std::lround((hi - lo) / step)) + 1;
    return float(lo + step * (gen() % n));
  }
};

struct Placement {
  std::string name;
  Shape a, b;
};

std::string describe(const char *what, std::initializer_list<float> values)
{
  std::string s = what;
  for (float v : values) {
    char buf[32];
    snprintf(buf, sizeof(buf), " %.9g", v);
    s += buf;
  }
  return s;
}

Placement coarse_spheres(Rng &r)
{
  const float x = r.uniform(-0.6, 0.6), y = r.uniform(-0.6, 0.6), z = r.uniform(-0.6, 0.6);
  const float rad = r.uniform(0.5, 0.9);
  return {describe("coarse spheres, b at", {x, y, z, rad}), sphere(0, 0, 0, 1, 8, 4),
          sphere(x, y, z, rad, 8, 4)};
}

Placement fine_spheres(Rng &r)
{
  const float x = r.uniform(-0.7, 0.7), y = r.uniform(-0.7, 0.7), z = r.uniform(-0.7, 0.7);
  const float rad = r.uniform(0.4, 0.9);
  return {describe("fine spheres, b at", {x, y, z, rad}), sphere(0, 0, 0, 1, 24, 12),
          sphere(x, y, z, rad, 20, 10)};
}

Placement sphere_and_box(Rng &r)
{
  const float x = r.uniform(-1.2, 0.6), y = r.uniform(-1.2, 0.6), z = r.uniform(-1.2, 0.6);
  const float sx = r.uniform(0.4, 1.4), sy = r.uniform(0.4, 1.4), sz = r.uniform(0.4, 1.4);
  return {describe("sphere and box", {x, y, z, sx, sy, sz}), sphere(0, 0, 0, 1, 16, 8),
          box(x, y, z, x + sx, y + sy, z + sz)};
}

/* Corners on a half grid: many shared face planes, coplanar both ways. */
Placement grid_boxes(Rng &r)
{
  const float x = r.grid(-1.5, 1, 0.5), y = r.grid(-1.5, 1, 0.5), z = r.grid(-1.5, 1, 0.5);
  const float sx = r.grid(0.5, 2, 0.5), sy = r.grid(0.5, 2, 0.5), sz = r.grid(0.5, 2, 0.5);
  return {describe("boxes on a grid", {x, y, z, sx, sy, sz}), box(-1, -1, -1, 1, 1, 1),
          box(x, y, z, x + sx, y + sy, z + sz)};
}

void random_axis(Rng &r, double axis[3])
{
  double len = 0.0;
  do {
    for (int i = 0; i < 3; i++) {
      axis[i] = r.uniform(-1, 1);
    }
    len = std::sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);
  } while (len < 0.1 || len > 1.0);
  /* rounded as printed, so a reported placement can be rebuilt */
  for (int i = 0; i < 3; i++) {
    axis[i] = float(axis[i] / len);
  }
}

Placement rotated_boxes(Rng &r)
{
  double axisA[3], axisB[3];
  random_axis(r, axisA);
  const float angleA = r.uniform(0, M_PI);
  random_axis(r, axisB);
  const float angleB = r.uniform(0, M_PI);
  const float x = r.uniform(-0.8, 0.8), y = r.uniform(-0.8, 0.8), z = r.uniform(-0.8, 0.8);
  const double origin[3] = {0, 0, 0}, centre[3] = {x + 0.4, y + 0.4, z + 0.4};
  return {describe("rotated boxes", {float(axisA[0]), float(axisA[1]), float(axisA[2]), angleA,
                                     float(axisB[0]), float(axisB[1]), float(axisB[2]), angleB,
                                     x, y, z}),
          rotated(box(-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f), axisA, angleA, origin),
          rotated(box(x, y, z, x + 0.8f, y + 0.8f, z + 0.8f), axisB, angleB, centre)};
}

/* Non-convex operands: the ring's hole and the L's inner corner. */
Placement ring_and_sphere(Rng &r)
{
  const float x = r.uniform(-1.2, 1.2), y = r.uniform(-1.2, 1.2), z = r.uniform(-0.3, 0.3);
  const float rad = r.uniform(0.3, 0.9);
  return {describe("ring and sphere", {x, y, z, rad}), ring(0, 0, 0, 1, 0.35f, 16, 8),
          sphere(x, y, z, rad, 12, 6)};
}

Placement l_prism_and_box(Rng &r)
{
  const float x = r.uniform(-0.5, 1.5), y = r.uniform(-0.5, 1.5), z = r.uniform(-0.5, 0.5);
  const float sx = r.uniform(0.3, 1.2), sy = r.uniform(0.3, 1.2), sz = r.uniform(0.3, 1.5);
  return {describe("L prism and box", {x, y, z, sx, sy, sz}), l_prism(0, 0, 0, 1, 1),
          box(x, y, z, x + sx, y + sy, z + sz)};
}

Placement l_prism_and_ring(Rng &r)
{
  const float x = r.uniform(-0.5, 2.5), y = r.uniform(-0.5, 2.5), z = r.uniform(-0.2, 1.2);
  return {describe("L prism and ring", {x, y, z}), l_prism(0, 0, 0, 1, 1),
          ring(x, y, z, 0.6f, 0.25f, 12, 6)};
}

struct Family {
  Placement (*make)(Rng &);
  int count;
};

/* Axis-aligned flat operands: every cut crosses cleanly or lies in a shared plane. */
const Family aligned[] = {{grid_boxes, 60}, {l_prism_and_box, 30}};
/* The others also cut within a hair of existing edges. */
const Family general[] = {{rotated_boxes, 40},  {coarse_spheres, 40},  {fine_spheres, 15},
                          {sphere_and_box, 30}, {ring_and_sphere, 20}, {l_prism_and_ring, 20}};

void stress(const Family &family, unsigned seed, bool checkVolume, bool checkClosed)
{
  Rng rng(seed);
  for (int i = 0; i < family.count; i++) {
    const Placement p = family.make(rng);
    for (int op : {BOP_UNION, BOP_INTERSECTION, BOP_DIFFERENCE}) {
      const Reference ref = theirs(op, p.a, p.b);
      if (!ref.ok) {
        continue;
      }
      for (int debugValue : {0, 100}) {
        const std::unique_ptr<CSG_ResultMesh> m = ours(op, p.a, p.b, debugValue);
        ASSERT_TRUE(m) << p.name;
        if (checkVolume) {
          EXPECT_NEAR(volume(*m), ref.volume, 1e-4 * std::fabs(ref.volume) + 1e-9)
              << p.name << ", op " << op << ", debug value " << debugValue;
        }
        if (checkClosed && ref.closed) {
          EXPECT_TRUE(closed(*m)) << p.name << ", op " << op << ", debug value " << debugValue;
        }
      }
    }
  }
}

}  // namespace

TEST(CGALStress, RandomPlacementsEncloseTheVolumeOfCorefinement)
{
  unsigned seed = 1;
  for (const Family &f : aligned) {
    stress(f, seed++, true, true);
  }
  for (const Family &f : general) {
    stress(f, seed++, true, false);
  }
}

/* Where the other surface runs within a few times the plane tolerance of an edge, the cut
 * leaves slivers and corners a hair off the sides they should split; the result must still
 * use every side twice. */
TEST(CGALStress, GeneralPlacementsGiveClosedResults)
{
  unsigned seed = 1 + unsigned(std::size(aligned));
  for (const Family &f : general) {
    stress(f, seed++, false, true);
  }
}
