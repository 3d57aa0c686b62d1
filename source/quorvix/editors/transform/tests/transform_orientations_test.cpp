/* Custom orientations of a scene: creating them from an edit-mesh or object selection, their
 * names, deleting and selecting them in the 3D view, the menu text, and the matrix a run takes. */

#include "transform_orientations.h"
#include "transform_test_run.h"
#include "transform_test_view.h"

#include "EM_editmesh.h"
#include "QKE_context.h"
#include "QKE_report.h"
#include "QVI_listbase.h"
#include "QVI_math_vector.h"
#include "RNA_access.h"
#include "RNA_define.h"
#include "WM_notifier_api.h"
#include "WM_operator_api.h"

#include "mesh_types.h"
#include "scene_types.h"
#include "space_types.h"
#include "windowmanager_types.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace
{

// Exercises custom orientations through the free functions, the create operator and the step that
// gives a run its matrix. The provider hands out whatever the three globals here point to, and the
// Orientations fixture sets them: object mode at first, edit mode after edit_mode(). New records
// are added to scene->transform_spaces, and the view's twmode selects one by its index plus 5, so
// the tests read both. Failures are read from the report list.
Object *g_edit = nullptr;
Object *g_active = nullptr;
Base *g_base = nullptr;

// A null global falls through to 0, as if the member were unknown, which is how the tests appear
// to be in object mode while g_edit is null. The base is returned with g_active as its owner, so
// g_base may be set only together with g_active.
int provider(const bContext *, const char *member, ContextDataResult *result)
{
  const std::string m(member);
  if (m == "edit_object" && g_edit) {
    CTX_result_set_id_pointer(result, &g_edit->id);
    return 1;
  }
  if (m == "active_object" && g_active) {
    CTX_result_set_id_pointer(result, &g_active->id);
    return 1;
  }
  if (m == "active_base" && g_base) {
    CTX_result_set_pointer(result, &g_active->id, nullptr, g_base);
    return 1;
  }
  return 0;
}

struct Orientations : testing::Test, TestViewContext {
  std::unique_ptr<Object> ob = std::make_unique<Object>();
  std::unique_ptr<Mesh> me = std::make_unique<Mesh>();
  EditMesh em = {};
  Base base = {};
  ReportList reports = {};

  void SetUp() override
  {
    view_setup();
    screen.context = reinterpret_cast<void *>(provider);
    *ob = Object{};
    *me = Mesh{};
    // The first two letters are the ID's type code and not part of the visible name; the object
    // mode test expects just "Cube".
    QVI_str_copy_bounded(ob->id.name, "OBCube", sizeof(ob->id.name));
    ob->type = OB_MESH;
    ob->data = me.get();
    QVI_m4_identity(ob->obmat);
    base.object = ob.get();
    base.flag = BA_SELECT;
    g_edit = nullptr;
    g_active = ob.get();
    g_base = &base;
    // RPT_STORE keeps the reports in the list, where first_report() looks for them.
    QKE_report_list_init(&reports, RPT_STORE);
  }
  void TearDown() override
  {
    // The edit mesh is a member, so this releases what it holds and not the record itself. The
    // globals are cleared below because they point into a fixture that is about to go.
    EM_editmesh_free(&em);
    QKE_report_list_clear(&reports);
    view_teardown();
    g_edit = g_active = nullptr;
    g_base = nullptr;
  }

  // Ties the edit mesh to the mesh, marks the object's mode and makes the provider return an edit
  // object. The fixture has no way back, so a table that mixes both modes puts its edit mode rows
  // last.
  void edit_mode()
  {
    me->edit_mesh = &em;
    ob->mode = 1;
    g_edit = ob.get();
  }
  EditMeshVert *vert(float x, float y, float z, bool select)
  {
    const float co[3] = {x, y, z};
    EditMeshVert *eve = EM_vert_create(&em, co, nullptr);
    eve->select = select ? EM_SELECT : 0;
    return eve;
  }
  /* Three selected vertices without a face: a face orientation from their triangle. */
  void selected_triangle()
  {
    edit_mode();
    vert(0, 0, 0, true);
    vert(1, 0, 0, true);
    vert(0, 1, 0, true);
  }
  // Returns the buffer as the call left it, since the final name is written back: an empty name
  // may return as "Vertex", a taken one with a number. 36 bytes hold 35 characters and the
  // terminator.
  std::string create(const char *name = "", int use = 0, int overwrite = 0)
  {
    char buf[36] = {};
    QVI_str_copy_bounded(buf, name, sizeof(buf));
    transform_orientation_create(C, &reports, buf, use, overwrite);
    return buf;
  }
  std::string name_at(int i)
  {
    auto *ts = static_cast<TransformOrientation *>(QVI_list_link_at(&scene->transform_spaces, i));
    return ts ? ts->name : "<none>";
  }
  std::string first_report()
  {
    auto *r = static_cast<Report *>(reports.list.first);
    return r ? r->message : "";
  }
};

TEST_F(Orientations, UnnamedAndSuffixedFaceOrientationsGetFreeNumbers)
{
  selected_triangle();
  create();
  create();
  // Asks for a name that the second unnamed creation has already taken. The number is counted on
  // rather than appended again, giving "Face.002" and not "Face.001.001".
  create("Face.001");
  ASSERT_EQ(transform_orientation_count(C), 3);
  EXPECT_EQ(name_at(0), "Face");
  EXPECT_EQ(name_at(1), "Face.001");
  EXPECT_EQ(name_at(2), "Face.002");
  /* The triangle (0,0,0) (1,0,0) (0,1,0) faces -Z by its winding: the face's Z axis. */
  auto *ts = static_cast<TransformOrientation *>(scene->transform_spaces.first);
  EXPECT_NEAR(std::fabs(ts->mat[2][2]), 1.0f, 1e-6f);
  EXPECT_TRUE(first_report().empty());
}

TEST_F(Orientations, OverwriteReusesTheRecordOfTheSameName)
{
  selected_triangle();
  create("Mine");
  // Without the overwrite argument the second call would add a numbered record and the count would
  // be 2.
  create("Mine", 0, 1);
  EXPECT_EQ(transform_orientation_count(C), 1);
}

TEST_F(Orientations, ZeroLengthSelectionsReportAndCreateNothing)
{
  edit_mode();
  EditMeshVert *eve = vert(1, 2, 3, true);
  // A single selected vertex gives its normal as the axis. Its position (1,2,3) is not zero, so
  // the failure can only come from the normal.
  QVI_v3_zero(eve->no);
  create();
  EXPECT_EQ(transform_orientation_count(C), 0);
  EXPECT_EQ(first_report(), "Cannot use vertex with zero-length normal");
  auto *r = static_cast<Report *>(reports.list.first);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->type, RPT_ERROR);
}

