/* The selection commands: all and its toggle, inverse, more, less, random, by corner count, sharp
 * edges, linked flat faces, non-manifold geometry, every n-th and by material, with the reports
 * of the modes they refuse. */

#include "editmesh_selection_ops_fixture.h"

#include "QVI_listbase.h"

#include <gtest/gtest.h>

namespace
{

// Runs the mesh selection operators by name on small meshes and checks the result code, the
// selected counts, the last report and, in some tests, the queued notifier. A test sets the
// scene's select mode, builds a mesh with grid(), edit() or bent(), marks a starting selection and
// calls run(). A later change of mode on the same mesh goes to em()->selectmode instead of the
// scene. The mesh lives in obedit, so a test that builds a second one frees the previous one
// first. The material test calls the selection functions directly, without an operator.
class SelectOps : public EditMeshOperatorTest
{
protected:
  /* Two quads in z = 0 and a third standing up at x = 2 (normal along x). */
  EditMesh *bent()
  {
    EditMesh *m = edit({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 0}, {2, 1, 0},
                        {2, 0, 1}, {2, 1, 1}},
                       {{0, 1, 2, 3}, {1, 4, 5, 2}, {4, 6, 7, 5}});
    // The winding 4, 6, 7, 5 gives the third quad the normal (-1, 0, 0), at right angles to the +z
    // of the other two, so edge 4-5 is the only bend.
    EM_normals_recompute(m);
    return m;
  }
  EditMeshVert *v(int i) { return static_cast<EditMeshVert *>(QVI_list_link_at(&em()->verts, i)); }
  EditMeshFace *f(int i) { return static_cast<EditMeshFace *>(QVI_list_link_at(&em()->faces, i)); }
  // Names an edge by its end vertices, so a test need not know the order in which the faces
  // created their edges.
  EditMeshEdge *e(int a, int b) { return EM_edge_lookup(em(), v(a), v(b)); }
  static PropSet action(int value)
  {
    // The value is captured by copy because the setter runs later, inside run(). As used below, 0
    // toggles, 1 selects and 2 deselects.
    return [value](PointerRNA *p) { RNA_enum_set(p, "action", value); };
  }
  static PropSet sharpness(float value)
  {
    // Degrees between the faces themselves, so their normals may differ by 180 - value: 135 allows
    // a bend of 45 degrees, 90 allows 90 and 80 allows 100.
    return [value](PointerRNA *p) { RNA_float_set(p, "sharpness", value); };
  }
};

TEST_F(SelectOps, ToggleWithAnEdgeSelectedDeselectsAndWithNothingSelectsTheVisible)
{
  scene->toolsettings->selectmode = SCE_SELECT_EDGE;
  // Two quads in a row have 3 x 2 = 6 vertices; hiding one corner leaves the 5 expected below.
  grid(2, 1);
  vert(2, 1)->hide = 1;
  // One selected edge is enough for the toggle to count the mesh as having a selection, so the
  // first run clears.
  EM_edge_select_flag_set(edge(0, 0, 1, 0), 1);
  EXPECT_EQ(run("MESH_OT_select_all", action(0)), OPERATOR_FINISHED);
  EXPECT_EQ(selected_count(em()->verts), 0);
  EXPECT_EQ(selected_edges(), 0);
  EXPECT_TRUE(wm_notifier_is_queued(&wm, 0x105A0000u, obedit->data));
  // The same toggle now starts from the empty selection the first run left, so it selects.
  EXPECT_EQ(run("MESH_OT_select_all", action(0)), OPERATOR_FINISHED);
  EXPECT_EQ(selected_count(em()->verts), 5) << "the hidden vertex stays out";
  EXPECT_EQ(run("MESH_OT_select_all", action(2)), OPERATOR_FINISHED);
  EXPECT_EQ(selected_count(em()->verts), 0);
  EXPECT_EQ(run("MESH_OT_select_all", action(1)), OPERATOR_FINISHED);
  EXPECT_EQ(selected_count(em()->verts), 5);
}

