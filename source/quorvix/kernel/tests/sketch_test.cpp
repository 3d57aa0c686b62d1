/*
 * Tests sketch strokes as growable point arrays, along with the sketch that owns them and the draw
 * data that turns mouse positions into points. Helpers build strokes from screen positions and
 * read the x values back, so an edit shows as a short list of numbers. Strokes are freed one by
 * one until they are linked into a sketch, which then frees them itself. The draw data test relies
 * on the kernel globals and a user preference, so it sets those up first.
 */
#include "QKE_sketch.h"

#include "QKE_global.h"
#include "QKE_main.h"

#include "MEM_guardedalloc.h"
#include "QVI_listbase.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

// Just the x value is carried into position; screen-based tests read screen_position.
SK_Point screen_point(short x, short y, int type = PT_CONTINUOUS)
{
  SK_Point pt = {};
  pt.screen_position[0] = x;
  pt.screen_position[1] = y;
  pt.position[0] = float(x);
  pt.type = type;
  return pt;
}

/* A stroke of the given screen positions. */
SK_Stroke *stroke_of(std::initializer_list<std::pair<short, short>> points)
{
  SK_Stroke *stroke = QKE_stroke_create();
  for (auto [x, y] : points) {
    SK_Point pt = screen_point(x, y);
    QKE_stroke_append_point(stroke, &pt);
  }
  return stroke;
}

std::vector<int> xs(const SK_Stroke *stroke)
{
  std::vector<int> out;
  for (int i = 0; i < stroke->point_count; i++) {
    out.push_back(stroke->points[i].screen_position[0]);
  }
  return out;
}

} // namespace

TEST(SketchStroke, BufferDoublesWhenFull)
{
  SK_Stroke *stroke = QKE_stroke_create();
  EXPECT_EQ(stroke->capacity, 20);
  EXPECT_EQ(stroke->point_count, 0);
  EXPECT_EQ(QKE_stroke_last_point(stroke), nullptr);
  // The buffer starts with room for 20 points, so the 21st append is the one that doubles it to
  // 40.
  for (short i = 0; i < 21; i++) {
    SK_Point pt = screen_point(i, 0);
    QKE_stroke_append_point(stroke, &pt);
  }
  EXPECT_EQ(stroke->point_count, 21);
  EXPECT_EQ(stroke->capacity, 40);
  EXPECT_EQ(QKE_stroke_last_point(stroke)->screen_position[0], 20);
  QKE_stroke_free(stroke);
}

TEST(SketchStroke, FilterDropsPointsCloseToTheLine)
{
  struct Row {
    const char *name;
    std::vector<std::pair<short, short>> points;
    // A start of -1 with end 0 stands for the whole stroke. Otherwise both ends are indices and
    // both end points are kept.
    int start, end;
    std::vector<int> kept_x;
  };
  const Row rows[] = {
      {"middle point scores 100/26", {{0, 0}, {5, 1}, {10, 0}}, -1, 0, {0, 10}},
      {"middle point scores 900/34", {{0, 0}, {5, 3}, {10, 0}}, -1, 0, {0, 5, 10}},
      {"straight stroke", {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}}, -1, 0, {0, 4}},
      {"two points", {{0, 0}, {9, 9}}, -1, 0, {0, 9}},
      {"points outside the range stay", {{0, 0}, {1, 5}, {2, 0}, {3, 0}, {4, 0}, {5, 9}}, 2, 4, {0, 1, 2, 4, 5}},
      {"repeated positions are skipped", {{0, 0}, {0, 0}, {10, 0}}, -1, 0, {0, 10}},
      /* Each pass marks the farthest point of every span; of two equally far the first wins, so
       * the shoulder at x 3 is marked before the peak and stays. */
      {"a peak and a shoulder", {{0, 0}, {3, 6}, {6, 12}, {9, 6}, {12, 0}}, -1, 0, {0, 3, 6, 12}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    SK_Stroke *stroke = QKE_stroke_create();
    for (auto [x, y] : row.points) {
      SK_Point pt = screen_point(x, y);
      QKE_stroke_append_point(stroke, &pt);
    }
    // For {0,0}, {5,1}, {10,0} the cross product of (5,1) and (10,0) is -10 and the squared length
    // of (5,1) is 26, so the score is 100 / 26 = 3.8 and the point is dropped. With (5,3) it is
    // 900 / 34 = 26.5 and the point stays. The limit lies between the two.
    QKE_stroke_filter(stroke, row.start, row.end);
    EXPECT_EQ(xs(stroke), row.kept_x);
    EXPECT_EQ(stroke->capacity, stroke->point_count); /* shrunk to fit */
    QKE_stroke_free(stroke);
  }
}

