/* Snapping of a run in a kernel scene: increments, the snap key and its preference inversion,
 * the state taken from tool settings and operator properties, the source choices and measures,
 * hits on meshes and in volumes, the hit interval, extra points and the projection of single
 * elements onto surfaces. */

#include "transform_test_run.h"

#include "../../mesh/tests/editmesh_scene_fixture.h"

#include "ED_transform.h"
#include "QKE_object_transform.h"
#include "QVI_math_vector.h"
#include "RNA_access.h"
#include "RNA_define.h"
#include "WM_operator_api.h"
#include "WM_types.h"

#include "space_editors_types.h"
#include "transform_services.h"
#include "userdef_types.h"
#include "windowmanager_types.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace
{

// Drives snapping end to end with literal geometry whose answers can be worked out by hand. In the
// scene tests the order matters: geometry and tool settings come first, then begin() builds a
// fresh run and lets snap_init turn them into snap_state, and only after that are the centre,
// mouse or a stale hit set, because begin() would discard them. transform_apply_snapping then
// looks for a hit, finds the source point and rewrites the caller's value in place, or leaves it
// as it was. Tests of increments, mode decisions and stored points use a bare TestRun instead. Two
// further fixtures feed the same calls from operator properties and from an image editor with
// stubbed services.
constexpr float kPi = 3.14159265f;

/* A closed box of side 1 about (0, 0, z) as vertices and quads, appended to cos and faces. */
void add_box(std::vector<std::array<float, 3>> &cos, std::vector<std::array<int, 4>> &faces,
             float z)
{
  // The offset lets several boxes share the two lists. For a second box b is 8, so its first quad
  // {0, 2, 3, 1} becomes {8, 10, 11, 9}.
  const int b = int(cos.size());
  for (int i = 0; i < 8; i++) {
    // The bits of i pick the side on x, y and z. Vertex 5 (binary 101) is at x = 0.5, y = -0.5, z
    // + 0.5; the quads below rely on this numbering.
    cos.push_back({(i & 1) ? 0.5f : -0.5f, (i & 2) ? 0.5f : -0.5f, z + ((i & 4) ? 0.5f : -0.5f)});
  }
  // The corners run so that the normals point out of the box. For {0, 2, 3, 1} the first edge goes
  // along +Y and the second along +X, which gives -Z, the outward side of the bottom.
  const int quads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                           {1, 3, 7, 5}, {3, 2, 6, 7}, {2, 0, 4, 6}};
  for (const auto &q : quads) {
    faces.push_back({b + q[0], b + q[1], b + q[2], b + q[3]});
  }
}

/* A run of object elements in a kernel scene seen through the test view: world (x, y) is
 * pixel (100 (1 + x), 50 (1 + y)), the mouse rests on the origin. */
class TransformSnap : public EditMeshSceneTest
{
protected:
  std::unique_ptr<TestRun> run;
  TransInfo *t = nullptr;
  UserDef saved_userdef = {};

  void SetUp() override
  {
    EditMeshSceneTest::SetUp();
    // The preferences are global, so they are kept here and put back in TearDown; otherwise a flag
    // set by one test would change the snap key in the next.
    saved_userdef = QKE_userdef;
    QKE_userdef.flag = 0;
    ToolSettings *ts = scene->toolsettings;
    // The defaults the tests build on: mode 1 snaps to vertices, target 2 takes the median as
    // source, and bit 1 of the flag turns snapping on. Tests that need other settings write them
    // before calling begin().
    ts->snap_mode = 1;
    ts->snap_target = 2;
    ts->snap_flag = 1;
  }
  void TearDown() override
  {
    // The run points at the scene and its tool settings, so it goes before the base class takes
    // the scene down.
    run.reset();
    QKE_userdef = saved_userdef;
    EditMeshSceneTest::TearDown();
  }

  /* Elements centred at centres (selected), mode set, snapping initialised from the tool
   * settings of a modal run. */
  TransInfo *begin(int mode, const std::vector<std::array<float, 3>> &centres)
  {
    // A second call in one test replaces the run. Pointers into the old one, the earlier t
    // included, are dead, and changes made to it have to be made again.
    run = std::make_unique<TestRun>(int(centres.size()));
    t = run->t;
    t->scene = scene;
    t->settings = scene->toolsettings;
    // The view shows the layers of the scene, so that objects created in it can be found by the
    // search.
    run->v3d.lay = scene->lay;
    t->mode = mode;
    // The modal flag is needed for snap_init to take its state from the tool settings; the object
    // flag makes the element positions world positions.
    t->flag |= TF_MODAL | TF_OBJECT;
    t->mouse_pos[0] = 100;
    t->mouse_pos[1] = 50;
    for (size_t i = 0; i < centres.size(); i++) {
      TransData *td = &t->elements[i];
      for (int c = 0; c < 3; c++) {
        td->center[c] = td->loc[c] = td->loc_init[c] = centres[i][size_t(c)];
      }
    }
    // Runs last because its choices depend on the mode, the flags and the settings filled in
    // above.
    snap_init(t, nullptr);
    return t;
  }
  /* A mesh object at height z, unselected and not active. */
  Object *mesh_at(const std::vector<std::array<float, 3>> &cos,
                  const std::vector<std::array<int, 4>> &faces, float z = 0.0f)
  {
    Object *ob = mesh_object(cos, faces);
    /* The box the object was made with held no vertices yet. */
    QKE_mesh_bound_box_compute(static_cast<Mesh *>(ob->data), nullptr, nullptr);
    ob->loc[2] = z;
    QKE_object_evaluate_transform(scene, ob);
    // An object run does not snap to the selection, so a selected target would never be hit.
    QKE_scene_find_base(ob, scene)->flag &= ~BA_SELECT;
    scene->basact = nullptr;
    return ob;
  }
  Object *triangle_at(float z = 0.0f)
  {
    // The corner at the local origin lies under the resting mouse at pixel (100, 50), the others
    // at (150, 50) and (100, 75). The fourth index repeats vertex 0, which leaves three distinct
    // corners.
    return mesh_at({{0, 0, 0}, {0.5f, 0, 0}, {0, 0.5f, 0}}, {{0, 1, 2, 0}}, z);
  }
};

