/* The extrude, split, extrude repeat, spin and screw operators run on a mesh in edit mode in a
 * 3D view: the kinds offered, what each run leaves, the reports and the cancellations, the
 * registration and the keymap items. */

#include "EM_editmesh.h"
#include "ED_mesh.h"

#include "editmesh_context_fixture.h"
#include "editmesh_quad_grid.h"
#include "editmesh_refused_edit_checks.h"
#include "qv_test_address_space_limit.h"

#include "QKE_report.h"
#include "QVI_listbase.h"
#include "QVI_math_matrix.h"
#include "QVI_math_vector.h"
#include "RNA_access.h"
#include "RNA_define.h"
#include "RNA_types.h"
#include "WM_event_types.h"
#include "WM_keymap_api.h"
#include "WM_notifier_api.h"
#include "WM_operator_api.h"
#include "WM_types.h"

#include "report_types.h"
#include "windowmanager_types.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <numeric>
#include <string>
#include <vector>

namespace
{

// Runs the mesh extrude family of operators through their callbacks on small edit meshes and
// checks the element counts, positions, reports and notifiers they leave. A test builds a mesh
// with chosen vertices selected, makes an operator instance, sets its properties and calls it, and
// the fixture keeps the instances and the report list until teardown. Table tests free their mesh
// after each row, because the next row builds a new one. The low memory tests do their checks
// inside a callback that returns a failure count, with messages on standard error.
template <typename T> T *first(const ListBase &list)
{
  return static_cast<T *>(list.first);
}

class ExtrudeOps : public EditMeshContextTest
{
protected:
  ReportList reports{};
  std::vector<wmOperator *> ops;

  // The order matters: RNA comes up before the operator types are registered, and the report list
  // is ready before an instance is given its address.
  void SetUp() override
  {
    EditMeshContextTest::SetUp();
    RNA_init();
    ED_mesh_operatortypes_register();
    QKE_report_list_init(&reports, RPT_STORE);
  }
  void TearDown() override
  {
    // Instances go before the types they point to, and the types before RNA is shut down.
    for (wmOperator *op : ops) {
      WM_operator_release(op);
    }
    QKE_report_list_clear(&reports);
    WM_operatortypes_free_all();
    RNA_shutdown();
    EditMeshContextTest::TearDown();
  }

  // The instance is tied to the fixture's report list, which is how last_report sees what a run
  // said. It is also kept in ops, so tests must not release it themselves.
  wmOperator *op(const char *idname)
  {
    wmOperatorType *ot = WM_operatortype_lookup_silent(idname);
    EXPECT_NE(ot, nullptr) << idname;
    wmOperator *made = wm_operator_instance_create(&wm, ot, nullptr, &reports);
    ops.push_back(made);
    return made;
  }
  // Calls the callback directly, without a poll, so a test can run an operator in a context its
  // poll might refuse.
  static int exec(bContext *C, wmOperator *o) { return o->type->on_exec(C, o); }

  // Gives the newest report, or an empty string when there is none, so an expected "" means that
  // nothing was reported.
  std::string last_report() const
  {
    const auto *report = static_cast<const Report *>(reports.list.last);
    return report ? report->message : "";
  }

  /* A vertex mode edit mesh of the vertices, with the ones in selected selected. */
  EditMesh *edit_selected(const std::vector<std::array<float, 3>> &cos,
                          const std::vector<std::array<int, 4>> &faces,
                          const std::vector<std::array<int, 2>> &edges,
                          const std::vector<int> &selected)
  {
    EditMesh *em = edit(cos, faces, edges);
    int i = 0;
    // The numbers in selected are positions in the vertex list, counted from 0.
    for (auto *eve = first<EditMeshVert>(em->verts); eve; eve = eve->next, i++) {
      for (int s : selected) {
        if (s == i) {
          eve->select = EM_SELECT;
        }
      }
    }
    // Only vertices were flagged above; this brings the selection of edges and faces in line with
    // them.
    EM_flush_select_from_verts(em);
    return em;
  }

  // Positions come in list order and unrounded, so two results can be compared with == to show
  // that nothing moved.
  static std::vector<std::array<float, 3>> positions(EditMesh *em, bool selected_only)
  {
    std::vector<std::array<float, 3>> out;
    for (auto *eve = first<EditMeshVert>(em->verts); eve; eve = eve->next) {
      if (!selected_only || (eve->select & EM_SELECT)) {
        out.push_back({eve->co[0], eve->co[1], eve->co[2]});
      }
    }
    return out;
  }
};

// Vertices run right along the bottom (0, 1, 2) and back along the top (3, 4, 5). The two faces
// share edge 1-4, which makes 6 vertices, 7 edges and 2 faces.
const std::vector<std::array<float, 3>> two_quads = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0},
                                                     {2, 1, 0}, {1, 1, 0}, {0, 1, 0}};
