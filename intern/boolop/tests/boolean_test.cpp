#include "BOP_Boolean.h"
#include "BOP_ThreadPool.h"
#include "boolop_test_input.h"
#include "boolop_test_shapes.h"
#include "boolop_test_waved_cubes.h"

#include "MEM_guardedalloc.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <unistd.h>
#include <utility>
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

/* The volume of the input's solid below the plane z = zTop, its faces split as the modeller
 * splits them. Each piece is fanned from a point of that plane, so the cap the plane cuts
 * off adds nothing. */
double volume_below(const Input &in, double zTop)
{
  double v = 0.0;
  auto tri = [&](const CSG_VertexElement &p, const CSG_VertexElement &q,
                 const CSG_VertexElement &r) {
    const CSG_VertexElement *c[3] = {&p, &q, &r};
    MT_Point3 kept[4];
    int n = 0;
    for (int k = 0; k < 3; k++) {
      const MT_Point3 a(c[k]->position[0], c[k]->position[1], c[k]->position[2] - zTop);
      const MT_Point3 b(c[(k + 1) % 3]->position[0], c[(k + 1) % 3]->position[1],
                        c[(k + 1) % 3]->position[2] - zTop);
      if (a.z() <= 0.0) {
        kept[n++] = a;
      }
      if ((a.z() <= 0.0) != (b.z() <= 0.0)) {
        kept[n++] = a + (b - a) * (a.z() / (a.z() - b.z()));
      }
    }
    for (int k = 1; k + 1 < n; k++) {
      v += kept[0].dot(kept[k].cross(kept[k + 1])) / 6.0;
    }
  };
  for (const CSG_FaceElement &f : in.f.faces) {
    const auto &p = in.v.verts;
    const int *i = f.vertex_index;
    if (f.vertex_count == 3) {
      tri(p[i[0]], p[i[1]], p[i[2]]);
    }
    else {
      tri(p[i[0]], p[i[2]], p[i[3]]);
      tri(p[i[0]], p[i[1]], p[i[2]]);
    }
  }
  return v;
}

/* Why m is no closed mesh (finite corners, indices in range, every side met once the other
 * way for each use), or nothing. */
