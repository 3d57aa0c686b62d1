/* Welding vertices: the limit on each axis and the coordinate-sum window, the repair of edges
 * and faces, duplicate faces, automerge's selected survivor, the merge tools with their UVs,
 * the merge operator's report, cancelling and run-time type list, and both operators short of
 * memory. */

#include "ED_mesh.h"
#include "EM_editmesh.h"
#include "mesh_intern.h"

#include "editmesh_context_fixture.h"
#include "editmesh_refused_edit_checks.h"
#include "editmesh_test_fixture.h"
#include "qv_test_address_space_limit.h"

#include "QKE_context.h"
#include "QKE_report.h"
#include "RNA_access.h"
#include "RNA_define.h"
#include "WM_operator_api.h"
#include "WM_types.h"

#include "report_types.h"
#include "screen_types.h"
#include "windowmanager_types.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace
{

// Sets only this vertex's own bit and leaves its other bits alone. Edges and faces are not
// updated, so a test that needs them selected sets that itself.
void select(EditMeshVert *eve)
{
  eve->select |= EM_SELECT;
}

// A set ignores the order and the starting corner, so two faces over the same vertices compare
// equal. A repeated corner makes it smaller than the corner count.
std::set<const EditMeshVert *> corners(const EditMeshFace *efa)
{
  std::set<const EditMeshVert *> out{efa->v1, efa->v2, efa->v3};
  if (efa->v4) {
    out.insert(efa->v4);
  }
  return out;
}

/* Every face's edge pointers name live edges between its corners. */
void expect_faces_consistent(EditMesh *em)
{
  for (auto *efa = static_cast<EditMeshFace *>(em->faces.first); efa; efa = efa->next) {
    EditMeshVert *c[4] = {efa->v1, efa->v2, efa->v3, efa->v4};
    EditMeshEdge *e[4] = {efa->e1, efa->e2, efa->e3, efa->e4};
    const int n = efa->v4 ? 4 : 3;
    // A face that kept a merged corner twice gives a set smaller than n.
    EXPECT_EQ(corners(efa).size(), size_t(n));
    for (int i = 0; i < n; i++) {
      ASSERT_NE(e[i], nullptr);
      // Edge i joins corner i to the next one and the last edge closes back to the first corner,
      // so for a triangle e3 is v3-v1. Comparing pointers with the lookup catches a face that
      // still names an edge the weld has replaced.
      EXPECT_EQ(e[i], EM_edge_lookup(em, c[i], c[(i + 1) % n]));
    }
    if (n == 3) {
      // Matters for quads that became triangles: their fourth edge has to be cleared together with
      // the fourth corner.
      EXPECT_EQ(efa->e4, nullptr);
    }
  }
}

TEST(RemoveDoubles, LimitHoldsOnEachAxisAndTheSumWindowBoundsTheSearch)
{
  struct Case {
    const char *what;
    float offset[3];
    int removed;
  };
  // The limit is inclusive, so 0.0001 merges and 0.00011 does not. Two conditions have to hold
  // together: the offset (0.0001, 0.0001, 0) passes on each axis but its coordinate sum differs by
  // 0.0002, and (0.0002, -0.0002, 0) has equal sums but fails on x.
  const Case cases[] = {
      {"0.0001 apart on x", {0.0001f, 0, 0}, 1},
      {"0.0001 apart on y", {0, 0.0001f, 0}, 1},
      {"0.0001 apart on z", {0, 0, -0.0001f}, 1},
      {"0.00011 apart on x", {0.00011f, 0, 0}, 0},
      {"0.00011 apart on z", {0, 0, 0.00011f}, 0},
      {"sums 0.0002 apart although each axis is within", {0.0001f, 0.0001f, 0}, 0},
      {"sums equal, one axis too far", {0.0002f, -0.0002f, 0}, 0},
      {"same place", {0, 0, 0}, 1},
  };
  for (const Case &c : cases) {
    EditMeshFixture m;
    EditMeshVert *a = m.vert(0, 0, 0);
    EditMeshVert *b = m.vert(c.offset[0], c.offset[1], c.offset[2]);
    select(a);
    select(b);
    EXPECT_EQ(EM_remove_doubles(m.em, EM_SELECT, 0, 0.0001f), c.removed) << c.what;
    EXPECT_EQ(m.em->totvert, 2 - c.removed) << c.what;
    // The stored count and the list are checked apart, since an unlink that forgets the counter
    // would show in only one of them.
    EXPECT_EQ(QVI_list_count(&m.em->verts), 2 - c.removed) << c.what;
  }
}

TEST(RemoveDoubles, OnlyVisibleFlaggedVerticesAreCandidates)
{
  EditMeshFixture m;
  // All four vertices lie on one spot, so position alone would remove three. Only a and b are both
  // flagged and visible, which leaves a single removal.
  EditMeshVert *a = m.vert(1, 2, 3), *b = m.vert(1, 2, 3), *hidden = m.vert(1, 2, 3);
  EditMeshVert *unflagged = m.vert(1, 2, 3);
  select(a);
  select(b);
  select(hidden);
  hidden->hide = 1;
  EXPECT_EQ(EM_remove_doubles(m.em, EM_SELECT, 0, 0.0001f), 1);
  EXPECT_EQ(EM_remove_doubles(m.em, 4, 0, 0.0001f), 0) << "no vertex has bit 4";
  EXPECT_EQ(m.em->totvert, 3);
  // The search must leave no working mark on a vertex that it passed over.
  EXPECT_EQ(unflagged->select & EM_TEMP_MARK, 0);
}

TEST(RemoveDoubles, TheVertexWithTheLowerSumSurvives)
{
  EditMeshFixture m;
  // The vertex with the higher sum is created first, so survival by list order would give the
  // wrong one. The sums are 0.00005 and 0.
  EditMeshVert *high = m.vert(0.00005f, 0, 0);
  EditMeshVert *low = m.vert(0, 0, 0);
  EditMeshVert *other = m.vert(5, 0, 0);
  select(high);
  select(low);
  select(other);
  // The edge hangs on the vertex that is going to be removed, so it has to be rebuilt from the
  // survivor to the far vertex, and its selection has to travel with it.
  EditMeshEdge *eed = EM_edge_create(m.em, high, other, nullptr);
  eed->select = EM_SELECT;
  ASSERT_EQ(EM_remove_doubles(m.em, EM_SELECT, 0, 0.0001f), 1);
  EXPECT_EQ(m.em->verts.first, low);
  auto *rebuilt = static_cast<EditMeshEdge *>(m.em->edges.first);
  ASSERT_NE(rebuilt, nullptr);
  EXPECT_EQ(EM_edge_lookup(m.em, low, other), rebuilt);
  EXPECT_EQ(rebuilt->select & EM_SELECT, EM_SELECT) << "the rebuilt edge keeps the selection";
  EXPECT_EQ(m.em->totedge, 1);
}

/* A chain a - b - c with b within the limit of both: b joins a, and c, out of a's reach, stays
 * because b is already gone. */
TEST(RemoveDoubles, AMergedVertexAttractsNoOthers)
{
  EditMeshFixture m;
  EditMeshVert *a = m.vert(0, 0, 0), *b = m.vert(0.00008f, 0, 0), *c = m.vert(0.00016f, 0, 0);
  select(a);
  select(b);
  select(c);
  // a and c are 0.00016 apart, beyond the limit. If b went on attracting after it had joined a, c
  // would follow at 0.00008 from it and the result would be 2.
  EXPECT_EQ(EM_remove_doubles(m.em, EM_SELECT, 0, 0.0001f), 1);
  EXPECT_EQ(m.em->verts.first, a);
  EXPECT_EQ(m.em->verts.last, c);
}

TEST(RemoveDoubles, QuadCornersMergedGiveATriangleOrRemoveTheFace)
{
  struct Case {
    const char *what;
    int merged_into, moved; /* corner indices 0..3 = c1..c4 */
    int faces_left, corners_left, edges_left;
  };
  // Neighbouring corners drop one side and leave a triangle with three edges. Opposite corners
  // fold the quad flat: with c3 on c1 the sides 1-2, 2-3, 3-4, 4-1 become 1-2, 2-1, 1-4, 4-1,
  // which are two edges and no face.
  const Case cases[] = {
      {"c1 and c2", 0, 1, 1, 3, 3},
      {"c2 and c3", 1, 2, 1, 3, 3},
      {"c3 and c4", 2, 3, 1, 3, 3},
      {"c4 and c1", 3, 0, 1, 3, 3},
      {"c1 and c3", 0, 2, 0, 0, 2},
      {"c2 and c4", 1, 3, 0, 0, 2},
  };
  for (const Case &c : cases) {
    EditMeshFixture m;
    EditMeshFace *efa = m.quad(0);
    EditMeshVert *v[4] = {efa->v1, efa->v2, efa->v3, efa->v4};
    // Puts the moved corner exactly onto the other one, so the result does not depend on the
    // limit.
    std::memcpy(v[c.moved]->co, v[c.merged_into]->co, sizeof(float[3]));
    select(v[c.moved]);
    select(v[c.merged_into]);
    EXPECT_EQ(EM_remove_doubles(m.em, EM_SELECT, 0, 0.0001f), 1) << c.what;
    EXPECT_EQ(m.em->totface, c.faces_left) << c.what;
    EXPECT_EQ(m.em->totedge, c.edges_left) << c.what;
    EXPECT_EQ(QVI_list_count(&m.em->edges), c.edges_left) << c.what;
    if (c.faces_left) {
      auto *left = static_cast<EditMeshFace *>(m.em->faces.first);
      EXPECT_EQ(corners(left).size(), size_t(c.corners_left)) << c.what;
      EXPECT_EQ(left->v4, nullptr) << c.what;
    }
    expect_faces_consistent(m.em);
  }
}

TEST(RemoveDoubles, TriangleWithTwoCornersMergedIsRemoved)
{
  EditMeshFixture m;
  EditMeshVert *a = m.vert(0, 0, 0), *b = m.vert(0, 0, 0), *c = m.vert(1, 0, 0);
  EM_face_create(m.em, a, b, c, nullptr, nullptr, nullptr);
  select(a);
  select(b);
  EXPECT_EQ(EM_remove_doubles(m.em, EM_SELECT, 0, 0.0001f), 1);
  EXPECT_EQ(m.em->totface, 0);
  // The side a-b vanishes, and b-c and c-a fall together into the one edge that remains.
  EXPECT_EQ(m.em->totedge, 1);
}

/* Two quads over coincident corners, like a doubled face of a quad soup. */
TEST(RemoveDoubles, FacesOnTheSameVerticesLeaveOne)
{
  EditMeshFixture m;
  m.quad(0);
  m.quad(0);
  EM_flag_set_all(m.em, EM_SELECT);
  // Four of the eight corners go. That makes the second quad's edges and corners equal to the
  // first's, so of each doubled edge and of the doubled face only one may stay.
  EXPECT_EQ(EM_remove_doubles(m.em, EM_SELECT, 0, 0.0001f), 4);
  EXPECT_EQ(m.em->totface, 1);
  EXPECT_EQ(m.em->totedge, 4);
  expect_faces_consistent(m.em);
}

/* A quad and a triangle over three shared corners are different faces. */
TEST(RemoveDoubles, AQuadAndATriangleNeverMatch)
{
  EditMeshFixture m;
  EditMeshFace *quad = m.quad(0);
  EditMeshVert *a = m.vert(0, 0, 0), *b = m.vert(1, 0, 0), *c = m.vert(1, 1, 0);
  EM_face_create(m.em, a, b, c, nullptr, nullptr, nullptr);
  EM_flag_set_all(m.em, EM_SELECT);
  // The triangle's corners all land on corners of the quad. Matching faces on shared corners alone
  // would drop one of the two, so the number of corners has to count as well.
  EXPECT_EQ(EM_remove_doubles(m.em, EM_SELECT, 0, 0.0001f), 3);
  EXPECT_EQ(m.em->totface, 2);
  EXPECT_EQ(m.em->faces.first, quad);
  expect_faces_consistent(m.em);
}

/* A soup of a quad grid, each quad with its own corners, welds into the shared grid; also when
 * the edit mesh's edge count is short of its list (a grid of more edges than the edge table
 * first holds). */
TEST(RemoveDoubles, QuadSoupWeldsIntoAGrid)
{
  struct Case {
    int w, h;
    bool short_count;
  };
  // The small grid has 24 corners welding into 12 vertices, the large one 1200 welding into 336.
  for (const Case &c : {Case{3, 2, false}, Case{20, 15, true}}) {
    EditMeshFixture m;
    for (int y = 0; y < c.h; y++) {
      for (int x = 0; x < c.w; x++) {
        EditMeshVert *a = m.vert(float(x), float(y), 0), *b = m.vert(float(x + 1), float(y), 0);
        EditMeshVert *d = m.vert(float(x + 1), float(y + 1), 0);
        EditMeshVert *e = m.vert(float(x), float(y + 1), 0);
        EM_face_create(m.em, a, b, d, e, nullptr, nullptr);
      }
    }
    EM_flag_set_all(m.em, EM_SELECT);
    if (c.short_count) {
      // A count of zero while the list holds every edge: tables sized from the count alone would
      // start far too small for what follows.
      m.em->totedge = 0;
    }
    const int grid_verts = (c.w + 1) * (c.h + 1);
    EXPECT_EQ(EM_remove_doubles(m.em, EM_SELECT, 0, 0.0001f), 4 * c.w * c.h - grid_verts);
    EXPECT_EQ(m.em->totvert, grid_verts);
    // Counted on the list because totedge was falsified in the second case. The large grid has 20
    // * 16 horizontal and 15 * 21 vertical edges, 635 in all.
    EXPECT_EQ(QVI_list_count(&m.em->edges), c.w * (c.h + 1) + c.h * (c.w + 1));
    EXPECT_EQ(m.em->totface, c.w * c.h);
    expect_faces_consistent(m.em);
  }
}

/* A list with two edges on one pair keeps looking up the first of them, as the edge hash did. */
TEST(RemoveDoubles, DoubledEdgesStillLookUpTheFirst)
{
  EditMeshFixture m;
  EditMeshVert *a = m.vert(0, 0, 0), *b = m.vert(1, 0, 0), *c = m.vert(3, 0, 0);
  EditMeshVert *d = m.vert(3, 0, 0);
  EditMeshEdge *first = EM_edge_create(m.em, a, b, nullptr);
  // Puts a second edge on the pair a-b, which already has one.
  em_edge_create_absent(m.em, a, b);
  // This edge ends at d, the vertex that is merged away, so the weld has to rework edges while the
  // doubled pair is in the list.
  EM_edge_create(m.em, b, d, nullptr);
  select(c);
  select(d);
  EXPECT_EQ(EM_remove_doubles(m.em, EM_SELECT, 0, 0.0001f), 1);
  EXPECT_EQ(EM_edge_lookup(m.em, a, b), first);
  EXPECT_NE(EM_edge_lookup(m.em, b, c), nullptr) << "the edge to the merged vertex moved to c";
}

TEST(RemoveDoubles, AutomergeKeepsTheSelectedVertexOfAMixedPairOnly)
{
  struct Case {
    const char *what;
    bool first_selected, second_selected;
    float second_x; /* the first lies at 0 */
    int removed;
    int survivor; /* 0 first, 1 second, -1 both stay */
  };
  // With automerge on, only a pair of one selected and one unselected vertex merges. The selected
  // one survives even when its sum is the higher, unlike in the plain weld.
  const Case cases[] = {
      {"selected dropped onto unselected (lower sum)", true, false, 0.00005f, 1, 0},
      {"selected dropped onto unselected (higher sum)", false, true, 0.00005f, 1, 1},
      {"two selected", true, true, 0.00005f, 0, -1},
      {"two unselected", false, false, 0.0f, 0, -1},
      {"mixed pair too far", true, false, 0.0002f, 0, -1},
  };
  for (const Case &c : cases) {
    EditMeshFixture m;
    EditMeshVert *v[2] = {m.vert(0, 0, 0), m.vert(c.second_x, 0, 0)};
    if (c.first_selected) {
      select(v[0]);
    }
    if (c.second_selected) {
      select(v[1]);
    }
    EditMeshVert *other = m.vert(3, 0, 0);
    EM_edge_create(m.em, v[0], other, nullptr);
    // Both vertices have an edge to the same far vertex. After the weld the two edges would join
    // one pair, so just one may remain, and it has to end at the survivor.
    EM_edge_create(m.em, v[1], other, nullptr);
    EXPECT_EQ(EM_remove_doubles(m.em, EM_SELECT, 1, 0.0001f), c.removed) << c.what;
    if (c.survivor >= 0) {
      EXPECT_EQ(m.em->verts.first, v[c.survivor]) << c.what;
      EXPECT_EQ(m.em->totedge, 1) << c.what;
      EXPECT_NE(EM_edge_lookup(m.em, v[c.survivor], other), nullptr) << c.what;
    }
    else {
      EXPECT_EQ(m.em->totvert, 3) << c.what;
    }
  }
}

/* An unselected vertex between two selected ones goes to the first in sorted order. */
TEST(RemoveDoubles, AutomergeGivesAnUnselectedVertexToTheFirstSelected)
{
  EditMeshFixture m;
  // Creation order and sorted order differ on purpose: by sum the vertices come as 0, 0.00004 and
  // 0.00008. Both selected ones lie within the limit of the unselected one, so only the order
  // decides which of them gets it.
  EditMeshVert *later = m.vert(0.00008f, 0, 0);
  EditMeshVert *unselected = m.vert(0, 0, 0);
  EditMeshVert *earlier = m.vert(0.00004f, 0, 0);
  select(later);
  select(earlier);
  EditMeshVert *other = m.vert(3, 0, 0);
  EM_edge_create(m.em, unselected, other, nullptr);
  // One removal and not two: the selected vertices never merge with each other, although they are
  // only 0.00004 apart.
  EXPECT_EQ(EM_remove_doubles(m.em, EM_SELECT, 1, 0.0001f), 1);
  EXPECT_NE(EM_edge_lookup(m.em, earlier, other), nullptr);
}

TEST(RemoveDoubles, NonFiniteCoordinatesNeverMerge)
{
  EditMeshFixture m;
  // Any comparison with NaN is false, and infinity minus infinity is NaN again, so two such
  // vertices never count as within the limit even when their coordinates are the same.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  select(m.vert(nan, 0, 0));
  select(m.vert(nan, 0, 0));
  select(m.vert(inf, 0, 0));
  select(m.vert(inf, 0, 0));
  select(m.vert(0, 0, 0));
  select(m.vert(0, 0, 0));
  // The one removal is the finite pair, which must still be found among the six sorted candidates.
  EXPECT_EQ(EM_remove_doubles(m.em, EM_SELECT, 0, 0.0001f), 1);
}

/* The search sizes its arrays by the mesh's vertex count; a stale, short count must still see
 * every vertex, each survivor the first of its pair. */
TEST(RemoveDoubles, AShortVertexCountStillSearchesEveryVertex)
{
  EditMeshFixture m;
  constexpr int PAIRS = 1500;
  std::vector<EditMeshVert *> first;
  for (int i = 0; i < PAIRS; i++) {
    first.push_back(m.vert(float(i), 0, 0));
    select(first.back());
    select(m.vert(float(i), 0, 0));
  }
  // Pretends that there are 3 vertices while the list holds 3000.
  m.em->totvert = 3;
  EXPECT_EQ(EM_remove_doubles(m.em, EM_SELECT, 0, 0.0001f), PAIRS);
  // The weld took its 1500 removals off the false count. Adding 2997 to 3 - 1500 gives 1500 and
  // brings the count back in line with the list.
  m.em->totvert += 2 * PAIRS - 3;
  ASSERT_EQ(QVI_list_count(&m.em->verts), PAIRS);
  int i = 0;
  for (auto *eve = static_cast<EditMeshVert *>(m.em->verts.first); eve; eve = eve->next, i++) {
    // Both vertices of a pair have equal sums, so the one that came first in the list has to
    // survive, and the survivors keep their order.
    EXPECT_EQ(eve, first[size_t(i)]);
  }
}

TEST(MergeTools, FirstOrLastMoveToThatVertexAndWeld)
{
  for (int first : {1, 0}) {
    EditMeshFixture m;
    EditMeshVert *a = m.vert(0, 0, 0), *b = m.vert(1, 0, 0), *c = m.vert(2, 0, 0);
    for (EditMeshVert *eve : {a, b, c}) {
      select(eve);
      // The ends come from the selection history and not from the vertex list, so the select bit
      // alone would not be enough.
      EM_selection_history_add(m.em, eve, EDITVERT);
    }
    EXPECT_EQ(EM_merge_first_last(m.em, first, 0), 2);
    ASSERT_EQ(m.em->totvert, 1);
    auto *left = static_cast<EditMeshVert *>(m.em->verts.first);
    // The weld happens at the chosen end's position: x 0 for the first vertex picked, x 2 for the
    // last.
    EXPECT_FLOAT_EQ(left->co[0], first ? 0.0f : 2.0f);
  }
}

/* A script can ask for an end of the history that names no vertex: nothing moves. */
TEST(MergeTools, FirstOrLastWithoutAVertexThereDoesNothing)
{
  struct Case {
    const char *what;
    bool edge_at_end;
  };
  for (const Case &c : {Case{"empty history", false}, Case{"an edge at both ends", true}}) {
    for (int first : {1, 0}) {
      EditMeshFixture m;
      EditMeshVert *a = m.vert(0, 0, 0), *b = m.vert(1, 0, 0);
      select(a);
      select(b);
      if (c.edge_at_end) {
        EditMeshEdge *eed = EM_edge_create(m.em, a, b, nullptr);
        // The edge is the only entry and therefore both the first and the last, so neither call
        // finds a vertex.
        EM_selection_history_add(m.em, eed, EDITEDGE);
      }
      EXPECT_EQ(EM_merge_first_last(m.em, first, 0), 0) << c.what;
      EXPECT_EQ(m.em->totvert, 2) << c.what;
      // The position is checked too, since moving the vertices before the end of the history is
      // examined would leave them displaced even with nothing removed.
      EXPECT_FLOAT_EQ(b->co[0], 1.0f) << c.what;
    }
  }
}

TEST(MergeTools, CollapseMergesEachChainToItsOwnCentre)
{
  EditMeshFixture m;
  /* Chain a-b-c (centre of its edges' ends: (0+1+1+2)/4 = 1) and a lone edge d-e at x 10..12. */
  EditMeshVert *a = m.vert(0, 0, 0), *b = m.vert(1, 0, 0), *c = m.vert(2, 0, 0);
  EditMeshVert *d = m.vert(10, 1, 0), *e = m.vert(12, 1, 0);
  for (auto pair : {std::pair{a, b}, std::pair{b, c}, std::pair{d, e}}) {
    EM_edge_create(m.em, pair.first, pair.second, nullptr)->select = EM_SELECT;
  }
  EM_flag_set_all(m.em, EM_SELECT);
  // The chain loses two of its three vertices and the lone edge one of its two.
  EXPECT_EQ(EM_merge_collapse(m.em), 3);
  ASSERT_EQ(m.em->totvert, 2);
  auto *first = static_cast<EditMeshVert *>(m.em->verts.first);
  auto *last = static_cast<EditMeshVert *>(m.em->verts.last);
  EXPECT_FLOAT_EQ(first->co[0], 1.0f);
  EXPECT_FLOAT_EQ(last->co[0], 11.0f);
  EXPECT_FLOAT_EQ(last->co[1], 1.0f);
  // Each selected edge ends up with both ends on one vertex and must be removed.
  EXPECT_EQ(m.em->totedge, 0);
}

TEST(MergeTools, EdgeCollectionsFollowConnection)
{
  EditMeshFixture m;
  EditMeshVert *v[6];
  for (int i = 0; i < 6; i++) {
    v[i] = m.vert(float(i), 0, 0);
  }
  /* Listed so that the second group's edges come between the first's. */
  const int pairs[][2] = {{0, 1}, {4, 5}, {2, 1}, {3, 2}};
  for (auto &p : pairs) {
    EM_edge_create(m.em, v[p[0]], v[p[1]], nullptr)->select = EM_SELECT;
  }
  // Without the select test this edge would join both groups into a single one.
  EM_edge_create(m.em, v[3], v[4], nullptr); /* unselected bridge */
  ListBase collections;
  EM_edge_collection_build(m.em, &collections);
  ASSERT_EQ(QVI_list_count(&collections), 2);
  // These structs mirror the nodes that the builder puts into the lists, which are read through
  // casts. The order and types of the fields therefore have to match the builder's own.
  struct Link {
    Link *next, *prev;
    EditMeshEdge *edge;
  };
  struct Group {
    Group *next, *prev;
    intptr_t label;
    ListBase links;
  };
  auto *g1 = static_cast<Group *>(collections.first);
  // The group takes in 2-1 through vertex 1 and then 3-2 through vertex 2, so a member need not
  // touch the edge that started the group.
  EXPECT_EQ(QVI_list_count(&g1->links), 3);
  EXPECT_EQ(static_cast<Link *>(g1->links.first)->edge, EM_edge_lookup(m.em, v[0], v[1]));
  EXPECT_EQ(QVI_list_count(&g1->next->links), 1);
  EM_edge_collection_free(&collections);
}

/* Faces made after the layer is added carry UV blocks. */
void uv_layer_add(EditMesh *em)
{
  CustomData_add_layer_of_type(&em->fdata, CDMTFace, CD_ZEROED, nullptr, 0);
}

MTFace *uvs(EditMesh *em, EditMeshFace *efa)
{
  // The pointer leads into the face's own custom data block, so writes through it change the face
  // directly.
  return static_cast<MTFace *>(CustomData_block_active_element(&em->fdata, efa->data, CDMTFace));
}

void uvs_set(EditMesh *em, EditMeshFace *efa, const float (&uv)[4][2])
{
  // The parameter is a reference to the whole array, so sizeof gives all eight floats and not the
  // size of a pointer.
  std::memcpy(uvs(em, efa)->uv, uv, sizeof(uv));
}

TEST(MergeTools, CenterMovesToTheMeanAndUVsAverageWhenAsked)
{
  EditMeshFixture m;
  uv_layer_add(m.em);
  EditMeshVert *v[6] = {m.vert(0, 0, 0), m.vert(2, 0, 0), m.vert(2, 2, 0),
                        m.vert(0, 2, 0), m.vert(4, 0, 0), m.vert(4, 2, 0)};
  EditMeshFace *left = EM_face_create(m.em, v[0], v[1], v[2], v[3], nullptr, nullptr);
  EditMeshFace *right = EM_face_create(m.em, v[1], v[4], v[5], v[2], nullptr, nullptr);
  // The quads share the side x 2, and their UVs agree along it. The two merged vertices have (0.5,
  // 0) and (0.5, 1) in both faces, so the mean of the four is (0.5, 0.5).
  uvs_set(m.em, left, {{0, 0}, {0.5f, 0}, {0.5f, 1}, {0, 1}});
  uvs_set(m.em, right, {{0.5f, 0}, {1, 0}, {1, 1}, {0.5f, 1}});
  select(v[1]);
  select(v[2]);
  /* Each quad has two neighbouring corners merged and becomes a triangle. */
  EXPECT_EQ(EM_merge_center_or_cursor(nullptr, m.em, 0, 1), 1);
  EXPECT_FLOAT_EQ(v[1]->co[1], 1.0f);
  ASSERT_EQ(m.em->totface, 2);
  const MTFace *tf = uvs(m.em, left);
  EXPECT_FLOAT_EQ(tf->uv[0][0], 0.0f) << "corners of unselected vertices keep their UVs";
  EXPECT_FLOAT_EQ(tf->uv[1][0], 0.5f);
  EXPECT_FLOAT_EQ(tf->uv[1][1], 0.5f) << "the mean of the four corners at the merged vertices";
  expect_faces_consistent(m.em);
}

/* Many vertices welded into one give that vertex hundreds of edges and faces, which the tables
 * of edges and faces hold under one start. */
TEST(MergeTools, CenterOfManyVerticesKeepsEachEdgeAndFaceOnce)
{
  struct Case {
    const char *name;
    int every;    /* every n-th vertex in list order is selected */
    bool doubled; /* a second face on the corners of each selected vertex's first quad */
    int removed, verts, edges, faces;
  };
  // The 17 x 17 grid has 289 vertices. Selecting every other one takes 145 in a chequer pattern:
  // each of the 144 others has only selected neighbours and keeps one edge to the merged vertex,
  // and each quad has two opposite corners merged, so no face is left.
  const Case cases[] = {
      {"every other vertex", 2, false, 144, 145, 144, 0},
      {"every third vertex", 3, false, 96, 193, 372, 170},
      {"every third vertex, doubled faces", 3, true, 96, 193, 372, 170},
      {"every vertex", 1, false, 288, 1, 0, 0},
  };
  constexpr int n = 16;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EditMeshFixture m;
    std::vector<EditMeshVert *> v;
    for (int y = 0; y <= n; y++) {
      for (int x = 0; x <= n; x++) {
        v.push_back(m.vert(float(x), float(y), 0));
      }
    }
    const auto at = [&](int x, int y) { return v[size_t(y * (n + 1) + x)]; };
    for (int y = 0; y < n; y++) {
      for (int x = 0; x < n; x++) {
        EM_face_create(m.em, at(x, y), at(x + 1, y), at(x + 1, y + 1), at(x, y + 1), nullptr,
                       nullptr);
        // The test on the index is the same rule as the selection below. The second face starts
        // one corner earlier, so it can be recognised as a double only if the starting corner is
        // ignored. The expected totals equal those without doubles.
        if (c.doubled && (y * (n + 1) + x) % c.every == 0) {
          EM_face_create(m.em, at(x, y + 1), at(x, y), at(x + 1, y), at(x + 1, y + 1), nullptr,
                         nullptr);
        }
      }
    }
    for (size_t i = 0; i < v.size(); i += size_t(c.every)) {
      select(v[i]);
    }
    EXPECT_EQ(EM_merge_center_or_cursor(nullptr, m.em, 0, 0), c.removed);
    EXPECT_EQ(m.em->totvert, c.verts);
    EXPECT_EQ(m.em->totedge, c.edges);
    EXPECT_EQ(m.em->totface, c.faces);
    EXPECT_EQ(QVI_list_count(&m.em->edges), c.edges);
    EXPECT_EQ(QVI_list_count(&m.em->faces), c.faces);
    expect_faces_consistent(m.em);
    std::set<std::pair<const EditMeshVert *, const EditMeshVert *>> ends;
    for (auto *eed = static_cast<EditMeshEdge *>(m.em->edges.first); eed; eed = eed->next) {
      EXPECT_TRUE(ends.insert({eed->v1, eed->v2}).second) << "an edge twice";
      // The set above compares the ends as they are stored. The lookup also catches a second edge
      // whose ends are stored the other way round, because it can return only one edge for a pair.
      EXPECT_EQ(EM_edge_lookup(m.em, eed->v1, eed->v2), eed);
    }
    std::set<std::set<const EditMeshVert *>> seen;
    for (auto *efa = static_cast<EditMeshFace *>(m.em->faces.first); efa; efa = efa->next) {
      EXPECT_TRUE(seen.insert(corners(efa)).second) << "a face twice";
    }
  }
}