const std::vector<std::array<int, 4>> two_quad_faces = {{0, 1, 4, 5}, {1, 2, 3, 4}};

TEST_F(ExtrudeOps, KindsOfferedFollowTheSelectModeAndCounts)
{
  struct Row {
    const char *name;
    short mode;
    std::vector<int> selected;
    std::vector<std::string> kinds;
  };
  // A kind is offered only if the selection can feed it: REGION needs a face and FACES more than
  // one. Edge mode drops VERTS, and face mode drops EDGES as well.
  const Row rows[] = {
      {"vertex mode, nothing", SCE_SELECT_VERTEX, {}, {}},
      {"vertex mode, one vertex", SCE_SELECT_VERTEX, {0}, {"VERTS"}},
      {"vertex mode, an edge", SCE_SELECT_VERTEX, {0, 1}, {"EDGES", "VERTS"}},
      {"vertex mode, one face", SCE_SELECT_VERTEX, {0, 1, 4, 5}, {"REGION", "EDGES", "VERTS"}},
      {"vertex mode, two faces",
       SCE_SELECT_VERTEX,
       {0, 1, 2, 3, 4, 5},
       {"REGION", "FACES", "EDGES", "VERTS"}},
      {"edge mode, one edge", SCE_SELECT_EDGE, {0, 1}, {"EDGES"}},
      {"edge mode, one face", SCE_SELECT_EDGE, {0, 1, 4, 5}, {"REGION", "EDGES"}},
      {"face mode, nothing", SCE_SELECT_FACE, {}, {}},
      {"face mode, one face", SCE_SELECT_FACE, {0, 1, 4, 5}, {"REGION"}},
      {"face mode, two faces", SCE_SELECT_FACE, {0, 1, 2, 3, 4, 5}, {"REGION", "FACES"}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    scene->toolsettings->selectmode = row.mode;
    edit_selected(two_quads, two_quad_faces, {}, row.selected);
    wmOperator *o = op("MESH_OT_extrude");
    PropertyRNA *prop = RNA_struct_lookup_property(o->ptr, "type");
    ASSERT_NE(prop, nullptr);
    const EnumPropertyItem *items = nullptr;
    int count = 0, free = 0;
    RNA_property_enum_item_list(C, o->ptr, prop, &items, &count, &free);
    std::vector<std::string> kinds;
    for (int i = 0; i < count; i++) {
      kinds.push_back(items[i].identifier);
    }
    EXPECT_EQ(kinds, row.kinds);
    if (row.kinds.empty()) {
      EXPECT_EQ(items, nullptr) << "no list at all";
    }
    // The call sets free when the list was made for the caller, who then has to release it.
    if (free) {
      MEM_free_block(const_cast<EnumPropertyItem *>(items));
    }
    // The pointer is cleared along with the mesh, so nothing follows it to freed memory before the
    // next row sets it again.
    edit_mesh_free(obedit);
    obedit = nullptr;
  }
}

TEST_F(ExtrudeOps, KindsWithoutAnEditObjectAreTheFullList)
{
  wmOperator *o = op("MESH_OT_extrude");
  PropertyRNA *prop = RNA_struct_lookup_property(o->ptr, "type");
  const EnumPropertyItem *items = nullptr;
  int count = 0, free = 0;
  RNA_property_enum_item_list(C, o->ptr, prop, &items, &count, &free);
  // Stops here on a wrong count, since the lines below index the list up to 3.
  ASSERT_EQ(count, 4);
  EXPECT_STREQ(items[0].identifier, "REGION");
  EXPECT_STREQ(items[3].name, "Only Vertices");
  if (free) {
    MEM_free_block(const_cast<EnumPropertyItem *>(items));
  }
}

TEST_F(ExtrudeOps, ExtrudeRunsTheChosenKind)
{
  struct Row {
    const char *name;
    int kind;
    std::vector<int> selected;
    int verts, faces;
    std::string report;
  };
  // From 6 vertices and 2 faces: a region of one face adds 4 vertices and 4 side faces (10 and 6),
  // two individual faces add 8 and 8 (14 and 10), an edge adds 2 and 1, and a vertex adds 1 and no
  // face.
  const Row rows[] = {
      {"region of one face", 1, {0, 1, 4, 5}, 10, 6, ""},
      {"individual faces", 2, {0, 1, 2, 3, 4, 5}, 14, 10, ""},
      {"only edges", 3, {0, 1}, 8, 3, ""},
      {"only vertices", 4, {0}, 7, 2, ""},
      {"region of nothing", 1, {}, 6, 2, "Not a valid selection for extrude"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    EditMesh *em = edit_selected(two_quads, two_quad_faces, {}, row.selected);
    wmOperator *o = op("MESH_OT_extrude");
    RNA_enum_set(o->ptr, "type", row.kind);
    EXPECT_EQ(exec(C, o), OPERATOR_FINISHED) << "a report, but the operator finishes";
    EXPECT_TRUE(wm_notifier_is_queued(&wm, 0x105B0000u, obedit->data));
    EXPECT_EQ(em->totvert, row.verts);
    EXPECT_EQ(em->totface, row.faces);
    // The stored total and the real length of the list are kept separately, so both are checked.
    EXPECT_EQ(QVI_list_count(&em->faces), row.faces);
    EXPECT_EQ(last_report(), row.report);
    // Without this, a report from one row would still be the newest in the next row that expects
    // none.
    QKE_report_list_clear(&reports);
    edit_mesh_free(obedit);
    obedit = nullptr;
  }
}

TEST_F(ExtrudeOps, SplitDetachesTheSelectedFace)
{
  EditMesh *em = edit_selected(two_quads, two_quad_faces, {}, {0, 1, 4, 5});
  EXPECT_EQ(exec(C, op("MESH_OT_split")), OPERATOR_FINISHED);
  EXPECT_TRUE(wm_notifier_is_queued(&wm, 0x105B0000u, obedit->data));
  EXPECT_EQ(em->totvert, 8) << "the shared edge's ends are doubled";
  EXPECT_EQ(em->totface, 2);
  // The shared edge is doubled too: 7 + 1 = 8.
  EXPECT_EQ(em->totedge, 8);
  int selected_faces = 0;
  for (auto *efa = first<EditMeshFace>(em->faces); efa; efa = efa->next) {
    selected_faces += (efa->select & EM_SELECT) != 0;
    // The mark is for use during an operation and must not stay on a face afterwards.
    EXPECT_FALSE(efa->select & EM_TEMP_MARK);
  }
  EXPECT_EQ(selected_faces, 1);
}

TEST_F(ExtrudeOps, ExtrudeRepeatStepsAlongTheViewDepthInObjectSpace)
{
  EditMesh *em = edit_selected({{0, 0, 0}}, {}, {}, {0});
  QVI_m4_scale(obedit->obmat, 2.0f);
  // Keeps the matrix affine: only the 3 x 3 part should scale, so the last element has to be 1.
  obedit->obmat[3][3] = 1.0f;
  EXPECT_EQ(exec(C, op("MESH_OT_extrude_repeat")), OPERATOR_FINISHED);
  EXPECT_EQ(em->totvert, 11);
  EXPECT_EQ(em->totedge, 10);
  // Only the newest vertex of the chain stays selected, so the selection gives the tip.
  const auto tip = positions(em, true);
  ASSERT_EQ(tip.size(), 1u);
  EXPECT_NEAR(tip[0][2], 10.0f, 1e-4f) << "ten steps of 2 world units, 1 in object space";
}

TEST_F(ExtrudeOps, ExtrudeRepeatWithoutARegionViewCancels)
{
  EditMesh *em = edit_selected({{0, 0, 0}}, {}, {}, {0});
  // The step direction comes from the region's view, so without a region the operator has to stop
  // before it adds anything.
  CTX_set_region(C, nullptr);
  EXPECT_EQ(exec(C, op("MESH_OT_extrude_repeat")), OPERATOR_CANCELLED);
  EXPECT_EQ(em->totvert, 1);
}

TEST_F(ExtrudeOps, SpinWithNoStepsFinishesWithoutExtruding)
{
  struct Row {
    const char *name;
    short options;
    int verts;
  };
  // Option bit 2 keeps the source. Even with no steps it copies the selection once, so the edge's
  // 2 vertices become 4.
  const Row rows[] = {{"plain", 0, 2}, {"keeping the source duplicates once", 2, 4}};
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    scene->toolsettings->editbutflag = row.options;
    EditMesh *em = edit_selected({{1, 0, 0}, {2, 0, 0}}, {}, {{0, 1}}, {0, 1});
    wmOperator *o = op("MESH_OT_spin");
    RNA_int_set(o->ptr, "steps", 0);
    EXPECT_EQ(exec(C, o), OPERATOR_FINISHED);
    EXPECT_EQ(em->totvert, row.verts);
    edit_mesh_free(obedit);
    obedit = nullptr;
  }
}

TEST_F(ExtrudeOps, SpinExtrudesStepsTurnsAboutTheAxisThroughTheCentre)
{
  struct Row {
    const char *name;
    short options;
    float object_x;
    float sign;
  };
  // Option bit 1 reverses the turn. In the last row the object sits at x = 3 and the centre is
  // given as world (3,0,0), which is the object's own origin, so the result must match the first
  // row.
  const Row rows[] = {
      {"counter-clockwise", 0, 0.0f, 1.0f},
      {"clockwise option", 1, 0.0f, -1.0f},
      {"centre given in world space of a moved object", 0, 3.0f, 1.0f},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    scene->toolsettings->editbutflag = row.options;
    EditMesh *em = edit_selected({{1, 0, 0}}, {}, {}, {0});
    // Set after edit_selected, because that call provides the object whose matrix is changed here.
    obedit->obmat[3][0] = row.object_x;
    wmOperator *o = op("MESH_OT_spin");
    RNA_int_set(o->ptr, "steps", 4);
    RNA_float_set(o->ptr, "degrees", 360.0f);
    const float centre[3] = {row.object_x, 0, 0}, axis[3] = {0, 0, 1};
    RNA_float_set_array(o->ptr, "center", centre);
    RNA_float_set_array(o->ptr, "axis", axis);
    EXPECT_EQ(exec(C, o), OPERATOR_FINISHED);
    // One vertex and four steps give 5 vertices and 4 edges. The last vertex lands on the first
    // but is not merged with it.
    EXPECT_EQ(em->totvert, 5);
    EXPECT_EQ(em->totedge, 4);
    const auto all = positions(em, false);
    ASSERT_EQ(all.size(), 5u);
    // New vertices follow in step order, so all[1] is the first step: (1,0) turned by 360 / 4 = 90
    // degrees lies at (0,1), or at (0,-1) when clockwise.
    EXPECT_NEAR(all[1][0], 0.0f, 1e-5f);
    EXPECT_NEAR(all[1][1], row.sign, 1e-5f) << "a quarter turn per step";
    EXPECT_NEAR(all[4][0], 1.0f, 1e-5f) << "back where it started";
    edit_mesh_free(obedit);
    obedit = nullptr;
  }
}

TEST_F(ExtrudeOps, SpinWithNothingToExtrudeCancelsAndKeepsTheMesh)
{
  EditMesh *em = edit_selected(two_quads, two_quad_faces, {}, {});
  wmOperator *o = op("MESH_OT_spin");
  // A real axis is given, so that the empty selection is what stops the spin.
  const float axis[3] = {0, 0, 1};
  RNA_float_set_array(o->ptr, "axis", axis);
  EXPECT_EQ(exec(C, o), OPERATOR_CANCELLED);
  EXPECT_EQ(last_report(), "No valid vertices are selected");
  EXPECT_EQ(em->totvert, 6);
  EXPECT_EQ(em->totface, 2);
}

TEST_F(ExtrudeOps, SpinDupliLeavesStepsRotatedCopies)
{
  EditMesh *em = edit_selected({{1, 0, 0}, {2, 0, 0}}, {}, {{0, 1}}, {0, 1});
  wmOperator *o = op("MESH_OT_spin");
  RNA_int_set(o->ptr, "steps", 3);
  RNA_float_set(o->ptr, "degrees", 90.0f);
  RNA_boolean_set(o->ptr, "dupli", 1);
  const float axis[3] = {0, 0, 1};
  RNA_float_set_array(o->ptr, "axis", axis);
  EXPECT_EQ(exec(C, o), OPERATOR_FINISHED);
  // Two vertices plus 3 copies of 2 make 8. Each copy brings its own edge, 1 + 3 = 4, and no faces
  // appear between them.
  EXPECT_EQ(em->totvert, 8) << "the start and three copies";
  EXPECT_EQ(em->totedge, 4) << "copies are not joined to each other";
  EXPECT_EQ(em->totface, 0);
  const auto tip = positions(em, true);
  ASSERT_EQ(tip.size(), 2u);
  EXPECT_NEAR(tip[0][0], 0.0f, 1e-5f);
  // The last copy's vertices lie at distances 1 and 2 on the y axis, so the absolute values add up
  // to 3 whichever way the spin turns and whichever vertex comes first.
  EXPECT_NEAR(std::fabs(tip[0][1]) + std::fabs(tip[1][1]), 3.0f, 1e-5f) << "turned 90 degrees";
}

TEST_F(ExtrudeOps, SpinInvokeTakesTheCursorAndTheViewAxis)
{
  edit_selected({{1, 0, 0}}, {}, {}, {0});
  scene->cursor[0] = 4.0f;
  // Row 2 of the inverse view matrix is the view's depth axis in world space. It is pointed along
  // y here so the axis read back can be told from a z default.
  rv3d.viewinv[2][0] = 0.0f;
  rv3d.viewinv[2][1] = 1.0f;
  rv3d.viewinv[2][2] = 0.0f;
  wmOperator *o = op("MESH_OT_spin");
  RNA_int_set(o->ptr, "steps", 1);
  wmEvent event{};
  // Goes through invoke, which fills in centre and axis from the context before running; the other
  // spin tests set the properties and call exec.
  EXPECT_EQ(o->type->on_invoke(C, o, &event), OPERATOR_FINISHED);
  float centre[3], axis[3];
  RNA_float_get_array(o->ptr, "center", centre);
  RNA_float_get_array(o->ptr, "axis", axis);
  EXPECT_EQ(centre[0], 4.0f);
  EXPECT_EQ(axis[1], 1.0f);
}

TEST_F(ExtrudeOps, ScrewNeedsOneOpenChain)
{
  struct Row {
    const char *name;
    std::vector<std::array<float, 3>> cos;
    std::vector<std::array<int, 2>> edges;
    std::vector<int> selected;
    int result;
  };
  const std::string chain_error = "You have to select a string of connected vertices too";
  // An open chain has exactly two ends. The loop has none, the lone vertex has no edge to follow,
  // and the two separate edges have four ends between them.
  const Row rows[] = {
      {"a closed loop", {{1, 0, 0}, {1, 1, 0}, {1, 0, 1}}, {{0, 1}, {1, 2}, {2, 0}}, {0, 1, 2},
       OPERATOR_CANCELLED},
      {"a lone vertex", {{1, 0, 0}}, {}, {0}, OPERATOR_CANCELLED},
      {"two separate edges", {{1, 0, 0}, {1, 0, 1}, {2, 0, 0}, {2, 0, 1}}, {{0, 1}, {2, 3}},
       {0, 1, 2, 3}, OPERATOR_CANCELLED},
      {"an open chain", {{1, 0, 0}, {1, 0, 0.5f}, {1, 0, 1}}, {{0, 1}, {1, 2}}, {0, 1, 2},
       OPERATOR_FINISHED},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    EditMesh *em = edit_selected(row.cos, {}, row.edges, row.selected);
    const int before = em->totvert;
    wmOperator *o = op("MESH_OT_screw");
    RNA_int_set(o->ptr, "steps", 4);
    const float axis[3] = {0, 0, 1};
    RNA_float_set_array(o->ptr, "axis", axis);
    EXPECT_EQ(exec(C, o), row.result);
    if (row.result == OPERATOR_CANCELLED) {
      EXPECT_EQ(last_report(), chain_error);
      EXPECT_EQ(em->totvert, before);
    }
    else {
      // The 3 chain vertices appear at the start and after each of 4 steps, 3 * 5 = 15, and each
      // of the 2 chain edges leaves one face per step, 2 * 4 = 8.
      EXPECT_EQ(em->totvert, before * 5) << "four steps of one turn";
      EXPECT_EQ(em->totface, 2 * 4);
    }
    QKE_report_list_clear(&reports);
    edit_mesh_free(obedit);
    obedit = nullptr;
  }
}

TEST_F(ExtrudeOps, ScrewAdvancesAlongTheChainOncePerTurn)
{
  EditMesh *em = edit_selected({{1, 0, 0}, {1, 0, 1}}, {}, {{0, 1}}, {0, 1});
  wmOperator *o = op("MESH_OT_screw");
  RNA_int_set(o->ptr, "steps", 4);
  RNA_int_set(o->ptr, "turns", 2);
  const float axis[3] = {0, 0, 1};
  RNA_float_set_array(o->ptr, "axis", axis);
  EXPECT_EQ(exec(C, o), OPERATOR_FINISHED);
  // Two turns of 4 steps are 8 steps, so the chain's 2 vertices exist 9 times.
  EXPECT_EQ(em->totvert, 2 * 9);
  float top = -1e30f, bottom = 1e30f;
  // Only the end of the screw is still selected. The chain spans z 0 to 1, so one turn moves it by
  // 1 and two turns take it to -2 up to -1.
  for (const auto &co : positions(em, true)) {
    top = std::fmax(top, co[2]);
    bottom = std::fmin(bottom, co[2]);
    EXPECT_NEAR(std::hypot(co[0], co[1]), 1.0f, 1e-4f) << "on the cylinder about the axis";
  }
  EXPECT_NEAR(top, -1.0f, 1e-4f) << "two turns move the chain by twice its length, away from "
                                     "the object's z axis";
  EXPECT_NEAR(bottom, -2.0f, 1e-4f);
}

TEST_F(ExtrudeOps, ScrewWithNoStepsCancels)
{
  EditMesh *em = edit_selected({{1, 0, 0}, {1, 0, 1}}, {}, {{0, 1}}, {0, 1});
  wmOperator *o = op("MESH_OT_screw");
  RNA_int_set(o->ptr, "steps", 0);
  EXPECT_EQ(exec(C, o), OPERATOR_CANCELLED);
  EXPECT_EQ(em->totvert, 2);
  // Unlike a spin, a screw with no steps is refused. The test asks for some report but leaves its
  // wording open.
  EXPECT_FALSE(last_report().empty());
}

/* A centre scripts may set as far as the float range turns the copies past it: refused with the
 * report and the mesh as it was, while a near centre still spins. */
TEST_F(ExtrudeOps, SpinAndScrewPastTheFloatRangeCancelAndKeepTheMesh)
{
  struct Row {
    const char *idname;
    float centre;
    int result;
  };
  // A quarter turn about (c, c) sends x to 2c - y. With c at FLT_MAX that is past the float range,
  // while with c = 1 it stays small.
  const Row rows[] = {
      {"MESH_OT_spin", FLT_MAX, OPERATOR_CANCELLED},
      {"MESH_OT_screw", FLT_MAX, OPERATOR_CANCELLED},
      {"MESH_OT_spin", 1.0f, OPERATOR_FINISHED},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(std::string(row.idname) + " about " + std::to_string(row.centre));
    EditMesh *em = edit_selected({{1, 0, 0}, {1, 0, 1}}, {}, {{0, 1}}, {0, 1});
    const auto before = positions(em, false);
    wmOperator *o = op(row.idname);
    RNA_int_set(o->ptr, "steps", 4);
    const float centre[3] = {row.centre, row.centre, row.centre}, axis[3] = {0, 0, 1};
    RNA_float_set_array(o->ptr, "center", centre);
    RNA_float_set_array(o->ptr, "axis", axis);
    EXPECT_EQ(exec(C, o), row.result);
    if (row.result == OPERATOR_CANCELLED) {
      EXPECT_EQ(last_report(), "Result would have non-finite coordinates");
      // An exact comparison: the refused run may not leave even a rounding change in the vertices.
      EXPECT_EQ(positions(em, false), before);
      EXPECT_EQ(em->totedge, 1);
    } else {
      EXPECT_EQ(em->totvert, 2 * 5);
      for (const auto &co : positions(em, false)) {
        EXPECT_TRUE(QVI_v3_is_finite(co.data()));
      }
    }
    edit_mesh_free(obedit);
    obedit = nullptr;
  }
}

/* Short of memory the extrusions and duplications wrote through null elements part way. Now each
 * operator is cancelled with a report and the mesh (elements, selection, edge table) as it was,
 * nothing left allocated: the single extrusions, split, duplicate and solidify take back what they
 * made, the repeated ones refuse at once when the mesh's snapshot cannot be had. A grid of 50 by 50
 * quads, all selected, in a child whose address space is limited, with the heap's free blocks taken
 * but for a few of 64 KB kept apart: records fit until the room runs out, no array larger than a
 * block does. */
TEST_F(ExtrudeOps, ShortOfMemoryTheOperatorsCancelAndKeepTheMesh)
{
  constexpr int side = 50;
  const auto [cos, faces] = quad_grid(side, [](int x, int y) { return (x * y) % 3; });
  // Every vertex number from 0 up, so the whole grid is selected.
  std::vector<int> all(cos.size());
  std::iota(all.begin(), all.end(), 0);
  const struct {
    const char *idname;
    int kind; /* of MESH_OT_extrude */
    short selectmode;
    const char *report;
  } cases[] = {
      {"MESH_OT_extrude", 1, SCE_SELECT_VERTEX,
       "Out of memory for the extrusion, nothing was extruded"},
      {"MESH_OT_extrude", 1, SCE_SELECT_FACE,
       "Out of memory for the extrusion, nothing was extruded"},
      {"MESH_OT_extrude", 2, SCE_SELECT_VERTEX,
       "Out of memory for the extrusion, nothing was extruded"},
      {"MESH_OT_extrude", 3, SCE_SELECT_VERTEX,
       "Out of memory for the extrusion, nothing was extruded"},
      {"MESH_OT_extrude", 4, SCE_SELECT_VERTEX,
       "Out of memory for the extrusion, nothing was extruded"},
      {"MESH_OT_split", 0, SCE_SELECT_VERTEX, "Out of memory for the split, nothing was split"},
      {"MESH_OT_duplicate", 0, SCE_SELECT_VERTEX,
       "Out of memory for the duplicate, nothing was duplicated"},
      {"MESH_OT_solidify", 0, SCE_SELECT_VERTEX,
       "Out of memory for the extrusion, nothing was solidified"},
      {"MESH_OT_extrude_repeat", 0, SCE_SELECT_VERTEX,
       "Out of memory for the extrusion, the mesh is as it was"},
      {"MESH_OT_spin", 0, SCE_SELECT_VERTEX, "Out of memory for the spin, the mesh is as it was"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.idname) + " " + std::to_string(c.kind) + " in select mode " +
                 std::to_string(c.selectmode));
    EditMesh *em = edit_selected(cos, faces, {}, all);
    // Set on the edit mesh itself after the selection was flushed, so the region extrusion is
    // tried in both vertex and face mode on the same selection.
    em->selectmode = c.selectmode;
    wmOperator *o = op(c.idname);
    // Kind 0 stands for operators that are run without setting a type.
    if (c.kind) {
      RNA_enum_set(o->ptr, "type", c.kind);
    }
    const float axis[3] = {0, 0, 1};
    if (std::string(c.idname) == "MESH_OT_spin") {
      RNA_float_set_array(o->ptr, "axis", axis);
    }
    qv_test::run_with_limited_address_space("extrude_ops", [&](const std::string &) {
      // State and block count are taken before the room is narrowed, so that taking them does not
      // use up the memory the operator is tested with.
      const std::vector<uint32_t> before = edit_mesh_state(em);
      const size_t blocks = MEM_blocks_in_use();
      const auto done = qv_test::run_with_small_room_kept(8, [&] { return exec(C, o); });
      // An empty result means there is no operator outcome to judge, so it counts as one failure.
      if (!done) {
        return 1;
      }
      int failures = 0;
      if (done->result != OPERATOR_CANCELLED || last_report() != c.report) {
        fprintf(stderr, "result %d, report \"%s\"\n", done->result, last_report().c_str());
        failures++;
      }
      // The stored report owns memory too. It has to go before the blocks are counted, or it would
      // look like a leak.
      QKE_report_list_clear(&reports);
      failures += edit_mesh_changed(em, before);
      failures += edge_table_misses(em);
      failures += blocks_in_use_changed(blocks);
      return failures;
    });
    edit_mesh_free(obedit);
    obedit = nullptr;
  }
}

