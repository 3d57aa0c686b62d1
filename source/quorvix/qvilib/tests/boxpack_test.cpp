#include "QVI_boxpack.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace
{

PackBox make_box(float w, float h, int index)
{
  PackBox box = {};
  box.w = w;
  box.h = h;
  box.index = index;
  return box;
}

/* Overlap beyond the packer's tolerance of 1e-7 on either axis. */
bool overlapping(const PackBox &a, const PackBox &b)
{
  const float eps = 1e-7f;
  return a.x + eps < b.x + b.w && b.x + eps < a.x + a.w && a.y + eps < b.y + b.h &&
         b.y + eps < a.y + a.h;
}

} // namespace

TEST(BoxPack, WorkedByHand)
{
  /* A 4 x 4 box at the origin leaves three candidates: (4, 4), (0, 4), (4, 0). A second box picks
   * the one growing max(x + w, y + h) least and the first free quadrant there (the origin box
   * has closed the quadrants against the borders). */
  struct Row {
    const char *name;
    std::vector<PackBox> boxes;
    float x, y;   /* expected corner of the second (smaller) box */
    float tw, th; /* expected totals */
  };
  const Row rows[] = {
      {"single 2 x 3", {make_box(2, 3, 0)}, 0, 0, 2, 3},
      {"wide box goes on top", {make_box(4, 4, 0), make_box(2, 1, 1)}, 0, 4, 4, 5},
      {"tall box goes right", {make_box(1, 2, 0), make_box(4, 4, 1)}, 4, 0, 5, 4},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    std::vector<PackBox> boxes = row.boxes;
    float tw = -1, th = -1;
    ASSERT_EQ(QVI_box_pack_2d(boxes.data(), int(boxes.size()), &tw, &th), 1);
    EXPECT_EQ(tw, row.tw);
    EXPECT_EQ(th, row.th);
    EXPECT_EQ(boxes[0].x, 0.0f);
    EXPECT_EQ(boxes[0].y, 0.0f);
    const PackBox &second = boxes.back();
    EXPECT_EQ(second.x, row.x);
    EXPECT_EQ(second.y, row.y);
  }
}

TEST(BoxPack, EmptyInputGivesZeroTotals)
{
  float tw = -1, th = -1;
  EXPECT_EQ(QVI_box_pack_2d(nullptr, 0, &tw, &th), 1);
  EXPECT_EQ(tw, 0.0f);
  EXPECT_EQ(th, 0.0f);
}

TEST(BoxPack, RandomBoxesNeverOverlap)
{
  struct Row {
    const char *name;
    int count;
    float min_size, max_size;
    bool squares;
  };
  const Row rows[] = {
      {"mixed", 120, 0.05f, 3.0f, false},
      {"equal squares", 64, 1.0f, 1.0f, true},
      {"slivers", 80, 0.01f, 5.0f, false},
      {"two", 2, 1.0f, 2.0f, false},
  };
  std::mt19937 gen(12);
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    std::uniform_real_distribution<float> size(row.min_size, row.max_size);
    std::vector<PackBox> boxes;
    float area = 0.0f;
    for (int i = 0; i < row.count; i++) {
      const float w = size(gen);
      const float h = row.squares ? w : size(gen);
      boxes.push_back(make_box(w, h, i));
      area += w * h;
    }
    float tw, th;
    ASSERT_EQ(QVI_box_pack_2d(boxes.data(), row.count, &tw, &th), 1);

    float right = 0, top = 0;
    std::vector<int> indices;
    for (size_t i = 0; i < boxes.size(); i++) {
      const PackBox &a = boxes[i];
      EXPECT_GE(a.x, 0.0f);
      EXPECT_GE(a.y, 0.0f);
      for (PackBoxVert *v : a.v) {
        EXPECT_EQ(v, nullptr);
      }
      if (i > 0) {
        EXPECT_GE(boxes[i - 1].w * boxes[i - 1].h, a.w * a.h) << "sorted by area";
      }
      for (size_t j = 0; j < i; j++) {
        EXPECT_FALSE(overlapping(a, boxes[j])) << "boxes " << a.index << " and " << boxes[j].index;
      }
      right = std::max(right, a.x + a.w);
      top = std::max(top, a.y + a.h);
      indices.push_back(a.index);
    }
    EXPECT_FLOAT_EQ(tw, right);
    EXPECT_FLOAT_EQ(th, top);
    EXPECT_GE(tw * th, area * 0.999f);
    std::sort(indices.begin(), indices.end());
    for (int i = 0; i < row.count; i++) {
      EXPECT_EQ(indices[size_t(i)], i);
    }
  }
}

TEST(BoxPack, DegenerateSizesStayApart)
{
  /* Zero-sized boxes fit anywhere; the others must still not overlap. */
  std::vector<PackBox> boxes = {make_box(0, 0, 0), make_box(2, 2, 1), make_box(0, 3, 2),
                                make_box(1, 1, 3), make_box(0, 0, 4)};
  float tw, th;
  ASSERT_EQ(QVI_box_pack_2d(boxes.data(), int(boxes.size()), &tw, &th), 1);
  for (size_t i = 0; i < boxes.size(); i++) {
    EXPECT_GE(boxes[i].x, 0.0f);
    EXPECT_GE(boxes[i].y, 0.0f);
    for (size_t j = 0; j < i; j++) {
      EXPECT_FALSE(overlapping(boxes[i], boxes[j]));
    }
  }
}