TEST_F(SelectOps, InverseFlipsTheLowestKindOfTheSelectMode)
{
  struct Case {
    short mode;
    int verts_after;
  };
  /* One of two quads selected: in vertex mode its four corners turn off and the other two on;
   * in face mode the other face takes its corners, shared ones included. */
  for (const Case c : {Case{SCE_SELECT_VERTEX, 2}, Case{SCE_SELECT_FACE, 4}}) {
    scene->toolsettings->selectmode = c.mode;
    // From the second case on a mesh already exists and has to go before grid() builds the next.
    if (obedit) {
      edit_mesh_free(obedit);
    }
    grid(2, 1);
    EM_face_select_flag_set(face(0, 0), 1);
    EXPECT_EQ(run("MESH_OT_select_inverse"), OPERATOR_FINISHED);
    EXPECT_EQ(selected_count(em()->verts), c.verts_after) << "mode " << c.mode;
    // Holds in both modes: in vertex mode the face loses its corners, in face mode it is flipped
    // itself.
    EXPECT_EQ(face(0, 0)->select & EM_SELECT, 0);
  }
}

TEST_F(SelectOps, MoreTakesTheNeighboursAndLessOnALoneFaceDeselectsIt)
{
  scene->toolsettings->selectmode = SCE_SELECT_VERTEX;
  grid(2, 2);
  vert(1, 1)->select = EM_SELECT;
  EXPECT_EQ(run("MESH_OT_select_more"), OPERATOR_FINISHED);
  // The centre and its four edge neighbours. The grid's corners are only diagonal neighbours, so
  // each face still lacks one corner and none is selected.
  EXPECT_EQ(selected_count(em()->verts), 5);
  EXPECT_EQ(selected_edges(), 4);
  EXPECT_TRUE(selected_faces().empty());
  // The second step reaches the four corners, which completes all nine vertices and so all four
  // faces.
  EXPECT_EQ(run("MESH_OT_select_more"), OPERATOR_FINISHED);
  EXPECT_EQ(selected_faces().size(), 4u);
  EXPECT_EQ(run("MESH_OT_select_less"), OPERATOR_FINISHED);
  EXPECT_EQ(selected_count(em()->verts), 9) << "nothing borders an unselected vertex";

  edit_mesh_free(obedit);
  scene->toolsettings->selectmode = SCE_SELECT_FACE;
  grid(3, 3);
  // Each corner of the middle face also touches unselected vertices, so shrinking takes all four
  // and nothing remains.
  EM_face_select_flag_set(face(1, 1), 1);
  EXPECT_EQ(run("MESH_OT_select_less"), OPERATOR_FINISHED);
  EXPECT_TRUE(selected_faces().empty());
  EXPECT_EQ(selected_count(em()->verts), 0);
}

TEST_F(SelectOps, RandomAtNoneAndAllPercent)
{
  scene->toolsettings->selectmode = SCE_SELECT_VERTEX;
  grid(2, 2);
  vert(0, 0)->hide = 1;
  struct Case {
    float percent;
    int selected;
  };
  // Only 0 and 100 percent give a count that does not depend on the random draw. Of the 3 x 3 = 9
  // vertices one is hidden, so 100 percent means 8.
  for (const Case c : {Case{0.0f, 0}, Case{100.0f, 8}}) {
    // Starting from a full selection shows that the operator drops the old one: at 0 percent
    // nothing may be left.
    EM_flag_set_all(em(), EM_SELECT);
    EXPECT_EQ(run("MESH_OT_select_random",
                  [&](PointerRNA *p) { RNA_float_set(p, "percent", c.percent); }),
              OPERATOR_FINISHED);
    EXPECT_EQ(selected_count(em()->verts), c.selected) << c.percent << "%";
  }
  EM_flag_clear_all(em(), EM_SELECT);
  vert(1, 1)->select = EM_SELECT;
  // At 0 percent nothing is added, so the vertex can only still be selected because extend left it
  // alone.
  run("MESH_OT_select_random", [](PointerRNA *p) {
    RNA_float_set(p, "percent", 0.0f);
    RNA_boolean_set(p, "extend", 1);
  });
  EXPECT_EQ(vert(1, 1)->select & EM_SELECT, EM_SELECT) << "extend keeps the selection";
}

