/* The knife: where a drawn path crosses one edge's screen projection, and the knife operator on a
 * quad seen through the fixture's projected view (world x, y in [-1, 1] fill the 200 x 100
 * region): cut positions by mode, vertices the path passes through, edges it must leave alone,
 * the path length limit, and what it cancels. */

#include "editmesh_operator_fixture.h"
#include "editmesh_test_fixture.h"

#include "EM_editmesh.h"
#include "QVI_ghash.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{

using Point = std::array<float, 2>;

/* ---- One edge against one path ---- */

struct FractionCase {
  const char *what;
  Point v1, v2; /* the edge's ends on screen */
  std::vector<Point> path;
  int mode;
  float fraction;
  int marked; /* 0 none, 1 the first vertex, 2 the second */
};

TEST(KnifeFraction, WhereThePathCrossesTheEdge)
{
  const FractionCase cases[] = {
      {"a quarter along a horizontal edge", {0, 0}, {4, 0}, {{1, -1}, {1, 1}}, KNIFE_EXACT, 0.25f, 0},
      {"the middle", {0, 0}, {4, 0}, {{2, -1}, {2, 1}}, KNIFE_EXACT, 0.5f, 0},
      {"measured from the first vertex", {4, 0}, {0, 0}, {{1, -1}, {1, 1}}, KNIFE_EXACT, 0.75f, 0},
      {"a vertical edge is measured along y", {2, 0}, {2, 4}, {{0, 1}, {4, 1}}, KNIFE_EXACT,
       0.25f, 0},
      {"a steep edge is measured along y", {0, 0}, {1, 4}, {{-1, 2}, {3, 2}}, KNIFE_EXACT, 0.5f,
       0},
      {"a diagonal edge", {0, 0}, {4, 4}, {{0, 2}, {2, 0}}, KNIFE_EXACT, 0.25f, 0},
      {"crossing the edge's line beyond its end", {0, 0}, {4, 0}, {{6, -1}, {6, 1}},
       KNIFE_EXACT, 0.0f, 0},
      {"the crossing of a later segment", {0, 0}, {4, 0}, {{-5, 5}, {3, 5}, {3, -5}},
       KNIFE_EXACT, 0.75f, 0},
      {"a path point on the first vertex marks it", {0, 0}, {4, 0}, {{0, 0}, {1, 1}},
       KNIFE_EXACT, 0.0f, 1},
      {"a path point on the second vertex marks it", {0, 0}, {4, 0}, {{5, 5}, {4, 0}},
       KNIFE_MIDPOINTS, 0.0f, 2},
      {"multi-cut marks no vertex", {0, 0}, {4, 0}, {{0, 0}, {1, 1}}, KNIFE_MULTICUT, 0.0f, 0},
      {"multi-cut still cuts", {0, 0}, {4, 0}, {{1, -1}, {1, 1}}, KNIFE_MULTICUT, 0.25f, 0},
      {"a single point on the edge's line", {0, 0}, {4, 0}, {{3, 0}}, KNIFE_EXACT, 0.75f, 0},
      {"a single point off it", {0, 0}, {4, 0}, {{3, 1}}, KNIFE_EXACT, 0.0f, 0},
      /* Would divide by the ends' difference. */
      {"ends on one screen point", {5, 5}, {5, 5}, {{4, 4}, {6, 6.0005f}}, KNIFE_EXACT, 0.0f, 0},
      {"ends on one screen point, a path through it", {5, 5}, {5, 5}, {{5, 5}, {6, 6}},
       KNIFE_EXACT, 0.0f, 1},
  };
  for (const FractionCase &c : cases) {
    SCOPED_TRACE(c.what);
    EditMeshFixture fx;
    EditMeshVert *a = fx.vert(0, 0, 0), *b = fx.vert(1, 0, 0);
    EditMeshEdge *eed = EM_edge_create(fx.em, a, b, nullptr);
    ASSERT_NE(eed, nullptr);
    float screen[2][2] = {{c.v1[0], c.v1[1]}, {c.v2[0], c.v2[1]}};
    GHash *positions = QVI_ghash_create(QVI_ghash_ptr_hash, QVI_ghash_ptr_compare, "test");
    QVI_ghash_insert(positions, eed->v1, screen[0]);
    QVI_ghash_insert(positions, eed->v2, screen[1]);
    std::vector<float> flat;
    for (const Point &p : c.path) {
      flat.insert(flat.end(), p.begin(), p.end());
    }
    const float fraction = EM_knife_edge_cut_fraction(
        positions, reinterpret_cast<const float(*)[2]>(flat.data()), int(c.path.size()), c.mode,
        eed);
    EXPECT_NEAR(fraction, c.fraction, 1e-5f);
    EXPECT_EQ(eed->v1->mark1, c.marked == 1 ? 1 : 0);
    EXPECT_EQ(eed->v2->mark1, c.marked == 2 ? 1 : 0);
    QVI_ghash_delete(positions, nullptr, nullptr);
  }
}

