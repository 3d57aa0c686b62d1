/*
 * Checks the Euler operators that build and change a QMesh, and the checks that report a broken
 * structure. Tests start from the fixture's builders, which open an edit session, apply an
 * operator, and look at its result, the element counts and the cycles of loops. Ending the session
 * runs the structure check, and an empty output from it means that no problem was found. An
 * operator that refuses its input returns null or 0, and the tests then verify that the counts did
 * not change. The later tests damage a structure on purpose and expect the error text on standard
 * output.
 */
#include "QME_qmesh.h"

#include "QVI_listbase.h"
#include "qmesh_fixture.h"

#include <gtest/gtest.h>

#include <functional>

// The whole text of one report, without a line break. Comparing for equality therefore demands
// exactly one report, while searching for it accepts one or more.
static const char kError[] = "QME modelling error!";

TEST(QMeshEuler, EdgeFromVertexToItselfIsRefused)
{
  QMeshBuild b = qmesh_build({{0, 0, 0}}, {});
  EXPECT_EQ(QME_make_edge(b.bm, b.verts[0], b.verts[0]), nullptr);
  EXPECT_EQ(b.bm->totedge, 0);
  // The refusal has to come before the vertex is touched: an edge pointer left here would point to
  // an edge that was never added.
  EXPECT_EQ(b.verts[0]->edge, nullptr);
  EXPECT_EQ(qmesh_end_and_check(b.bm), "");
  QME_mesh_destroy(b.bm);
}

TEST(QMeshEuler, SquareFaceWalksItsCornersInOrder)
{
  QMeshBuild b = qmesh_build({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 1, 2, 3}});
  ASSERT_NE(b.faces[0], nullptr);
  // Vertex ids follow the order of creation, so in a fresh build they equal the indices passed to
  // qmesh_build.
  EXPECT_EQ(qmesh_face_vert_ids(b.faces[0]), (std::vector<int>{0, 1, 2, 3}));
  for (QME_EdgeRec *e : b.edges) {
    // With a single face each edge carries one loop; a second face on the edge would make it 2.
    EXPECT_EQ(QME_radial_length(e), 1);
  }
  EXPECT_EQ(b.bm->totloop, 4);
  EXPECT_EQ(qmesh_end_and_check(b.bm), "");
  QME_mesh_destroy(b.bm);
}