TEST_F(Orientations, OneVertexGivesAVertexOrientationAlongItsNormal)
{
  edit_mode();
  EditMeshVert *eve = vert(1, 2, 3, true);
  const float no[3] = {1, 0, 0};
  QVI_v3_copy(eve->no, no);
  EXPECT_EQ(create(), "Vertex");
  auto *ts = static_cast<TransformOrientation *>(scene->transform_spaces.first);
  ASSERT_NE(ts, nullptr);
  // The normal becomes row 2, the Z axis of the stored matrix.
  EXPECT_NEAR(ts->mat[2][0], 1.0f, 1e-6f);
}

TEST_F(Orientations, ObjectModeIsNamedAfterTheActiveObject)
{
  ob->obmat[0][0] = 2.0f; /* scaled: the stored axes are normalised */
  EXPECT_EQ(create(), "Cube");
  auto *ts = static_cast<TransformOrientation *>(scene->transform_spaces.first);
  ASSERT_NE(ts, nullptr);
  EXPECT_FLOAT_EQ(ts->mat[0][0], 1.0f);
}

TEST_F(Orientations, DeletingTheCurrentGivesGlobalAndAnEarlierOneKeepsTheSelection)
{
  selected_triangle();
  create("A");
  create("B");
  create("C", 1);
  // C was made with use set and is at index 2, so the value is 2 + 5 = 7.
  EXPECT_EQ(v3d.twmode, 7);
  // Removing A moves C from index 1 + 1 to 1, and the selected value has to drop from 7 to 6 to
  // keep naming C.
  transform_orientation_remove_index(C, 0);
  EXPECT_EQ(v3d.twmode, 6);
  EXPECT_EQ(name_at(v3d.twmode - 5), "C");
  // Index 1 is the selected record itself (6 - 5), so the view falls back to Global and B is left
  // alone.
  transform_orientation_remove_index(C, 1);
  EXPECT_EQ(v3d.twmode, 0);
  EXPECT_EQ(transform_orientation_count(C), 1);
  transform_orientation_remove_index(C, 5); /* no such record */
  EXPECT_EQ(transform_orientation_count(C), 1);
  // Selects B, the one remaining record, so that clearing the list has a custom selection to
  // reset.
  transform_orientation_select_value(C, 5);
  transform_orientation_clear_all(C);
  EXPECT_EQ(v3d.twmode, 0);
  EXPECT_EQ(transform_orientation_count(C), 0);
}