TEST(MergeTools, UVsStayWithoutTheSwitch)
{
  EditMeshFixture m;
  uv_layer_add(m.em);
  EditMeshFace *efa = m.quad(0);
  uvs_set(m.em, efa, {{0, 0}, {1, 0}, {1, 1}, {0, 1}});
  // The merged corners carry (0, 0) and (1, 0). Averaging would give (0.5, 0), so the untouched
  // values below show that the switch was respected.
  select(efa->v1);
  select(efa->v2);
  EXPECT_EQ(EM_merge_center_or_cursor(nullptr, m.em, 0, 0), 1);
  ASSERT_EQ(m.em->totface, 1);
  /* The triangle keeps old corners 1, 3, 4. */
  const MTFace *tf = uvs(m.em, efa);
  EXPECT_FLOAT_EQ(tf->uv[0][0], 0.0f);
  EXPECT_FLOAT_EQ(tf->uv[1][0], 1.0f);
  EXPECT_FLOAT_EQ(tf->uv[1][1], 1.0f);
  EXPECT_FLOAT_EQ(tf->uv[2][0], 0.0f);
  EXPECT_FLOAT_EQ(tf->uv[2][1], 1.0f);
}

/* The collapse welds UVs whenever the mesh has a UV layer: corners sharing a UV position move
 * together to the group's mean. */