/* ---- The operator on a quad ---- */

/* The quad's corners at world x, y = -+0.75 lie on region pixels x 25 and 175, y 12.5 and 87.5. */
class KnifeCut : public EditMeshOperatorTest
{
protected:
  void SetUp() override
  {
    EditMeshOperatorTest::SetUp();
    build();
  }
  void build()
  {
    edit({{-0.75f, -0.75f, 0}, {0.75f, -0.75f, 0}, {0.75f, 0.75f, 0}, {-0.75f, 0.75f, 0}},
         {{0, 1, 2, 3}});
    EM_flag_set_all(em(), EM_SELECT);
  }
  /* A fresh quad for the next case of a table. */
  void reset()
  {
    edit_mesh_free(obedit);
    build();
  }

  int cut(const std::vector<Point> &path, int mode = KNIFE_EXACT, int cuts = 1)
  {
    return run("MESH_OT_knife_cut", [&](PointerRNA *ptr) {
      RNA_enum_set(ptr, "type", mode);
      RNA_int_set(ptr, "num_cuts", cuts);
      for (const Point &p : path) {
        PointerRNA item;
        RNA_collection_add(ptr, "path", &item);
        RNA_float_set_array(&item, "loc", p.data());
      }
    });
  }

  /* The x of the vertices added on the row y, in order. */
  std::vector<float> new_xs(float y) const
  {
    std::vector<float> xs;
    for (int i = 4; i < em()->totvert; i++) {
      if (std::fabs(vert(i)->co[1] - y) < 1e-5f) {
        xs.push_back(vert(i)->co[0]);
      }
    }
    std::sort(xs.begin(), xs.end());
    return xs;
  }
  int quads() const
  {
    int n = 0;
    for (auto *efa = static_cast<EditMeshFace *>(em()->faces.first); efa; efa = efa->next) {
      n += efa->v4 ? 1 : 0;
    }
    return n;
  }
};

/* A vertical line at pixel x 62.5, world x -0.375: a quarter along the bottom and top edges. */
const std::vector<Point> QUARTER_LINE = {{62.5f, 0.0f}, {62.5f, 100.0f}};

