#include "QME_qmesh_bevel.h"

#include "QKE_cdderivedmesh.h"
#include "QME_qmesh_convert.h"
#include "qmesh_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <set>
#include <vector>

namespace
{

using Point = std::array<int, 3>; /* coordinates in thousandths */

/* A box of 1 x 1 x h with outward faces. */
QMeshBuild make_box(float h)
{
  return qmesh_build(
      {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, h}, {1, 0, h}, {1, 1, h}, {0, 1, h}},
      {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}});
}

Point point_of(const float co[3])
{
  return {int(std::lround(co[0] * 1000.0f)), int(std::lround(co[1] * 1000.0f)),
          int(std::lround(co[2] * 1000.0f))};
}

std::multiset<Point> points_of(const QMesh *bm)
{
  std::multiset<Point> points;
  for (const QME_Vert *v = static_cast<const QME_Vert *>(bm->verts.first); v; v = v->next) {
    points.insert(point_of(v->co));
  }
  return points;
}

/* Coordinate a of the box for the bevel: 0 or size pulled in by w. */
int at(float value)
{
  return int(std::lround(value * 1000.0f));
}

/* A box bevelled along every edge: on each face, the face's corners pulled in by w. */
std::multiset<Point> inset_points(float h, float w)
{
  const float size[3] = {1, 1, h};
  std::multiset<Point> points;
  for (int axis = 0; axis < 3; axis++) {
    const int a = (axis + 1) % 3, b = (axis + 2) % 3;
    for (float side : {0.0f, size[axis]}) {
      for (float pa : {w, size[a] - w}) {
        for (float pb : {w, size[b] - w}) {
          Point p;
          p[size_t(axis)] = at(side);
          p[size_t(a)] = at(pa);
          p[size_t(b)] = at(pb);
          points.insert(p);
        }
      }
    }
  }
  return points;
}

/* The box's corners. */
std::multiset<Point> corner_points(float h)
{
  std::multiset<Point> points;
  for (float x : {0.0f, 1.0f}) {
    for (float y : {0.0f, 1.0f}) {
      for (float z : {0.0f, h}) {
        points.insert({at(x), at(y), at(z)});
      }
    }
  }
  return points;
}

/* A unit cube with its corners cut off: on each edge, the points w from either end. */
std::multiset<Point> truncated_points(float w)
{
  std::multiset<Point> points;
  for (int axis = 0; axis < 3; axis++) {
    for (float a : {0.0f, 1.0f}) {
      for (float b : {0.0f, 1.0f}) {
        for (float t : {w, 1.0f - w}) {
          Point p;
          p[size_t(axis)] = at(t);
          p[size_t((axis + 1) % 3)] = at(a);
          p[size_t((axis + 2) % 3)] = at(b);
          points.insert(p);
        }
      }
    }
  }
  return points;
}

std::multiset<Point> merged(std::multiset<Point> a, const std::multiset<Point> &b)
{
  a.insert(b.begin(), b.end());
  return a;
}

struct Counts {
  int verts, edges, faces;
};

/* What the modifier hands on: the triangles and quads with their distinct edges. */
Counts derived_counts(QMesh *bm)
{
  DerivedMesh *tmpl = CDDM_new(0, 0, 0);
  DerivedMesh *dm = QME_qmesh_to_derivedmesh(bm, tmpl);
  const Counts counts = {dm->numVerts, dm->numEdges, dm->numFaces};
  dm->release(dm);
  tmpl->release(tmpl);
  return counts;
}

/* A prism over a regular n-gon, its top face left out when open. */
QMeshBuild make_prism(int n, bool open_top)
{
  std::vector<std::array<float, 3>> cos;
  for (int z = 0; z < 2; z++) {
    for (int i = 0; i < n; i++) {
      const float a = 6.2831853f * float(i) / float(n);
      cos.push_back({std::cos(a), std::sin(a), float(z)});
    }
  }
  std::vector<std::vector<int>> faces(1);
  for (int i = n - 1; i >= 0; i--) {
    faces[0].push_back(i);
  }
  if (!open_top) {
    faces.emplace_back();
    for (int i = 0; i < n; i++) {
      faces.back().push_back(n + i);
    }
  }
  for (int i = 0; i < n; i++) {
    faces.push_back({i, (i + 1) % n, n + (i + 1) % n, n + i});
  }
  return qmesh_build(cos, faces);
}

} // namespace