TEST(MergeTools, CollapseWeldsUVsWhateverTheSwitch)
{
  EditMeshFixture m;
  uv_layer_add(m.em);
  EditMeshFace *efa = m.quad(0);
  uvs_set(m.em, efa, {{0, 0}, {1, 0}, {1, 1}, {0, 1}});
  select(efa->v1);
  select(efa->v2);
  // The collapse groups vertices by selected edges, so the edge needs its own select bit besides
  // those of its two ends.
  efa->e1->select = EM_SELECT;
  EXPECT_EQ(EM_merge_collapse(m.em), 1);
  ASSERT_EQ(m.em->totface, 1);
  const MTFace *tf = uvs(m.em, efa);
  // The mean of (0, 0) and (1, 0), the UVs of the two welded corners.
  EXPECT_FLOAT_EQ(tf->uv[0][0], 0.5f);
  EXPECT_FLOAT_EQ(tf->uv[0][1], 0.0f);
  EXPECT_FLOAT_EQ(tf->uv[1][0], 1.0f) << "the old third corner";
}

/* ---- The operators ---- */


class MergeOperator : public EditMeshContextTest
{
protected:
  // The edit mesh of the object. A test that reloads it from the mesh has to fetch this pointer
  // again.
  EditMesh *m = nullptr;
  ReportList reports{};

