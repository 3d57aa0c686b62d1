/*
 * Checks the particle container without a solver: placing particles from time slices, deriving
 * their velocities and preparing kernel, weights and radii before forces are computed.
 * particlesAtTime writes interpolated positions into a given list, and evaluateAtTime does so for
 * mCurrentParts with offset, scale and velocity. prepareControl then consumes what the particles
 * gathered since the last update. The two helpers at the top build slices whose x position tells
 * which slice a result came from.
 */
#include "core/control_particles.h"
#include "fluid_testing.h"

#include <cmath>

static ControlParticle particleAt(float x, float y, float z)
{
  ControlParticle p;
  p.pos = lbxVec3f(x, y, z);
  return p;
}

/* Slices at the given times with one particle each, at x = 10 * slice index. */
static void slices(ControlParticles &cp, std::initializer_list<float> times)
{
  // Steps of 10 make a blend readable: 2.5 means a quarter of the way from slice 0 to slice 1.
  float x = 0.0f;
  for (float t : times) {
    CpTimeSlice slice;
    slice.time = t;
    slice.particles.push_back(particleAt(x, 0.0f, 0.0f));
    cp.mTimeSlices.push_back(slice);
    x += 10.0f;
  }
}

TEST(ControlParticles, WithoutSlicesNothingIsPlaced)
{
  ControlParticles cp;
  cp.mCurrentParts.push_back(particleAt(1, 2, 3));
  cp.evaluateAtTime(0.5, 0.1);
  ASSERT_EQ(cp.mCurrentParts.size(), 1u);
  // The particle placed by hand is neither moved nor removed.
  EXPECT_EQ(cp.mCurrentParts[0].pos, lbxVec3f(1, 2, 3));
  // -1000 stands for no slice at all, so it must not be taken for a real time.
  EXPECT_EQ(cp.firstSliceTime(), -1000.0f);
  EXPECT_EQ(cp.lastSliceTime(), -1000.0f);
  // Counts the particles in the slices; the one in mCurrentParts does not enter.
  EXPECT_EQ(cp.totalParticleCount(), 0);
}