/* Edge lists that the face operator refuses; nothing is added and the structure stays sound. */
TEST(QMeshEuler, FaceFromBadEdgeListsIsRefused)
{
  // Each row makes the edges it needs among six loose vertices and returns what the face operator
  // gave.
  struct Row {
    const char *name;
    std::function<QME_PolyRec *(QMeshBuild &)> make;
  };
  const Row rows[] = {
      {"two separate loops",
       [](QMeshBuild &b) {
         QME_Vert **v = b.verts.data();
         // Two closed triangles, 0-1-2 and 3-4-5. Every vertex has exactly two of the listed
         // edges, so counting edges per vertex does not reveal the fault; only the walk does, as
         // it returns to vertex 0 after three of the six edges.
         QME_EdgeRec *e[6] = {qmesh_edge_between(b, v[0], v[1]), qmesh_edge_between(b, v[1], v[2]),
                              qmesh_edge_between(b, v[2], v[0]), qmesh_edge_between(b, v[3], v[4]),
                              qmesh_edge_between(b, v[4], v[5]), qmesh_edge_between(b, v[5], v[3])};
         QME_PolyRec *f = QME_make_face(b.bm, v[0], v[1], e, 6);
         for (QME_EdgeRec *edge : e) {
           // The refusal leaves eulerFlag set on the listed edges. A later attempt can meet such
           // marks, which is the situation the last row sets up.
           EXPECT_NE(edge->eulerFlag, 0) << "the edges stay marked";
         }
         return f;
       }},
      {"first edge does not join the two vertices",
       [](QMeshBuild &b) {
         QME_Vert **v = b.verts.data();
         // The three edges do form a proper triangle; what is wrong is the start, since e[0] joins
         // 0 and 1 while the call names 0 and 2.
         QME_EdgeRec *e[3] = {qmesh_edge_between(b, v[0], v[1]), qmesh_edge_between(b, v[1], v[2]),
                              qmesh_edge_between(b, v[2], v[0])};
         return QME_make_face(b.bm, v[0], v[2], e, 3);
       }},
      {"fewer than two edges",
       [](QMeshBuild &b) {
         // One edge cannot close a face. Two can, as the test of the two-corner face shows.
         QME_EdgeRec *e = qmesh_edge_between(b, b.verts[0], b.verts[1]);
         return QME_make_face(b.bm, b.verts[0], b.verts[1], &e, 1);
       }},
      {"a missing edge",
       [](QMeshBuild &b) {
         QME_EdgeRec *e[2] = {qmesh_edge_between(b, b.verts[0], b.verts[1]), nullptr};
         return QME_make_face(b.bm, b.verts[0], b.verts[1], e, 2);
       }},
      /* Two listed edges and a third edge still marked by an earlier attempt pass the
       * two-candidates test, but the walk leaves the list; it stops after n vertices. */
      {"walk led away by a stale mark",
       [](QMeshBuild &b) {
         QME_Vert **v = b.verts.data();
         QME_EdgeRec *e[2] = {qmesh_edge_between(b, v[0], v[1]), qmesh_edge_between(b, v[1], v[2])};
         // The third edge is marked by hand but not listed. With it the marked edges close a
         // triangle of three vertices, while the call announces only two.
         qmesh_edge_between(b, v[2], v[0])->eulerFlag = 1;
         return QME_make_face(b.bm, v[0], v[1], e, 2);
       }},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    // A new structure for each row keeps the marks left by one refusal from reaching the next.
    QMeshBuild b =
        qmesh_build({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {5, 0, 0}, {6, 0, 0}, {5, 1, 0}}, {});
    EXPECT_EQ(row.make(b), nullptr);
    // Only faces and loops are expected to be zero; the edges made by the row remain in the
    // structure.
    EXPECT_EQ(b.bm->totpoly, 0);
    EXPECT_EQ(b.bm->totloop, 0);
    EXPECT_EQ(qmesh_end_and_check(b.bm), "");
    QME_mesh_destroy(b.bm);
  }
}

TEST(QMeshEuler, JoinEdgeKillVertRefusesBadVertices)
{
  /* Vertex 0 of a fan has three edges. */
  QMeshBuild fan = qmesh_build({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {-1, 0, 0}}, {});
  // Killing a vertex merges its two edges into one, so a vertex with three edges has no single
  // result and the call returns 0.
  QME_EdgeRec *spoke = qmesh_edge_between(fan, fan.verts[0], fan.verts[1]);
  qmesh_edge_between(fan, fan.verts[0], fan.verts[2]);
  qmesh_edge_between(fan, fan.verts[0], fan.verts[3]);
  EXPECT_EQ(QME_join_edge_kill_vert(fan.bm, spoke, fan.verts[0]), 0);
  EXPECT_EQ(fan.bm->totvert, 4);
  EXPECT_EQ(qmesh_end_and_check(fan.bm), "");
  QME_mesh_destroy(fan.bm);

  /* Both edges of vertex 0 run to vertex 1. */
  QMeshBuild twin = qmesh_build({{0, 0, 0}, {1, 0, 0}}, {});
  // Both edges are made directly, because qmesh_edge_between would find the first and return it
  // again. Merging them would leave an edge from vertex 1 to itself.
  QME_EdgeRec *e1 = QME_make_edge(twin.bm, twin.verts[0], twin.verts[1]);
  QME_make_edge(twin.bm, twin.verts[0], twin.verts[1]);
  EXPECT_EQ(QME_join_edge_kill_vert(twin.bm, e1, twin.verts[0]), 0);
  EXPECT_EQ(twin.bm->totedge, 2);
  EXPECT_EQ(qmesh_end_and_check(twin.bm), "");
  QME_mesh_destroy(twin.bm);
}