  void SetUp() override
  {
    EditMeshContextTest::SetUp();
    // The operator types define RNA properties, so RNA has to be up before they are registered,
    // and TearDown frees the types before it shuts RNA down.
    RNA_init();
    WM_operatortype_register(MESH_OT_merge);
    WM_operatortype_register(MESH_OT_remove_doubles);
    // A unit quad and a loose vertex 0.00005 above its first corner, close enough for the doubles
    // operator to weld.
    m = edit({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 0.00005f}}, {{0, 1, 2, 3}});
    QKE_report_list_init(&reports, RPT_STORE);
  }
  void TearDown() override
  {
    QKE_report_list_clear(&reports);
    WM_operatortypes_free_all();
    RNA_shutdown();
    EditMeshContextTest::TearDown();
  }

  // Walks the list from the head. The index must be below the vertex count, because nothing stops
  // the walk at the end of the list.
  EditMeshVert *vert(int i)
  {
    auto *eve = static_cast<EditMeshVert *>(m->verts.first);
    while (i-- > 0) {
      eve = eve->next;
    }
    return eve;
  }

  // Calls on_exec directly, without invoke or the window manager around it. A null type leaves the
  // property unset, for the doubles operator, which takes none here.
  int run(const char *idname, const char *type)
  {
    wmOperatorType *ot = WM_operatortype_lookup_silent(idname);
    EXPECT_NE(ot, nullptr);
    wmOperator op{};
    WM_op_item_properties_ensure(&op.ptr, &op.properties, idname);
    if (type) {
      RNA_enum_set_identifier(op.ptr, "type", type);
    }
    op.type = ot;
    op.reports = &reports;
    const int result = ot->on_exec(C, &op);
    // The contents of the properties are released before the block that holds the pointer to them.
    WM_op_properties_release(op.ptr);
    MEM_free_block(op.ptr);
    return result;
  }

  // Runs add to the same list, so the last entry belongs to the newest run that reported
  // something, and an empty string means that none has so far.
  std::string last_report() const
  {
    auto *r = static_cast<Report *>(reports.list.last);
    return r ? r->message : "";
  }
};