TEST_F(TransformSnap, SnapKeyIsActiveWithExactlyOneOfToggleAndInvert)
{
  // The two bits act as an exclusive or: inverting while the toggle is set switches snapping off
  // again.
  TestRun r;
  const int cases[][2] = {{0, 0}, {TM_SNAP_TOGGLE, 1}, {TM_SNAP_INVERT, 1},
                          {TM_SNAP_TOGGLE | TM_SNAP_INVERT, 0}};
  for (const auto &c : cases) {
    r.t->modifiers = c[0];
    EXPECT_EQ(snap_is_active(r.t), c[1]) << c[0];
  }
}

TEST_F(TransformSnap, IncrementsRoundEachComponentToTheStep)
{
  struct Row {
    const char *name;
    int mode;
    int modifiers;
    int preference;
    // Step 0 applies without snapping, step 1 with it, and step 2 with snapping and precision
    // together. A preference bit inverts the key for its own modes: 2 for translation, 4 for
    // rotation, 8 for scaling, shear included.
    float steps[3];
    float in, out;
  };
  const Row rows[] = {
      {"0.26 with step 0.5", TFM_TRANSLATION, TM_SNAP_TOGGLE, 0, {0, 0.5f, 0.1f}, 0.26f, 0.5f},
      {"0.24 with step 0.5", TFM_TRANSLATION, TM_SNAP_TOGGLE, 0, {0, 0.5f, 0.1f}, 0.24f, 0.0f},
      {"precision takes the fine step", TFM_TRANSLATION, TM_SNAP_TOGGLE | TM_PRECISION, 0,
       {0, 0.5f, 0.1f}, 0.26f, 0.3f},
      {"key up: the zero step leaves the value", TFM_TRANSLATION, 0, 0, {0, 0.5f, 0.1f}, 0.26f,
       0.26f},
      {"a step of 0 leaves the value", TFM_TRANSLATION, TM_SNAP_TOGGLE, 0, {0, 0, 0}, 0.26f,
       0.26f},
      {"translate preference snaps without the key", TFM_TRANSLATION, 0, 2, {0, 0.5f, 0.1f},
       0.26f, 0.5f},
      {"translate preference: the key turns it off", TFM_TRANSLATION, TM_SNAP_TOGGLE, 2,
       {0, 0.5f, 0.1f}, 0.26f, 0.26f},
      {"rotate preference does not touch translation", TFM_TRANSLATION, 0, 4, {0, 0.5f, 0.1f},
       0.26f, 0.26f},
      {"rotate preference for rotation", TFM_ROTATION, 0, 4, {0, 0.5f, 0.1f}, 0.26f, 0.5f},
      {"scale preference for shear", TFM_SHEAR, 0, 8, {0, 0.5f, 0.1f}, 0.26f, 0.5f},
      {"scale preference does not touch rotation", TFM_ROTATION, 0, 8, {0, 0.5f, 0.1f}, 0.26f,
       0.26f},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    TestRun r;
    r.t->mode = row.mode;
    r.t->modifiers = row.modifiers;
    QKE_userdef.flag = row.preference;
    for (int i = 0; i < 3; i++) {
      r.t->increments[i] = row.steps[i];
    }
    // The negated middle component shows that rounding is symmetric about zero. 0.26 / 0.5 = 0.52
    // rounds to one step and gives 0.5, 0.24 / 0.5 = 0.48 rounds to none, and 0.26 / 0.1 = 2.6
    // rounds to three fine steps, 0.3.
    float values[3] = {row.in, -row.in, row.in};
    snap_increment(r.t, values);
    EXPECT_NEAR(values[0], row.out, 1e-6f);
    EXPECT_NEAR(values[1], -row.out, 1e-6f);
  }
}

TEST_F(TransformSnap, IncrementsStopAtTheLastValueIndexAndNeedIncrementMode)
{
  TestRun r;
  r.t->modifiers = TM_SNAP_TOGGLE;
  r.t->increments[1] = 1.0f;
  // An index maximum of 0 means that a single component is used, so 0.6 becomes 1 in the first and
  // the second stays.
  r.t->value_index_max = 0;
  float values[3] = {0.6f, 0.6f, 0.6f};
  snap_increment(r.t, values);
  EXPECT_FLOAT_EQ(values[0], 1.0f);
  EXPECT_FLOAT_EQ(values[1], 0.6f);
  // With an element type chosen, the value belongs to element snapping and increments must leave
  // it alone, even while the key is active.
  r.t->snap_state.element = 1;
  values[0] = 0.6f;
  snap_increment(r.t, values);
  EXPECT_FLOAT_EQ(values[0], 0.6f);
}