TEST_F(KnifeCut, EachModeCutsTheCrossedEdges)
{
  struct Case {
    const char *what;
    int mode, cuts;
    std::vector<float> xs;
  };
  const Case cases[] = {
      {"exact: where the line crosses", KNIFE_EXACT, 1, {-0.375f}},
      {"midpoints", KNIFE_MIDPOINTS, 1, {0.0f}},
      {"multi-cut: quarters", KNIFE_MULTICUT, 3, {-0.375f, 0.0f, 0.375f}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    reset();
    ASSERT_EQ(cut(QUARTER_LINE, c.mode, c.cuts), OPERATOR_FINISHED);
    for (float y : {-0.75f, 0.75f}) {
      const std::vector<float> xs = new_xs(y);
      ASSERT_EQ(xs.size(), c.xs.size());
      for (size_t i = 0; i < xs.size(); i++) {
        EXPECT_NEAR(xs[i], c.xs[i], 1e-5f);
      }
    }
    EXPECT_EQ(em()->totvert, 4 + 2 * int(c.xs.size()));
    EXPECT_EQ(quads(), 1 + int(c.xs.size())) << "the quad is split across";
    for (auto *eed = static_cast<EditMeshEdge *>(em()->edges.first); eed; eed = eed->next) {
      EXPECT_EQ(eed->mark1, 0);
      EXPECT_EQ(eed->mark2, 0);
    }
  }
}

TEST_F(KnifeCut, APathThroughTwoCornersSplitsTheQuadBetweenThem)
{
  /* Exactly through the projections of corners 0 and 2: they are marked, no edge is cut. */
  ASSERT_EQ(cut({{25.0f, 12.5f}, {175.0f, 87.5f}}), OPERATOR_FINISHED);
  EXPECT_EQ(em()->totvert, 4);
  EXPECT_EQ(vert(0)->mark1, 1);
  EXPECT_EQ(vert(2)->mark1, 1);
  ASSERT_EQ(em()->totface, 2);
  EXPECT_EQ(quads(), 0);
  EXPECT_NE(EM_edge_lookup(em(), vert(0), vert(2)), nullptr) << "the diagonal through them";
}

TEST_F(KnifeCut, AnEdgeWithAnUnselectedEndIsNeverCut)
{
  select_verts({0, 1, 2});
  ASSERT_EQ(cut(QUARTER_LINE), OPERATOR_FINISHED);
  EXPECT_EQ(new_xs(-0.75f).size(), 1u) << "the bottom edge has both ends selected";
  EXPECT_TRUE(new_xs(0.75f).empty()) << "corner 3 of the top edge is not selected";
}

TEST_F(KnifeCut, OnlyTheFirst256PathPointsCount)
{
  /* Points off to the left of the quad, then a crossing at pixel x 100 from point `at` on. */
  for (int at : {254, 256}) {
    SCOPED_TRACE(at);
    reset();
    std::vector<Point> path(300, Point{5.0f, 50.0f});
    path[size_t(at) - 1] = {5.0f, 100.0f};
    for (size_t i = size_t(at); i < path.size(); i++) {
      path[i] = (i - size_t(at)) % 2 ? Point{100.0f, 0.0f} : Point{100.0f, 100.0f};
    }
    ASSERT_EQ(cut(path), OPERATOR_FINISHED);
    EXPECT_EQ(em()->totvert, at < 256 ? 6 : 4);
  }
}

TEST_F(KnifeCut, CancelsWithoutTwoSelectedVerticesTwoPointsOrAView)
{
  EXPECT_EQ(cut({{62.5f, 0.0f}}), OPERATOR_CANCELLED) << "one point";
  select_verts({1});
  EXPECT_EQ(cut(QUARTER_LINE), OPERATOR_CANCELLED) << "one vertex selected";
  EM_flag_set_all(em(), EM_SELECT);
  region.regiondata = nullptr;
  EXPECT_EQ(cut(QUARTER_LINE), OPERATOR_CANCELLED) << "no 3D view data";
  region.regiondata = &rv3d;
  EXPECT_EQ(em()->totvert, 4);
  EXPECT_TRUE(reports.list.first == nullptr) << "cancelled without a report";
}

TEST_F(KnifeCut, AnEdgeWithAnEndBehindTheEyeIsNotCut)
{
  /* w = z + 1: a vertex at z = -2 has no screen position; without the check its placeholder
   * position puts the edge across the line. */
  rv3d.persmat[2][3] = 1.0f;
  edit_mesh_free(obedit);
  edit({{-0.5f, 0.0f, 0.0f}, {0.5f, 0.0f, -2.0f}, {-0.5f, 0.5f, 0.0f}}, {{0, 1, 2, 0}});
  EM_flag_set_all(em(), EM_SELECT);
  ASSERT_EQ(cut({{100.0f, 0.0f}, {100.0f, 100.0f}}), OPERATOR_FINISHED);
  EXPECT_EQ(em()->totvert, 3);
  EXPECT_EQ(em()->totface, 1);
}

} // namespace