TEST_F(MergeOperator, ReportNamesOneVertexOrSeveralVertices)
{
  struct Case {
    std::vector<int> selected;
    const char *report;
  };
  const Case cases[] = {
      {{0, 1}, "Removed 1 vertex."},
      {{0, 1, 2}, "Removed 2 vertices."},
  };
  for (const Case &c : cases) {
    // The case before has merged vertices away. Reloading from the object's mesh gives the full
    // five again, and the indices in the table hold once more.
    EM_editmesh_from_mesh(scene, obedit);
    m = em();
    EM_flag_clear_all(m, EM_SELECT);
    for (int i : c.selected) {
      vert(i)->select |= EM_SELECT;
    }
    EXPECT_EQ(run("MESH_OT_merge", "CENTER"), OPERATOR_FINISHED);
    EXPECT_EQ(last_report(), c.report);
  }
}

TEST_F(MergeOperator, NothingMergedCancels)
{
  EM_flag_clear_all(m, EM_SELECT);
  EXPECT_EQ(run("MESH_OT_merge", "CENTER"), OPERATOR_CANCELLED);
  vert(0)->select |= EM_SELECT;
  vert(1)->select |= EM_SELECT;
  // Both vertices are selected but were never added to the history, so there is no last one to
  // merge to.
  EXPECT_EQ(run("MESH_OT_merge", "LAST"), OPERATOR_CANCELLED) << "no vertex in the history";
  EXPECT_EQ(m->totvert, 5);
  // A cancel because nothing was merged is silent; even a line about zero vertices would count as
  // a failure.
  EXPECT_EQ(reports.list.first, nullptr);
}

