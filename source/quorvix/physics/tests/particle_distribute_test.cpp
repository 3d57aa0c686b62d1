/*
 * Checks the spreading of particles over a mesh, from its building blocks up to whole systems. The
 * first tests feed small arrays to the range search, the corner weights and the assignment of
 * particles to elements. Later ones build a strip of quads, point a particle system at it and run
 * the full distribution, reading the chosen element and corner weights back from the particles or
 * children. The last tests look at the jitter tables by themselves. Each mesh is released by the
 * test that made it.
 */
#include <gtest/gtest.h>

#include "QKE_cdderivedmesh.h"
#include "QKE_DerivedMesh.h"
#include "QKE_particle_distribute.h"

#include "meshdata_types.h"
#include "particle_types.h"
#include "scene_types.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

/* A strip of n unit quads along x, the first one shrunk to a sliver of zero area. */
DerivedMesh *strip_mesh(int n, bool first_degenerate)
{
  // The strip has n + 1 columns of two vertices: n = 3 gives 8 vertices, no edges and 3 faces.
  DerivedMesh *dm = CDDM_new(2 * (n + 1), 0, n);
  MVert *mv = CDDM_vert_array(dm);
  for (int i = 0; i <= n; i++) {
    // Pulling column 1 back to x = 0 lays it on column 0. Face 0 then has no area, while face 1
    // stretches from 0 to 2.
    const float x = (first_degenerate && i == 1) ? 0.0f : float(i);
    mv[2 * i].co[0] = x;
    mv[2 * i + 1].co[0] = x;
    mv[2 * i + 1].co[1] = 1.0f;
  }
  MFace *mf = CDDM_face_array(dm);
  for (int i = 0; i < n; i++) {
    // Corners go round the quad: bottom left, bottom right, top right, top left. Face 1 is 2, 4,
    // 5, 3.
    mf[i] = MFace{2 * i, 2 * i + 2, 2 * i + 3, 2 * i + 1, 0, 0, 0};
  }
  return dm;
}

TEST(ParticleDistribution, SearchFindsTheRangeHoldingTheValue)
{
  // Element i covers sum[i] to sum[i + 1]. The repeated 0.25 makes element 1 empty, so 0.5 belongs
  // to element 2, and the end value 1.0 must stay on the last element, 3, instead of running past
  // it.
  const float sum[] = {0.0f, 0.25f, 0.25f, 0.75f, 1.0f};
  const struct {
    float value;
    int elem;
  } cases[] = {{0.0f, 0}, {0.1f, 0}, {0.5f, 2}, {0.9f, 3}, {1.0f, 3}};
  for (const auto &c : cases) {
    EXPECT_EQ(QKE_particle_distribution_search(3, sum, c.value), c.elem) << c.value;
  }
}

TEST(ParticleDistribution, CornerWeightsSumToOneAndFoldTriangles)
{
  // The pair (0.9, 0.8) adds up to more than 1 and so lies outside the triangle. It has to be
  // folded back inside, or one weight would be negative.
  const struct {
    int quad;
    float u, v;
  } cases[] = {{0, 0.2f, 0.3f}, {0, 0.9f, 0.8f}, {1, 0.2f, 0.3f}, {1, 0.5f, 0.5f}};
  for (const auto &c : cases) {
    float w[4];
    QKE_particle_uv_to_weights(c.quad, c.u, c.v, w);
    EXPECT_NEAR(w[0] + w[1] + w[2] + w[3], 1.0f, 1e-5f);
    for (float x : w) {
      EXPECT_GE(x, -1e-6f);
    }
    // A triangle has no fourth corner, so that weight must be exactly zero, not merely close to
    // it.
    if (!c.quad) {
      EXPECT_EQ(w[3], 0.0f);
    }
  }
}

TEST(ParticleDistribution, EvenAssignment)
{
  const struct {
    const char *name;
    std::vector<float> weight;
    int totpart;
    std::vector<int> expect;
  } cases[] = {
      {"one particle takes the first positive weight", {0, 0, 1, 1}, 1, {2}},
      {"even split", {1, 1}, 4, {0, 0, 1, 1}},
      {"last particle leaves a weightless last face", {1, 0}, 2, {0, 0}},
      {"zero weights put all on element 0", {0, 0, 0}, 5, {0, 0, 0, 0, 0}},
  };
  for (const auto &c : cases) {
    const int n = int(c.weight.size());
    std::vector<float> sum(size_t(n) + 1);
    std::vector<float> jitoff(static_cast<size_t>(n));
    // -7 is no element, so an entry that the assignment leaves unwritten shows up in the
    // comparison.
    std::vector<int> index(size_t(c.totpart), -7);
    QKE_particle_distribution_assign(c.weight.data(), n, c.totpart, false, sum.data(),
                                     index.data(), jitoff.data());
    EXPECT_EQ(index, c.expect) << c.name;
  }
}

