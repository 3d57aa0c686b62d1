#include "QVI_scanfill.h"

#include "QVI_error.h"
#include "QVI_math_geom.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace
{

using Point = std::array<float, 3>;
using Loop = std::vector<Point>;

std::vector<std::string> g_messages;

void capture_message(const char *message)
{
  g_messages.emplace_back(message);
}

/* Every test starts with empty working lists and ends the fill, as a caller must. */
class ScanFill : public testing::Test
{
protected:
  void SetUp() override
  {
    g_messages.clear();
    QVI_set_error_callback(capture_message);
  }
  void TearDown() override
  {
    QVI_scanfill_end();
    QVI_set_error_callback(nullptr);
  }
};

/* Adds the loop's vertices and the edges between neighbours, closing it when asked. */
std::vector<EditMeshVert *> add_chain(const Loop &points, bool closed)
{
  std::vector<EditMeshVert *> verts;
  for (const Point &p : points) {
    verts.push_back(QVI_scanfill_add_vert(p.data()));
  }
  for (size_t i = 0; i + 1 < verts.size(); i++) {
    QVI_scanfill_add_edge(verts[i], verts[i + 1]);
  }
  if (closed && verts.size() > 2) {
    QVI_scanfill_add_edge(verts.back(), verts.front());
  }
  return verts;
}

std::vector<EditMeshFace *> faces()
{
  std::vector<EditMeshFace *> out;
  for (EditMeshFace *efa = static_cast<EditMeshFace *>(fillfacebase.first); efa != nullptr;
       efa = efa->next) {
    out.push_back(efa);
  }
  return out;
}

bool in_list(const ListBase &list, const void *link)
{
  for (const Link *l = static_cast<const Link *>(list.first); l != nullptr; l = l->next) {
    if (l == link) {
      return true;
    }
  }
  return false;
}

float face_area_sum()
{
  float sum = 0.0f;
  for (const EditMeshFace *efa : faces()) {
    sum += QVI_v3_tri_area(efa->v1->co, efa->v2->co, efa->v3->co);
  }
  return sum;
}

/* The two axes of the plane the loops lie in: drop the largest component of the Newell normal
 * of the first loop. */
void plane_axes(const Loop &loop, int *ax, int *ay)
{
  float n[3] = {0.0f, 0.0f, 0.0f};
  for (size_t i = 0; i < loop.size(); i++) {
    const Point &a = loop[i], &b = loop[(i + 1) % loop.size()];
    n[0] += (a[1] - b[1]) * (a[2] + b[2]);
    n[1] += (a[2] - b[2]) * (a[0] + b[0]);
    n[2] += (a[0] - b[0]) * (a[1] + b[1]);
  }
  const float x = std::fabs(n[0]), y = std::fabs(n[1]), z = std::fabs(n[2]);
  if (z >= x && z >= y) {
    *ax = 0, *ay = 1;
  } else if (y >= x) {
    *ax = 0, *ay = 2;
  } else {
    *ax = 1, *ay = 2;
  }
}

/* Even-odd rule over all loops: a point inside an inner loop is in a hole. */
bool inside_region(const std::vector<Loop> &loops, float px, float py, int ax, int ay)
{
  bool inside = false;
  for (const Loop &loop : loops) {
    for (size_t i = 0, j = loop.size() - 1; i < loop.size(); j = i++) {
      const float xi = loop[i][ax], yi = loop[i][ay], xj = loop[j][ax], yj = loop[j][ay];
      if ((yi > py) != (yj > py) && px < (xj - xi) * (py - yi) / (yj - yi) + xi) {
        inside = !inside;
      }
    }
  }
  return inside;
}

Loop regular_polygon(int n, float r, double phase = 0.0)
{
  Loop loop;
  for (int i = 0; i < n; i++) {
    const double t = 2.0 * M_PI * i / n + phase;
    loop.push_back({float(r * std::cos(t)), float(r * std::sin(t)), 0.0f});
  }
  return loop;
}

/* Appends the cubic segment p0..p3 cut into res points, its end left to the next segment; a
 * straight one is cut as evenly as a curved one, as a high curve resolution does. */
void add_bezier(Loop &loop, const Point &p0, const Point &p1, const Point &p2, const Point &p3,
                int res)
{
  for (int i = 0; i < res; i++) {
    const double t = double(i) / res, s = 1.0 - t;
    const double a = s * s * s, b = 3.0 * s * s * t, c = 3.0 * s * t * t, d = t * t * t;
    Point p;
    for (int k = 0; k < 3; k++) {
      p[size_t(k)] =
          float(a * p0[size_t(k)] + b * p1[size_t(k)] + c * p2[size_t(k)] + d * p3[size_t(k)]);
    }
    loop.push_back(p);
  }
}

void add_line(Loop &loop, const Point &p0, const Point &p3, int res)
{
  Point p1, p2;
  for (size_t k = 0; k < 3; k++) {
    p1[k] = p0[k] + (p3[k] - p0[k]) / 3.0f;
    p2[k] = p0[k] + (p3[k] - p0[k]) * 2.0f / 3.0f;
  }
  add_bezier(loop, p0, p1, p2, p3, res);
}

/* A "D" of a font: straight back and bars, a round bowl, in the plane (ax, ay). The straight
 * parts are cut into straight_res points (res unless given): cut as finely as the curves they
 * give rows of collinear points along the bars; single edges face the finely cut bowl, as text
 * does. Either makes the sweep's inner search long. */
Loop letter_d(float x0, float y0, float w, float h, int res, int ax = 0, int ay = 1,
              int straight_res = -1)
{
  auto at = [&](float x, float y) {
    Point p = {0.0f, 0.0f, 0.0f};
    p[size_t(ax)] = x;
    p[size_t(ay)] = y;
    return p;
  };
  const int straight = straight_res < 0 ? res : straight_res;
  Loop loop;
  add_line(loop, at(x0, y0), at(x0 + 0.5f * w, y0), straight);
  add_bezier(loop, at(x0 + 0.5f * w, y0), at(x0 + 1.05f * w, y0), at(x0 + w, y0 + 0.275f * h),
             at(x0 + w, y0 + 0.5f * h), res);
  add_bezier(loop, at(x0 + w, y0 + 0.5f * h), at(x0 + w, y0 + h - 0.275f * h),
             at(x0 + 1.05f * w, y0 + h), at(x0 + 0.5f * w, y0 + h), res);
  add_line(loop, at(x0 + 0.5f * w, y0 + h), at(x0, y0 + h), straight);
  add_line(loop, at(x0, y0 + h), at(x0, y0), straight);
  return loop;
}

Loop moved(Loop loop, float dx, float dy)
{
  for (Point &p : loop) {
    p[0] += dx;
    p[1] += dy;
  }
  return loop;
}

/* Rings with their holes in a row, every third one raised and close enough to its left
 * neighbour for their bounds to overlap (the rings themselves stay apart); and a grid of
 * squares apart. Many groups, some merged. */
std::vector<Loop> ring_row(int rings)
{
  std::vector<Loop> loops;
  float x = 0.0f;
  for (int i = 0; i < rings; i++) {
    x += i % 3 == 2 ? 1.9f : 2.1f;
    const float y = i % 3 == 2 ? 1.5f : 0.0f;
    loops.push_back(moved(regular_polygon(24, 1.0f), x, y));
    loops.push_back(moved(regular_polygon(12, 0.5f, 0.2), x, y + 0.1f));
  }
  return loops;
}

std::vector<Loop> square_grid(int side)
{
  const Loop unit_square = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  std::vector<Loop> loops;
  for (int i = 0; i < side * side; i++) {
    loops.push_back(moved(unit_square, float(2 * (i % side)), float(2 * (i / side))));
  }
  return loops;
}

/* A comb of teeth standing on a bar: the tips and the gaps between them are two long rows. */
Loop comb(int teeth)
{
  Loop loop = {{0, 0, 0}, {float(2 * teeth - 1), 0, 0}};
  for (int t = teeth - 1; t >= 0; t--) {
    loop.push_back({float(2 * t + 1), 3, 0});
    loop.push_back({float(2 * t), 3, 0});
    if (t > 0) {
      loop.push_back({float(2 * t), 1, 0});
      loop.push_back({float(2 * t - 1), 1, 0});
    }
  }
  return loop;
}

/* A star of n points with radii from a fixed sequence, rounded to whole units: many rows, some
 * points repeated. */
Loop lattice_star(int n, uint32_t seed = 12345u, double scale = 1.0)
{
  Loop loop;
  uint32_t state = seed;
  for (int i = 0; i < n; i++) {
    state = state * 1664525u + 1013904223u;
    const double r = scale * (20.0 + double(state >> 27));
    const double t = 2.0 * M_PI * i / n;
    loop.push_back({float(std::lround(r * std::cos(t))), float(std::lround(r * std::sin(t))), 0});
  }
  return loop;
}

/* Lattice stars side by side, some holding a smaller one as a hole. */
std::vector<Loop> star_field(int stars)
{
  std::vector<Loop> loops;
  for (int i = 0; i < stars; i++) {
    loops.push_back(moved(lattice_star(40 + 7 * i, 1000u + uint32_t(i)), float(110 * i), 0.0f));
    if (i % 2 == 0) {
      loops.push_back(moved(lattice_star(15 + i, 2000u + uint32_t(i), 0.3), float(110 * i), 0.0f));
    }
  }
  return loops;
}

/* The faces in list order as indices of their vertices in the order they were added, then the
 * order the vertex list is left in (callers number the vertices by it), hashed (FNV-1a). */
uint64_t fill_digest(const std::vector<EditMeshVert *> &verts)
{
  uint64_t hash = 14695981039346656037ull;
  auto mix = [&](uint32_t value) {
    for (int byte = 0; byte < 4; byte++) {
      hash = (hash ^ ((value >> (8 * byte)) & 0xffu)) * 1099511628211ull;
    }
  };
  auto index = [&](const EditMeshVert *v) {
    return uint32_t(std::find(verts.begin(), verts.end(), v) - verts.begin());
  };
  const std::vector<EditMeshFace *> list = faces();
  mix(uint32_t(list.size()));
  for (const EditMeshFace *efa : list) {
    for (const EditMeshVert *v : {efa->v1, efa->v2, efa->v3}) {
      mix(index(v));
    }
  }
  for (const EditMeshVert *v = static_cast<const EditMeshVert *>(fillvertbase.first); v != nullptr;
       v = v->next) {
    mix(index(v));
  }
  return hash;
}

} // namespace

