/*
 * Checks how a requested resolution is fitted to the domain box and how many bytes the resulting
 * grids need. initGridSizes changes the sizes and the box end in place, so the checks read its
 * arguments after the call. calculateMemreqEstimate returns the bytes and fills optional outputs:
 * the scaled number, the finest level's share and a text. The large case feeds the fitted sizes of
 * the first function into the second.
 */
#include "lbm_grid_sizing.h"

#include <gtest/gtest.h>

TEST(GridSizing, SizesFitTheBoxAndTheRefinement)
{
  struct Row {
    const char *name;
    int request[3];
    lbxVec3f end;
    int refine;
    int expected[3];
    // The end moves so that the cell size stays: 50 cells become 48 of 1/50 each, which gives
    // 0.96, and 10 cells raised to 16 of 1/10 give 1.6.
    lbxVec3f expectedEnd;
  } rows[] = {
      {"flat box", {64, 64, 64}, {1.0f, 0.5f, 0.25f}, 0, {64, 32, 16}, {1.0f, 0.5f, 0.25f}},
      {"multiple of four", {50, 50, 50}, {1, 1, 1}, 2, {48, 48, 48}, lbxVec3f(48.0f / 50.0f)},
      {"raised to the minimum", {10, 10, 10}, {1, 1, 1}, 2, {16, 16, 16}, lbxVec3f(1.6f)},
      {"long box", {8, 8, 8}, {2, 1, 1}, 0, {8, 4, 4}, {2, 1, 1}},
      {"automatic levels count as none", {10, 10, 10}, {2, 2, 2}, -1, {10, 10, 10}, {2, 2, 2}},
      {"no extent keeps the request", {10, 10, 10}, {0, 0, 0}, 0, {10, 10, 10}, {0, 0, 0}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    int s[3] = {row.request[0], row.request[1], row.request[2]};
    lbxVec3f end = row.end;
    initGridSizes(s[0], s[1], s[2], lbxVec3f(0.0f), end, row.refine, 0);
    for (int k = 0; k < 3; k++) {
      EXPECT_EQ(s[k], row.expected[k]);
      EXPECT_NEAR(end[k], row.expectedEnd[k], 1e-6f);
    }
  }
}

TEST(GridSizing, MemoryEstimate)
{
  struct Row {
    const char *name;
    int res, refine;
    float farField;
    double bytes;
    // The text rounds up: the row with a coarser level has 143624 bytes, or 140.26 KB, and reads
    // 141 KB.
    const char *text;
  } rows[] = {
      /* flags 8032 + cells 105616 + surface 6912 */
      {"ten cubed", 10, 0, 0.0f, 120560.0, "118 KB"},
      {"automatic levels", 10, -1, 0.0f, 120560.0, "118 KB"},
      {"far field surface", 10, 0, 1.0f, 120560.0 + 12 * 12 * 12 * 12, "138 KB"},
      {"one coarser level", 10, 1, 0.0f, 120560.0 + 2 * 129 * 4 + 2 * (22 * 125 + 4) * 4, "141 KB"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    double total = 0.0, finest = 0.0;
    std::string text;
    const double bytes = calculateMemreqEstimate(row.res, row.res, row.res, row.refine,
                                                 row.farField, &total, &finest, &text);
    EXPECT_DOUBLE_EQ(bytes, row.bytes);
    EXPECT_EQ(text, row.text);
  }
  double total = 0.0, finest = 0.0;
  std::string text;
  calculateMemreqEstimate(10, 10, 10, 0, 0.0f, &total, &finest, &text);
  // 120560 / 1024: total is in the unit of the text but not rounded.
  EXPECT_DOUBLE_EQ(total, 117.734375);
  EXPECT_DOUBLE_EQ(finest, 105616.0);
}

TEST(GridSizing, LargeResolutionsStayInSixtyFourBits)
{
  int s[3] = {1024, 1024, 1024};
  lbxVec3f end(1.0f);
  initGridSizes(s[0], s[1], s[2], lbxVec3f(0.0f), end, 2, 0);
  EXPECT_EQ(s[0], 1024);
  double finest = 0.0;
  std::string text;
  const double bytes = calculateMemreqEstimate(s[0], s[1], s[2], 2, 0.0f, nullptr, &finest, &text);
  // 22 values for 1024 * 1024 * 1026 cells plus 4 more, at 4 bytes; the number of values alone
  // exceeds 32 bits.
  EXPECT_DOUBLE_EQ(finest, (22.0 * 1073741824.0 + 44.0 * 1048576.0 + 4.0) * 4.0);
  EXPECT_DOUBLE_EQ(bytes, 135367016656.0);
  EXPECT_EQ(text, "126.08 GB");
}

TEST(GridSizing, UnitSteps)
{
  std::string text;
  double total = 0.0;
  /* flags 40, cells 280, surface 108 */
  EXPECT_DOUBLE_EQ(calculateMemreqEstimate(1, 1, 1, 0, 0.0f, &total, nullptr, &text), 428.0);
  EXPECT_EQ(text, "428 ") << "below a kilobyte the value stays in bytes with no unit";
}