TEST_F(Orientations, LongNamesKeepTheirNumberAndFitTheRunName)
{
  selected_triangle();
  const std::string long_name(35, 'n');
  EXPECT_EQ(create(long_name.c_str()), long_name);
  // The same 35 characters again: the base is cut to 31 so that ".001" still fits, 31 + 4 = 35.
  const std::string second = create(long_name.c_str());
  EXPECT_EQ(second.size(), 35u);
  EXPECT_EQ(second.substr(31), ".001");
  EXPECT_NE(transform_orientation_find_by_name(C, second.c_str()), nullptr);

  /* A run in the current custom orientation takes its name within its own 32 bytes. */
  transform_orientation_select_value(C, 5);
  TestRun run;
  // 5 is the first record, the one whose 35 characters have to be cut to 31 plus a terminator.
  run.t->orientation = 5;
  trans_orientation_init(C, run.t);
  EXPECT_EQ(std::string(run.t->orient_name), long_name.substr(0, 31));
}

TEST_F(Orientations, MenuHoldsEveryOrientationWhateverTheNameLength)
{
  selected_triangle();
  const std::string long_name(35, 'x');
  create(long_name.c_str());
  create(long_name.c_str());
  char *menu = transform_orientation_menu_string(C, "Orientation");
  // The title ends in %t and each entry in %x with its value. Custom entries follow the built-in
  // ones and count up from 5 in list order.
  const std::string expected = "Orientation%t|Global%x0|Local%x1|Gimbal%x4|Normal%x2|View%x3|" +
                               long_name + "%x5|" + long_name.substr(0, 31) + ".001%x6";
  EXPECT_EQ(std::string(menu), expected);
  // The string is allocated for the caller, who frees it.
  MEM_free_block(menu);
}

/* The operator reports a failure in its own list and still finishes; "use" selects what it made. */
struct OrientationOperators : Orientations {
  void SetUp() override
  {
    Orientations::SetUp();
    RNA_init();
    ED_transform_operatortypes();
  }
  void TearDown() override
  {
    wm_notifier_queue_free(&wm);
    WM_operatortypes_free_all();
    RNA_shutdown();
    Orientations::TearDown();
  }
  // Hands the fixture's own report list to the operator, so first_report() sees what exec
  // reported.
  int run(const char *name, int use)
  {
    wmOperatorType *ot = WM_operatortype_lookup_silent("TRANSFORM_OT_create_orientation");
    wmOperator *op = wm_operator_instance_create(&wm, ot, nullptr, &reports);
    RNA_string_set(op->ptr, "name", name);
    RNA_boolean_set(op->ptr, "use", use);
    const int result = ot->on_exec(C, op);
    WM_operator_release(op);
    return result;
  }
};

TEST_F(OrientationOperators, CreateReportsFailuresAndSelectsWithUse)
{
  edit_mode();
  EditMeshVert *eve = vert(0, 0, 0, true);
  EXPECT_EQ(run("", 1), 4);
  EXPECT_EQ(first_report(), "Cannot use vertex with zero-length normal");
  EXPECT_EQ(transform_orientation_count(C), 0);
  EXPECT_EQ(v3d.twmode, 0);

  // A normal on the same vertex is enough for creation to work. The unnamed record takes index 0
  // without being selected; "Up" takes index 1 and is selected as 6.
  eve->no[1] = 1.0f;
  run("", 0);
  EXPECT_EQ(run("Up", 1), 4);
  EXPECT_EQ(transform_orientation_count(C), 2);
  EXPECT_EQ(name_at(1), "Up");
  EXPECT_EQ(v3d.twmode, 6);
}