TEST_F(ScanFill, FillsOutlines)
{
  struct Row {
    const char *name;
    std::vector<Loop> loops;
    int faces;  /* -1: do not check the count */
    float area; /* of the region, worked by hand */
  };
  const Loop unit_square = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  const Row rows[] = {
      {"triangle", {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}}, 1, 0.5f},
      {"quad", {unit_square}, 2, 1.0f},
      {"quad in the yz plane", {{{5, 0, 0}, {5, 1, 0}, {5, 1, 1}, {5, 0, 1}}}, 2, 1.0f},
      {"quad in the xz plane", {{{0, 3, 0}, {2, 3, 0}, {2, 3, 1}, {0, 3, 1}}}, 2, 2.0f},
      {"tilted quad", {{{0, 0, 0}, {1, 0, 1}, {1, 1, 1}, {0, 1, 0}}}, 2, std::sqrt(2.0f)},
      /* An annulus of 8 vertices and one hole: V + 2H - 2 triangles. */
      {"square with an inner square",
       {{{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}}, {{1, 1, 0}, {3, 1, 0}, {3, 3, 0}, {1, 3, 0}}},
       8,
       12.0f},
      {"inner square listed first",
       {{{1, 1, 0}, {3, 1, 0}, {3, 3, 0}, {1, 3, 0}}, {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}}},
       8,
       12.0f},
      {"two squares apart", {unit_square, {{3, 0, 0}, {4, 0, 0}, {4, 1, 0}, {3, 1, 0}}}, 4, 2.0f},
      {"squares touching at a corner",
       {unit_square, {{1, 1, 0}, {2, 1, 0}, {2, 2, 0}, {1, 2, 0}}},
       4,
       2.0f},
      /* Concave outlines: a simple polygon of n vertices gives n - 2 triangles. */
      {"L shape", {{{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}, {1, 2, 0}, {0, 2, 0}}}, 4, 3.0f},
      {"notch from above",
       {{{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {2, 1, 0}, {0, 4, 0}}},
       3,
       /* 16 minus the notch triangle (4,4), (2,1), (0,4) */ 10.0f},
      {"comb",
       {{{0, 0, 0},
         {5, 0, 0},
         {5, 3, 0},
         {4, 3, 0},
         {4, 1, 0},
         {3, 1, 0},
         {3, 3, 0},
         {2, 3, 0},
         {2, 1, 0},
         {1, 1, 0},
         {1, 3, 0},
         {0, 3, 0}}},
       10,
       /* 5 x 1 base plus three 1 x 2 teeth */ 11.0f},
      {"30-gon with a turned 30-gon hole",
       {regular_polygon(30, 5.0f), regular_polygon(30, 2.0f, 0.1)},
       60,
       float(15.0 * (25.0 - 4.0) * std::sin(2.0 * M_PI / 30.0))},
      /* 1000 vertices need several 16 KB record blocks. */
      {"regular 1000-gon",
       {regular_polygon(1000, 10.0f)},
       998,
       float(500.0 * 100.0 * std::sin(2.0 * M_PI / 1000.0))},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    for (const Loop &loop : row.loops) {
      add_chain(loop, true);
    }
    ASSERT_EQ(QVI_scanfill_triangulate(0), 1);
    if (row.faces >= 0) {
      EXPECT_EQ(int(faces().size()), row.faces);
    }
    EXPECT_NEAR(face_area_sum(), row.area, row.area * 1e-4f);
    int ax, ay;
    plane_axes(row.loops[0], &ax, &ay);
    for (const EditMeshFace *efa : faces()) {
      const float cx = (efa->v1->co[ax] + efa->v2->co[ax] + efa->v3->co[ax]) / 3.0f;
      const float cy = (efa->v1->co[ay] + efa->v2->co[ay] + efa->v3->co[ay]) / 3.0f;
      EXPECT_TRUE(inside_region(row.loops, cx, cy, ax, ay)) << "centroid " << cx << ", " << cy;
    }
    EXPECT_TRUE(g_messages.empty());
    QVI_scanfill_end();
  }
}

