#include "BOP_Boolean.h"
#include "boolop_test_input.h"

#include "MEM_guardedalloc.h"

#include <gtest/gtest.h>

#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace {

/* Enclosed volume by the divergence theorem, fanning each face from its first corner. */
double volume(const CSG_ResultMesh &m)
{
  double v = 0.0;
  for (const CSG_ResultFace &f : m.faces) {
    const MT_Point3 &p0 = m.vertices[f.vertex_index[0]].point;
    for (size_t k = 1; k + 1 < f.vertex_index.size(); k++) {
      const MT_Point3 &p1 = m.vertices[f.vertex_index[k]].point;
      const MT_Point3 &p2 = m.vertices[f.vertex_index[k + 1]].point;
      v += p0.dot(p1.cross(p2)) / 6.0;
    }
  }
  return v;
}

std::unique_ptr<CSG_ResultMesh> run(int op, Input &a, Input &b, int debugValue = 0)
{
  std::unique_ptr<CSG_ResultMesh> r;
  a.v.pos = a.f.pos = b.v.pos = b.f.pos = 0;
  EXPECT_EQ(BOP_runBoolean(op, r, a.fit, a.vit, b.fit, b.vit, debugValue), 0);
  return r;
}

}  // namespace

TEST(BOPBoolean, DisjointBoxesKeepEveryFaceInUnionAndNoneInIntersection)
{
  Input a = box_input(0, 0, 0, 1, 1, 1, 0);
  Input b = box_input(3, 0, 0, 4, 1, 1, 6);
  const auto u = run(BOP_UNION, a, b);
  ASSERT_TRUE(u);
  std::set<int> sources;
  for (const CSG_ResultFace &f : u->faces) {
    sources.insert(f.source_face);
  }
  EXPECT_EQ(sources.size(), 12u);
  EXPECT_EQ(u->vertices.size(), 16u);
  EXPECT_NEAR(volume(*u), 2.0, 1e-12);
  const auto i = run(BOP_INTERSECTION, a, b);
  ASSERT_TRUE(i);
  EXPECT_TRUE(i->faces.empty());
  EXPECT_TRUE(i->vertices.empty());
}

/* A = unit box, B = a box of side 1.1 poking out of three of its faces; overlap 0.5 x 0.7 x
 * 0.8. Both merge techniques must give the same solid. */
TEST(BOPBoolean, OverlappingBoxesEncloseTheExpectedVolumeWithEitherMerge)
{
  struct Case {
    int op;
    double volume;
  };
  const double overlap = 0.5 * 0.7 * 0.8, b = 1.1 * 1.1 * 1.1;
  const Case cases[] = {
      {BOP_UNION, 1.0 + b - overlap},
      {BOP_INTERSECTION, overlap},
      {BOP_DIFFERENCE, 1.0 - overlap},
  };
  for (int debugValue : {0, 100}) {
    for (const Case &c : cases) {
      Input a = box_input(0, 0, 0, 1, 1, 1, 0);
      Input bb = box_input(0.5f, 0.3f, 0.2f, 1.6f, 1.4f, 1.3f, 6);
      const auto r = run(c.op, a, bb, debugValue);
      ASSERT_TRUE(r);
      EXPECT_NEAR(volume(*r), c.volume, 1e-6) << "op " << c.op << " debug " << debugValue;
    }
  }
}

std::mutex g_memLock;

/* Each operation owns its merge; only the announcement is shared, so two threads running
 * booleans side by side (one per technique, switching the announcement back and forth)
 * must each get what they get alone. The allocator is locked, as the program's thread
 * module locks it before it starts threads. */
TEST(BOPBoolean, TwoOperationsRunAtOnce)
{
  MEM_set_lock_callbacks([] { g_memLock.lock(); }, [] { g_memLock.unlock(); });
  const int ops[] = {BOP_UNION, BOP_INTERSECTION, BOP_DIFFERENCE};
  auto volumes = [&](int debugValue, int rounds) {
    std::vector<double> out;
    for (int i = 0; i < rounds; i++) {
      for (int op : ops) {
        Input a = box_input(0, 0, 0, 1, 1, 1, 0);
        Input b = box_input(0.5f, 0.3f, 0.2f, 1.6f, 1.4f, 1.3f, 6);
        const auto r = run(op, a, b, debugValue);
        out.push_back(r ? volume(*r) : -1.0);
      }
    }
    return out;
  };
  const int rounds = 200;
  testing::internal::CaptureStdout();
  const std::vector<double> oldAlone = volumes(100, 1), newAlone = volumes(0, 1);
  std::vector<double> oldShared, newShared;
  std::thread t1([&] { oldShared = volumes(100, rounds); });
  std::thread t2([&] { newShared = volumes(0, rounds); });
  t1.join();
  t2.join();
  testing::internal::GetCapturedStdout();
  MEM_set_lock_callbacks(nullptr, nullptr);
  ASSERT_EQ(oldShared.size(), size_t(3 * rounds));
  ASSERT_EQ(newShared.size(), size_t(3 * rounds));
  for (size_t i = 0; i < oldShared.size(); i++) {
    EXPECT_EQ(oldShared[i], oldAlone[i % 3]) << i;
    EXPECT_EQ(newShared[i], newAlone[i % 3]) << i;
  }
}