/* Splitting an edge and then killing the new vertex gives the two faces back. */
TEST(QMeshEuler, SplitEdgeOfTwoFacesAndJoinItBack)
{
  QMeshBuild b = qmesh_build_grid(2, 1);
  // In a grid two quads wide a row has three vertices, so 1 is (1, 0) and 4 is (1, 1), and their
  // edge is the one both quads share.
  QME_EdgeRec *middle = qmesh_edge_between(b, b.verts[1], b.verts[4]);
  QME_EdgeRec *new_edge = nullptr;
  // The old edge keeps its end at vertex 4 and now starts at the new vertex; the new edge covers
  // the stretch to vertex 1. Each of the two faces gains a corner.
  QME_Vert *nv = QME_split_edge_make_vert(b.bm, b.verts[1], middle, &new_edge);
  ASSERT_NE(nv, nullptr);
  ASSERT_NE(new_edge, nullptr);
  EXPECT_EQ(qmesh_face_sizes(b.bm), (std::vector<int>{5, 5}));
  EXPECT_EQ(QME_radial_length(middle), 2);
  EXPECT_EQ(QME_radial_length(new_edge), 2);
  EXPECT_TRUE(QME_verts_in_edge(nv, b.verts[4], middle));
  EXPECT_TRUE(QME_verts_in_edge(nv, b.verts[1], new_edge));
  EXPECT_EQ(QME_mesh_check(b.bm, 1), 1);

  // Removing new_edge with its vertex has to stretch middle back to vertex 1. The counts are those
  // of the untouched grid: 3 upright and 4 level edges make 7, and two quads have 8 loops.
  EXPECT_EQ(QME_join_edge_kill_vert(b.bm, new_edge, nv), 1);
  EXPECT_EQ(qmesh_face_sizes(b.bm), (std::vector<int>{4, 4}));
  EXPECT_TRUE(QME_verts_in_edge(b.verts[1], b.verts[4], middle));
  EXPECT_EQ(b.bm->totvert, 6);
  EXPECT_EQ(b.bm->totedge, 7);
  EXPECT_EQ(b.bm->totloop, 8);
  EXPECT_EQ(qmesh_end_and_check(b.bm), "");
  QME_mesh_destroy(b.bm);
}

TEST(QMeshEuler, SplitFaceAndJoinItBack)
{
  QMeshBuild b =
      qmesh_build({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {5, 5, 0}}, {{0, 1, 2, 3}});
  QME_PolyRec *f = b.faces[0];
  // Vertex 4 is loose. The edge count checked next shows that no edge was made before the refusal.
  EXPECT_EQ(QME_split_face_make_edge(b.bm, f, b.verts[0], b.verts[4], nullptr), nullptr)
      << "a vertex not on the face";
  EXPECT_EQ(b.bm->totedge, 4);

  QME_LoopRec *new_loop = nullptr;
  // The square is cut along 0-2. f keeps vertex 1 and f2 takes vertex 3; the new loop belongs to
  // f2 and starts at vertex 0.
  QME_PolyRec *f2 = QME_split_face_make_edge(b.bm, f, b.verts[0], b.verts[2], &new_loop);
  ASSERT_NE(f2, nullptr);
  ASSERT_NE(new_loop, nullptr);
  EXPECT_EQ(new_loop->v, b.verts[0]);
  EXPECT_EQ(new_loop->f, f2);
  // The ids are read from the first loop, so the order also shows the direction: f runs the new
  // edge from 2 to 0 and f2 from 0 to 2, opposite ways, as joining them again requires.
  EXPECT_EQ(qmesh_face_vert_ids(f), (std::vector<int>{2, 0, 1}));
  EXPECT_EQ(qmesh_face_vert_ids(f2), (std::vector<int>{0, 2, 3}));
  EXPECT_EQ(QME_radial_length(new_loop->e), 2);
  EXPECT_EQ(QME_mesh_check(b.bm, 1), 1);

  // The first face passed survives and is returned; f2 and the edge are gone afterwards, so
  // neither f2 nor new_loop may be used from here on.
  EXPECT_EQ(QME_join_faces_kill_edge(b.bm, f, f2, new_loop->e), f);
  EXPECT_EQ(f->len, 4u);
  EXPECT_EQ(b.bm->totpoly, 1);
  EXPECT_EQ(b.bm->totedge, 4);
  EXPECT_EQ(b.bm->totloop, 4);
  EXPECT_EQ(qmesh_end_and_check(b.bm), "");
  QME_mesh_destroy(b.bm);
}