/* Boxes bevelled as the modifier does it, checked against the solids worked out by hand. */
TEST(QMeshBevel, BevelledBoxes)
{
  struct Row {
    const char *name;
    float h, width;
    int res, options;
    float angle;
    float edge_weight; /* > 0: only the edge 0-1 carries a bevel weight */
    short edge_flag;   /* the flag of the edge 0-1 */
    Counts counts;
    std::multiset<Point> points;
  };
  /* The end faces of a chamfered edge are pentagons: a quad and a triangle each. */
  const std::multiset<Point> chamfer = {
      {0, 1000, 0},    {1000, 1000, 0}, {0, 0, 1000},   {1000, 0, 1000}, {1000, 1000, 1000},
      {0, 1000, 1000}, {0, 100, 0},     {1000, 100, 0}, {0, 0, 100},     {1000, 0, 100}};
  const std::multiset<Point> half_chamfer = {
      {0, 1000, 0},    {1000, 1000, 0}, {0, 0, 1000},  {1000, 0, 1000}, {1000, 1000, 1000},
      {0, 1000, 1000}, {0, 50, 0},      {1000, 50, 0}, {0, 0, 50},      {1000, 0, 50}};
  // clang-format off
  const Row rows[] = {
      {"every edge, one segment", 1, 0.1f, 1, 0, 0, 0, 0, {24, 48, 26}, inset_points(1, 0.1f)},
      {"resolution 0 keeps the corners", 1, 0.1f, 0, 0, 0, 0, 0, {32, 60, 30},
       merged(inset_points(1, 0.1f), corner_points(1))},
      {"thin box limited to half its height", 0.4f, 0.3f, 1, 0, 0, 0, 0, {24, 48, 26},
       inset_points(0.4f, 0.2f)},
      {"thin box, width far beyond the limit", 0.4f, 5.0f, 1, 0, 0, 0, 0, {24, 48, 26},
       inset_points(0.4f, 0.2f)},
      {"vertices only", 1, 0.25f, 1, QME_BEVEL_VERT, 0, 0, 0, {24, 48, 26},
       truncated_points(0.25f)},
      {"angle below the cube's corners", 1, 0.1f, 1, QME_BEVEL_ANGLE, 80, 0, 0, {24, 48, 26},
       inset_points(1, 0.1f)},
      {"angle above the cube's corners", 1, 0.1f, 1, QME_BEVEL_ANGLE, 100, 0, 0, {8, 12, 6},
       corner_points(1)},
      {"one weighted edge", 1, 0.1f, 1, QME_BEVEL_WEIGHT, 0, 1.0f, 0, {10, 17, 9}, chamfer},
      {"one selected edge", 1, 0.1f, 1, QME_BEVEL_SELECT, 0, 0, 1, {10, 17, 9}, chamfer},
      {"one edge of weight 0.5", 1, 0.1f, 1, QME_BEVEL_WEIGHT, 0, 0.5f, 0, {10, 17, 9},
       half_chamfer},
  };
  // clang-format on
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    QMeshBuild b = make_box(row.h);
    if (row.edge_weight > 0.0f) {
      qmesh_edge_between(b, b.verts[0], b.verts[1])->bweight = row.edge_weight;
    }
    qmesh_edge_between(b, b.verts[0], b.verts[1])->flag = row.edge_flag;
    QME_edit_end(b.bm);
    std::string printed = qmesh_stdout_of([&] {
      EXPECT_EQ(QME_bevel_run(b.bm, row.width, row.res, row.options, -1, row.angle, nullptr), b.bm);
    });
    EXPECT_EQ(printed, "");
    for (QME_Vert *v = static_cast<QME_Vert *>(b.bm->verts.first); v; v = v->next) {
      EXPECT_EQ(v->toolFlag, 0);
    }
    EXPECT_EQ(QME_mesh_check(b.bm, 1), 1);
    const Counts counts = derived_counts(b.bm);
    EXPECT_EQ(counts.verts, row.counts.verts);
    EXPECT_EQ(counts.edges, row.counts.edges);
    EXPECT_EQ(counts.faces, row.counts.faces);
    EXPECT_EQ(points_of(b.bm), row.points);
    QME_mesh_destroy(b.bm);
  }
}

/* Two segments bevel the strips and corners of the first pass again: every face of the one-
 * segment solid gives one face per corner (6 x 4 + 12 x 4 + 8 x 3 vertices), all inside the
 * cube, none at its corners. */
