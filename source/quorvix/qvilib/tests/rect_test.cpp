/*
 * Exercises the integer and float rectangle functions with small tables of hand-worked cases.
 * Bounds are inclusive throughout: rectangles that share just an edge or corner still intersect,
 * and points on the border are contained. The stream and equality operators come first because the
 * gtest comparisons use them to compare whole rectangles and print them on failure.
 */
#include "QVI_rect.h"

#include <gtest/gtest.h>

#include <ostream>

static std::ostream &operator<<(std::ostream &os, const rcti &r)
{
  return os << "(" << r.xmin << ", " << r.xmax << ", " << r.ymin << ", " << r.ymax << ")";
}
static std::ostream &operator<<(std::ostream &os, const rctf &r)
{
  return os << "(" << r.xmin << ", " << r.xmax << ", " << r.ymin << ", " << r.ymax << ")";
}
static bool operator==(const rcti &a, const rcti &b)
{
  return a.xmin == b.xmin && a.xmax == b.xmax && a.ymin == b.ymin && a.ymax == b.ymax;
}
// Exact comparison without a tolerance is enough, because the expected bounds are either copied
// from the inputs or zero, so no rounding comes in.
static bool operator==(const rctf &a, const rctf &b)
{
  return a.xmin == b.xmin && a.xmax == b.xmax && a.ymin == b.ymin && a.ymax == b.ymax;
}

