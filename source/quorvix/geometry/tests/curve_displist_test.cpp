/*
 * Tests display lists, the flat vertex arrays that curves are drawn from: making outlines from
 * Nurbs, indexing surfaces, computing normals, filling closed outlines with triangles, and
 * gathering positions into one array and writing them back. Records are built by hand or from
 * small Nurbs, passed through one of these steps and then checked for type, counts and a few
 * coordinates. There is no fixture here, so each test frees the lists it made.
 */
#include "QKE_displist.h"

#include "QKE_curve.h"
#include "curve_fixture.h"

#include "MEM_guardedalloc.h"
#include "QVI_listbase.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace curve_test;

namespace {

/* A zeroed curve record: only the fields the outline and fill code read. */
struct CurveBlock {
  Curve cu;
  CurveBlock() { std::memset(&cu, 0, sizeof(cu)); }
};

// Builds a record with zeroed vertices, which leaves the caller to fill in the coordinates that
// matter. For DL_TRIANGLES points is the whole vertex count and parts the number of triangles; for
// other types there are parts rows of points vertices. So (DL_TRIANGLES, 5, 3) holds 3 vertices
// and (DL_SEGMENT, 2, 2) holds 4.
DisplayList *list_with_verts(int type, int parts, int points)
{
  DisplayList *dl = QKE_displist_new(type);
  dl->parts = parts;
  dl->points = points;
  const int n = type == DL_TRIANGLES ? points : parts * points;
  dl->verts = static_cast<float *>(MEM_alloc_block_zeroed(sizeof(float[3]) * size_t(n), "test verts"));
  return dl;
}

TEST(DisplistOutlines, BezierAtResolution12)
{
  // At 12 steps per segment the closed curve has 4 * 12 = 48 points and needs no repeated end. The
  // open one has 3 * 12 + 1 = 37, so its last point has index 36.
  struct Case {
    bool cyclic;
    int type, points;
  } cases[] = {{true, DL_POLYGON, 48}, {false, DL_SEGMENT, 37}};
  for (const Case &c : cases) {
    CurveBlock block;
    ListBase nurbs = {nullptr, nullptr}, out = {nullptr, nullptr};
    Nurb *nu = bezier_new({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, c.cyclic);
    // Material and character index have to survive the conversion, since filling later groups
    // outlines by character.
    nu->mat_nr = 2;
    nu->charidx = 5;
    QVI_list_push_back(&nurbs, nu);
    QKE_curve_nurbs_to_displist(&block.cu, &nurbs, &out);
    DisplayList *dl = static_cast<DisplayList *>(out.first);
    ASSERT_NE(dl, nullptr);
    EXPECT_EQ(dl->type, c.type);
    EXPECT_EQ(dl->points, c.points);
    EXPECT_EQ(dl->parts, 1);
    EXPECT_EQ(dl->material, 2);
    EXPECT_EQ(dl->charIndex, 5);
    if (!c.cyclic) {
      EXPECT_FLOAT_EQ(dl->verts[3 * 36 + 1], 1.0f); /* ends on the last key point */
    }
    QKE_displist_free_list(&out);
    QKE_nurb_list_free(&nurbs);
  }
}

TEST(DisplistOutlines, VectorSegmentsHiddenAndPolyNurbs)
{
  CurveBlock block;
  ListBase nurbs = {nullptr, nullptr}, out = {nullptr, nullptr};
  QVI_list_push_back(&nurbs, bezier_new({{0, 0, 0}, {1, 0, 0}, {2, 1, 0}}, false, HD_VECT));
  Nurb *hidden = bezier_new({{0, 0, 0}, {1, 0, 0}}, false);
  hidden->hide = 1;
  QVI_list_push_back(&nurbs, hidden);
  QVI_list_push_back(&nurbs, points_new(CU_POLY, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, CU_NURB_CYCLIC, 4));
  QVI_list_push_back(&nurbs, points_new(CU_NURBS, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, CU_NURB_ENDPOINT, 3));
  QKE_curve_nurbs_to_displist(&block.cu, &nurbs, &out);
  // Four Nurbs go in and three records come out, because the hidden one is skipped. The walk along
  // next below depends on that and on the order being kept.
  ASSERT_EQ(QVI_list_count(&out), 3);
  DisplayList *bez = static_cast<DisplayList *>(out.first);
  EXPECT_EQ(bez->points, 3); /* two vector segments of one point each, plus the end point */
  EXPECT_FLOAT_EQ(bez->verts[3], 1.0f);
  DisplayList *poly = bez->next;
  EXPECT_EQ(poly->type, DL_POLYGON);
  EXPECT_EQ(poly->points, 3);
  DisplayList *nurbs_dl = poly->next;
  EXPECT_EQ(nurbs_dl->type, DL_SEGMENT);
  EXPECT_EQ(nurbs_dl->points, 24);
  // With CU_NURB_ENDPOINT the curve reaches its last control point, so the last of the 24 samples
  // lies at x = 2.
  EXPECT_NEAR(nurbs_dl->verts[3 * 23], 2.0f, 1e-4f);
  QKE_displist_free_list(&out);
  QKE_nurb_list_free(&nurbs);
}

TEST(DisplistSurface, QuadCountsByWrapFlags)
{
  // The grid has 4 rows of 3 points. Open, it has 3 * 2 = 6 quads; DL_CYCLIC_V joins the last row
  // to the first for 4 * 2 = 8; DL_CYCLIC_U closes each row for 3 * 3 = 9; both together give 4 *
  // 3 = 12.
  struct Case {
    short flag;
    int quads;
  } cases[] = {{0, 6}, {DL_CYCLIC_V, 8}, {DL_CYCLIC_U, 9}, {DL_CYCLIC_U | DL_CYCLIC_V, 12}};
  for (const Case &c : cases) {
    DisplayList *dl = list_with_verts(DL_SURFACE, 4, 3);
    dl->flag = c.flag;
    QKE_displist_surface_indices(dl);
    EXPECT_EQ(dl->indexCount, c.quads) << "flag " << c.flag;
    // Four indices per quad, each of which has to name one of the 4 * 3 = 12 vertices. Wrapping
    // that went wrong would run past the end.
    for (int q = 0; q < 4 * dl->indexCount; q++) {
      EXPECT_GE(dl->index[q], 0);
      EXPECT_LT(dl->index[q], 12);
    }
    QKE_displist_free(dl);
  }
}

TEST(DisplistNormals, TrianglesAndSurfaces)
{
  ListBase list = {nullptr, nullptr};
  DisplayList *below = list_with_verts(DL_TRIANGLES, 1, 3);
  // Index 2 is the z of the first vertex. Below zero the normal points down, otherwise up, so a
  // flat fill at z = 0 counts as facing up.
  below->verts[2] = -0.5f;
  DisplayList *above = list_with_verts(DL_TRIANGLES, 1, 3);
  DisplayList *surf = list_with_verts(DL_SURFACE, 2, 2);
  const float grid[4][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
  std::memcpy(surf->verts, grid, sizeof(grid));
  QVI_list_push_back(&list, below);
  QVI_list_push_back(&list, above);
  QVI_list_push_back(&list, surf);
  QKE_displist_add_normals(nullptr, &list);
  EXPECT_EQ(below->normals[2], -1.0f);
  EXPECT_EQ(above->normals[2], 1.0f);
  for (int a = 0; a < 4; a++) {
    // The absolute value is taken because either facing is accepted; what counts is unit length
    // along z.
    EXPECT_NEAR(std::fabs(surf->normals[3 * a + 2]), 1.0f, 1e-6f);
  }
  int verts = 0, faces = 0;
  QKE_displist_count(&list, &verts, &faces);
  // The vertices are 3 + 3 + 4 = 10, and the faces are one triangle from each fill and one quad
  // from the 2 by 2 surface.
  EXPECT_EQ(verts, 10);
  EXPECT_EQ(faces, 3);
  EXPECT_EQ(QKE_displist_find_type(&list, DL_SURFACE), surf);
  EXPECT_EQ(QKE_displist_has_faces(&list), 1);
  QKE_displist_free_list(&list);
  EXPECT_EQ(list.first, nullptr);
}

// Makes a closed unit square starting at x. The tests place characters at different x, so the
// first vertex of a fill tells which one it came from.
DisplayList *square(float x, int charIndex)
{
  DisplayList *dl = list_with_verts(DL_POLYGON, 1, 4);
  const float pts[4][3] = {{x, 0, 0}, {x + 1, 0, 0}, {x + 1, 1, 0}, {x, 1, 0}};
  std::memcpy(dl->verts, pts, sizeof(pts));
  dl->charIndex = charIndex;
  return dl;
}

TEST(DisplistFill, OneTrianglesRecordPerCharacter)
{
  /* The second character sits at a huge index: only the indices present are visited. */
  const int second_chars[] = {1, 50000000};
  for (int second : second_chars) {
    ListBase list = {nullptr, nullptr};
    QVI_list_push_back(&list, square(0.0f, 0));
    QVI_list_push_back(&list, square(3.0f, second));
    filldisplist(&list, &list);
    // Source and target are the same list. The two polygons stay and the two fills are put in
    // front of them, which makes four records.
    ASSERT_EQ(QVI_list_count(&list), 4);
    DisplayList *first = static_cast<DisplayList *>(list.first);
    EXPECT_EQ(first->type, DL_TRIANGLES);
    EXPECT_EQ(first->parts, 2);
    EXPECT_EQ(first->points, 4);
    EXPECT_GE(first->verts[0], 3.0f); /* the second character's fill comes first */
    EXPECT_EQ(first->next->type, DL_TRIANGLES);
    EXPECT_LT(first->next->verts[0], 2.0f);
    QKE_displist_free_list(&list);
  }
  /* A character's outlines apart in the list still fill as one record. */
  ListBase list = {nullptr, nullptr};
  QVI_list_push_back(&list, square(0.0f, 0));
  QVI_list_push_back(&list, square(3.0f, 1));
  QVI_list_push_back(&list, square(6.0f, 0));
  filldisplist(&list, &list);
  ASSERT_EQ(QVI_list_count(&list), 5);
  DisplayList *second = static_cast<DisplayList *>(list.first);
  DisplayList *first = second->next;
  EXPECT_EQ(second->points, 4);
  EXPECT_EQ(first->type, DL_TRIANGLES);
  // The squares at x = 0 and x = 6 share character 0, so their 4 + 4 points and 2 + 2 triangles
  // end up in one record.
  EXPECT_EQ(first->points, 8);
  EXPECT_EQ(first->parts, 4);
  QKE_displist_free_list(&list);
}

TEST(DisplistFill, NothingWithoutPolygonsAndCapsOfSweptSurfaces)
{
  ListBase list = {nullptr, nullptr};
  // An empty list has to be accepted and left alone. An open segment has no inside either, so the
  // second call adds nothing to it.
  filldisplist(&list, &list);
  QVI_list_push_back(&list, list_with_verts(DL_SEGMENT, 1, 4));
  filldisplist(&list, &list);
  EXPECT_EQ(QVI_list_count(&list), 1);
  QKE_displist_free_list(&list);

  /* A closed square swept with a straight outline: rows wrap, points do not. */
  CurveBlock block;
  // Caps are asked for on the curve as well as marked on the surface record below.
  block.cu.flag = CU_FRONT | CU_BACK;
  DisplayList *surf = list_with_verts(DL_SURFACE, 4, 2);
  surf->flag = DL_CYCLIC_V | DL_FRONT_PART | DL_BACK_PART;
  const float sq[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  for (int r = 0; r < 4; r++) {
    for (int p = 0; p < 2; p++) {
      // Row r is a corner of the square and p picks the end of the sweep, z = -1 or z = 1. The
      // four vertices with the same p therefore outline one cap.
      float *co = surf->verts + 3 * (r * 2 + p);
      co[0] = sq[r][0];
      co[1] = sq[r][1];
      co[2] = p ? 1.0f : -1.0f;
    }
  }
  QVI_list_push_back(&list, surf);
  QKE_curve_fill_polys(&list, &block.cu);
  int triangles = 0;
  // Only triangle records are counted, so other records in the list do not affect the result. Each
  // square cap splits into 2 triangles.
  for (DisplayList *dl = static_cast<DisplayList *>(list.first); dl; dl = dl->next) {
    if (dl->type == DL_TRIANGLES) {
      triangles++;
      EXPECT_EQ(dl->parts, 2);
    }
  }
  EXPECT_EQ(triangles, 2);
  QKE_displist_free_list(&list);
}

TEST(DisplistPositions, GatherAndScatter)
{
  ListBase list = {nullptr, nullptr};
  DisplayList *tri = list_with_verts(DL_TRIANGLES, 5, 3);
  DisplayList *seg = list_with_verts(DL_SEGMENT, 2, 2);
  QVI_list_push_back(&list, tri);
  QVI_list_push_back(&list, seg);
  int count = 0;
  // Returns one array for the whole list in list order: 3 vertices from the triangles, where the 5
  // parts do not multiply, and 2 * 2 = 4 from the segment. The caller owns the array and frees it.
  float(*cos)[3] = QKE_displist_all_verts(&list, &count);
  ASSERT_EQ(count, 7);
  // Entry 6 is the segment's fourth vertex, as the triangles take entries 0 to 2. Writing back
  // relies on the list still having the same records in the same order.
  cos[6][1] = 4.0f;
  QKE_displist_apply_all_verts(&list, cos);
  EXPECT_EQ(seg->verts[3 * 3 + 1], 4.0f);
  MEM_free_block(cos);
  QKE_displist_free_list(&list);
}

}  // namespace