/* A spin of many steps runs short of memory part way, after steps that changed the mesh: it is
 * put back from the snapshot and cancelled, or where even that cannot be had, finished with an
 * error and the steps done, so that an undo step can take them back. Either way the mesh holds
 * together (counts, ends, edge table). One vertex turned in 100,000 steps, by extrusion and by
 * duplication, in a child whose address space is limited with a little room kept. */
TEST_F(ExtrudeOps, ShortOfMemoryPartWayASpinIsPutBackOrKeepsItsStepsWithAnError)
{
  for (const bool dupli : {false, true}) {
    SCOPED_TRACE(dupli ? "duplicating" : "extruding");
    EditMesh *em = edit_selected({{1, 0, 0}}, {}, {}, {0});
    wmOperator *o = op("MESH_OT_spin");
    // Enough steps that the memory runs out after some have been done, not at the first one.
    RNA_int_set(o->ptr, "steps", 100000);
    RNA_float_set(o->ptr, "degrees", 360.0f);
    RNA_boolean_set(o->ptr, "dupli", dupli);
    const float axis[3] = {0, 0, 1};
    RNA_float_set_array(o->ptr, "axis", axis);
    qv_test::run_with_limited_address_space("spin_part_way", [&](const std::string &) {
      const std::vector<uint32_t> before = edit_mesh_state(em);
      const auto spun = qv_test::run_with_small_room_kept(8, [&] { return exec(C, o); });
      if (!spun) {
        return 1;
      }
      const int result = spun->result;
      const std::string &said = spun->said;
      int failures = 0;
      // Two outcomes are accepted, told apart by result and message together. A cancel with
      // another report, or a finish without the error line, matches neither and fails.
      const bool put_back = result == OPERATOR_CANCELLED &&
                            last_report() == "Out of memory for the spin, the mesh is as it was";
      /* With no memory left the report may not be stored; the line on standard error is. */
      const bool kept_steps =
          result == OPERATOR_FINISHED &&
          said.find("Out of memory for the spin part way, and for putting "
                    "the mesh back: it holds the steps done") != std::string::npos;
      if (!put_back && !kept_steps) {
        fprintf(stderr, "result %d, report \"%s\"\n", result, last_report().c_str());
        failures++;
      }
      // The exact comparison fits only the restored mesh; with kept steps the mesh has rightly
      // changed.
      if (put_back) {
        failures += edit_mesh_changed(em, before);
      }
      // The start is a single vertex, so at least one finished step means 2 or more.
      if (kept_steps && em->totvert < 2) {
        fprintf(stderr, "finished with no step done\n");
        failures++;
      }
      // Marks the vertices reachable through the list. An edge end without the mark, checked
      // below, is a vertex the list does not hold.
      for (auto *eve = first<EditMeshVert>(em->verts); eve; eve = eve->next) {
        eve->tmp.l = 1;
      }
      if (QVI_list_count(&em->verts) != em->totvert || QVI_list_count(&em->edges) != em->totedge) {
        fprintf(stderr, "the counts differ from the lists\n");
        failures++;
      }
      for (auto *eed = first<EditMeshEdge>(em->edges); eed; eed = eed->next) {
        // The lookup has to return this very edge, which shows that the edge table agrees with the
        // edge list.
        if (eed->v1->tmp.l != 1 || eed->v2->tmp.l != 1 ||
            EM_edge_lookup(em, eed->v1, eed->v2) != eed) {
          fprintf(stderr, "an edge's ends are not in the mesh, or it is not found by them\n");
          failures++;
          // One broken edge is enough to fail; going on could print the same line for a very large
          // number of edges.
          break;
        }
      }
      return failures;
    });
    edit_mesh_free(obedit);
    obedit = nullptr;
    QKE_report_list_clear(&reports);
  }
}