TEST(SketchStroke, FilterLastContinuousRun)
{
  SK_Stroke *stroke = QKE_stroke_create();
  for (SK_Point pt : {screen_point(0, 0, PT_EXACT), screen_point(1, 5, PT_EXACT), screen_point(2, 0),
                      screen_point(3, 0), screen_point(4, 0)}) {
    QKE_stroke_append_point(stroke, &pt);
  }
  QKE_stroke_filter_last_continuous(stroke);
  // The filtered range starts at the last exact point, x 1, and not at the first continuous one, x
  // 2. Otherwise 2 would be an end point of the range and would be kept.
  EXPECT_EQ(xs(stroke), (std::vector<int>{0, 1, 4}));
  QKE_stroke_free(stroke);
}

TEST(SketchStroke, InsertReplaceTrimAndReverse)
{
  SK_Stroke *stroke = stroke_of({{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0}, {7, 0}, {8, 0}, {9, 0}});
  const SK_Point three[3] = {screen_point(50, 0), screen_point(51, 0), screen_point(52, 0)};
  // Replaces the range 5 to 5, both ends included, so one point goes and three come: 10 - 1 + 3 =
  // 12.
  QKE_stroke_insert_points(stroke, three, 3, 5, 5);
  EXPECT_EQ(xs(stroke), (std::vector<int>{0, 1, 2, 3, 4, 50, 51, 52, 6, 7, 8, 9}));
  /* Growing past the capacity doubles it. */
  std::vector<SK_Point> many(30, screen_point(70, 0));
  QKE_stroke_insert_points(stroke, many.data(), 30, 0, 0);
  EXPECT_EQ(stroke->point_count, 41);
  // 12 - 1 + 30 = 41 points do not fit in 20 or in 40, so the capacity doubles twice.
  EXPECT_EQ(stroke->capacity, 80);
  EXPECT_EQ(stroke->points[40].screen_position[0], 9);

  SK_Stroke *small = stroke_of({{0, 0}, {1, 0}, {2, 0}});
  const SK_Point pt = screen_point(9, 0);
  QKE_stroke_insert_point(small, &pt, 1);
  EXPECT_EQ(xs(small), (std::vector<int>{0, 9, 1, 2}));
  QKE_stroke_replace_point(small, &three[0], 3);
  EXPECT_EQ(xs(small), (std::vector<int>{0, 9, 1, 50}));
  QKE_stroke_reverse(small);
  EXPECT_EQ(xs(small), (std::vector<int>{50, 1, 9, 0}));
  // Four points still fit in the first buffer, and reversing keeps its size.
  EXPECT_EQ(small->capacity, 20);
  // Keeps indices 1 to 2, both included, and moves them to the front.
  QKE_stroke_trim(small, 1, 2);
  EXPECT_EQ(xs(small), (std::vector<int>{1, 9}));
  QKE_stroke_end_continuous(small);
  EXPECT_EQ(QKE_stroke_last_point(small)->type, PT_EXACT);
  QKE_stroke_free(small);
  QKE_stroke_free(stroke);
}

TEST(SketchStroke, FlattenPutsInnerPointsOnARampAlongTheNormal)
{
  SK_Stroke *stroke = QKE_stroke_create();
  const float heights[4] = {0.0f, 5.0f, -2.0f, 3.0f};
  for (int i = 0; i < 4; i++) {
    SK_Point pt = {};
    pt.position[0] = float(i);
    pt.position[2] = heights[i];
    pt.normal[2] = 2.0f; /* not unit: the projection does not care */
    QKE_stroke_append_point(stroke, &pt);
  }
  // The way from the first to the last point is (3, 0, 3), and its part along the normal is (0, 0,
  // 3). The old heights 5 and -2 of the inner points have no effect on the result.
  QKE_stroke_flatten(stroke, 0, 3);
  /* n = (0, 0, 3), limit 3: inner point i gets z = 3 * i / 4; x is kept. */
  EXPECT_FLOAT_EQ(stroke->points[1].position[2], 0.75f);
  EXPECT_FLOAT_EQ(stroke->points[2].position[2], 1.5f);
  EXPECT_FLOAT_EQ(stroke->points[1].position[0], 1.0f);
  EXPECT_FLOAT_EQ(stroke->points[3].position[2], 3.0f);
  /* A zero normal leaves the points where they are. */
  stroke->points[0].normal[2] = 0.0f;
  QKE_stroke_flatten(stroke, 0, 3);
  EXPECT_FLOAT_EQ(stroke->points[1].position[2], 0.75f);
  QKE_stroke_free(stroke);
}