TEST(ParticleDistribution, DensityGroupWeighsFacesByCornerMean)
{
  DerivedMesh *dm = strip_mesh(2, false);
  // Face 0 has density 1 at all its corners. Face 1 uses vertices 2, 4, 5 and 3, whose mean is (1
  // + 0 + 0 + 1) / 4 = 0.5. Each face has half of the area, hence 0.5 * 1 = 0.5 and 0.5 * 0.5 =
  // 0.25; the results are not scaled back to a sum of 1.
  const float density[6] = {1, 1, 1, 1, 0, 0};
  float weight[2];
  QKE_particle_distribution_weights(dm, PART_FROM_FACE, true, nullptr, density, weight);
  EXPECT_FLOAT_EQ(weight[0], 0.5f);
  EXPECT_FLOAT_EQ(weight[1], 0.25f);
  dm->release(dm);
}

struct SystemFixture {
  ParticleSettings part = {};
  ParticleSystem psys = {};
  std::vector<ParticleData> pa;
  std::vector<ChildParticle> child;
  // The system keeps raw pointers into this object's settings and vectors. They are taken after
  // the resizing, and resizing the vectors later or copying the fixture would leave them pointing
  // at the wrong storage.
  SystemFixture(int totpart, int totchild)
  {
    pa.resize(size_t(totpart));
    child.resize(size_t(totchild));
    psys.part = &part;
    psys.particles = pa.data();
    psys.totpart = totpart;
    psys.child = child.data();
    psys.totchild = totchild;
    psys.seed = 3;
  }
};

TEST(ParticleDistribution, OnMeshEvenAndDensityZero)
{
  // With the sliver, face 0 weighs nothing and the single particle goes to face 1. With zero
  // density no face weighs anything, and the particle falls back to face 0 but still needs valid
  // corner weights.
  const struct {
    const char *name;
    bool degenerate;
    bool density_zero;
    int expect_num;
  } cases[] = {
      {"one even particle skips the zero-area face", true, false, 1},
      {"density zero everywhere", false, true, 0},
  };
  for (const auto &c : cases) {
    DerivedMesh *dm = strip_mesh(3, c.degenerate);
    SystemFixture f(1, 0);
    f.part.flag = PART_EDISTR;
    f.part.distr = PART_DISTR_RAND;
    std::vector<float> density(size_t(dm->numVerts), 0.0f);
    ASSERT_EQ(QKE_particles_distribute_on_dm(nullptr, nullptr, &f.psys, dm, PART_FROM_FACE,
                                             c.density_zero ? density.data() : nullptr),
              0)
        << c.name;
    EXPECT_EQ(f.pa[0].num, c.expect_num) << c.name;
    EXPECT_NEAR(f.pa[0].fuv[0] + f.pa[0].fuv[1] + f.pa[0].fuv[2] + f.pa[0].fuv[3], 1.0f, 1e-5f);
    dm->release(dm);
  }
}

TEST(ParticleDistribution, JitteredFacesAndVerticesArePlaced)
{
  DerivedMesh *dm = strip_mesh(4, false);
  for (int from : {PART_FROM_VERT, PART_FROM_FACE}) {
    SystemFixture f(40, 0);
    f.part.distr = PART_DISTR_JIT;
    f.part.jitfac = 1.0f;
    ASSERT_EQ(QKE_particles_distribute_on_dm(nullptr, nullptr, &f.psys, dm, from, nullptr), 0);
    for (const ParticleData &pa : f.pa) {
      EXPECT_GE(pa.num, 0);
      // The limit depends on the source: this strip has 10 vertices but 4 faces.
      EXPECT_LT(pa.num, from == PART_FROM_VERT ? dm->numVerts : dm->numFaces);
      if (from == PART_FROM_VERT) {
        // A vertex particle sits on a single point, so the first weight carries everything.
        EXPECT_EQ(pa.fuv[0], 1.0f);
      }
    }
  }
  dm->release(dm);
}