TEST_F(TransformSnap, ModeDecisionKeepsElementSnappingWhereItCanWork)
{
  struct Row {
    const char *name;
    int mode;
    int flag;
    char spacetype;
    int edit_type; /* 0: no edit object */
    int snap_mode;
    int snap_flag;
    bool particle_edit;
    // An element of 0 means increments. The scope says which objects the search may hit, and
    // project is 1 when elements are to be moved onto faces one by one.
    short element, scope, project;
  };
  const Row rows[] = {
      {"object mode: not the selection", TFM_TRANSLATION, 0, SPACE_VIEW3D, 0, 1, 1, false,
       1, SNAP_SCOPE_NOT_SELECTED, 0},
      {"particle edit: everything", TFM_TRANSLATION, 0, SPACE_VIEW3D, 0, 1, 1, true, 1,
       SNAP_SCOPE_ALL, 0},
      {"mesh edit: everything", TFM_ROTATION, 0, SPACE_VIEW3D, OB_MESH, 2, 1, false, 2,
       SNAP_SCOPE_ALL, 0},
      {"mesh edit with proportional editing: not the edit object", TFM_RESIZE, TF_PROP_EDIT,
       SPACE_VIEW3D, OB_MESH, 1, 1, false, 1, SNAP_SCOPE_NOT_EDIT, 0},
      {"face projection: not the edit object", TFM_TRANSLATION, 0, SPACE_VIEW3D, OB_MESH, 3,
       1 | 8, false, 3, SNAP_SCOPE_NOT_EDIT, 1},
      {"projection only with faces", TFM_TRANSLATION, 0, SPACE_VIEW3D, OB_MESH, 1, 1 | 8,
       false, 1, SNAP_SCOPE_ALL, 0},
      {"armature edit: everything", TFM_TRANSLATION, 0, SPACE_VIEW3D, OB_ARMATURE, 1, 1,
       false, 1, SNAP_SCOPE_ALL, 0},
      {"lattice edit: increments", TFM_TRANSLATION, 0, SPACE_VIEW3D, OB_LATTICE, 1, 1,
       false, 0, 0, 0},
      {"camera view: increments", TFM_TRANSLATION, TF_CAMERA, SPACE_VIEW3D, 0, 1, 1, false,
       0, 0, 0},
      {"a mode without element snapping: increments", TFM_SHEAR, 0, SPACE_VIEW3D, 0, 1, 1,
       false, 0, 0, 0},
      {"graph editor: increments", TFM_TRANSLATION, 0, TRANS_SPACE_GRAPH, 0, 1, 1, false, 0, 0,
       0},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    TestRun r(1, row.spacetype);
    Object edit = {};
    Object active = {};
    Base active_base = {};
    Scene sc = {};
    ToolSettings ts = {};
    ts.snap_mode = char(row.snap_mode);
    ts.snap_flag = char(row.snap_flag);
    edit.type = short(row.edit_type);
    // Particle editing is recognised by the mode of the scene's active object, not by an edit
    // object, so the row needs a scene with an active base.
    active.mode = row.particle_edit ? 0x20 : 0;
    active_base.object = &active;
    sc.basact = &active_base;
    r.t->scene = &sc;
    r.t->settings = &ts;
    r.t->obedit = row.edit_type ? &edit : nullptr;
    r.t->mode = row.mode;
    r.t->flag = TF_MODAL | row.flag;
    snap_init(r.t, nullptr);
    EXPECT_EQ(r.t->snap_state.element, row.element);
    EXPECT_EQ(r.t->snap_state.scope, row.scope);
    EXPECT_EQ(r.t->snap_state.project, row.project);
    // The toggle is taken over even where element snapping was refused, so those runs still snap,
    // by increments.
    EXPECT_TRUE(r.t->modifiers & TM_SNAP_TOGGLE);
  }
}

TEST_F(TransformSnap, ToolSettingsAreReadOnlyByModalRuns)
{
  TestRun r(1);
  ToolSettings ts = {};
  ts.snap_mode = 1;
  // Bit 1 turns snapping on and bit 2 asks for alignment to the normal. The first snap_init must
  // ignore both, since the run is not modal yet; the second, after the flag is set, picks both up.
  ts.snap_flag = 1 | 2;
  r.t->settings = &ts;
  r.t->mode = TFM_TRANSLATION;
  snap_init(r.t, nullptr);
  EXPECT_FALSE(r.t->modifiers & TM_SNAP_TOGGLE);
  EXPECT_EQ(r.t->snap_state.align, 0);
  r.t->flag |= TF_MODAL;
  snap_init(r.t, nullptr);
  EXPECT_TRUE(r.t->modifiers & TM_SNAP_TOGGLE);
  EXPECT_EQ(snap_uses_normal(r.t), 1);
}

TEST_F(TransformSnap, RotationAndResizeTakeTheMedianForTheCentre)
{
  // Target 1 asks for the centre. That works for translation, but for rotation and resize a source
  // on the centre has no direction and no distance to measure from, so the median is taken
  // instead: (1 + 3) / 2 = 2.
  scene->toolsettings->snap_target = 1;
  struct Row {
    int mode;
    short source;
    float source_x;
  };
  /* Centre at the origin, elements at x = 1 and 3. */
  const Row rows[] = {
      {TFM_TRANSLATION, 1, 0.0f}, {TFM_ROTATION, 2, 2.0f}, {TFM_RESIZE, 2, 2.0f}};
  for (const Row &row : rows) {
    SCOPED_TRACE(row.mode);
    begin(row.mode, {{1, 0, 0}, {3, 0, 0}});
    EXPECT_EQ(t->snap_state.source, row.source);
    // snap_init stores the function that fits the source, so it can be called directly, without a
    // hit.
    t->snap_state.find_source(t);
    EXPECT_FLOAT_EQ(t->snap_state.source_point[0], row.source_x);
  }
}