TEST_F(MergeOperator, RemoveDoublesUsesTheLimitAndAlwaysFinishes)
{
  EM_flag_set_all(m, EM_SELECT);
  EXPECT_EQ(run("MESH_OT_remove_doubles", nullptr), OPERATOR_FINISHED);
  EXPECT_EQ(m->totvert, 4) << "the vertex 0.00005 above the first merges";
  // A second run finds nothing to weld and still finishes, unlike the merge operator, which
  // cancels in that case.
  EXPECT_EQ(run("MESH_OT_remove_doubles", nullptr), OPERATOR_FINISHED);
  EXPECT_EQ(m->totvert, 4);
}


/* Short of memory both operators cancel with a report and leave the mesh as it was: the weld's
 * arrays and tables were written through unchecked, and the merge tools had moved the vertices
 * first. Two coinciding grids of 101 x 101 vertices, all selected (the search's arrays are
 * refused) or one pair (the search fits, the edge and face tables of the rebuild do not). In a
 * child whose address space is limited, with the heap's free blocks taken but for some of 64 KB
 * kept apart by blocks still held: reports fit, no array larger than a block does. */
TEST_F(MergeOperator, ShortOfMemoryTheWeldIsRefusedAndTheMeshKept)
{
  constexpr int n = 101;
  std::vector<std::array<float, 3>> cos;
  std::vector<std::array<int, 4>> faces;
  for (int grid = 0; grid < 2; grid++) {
    // Offsets the indices of the second grid by the first one's 10201 vertices, so the grids
    // coincide in space but share no vertex.
    const int base = int(cos.size());
    for (int y = 0; y < n; y++) {
      for (int x = 0; x < n; x++) {
        cos.push_back({float(x), float(y), 0.0f});
      }
    }
    for (int y = 0; y + 1 < n; y++) {
      for (int x = 0; x + 1 < n; x++) {
        const int a = base + y * n + x;
        faces.push_back({a, a + 1, a + n + 1, a + n});
      }
    }
  }
  const struct {
    const char *idname, *type;
    bool all_selected;
    const char *report;
  } cases[] = {
      {"MESH_OT_remove_doubles", nullptr, true,
       "Out of memory for the search, no vertex was removed"},
      {"MESH_OT_remove_doubles", nullptr, false,
       "Out of memory for the search, no vertex was removed"},
      {"MESH_OT_merge", "CENTER", true, "Out of memory for the merge, nothing was merged"},
      {"MESH_OT_merge", "CENTER", false, "Out of memory for the merge, nothing was merged"},
      {"MESH_OT_merge", "COLLAPSE", false, "Out of memory for the merge, nothing was merged"},
  };
  edit_mesh_free(obedit); /* the fixture's small mesh */
  edit(cos, faces);
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.idname) + " " + (c.type ? c.type : "") +
                 (c.all_selected ? ", all selected" : ", a pair selected"));
    EM_editmesh_from_mesh(scene, obedit);
    m = em();
    EM_flag_clear_all(m, EM_SELECT);
    if (c.all_selected) {
      EM_flag_set_all(m, EM_SELECT);
    }
    else {
      /* A pair joined by an edge, for the collapse. */
      vert(0)->select |= EM_SELECT;
      vert(1)->select |= EM_SELECT;
      // Vertices 0 and 1 are neighbours in the first row. The flush carries their selection to the
      // edge between them, without which the collapse would have nothing to work on.
      EM_flush_select_from_verts(m);
    }
    qv_test::run_with_limited_address_space("merge", [&](const std::string &) {
      // The snapshot is taken while memory is still plentiful, since its vector needs room of its
      // own.
      const std::vector<uint32_t> before = edit_mesh_state(m);
      const auto merged =
          qv_test::run_with_small_room_kept(256, [&] { return run(c.idname, c.type); });
      // No value means that the shortage could not be set up. This counts as a failure, so the
      // case cannot pass without having been tried.
      if (!merged) {
        return 1;
      }
      int failures = 0;
      if (merged->result != OPERATOR_CANCELLED || last_report() != c.report) {
        // Failures are printed and counted because an expectation that fails in the child would
        // not reach the parent's test result.
        fprintf(stderr, "result %d, report \"%s\"\n", merged->result, last_report().c_str());
        failures++;
      }
      // With another edit mesh on the object, m may no longer be valid, so the checks that read it
      // are skipped.
      if (em() != m) {
        fprintf(stderr, "the object has another edit mesh\n");
        return failures + 1;
      }
      failures += edit_mesh_changed(m, before);
      // The mesh data can be unchanged while the table for edge lookups is not, so it is checked
      // separately.
      failures += edge_table_misses(m);
      return failures;
    });
  }
}

