#include "BOP_FaceBoxIndex.h"
#include "boolop_test_mesh.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

/* Scattered small triangles, a few hundred of them in the tree and some more appended after
 * it was made: every query gives, in ascending order, each face from first on whose box
 * meets the query's (and whatever else it gives lies within the comparison margin). */
TEST(BOPFaceBoxIndex, QueriesGiveEveryFaceTheirBoxMeetsInOrder)
{
  TestMesh m;
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> at(-4.0, 4.0), off(-0.3, 0.3);
  auto scatter = [&](int count) {
    for (int i = 0; i < count; i++) {
      const double x = at(rng), y = at(rng), z = at(rng);
      m.tri(m.A, m.v(x, y, z), m.v(x + off(rng), y + off(rng), z),
            m.v(x, y + off(rng), z + off(rng)), i);
    }
  };
  auto box = [&](size_t i) {
    const BOP_Face *f = m.A[i];
    return BOP_BBox(m.p(f->getVertex(0)), m.p(f->getVertex(1)), m.p(f->getVertex(2)));
  };
  scatter(700);
  BOP_FaceBoxIndex index;
  index.update(m.mesh, m.A);
  scatter(90);
  index.update(m.mesh, m.A);
  for (int q = 0; q < 200; q++) {
    const double x = at(rng), y = at(rng), z = at(rng), r = q % 2 ? 0.05 : 1.5;
    const BOP_BBox query(MT_Point3(x - r, y - r, z - r), MT_Point3(x + r, y + r, z + r),
                         MT_Point3(x, y, z));
    const size_t first = size_t(q) % 300;
    std::vector<size_t> got;
    index.query(query, first, got);
    ASSERT_TRUE(std::is_sorted(got.begin(), got.end())) << "query " << q;
    size_t k = 0;
    for (size_t i = first; i < m.A.size(); i++) {
      const bool listed = k < got.size() && got[k] == i;
      k += listed;
      if (box(i).intersect(query)) {
        EXPECT_TRUE(listed) << "query " << q << " misses face " << i;
      }
      else if (listed) {
        const BOP_BBox b = box(i);
        EXPECT_TRUE(b.maxX + 1e-5 >= query.minX && b.minX - 1e-5 <= query.maxX &&
                    b.maxY + 1e-5 >= query.minY && b.minY - 1e-5 <= query.maxY &&
                    b.maxZ + 1e-5 >= query.minZ && b.minZ - 1e-5 <= query.maxZ)
            << "query " << q << " gives face " << i;
      }
    }
    EXPECT_EQ(k, got.size()) << "query " << q << " gives a face before first";
  }
}