TEST(ControlParticles, PositionsAtTimes)
{
  struct Row {
    const char *name;
    std::initializer_list<float> times;
    double t;
    float x;
  };
  // Times outside the slices are held at the nearest end, and times between are blended linearly:
  // 1.25 gives 0 + 0.25 * 10 = 2.5, and 2.5 gives 10 + 0.5 * 10 = 15.
  const Row rows[] = {
      {"one slice before it", {1.0f}, 0.0, 0.0f},
      {"one slice after it", {1.0f}, 5.0, 0.0f},
      {"before the first", {1.0f, 2.0f, 3.0f}, 0.5, 0.0f},
      {"at the first", {1.0f, 2.0f, 3.0f}, 1.0, 0.0f},
      {"between", {1.0f, 2.0f, 3.0f}, 1.25, 2.5f},
      {"between the last two", {1.0f, 2.0f, 3.0f}, 2.5, 15.0f},
      {"at the last", {1.0f, 2.0f, 3.0f}, 3.0, 20.0f},
      {"after the last", {1.0f, 2.0f, 3.0f}, 9.0, 20.0f},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    ControlParticles cp;
    slices(cp, row.times);
    ControlParticleList out;
    cp.particlesAtTime(row.t, out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_FLOAT_EQ(out[0].pos.x, row.x);
  }
}

TEST(ControlParticles, PlacingKeepsTheBookkeeping)
{
  ControlParticles cp;
  slices(cp, {0.0f});
  ControlParticleList out(1);
  out[0].density = 3.0f;
  out[0].avgVelWeight = 2.0f;
  // The list already has the right number of particles, so only their placement is rewritten and
  // the gathered density and weight survive.
  cp.particlesAtTime(0.0, out);
  EXPECT_EQ(out[0].density, 3.0f);
  EXPECT_EQ(out[0].avgVelWeight, 2.0f);
  /* another count starts afresh */
  ControlParticleList two(2);
  two[0].density = 3.0f;
  cp.particlesAtTime(0.0, two);
  ASSERT_EQ(two.size(), 1u);
  EXPECT_EQ(two[0].density, 0.0f);
}

TEST(ControlParticles, VelocityFromOffsetAndScale)
{
  ControlParticles cp;
  CpTimeSlice slice;
  slice.particles.push_back(particleAt(1, 1, 1));
  cp.mTimeSlices.push_back(slice);
  cp.mOffset = lbxVec3f(0.5f, 0.0f, 0.0f);
  cp.mScale = lbxVec3f(1.0f, 2.0f, 1.0f);
  // The position is scaled first and then shifted: (1 * 1 + 0.5, 1 * 2, 1). The velocity is the
  // change since the unscaled, unshifted position divided by dt: 0.5 / 0.5 = 1 in x and 1 / 0.5 =
  // 2 in y.
  cp.evaluateAtTime(1.0, 0.5);
  const ControlParticle &p = cp.mCurrentParts[0];
  EXPECT_EQ(p.pos, lbxVec3f(1.5f, 2.0f, 1.0f));
  EXPECT_FLOAT_EQ(p.vel.x, 1.0f);
  EXPECT_FLOAT_EQ(p.vel.y, 2.0f);
  EXPECT_FLOAT_EQ(p.vel.z, 0.0f);
  EXPECT_EQ(cp.mEvalDt, 0.5f);
}

TEST(ControlParticles, VelocityInfluencePerStep)
{
  struct Row {
    float v, dt, expected;
  };
  // The influence is meant for a step of 0.01 and is compounded for others: at 0.02 it acts twice,
  // 1 - (1 - 0.5)^2 = 0.75. Influences 0 and 1 stay as they are at other step sizes.
  const Row rows[] = {{0.3f, 0.01f, 0.3f}, {0.5f, 0.02f, 0.75f}, {0.0f, 0.05f, 0.0f},
                      {1.0f, 0.005f, 1.0f}};
  for (const Row &row : rows) {
    SCOPED_TRACE(testing::Message() << row.v << " " << row.dt);
    ControlParticles cp;
    cp.setVelocityInfluence(row.v, row.dt);
    EXPECT_NEAR(cp.mVelocityInfluence, row.expected, 1e-6f);
  }
}

TEST(ControlParticles, KernelWeight)
{
  FluidMessages messages(1);
  ControlParticles cp;
  cp.mAttRadius = 0.0f;
  cp.calculateKernelWeight();
  // A radius of 0 gives no usable kernel; the volume becomes 1, so that dividing by it stays
  // possible.
  EXPECT_EQ(cp.mKernelVolume, 1.0f);
  EXPECT_NE(messages.text().find("invalid kernel! 0, resetting"), std::string::npos);

  cp.mAttRadius = 0.4f;
  cp.mKernelSpacing = 0.1f;
  cp.calculateKernelWeight();
  const double r = 0.3;
  // The volume is counted in cells: a sphere of radius 0.3 has 0.1131, and a cell of spacing 0.1
  // has 0.001, which makes about 113.1.
  EXPECT_NEAR(cp.mKernelVolume, 4.0 / 3.0 * M_PI * r * r * r * 1000.0, 1e-3);
}

TEST(ControlParticles, PrepareTurnsDensityIntoWeight)
{
  ControlParticles cp;
  slices(cp, {0.0f});
  cp.mKernelVolume = 4.0f;
  cp.mAttractInfluence = 1.0f;
  cp.mCurrentParts.resize(1);
  ControlParticle &p = cp.mCurrentParts[0];
  p.density = 1.0f;
  p.avgVelAcc = lbxVec3f(2.0f, 0.0f, 0.0f);
  p.avgVelWeight = 4.0f;
  cp.prepareControl(0.0, 0.0, nullptr);
  // The weight is the share of the kernel not yet covered by fluid: 1 - 1 / 4 = 0.75.
  EXPECT_FLOAT_EQ(p.densityWeight, 0.75f);
  EXPECT_EQ(p.density, 0.0f);
  // The velocity sum divided by its weight, 2 / 4 = 0.5. Sum, weight and density are then ready to
  // gather anew.
  EXPECT_EQ(p.avgVel, lbxVec3f(0.5f, 0.0f, 0.0f));
  EXPECT_EQ(p.avgVelWeight, 0.0f);

  /* a negative attraction does without the weighting */
  cp.mAttractInfluence = -1.0f;
  p.density = 100.0f;
  cp.prepareControl(0.0, 0.0, nullptr);
  EXPECT_EQ(p.densityWeight, 1.0f);
  // In this case the density is set to 1 rather than cleared to 0.
  EXPECT_EQ(p.density, 1.0f);
}

TEST(ControlParticles, RadiiAreOrdered)
{
  struct Row {
    const char *name;
    float att, vel, mind, maxd;
    float rAtt, rVel, rMind, rMaxd;
  };
  // The result satisfies velocity <= attraction <= inner <= outer, with the value that breaks the
  // order lowered to its upper neighbour. Zeros are filled in first: velocity and inner radius
  // take the attraction's 0.2, and the outer one becomes 0.4.
  const Row rows[] = {
      {"zeros follow the attraction", 0.2f, 0.0f, 0.0f, 0.0f, 0.2f, 0.2f, 0.2f, 0.4f},
      {"velocity within attraction", 0.2f, 0.3f, 0.25f, 0.5f, 0.2f, 0.2f, 0.25f, 0.5f},
      {"attraction within the inner radius", 0.3f, 0.1f, 0.2f, 0.5f, 0.2f, 0.1f, 0.2f, 0.5f},
      {"inner within the outer radius", 0.2f, 0.1f, 0.6f, 0.5f, 0.2f, 0.1f, 0.5f, 0.5f},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    ControlParticles cp;
    cp.mAttRadius = row.att;
    cp.mVelRadius = row.vel;
    cp.mMindRadius = row.mind;
    cp.mMaxdRadius = row.maxd;
    cp.prepareControl(0.0, 0.0, nullptr);
    EXPECT_FLOAT_EQ(cp.mAttRadius, row.rAtt);
    EXPECT_FLOAT_EQ(cp.mVelRadius, row.rVel);
    EXPECT_FLOAT_EQ(cp.mMindRadius, row.rMind);
    EXPECT_FLOAT_EQ(cp.mMaxdRadius, row.rMaxd);
  }
}

TEST(ControlParticles, ReversedSlices)
{
  ControlParticles cp;
  slices(cp, {0.0f, 1.0f, 3.0f});
  cp.reverseSlices();
  ASSERT_EQ(cp.mTimeSlices.size(), 3u);
  EXPECT_EQ(cp.mTimeSlices[0].time, 0.0f);
  // Times are mirrored at the last one, 3 - 1 = 2, so the gaps of 1 and 2 change places along with
  // the particles.
  EXPECT_EQ(cp.mTimeSlices[1].time, 2.0f);
  EXPECT_EQ(cp.mTimeSlices[2].time, 3.0f);
  EXPECT_EQ(cp.mTimeSlices[0].particles[0].pos.x, 20.0f);
  EXPECT_EQ(cp.mTimeSlices[2].particles[0].pos.x, 0.0f);
}