TEST_F(MergeOperator, TypeListOffersFirstAndLastOnlyForVertexEnds)
{
  wmOperatorType *ot = WM_operatortype_lookup_silent("MESH_OT_merge");
  // Asks for the enum's items as they are for the given context and joins their identifiers, so
  // order and presence can be compared in one string.
  auto identifiers = [&](bContext *ctx) {
    PointerRNA ptr;
    WM_op_properties_pointer_make(&ptr, "MESH_OT_merge");
    PropertyRNA *prop = RNA_struct_lookup_property(&ptr, "type");
    const EnumPropertyItem *items = nullptr;
    int count = 0, free = 0;
    RNA_property_enum_item_list(ctx, &ptr, prop, &items, &count, &free);
    std::string out;
    // The item list ends at an entry without an identifier.
    for (const EnumPropertyItem *it = items; it && it->identifier; it++) {
      out += std::string(it->identifier) + " ";
    }
    if (free) {
      // Only a list built for this call is handed over to the caller; a static one must not be
      // freed.
      MEM_free_block(const_cast<EnumPropertyItem *>(items));
    }
    WM_op_properties_release(&ptr);
    return out;
  };
  ASSERT_NE(ot, nullptr);
  m->selectmode = SCE_SELECT_VERTEX;
  EM_flag_clear_all(m, EM_SELECT);
  EXPECT_EQ(identifiers(C), "CENTER CURSOR COLLAPSE ");
  // Without a context there is no selection to look at, so the full list is offered.
  EXPECT_EQ(identifiers(nullptr), "FIRST LAST CENTER CURSOR COLLAPSE ");
  EM_selection_history_add(m, vert(0), EDITVERT);
  // A single vertex entry is both the first and the last of the history, so both choices appear.
  EXPECT_EQ(identifiers(C), "FIRST LAST CENTER CURSOR COLLAPSE ");
  EditMeshEdge *eed = static_cast<EditMeshEdge *>(m->edges.first);
  EM_selection_history_add(m, eed, EDITEDGE);
  // The edge is now the last entry and the vertex still the first, so only the last choice goes.
  EXPECT_EQ(identifiers(C), "FIRST CENTER CURSOR COLLAPSE ");
  m->selectmode = SCE_SELECT_EDGE;
  // The history is unchanged and still starts with a vertex; leaving vertex mode alone removes the
  // remaining choice.
  EXPECT_EQ(identifiers(C), "CENTER CURSOR COLLAPSE ");
}

} // namespace

