#include "WSYS_Rect.h"

#include <gtest/gtest.h>

TEST(WSYS_Rect, NewRectangleIsZeroAndHasNoArea)
{
  WSYS_Rect r;
  EXPECT_EQ(r.m_l, 0);
  EXPECT_EQ(r.m_b, 0);
  EXPECT_TRUE(r.hasNoArea());
  EXPECT_TRUE(r.isOrdered());
}

TEST(WSYS_Rect, GrowInwardsCollapsesNarrowPairsOntoTheCentre)
{
  WSYS_Rect r(0, 0, 8, 20);
  r.grow(-5);
  EXPECT_EQ(r.m_l, 4);
  EXPECT_EQ(r.m_r, 4);
  EXPECT_EQ(r.m_t, 5);
  EXPECT_EQ(r.m_b, 15);

  WSYS_Rect odd(-3, 0, 4, 10); /* centre -3 + 7 / 2 = 0 */
  odd.grow(-4);
  EXPECT_EQ(odd.m_l, 0);
  EXPECT_EQ(odd.m_r, 0);
  EXPECT_EQ(odd.m_t, 4);
  EXPECT_EQ(odd.m_b, 6);
}

TEST(WSYS_Rect, GrowOutwardsAndZero)
{
  WSYS_Rect r(10, 10, 20, 20);
  r.grow(0);
  EXPECT_EQ(r.width(), 10);
  r.grow(3);
  EXPECT_EQ(r.m_l, 7);
  EXPECT_EQ(r.m_t, 7);
  EXPECT_EQ(r.m_r, 23);
  EXPECT_EQ(r.m_b, 23);
}

TEST(WSYS_Rect, ContainsPointIsInclusive)
{
  const WSYS_Rect r(0, 0, 10, 5);
  struct Row {
    int x, y;
    bool inside;
  } rows[] = {{0, 0, true},   {10, 5, true},  {10, 0, true}, {0, 5, true},
              {11, 0, false}, {-1, 2, false}, {5, 6, false}, {5, -1, false}};
  for (const Row &row : rows) {
    SCOPED_TRACE(testing::Message() << row.x << "," << row.y);
    EXPECT_EQ(r.containsPoint(row.x, row.y), row.inside);
  }
}

TEST(WSYS_Rect, OverlapKinds)
{
  const WSYS_Rect r(10, 10, 20, 20);
  struct Row {
    const char *name;
    WSYS_Rect other;
    int expected;
  } rows[] = {
      {"apart", WSYS_Rect(30, 30, 40, 40), 0},
      {"strictly containing", WSYS_Rect(0, 0, 30, 30), 1},
      {"contained", WSYS_Rect(12, 12, 18, 18), 2},
      {"same", WSYS_Rect(10, 10, 20, 20), 2},
      {"one corner in", WSYS_Rect(15, 15, 25, 25), 1},
      {"crossing without corners", WSYS_Rect(12, 0, 18, 30), 0},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(r.overlap(row.other), row.expected);
  }
}

TEST(WSYS_Rect, WrapInsideMovesByWholeSteps)
{
  const WSYS_Rect r(0, 0, 100, 50);
  int32_t x = 99, y = 25; /* past right - 2: one step of 96 back */
  r.wrapInside(x, y, 2);
  EXPECT_EQ(x, 3);
  EXPECT_EQ(y, 25);
  x = -500;
  y = 1000;
  r.wrapInside(x, y, 2);
  EXPECT_GE(x, 2);
  EXPECT_LE(x, 98);
  EXPECT_GE(y, 2);
  EXPECT_LE(y, 48);
  EXPECT_EQ((x + 500) % 96, 0);
  EXPECT_EQ((1000 - y) % 46, 0);
}

TEST(WSYS_Rect, WrapInsideTooNarrowLeavesThePoint)
{
  const WSYS_Rect r(0, 0, 3, 50);
  int32_t x = 40, y = 90;
  r.wrapInside(x, y, 2);
  EXPECT_EQ(x, 40);
  EXPECT_EQ(y, 90);
}

TEST(WSYS_Rect, CentreAndClamp)
{
  WSYS_Rect r;
  r.centreOn(-5, 10, 7, 4); /* -7 >> 1 style halves: 7 >> 1 = 3 */
  EXPECT_EQ(r.m_l, -8);
  EXPECT_EQ(r.m_t, 8);
  EXPECT_EQ(r.m_r, -1);
  EXPECT_EQ(r.m_b, 12);

  WSYS_Rect m(0, 0, 10, 6);
  m.moveCentreTo(100, 100);
  EXPECT_EQ(m.m_l, 95);
  EXPECT_EQ(m.m_t, 97);
  EXPECT_EQ(m.width(), 10);
  EXPECT_EQ(m.height(), 6);

  const WSYS_Rect outer(0, 0, 100, 100);
  WSYS_Rect inner(10, 10, 20, 20);
  EXPECT_FALSE(outer.clampInside(inner));
  WSYS_Rect wide(-10, 5, 120, 50);
  EXPECT_TRUE(outer.clampInside(wide));
  EXPECT_EQ(wide.m_l, 0);
  EXPECT_EQ(wide.m_r, 100);
  EXPECT_EQ(wide.m_t, 5);
}

TEST(WSYS_Rect, UniteGrowsToContain)
{
  WSYS_Rect r(0, 0, 10, 10);
  r.uniteRect(WSYS_Rect(5, -5, 20, 5));
  r.unitePoint(-3, 30);
  EXPECT_EQ(r.m_l, -3);
  EXPECT_EQ(r.m_t, -5);
  EXPECT_EQ(r.m_r, 20);
  EXPECT_EQ(r.m_b, 30);
}