TEST_F(SelectOps, ByNumberOfVertices)
{
  struct Case {
    short mode;
    const char *type;
    int result;
    int faces, verts;
    const char *report;
  };
  /* A quad, a triangle beside it and a loose edge. */
  const Case cases[] = {
      {SCE_SELECT_FACE, "QUADS", OPERATOR_FINISHED, 1, 4, ""},
      {SCE_SELECT_FACE, "TRIANGLES", OPERATOR_FINISHED, 1, 3, ""},
      {SCE_SELECT_FACE, "OTHER", OPERATOR_FINISHED, 0, 2, ""},
      {SCE_SELECT_VERTEX, "OTHER", OPERATOR_FINISHED, 0, 2, ""},
      {SCE_SELECT_VERTEX, "QUADS", OPERATOR_CANCELLED, 0, 0, "Only works in face selection mode"},
  };
  // The fourth index 0 in {1, 4, 2, 0} means no fourth corner, which makes that face the triangle.
  // OTHER finds the loose edge 5-6, so it gives two vertices and no face, and it is accepted in
  // vertex mode too.
  for (const Case &c : cases) {
    scene->toolsettings->selectmode = c.mode;
    if (obedit) {
      edit_mesh_free(obedit);
    }
    edit({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 0}, {5, 0, 0}, {6, 0, 0}},
         {{0, 1, 2, 3}, {1, 4, 2, 0}}, {{5, 6}});
    // Cleared for each case, since the cases that succeed expect an empty last report.
    QKE_report_list_clear(&reports);
    EXPECT_EQ(run("MESH_OT_select_by_number_vertices",
                  [&](PointerRNA *p) { RNA_enum_set_identifier(p, "type", c.type); }),
              c.result)
        << c.type;
    EXPECT_EQ(selected_faces().size(), size_t(c.faces)) << c.type;
    EXPECT_EQ(selected_count(em()->verts), c.verts) << c.type;
    EXPECT_EQ(last_report(), c.report) << c.type;
  }
}

/* The 3D view's Select menu runs its Triangles, Quads and Loose Verts/Edges items through the
 * invoke with the type set, which then runs as the exec; without its enum named the invoke only
 * printed that none was set and cancelled. */
TEST_F(SelectOps, ByNumberOfVerticesFromTheSelectMenuRunsThroughTheInvoke)
{
  const struct {
    const char *type;
    int faces, verts;
  } cases[] = {{"QUADS", 1, 4}, {"TRIANGLES", 1, 3}, {"OTHER", 0, 2}};
  scene->toolsettings->selectmode = SCE_SELECT_FACE;
  // Handing run() a mouse position is what takes it through the invoke rather than straight to the
  // exec.
  const short mouse[2] = {10, 10};
  for (const auto &c : cases) {
    if (obedit) {
      edit_mesh_free(obedit);
    }
    edit({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 0}, {5, 0, 0}, {6, 0, 0}},
         {{0, 1, 2, 3}, {1, 4, 2, 0}}, {{5, 6}});
    EXPECT_EQ(run("MESH_OT_select_by_number_vertices",
                  [&](PointerRNA *p) { RNA_enum_set_identifier(p, "type", c.type); }, mouse),
              OPERATOR_FINISHED)
        << c.type;
    EXPECT_EQ(selected_faces().size(), size_t(c.faces)) << c.type;
    EXPECT_EQ(selected_count(em()->verts), c.verts) << c.type;
  }
}

TEST_F(SelectOps, OtherOnAMeshOfFacesOnlyLeavesNothing)
{
  scene->toolsettings->selectmode = SCE_SELECT_FACE;
  grid(2, 2);
  // Finding nothing still counts as finished, not cancelled.
  EXPECT_EQ(run("MESH_OT_select_by_number_vertices",
                [](PointerRNA *p) { RNA_enum_set_identifier(p, "type", "OTHER"); }),
            OPERATOR_FINISHED);
  EXPECT_EQ(selected_count(em()->verts), 0);
  EXPECT_EQ(selected_edges(), 0);
  EXPECT_TRUE(selected_faces().empty());
}

TEST_F(SelectOps, SharpEdgesAtNinetyDegreesAndNotInFaceMode)
{
  scene->toolsettings->selectmode = SCE_SELECT_EDGE;
  bent();
  // The limit is inclusive: the bend of exactly 90 degrees is taken at 90.
  EXPECT_EQ(run("MESH_OT_edges_select_sharp", sharpness(90.0f)), OPERATOR_FINISHED);
  EXPECT_EQ(selected_edges(), 1);
  EXPECT_EQ(e(4, 5)->select & EM_SELECT, EM_SELECT);
  EXPECT_EQ(e(1, 2)->select & EM_SELECT, 0) << "coplanar faces";
  // Without this the edge found by the first run could still be counted after the second.
  EM_flag_clear_all(em(), EM_SELECT);
  EXPECT_EQ(run("MESH_OT_edges_select_sharp", sharpness(80.0f)), OPERATOR_FINISHED);
  EXPECT_EQ(selected_edges(), 0) << "sharper than 100 degrees only";

  em()->selectmode = SCE_SELECT_FACE;
  EXPECT_EQ(run("MESH_OT_edges_select_sharp", sharpness(90.0f)), OPERATOR_CANCELLED);
  EXPECT_EQ(last_report(), "Doesn't work in face selection mode");
}