std::string unsound(const CSG_ResultMesh &m)
{
  for (const CSG_ResultVertex &v : m.vertices) {
    if (!std::isfinite(v.point[0]) || !std::isfinite(v.point[1]) || !std::isfinite(v.point[2])) {
      return "a corner is not finite";
    }
  }
  std::map<std::pair<uint32_t, uint32_t>, int> uses;
  for (const CSG_ResultFace &f : m.faces) {
    const size_t n = f.vertex_index.size();
    for (size_t k = 0; k < n; k++) {
      if (f.vertex_index[k] >= m.vertices.size()) {
        return "a corner index is out of range";
      }
      uses[{f.vertex_index[k], f.vertex_index[(k + 1) % n]}]++;
    }
  }
  for (const auto &[side, count] : uses) {
    const auto back = uses.find({side.second, side.first});
    if (back == uses.end() || back->second != count) {
      return "side " + std::to_string(side.first) + "-" + std::to_string(side.second) +
             " is not met the other way";
    }
  }
  return {};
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

/* The guarded allocator takes no lock of its own while no thread of the program's is running:
 * the operation's threads that allocate from it (the trees' node blocks, the second tree's
 * heap warm-up) hold the boolean's lock, so two of them are never inside it at once. Lock
 * callbacks that only count, and hold each call a while, show an overlap; the spheres are large enough for the warm-up. */
TEST(BOPBoolean, GuardedAllocationsNeverOverlap)
{
  static std::atomic<int> inside{0}, overlaps{0};
  MEM_set_lock_callbacks(
      [] {
        if (inside.fetch_add(1) > 0) {
          overlaps++;
        }
        /* each call held a while, so that calls close in time meet inside */
        const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(50);
        while (std::chrono::steady_clock::now() < until) {
        }
      },
      [] { inside.fetch_sub(1); });
  BOP_setThreadCount(8);
  const Shape a = sphere(0, 0, 0, 1, 96, 48), b = sphere(0.61f, 0.23f, 0.17f, 0.8f, 96, 48);
  testing::internal::CaptureStdout();
  for (int round = 0; round < 2; round++) {
    Input ia(a.verts, a.faces), ib(b.verts, b.faces);
    EXPECT_TRUE(run(BOP_UNION, ia, ib));
  }
  testing::internal::GetCapturedStdout();
  MEM_set_lock_callbacks(nullptr, nullptr);
  BOP_setThreadCount(0);
  EXPECT_EQ(overlaps.load(), 0);
}

/* Trees, classifications and their order of use are the same however many threads share
 * them, so every result is the same down to its vertex and face lists. The cases reach
 * each parallel step with several ranges: spheres of over a thousand faces, and a box
 * whose shallow tree sorts a sphere's faces before the cutting. */
TEST(BOPBoolean, ResultsAreTheSameAtAnyThreadCount)
{
  struct Case {
    const char *name;
    Shape a, b;
  };
  const Case cases[] = {
      {"two spheres", sphere(0, 0, 0, 1, 48, 24), sphere(0.61f, 0.23f, 0.17f, 0.8f, 48, 24)},
      {"sphere and box", sphere(0, 0, 0, 1, 48, 24), box(0.2f, -0.4f, -0.3f, 1.5f, 0.5f, 0.6f)},
      {"ring and sphere", ring(0, 0, 0, 1, 0.3f, 64, 24), sphere(1, 0.1f, 0.05f, 0.5f, 40, 20)},
  };
  const int ops[] = {BOP_UNION, BOP_INTERSECTION, BOP_DIFFERENCE};
  auto results = [&](int threads) {
    BOP_setThreadCount(threads);
    std::vector<std::unique_ptr<CSG_ResultMesh>> out;
    for (const Case &c : cases) {
      for (int debugValue : {0, 100}) {
        for (int op : ops) {
          Input a(c.a.verts, c.a.faces), b(c.b.verts, c.b.faces);
          out.push_back(run(op, a, b, debugValue));
        }
      }
    }
    return out;
  };
  testing::internal::CaptureStdout();
  const auto one = results(1);
  for (int threads : {2, 8}) {
    const auto many = results(threads);
    ASSERT_EQ(many.size(), one.size());
    for (size_t i = 0; i < one.size(); i++) {
      const std::string what = std::string(cases[i / 6].name) + ", result " +
                               std::to_string(i % 6) + ", " + std::to_string(threads) +
                               " threads";
      ASSERT_TRUE(one[i] && many[i]) << what;
      EXPECT_FALSE(one[i]->faces.empty()) << what;
      ASSERT_EQ(many[i]->vertices.size(), one[i]->vertices.size()) << what;
      for (size_t v = 0; v < one[i]->vertices.size(); v++) {
        const MT_Point3 &p = one[i]->vertices[v].point, &q = many[i]->vertices[v].point;
        ASSERT_TRUE(p.x() == q.x() && p.y() == q.y() && p.z() == q.z()) << what << ", vertex " << v;
      }
      ASSERT_EQ(many[i]->faces.size(), one[i]->faces.size()) << what;
      for (size_t f = 0; f < one[i]->faces.size(); f++) {
        EXPECT_EQ(many[i]->faces[f].vertex_index, one[i]->faces[f].vertex_index) << what;
        EXPECT_EQ(many[i]->faces[f].source_face, one[i]->faces[f].source_face) << what;
      }
    }
  }
  testing::internal::GetCapturedStdout();
  BOP_setThreadCount(0);
}

/* The child's side of the test below: exits 0 when the operation on the waved cubes gives a
 * closed solid of the expected volume (within tolerance), else says why and exits 1. */
[[noreturn]] static void combine_waved_cubes(int op, bool bFirst, double expected, int debugValue,
                                             double tolerance)
{
  alarm(60);
  std::fclose(stdout);
  Input a = waved_cube_a(), b = waved_cube_b();
  Input &first = bFirst ? b : a, &second = bFirst ? a : b;
  std::unique_ptr<CSG_ResultMesh> r;
  const int code = BOP_runBoolean(op, r, first.fit, first.vit, second.fit, second.vit,
                                  debugValue);
  const std::string why = !r ? "code " + std::to_string(code) : unsound(*r);
  const double got = r ? volume(*r) : 0.0;
  if (!why.empty() || std::fabs(got - expected) > tolerance) {
    std::fprintf(stderr, "%s, volume %.9f of %.9f\n", why.c_str(), got, expected);
    std::_Exit(1);
  }
  std::_Exit(0);
}

/* Two nearly coincident closed meshes (B's sides on A's, its top and bottom waved, corners a
 * float's rounding apart), combined every way. The cuts along A's inner sides once sliced B
 * into ever thinner slivers (half a million faces, seconds a frame), so each case runs in a
 * child with an alarm. Where A's sides and B's lie on one another the faces must meet their
 * copies (same-facing ones kept once, opposite ones dropped both) or sides are kept twice or
 * left open. The closed forms: B below A's top is their intersection; A's volume is 8. */
TEST(BOPBoolean, NearlyCoincidentWavedCubesCombineIntoClosedSolidsOfTheirClosedForms)
{
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  Input b = waved_cube_b();
  const double bAll = volume_below(b, 1e9), bBelow = volume_below(b, 1.0);
  struct Case {
    const char *name;
    int op;
    bool bFirst;
    double expected;
    /* with the old merge, whose polygons give waved faces' volume less exactly */
    double oldMergeTolerance;
  };
  const Case cases[] = {
      {"A and B", BOP_INTERSECTION, false, bBelow, 5e-3},
      {"A or B", BOP_UNION, false, 8.0 + bAll - bBelow, 1e-6},
      {"A less B", BOP_DIFFERENCE, false, 8.0 - bBelow, 1e-6},
      {"B less A", BOP_DIFFERENCE, true, bAll - bBelow, 1e-6},
  };
  for (int debugValue : {0, 100}) {
    for (const Case &c : cases) {
      SCOPED_TRACE(std::string(c.name) + ", debug " + std::to_string(debugValue));
      const double tolerance = debugValue == 100 ? c.oldMergeTolerance : 1e-6;
      EXPECT_EXIT(combine_waved_cubes(c.op, c.bFirst, c.expected, debugValue, tolerance),
                  testing::ExitedWithCode(0), "");
    }
  }
}
