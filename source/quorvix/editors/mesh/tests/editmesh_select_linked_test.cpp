/* Linked selection: growth over visible edges, the seam-limited flood over faces and its default
 * in face mode, deselection that keeps shared corners, and the picks that find nothing. */

#include "editmesh_selection_ops_fixture.h"
#include "editmesh_test_fixture.h"

#include "object_types.h"

#include <gtest/gtest.h>

namespace
{

TEST(LinkedAll, GrowsOverVisibleEdgesOnlyAndFlushesToFaces)
{
  // The two quads share no vertex or edge, so b stands for geometry that the growth must leave
  // alone.
  EditMeshFixture f;
  EditMeshFace *a = f.quad(0);
  EditMeshFace *b = f.quad(3);
  /* A chain from a's corner whose second edge is hidden. */
  EditMeshVert *p = f.vert(-1, 0, 0), *q = f.vert(-2, 0, 0);
  EM_edge_create(f.em, a->v1, p, nullptr);
  EM_edge_create(f.em, p, q, nullptr)->hide = EM_EDGE_HIDDEN;
  // A single corner is the seed, set as a bare flag with nothing flushed to its edges or face. The
  // growth has to run round a's own edges to v1 before it can step to p, and the checks on a->e1
  // and a show that the flush happened afterwards.
  a->v3->select = EM_SELECT;
  EM_linked_all_select(f.em);
  EXPECT_EQ(a->select & EM_SELECT, EM_SELECT);
  EXPECT_EQ(a->e1->select & EM_SELECT, EM_SELECT);
  EXPECT_EQ(p->select & EM_SELECT, EM_SELECT);
  EXPECT_EQ(q->select & EM_SELECT, 0) << "a hidden edge is not crossed";
  EXPECT_EQ(b->select & EM_SELECT, 0);
  EXPECT_EQ(b->v1->select & EM_SELECT, 0);
}

// Adds nothing to the operator fixture; it only gives these tests a suite name of their own.
class LinkedSelect : public EditMeshOperatorTest
{
};

/* Three quads in a row, centres at world x -0.4, 0, 0.4; a seam between the second and third. */
TEST_F(LinkedSelect, LimitedPicksStayOnTheirIslandAndFaceModeLimitsByDefault)
{
  scene->toolsettings->selectmode = SCE_SELECT_FACE;
  grid(3, 1, 0.4f, -0.6f, -0.2f);
  // Grid corner x = 2 lies at -0.6 + 2 * 0.4 = 0.2, so this is the edge between the second and
  // third quads.
  edge(2, 0, 2, 1)->seam = 255;
  struct Case {
    const char *name;
    float x;
    int limit; /* -1 left unset */
    std::set<int> faces;
  };
  const Case cases[] = {
      {"face mode limits by default", -0.4f, -1, {0, 1}},
      {"the other island", 0.4f, -1, {2}},
      {"limit passed true", 0.0f, 1, {0, 1}},
      {"limit passed false crosses the seam", -0.4f, 0, {0, 1, 2}},
  };
  for (const Case &c : cases) {
    // Each case starts from an empty selection, so faces left by an earlier one cannot be counted:
    // the second case expects only {2} right after the first has selected {0, 1}.
    EM_flag_clear_all(em(), EM_SELECT);
    const auto at = pixel(c.x, 0);
    const int result = run(
        "MESH_OT_select_linked_pick",
        [&](PointerRNA *ptr) {
          // The property is set only for 0 and 1. With -1 it stays untouched, which lets the
          // operator fall back on its default for the select mode.
          if (c.limit >= 0) {
            RNA_boolean_set(ptr, "limit", c.limit);
          }
        },
        at.data());
    EXPECT_EQ(result, OPERATOR_FINISHED) << c.name;
    std::set<int> got;
    for (int i = 0; i < 3; i++) {
      if (face(i, 0)->select & EM_SELECT) {
        got.insert(i);
      }
    }
    EXPECT_EQ(got, c.faces) << c.name;
    EXPECT_TRUE(wm_notifier_is_queued(&wm, 0x105A0000u, obedit->data)) << c.name;
  }
}

TEST_F(LinkedSelect, SelectLinkedAllLimitedGrowsTheSelectionToItsIsland)
{
  scene->toolsettings->selectmode = SCE_SELECT_FACE;
  grid(3, 1, 0.4f, -0.6f, -0.2f);
  edge(1, 0, 1, 1)->seam = 255;
  // The seed is the middle quad, right of the seam, so its island is the second and third quads.
  EM_face_select_flag_set(face(1, 0), 1);
  EXPECT_EQ(run("MESH_OT_select_linked", [](PointerRNA *p) { RNA_boolean_set(p, "limit", 1); }),
            OPERATOR_FINISHED);
  EXPECT_EQ(selected_faces(), (std::set<EditMeshFace *>{face(1, 0), face(2, 0)}));
  EXPECT_EQ(run("MESH_OT_select_linked", [](PointerRNA *p) { RNA_boolean_set(p, "limit", 1); }),
            OPERATOR_CANCELLED)
      << "nothing left to change";
  // Here limit is left unset and the seam is crossed although the mode is faces; the pick operator
  // limits itself in that mode.
  EXPECT_EQ(run("MESH_OT_select_linked"), OPERATOR_FINISHED);
  EXPECT_EQ(selected_faces().size(), 3u) << "unlimited: over the seam";
}

TEST_F(LinkedSelect, DeselectingOneIslandKeepsTheVertexItSharesWithASelectedOne)
{
  scene->toolsettings->selectmode = SCE_SELECT_FACE;
  // The quads meet only at vertex 2, (-0.2, -0.2), and have no edge in common. The limited flood
  // passes from face to face over edges, so it treats them as two islands, while growth over edges
  // from vertex to vertex would get through that corner.
  edit({{-0.8f, -0.8f, 0}, {-0.2f, -0.8f, 0}, {-0.2f, -0.2f, 0}, {-0.8f, -0.2f, 0},
        {0.4f, -0.2f, 0}, {0.4f, 0.4f, 0}, {-0.2f, 0.4f, 0}},
       {{0, 1, 2, 3}, {2, 4, 5, 6}});
  EM_flag_set_all(em(), EM_SELECT);
  const auto at = pixel(-0.5f, -0.5f);
  EXPECT_EQ(run("MESH_OT_select_linked_pick", [](PointerRNA *p) { RNA_boolean_set(p, "deselect", 1); },
                at.data()),
            OPERATOR_FINISHED);
  // The checks below rely on the edit mesh keeping the faces in the order given: the first is the
  // quad under the pick, the next the one that stays selected.
  auto *first = static_cast<EditMeshFace *>(em()->faces.first);
  EXPECT_EQ(first->select & EM_SELECT, 0);
  EXPECT_EQ(first->next->select & EM_SELECT, EM_SELECT);
  EXPECT_EQ(first->v3->select & EM_SELECT, EM_SELECT) << "shared with the selected face";
  EXPECT_EQ(first->v1->select & EM_SELECT, 0);
}

TEST_F(LinkedSelect, UnlimitedPickSelectsTheConnectedPartOnly)
{
  scene->toolsettings->selectmode = SCE_SELECT_VERTEX;
  // The last 0 of the second face only says that it is a triangle. It does not join it to vertex
  // 0, so the two parts stay unconnected.
  edit({{-0.8f, -0.8f, 0}, {-0.4f, -0.8f, 0}, {-0.4f, -0.4f, 0}, {-0.8f, -0.4f, 0},
        {0.4f, 0.4f, 0}, {0.8f, 0.4f, 0}, {0.8f, 0.8f, 0}},
       {{0, 1, 2, 3}, {4, 5, 6, 0}}); /* a quad and a triangle apart */
  const auto at = pixel(-0.8f, -0.8f);
  EXPECT_EQ(run("MESH_OT_select_linked_pick", {}, at.data()), OPERATOR_FINISHED);
  EXPECT_EQ(selected_count(em()->verts), 4);
  EXPECT_EQ(selected_faces().size(), 1u);
  EXPECT_EQ(selected_edges(), 4);
}

TEST_F(LinkedSelect, EmptySpaceCancelsTheUnlimitedPickAndLeavesTheLimitedOneUnchanged)
{
  scene->toolsettings->selectmode = SCE_SELECT_FACE;
  grid(1, 1, 0.4f, -0.9f, -0.9f);
  const short nowhere[2] = {199, 99};
  struct Case {
    int limit;
    int result;
  };
  // Only the return value tells the two picks apart when nothing is hit; the selection stays empty
  // for both.
  for (const Case c : {Case{0, OPERATOR_CANCELLED}, Case{1, OPERATOR_FINISHED}}) {
    EXPECT_EQ(run("MESH_OT_select_linked_pick", [&](PointerRNA *p) { RNA_boolean_set(p, "limit", c.limit); },
                  nowhere),
              c.result)
        << "limit " << c.limit;
    EXPECT_TRUE(selected_faces().empty());
  }
}

TEST_F(LinkedSelect, LimitedSelectionOfLooseEdgesCancels)
{
  // There are no faces here for the seam-limited flood to run over. Everything is selected first,
  // so the cancel cannot come from a missing selection.
  edit({{0, 0, 0}, {0.5f, 0, 0}, {0.5f, 0.5f, 0}}, {}, {{0, 1}, {1, 2}});
  EM_flag_set_all(em(), EM_SELECT);
  EXPECT_EQ(run("MESH_OT_select_linked", [](PointerRNA *p) { RNA_boolean_set(p, "limit", 1); }),
            OPERATOR_CANCELLED);
}

} // namespace