TEST(RectIntersection, IntegerCases)
{
  struct Row {
    const char *name;
    rcti a, b;
    int expected;
    rcti overlap;
  };
  // Initialisers read xmin, xmax, ymin, ymax. The overlap takes the larger minimum and the smaller
  // maximum per axis; for "partial", x gives max(0, 5) = 5 to min(10, 15) = 10 and y gives max(0,
  // -5) = 0 to min(10, 5) = 5.
  const Row rows[] = {
      {"shared edge has zero width", {0, 10, 0, 10}, {10, 20, 5, 6}, 1, {10, 10, 5, 6}},
      {"shared corner is a point", {0, 10, 0, 10}, {10, 20, 10, 20}, 1, {10, 10, 10, 10}},
      {"contained", {0, 10, 0, 10}, {2, 3, 4, 5}, 1, {2, 3, 4, 5}},
      {"partial", {0, 10, 0, 10}, {5, 15, -5, 5}, 1, {5, 10, 0, 5}},
      {"disjoint in x", {0, 10, 0, 10}, {11, 20, 0, 10}, 0, {0, 0, 0, 0}},
      {"disjoint in y only", {0, 10, 0, 10}, {0, 10, 11, 12}, 0, {0, 0, 0, 0}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    // Filled with a value that no row expects, so an output left unwritten is noticed, also in the
    // disjoint rows that must come back as zeros.
    rcti out = {99, 99, 99, 99};
    EXPECT_EQ(QVI_rcti_intersection(&row.a, &row.b, &out), row.expected);
    EXPECT_EQ(out, row.overlap);
    /* The test is symmetric. */
    rcti swapped = {99, 99, 99, 99};
    EXPECT_EQ(QVI_rcti_intersection(&row.b, &row.a, &swapped), row.expected);
    EXPECT_EQ(swapped, row.overlap);
    // The output is optional; without it the call is a plain overlap test.
    EXPECT_EQ(QVI_rcti_intersection(&row.a, &row.b, nullptr), row.expected);
  }
}

TEST(RectIntersection, FloatDisjointZeroesOutOrOnlyReturns)
{
  const rctf a = {0.0f, 1.0f, 0.0f, 1.0f};
  const rctf b = {2.0f, 3.0f, 2.0f, 3.0f};
  rctf out = {5.0f, 5.0f, 5.0f, 5.0f};
  EXPECT_EQ(QVI_rctf_intersection(&a, &b, &out), 0);
  EXPECT_EQ(out, (rctf{0.0f, 0.0f, 0.0f, 0.0f}));
  EXPECT_EQ(QVI_rctf_intersection(&a, &b, nullptr), 0);
}

TEST(RectIntersection, OutMayAliasAnInput)
{
  rctf a = {0.0f, 4.0f, 0.0f, 4.0f};
  const rctf b = {1.0f, 6.0f, -1.0f, 2.0f};
  // The result overwrites the first input: x becomes max(0, 1) to min(4, 6), y becomes max(0, -1)
  // to min(4, 2).
  EXPECT_EQ(QVI_rctf_intersection(&a, &b, &a), 1);
  EXPECT_EQ(a, (rctf{1.0f, 4.0f, 0.0f, 2.0f}));
}

TEST(RectEmptyAndContains, FloatCases)
{
  struct Row {
    const char *name;
    rctf rect;
    float x, y;
    int empty;
    int contains;
  };
  // Empty means no area, which is a separate question from containing a point. A zero-width
  // rectangle at x = 1 is empty yet contains (1, 3), while the inverted one from 5 to 1 contains
  // nothing, since no x is both at least 5 and at most 1.
  const Row rows[] = {
      {"zero width is empty but holds its edge", {1, 1, 0, 5}, 1, 3, 1, 1},
      {"zero height is empty", {0, 5, 2, 2}, 1, 2, 1, 1},
      {"inverted is empty", {5, 1, 0, 5}, 3, 3, 1, 0},
      {"inside", {0, 5, 0, 5}, 2.5f, 2.5f, 0, 1},
      {"corner included", {0, 5, 0, 5}, 5, 0, 0, 1},
      {"just outside", {0, 5, 0, 5}, 5.001f, 2, 0, 0},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(QVI_rctf_is_empty(&row.rect), row.empty);
    EXPECT_EQ(QVI_rctf_contains_point(&row.rect, row.x, row.y), row.contains);
  }
}

TEST(RectContains, IntegerBoundsInclusive)
{
  const rcti r = {0, 10, -5, 5};
  struct Row {
    const char *name;
    int x, y, expected;
  };
  const Row rows[] = {
      {"min corner", 0, -5, 1}, {"max corner", 10, 5, 1}, {"left of", -1, 0, 0},
      {"above", 5, 6, 0},       {"centre", 5, 0, 1},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(QVI_rcti_contains_point(&r, row.x, row.y), row.expected);
  }
}

TEST(RectInit, OrdersEachPair)
{
  struct Row {
    const char *name;
    float x1, x2, y1, y2;
    rctf expected;
  };
  const Row rows[] = {
      {"x reversed, y equal", 5, 2, 7, 7, {2, 5, 7, 7}},
      {"both in order", 1, 2, 3, 4, {1, 2, 3, 4}},
      {"y reversed", 1, 2, 4, -3, {1, 2, -3, 4}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    // Left uninitialised on purpose of the call: init has to write all four bounds.
    rctf f;
    QVI_rctf_init(&f, row.x1, row.x2, row.y1, row.y2);
    EXPECT_EQ(f, row.expected);
    rcti i;
    // The rows hold whole numbers, so the same table serves the integer version without loss in
    // the casts.
    QVI_rcti_init(&i, int(row.x1), int(row.x2), int(row.y1), int(row.y2));
    EXPECT_EQ(i, (rcti{int(row.expected.xmin), int(row.expected.xmax), int(row.expected.ymin),
                       int(row.expected.ymax)}));
  }
}

TEST(RectUnion, GrowsOnlyOutward)
{
  rctf r = {0, 2, 0, 2};
  const rctf inner = {0.5f, 1.5f, 0.5f, 1.5f};
  QVI_rctf_union(&r, &inner);
  EXPECT_EQ(r, (rctf{0, 2, 0, 2}));
  const rctf other = {-1, 1, 1, 5};
  QVI_rctf_union(&r, &other);
  // Each bound moves only if the other rectangle reaches further: xmin drops to -1 and ymax rises
  // to 5, while xmax stays 2 and ymin stays 0.
  EXPECT_EQ(r, (rctf{-1, 2, 0, 5}));
}

TEST(RectTranslate, MovesBothBounds)
{
  rcti r = {0, 10, 0, 5};
  QVI_rcti_translate(&r, 3, -2);
  // Both bounds of an axis shift by the same amount, so the 10 by 5 size is kept.
  EXPECT_EQ(r, (rcti{3, 13, -2, 3}));
}