TEST_F(ScanFill, FacesCarryMaterialAndFlag)
{
  const std::vector<EditMeshVert *> verts =
      add_chain({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, true);
  ASSERT_EQ(QVI_scanfill_triangulate(7), 1);
  ASSERT_EQ(faces().size(), 2u);
  for (const EditMeshFace *efa : faces()) {
    EXPECT_EQ(efa->mat_nr, 7);
    EXPECT_EQ(efa->flag, 2);
    EXPECT_EQ(efa->v4, nullptr);
    for (const EditMeshVert *v : {efa->v1, efa->v2, efa->v3}) {
      EXPECT_NE(std::find(verts.begin(), verts.end(), v), verts.end());
    }
    EXPECT_NE(efa->v1, efa->v2);
    EXPECT_NE(efa->v2, efa->v3);
    EXPECT_NE(efa->v1, efa->v3);
  }
}

TEST_F(ScanFill, RefusesWhatCannotBeFilled)
{
  struct Row {
    const char *name;
    std::vector<Loop> closed, open;
  };
  const Row rows[] = {
      {"nothing", {}, {}},
      {"collinear outline", {{{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {3, 3, 3}}}, {}},
      {"coincident vertices", {{{1, 1, 1}, {1, 1, 1}, {1, 1, 1}}}, {}},
      {"an open chain only", {}, {{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 2, 0}}}},
      {"a non-finite coordinate", {{{0, 0, 0}, {1, 0, 0}, {1, NAN, 0}, {0, 1, 0}}}, {}},
      {"an infinite coordinate", {{{0, 0, 0}, {INFINITY, 0, 0}, {1, 1, 0}}}, {}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    for (const Loop &loop : row.closed) {
      add_chain(loop, true);
    }
    for (const Loop &loop : row.open) {
      add_chain(loop, false);
    }
    EXPECT_EQ(QVI_scanfill_triangulate(0), 0);
    EXPECT_EQ(fillfacebase.first, nullptr);
    QVI_scanfill_end();
  }
}

TEST_F(ScanFill, VerticesWithoutEdgesAreNotFilled)
{
  const float a[3] = {0, 0, 0}, b[3] = {1, 0, 0}, c[3] = {0, 1, 0};
  QVI_scanfill_add_vert(a);
  QVI_scanfill_add_vert(b);
  QVI_scanfill_add_vert(c);
  EXPECT_EQ(QVI_scanfill_triangulate(0), 0);
  EXPECT_EQ(fillfacebase.first, nullptr);
}

TEST_F(ScanFill, RejectsNullArguments)
{
  EXPECT_EQ(QVI_scanfill_add_vert(nullptr), nullptr);
  const float a[3] = {0, 0, 0};
  EditMeshVert *v = QVI_scanfill_add_vert(a);
  EXPECT_EQ(QVI_scanfill_add_edge(v, nullptr), nullptr);
  EXPECT_EQ(QVI_scanfill_add_edge(nullptr, v), nullptr);
  EXPECT_EQ(filledgebase.first, nullptr);
}

/* A wheel: a closed rim with every rim vertex joined to a centre, which carries one edge per
 * spoke. */
TEST_F(ScanFill, LimitsEdgesPerVertex)
{
  struct Row {
    const char *name;
    int spokes;
    int result;
    bool reported;
  };
  const Row rows[] = {
      {"251 edges are accepted", 251, 1, false},
      {"252 edges are refused", 252, 0, true},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    g_messages.clear();
    const std::vector<EditMeshVert *> rim = add_chain(regular_polygon(row.spokes, 5.0f), true);
    const float origin[3] = {0, 0, 0};
    EditMeshVert *centre = QVI_scanfill_add_vert(origin);
    for (EditMeshVert *v : rim) {
      QVI_scanfill_add_edge(centre, v);
    }
    EXPECT_EQ(QVI_scanfill_triangulate(0), row.result);
    if (row.reported) {
      ASSERT_EQ(g_messages.size(), 1u);
      EXPECT_EQ(g_messages[0], "No vertices with 250 edges allowed!");
      EXPECT_EQ(fillfacebase.first, nullptr);
    } else {
      /* One triangle per pair of neighbouring spokes, covering the rim polygon. */
      EXPECT_TRUE(g_messages.empty());
      EXPECT_EQ(int(faces().size()), row.spokes);
      EXPECT_NEAR(face_area_sum(), 12.5 * row.spokes * std::sin(2.0 * M_PI / row.spokes), 1e-3);
    }
    QVI_scanfill_end();
  }
}

TEST_F(ScanFill, ClosesOpenChains)
{
  struct Row {
    const char *name;
    Loop chain; /* added open */
    int faces;
    float area;
    int dropped;   /* index of the vertex that no face may use */
    bool unlinked; /* and that must have left fillvertbase */
  };
  const Row rows[] = {
      /* The last vertex lies 0.00001 from the first in 3-D: the chain closes onto it. */
      {"end on a coinciding vertex",
       {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0.00001f, 0, 0.00001f}},
       2,
       1.0f,
       0,
       false},
      /* The end (1, 0) lies on the first edge: that edge is split there and the piece from
       * (0, 0) hangs loose and is cut off. */
      {"end on an edge",
       {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}, {1, 0, 0}},
       2,
       /* trapezoid (1, 0), (2, 0), (2, 2), (0, 2) */ 3.0f,
       0,
       true},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    const std::vector<EditMeshVert *> verts = add_chain(row.chain, false);
    ASSERT_EQ(QVI_scanfill_triangulate(0), 1);
    EXPECT_EQ(int(faces().size()), row.faces);
    EXPECT_NEAR(face_area_sum(), row.area, 1e-4f);
    const EditMeshVert *dropped = verts[size_t(row.dropped)];
    for (const EditMeshFace *efa : faces()) {
      EXPECT_TRUE(efa->v1 != dropped && efa->v2 != dropped && efa->v3 != dropped);
    }
    EXPECT_EQ(in_list(fillvertbase, dropped), !row.unlinked);
    QVI_scanfill_end();
  }
}