TEST(QMeshBevel, SecondSegmentBevelsTheFirstPassAgain)
{
  QMeshBuild b = make_box(1);
  QME_edit_end(b.bm);
  EXPECT_EQ(qmesh_stdout_of([&] { QME_bevel_run(b.bm, 0.2f, 2, 0, -1, 0, nullptr); }), "");
  const Counts counts = derived_counts(b.bm);
  EXPECT_EQ(counts.verts, 96);
  EXPECT_EQ(counts.faces, 98);
  EXPECT_EQ(counts.verts - counts.edges + counts.faces, 2);
  const std::multiset<Point> corners = corner_points(1);
  for (const Point &p : points_of(b.bm)) {
    EXPECT_EQ(corners.count(p), 0u);
    for (int c : p) {
      EXPECT_GE(c, 0);
      EXPECT_LE(c, 1000);
    }
  }
  QME_mesh_destroy(b.bm);
}

TEST(QMeshBevel, PassValues)
{
  struct Row {
    int res;
    std::vector<float> values;
  };
  const Row rows[] = {
      {0, {1.0f}},
      {1, {1.0f}},
      {2, {0.75f, 0.25f}},
      {3, {2.0f / 3.0f, 2.0f / 9.0f, 1.0f / 9.0f}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.res);
    for (size_t i = 0; i < row.values.size(); i++) {
      EXPECT_FLOAT_EQ(QME_bevel_pass_value(row.res, int(i)), row.values[i]);
    }
  }
}

/* With the header handed out the vertices stay where width 1 puts them, the tool flags stay,
 * and the records tell how far each vertex would move. */
TEST(QMeshBevel, HandedOutHeaderKeepsTheIntermediateState)
{
  QMeshBuild b = make_box(0.4f);
  QME_edit_end(b.bm);
  QME_TransDataHeader *td = nullptr;
  QME_bevel_run(b.bm, 0.3f, 1, 0, -1, 0, &td);
  ASSERT_NE(td, nullptr);
  int moving = 0;
  for (QME_Vert *v = static_cast<QME_Vert *>(b.bm->verts.first); v; v = v->next) {
    QME_TransData *vtd = QME_transdata_get(td, v);
    ASSERT_NE(vtd, nullptr);
    if (!vtd->loc) {
      continue;
    }
    moving++;
    ASSERT_NE(vtd->max, nullptr);
    EXPECT_NEAR(*vtd->max, 0.2f, 1e-5f);
    EXPECT_NEAR(vtd->factor, std::sqrt(2.0f), 1e-5f) << "one unit along both edges";
    float at_limit[3];
    for (int c = 0; c < 3; c++) {
      at_limit[c] = vtd->org[c] + vtd->vec[c] * vtd->factor * 0.2f;
    }
    Point p = point_of(at_limit);
    EXPECT_GT(inset_points(0.4f, 0.2f).count(p), 0u);
  }
  EXPECT_EQ(moving, 24);
  QME_transdata_free(td);
  QME_mesh_destroy(b.bm);
}

/* Setups in which no edge is to be bevelled: none carries the bevel flag after the pass. */
TEST(QMeshBevel, NoEdgeIsBevelled)
{
  struct Row {
    const char *name;
    bool folded;
    int res, options;
  };
  const Row rows[] = {
      {"vertices only", false, 0, QME_BEVEL_VERT},
      {"vertices only, one segment", false, 1, QME_BEVEL_VERT},
      {"two faces sharing two edges", true, 0, 0},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    /* Folded: 0-1-2-3 and 2-1-0-4 share the edges 0-1 and 1-2. */
    QMeshBuild b = row.folded
                       ? qmesh_build({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, -1, 0}},
                                     {{0, 1, 2, 3}, {2, 1, 0, 4}})
                       : make_box(1);
    QME_edit_end(b.bm);
    QME_TransDataHeader *td = nullptr;
    EXPECT_EQ(
        qmesh_stdout_of([&] { QME_bevel_run(b.bm, 0.25f, row.res, row.options, -1, 0, &td); }), "");
    for (QME_EdgeRec *e = static_cast<QME_EdgeRec *>(b.bm->edges.first); e; e = e->next) {
      EXPECT_EQ(e->toolFlag & QME_BEVEL_BEVEL, 0);
    }
    QME_transdata_free(td);
    QME_mesh_destroy(b.bm);
  }
}