TEST_F(TransformSnap, TranslationCarriesTheSourceOntoTheVertexUnderTheMouse)
{
  triangle_at(0.0f);
  begin(TFM_TRANSLATION, {{1, 1, 0}, {1, 3, 0}});
  float value[3] = {0.3f, 0.4f, 0.0f};
  transform_apply_snapping(t, value);
  EXPECT_TRUE(snap_is_valid(t));
  // The median of (1, 1) and (1, 3) is (1, 2) and the vertex is at the origin, so hit minus source
  // is (-1, -2). The incoming 0.3 and 0.4 are replaced, not added to.
  EXPECT_FLOAT_EQ(value[0], -1.0f);
  EXPECT_FLOAT_EQ(value[1], -2.0f);
  EXPECT_FLOAT_EQ(value[2], 0.0f);
}

TEST_F(TransformSnap, WithoutAHitTheValuePassesAndNothingIsValid)
{
  triangle_at(0.0f);
  begin(TFM_TRANSLATION, {{1, 1, 0}});
  // World (0.9, 0.8), with the closest vertex, at pixel (150, 50), more than 50 pixels away.
  t->mouse_pos[0] = 190;
  t->mouse_pos[1] = 90;
  t->snap_state.status |= SNAP_STATUS_HIT; /* a hit of an earlier update */
  float value[3] = {0.3f, 0.4f, 0.0f};
  transform_apply_snapping(t, value);
  EXPECT_FALSE(t->snap_state.status & SNAP_STATUS_HIT);
  EXPECT_FALSE(snap_is_valid(t));
  EXPECT_FLOAT_EQ(value[0], 0.3f);
  EXPECT_FLOAT_EQ(value[1], 0.4f);
}

TEST_F(TransformSnap, SnapKeyUpLeavesTheValue)
{
  triangle_at(0.0f);
  begin(TFM_TRANSLATION, {{1, 1, 0}});
  // begin() has already set the toggle from the tool settings, so adding the invert bit makes
  // snapping inactive. The vertex under the mouse is then not even recorded as a hit.
  t->modifiers |= TM_SNAP_INVERT;
  float value[3] = {0.3f, 0.4f, 0.0f};
  transform_apply_snapping(t, value);
  EXPECT_FLOAT_EQ(value[0], 0.3f);
  EXPECT_FALSE(t->snap_state.status & SNAP_STATUS_HIT);
}

TEST_F(TransformSnap, UpdatesWithinTheIntervalReuseTheHit)
{
  Object *ob = triangle_at(0.0f);
  begin(TFM_TRANSLATION, {{1, 1, 0}});
  float value[3] = {};
  transform_apply_snapping(t, value);
  ASSERT_FLOAT_EQ(value[0], -1.0f);
  /* The triangle goes away and the mouse moves, but the last search is too recent. */
  ob->restrictflag = 1;
  t->mouse_pos[0] = 150;
  // A time far in the future makes the last search count as recent. The value is still recomputed
  // from the stored hit: 5 turns into -1 again, although a new search would have found nothing.
  t->snap_state.last_time = 1e300;
  value[0] = 5.0f;
  transform_apply_snapping(t, value);
  EXPECT_FLOAT_EQ(value[0], -1.0f);
  EXPECT_TRUE(t->snap_state.status & SNAP_STATUS_HIT);
  /* Once it has passed, the search runs again and finds nothing. */
  t->snap_state.last_time = 0.0;
  value[0] = 5.0f;
  transform_apply_snapping(t, value);
  EXPECT_FLOAT_EQ(value[0], 5.0f);
  EXPECT_FALSE(t->snap_state.status & SNAP_STATUS_HIT);
}

TEST_F(TransformSnap, ClosestSourceTakesTheNearestElement)
{
  triangle_at(0.0f);
  scene->toolsettings->snap_target = 0;
  begin(TFM_TRANSLATION, {{3, 0, 0}, {0.5f, 0.5f, 0}, {-1, 2, 0}});
  float value[3] = {};
  transform_apply_snapping(t, value);
  EXPECT_FLOAT_EQ(value[0], -0.5f);
  EXPECT_FLOAT_EQ(value[1], -0.5f);
  // The distances to the vertex are 3, about 0.707 and about 2.236. The second element wins; its
  // distance stays in best and its negated position becomes the translation.
  EXPECT_NEAR(t->snap_state.best, std::sqrt(0.5f), 1e-6f);
}