/* ---- After a transform ---- */

TEST_F(EditMeshContextTest, AfterTransformWeldsOnlyWhenTheSceneAsksAndTheMeshHasNoMultires)
{
  struct Case {
    const char *what;
    short automerge;
    bool multires;
    int removed;
  };
  const Case cases[] = {
      {"automerge off", 0, false, 0},
      {"automerge on", 1, false, 1},
      {"multires data", 1, true, 0},
  };
  /* The selected loose vertex was dropped onto the unselected corner beside it. */
  edit({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0.0005f, 0, 0}}, {{0, 1, 2, 0}});
  for (const Case &c : cases) {
    // Brings back all four vertices, since the case with automerge on has welded one away.
    EM_editmesh_from_mesh(scene, obedit);
    EditMesh *m = em();
    EM_flag_clear_all(m, EM_SELECT);
    // The loose vertex was listed last, so it is the end of the vertex list.
    static_cast<EditMeshVert *>(m->verts.last)->select |= EM_SELECT;
    scene->toolsettings->automerge = c.automerge;
    Mesh *me = static_cast<Mesh *>(obedit->data);
    Multires mr{};
    // Only the presence of multires data is needed here, so an empty struct on the stack will do.
    me->mr = c.multires ? &mr : nullptr;
    EXPECT_EQ(EM_merge_doubles_after_transform(scene, obedit, 1), c.removed) << c.what;
    EXPECT_EQ(m->totvert, 4 - c.removed) << c.what;
    // The struct dies with this round of the loop, so the mesh must let go of it before that.
    me->mr = nullptr;
  }
  // Switched on again so that the zero below can come only from the null object and not from the
  // setting.
  scene->toolsettings->automerge = 1;
  EXPECT_EQ(EM_merge_doubles_after_transform(scene, nullptr, 1), 0) << "no edit object";
}