/* A bent wire: its middle vertex is cut into two, each w along its edge, up to the far ends. */
TEST(QMeshBevel, WireVertex)
{
  struct Row {
    float width;
    std::multiset<Point> points;
  };
  const Row rows[] = {
      {0.25f, {{0, 0, 0}, {750, 0, 0}, {1000, 250, 0}, {1000, 1000, 0}}},
      {3.0f, {{0, 0, 0}, {0, 0, 0}, {1000, 1000, 0}, {1000, 1000, 0}}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.width);
    QMeshBuild b = qmesh_build({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, {});
    qmesh_edge_between(b, b.verts[0], b.verts[1]);
    qmesh_edge_between(b, b.verts[1], b.verts[2]);
    QME_edit_end(b.bm);
    EXPECT_EQ(qmesh_stdout_of([&] { QME_bevel_run(b.bm, row.width, 1, 0, -1, 0, nullptr); }), "");
    EXPECT_EQ(points_of(b.bm), row.points);
    EXPECT_EQ(b.bm->totedge, 3);
    QME_mesh_destroy(b.bm);
  }
}

TEST(QMeshBevel, TransDataAssign)
{
  QMeshBuild b = qmesh_build({{1, 2, 3}, {0, 0, 0}}, {});
  QME_TransDataHeader *td = QME_transdata_create();
  ASSERT_NE(td, nullptr);
  EXPECT_EQ(
      QME_transdata_assign(td, b.bm, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0, 0, nullptr),
      nullptr);
  EXPECT_EQ(QME_transdata_assign(td, nullptr, b.verts[0], nullptr, nullptr, nullptr, nullptr, 0, 0,
                                 0, nullptr),
            nullptr)
      << "no record to fill without a structure";
  const float vec[3] = {0, 3, 4};
  QME_TransData *vtd = QME_transdata_assign(td, b.bm, b.verts[0], nullptr, nullptr, vec, nullptr, 2,
                                            0.5f, -1, nullptr);
  ASSERT_NE(vtd, nullptr);
  EXPECT_EQ(QME_transdata_get(td, b.verts[0]), vtd);
  EXPECT_EQ(td->len, 1);
  EXPECT_FLOAT_EQ(vtd->org[2], 3.0f) << "a new record starts at the vertex";
  EXPECT_FLOAT_EQ(vtd->vec[1], 0.6f);
  EXPECT_FLOAT_EQ(vtd->vec[2], 0.8f);
  const float tiny[3] = {1e-20f, 0, 0};
  const float org[3] = {7, 7, 7};
  EXPECT_EQ(
      QME_transdata_assign(td, nullptr, b.verts[0], nullptr, org, tiny, nullptr, 1, 1, 1, nullptr),
      vtd);
  EXPECT_FLOAT_EQ(vtd->vec[0], 0.0f) << "a vector of no length becomes zero";
  EXPECT_FLOAT_EQ(vtd->org[0], 7.0f);
  EXPECT_EQ(td->len, 1);
  EXPECT_EQ(QME_transdata_get(td, b.verts[1]), nullptr);
  QME_transdata_free(td);
  QME_edit_end(b.bm);
  QME_mesh_destroy(b.bm);
}

/* Whatever the shape and setting, the result is a sound structure whose triangles and quads
 * keep the surface's Euler characteristic: 2 closed, 1 with one boundary. */
TEST(QMeshBevel, ShapesStaySound)
{
  struct Shape {
    const char *name;
    std::function<QMeshBuild()> make;
    int euler;
  };
  const Shape shapes[] = {
      {"tetrahedron",
       [] {
         return qmesh_build({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
                            {{0, 2, 1}, {0, 1, 3}, {1, 2, 3}, {0, 3, 2}});
       },
       2},
      {"pentagonal prism", [] { return make_prism(5, false); }, 2},
      {"open hexagonal prism", [] { return make_prism(6, true); }, 1},
      {"flat grid", [] { return qmesh_build_grid(3, 3); }, 1},
      /* Three faces on the edge 0-1. */
      {"fin",
       [] {
         return qmesh_build({{0, 0, 0},
                             {1, 0, 0},
                             {1, 1, 0},
                             {0, 1, 0},
                             {0, 0, 1},
                             {1, 0, 1},
                             {0, -1, 0},
                             {1, -1, 0}},
                            {{0, 1, 2, 3}, {1, 0, 4, 5}, {0, 1, 7, 6}});
       },
       1},
  };
  for (const Shape &shape : shapes) {
    for (int res : {0, 1, 2}) {
      for (int options : {0, int(QME_BEVEL_VERT), int(QME_BEVEL_ANGLE)}) {
        SCOPED_TRACE(::testing::Message()
                     << shape.name << " res " << res << " options " << options);
        QMeshBuild b = shape.make();
        QME_edit_end(b.bm);
        EXPECT_EQ(
            qmesh_stdout_of([&] { QME_bevel_run(b.bm, 0.2f, res, options, -1, 30, nullptr); }), "");
        EXPECT_EQ(qmesh_stdout_of([&] { QME_mesh_check(b.bm, 0); }), "");
        const Counts counts = derived_counts(b.bm);
        EXPECT_EQ(counts.verts - counts.edges + counts.faces, shape.euler);
        QME_mesh_destroy(b.bm);
      }
    }
  }
}