TEST_F(TransformSnap, ClosestSourceOfObjectsUsesTheirBoundBoxCorners)
{
  /* A box object whose corner (0.5, 0.5, 0.5) + its location (1, 1, 0) lies nearest the
   * vertex at the origin. */
  triangle_at(-0.5f);
  std::vector<std::array<float, 3>> cos;
  std::vector<std::array<int, 4>> faces;
  add_box(cos, faces, 0.0f);
  Object *box = mesh_at(cos, faces);
  box->loc[0] = box->loc[1] = 1.0f;
  box->restrictflag = 1; /* not a snap candidate itself */
  // The matrix must be brought up to date after the location changes, because it is copied into
  // the extension below and places the box's corners.
  QKE_object_evaluate_transform(scene, box);
  scene->toolsettings->snap_target = 0;
  begin(TFM_TRANSLATION, {{1, 1, 0}});
  t->elements[0].object = box;
  TransExtension ext = {};
  std::memcpy(ext.obmat, box->obmat, sizeof(ext.obmat));
  t->elements[0].extension = &ext;
  float value[3] = {};
  transform_apply_snapping(t, value);
  // The box spans 0.5 to 1.5 in x and y, and the vertex under the mouse is (0, 0, -0.5). The
  // nearest corner is (0.5, 0.5, -0.5), so the move is (-0.5, -0.5, 0). With the element's centre
  // (1, 1, 0) as source it would have been (-1, -1, -0.5).
  EXPECT_FLOAT_EQ(value[0], -0.5f);
  EXPECT_FLOAT_EQ(value[1], -0.5f);
  EXPECT_FLOAT_EQ(value[2], 0.0f);
}

TEST_F(TransformSnap, ActiveSourceFallsBackToTheMedian)
{
  struct Row {
    const char *name;
    int active; /* element index carrying TDF_ACTIVE, -1 none */
    float x;
    short source;
  };
  const Row rows[] = {{"active element", 1, 3.0f, 3}, {"none active: median", -1, 2.0f, 2}};
  scene->toolsettings->snap_target = 3;
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    begin(TFM_TRANSLATION, {{1, 0, 0}, {3, 0, 0}});
    if (row.active >= 0) {
      t->elements[row.active].flag |= TDF_ACTIVE;
    }
    // Finding the source can also change its kind: with no active element, source drops from 3 to
    // 2, so later updates of this run use the median.
    t->snap_state.find_source(t);
    EXPECT_FLOAT_EQ(t->snap_state.source_point[0], row.x);
    EXPECT_EQ(t->snap_state.source, row.source);
  }
}

TEST_F(TransformSnap, MedianOfTheSelectedRunInWorldSpaceForEditRuns)
{
  Object *ob = triangle_at(0.0f);
  ob->loc[0] = 10.0f;
  QKE_object_evaluate_transform(scene, ob);
  begin(TFM_TRANSLATION, {{1, 0, 0}, {3, 0, 0}, {100, 0, 0}});
  t->elements[2].flag = 0; /* unselected, after the selected run */
  // Switched after begin(), because the source function reads the flags when it is called. In an
  // edit run the positions are local to the edit object and have to go through its matrix.
  t->flag = (t->flag & ~TF_OBJECT) | TF_EDIT;
  t->obedit = ob;
  t->snap_state.find_source(t);
  // The median of 1 and 3 is 2, plus the object's location 10. Counting the unselected element at
  // 100 would give about 44.67.
  EXPECT_FLOAT_EQ(t->snap_state.source_point[0], 12.0f);
}

TEST_F(TransformSnap, RotationMeasuresTheAngleAboutTheCentre)
{
  triangle_at(0.0f);
  begin(TFM_ROTATION, {{1, 1, 0}});
  t->center[0] = 1.0f; /* centre (1, 0, 0): the source lies along +Y, the hit along -X */
  float value[3] = {};
  transform_apply_snapping(t, value);
  // From the centre the source offset (0, 1) turns to the hit offset (-1, 0), a quarter turn
  // counterclockwise seen from +Z. Without a constraint this is a negative value.
  EXPECT_NEAR(value[0], -kPi / 2.0f, 1e-5f);

  /* About a constrained axis -Z the turn is the other way. */
  begin(TFM_ROTATION, {{1, 1, 0}});
  t->center[0] = 1.0f;
  const float space[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, -1}};
  trans_constraint_set(t, space, TC_APPLY | TC_AXIS_Z, "");
  value[0] = 0.0f;
  transform_apply_snapping(t, value);
  EXPECT_NEAR(std::fabs(value[0]), kPi / 2.0f, 1e-5f);
  float axis[3];
  t->constraint.rot_op(t, nullptr, axis, nullptr);
  // The sign of the value means something only together with the axis that rot_op returns. Their
  // product is the turn about +Z, and it must be a positive quarter turn.
  EXPECT_NEAR(value[0] * axis[2], kPi / 2.0f, 1e-5f);
}

TEST_F(TransformSnap, ResizeMeasuresTheRatioOfDistancesToTheCentre)
{
  struct Row {
    const char *name;
    float centre[3];
    float ratio;
  };
  /* The element at (2, 0, 0) snaps to the vertex at the origin. */
  const Row rows[] = {
      {"halfway to the centre", {-2, 0, 0}, 0.5f},
      {"twice as far from the centre", {4, 0, 0}, 2.0f},
      {"source on the centre: no scale", {2, 0, 0}, 1.0f},
  };
  triangle_at(0.0f);
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    begin(TFM_RESIZE, {{2, 0, 0}});
    // Set after begin(), which starts a new run. The factor is the hit's distance from the centre
    // over the source's: 2 / 4 = 0.5 for the first row and 4 / 2 = 2 for the second. In the last
    // row the source distance is 0, and the factor has to stay 1 instead of dividing by it.
    QVI_v3_copy(t->center, row.centre);
    float value[3] = {1, 1, 1};
    transform_apply_snapping(t, value);
    for (float v : value) {
      EXPECT_FLOAT_EQ(v, row.ratio);
    }
  }
}