TEST_F(ScanFill, CutsOffDanglingEdges)
{
  const std::vector<EditMeshVert *> verts =
      add_chain({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, true);
  /* A two-edge spur from a corner, ending in the open. */
  const float mid[3] = {2, 2, 0}, tip[3] = {3, 2, 0};
  EditMeshVert *spur_mid = QVI_scanfill_add_vert(mid);
  EditMeshVert *spur_tip = QVI_scanfill_add_vert(tip);
  QVI_scanfill_add_edge(verts[2], spur_mid);
  QVI_scanfill_add_edge(spur_mid, spur_tip);
  ASSERT_EQ(QVI_scanfill_triangulate(0), 1);
  EXPECT_EQ(faces().size(), 2u);
  EXPECT_NEAR(face_area_sum(), 1.0f, 1e-6f);
  EXPECT_FALSE(in_list(fillvertbase, spur_mid));
  EXPECT_FALSE(in_list(fillvertbase, spur_tip));
}

/* A second vertex at the very place of a corner, joined to it by a zero-length edge, folds
 * into that corner. */
TEST_F(ScanFill, CollapsesZeroLengthEdges)
{
  const std::vector<EditMeshVert *> verts =
      add_chain({{0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, true);
  ASSERT_EQ(QVI_scanfill_triangulate(0), 1);
  EXPECT_EQ(faces().size(), 2u);
  EXPECT_NEAR(face_area_sum(), 1.0f, 1e-6f);
  for (const EditMeshFace *efa : faces()) {
    EXPECT_TRUE(efa->v1 != verts[2] && efa->v2 != verts[2] && efa->v3 != verts[2]);
  }
}

TEST_F(ScanFill, EndEmptiesTheListsAndAllowsANewFill)
{
  add_chain({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, true);
  ASSERT_EQ(QVI_scanfill_triangulate(0), 1);
  QVI_scanfill_end();
  EXPECT_EQ(fillvertbase.first, nullptr);
  EXPECT_EQ(filledgebase.first, nullptr);
  EXPECT_EQ(fillfacebase.first, nullptr);
  QVI_scanfill_end();

  add_chain({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, true);
  ASSERT_EQ(QVI_scanfill_triangulate(0), 1);
  EXPECT_EQ(faces().size(), 2u);
}

TEST_F(ScanFill, NewVerticesAreZeroedApartFromThePosition)
{
  const float co[3] = {1.5f, -2.0f, 3.25f};
  EditMeshVert *v = QVI_scanfill_add_vert(co);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->co[0], 1.5f);
  EXPECT_EQ(v->co[1], -2.0f);
  EXPECT_EQ(v->co[2], 3.25f);
  EXPECT_EQ(v->poly_nr, 0);
  EXPECT_EQ(v->fill_flag, 0);
  EXPECT_EQ(v->edge_count, 0);
  EXPECT_EQ(fillvertbase.last, v);
}

/* Callers keep the triangles (display lists, filled meshes, their face order) and number the
 * vertices by the list they are left in: for these outlines both are as the fill has always
 * made them. */
TEST_F(ScanFill, KeepsItsTriangles)
{
  struct Row {
    const char *name;
    std::vector<Loop> loops;
    uint64_t digest;
  };
  const Loop unit_square = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  const Row rows[] = {
      {"quad", {unit_square}, 0x5e45e23d1f6f8655ull},
      {"L shape",
       {{{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}, {1, 2, 0}, {0, 2, 0}}},
       0x19786b64baecd0c4ull},
      {"square with an inner square",
       {{{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}}, {{1, 1, 0}, {3, 1, 0}, {3, 3, 0}, {1, 3, 0}}},
       0x2b779ab07428fe6dull},
      {"squares touching at a corner",
       {unit_square, {{1, 1, 0}, {2, 1, 0}, {2, 2, 0}, {1, 2, 0}}},
       0x102a4e26bd0e1471ull},
      {"30-gon with a turned 30-gon hole",
       {regular_polygon(30, 5.0f), regular_polygon(30, 2.0f, 0.1)},
       0xdd207a375a9106full},
      {"regular 1000-gon", {regular_polygon(1000, 10.0f)}, 0x929330750702892cull},
      {"comb of 60 teeth", {comb(60)}, 0xc1746ff4fe2c9437ull},
      {"lattice star of 400 points", {lattice_star(400)}, 0x14215f497629bcccull},
      {"D with its hole, 150 points a segment",
       {letter_d(0.0f, 0.0f, 0.6f, 1.0f, 150), letter_d(0.12f, 0.15f, 0.36f, 0.7f, 150)},
       0x59d15188ad6585e8ull},
      {"D with single-edge straight parts, 200 points a curve",
       {letter_d(0.0f, 0.0f, 0.6f, 1.0f, 200, 0, 1, 1),
        letter_d(0.12f, 0.15f, 0.36f, 0.7f, 200, 0, 1, 1)},
       0x8a08d05c8f164558ull},
      {"row of 12 rings with holes", ring_row(12), 0x460b351a0fe0496ull},
      {"field of 6 lattice stars, 3 with holes", star_field(6), 0xc684c4f87c3213eaull},
      /* Many repeated points: the zero-length edges collapse in list order. */
      {"small lattice star of 120 points with a hole of 40",
       {lattice_star(120, 77u, 0.25), lattice_star(40, 78u, 0.08)},
       0x686673aeadf0eb91ull},
      {"grid of 100 squares", square_grid(10), 0x78fd61b3feb5a0cdull},
      {"two Ds in the xz plane",
       {letter_d(0.0f, 0.0f, 0.6f, 1.0f, 40, 0, 2), letter_d(0.7f, 0.0f, 0.6f, 1.0f, 40, 0, 2)},
       0xba53f71b4099a796ull},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    std::vector<EditMeshVert *> verts;
    for (const Loop &loop : row.loops) {
      const std::vector<EditMeshVert *> added = add_chain(loop, true);
      verts.insert(verts.end(), added.begin(), added.end());
    }
    ASSERT_EQ(QVI_scanfill_triangulate(0), 1);
    const uint64_t digest = fill_digest(verts);
    EXPECT_EQ(digest, row.digest) << std::hex << "0x" << digest << "ull";
    QVI_scanfill_end();
  }
}

/* The same with the edges given out of order along the outlines, as a mesh's may be: the
 * groups are numbered, and loose chains cut off, past the few passes an ordered outline needs. */
TEST_F(ScanFill, KeepsItsTrianglesWithEdgesOutOfOrder)
{
  struct Row {
    const char *name;
    std::vector<Loop> closed, open;
    uint64_t digest;
  };
  /* Two open chains of 200 points: one from the polygon's first corner, (10, 0), on which it
   * closes and so hangs from the polygon; one free, of which one end stays listed. */
  Loop spur, free_chain;
  for (int i = 0; i < 200; i++) {
    spur.push_back({10.0f + 0.05f * float(i), 0.3f * std::sin(0.1f * float(i)), 0.0f});
    free_chain.push_back({-30.0f + 0.05f * float(i), 0.3f * std::cos(0.1f * float(i)), 0.0f});
  }
  const Row rows[] = {
      {"regular 300-gon", {regular_polygon(300, 10.0f)}, {}, 0x182780c4cadb7406ull},
      {"D with its hole, 60 points a segment",
       {letter_d(0.0f, 0.0f, 0.6f, 1.0f, 60), letter_d(0.12f, 0.15f, 0.36f, 0.7f, 60)},
       {},
       0xddaddfd38b6dc076ull},
      {"row of 6 rings with holes", ring_row(6), {}, 0x7e6e91d6800ab435ull},
      {"60-gon with open chains",
       {regular_polygon(60, 10.0f)},
       {spur, free_chain},
       0x92e08498418c4644ull},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    std::vector<EditMeshVert *> verts;
    std::vector<std::array<EditMeshVert *, 2>> edges;
    for (const bool closed : {true, false}) {
      for (const Loop &loop : closed ? row.closed : row.open) {
        const size_t first = verts.size();
        for (const Point &p : loop) {
          verts.push_back(QVI_scanfill_add_vert(p.data()));
        }
        for (size_t i = first; i + 1 < verts.size(); i++) {
          edges.push_back({verts[i], verts[i + 1]});
        }
        if (closed) {
          edges.push_back({verts.back(), verts[first]});
        }
      }
    }
    uint32_t state = 99u;
    for (size_t i = edges.size(); i > 1; i--) {
      state = state * 1664525u + 1013904223u;
      std::swap(edges[i - 1], edges[state % i]);
    }
    for (const auto &edge : edges) {
      QVI_scanfill_add_edge(edge[0], edge[1]);
    }
    ASSERT_EQ(QVI_scanfill_triangulate(0), 1);
    const uint64_t digest = fill_digest(verts);
    EXPECT_EQ(digest, row.digest) << std::hex << "0x" << digest << "ull";
    QVI_scanfill_end();
  }
}
