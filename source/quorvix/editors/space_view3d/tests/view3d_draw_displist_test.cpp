/* Display-list drawing under a real GL context. */
#include "view3d_other_kinds_fixture.h"

#include "MEM_guardedalloc.h"
#include "QKE_displist.h"
#include "QVI_listbase.h"

#include <cstring>

namespace
{

/* A grid of rows x cols points in the xy plane around the origin. */
DisplayList *grid_list(int type, int rows, int cols, short flag)
{
  // Callers may pass zero rows: the loops then write nothing and the list still goes back with
  // parts at 0, which the wire test relies on.
  DisplayList *dl = QKE_displist_new(type);
  dl->parts = rows;
  dl->points = cols;
  dl->flag = flag;
  // The array starts zeroed and the loops write x and y alone, so z stays 0 for the whole grid.
  dl->verts = MEM_calloc_array<float>(3 * size_t(rows * cols), "test display list verts");
  for (int r = 0; r < rows; r++) {
    for (int c = 0; c < cols; c++) {
      float *v = dl->verts + 3 * (r * cols + c);
      // A 2 x 3 grid has x at -1, 0 and 1 and y at -1 and 0, stored row by row, so the point in
      // row 1, column 2 is vertex 5 at (1, 0, 0).
      v[0] = -1.0f + float(c);
      v[1] = -1.0f + float(r);
    }
  }
  return dl;
}

/* Two triangles over the unit square, as an indexed list with one normal. */
DisplayList *triangles_list()
{
  // The 1 x 4 grid is used for its allocation of 12 floats, exactly the size of square, which then
  // overwrites its coordinates.
  DisplayList *dl = grid_list(DL_TRIANGLES, 1, 4, 0);
  const float square[4][3] = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
  std::memcpy(dl->verts, square, sizeof(square));
  // Parts now counts triangles instead of rows, while points stays at 4 vertices. It has to agree
  // with the index array, 3 entries for each of the 2 triangles.
  dl->parts = 2;
  dl->index = MEM_calloc_array<int>(6, "test display list index");
  const int idx[6] = {0, 1, 2, 0, 2, 3};
  std::memcpy(dl->index, idx, sizeof(idx));
  dl->normals = MEM_calloc_array<float>(3, "test display list normal");
  dl->normals[2] = 1.0f;
  return dl;
}

using DisplistDrawTest = OtherKindsDrawTest;

TEST_F(DisplistDrawTest, CurveWithoutFacesIsWireInEveryDrawType)
{
  Base *base = add(OB_CURVE);
  QVI_list_push_back(&curve_of(base)->disp, grid_list(DL_SEGMENT, 1, 3, 0));
  for (int dt : {OB_WIRE, OB_SOLID, OB_SHADED}) {
    // Starting at -1, a value no case expects, makes the check fail if draw leaves the result
    // unwritten.
    int r = -1;
    const Sent s = draw(base, dt, &r);
    EXPECT_EQ(r, 0) << dt;
    // Three points in an open line give two segments; a closed line would give three.
    EXPECT_EQ(s.segments.size(), 2u) << dt;
    EXPECT_TRUE(s.polygons.empty()) << dt;
  }
}

// The triangles give two polygons in every case. The four-point closed polygon gives four black
// segments in edit mode, and none once ext1 or ext2 is nonzero or edit mode is off.
TEST_F(DisplistDrawTest, EditCurveGetsBlackWireOnlyWithoutBevelOrExtrusion)
{
  Base *base = add(OB_CURVE);
  Curve *cu = curve_of(base);
  QVI_list_push_back(&cu->disp, triangles_list());
  QVI_list_push_back(&cu->disp, grid_list(DL_POLYGON, 1, 4, 0));
  ListBase editnurb{};
  struct Case {
    bool editing;
    float ext1, ext2;
    size_t black_segments;
  };
  const Case cases[] = {
      {false, 0, 0, 0}, {true, 0, 0, 4}, {true, 0.1f, 0, 0}, {true, 0, 0.2f, 0}};
  for (const Case &c : cases) {
    cu->editnurb = c.editing ? &editnurb : nullptr;
    cu->ext1 = c.ext1;
    cu->ext2 = c.ext2;
    // White is set before each draw so that black segments can come only from a colour the draw
    // sets itself.
    glColor3ub(255, 255, 255);
    const Sent s = draw(base, OB_SOLID);
    EXPECT_EQ(s.polygons.size(), 2u);
    size_t black = 0;
    for (const auto &col : s.segments) {
      black += col == std::array<int, 3>{0, 0, 0};
    }
    // The total and the black count must both match, so an extra segment in another colour fails
    // too.
    EXPECT_EQ(s.segments.size(), c.black_segments) << c.editing << " " << c.ext1 << c.ext2;
    EXPECT_EQ(black, c.black_segments);
  }
  // editnurb points at a local list, so it has to be cleared before that list goes out of scope.
  cu->editnurb = nullptr;
}

TEST_F(DisplistDrawTest, SurfaceWireClosesRowsAndColumnsByCyclicFlags)
{
  struct Case {
    short flag;
    size_t segments; /* 2 rows x 3 columns */
  };
  // Open, the 2 rows have 2 segments each and the 3 columns 1 each, 7 in all. DL_CYCLIC_U adds one
  // per row, making 9, DL_CYCLIC_V one per column, making 10, and both make 12. With two rows, the
  // closing segment of a column runs back over its single segment and still counts.
  const Case cases[] = {{0, 2 * 2 + 3 * 1},
                        {DL_CYCLIC_U, 2 * 3 + 3 * 1},
                        {DL_CYCLIC_V, 2 * 2 + 3 * 2},
                        {DL_CYCLIC_U | DL_CYCLIC_V, 2 * 3 + 3 * 2}};
  for (const Case &c : cases) {
    ListBase list{};
    QVI_list_push_back(&list, grid_list(DL_SURFACE, 2, 3, c.flag));
    const Sent s = sent_by([&] { EXPECT_EQ(view3d_displist_wire_draw(&list), 0); });
    EXPECT_EQ(s.segments.size(), c.segments) << c.flag;
    QKE_displist_free_list(&list);
  }
}

TEST_F(DisplistDrawTest, WireSkipsUnknownTypesEmptyListsAndIndexListsOnRequest)
{
  // A null list returns 1 for nothing drawn, while the mixed list below returns 0 although two of
  // its three entries send nothing.
  EXPECT_EQ(view3d_displist_wire_draw(nullptr), 1);
  ListBase list{};
  QVI_list_push_back(&list, grid_list(3, 1, 3, 0));
  QVI_list_push_back(&list, grid_list(DL_SEGMENT, 0, 3, 0));
  QVI_list_push_back(&list, triangles_list());
  const Sent s = sent_by([&] { EXPECT_EQ(view3d_displist_wire_draw(&list), 0); });
  // The diagonal shared by the two triangles is sent twice, hence 6 and not 5.
  EXPECT_EQ(s.segments.size(), 6u); /* both triangles' edges, nothing else */
  QKE_displist_free_list(&list);

  /* A curve's own wire leaves its fill triangles out. */
  Base *base = add(OB_CURVE);
  // A new list is needed here because the earlier triangles were freed along with the local list.
  QVI_list_push_back(&curve_of(base)->disp, triangles_list());
  const Sent wire = draw(base, OB_WIRE);
  EXPECT_TRUE(wire.segments.empty());
  EXPECT_TRUE(wire.polygons.empty());
}

TEST_F(DisplistDrawTest, NothingToDrawIsReported)
{
  struct Case {
    int type, dt, result;
  };
  // These objects are drawn without any display list added by the test. In solid mode the four
  // geometry types return 1, but a curve in wire mode and an empty return 0, so a 0 does not prove
  // that something was sent.
  const Case cases[] = {{OB_CURVE, OB_SOLID, 1}, {OB_SURFACE, OB_SOLID, 1},
                        {OB_TEXT, OB_SOLID, 1},  {OB_CURVE, OB_WIRE, 0},
                        {OB_META, OB_SOLID, 1},  {OB_EMPTY, OB_SOLID, 0}};
  for (const Case &c : cases) {
    Base *base = add(c.type);
    int r = -1;
    draw(base, c.dt, &r);
    EXPECT_EQ(r, c.result) << c.type << " " << c.dt;
  }
}

TEST_F(DisplistDrawTest, SurfaceSolidDrawsItsQuadsLitAndKeepsItsEdgesUnlit)
{
  Base *base = add(OB_SURFACE);
  Curve *cu = curve_of(base);
  DisplayList *grid = grid_list(DL_SURFACE, 2, 2, 0);
  // The quad is drawn through an index array, so the indices are built before the surface is
  // drawn.
  QKE_displist_surface_indices(grid);
  QVI_list_push_back(&cu->disp, grid);
  QVI_list_push_back(&cu->disp, grid_list(DL_SEGMENT, 1, 2, 0));
  glColor3ub(10, 200, 30);
  int r = -1;
  const Sent s = draw(base, OB_SOLID, &r);
  EXPECT_EQ(r, 0);
  EXPECT_EQ(s.polygons.size(), 2u); /* one quad, split by the rasteriser's feedback */
  // This has to be an ASSERT, since the next check reads element 0 and must not run on an empty
  // vector.
  ASSERT_EQ(s.segments.size(), 1u);
  // The segment keeps the exact colour set before the draw, which lighting would have changed. The
  // outer parentheses stop the macro from splitting the array at its commas.
  EXPECT_EQ(s.segments[0], (std::array<int, 3>{10, 200, 30}));
  EXPECT_NE(grid->normals, nullptr);
  // Lighting left enabled would shade whatever is drawn next in the same context.
  EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
}

TEST_F(DisplistDrawTest, PointArraysSendTheVerticesOfEachStyle)
{
  std::vector<float> verts(3 * 4 * 6, 0.0f);
  // Neighbouring vertices get different x and y so that lines and faces have some extent; vertex
  // 2, at i = 6, lies at (0.6, 0.1).
  for (size_t i = 0; i < verts.size(); i += 3) {
    verts[i] = float(i % 7) * 0.1f;
    verts[i + 1] = float(i % 5) * 0.1f;
  }
  glEnableClientState(GL_VERTEX_ARRAY);
  // GL keeps the pointer and not a copy, so verts must stay alive and must not be resized until
  // the last draw.
  glVertexPointer(3, GL_FLOAT, 0, verts.data());
  struct Case {
    int draw_as, dt, select;
    size_t segments, polygons;
    size_t points;
  };
  // Counts are for two points. Style 3 sends three lines per point, so 6 segments. Style 9 sends
  // one quad per point: filled, each splits into two triangles, so 4 polygons; in wire mode or
  // when selected, its four edges make 8 segments.
  const Case cases[] = {{3, OB_SOLID, 0, 6, 0, 0},  {4, OB_SOLID, 0, 6, 0, 0},
                        {5, OB_SOLID, 0, 2, 0, 0},  {1, OB_SOLID, 0, 0, 0, 2},
                        {9, OB_SOLID, 0, 0, 4, 0},  {9, OB_WIRE, 0, 8, 0, 0},
                        {9, OB_SOLID, 1, 8, 0, 0}};
  for (const Case &c : cases) {
    const Sent s = sent_by([&] { view3d_point_array_draw(c.draw_as, 2, c.dt, c.select); });
    // Filling is restored after each draw, so a line mode left by one case cannot decide whether
    // the next one yields segments or polygons.
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    EXPECT_EQ(s.segments.size(), c.segments) << c.draw_as;
    EXPECT_EQ(s.polygons.size(), c.polygons) << c.draw_as;
    EXPECT_EQ(s.points.size(), c.points) << c.draw_as;
  }
  glDisableClientState(GL_VERTEX_ARRAY);
}

TEST_F(DisplistDrawTest, PointCountsOutsideTheVertexRangeDrawNothing)
{
  std::vector<float> verts(3 * 4 * 6, 0.0f);
  glEnableClientState(GL_VERTEX_ARRAY);
  glVertexPointer(3, GL_FLOAT, 0, verts.data());
  struct Case {
    int draw_as, count;
  };
  /* Each total past INT_MAX wraps to a negative draw count. */
  const Case cases[] = {{3, 0x40000000}, {4, 0x40000000}, {5, 0x50000000},
                        {9, 0x30000000}, {1, -1},         {9, -2}};
  // glGetError hands back one recorded error per call, so it is called until none is left;
  // otherwise an older error would be blamed on the first case.
  while (glGetError() != GL_NO_ERROR) {
  }
  for (const Case &c : cases) {
    const Sent s = sent_by([&] { view3d_point_array_draw(c.draw_as, c.count, OB_SOLID, 0); });
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    // glDrawArrays records GL_INVALID_VALUE for a negative count, so a clean error state shows
    // that no such count reached GL. For style 5, at two vertices per point, 0x50000000 points
    // need 0xA0000000 vertices, which is above INT_MAX.
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << c.draw_as << " " << c.count;
    EXPECT_TRUE(s.segments.empty() && s.polygons.empty() && s.points.empty()) << c.draw_as;
  }
  glDisableClientState(GL_VERTEX_ARRAY);
}

}  // namespace