TEST_F(SelectOps, LinkedFlatFacesStopAtTheBend)
{
  scene->toolsettings->selectmode = SCE_SELECT_FACE;
  bent();
  EM_face_select_flag_set(f(0), 1);
  // The limit is 45 degrees: face 1 lies flat against face 0 and is taken, while the bend of 90 at
  // edge 4-5 stops the spread.
  EXPECT_EQ(run("MESH_OT_faces_select_linked_flat", sharpness(135.0f)), OPERATOR_FINISHED);
  EXPECT_EQ(selected_faces(), (std::set<EditMeshFace *>{f(0), f(1)}));
  // Continues from the two faces already selected; the limit of 100 degrees now lets the third in.
  EXPECT_EQ(run("MESH_OT_faces_select_linked_flat", sharpness(80.0f)), OPERATOR_FINISHED);
  EXPECT_EQ(selected_faces().size(), 3u) << "a 90-degree bend is within 100 degrees";

  em()->selectmode = SCE_SELECT_VERTEX;
  // The refusal shows only in the report here: the result is still finished, whereas the sharp
  // edges command cancels.
  EXPECT_EQ(run("MESH_OT_faces_select_linked_flat", sharpness(135.0f)), OPERATOR_FINISHED);
  EXPECT_EQ(last_report(), "Only works in face selection mode");
}

TEST_F(SelectOps, NonManifoldTakesBorderEdgesAndLooseVertices)
{
  scene->toolsettings->selectmode = SCE_SELECT_VERTEX;
  edit({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 0}, {2, 1, 0}, {5, 5, 0}},
       {{0, 1, 2, 3}, {1, 4, 5, 2}});
  EXPECT_EQ(run("MESH_OT_select_non_manifold"), OPERATOR_FINISHED);
  // Two quads sharing a side have 4 + 4 - 1 = 7 edges, and all but the shared one are borders.
  EXPECT_EQ(selected_edges(), 6);
  EXPECT_EQ(e(1, 2)->select & EM_SELECT, 0) << "an inner edge of two faces";
  EXPECT_EQ(v(6)->select & EM_SELECT, EM_SELECT) << "a vertex of no edge";

  EM_flag_clear_all(em(), EM_SELECT);
  em()->selectmode = SCE_SELECT_FACE;
  // As with linked flat faces, the refused mode gives a report and a finished result, with the
  // selection left empty.
  EXPECT_EQ(run("MESH_OT_select_non_manifold"), OPERATOR_FINISHED);
  EXPECT_EQ(last_report(), "Doesn't work in face selection mode");
  EXPECT_EQ(selected_edges(), 0);
}

TEST_F(SelectOps, NthNeedsAnActiveElement)
{
  scene->toolsettings->selectmode = SCE_SELECT_VERTEX;
  grid(4, 1);
  // With no history entry and no active face there is no element to count from.
  em()->act_face = nullptr;
  EXPECT_EQ(run("MESH_OT_select_nth"), OPERATOR_CANCELLED);
  EXPECT_EQ(last_report(), "Mesh has no active vert/edge/face.");

  EM_flag_set_all(em(), EM_SELECT);
  // The history entry makes this vertex the active element, the start of the count.
  EM_selection_history_add(em(), vert(0, 0), EDITVERT);
  EXPECT_EQ(run("MESH_OT_select_nth"), OPERATOR_FINISHED);
  // Of the 5 x 2 = 10 vertices some must drop out; how many depends on the operator's default
  // step, which is not fixed here.
  EXPECT_LT(selected_count(em()->verts), 10);
  EXPECT_TRUE(wm_notifier_is_queued(&wm, 0x105B0000u, obedit->data));
}

TEST_F(SelectOps, ByMaterialTakesHiddenFacesToo)
{
  scene->toolsettings->selectmode = SCE_SELECT_FACE;
  grid(3, 1);
  face(0, 0)->mat_nr = 1;
  face(2, 0)->mat_nr = 1;
  face(2, 0)->hide = 1;
  EM_select_by_material(em(), 1);
  EXPECT_EQ(selected_faces(), (std::set<EditMeshFace *>{face(0, 0), face(2, 0)}));
  // Deselecting reaches the hidden face as well, otherwise face (2, 0) would remain in the set.
  EM_deselect_by_material(em(), 1);
  EXPECT_TRUE(selected_faces().empty());
}

} // namespace