TEST(QMeshEuler, JoinFacesRefusals)
{
  /* f0 runs 0-1-2-3; f1 shares the consecutive edges 0-1 and 1-2 with it, reversed. */
  QMeshBuild two_edges = qmesh_build({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, -1, 0}},
                                     {{0, 1, 2, 3}, {2, 1, 0, 4}});
  ASSERT_NE(two_edges.faces[1], nullptr);
  QME_EdgeRec *e12 = qmesh_edge_between(two_edges, two_edges.verts[1], two_edges.verts[2]);
  // Joining across 1-2 alone would leave the edge 0-1 with the resulting face on both of its
  // sides.
  EXPECT_EQ(QME_join_faces_kill_edge(two_edges.bm, two_edges.faces[0], two_edges.faces[1], e12),
            nullptr);
  EXPECT_EQ(two_edges.bm->totpoly, 2);
  // A face cannot be joined with itself.
  EXPECT_EQ(QME_join_faces_kill_edge(two_edges.bm, two_edges.faces[0], two_edges.faces[0], e12),
            nullptr);
  EXPECT_EQ(qmesh_end_and_check(two_edges.bm), "");
  QME_mesh_destroy(two_edges.bm);

  /* Two triangles on the edge 0-1 running the same way. */
  QMeshBuild same_way =
      qmesh_build({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, -1, 0}}, {{0, 1, 2}, {0, 1, 3}});
  // Both triangles run this edge from 0 to 1, so their outlines do not fit together into one cycle
  // unless one of them is reversed first.
  QME_EdgeRec *e01 = qmesh_edge_between(same_way, same_way.verts[0], same_way.verts[1]);
  EXPECT_EQ(QME_join_faces_kill_edge(same_way.bm, same_way.faces[0], same_way.faces[1], e01),
            nullptr);
  EXPECT_EQ(same_way.bm->totpoly, 2);
  EXPECT_EQ(qmesh_end_and_check(same_way.bm), "");
  QME_mesh_destroy(same_way.bm);
}

TEST(QMeshEuler, ReverseTwoCornerFaceExchangesItsEdges)
{
  QMeshBuild b = qmesh_build({{0, 0, 0}, {1, 0, 0}}, {});
  // Two separate edges between the same vertices are needed, so they are made directly rather than
  // through qmesh_edge_between.
  QME_EdgeRec *e[2] = {QME_make_edge(b.bm, b.verts[0], b.verts[1]),
                       QME_make_edge(b.bm, b.verts[0], b.verts[1])};
  QME_PolyRec *f = QME_make_face(b.bm, b.verts[0], b.verts[1], e, 2);
  ASSERT_NE(f, nullptr);
  QME_LoopRec *first = f->firstLoop;
  EXPECT_EQ(first->e, e[0]);
  EXPECT_EQ(first->next->e, e[1]);
  // With two corners the vertex order is the same in both directions, so the reversal shows only
  // in the edges: each loop keeps its place and takes the other's edge.
  EXPECT_EQ(QME_reverse_face_loops(b.bm, f), 1);
  EXPECT_EQ(first->e, e[1]);
  EXPECT_EQ(first->next->e, e[0]);
  EXPECT_EQ(qmesh_end_and_check(b.bm), "");
  QME_mesh_destroy(b.bm);
}

TEST(QMeshEuler, ReverseQuadRunsTheOtherWay)
{
  QMeshBuild b = qmesh_build({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 1, 2, 3}});
  EXPECT_EQ(QME_reverse_face_loops(b.bm, b.faces[0]), 1);
  // The first loop stays at vertex 0 and only the direction changes.
  EXPECT_EQ(qmesh_face_vert_ids(b.faces[0]), (std::vector<int>{0, 3, 2, 1}));
  EXPECT_EQ(qmesh_end_and_check(b.bm), "");
  QME_mesh_destroy(b.bm);
}

