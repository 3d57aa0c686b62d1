/* Billboard axes by alignment, lock, tilt and offset. */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "QKE_particle_billboard.h"
#include "physics_test_scene.h"

namespace {

// Gathers the four vectors that one call writes, so a test can take them as a single result.
struct Axes {
  float x[3], y[3], z[3], c[3];
};

/* A viewer at (0, -10, 0) looking at a particle at the origin moving along x. */
Axes make(short align, int lock = 0, float tilt = 0.0f, float size = 1.0f,
          const float offset[2] = nullptr)
{
  const float at[3] = {0, -10, 0};
  // Static, so the viewer is built on the first call and shared by the later ones. Its place is
  // the same for every case.
  static TestObject viewer(at);
  ParticleBillboard bb = {};
  bb.ob = &viewer.ob;
  bb.vel[0] = 1.0f;
  bb.size = size;
  bb.tilt = tilt;
  bb.lock = lock;
  bb.align = align;
  if (offset) {
    bb.offset[0] = offset[0];
    bb.offset[1] = offset[1];
  }
  Axes a;
  QKE_particle_billboard_make(&bb, a.x, a.y, a.z, a.c);
  return a;
}

void expect_v3(const float v[3], float x, float y, float z)
{
  EXPECT_NEAR(v[0], x, 1e-6f);
  EXPECT_NEAR(v[1], y, 1e-6f);
  EXPECT_NEAR(v[2], z, 1e-6f);
}

}  // namespace

TEST(ParticleBillboard, AxesFaceTheViewer)
{
  // The normal points at the viewer, (0, -1, 0), and in the Z, X and VEL rows x is y crossed with
  // it. For VEL, y follows the velocity (1, 0, 0), which gives x = (0, 0, -1).
  struct Case {
    const char *what;
    short align;
    int lock;
    float x[3], y[3];
  } cases[] = {
      {"Z", PART_BB_ALIGN_Z, 0, {1, 0, 0}, {0, 0, 1}},
      {"X locked", PART_BB_ALIGN_X, 1, {0, 0, -1}, {1, 0, 0}},
      {"VIEW locked", PART_BB_ALIGN_VIEW, 1, {1, 0, 0}, {0, 1, 0}},
      {"VEL", PART_BB_ALIGN_VEL, 0, {0, 0, -1}, {1, 0, 0}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const Axes a = make(c.align, c.lock);
    expect_v3(a.x, c.x[0], c.x[1], c.x[2]);
    expect_v3(a.y, c.y[0], c.y[1], c.y[2]);
  }
  expect_v3(make(PART_BB_ALIGN_Z).z, 0, -1, 0);
}

TEST(ParticleBillboard, TiltTurnsSizeScalesOffsetMovesTheCentre)
{
  const float offset[2] = {1.0f, -1.0f};
  const Axes a = make(PART_BB_ALIGN_Z, 0, 0.5f, 2.0f, offset);
  expect_v3(a.x, 0, 0, 2);  /* a quarter turn: x takes y's place */
  expect_v3(a.y, -2, 0, 0);
  expect_v3(a.z, 0, -1, 0); /* the normal is neither tilted nor scaled */
  // The offset counts in the tilted and scaled axes: 1 * (0, 0, 2) - 1 * (-2, 0, 0) = (2, 0, 2).
  expect_v3(a.c, 2, 0, 2);
}

TEST(ParticleBillboard, ANonFiniteParticleGivesNothing)
{
  for (float bad : {std::numeric_limits<float>::infinity(), std::nanf("")}) {
    ParticleBillboard bb = {};
    // A finite, non-zero place shows that the inputs are reset too: one bad velocity component
    // clears vec and vel as well as the four results.
    bb.vec[0] = 3.0f;
    bb.vel[1] = bad;
    bb.size = 1.0f;
    Axes a;
    QKE_particle_billboard_make(&bb, a.x, a.y, a.z, a.c);
    for (const float *v : {a.x, a.y, a.z, a.c, bb.vec, bb.vel}) {
      expect_v3(v, 0, 0, 0);
    }
  }
}
