#include "BOP_FaceBoxIndex.h"
#include "boolop_test_mesh.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

/* Scattered small triangles, a few hundred of them in the tree, some more appended after it
 * was made and a short tail not indexed yet: every query gives, in ascending order, each face
 * from first on whose box meets the query's (and whatever else it gives lies within the
 * comparison margin), and a visit goes through each of those and the tail's. With NaN corners
 * (a bound BOP_BBox::intersect never separates by) at every position of the list and of the
 * face, those faces are given wherever their other bounds meet the query. */
TEST(BOPFaceBoxIndex, QueriesGiveEveryFaceTheirBoxMeetsInOrder)
{
  struct Case {
    const char *name;
    int nanEvery;
  };
  for (const Case &c : {Case{"finite", 0}, Case{"NaN corners", 7}}) {
    SCOPED_TRACE(c.name);
    TestMesh m;
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> at(-4.0, 4.0), off(-0.3, 0.3);
    int made = 0;
    auto scatter = [&](int count) {
      for (int i = 0; i < count; i++, made++) {
        const double x = at(rng), y = at(rng), z = at(rng);
        MT_Point3 p[3] = {MT_Point3(x, y, z), MT_Point3(x + off(rng), y + off(rng), z),
                          MT_Point3(x, y + off(rng), z + off(rng))};
        if (c.nanEvery && made % c.nanEvery == 0) {
          p[made / c.nanEvery % 3][made / (3 * c.nanEvery) % 3] = NAN;
        }
        m.tri(m.A, m.v(p[0][0], p[0][1], p[0][2]), m.v(p[1][0], p[1][1], p[1][2]),
              m.v(p[2][0], p[2][1], p[2][2]), i);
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
    scatter(30);
    for (int q = 0; q < 200; q++) {
      const double x = at(rng), y = at(rng), z = at(rng), r = q % 2 ? 0.05 : 1.5;
      const BOP_BBox query(MT_Point3(x - r, y - r, z - r), MT_Point3(x + r, y + r, z + r),
                           MT_Point3(x, y, z));
      const size_t first = size_t(q) % 300;
      std::vector<size_t> got, visited;
      index.query(query, first, got);
      index.visitNear(m.mesh, m.A, query, first, [&](size_t i) {
        visited.push_back(i);
        return true;
      });
      ASSERT_TRUE(std::is_sorted(got.begin(), got.end())) << "query " << q;
      size_t k = 0;
      for (size_t i = first; i < index.size(); i++) {
        const bool listed = k < got.size() && got[k] == i;
        k += listed;
        const BOP_BBox b = box(i);
        if (b.intersect(query)) {
          EXPECT_TRUE(listed) << "query " << q << " misses face " << i;
        }
        else if (listed) {
          /* written so that a NaN bound separates nothing here either */
          EXPECT_FALSE(b.maxX + 1e-5 < query.minX || b.minX - 1e-5 > query.maxX ||
                       b.maxY + 1e-5 < query.minY || b.minY - 1e-5 > query.maxY ||
                       b.maxZ + 1e-5 < query.minZ || b.minZ - 1e-5 > query.maxZ)
              << "query " << q << " gives face " << i;
        }
      }
      EXPECT_EQ(k, got.size()) << "query " << q << " gives a face before first";
      for (size_t i = first; i < m.A.size(); i++) {
        if (box(i).intersect(query)) {
          EXPECT_TRUE(std::binary_search(visited.begin(), visited.end(), i))
              << "query " << q << " does not visit face " << i;
        }
      }
    }
  }
}