TEST(ParticleDistribution, NothingToEmitFromMarksParticlesInvalid)
{
  DerivedMesh *dm = CDDM_new(0, 0, 0);
  SystemFixture f(3, 0);
  // Start from values that differ from the expected ones, so that the failed call must be seen to
  // overwrite them.
  for (ParticleData &pa : f.pa) {
    pa.num = 5;
    pa.foffset = 1.0f;
  }
  EXPECT_EQ(QKE_particles_distribute_on_dm(nullptr, nullptr, &f.psys, dm, PART_FROM_FACE, nullptr), -1);
  for (const ParticleData &pa : f.pa) {
    EXPECT_EQ(pa.num, -1);
    EXPECT_EQ(pa.foffset, 0.0f);
  }
  dm->release(dm);
}

TEST(ParticleDistribution, ThreadedChildrenEqualOneThread)
{
  DerivedMesh *dm = strip_mesh(5, false);
  Scene one = {}, many = {};
  // Both systems have the same seed and mesh and differ only in the thread count, 1 against 4. The
  // results are compared exactly, as a child may not depend on which thread placed it.
  one.r.mode = R_FIXED_THREADS;
  one.r.threads = 1;
  many.r.mode = R_FIXED_THREADS;
  many.r.threads = 4;
  SystemFixture a(0, 10000), b(0, 10000);
  ASSERT_EQ(QKE_particles_distribute_on_dm(&one, nullptr, &a.psys, dm, PART_FROM_CHILD, nullptr), 0);
  ASSERT_EQ(QKE_particles_distribute_on_dm(&many, nullptr, &b.psys, dm, PART_FROM_CHILD, nullptr), 0);
  for (int p = 0; p < 10000; p++) {
    ASSERT_EQ(a.child[size_t(p)].num, b.child[size_t(p)].num) << p;
    for (int k = 0; k < 4; k++) {
      ASSERT_EQ(a.child[size_t(p)].fuv[k], b.child[size_t(p)].fuv[k]) << p;
    }
  }
  dm->release(dm);
}

TEST(ParticleDistribution, HammersleyTableStaysInTheUnitSquare)
{
  float jit[2 * 40];
  QKE_jitter_hammersley(1, jit, 40, 1.0f);
  for (float x : jit) {
    EXPECT_GE(x, 0.0f);
    EXPECT_LT(x, 1.0f);
  }
}

/* The smallest distance between two points of a table on the wrapped unit square. */
static float jitter_closest_pair(const float *jit, int n)
{
  // A start value above any possible result: on the wrapped square two points are at most
  // sqrt(0.5), about 0.71, apart.
  float closest = 2.0f;
  for (int i = 0; i < n; i++) {
    for (int j = i + 1; j < n; j++) {
      float dx = std::fabs(jit[2 * i] - jit[2 * j]), dy = std::fabs(jit[2 * i + 1] - jit[2 * j + 1]);
      // Going across the border may be shorter: 0.05 and 0.95 are 0.9 apart directly but 0.1 when
      // wrapped.
      dx = std::min(dx, 1.0f - dx);
      dy = std::min(dy, 1.0f - dy);
      closest = std::min(closest, std::sqrt(dx * dx + dy * dy));
    }
  }
  return closest;
}

TEST(ParticleDistribution, RelaxedJitterTableIsRepeatableAndSpread)
{
  // The bound below shrinks with n; for n = 9 it is 0.25 / 3, about 0.083.
  for (int n : {3, 9, 24}) {
    std::vector<float> a(size_t(2 * n)), b(size_t(2 * n)), other(size_t(2 * n));
    ASSERT_TRUE(QKE_jitter_init(a.data(), n, 5, 1.0f));
    ASSERT_TRUE(QKE_jitter_init(b.data(), n, 5, 1.0f));
    ASSERT_TRUE(QKE_jitter_init(other.data(), n, 6, 1.0f));
    EXPECT_EQ(a, b) << n;
    EXPECT_NE(a, other) << n << ": the seed moves the table";
    for (float x : a) {
      EXPECT_GE(x, 0.0f);
      EXPECT_LT(x, 1.0f);
    }
    /* Relaxed points keep apart: a quarter of the spacing of a regular grid of n points. */
    EXPECT_GT(jitter_closest_pair(a.data(), n), 0.25f / std::sqrt(float(n))) << n;
  }
}

}  // namespace
