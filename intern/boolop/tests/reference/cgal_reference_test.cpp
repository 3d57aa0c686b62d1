/* The operations beside CGAL's corefinement (exact predicates, inexact constructions) on the
 * same closed meshes: both results must enclose the same volume. */
#include "boolop_cgal_compare.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

struct Case {
  const char *name;
  Shape a, b;
};

void compare(const std::vector<Case> &cases)
{
  for (const Case &c : cases) {
    for (int op : {BOP_UNION, BOP_INTERSECTION, BOP_DIFFERENCE}) {
      const Reference ref = theirs(op, c.a, c.b);
      ASSERT_TRUE(ref.ok) << c.name << " op " << op;
      const double expected = ref.volume;
      for (int debugValue : {0, 100}) {
        EXPECT_NEAR(our_volume(op, c.a, c.b, debugValue), expected, 1e-4 * std::fabs(expected))
            << c.name << " op " << op << " debug value " << debugValue;
      }
    }
  }
}

}  // namespace

TEST(CGALReference, OperationsEncloseTheVolumeOfCorefinement)
{
  compare({
      {"two boxes", box(0, 0, 0, 1, 1, 1), box(0.53f, 0.31f, 0.22f, 1.61f, 1.37f, 1.29f)},
      {"box and sphere", box(0, 0, 0, 1, 1, 1), sphere(0.93f, 0.61f, 0.57f, 0.55f, 24, 12)},
      {"two spheres", sphere(0, 0, 0, 1, 24, 12), sphere(0.61f, 0.23f, 0.17f, 0.8f, 20, 10)},
      {"two coarse spheres", sphere(0, 0, 0, 1, 8, 4), sphere(0.71f, 0.33f, 0.27f, 0.8f, 8, 4)},
      /* a piece grazing the other surface, too shallow for the cut to find */
      {"two spheres, grazing", sphere(0, 0, 0, 1, 24, 12),
       sphere(0.71f, 0.33f, 0.27f, 0.8f, 20, 10)},
      {"sphere and box, grazing", sphere(0, 0, 0, 1, 24, 12),
       box(0.3f, 0.2f, 0.1f, 1.3f, 1.2f, 1.1f)},
      /* a cut a hair off an earlier corner, whose later split hands back a retired face */
      {"two coarse spheres, a cut beside a corner", sphere(0, 0, 0, 1, 8, 4),
       sphere(-0.43354246f, -0.00329989195f, 0.334366143f, 0.8f, 8, 4)},
      /* pieces along the cut that the fast walk puts on the wrong side */
      {"ring and sphere", ring(0, 0, 0, 1, 0.35f, 16, 8),
       sphere(0.651303172f, 0.669289172f, 0.0575910062f, 0.36292991f, 12, 6)},
      {"L prism and ring", l_prism(0, 0, 0, 1, 1),
       ring(1.19973457f, 1.90585279f, 0.309876382f, 0.6f, 0.25f, 12, 6)},
      {"ring and sphere, across the hole", ring(0, 0, 0, 1, 0.35f, 16, 8),
       sphere(0.51471746f, -0.534133255f, -0.232524171f, 0.700968921f, 12, 6)},
  });
}

/* Boxes turned about random axes, so the cuts run within a hair of edges and corners; here
 * a split at one of the face's own corners hands back the face itself. */
TEST(CGALReference, RotatedBoxes)
{
  const double axisA[3] = {-0.0987551287f, -0.0136725251f, -0.995017827f};
  const double axisB[3] = {0.363428086f, -0.296013951f, 0.883343518f};
  const float x = -0.246141925f, y = -0.0848871693f, z = -0.635767817f;
  const double origin[3] = {0, 0, 0}, centre[3] = {x + 0.4, y + 0.4, z + 0.4};
  compare({
      {"rotated boxes", rotated(box(-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f), axisA, 0.623598576f, origin),
       rotated(box(x, y, z, x + 0.8f, y + 0.8f, z + 0.8f), axisB, 2.96999478f, centre)},
  });
}

/* Same-facing coplanar faces of both operands, cut differently on each side. */
TEST(CGALReference, BoxesSharingFacePlanes)
{
  compare({
      {"cubes sharing four planes", box(-1, -1, -1, 1, 1, 1), box(-1, 0, -1, 1, 2, 1)},
      {"cubes sharing four planes, other way", box(0, 0, 0, 2, 2, 2), box(0, -1, 0, 2, 1, 2)},
      {"cubes sharing two planes", box(-1, -1, -1, 1, 1, 1), box(-0.5f, -1, -2, 1.5f, 1, 0)},
      {"cube and a slab on its top", box(-1, -1, -1, 1, 1, 1), box(-0.5f, -0.5f, 0, 0.5f, 0.5f, 1)},
      /* touching one side only: the coplanar matches keep corners the new merge must not move */
      {"cube and a box against a quarter of one side", box(-1, -1, -1, 1, 1, 1),
       box(1, 0, -1.5f, 3, 2, 0)},
  });
}