TEST_F(TransformSnap, ExtraPointsAverageWithTheHit)
{
  TestRun r(1);
  TransSnapState &snap = r.t->snap_state;
  // Removing from an empty list and adding without a hit must both do nothing; there is no point
  // to store yet.
  snap_point_remove(r.t);
  snap_point_add(r.t);
  EXPECT_EQ(snap.points.first, nullptr);
  EXPECT_FALSE(snap.status & SNAP_STATUS_MULTI);

  const float a[3] = {1, 0, 0}, b[3] = {3, 0, 0}, c[3] = {5, 3, 0};
  snap.status |= SNAP_STATUS_HIT;
  QVI_v3_copy(snap.hit, a);
  snap_point_add(r.t);
  // Adding stores a copy, so the hit can be overwritten for the next point.
  QVI_v3_copy(snap.hit, b);
  snap_point_add(r.t);
  EXPECT_TRUE(snap.status & SNAP_STATUS_MULTI);
  QVI_v3_copy(snap.hit, c);
  float p[3];
  snap_point_get(r.t, p);
  // Two stored points and the current hit count equally: (1 + 3 + 5) / 3 = 3 and (0 + 0 + 3) / 3 =
  // 1. Without the hit the two stored points give (1 + 3) / 2 = 2.
  EXPECT_FLOAT_EQ(p[0], 3.0f);
  EXPECT_FLOAT_EQ(p[1], 1.0f);
  snap.status &= ~SNAP_STATUS_HIT;
  snap_point_get(r.t, p);
  EXPECT_FLOAT_EQ(p[0], 2.0f);
  /* Valid without a hit while points are stored. */
  snap.status |= SNAP_STATUS_SOURCE;
  EXPECT_TRUE(snap_is_valid(r.t));

  snap_point_remove(r.t);
  // One point is still left, so the flag stays until the second removal empties the list. With
  // neither a hit nor points, the source alone does not make the snap valid.
  EXPECT_TRUE(snap.status & SNAP_STATUS_MULTI);
  snap_point_remove(r.t);
  EXPECT_FALSE(snap.status & SNAP_STATUS_MULTI);
  EXPECT_EQ(snap.points.first, nullptr);
  EXPECT_FALSE(snap_is_valid(r.t));
}

TEST_F(TransformSnap, VolumeModeTakesTheMiddleOfTheObjectCrossed)
{
  struct Row {
    const char *name;
    int peel_object;
    float start_z; /* the previous hit's height decides between candidates */
    float z;
  };
  /* One object of two boxes along the ray, around z = 0 and z = 3. */
  const Row rows[] = {
      {"each box: the nearer to the previous hit, the upper", 0, 10.0f, 3.0f},
      {"each box: the nearer to the previous hit, the lower", 0, -10.0f, 0.0f},
      {"the whole object: the middle of its first and last crossing", 4, 10.0f, 1.5f},
  };
  std::vector<std::array<float, 3>> cos;
  std::vector<std::array<int, 4>> faces;
  add_box(cos, faces, 0.0f);
  add_box(cos, faces, 3.0f);
  mesh_at(cos, faces);
  scene->toolsettings->snap_mode = 4;
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    // Bit 4 treats the object as one volume. The boxes cover z from -0.5 to 0.5 and from 2.5 to
    // 3.5, so separately their middles are 0 and 3, while first to last crossing gives (-0.5 +
    // 3.5) / 2 = 1.5.
    scene->toolsettings->snap_flag = char(1 | row.peel_object);
    begin(TFM_TRANSLATION, {{2, 2, 0}});
    // Pixel (110, 55) is world (0.1, 0.1), inside both boxes.
    t->mouse_pos[0] = 110;
    t->mouse_pos[1] = 55;
    // Stands in for the hit of an earlier update, which breaks the tie between volumes: from 10
    // the middle 3 is nearer than 0, from -10 it is 0.
    t->snap_state.hit[2] = row.start_z;
    float value[3] = {};
    transform_apply_snapping(t, value);
    ASSERT_TRUE(t->snap_state.status & SNAP_STATUS_HIT);
    EXPECT_NEAR(t->snap_state.hit[0], 0.1f, 1e-3f);
    EXPECT_NEAR(t->snap_state.hit[1], 0.1f, 1e-3f);
    EXPECT_NEAR(t->snap_state.hit[2], row.z, 1e-3f);
    // The middle of a volume lies on no surface, so there is no normal to align to.
    EXPECT_EQ(QVI_v3_length(t->snap_state.hit_normal), 0.0f);
    EXPECT_NEAR(value[2], row.z, 1e-3f);
  }
}

TEST_F(TransformSnap, VolumeModeWithNothingUnderTheMouseClearsTheHit)
{
  std::vector<std::array<float, 3>> cos;
  std::vector<std::array<int, 4>> faces;
  add_box(cos, faces, 0.0f);
  mesh_at(cos, faces);
  scene->toolsettings->snap_mode = 4;
  begin(TFM_TRANSLATION, {{2, 2, 0}});
  // World x = 0.9 is past the box's side at 0.5, so the ray crosses nothing and the hit set below
  // must be cleared.
  t->mouse_pos[0] = 190;
  t->snap_state.status |= SNAP_STATUS_HIT;
  float value[3] = {0.25f, 0, 0};
  transform_apply_snapping(t, value);
  EXPECT_FALSE(t->snap_state.status & SNAP_STATUS_HIT);
  EXPECT_FLOAT_EQ(value[0], 0.25f);
}