// The last two fields are the return values expected from the normal alone and from the normal
// with the tangent.
struct MatrixCase {
  float normal[3];
  float tangent[3];
  int ok_normal, ok_tangent;
};

TEST(OrientationMatrix, FromNormalAndTangent)
{
  const MatrixCase cases[] = {
      {{0, 0, 2}, {1, 0, 0}, 1, 1},
      {{0, 0, 0}, {1, 0, 0}, 0, 0},
      {{1, 0, 0}, {0, 0, 0}, 1, 1}, /* zero tangent counts as +Z */
      {{0, 0, 1}, {0, 0, 3}, 1, 0}, /* tangent along the normal */
      {{0, 1, 1}, {0, 1, 0}, 1, 1},
  };
  for (const MatrixCase &c : cases) {
    float m[3][3];
    EXPECT_EQ(transform_orientation_matrix_from_normal(m, c.normal), c.ok_normal);
    // On failure the matrix is not looked at. Otherwise the normalised normal is row 2, so (0,0,2)
    // gives (0,0,1), with unit axes beside it.
    if (c.ok_normal) {
      float n[3];
      QVI_v3_normalize_to(n, c.normal);
      for (int i = 0; i < 3; i++) {
        EXPECT_NEAR(m[2][i], n[i], 1e-6f);
      }
      EXPECT_NEAR(QVI_v3_dot(m[0], m[2]), 0.0f, 1e-6f);
      EXPECT_NEAR(QVI_v3_length(m[0]), 1.0f, 1e-6f);
      EXPECT_NEAR(QVI_v3_length(m[1]), 1.0f, 1e-6f);
    }
    EXPECT_EQ(transform_orientation_matrix_from_normal_tangent(m, c.normal, c.tangent),
              c.ok_tangent);
    // The last case has a tangent that is not perpendicular to its normal, and the axes must still
    // come out square to each other.
    if (c.ok_tangent) {
      EXPECT_NEAR(QVI_v3_dot(m[0], m[2]), 0.0f, 1e-6f);
      EXPECT_NEAR(QVI_v3_dot(m[1], m[2]), 0.0f, 1e-6f);
    }
  }
}

TEST_F(Orientations, RunOrientationByKind)
{
  // The object is turned a quarter about Z and scaled by 3: its X axis is (0,3,0), which the local
  // orientation gives normalised as (0,1,0).
  ob->obmat[0][0] = 0.0f;
  ob->obmat[0][1] = 3.0f;
  ob->obmat[1][0] = -3.0f;
  ob->obmat[1][1] = 0.0f;
  struct Case {
    short orientation;
    bool edit;
    const char *name;
    float x_axis[3];
  };
  const Case cases[] = {
      {TRANS_ORIENT_GLOBAL, false, "global", {1, 0, 0}},
      {TRANS_ORIENT_LOCAL, false, "local", {0, 1, 0}},
      {TRANS_ORIENT_NORMAL, false, "local", {0, 1, 0}}, /* object mode: as local */
      {TRANS_ORIENT_GIMBAL, false, "local", {0, 1, 0}}, /* no gimbal axes: normal, then local */
      {TRANS_ORIENT_VIEW, false, "view", {1, 0, 0}},
      {TRANS_ORIENT_NORMAL, true, "normal", {1, 0, 0}}, /* nothing selected: identity */
  };
  for (const Case &c : cases) {
    if (c.edit) {
      edit_mode();
    }
    TestRun run;
    run.t->orientation = c.orientation;
    trans_orientation_init(C, run.t);
    EXPECT_STREQ(run.t->orient_name, c.name) << c.orientation;
    for (int i = 0; i < 3; i++) {
      EXPECT_NEAR(run.t->orient_matrix[0][i], c.x_axis[i], 1e-6f) << c.orientation;
    }
  }
}

} // namespace
