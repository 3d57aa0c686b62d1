#include "QVI_jitter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

TEST(Jitter, InitIsReproducibleAndCentred)
{
  for (int n : {1, 2, 5, 16, 63}) {
    SCOPED_TRACE(n);
    std::vector<float> a(size_t(2 * n), 9.0f), b(size_t(2 * n), -9.0f);
    EXPECT_EQ(QVI_jitter_init(a.data(), n), 2 * n);
    EXPECT_EQ(QVI_jitter_init(b.data(), n), 2 * n);
    EXPECT_EQ(a, b);
    for (float v : a) {
      EXPECT_GE(v, -0.5f);
      EXPECT_LT(v, 0.5f);
    }
  }
}

TEST(Jitter, NoPointsLeavesTableUntouched)
{
  float table[2] = {7.0f, 8.0f};
  EXPECT_EQ(QVI_jitter_init(table, 0), 0);
  EXPECT_EQ(QVI_jitter_init(table, -3), 0);
  EXPECT_EQ(table[0], 7.0f);
  EXPECT_EQ(table[1], 8.0f);
}

TEST(Jitter, PointsAreWellSpread)
{
  /* On the wrapped square, n points spaced evenly are 1/sqrt(n) apart; relaxation should keep
   * every pair at a good fraction of that, where random points would come far closer. */
  for (int n : {8, 16, 32}) {
    SCOPED_TRACE(n);
    std::vector<float> t(size_t(2 * n));
    QVI_jitter_init(t.data(), n);
    float nearest = 1.0f;
    for (int i = 0; i < n; i++) {
      for (int j = 0; j < i; j++) {
        float dx = std::fabs(t[size_t(2 * i)] - t[size_t(2 * j)]);
        float dy = std::fabs(t[size_t(2 * i + 1)] - t[size_t(2 * j + 1)]);
        dx = std::fmin(dx, 1.0f - dx);
        dy = std::fmin(dy, 1.0f - dy);
        nearest = std::fmin(nearest, std::sqrt(dx * dx + dy * dy));
      }
    }
    EXPECT_GT(nearest, 0.5f / std::sqrt(float(n)));
  }
}

TEST(Jitter, RelaxationStepsWorkedByHand)
{
  /* Two points 0.1 apart on x with radius 0.2. Spread: each is pushed by d / (|d| / R) = 0.2
   * along x, a step of 0.2 / 18. Smooth: each moves by R * d / 2 = 0.01. Both wrap into [0, 1). */
  struct Row {
    const char *name;
    bool spread;
    float x0, x1;
    float expected0, expected1;
  };
  const float step = 0.2f / 18.0f;
  const Row rows[] = {
      {"spread", true, 0.5f, 0.6f, 0.5f - step, 0.6f + step},
      {"spread wraps", true, 0.01f, 0.11f, 1.0f + 0.01f - step, 0.11f + step},
      {"smooth", false, 0.5f, 0.6f, 0.49f, 0.61f},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    float table[4] = {row.x0, 0.5f, row.x1, 0.5f};
    float work[4];
    if (row.spread) {
      QVI_jitter_spread(table, work, 2, 0.2f);
    } else {
      QVI_jitter_smooth(table, work, 2, 0.2f);
    }
    EXPECT_NEAR(table[0], row.expected0, 1e-6f);
    EXPECT_NEAR(table[2], row.expected1, 1e-6f);
    EXPECT_FLOAT_EQ(table[1], 0.5f);
    EXPECT_FLOAT_EQ(table[3], 0.5f);
  }
}

TEST(Jitter, WrapNeverReachesOne)
{
  /* A point pushed to just below 0 would give 1 - tiny, which rounds to 1.0f. */
  float table[4] = {1e-9f, 0.5f, 0.05f, 0.5f};
  float work[4];
  QVI_jitter_smooth(table, work, 2, 0.1f);
  for (float v : table) {
    EXPECT_GE(v, 0.0f);
    EXPECT_LT(v, 1.0f);
  }
}