TEST_F(TransformSnap, ProjectionMovesEachElementOntoTheSurfaceBelow)
{
  /* A large quad at z = -1 below elements at z = 0.5; the tool settings ask for projection. */
  mesh_at({{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1}}, {{0, 1, 2, 3}});
  scene->toolsettings->snap_mode = 3;
  // Bit 8 asks for projection, which takes effect with face mode 3. snap_init has to see both
  // before the run is turned into an edit run below.
  scene->toolsettings->snap_flag = 1 | 8;
  begin(TFM_TRANSLATION, {{0.2f, 0.3f, 0.5f}, {-0.4f, 0.1f, 0.5f}, {0.5f, 0.5f, 0.5f}});
  ASSERT_EQ(t->snap_state.project, 1);
  t->flag = (t->flag & ~TF_OBJECT) | TF_EDIT;
  t->elements[2].flag |= TDF_SKIP;
  float value[3] = {0.7f, 0, 0};
  transform_apply_snapping(t, value);
  EXPECT_FLOAT_EQ(value[0], 0.7f); /* projection works per element, not on the value */
  snap_project_elements(t);
  // The view looks along Z, so projecting changes the height and keeps x and y. The skipped third
  // element stays at 0.5.
  EXPECT_NEAR(t->elements[0].loc[2], -1.0f, 1e-3f);
  EXPECT_NEAR(t->elements[0].loc[0], 0.2f, 1e-3f);
  EXPECT_NEAR(t->elements[1].loc[2], -1.0f, 1e-3f);
  EXPECT_FLOAT_EQ(t->elements[2].loc[2], 0.5f);

  /* Runs that must not project leave the elements. */
  t->elements[0].loc[2] = 0.5f;
  // Element 0 was lifted back to 0.5 by hand, so a projection that ignored the flag would show as
  // -1.
  t->flag |= TF_NO_PROJECT;
  snap_project_elements(t);
  EXPECT_FLOAT_EQ(t->elements[0].loc[2], 0.5f);
}

/* ---- Operator properties ---- */

void define_snap_operator(wmOperatorType *ot)
{
  ot->ui_name = "Test Snap";
  ot->idname = "TEST_OT_snap";
  // These groups supply the properties the tests set by name: snap, snap_target, snap_point,
  // snap_align and snap_normal.
  transform_properties_define(ot, TFM_PROP_SNAP | TFM_PROP_SNAP_TARGET | TFM_PROP_SNAP_ALIGN);
}

class TransformSnapOperator : public TransformSnap
{
protected:
  wmWindowManager wm = {};
  wmOperator *op = nullptr;

  void SetUp() override
  {
    TransformSnap::SetUp();
    // RNA has to be up before the type is registered, as registering defines its properties, and
    // the type has to exist before an instance is made. TearDown goes the opposite way: instance,
    // types, RNA.
    RNA_init();
    WM_operatortype_register(define_snap_operator);
    op = wm_operator_instance_create(&wm, WM_operatortype_lookup_silent("TEST_OT_snap"), nullptr,
                                     nullptr);
    ASSERT_NE(op, nullptr);
  }
  void TearDown() override
  {
    run.reset();
    WM_operator_release(op);
    WM_operatortypes_free_all();
    RNA_shutdown();
    TransformSnap::TearDown();
  }
};

TEST_F(TransformSnapOperator, SnapPointSnapsEveryUpdateWithoutSearching)
{
  /* A vertex lies under the mouse, but the given point wins, at every update. */
  triangle_at(0.0f);
  scene->toolsettings->snap_flag = 0;
  const float point[3] = {4, 5, 6}, normal[3] = {0, 0, 2};
  RNA_boolean_set(op->ptr, "snap", 1);
  RNA_float_set_array(op->ptr, "snap_point", point);
  RNA_boolean_set(op->ptr, "snap_align", 1);
  RNA_float_set_array(op->ptr, "snap_normal", normal);
  begin(TFM_TRANSLATION, {{1, 1, 0}});
  // begin() has already initialised from the tool settings, which leave snapping off here. The
  // second snap_init, on a run that is not modal, therefore has to get it from the operator.
  t->flag &= ~TF_MODAL;
  snap_init(t, op);
  EXPECT_TRUE(t->modifiers & TM_SNAP_TOGGLE);
  EXPECT_EQ(t->snap_state.status & (SNAP_STATUS_FIXED | SNAP_STATUS_HIT),
            SNAP_STATUS_FIXED | SNAP_STATUS_HIT);
  EXPECT_EQ(t->snap_state.align, 1);
  // The given normal (0, 0, 2) is stored with length 1.
  EXPECT_FLOAT_EQ(t->snap_state.hit_normal[2], 1.0f);
  for (int update = 0; update < 2; update++) {
    SCOPED_TRACE(update);
    float value[3] = {0.1f, 0.1f, 0.1f};
    transform_apply_snapping(t, value);
    // Point minus median: (4, 5, 6) - (1, 1, 0) = (3, 4, 6). The second pass shows that the fixed
    // hit is kept, and last_time staying 0 that no search ran.
    EXPECT_FLOAT_EQ(value[0], 3.0f);
    EXPECT_FLOAT_EQ(value[1], 4.0f);
    EXPECT_FLOAT_EQ(value[2], 6.0f);
    EXPECT_FLOAT_EQ(t->snap_state.hit[0], 4.0f);
    EXPECT_EQ(t->snap_state.last_time, 0.0);
  }
}