TEST(Sketch, SelectionRemovalAndTheActiveStroke)
{
  SK_Sketch *sketch = QKE_sketch_create();
  SK_Stroke *a = stroke_of({{0, 0}}), *b = stroke_of({{1, 1}}), *c = stroke_of({{2, 2}, {3, 4}});
  for (SK_Stroke *s : {a, b, c}) {
    QVI_list_push_back(&sketch->strokes, s);
  }
  QVI_list_push_back(&sketch->depth_peels, MEM_calloc_struct<Link>("depth peel"));
  a->selected = 1;
  // Mode 1 selects all strokes while some are still unselected, and deselects them once all are
  // selected. It is not an inversion: a was selected before and stays so.
  QKE_sketch_select_all(sketch, 1);
  EXPECT_TRUE(a->selected && b->selected && c->selected);
  QKE_sketch_select_all(sketch, 1);
  EXPECT_FALSE(a->selected || b->selected || c->selected);
  QKE_sketch_select_all(sketch, 0);
  EXPECT_EQ(b->selected, 1);
  QKE_sketch_select_all(sketch, -1);
  EXPECT_EQ(b->selected, 0);
  // An unknown mode leaves the selection as it was.
  QKE_sketch_select_all(sketch, 7);
  EXPECT_EQ(b->selected, 0);

  // The next point is taken from the end of the stroke, here (3, 4).
  QKE_sketch_update_next_point(sketch, c);
  EXPECT_EQ(sketch->next_point.screen_position[1], 4);
  sketch->active_stroke = b;
  // Removing the active stroke also clears active_stroke, which would otherwise point to a freed
  // stroke. Deleting the selected strokes below has to do the same for a.
  QKE_sketch_remove_stroke(sketch, b);
  EXPECT_EQ(sketch->active_stroke, nullptr);
  sketch->active_stroke = a;
  a->selected = 1;
  QKE_sketch_delete_selected(sketch);
  EXPECT_EQ(sketch->active_stroke, nullptr);
  EXPECT_EQ(QVI_list_count(&sketch->strokes), 1);
  QKE_sketch_free(sketch);
}

TEST(SketchDrawData, PointsAndMouseMoves)
{
  QKE_globals_init();
  SK_DrawData dd;
  const short mval[2] = {10, 20};
  QKE_draw_data_init(&dd, mval);
  EXPECT_EQ(dd.previous_mval[0], -1);
  EXPECT_EQ(dd.type, PT_EXACT);
  SK_Point pt = {};
  const float normal[3] = {0.0f, 3.0f, 4.0f};
  // The normal is scaled to unit length: (0, 3, 4) has length 5, so y becomes 3 / 5 = 0.6.
  QKE_point_init(&pt, &dd, normal);
  EXPECT_FLOAT_EQ(pt.normal[1], 0.6f);
  EXPECT_EQ(pt.screen_position[1], 20);
  QKE_point_init(&pt, &dd, nullptr);
  EXPECT_FLOAT_EQ(pt.normal[2], 1.0f);
  const float tiny[3] = {0.0f, 0.0f, 1e-20f};
  // The squared length, about 1e-40, is too small to divide by, so the normal becomes zero and is
  // not scaled up to 1.
  QKE_point_init(&pt, &dd, tiny);
  EXPECT_FLOAT_EQ(pt.normal[2], 0.0f);

  QKE_userdef.gp_manhattendist = 5;
  dd.previous_mval[0] = 7;
  dd.previous_mval[1] = 18; /* 3 + 2 = 5: not more */
  EXPECT_EQ(QKE_draw_data_moved_enough(&dd), 0);
  dd.previous_mval[1] = 17;
  // The distance is now 3 + 3 = 6, which is more than 5.
  EXPECT_EQ(QKE_draw_data_moved_enough(&dd), 1);
  QKE_main_destroy(QKE_globals.main);
  QKE_globals.main = nullptr;
}