TEST_F(ExtrudeOps, TypesAreRegisteredWithTheirPollsAndFlags)
{
  struct Row {
    const char *idname, *ui_name;
    bool needs_view;
  };
  const Row rows[] = {
      {"MESH_OT_extrude", "Extrude", false},
      {"MESH_OT_split", "Split", false},
      {"MESH_OT_extrude_repeat", "Extrude Repeat Mesh", false},
      {"MESH_OT_spin", "Spin", true},
      {"MESH_OT_screw", "Screw", true},
  };
  // The polls are asked with a mesh in edit mode, so that the kind of space is the only thing that
  // varies.
  edit_selected({{0, 0, 0}}, {}, {}, {0});
  for (const Row &row : rows) {
    SCOPED_TRACE(row.idname);
    wmOperatorType *ot = WM_operatortype_lookup_silent(row.idname);
    ASSERT_NE(ot, nullptr);
    EXPECT_STREQ(ot->ui_name, row.ui_name);
    EXPECT_EQ(ot->flag, OPTYPE_REGISTER | OPTYPE_UNDO);
    EXPECT_TRUE(ot->on_poll(C));
    // Area and view data are switched together so they agree on the space type, and both are put
    // back for the next row.
    area.spacetype = v3d.spacetype = SPACE_IMAGE;
    EXPECT_EQ(ot->on_poll(C), !row.needs_view) << "outside a 3D view";
    area.spacetype = v3d.spacetype = SPACE_VIEW3D;
  }
}

