/* The weld search's spatial hash answers as the linear scan from index 0 does. */
#include "mod_array_weld.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>
#include <vector>

// Serves as the reference answer: the lowest index that is still unmerged and strictly closer than
// dist, or -1. The test builds a grid over random points and expects the same index from it at
// each step.
static int linear_first(const std::vector<std::array<float, 3>> &cos, const float p[3],
                        const std::vector<int> &merge, float dist)
{
  for (size_t j = 0; j < cos.size(); j++) {
    const float dx = cos[j][0] - p[0], dy = cos[j][1] - p[1], dz = cos[j][2] - p[2];
    if (merge[j] == -1 && dx * dx + dy * dy + dz * dz < dist * dist) {
      return int(j);
    }
  }
  return -1;
}

TEST(ArrayWeldGrid, MatchesTheLinearScan)
{
  const struct {
    float box, dist;
  } cases[] = {{0.2f, 0.02f}, {1000.0f, 0.5f}, {1.0f, 1e-5f}, {3e12f, 1.0f}};
  // A fixed seed keeps the point sets the same from run to run.
  std::mt19937 rng(4);
  for (const auto &c : cases) {
    std::uniform_real_distribution<float> coord(-c.box, c.box);
    std::vector<std::array<float, 3>> cos(400);
    for (auto &co : cos) {
      co = {coord(rng), coord(rng), coord(rng)};
    }
    /* Clusters and exact repeats, where several candidates compete. */
    for (size_t i = 0; i + 1 < cos.size(); i += 7) {
      cos[i + 1] = cos[i];
      // Half the distance apart, so one probe can reach both points and the lower index has to
      // win.
      cos[i + 1][0] += c.dist * 0.5f;
    }
    ArrayWeldGrid grid;
    ASSERT_TRUE(array_weld_grid_build(&grid, reinterpret_cast<const float(*)[3]>(cos.data()),
                                      int(cos.size()), c.dist));
    std::vector<int> merge(cos.size(), -1);
    std::uniform_real_distribution<float> shift(-c.dist, c.dist);
    for (size_t i = 0; i < cos.size(); i++) {
      const float p[3] = {cos[i][0] + shift(rng), cos[i][1] + shift(rng), cos[i][2]};
      const int expected = linear_first(cos, p, merge, c.dist);
      EXPECT_EQ(array_weld_grid_first(&grid, p, merge.data()), expected) << c.box << " " << i;
      // Recording the result takes this vertex out of later searches, so the grid must follow
      // changes in merge made after it was built.
      merge[i] = expected;
    }
    array_weld_grid_free(&grid);
  }
}