TEST(QMeshStructure, NewFaceStartsClearInAReusedSlot)
{
  QMesh *bm = QME_mesh_create(4, 4, 4, 4);
  QME_PolyRec *f = QME_add_poly(bm, nullptr);
  // Values other than zero are left in the slot, so that a new face which did not clear it would
  // show them.
  f->flag = 3;
  f->hidden = 1;
  f->mat_nr = 7;
  // The face is unlinked while its record is still valid, because unlinking reads its list
  // pointers.
  QVI_list_unlink(&bm->polys, f);
  QME_free_poly(bm, f);
  QME_PolyRec *g = QME_add_poly(bm, nullptr);
  // Getting the same address back is what gives the checks below their meaning: the old values
  // were in this very memory.
  EXPECT_EQ(g, f) << "the pool hands the slot out again";
  EXPECT_EQ(g->flag, 0);
  EXPECT_EQ(g->hidden, 0);
  EXPECT_EQ(g->mat_nr, 0);
  EXPECT_EQ(g->id, 1) << "ids are not reused";
  QME_mesh_destroy(bm);
}

/* A broken structure is reported once per problem met; with the halt flag at the first. */
TEST(QMeshStructure, BrokenStructureIsReported)
{
  struct Row {
    const char *name;
    std::function<void(QMeshBuild &)> damage;
  };
  const Row rows[] = {
      {"edge with equal ends", [](QMeshBuild &b) { b.edges[0]->v2 = b.edges[0]->v1; }},
      {"vertex without its edge", [](QMeshBuild &b) { b.verts[2]->edge = nullptr; }},
      {"loop of another face", [](QMeshBuild &b) { b.faces[0]->firstLoop->f = nullptr; }},
      {"radial cycle shorter than its loops",
       [](QMeshBuild &b) {
         QME_LoopRec *l = b.faces[0]->firstLoop;
         l->radialLink.next = l->radialLink.prev = nullptr;
       }},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    QMeshBuild b = qmesh_build({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
    // The session is ended while the structure is still sound, so the reports captured below come
    // only from the explicit checks.
    QME_edit_end(b.bm);
    row.damage(b);
    // -1 is neither possible result, so it would show if the check had not run.
    int halted = -1;
    EXPECT_EQ(qmesh_stdout_of([&] { halted = QME_mesh_check(b.bm, 1); }), kError);
    EXPECT_EQ(halted, 0);
    int carried_on = -1;
    // Without the halt flag one damage may trip several checks, so the text is searched for and
    // not counted. The return value is then 1 although problems were found.
    EXPECT_NE(qmesh_stdout_of([&] { carried_on = QME_mesh_check(b.bm, 0); }).find(kError),
              std::string::npos);
    EXPECT_EQ(carried_on, 1);
    QME_mesh_destroy(b.bm);
  }
}

TEST(QMeshStructure, EditEndReportsCountsThatDoNotMatchTheLists)
{
  QMeshBuild b = qmesh_build({{0, 0, 0}, {1, 0, 0}}, {});
  // The vertex list holds two entries, so only the count is wrong.
  b.bm->totvert = 3;
  EXPECT_EQ(qmesh_end_and_check(b.bm), kError);
  // The scratch array has to be gone even when the session ends with a report.
  EXPECT_EQ(b.bm->vertScratch, nullptr);
  EXPECT_EQ(b.bm->vertScratchLen, 0);
  // The true count is restored before the structure is destroyed.
  b.bm->totvert = 2;
  QME_mesh_destroy(b.bm);
}

/* An operator that meets a vertex whose edge does not hold it reports and goes on. */
TEST(QMeshStructure, OperatorReportsAFailedCheckAndCompletes)
{
  QMeshBuild b = qmesh_build({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}}, {});
  QME_EdgeRec *far = QME_make_edge(b.bm, b.verts[2], b.verts[3]);
  // The vertex now points at the edge 2-3, which does not contain it.
  b.verts[0]->edge = far;
  QME_EdgeRec *e = nullptr;
  EXPECT_NE(qmesh_stdout_of([&] { e = QME_make_edge(b.bm, b.verts[0], b.verts[1]); }).find(kError),
            std::string::npos);
  EXPECT_NE(e, nullptr);
  EXPECT_EQ(b.bm->totedge, 2);
  // The pointer is set to an edge that does hold the vertex before the session ends.
  b.verts[0]->edge = e;
  QME_edit_end(b.bm);
  QME_mesh_destroy(b.bm);
}