TEST_F(ExtrudeOps, MeshKeymapBindsSpinAndSplit)
{
  wmKeyConfig *keyconf = WM_keyconfig_create(&wm, "test");
  ED_mesh_keymap_define(keyconf);
  wmKeyMap *km = WM_keymap_ensure(keyconf, "Mesh", 0, 0);
  struct Row {
    const char *idname;
    int type, alt;
  };
  const Row rows[] = {{"MESH_OT_spin", R, 1}, {"MESH_OT_split", Y, 0}};
  for (const Row &row : rows) {
    SCOPED_TRACE(row.idname);
    const wmKeyMapItem *found = nullptr;
    // The loop does not stop at a match, so if an operator is bound more than once the last item
    // in the keymap is the one checked.
    for (auto *kmi = first<wmKeyMapItem>(km->items); kmi; kmi = kmi->next) {
      if (std::string(kmi->idname) == row.idname) {
        found = kmi;
      }
    }
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->type, row.type);
    EXPECT_EQ(found->val, WM_EVENT_PRESS);
    EXPECT_EQ(found->alt, row.alt);
    // Shift and ctrl must be off: the expected keys are Alt R for spin and plain Y for split.
    EXPECT_EQ(found->shift, 0);
    EXPECT_EQ(found->ctrl, 0);
  }
  WM_keyconfig_delete(&wm, keyconf);
}

} // namespace