TEST_F(TransformSnapOperator, SetSnapPropertyOverridesTheToolSettings)
{
  struct Row {
    const char *name;
    bool snap;
    int target; /* -1: not set */
    bool toggle;
    short source;
  };
  const Row rows[] = {
      {"snap on with a target", true, 3, true, 3},
      {"snap on, target from the tool settings", true, -1, true, 2},
      {"snap off: not even the tool settings' snapping", false, 3, false, 2},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    // A new instance per row, because a property set for one row would still count as set in the
    // next.
    wmOperator *o = wm_operator_instance_create(&wm, op->type, nullptr, nullptr);
    RNA_boolean_set(o->ptr, "snap", row.snap);
    if (row.target >= 0) {
      RNA_enum_set(o->ptr, "snap_target", row.target);
    }
    begin(TFM_TRANSLATION, {{1, 1, 0}});
    // Drops the toggle that begin() took from the tool settings, so what is checked comes from the
    // operator alone. In the last row the target property is ignored together with the snapping,
    // and the source stays at the tool settings' 2.
    t->modifiers = 0;
    snap_init(t, o);
    EXPECT_EQ((t->modifiers & TM_SNAP_TOGGLE) != 0, row.toggle);
    EXPECT_EQ(t->snap_state.source, row.source);
    EXPECT_FALSE(t->snap_state.status & SNAP_STATUS_FIXED);
    WM_operator_release(o);
  }
}

/* ---- The image editor ---- */

float uv_asked[2];
// Records the position it was asked about and reports the same UV as found, so a test can check
// the query and the result separately.
int uv_nearest_corner(Scene *, Object *, Image *, const float co[2], float r_uv[2])
{
  uv_asked[0] = co[0];
  uv_asked[1] = co[1];
  r_uv[0] = 0.25f;
  r_uv[1] = 0.5f;
  return 1;
}
void uv_aspect_wide(SpaceImage *, float *r_x, float *r_y)
{
  *r_x = 2.0f;
  *r_y = 0.5f;
}

/* A translation in an image editor whose view shows UV 0..1 over its 200 x 100 pixels, with
 * the UV editor's services the test gives. */
struct ImageRun : TestRun {
  // Copied before the constructor body replaces a hook. The hooks are global, and the destructor
  // restores them for later tests.
  TransServiceHooks saved = TRANS_service_hooks;
  ScrArea area = {};
  SpaceImage sima = {};
  ToolSettings ts = {};
  Object edit = {};

  ImageRun() : TestRun(1, SPACE_IMAGE)
  {
    // The view and its pixel mask together map the mouse (50, 75) to UV (50 / 200, 75 / 100) =
    // (0.25, 0.75).
    region.v2d.cur = {0.0f, 1.0f, 0.0f, 1.0f};
    region.v2d.mask = {0, 200, 0, 100};
    QVI_list_push_back(&area.spacedata, &sima);
    t->area = &area;
    t->settings = &ts;
    ts.snap_mode = 1;
    ts.snap_flag = 1;
    ts.snap_target = 2;
    edit.type = OB_MESH;
    t->obedit = &edit;
    t->mode = TFM_TRANSLATION;
    t->flag |= TF_MODAL;
    t->mouse_pos[0] = 50;
    t->mouse_pos[1] = 75;
    TRANS_service_hooks.image_uv_aspect = uv_aspect_wide;
  }
  ~ImageRun() { TRANS_service_hooks = saved; }
};

TEST_F(TransformSnap, ImageEditorSnapsToTheNearestUvScaledByTheAspect)
{
  ImageRun r;
  TRANS_service_hooks.uv_nearest = uv_nearest_corner;
  snap_init(r.t, nullptr);
  ASSERT_EQ(r.t->snap_state.element, 1);
  float value[3] = {};
  transform_apply_snapping(r.t, value);
  EXPECT_FLOAT_EQ(uv_asked[0], 0.25f);
  EXPECT_FLOAT_EQ(uv_asked[1], 0.75f);
  // The search is asked in plain UV, and its answer is scaled afterwards: 0.25 * 2 = 0.5 and 0.5 *
  // 0.5 = 0.25.
  EXPECT_FLOAT_EQ(value[0], 0.5f);
  EXPECT_FLOAT_EQ(value[1], 0.25f);
}

TEST_F(TransformSnap, ImageEditorWithoutTheUvSearchFindsNothing)
{
  ImageRun r;
  // Without the service there is nothing to ask. The update must then act like a failed search:
  // clear the old hit and keep the value.
  TRANS_service_hooks.uv_nearest = nullptr;
  snap_init(r.t, nullptr);
  r.t->snap_state.status |= SNAP_STATUS_HIT;
  float value[3] = {0.1f, 0.2f, 0.0f};
  transform_apply_snapping(r.t, value);
  EXPECT_FALSE(r.t->snap_state.status & SNAP_STATUS_HIT);
  EXPECT_FLOAT_EQ(value[0], 0.1f);
}

TEST_F(TransformSnap, ImageEditorIncrementsFollowTheAspect)
{
  ImageRun r;
  r.ts.snap_mode = 0;
  snap_init(r.t, nullptr);
  r.t->increments[1] = 0.5f;
  float value[3] = {0.26f, 0.26f, 0.26f};
  snap_increment(r.t, value);
  // The step 0.5 is multiplied by the aspect: 1 in x, 0.25 in y, and unchanged in the third
  // component. So 0.26 rounds to 0, 0.25 and 0.5.
  EXPECT_FLOAT_EQ(value[0], 0.0f);  /* step 1 */
  EXPECT_FLOAT_EQ(value[1], 0.25f); /* step 0.25 */
  EXPECT_FLOAT_EQ(value[2], 0.5f);
}

}  // namespace
