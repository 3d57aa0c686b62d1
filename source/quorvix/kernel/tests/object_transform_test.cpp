/*
 * Checks how an object's transform is composed from its channels, split back into them, evaluated
 * at a time and combined with a parent. The first tests use bare Object records on the stack; the
 * later ones use fixtures that link a child to a parent and fill the kernel's hooks with small
 * fakes. Those fakes log their calls or return canned geometry, bones and curves, so an expected
 * position can be worked out by hand. A parent's ctime has to agree with the evaluated frame
 * wherever a test sets the parent's obmat directly, otherwise the parent may be evaluated again
 * from its channels.
 */
#include "QKE_object_transform.h"

#include "transform_fixture.h"

#include <cmath>

static const float kHalfPi = float(M_PI / 2.0);
// Sine and cosine of 45 degrees. A quaternion holds half the angle, so (kS45, 0, 0, kS45) is the
// quarter turn about Z.
static const float kS45 = float(M_SQRT1_2);

/* ---- Local matrices ---- */

struct RotationCase {
  const char *name;
  // As the rows use it: positive values pick an Euler order, -1 is axis and angle, 0 and the other
  // negative values read the quaternion.
  short rotmode;
  float rot[3], drot[3];
  float quat[4];
  float axis[3];
  float angle;
  // Expected first and second matrix rows. The third is left out because two axis images already
  // fix a rotation.
  float x_image[3], y_image[3];
};

// The delta row tells the order of the two turns apart. Z first sends X to Y, then the delta about
// X lifts Y to Z, giving (0, 0, 1); with the delta first, X would stay put and end on Y.
TEST(ObjectRotationMatrix, EveryRotationMode)
{
  /* Rows are axis images: a quarter turn about Z sends X to Y and Y to -X. */
  const RotationCase cases[] = {
      {"euler z90",
       1,
       {0, 0, kHalfPi},
       {0, 0, 0},
       {1, 0, 0, 0},
       {0, 1, 0},
       0,
       {0, 1, 0},
       {-1, 0, 0}},
      {"delta applied after the rotation",
       1,
       {0, 0, kHalfPi},
       {kHalfPi, 0, 0},
       {1, 0, 0, 0},
       {0, 1, 0},
       0,
       {0, 0, 1},
       {-1, 0, 0}},
      {"euler order zyx",
       6,
       {0, 0, kHalfPi},
       {0, 0, 0},
       {1, 0, 0, 0},
       {0, 1, 0},
       0,
       {0, 1, 0},
       {-1, 0, 0}},
      {"axis angle",
       -1,
       {0, 0, 0},
       {0, 0, 0},
       {1, 0, 0, 0},
       {0, 0, 1},
       kHalfPi,
       {0, 1, 0},
       {-1, 0, 0}},
      {"quaternion",
       0,
       {0, 0, 0},
       {0, 0, 0},
       {kS45, 0, 0, kS45},
       {0, 1, 0},
       0,
       {0, 1, 0},
       {-1, 0, 0}},
      {"unnormalised quaternion",
       0,
       {0, 0, 0},
       {0, 0, 0},
       {2 * kS45, 0, 0, 2 * kS45},
       {0, 1, 0},
       0,
       {0, 1, 0},
       {-1, 0, 0}},
      {"zero quaternion is a half turn about x",
       0,
       {0, 0, 0},
       {0, 0, 0},
       {0, 0, 0, 0},
       {0, 1, 0},
       0,
       {1, 0, 0},
       {0, -1, 0}},
      {"other negative modes act as quaternion",
       -2,
       {0, 0, 0},
       {0, 0, 0},
       {kS45, 0, 0, kS45},
       {0, 1, 0},
       0,
       {0, 1, 0},
       {-1, 0, 0}},
  };
  for (const RotationCase &row : cases) {
    SCOPED_TRACE(row.name);
    Object ob = {};
    QKE_object_reset_work_record(&ob);
    ob.rotmode = row.rotmode;
    QVI_v3_copy(ob.rot, row.rot);
    QVI_v3_copy(ob.drot, row.drot);
    QVI_v4_copy(ob.quat, row.quat);
    // Identity delta, so the quaternion rows measure quat alone. The delta axis below likewise
    // gets a direction while its angle stays zero.
    ob.dquat[0] = 1.0f;
    QVI_v3_copy(ob.rotAxis, row.axis);
    ob.rotAngle = row.angle;
    ob.drotAxis[1] = 1.0f;

    float m[3][3];
    QKE_object_rotation_matrix3(&ob, m);
    EXPECT_TRUE(vectors_near(m[0], row.x_image, 3));
    EXPECT_TRUE(vectors_near(m[1], row.y_image, 3));
    // The quaternion modes write back to the object: building the matrix leaves quat at unit
    // length, for the doubled and the all-zero input too. Callers can't treat the call as
    // read-only.
    if (row.rotmode <= 0 && row.rotmode != -1) {
      EXPECT_NEAR(QVI_v4_length(ob.quat), 1.0f, 1e-6f) << "normalised in place";
    }
  }
}

TEST(ObjectLocalMatrix, ScaleFirstThenRotationThenLocation)
{
  // Expected values come from sums of channel and delta: size (2, 1, 1) plus (0, 0, 1) gives (2,
  // 1, 2), and loc (1, 2, 3) plus (1, 1, 1) gives (2, 3, 4).
  Object ob = {};
  QKE_object_reset_work_record(&ob);
  ob.rotmode = 1;
  ob.rot[2] = kHalfPi;
  set_v3(ob.size, 2, 1, 1);
  set_v3(ob.dsize, 0, 0, 1);
  set_v3(ob.loc, 1, 2, 3);
  set_v3(ob.dloc, 1, 1, 1);

  float s[3][3];
  QKE_object_scale_matrix3(&ob, s);
  EXPECT_V3_NEAR(s[0], 2, 0, 0);
  EXPECT_V3_NEAR(s[2], 0, 0, 2);

  float m[4][4];
  QKE_object_local_matrix4(&ob, m);
  /* Scaled along X before turning: the X image is Y with length 2. */
  EXPECT_V3_NEAR(m[0], 0, 2, 0);
  // Y keeps length 1. Had the scale been applied after the turn, the factor 2 would have landed on
  // this row instead of the X image.
  EXPECT_V3_NEAR(m[1], -1, 0, 0);
  EXPECT_V3_NEAR(m[2], 0, 0, 2);
  EXPECT_V3_NEAR(m[3], 2, 3, 4);
  EXPECT_FLOAT_EQ(m[3][3], 1.0f);
}

TEST(ObjectStoreRotation, RoundTripsInEveryModeDespiteScale)
{
  /* A turn about all three axes with a different scale per axis. */
  const float eul[3] = {0.3f, 0.5f, 0.7f};
  // Unequal factors make the rows of mat differ in length, so the stored rotation is right only if
  // the scale is taken out per row before the angles are extracted.
  const float scale[3] = {1.0f, 3.0f, 0.5f};
  float rotation[3][3], mat[3][3];
  QVI_euler_order_to_m3(rotation, eul, QVI_EULER_XYZ);
  for (int i = 0; i < 3; i++) {
    QVI_v3_scale(mat[i], rotation[i], scale[i]);
  }
  // Covers the three storage forms: quaternion, axis with angle, and Euler angles under three
  // different orders.
  const short modes[] = {0, -1, 1, 3, 6};
  for (short mode : modes) {
    SCOPED_TRACE(mode);
    Object ob = {};
    QKE_object_reset_work_record(&ob);
    ob.rotmode = mode;
    // Reading back applies the deltas as well, so they must be neutral for the result to equal the
    // stored rotation.
    ob.dquat[0] = 1.0f;
    ob.drotAxis[1] = 1.0f;
    QKE_object_store_rotation_from_matrix3(&ob, mat, 0);
    float m[3][3];
    QKE_object_rotation_matrix3(&ob, m);
    for (int i = 0; i < 3; i++) {
      EXPECT_TRUE(vectors_near(m[i], rotation[i], 3, 1e-5f));
    }
  }
}

TEST(ObjectStoreRotation, CompatibleEulerStaysNearThePreviousAngles)
{
  // A quarter turn about Z, which 0.5 pi and 2.5 pi describe equally well. With the last argument
  // set, the solution closest to the angles already in rot wins: from 2 pi, 2.5 pi is half a pi
  // away and 0.5 pi is one and a half.
  const float mat[3][3] = {{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}};
  Object ob = {};
  QKE_object_reset_work_record(&ob);
  ob.rot[2] = float(2.0 * M_PI);
  QKE_object_store_rotation_from_matrix3(&ob, mat, 1);
  EXPECT_NEAR(ob.rot[2], float(2.5 * M_PI), 1e-4f);

  // The first call overwrote rot, so the starting angle is put back. Without the compatible option
  // the old value has no influence and the plain angle comes out.
  ob.rot[2] = float(2.0 * M_PI);
  QKE_object_store_rotation_from_matrix3(&ob, mat, 0);
  EXPECT_NEAR(ob.rot[2], kHalfPi, 1e-4f);
}

TEST(ObjectSetTransform, LocationSizeAndRotationFromAMatrix)
{
  // The row lengths 2, 3 and 4 are the sizes. Dividing them out leaves X to Y and Y to -X, a
  // quarter turn about Z, and the last row is the location.
  const float mat[4][4] = {{0, 2, 0, 0}, {-3, 0, 0, 0}, {0, 0, 4, 0}, {5, 6, 7, 1}};
  Object ob = {};
  QKE_object_reset_work_record(&ob);
  QKE_object_set_transform_from_matrix(&ob, mat);
  EXPECT_V3_NEAR(ob.loc, 5, 6, 7);
  EXPECT_V3_NEAR(ob.size, 2, 3, 4);
  EXPECT_V3_NEAR(ob.rot, 0, 0, kHalfPi);
}

/* Decomposing and composing again gives the matrix back, mirrored ones included. */
TEST(ObjectSetTransform, MatrixComesBackFromItsChannels)
{
  struct Case {
    const char *name;
    float loc[3], rot[3], size[3];
  };
  // The channels themselves need not come back. Mirroring two axes equals a half turn about the
  // third, so the same matrix can be stored with other angles and signs; for that reason only the
  // matrices are compared.
  const Case cases[] = {
      {"plain", {1, 2, 3}, {0.1f, 0.2f, 0.3f}, {1, 2, 0.5f}},
      {"one axis mirrored", {1, 2, 3}, {0.1f, 0.2f, 0.3f}, {1, -2, 0.5f}},
      {"all axes mirrored", {0, 0, 0}, {-0.4f, 0.0f, 1.2f}, {-1, -1, -3}},
      {"two axes mirrored", {4, 0, -1}, {0.5f, -0.7f, 0.2f}, {-2, 1, -1}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Object ob = {};
    QKE_object_reset_work_record(&ob);
    QVI_v3_copy(ob.loc, c.loc);
    QVI_v3_copy(ob.rot, c.rot);
    QVI_v3_copy(ob.size, c.size);
    float before[4][4], after[4][4];
    QKE_object_local_matrix4(&ob, before);
    // Overwrites loc, rot and size of the same object, so the second composition works purely from
    // the decomposed values.
    QKE_object_set_transform_from_matrix(&ob, before);
    QKE_object_local_matrix4(&ob, after);
    for (int i = 0; i < 4; i++) {
      EXPECT_TRUE(vectors_near(after[i], before[i], 3, 1e-4f)) << "row " << i;
    }
  }
}

/* ---- Time ---- */

struct TimeOffsetCase {
  const char *name;
  short a_flag, b_flag;
  int a_parent, b_parent; /* 0 none, 1 a, 2 b, 3 c */
  float expected;
};

// A parent's offset is added while the object carries 0x800 and has a parent. In the loop row a
// (1) leads to b (2) and back to a, which was counted already, so the sum stops at 3.
TEST(ObjectTimeOffset, ParentOffsetsAddWhileAsked)
{
  const TimeOffsetCase cases[] = {
      {"own offset only", 0, 0, 2, 3, 1},
      {"parent added", 0x800, 0, 2, 3, 3},
      {"chain added", 0x800, 0x800, 2, 3, 7},
      {"flag without parent", 0x800, 0, 0, 0, 1},
      {"parent loop counts each object once", 0x800, 0x800, 2, 1, 3},
      {"own parent counts once", 0x800, 0, 1, 0, 1},
  };
  for (const TimeOffsetCase &row : cases) {
    SCOPED_TRACE(row.name);
    Object obs[3] = {};
    Object *pick[4] = {nullptr, &obs[0], &obs[1], &obs[2]};
    // Powers of two give each combination of objects its own sum: 3 can only be a and b, 7 only
    // all three.
    obs[0].sf = 1;
    obs[1].sf = 2;
    obs[2].sf = 4;
    obs[0].ipoflag = row.a_flag;
    obs[1].ipoflag = row.b_flag;
    obs[0].parent = pick[row.a_parent];
    obs[1].parent = pick[row.b_parent];
    EXPECT_FLOAT_EQ(QKE_object_time_offset(&obs[0]), row.expected);
  }
  // No object means no offset, so callers may pass null.
  EXPECT_FLOAT_EQ(QKE_object_time_offset(nullptr), 0.0f);
}

struct FrameTimeCase {
  const char *name;
  bool with_scene;
  float framelen, blur, field, frame, offset, expected;
};

TEST(SceneFrameToTime, SubFrameOffsetsThenFrameLengthThenOffset)
{
  const FrameTimeCase cases[] = {
      {"frame length half", true, 0.5f, 0, 0, 10, 0, 5},
      {"minus the offset", true, 0.5f, 0, 0, 10, 1, 4},
      {"sub-frame offsets before scaling", true, 0.5f, 0.25f, 0.5f, 10, 0, 5.375f},
      {"no scene: no scaling", false, 0.5f, 0.25f, 0, 10, 2, 8.25f},
  };
  for (const FrameTimeCase &row : cases) {
    SCOPED_TRACE(row.name);
    Scene scene = {};
    scene.r.framelen = row.framelen;
    QKE_time_set_blur_offset(row.blur);
    QKE_time_set_field_offset(row.field);
    EXPECT_FLOAT_EQ(
        QKE_scene_frame_to_time(row.with_scene ? &scene : nullptr, nullptr, row.frame, row.offset),
        row.expected);
  }
  // Both offsets are set without naming a scene and outlive the test, so they go back to zero or
  // later evaluations would be shifted in time.
  QKE_time_set_blur_offset(0.0f);
  QKE_time_set_field_offset(0.0f);
}


/* ---- Parenting ---- */

struct ParentFixture : TransformFixture {
  Object *parent = nullptr;
  Object *child = nullptr;

  void SetUp() override
  {
    TransformFixture::SetUp();
    parent = object(OB_EMPTY, "Parent");
    child = object(OB_EMPTY, "Child");
    child->parent = parent;
  }

  /* The parent at (1, 2, 3) turned a quarter about Z, evaluated at the scene frame. */
  void place_parent()
  {
    set_v3(parent->loc, 1, 2, 3);
    parent->rot[2] = kHalfPi;
    QKE_object_evaluate_transform(scene, parent);
    // Marks the matrix as current for this frame. With a different time, evaluating the child
    // would compute the parent afresh rather than use this obmat.
    parent->ctime = float(scene->r.cfra);
  }
};

// The child's own (1, 0, 0) is turned onto Y and then moved by the parent: (0, 1, 0) + (1, 2, 3) =
// (1, 3, 3). The child's orig receives the parent's origin.
TEST_F(ParentFixture, ObjectParentCarriesTheChildThroughParentinv)
{
  place_parent();
  child->loc[0] = 1.0f;
  QKE_object_evaluate_transform(scene, child);
  EXPECT_V3_NEAR(child->obmat[3], 1, 3, 3);
  EXPECT_V3_NEAR(child->obmat[0], 0, 1, 0);
  EXPECT_V3_NEAR(child->orig, 1, 2, 3);
  float origin[3][3];
  // Takes no object: it returns the rotation left behind by the latest evaluation, so it has to be
  // read before anything else is evaluated.
  QKE_object_origin_matrix(origin);
  EXPECT_V3_NEAR(origin[0], 0, 1, 0);

  /* Parented with the inverse of the parent's matrix, the child stays where its own transform
   * puts it until the parent moves. */
  QVI_m4_invert(child->parentinv, parent->obmat);
  QKE_object_evaluate_transform(scene, child);
  EXPECT_V3_NEAR(child->obmat[3], 1, 0, 0);
  EXPECT_V3_NEAR(child->obmat[0], 1, 0, 0);

  parent->loc[2] += 5.0f;
  // The parent goes first, because the child multiplies with whatever the parent's obmat holds at
  // that moment.
  QKE_object_evaluate_transform(scene, parent);
  QKE_object_evaluate_transform(scene, child);
  EXPECT_V3_NEAR(child->obmat[3], 1, 0, 5);
}

TEST_F(ParentFixture, ParentinvAppliesBeforeTheParent)
{
  /* parentinv moves by X, then the parent's quarter turn about Z carries that onto Y. */
  parent->rot[2] = kHalfPi;
  QKE_object_evaluate_transform(scene, parent);
  parent->ctime = float(scene->r.cfra);
  set_translation(child->parentinv, 1, 0, 0);
  QKE_object_evaluate_transform(scene, child);
  // In the opposite order the shift along X would come after the turn and the child would sit at
  // (1, 0, 0).
  EXPECT_V3_NEAR(child->obmat[3], 0, 1, 0);
}

TEST_F(ParentFixture, KindsWithoutAMatrixOfTheirOwnFollowTheParent)
{
  place_parent();
  // These kinds add nothing of their own, and the child's channels and parentinv are neutral, so
  // its matrix must equal the parent's exactly.
  for (short kind : {1, 2, 3, 9, 15}) {
    SCOPED_TRACE(kind);
    child->partype = kind;
    QKE_object_evaluate_transform(scene, child);
    EXPECT_TRUE(matrices_near(child->obmat, parent->obmat));
  }
}

struct ReevaluationCase {
  const char *name;
  int no_reevaluation;
  float parent_ctime;
  bool parent_is_proxy;
  float expected_x;
  std::vector<std::string> calls;
};

// The child's offset of 3 turns the requested time 10 into 7, the time at which the parent is
// evaluated. Whether that is needed is decided against the requested time: the row with a parent
// time of 10 counts as current although 7 differs from it.
TEST_F(ParentFixture, ParentReevaluatedAtTheChildsTimeAndRestored)
{
  QKE_scene_hooks.animsys_eval_animdata = record_drivers;
  Object proxy_target = {};
  const ReevaluationCase cases[] = {
      {"other time: evaluated at the offset time", 0, 50, false, 4, {"drivers Parent 7 1"}},
      {"same time: used as it stands", 0, 10, false, 100, {}},
      {"switch on: never re-evaluated", 1, 50, false, 100, {}},
      {"proxy parent keeps its copied matrix", 0, 50, true, 100, {}},
  };
  for (const ReevaluationCase &row : cases) {
    SCOPED_TRACE(row.name);
    eval_calls().clear();
    parent->adt = fake_adt();
    parent->loc[0] = 4.0f;
    QVI_m4_identity(parent->obmat);
    // The stored matrix says 100 while the channels say 4, so the child's X reveals which of the
    // two was used.
    set_translation(parent->obmat, 100, 0, 0);
    parent->ctime = row.parent_ctime;
    parent->proxy_from = row.parent_is_proxy ? &proxy_target : nullptr;
    child->ipoflag = OB_TIMEOFFS_PARENT;
    child->sf = 3.0f;
    // Applies to the kernel as a whole, not to one object. The last row passes 0 and so leaves
    // re-evaluation enabled.
    QKE_object_set_no_parent_reevaluation(row.no_reevaluation);

    QKE_object_evaluate_transform_at_time(scene, child, 10.0f);

    EXPECT_FLOAT_EQ(child->obmat[3][0], row.expected_x);
    EXPECT_EQ(eval_calls(), row.calls);
    // Evaluating the parent at another time is a temporary step. Its matrix and ctime must be back
    // afterwards, since other users of the parent expect the state of its own time.
    EXPECT_FLOAT_EQ(parent->obmat[3][0], 100.0f) << "parent record put back";
    EXPECT_FLOAT_EQ(parent->ctime, row.parent_ctime);
  }
  // The animation data is a fake and proxy_target lives on this stack frame, so both pointers are
  // dropped before the fixture tears down.
  parent->adt = nullptr;
  parent->proxy_from = nullptr;
}

// Both times differ from 5, so each object asks for the other to be evaluated; unguarded, that
// recursion would not end. No particular child position is promised for a loop, just finite
// numbers.
TEST_F(ParentFixture, ParentLoopEndsAndLeavesTheParentAsItWas)
{
  parent->parent = child;
  parent->loc[0] = 2.0f;
  child->loc[1] = 3.0f;
  QVI_m4_identity(parent->obmat);
  set_translation(parent->obmat, 9, 9, 9);
  parent->ctime = -1.0f;
  child->ctime = -1.0f;
  QKE_object_evaluate_transform_at_time(scene, child, 5.0f);
  for (int i = 0; i < 4; i++) {
    for (int j = 0; j < 4; j++) {
      EXPECT_TRUE(std::isfinite(child->obmat[i][j]));
    }
  }
  EXPECT_V3_NEAR(parent->obmat[3], 9, 9, 9);
}

/* Constraint stand-ins: the record is the object; solving records the time and moves obmat. */
static bConstraintOb *fake_constraint_record(Scene *, Object *ob, void *pchan, short kind)
{
  eval_calls().push_back("make " + std::to_string(kind) + (pchan ? " pchan" : ""));
  // No record is allocated. The object's address travels as the record and the solver casts it
  // back, which is why clearing has nothing to free.
  return reinterpret_cast<bConstraintOb *>(ob);
}

static void fake_constraints_solve(ListBase *, bConstraintOb *cob, float ctime)
{
  eval_calls().push_back("solve " + std::to_string(int(ctime)));
  // A position that parenting can't produce in these tests, so finding it in obmat proves the
  // solver ran last.
  set_translation(reinterpret_cast<Object *>(cob)->obmat, 7, 7, 7);
}

static void fake_constraint_record_clear(bConstraintOb *)
{
  eval_calls().push_back("clear");
}

struct ParentConstraintFixture : ParentFixture {
  // Gives the child a non-empty constraint list. The fakes don't read it; it just has to exist.
  Link constraint = {};

  void SetUp() override
  {
    ParentFixture::SetUp();
    QKE_object_eval_hooks.constraint_eval_record_make = fake_constraint_record;
    QKE_object_eval_hooks.constraints_solve = fake_constraints_solve;
    QKE_object_eval_hooks.constraint_eval_record_clear = fake_constraint_record_clear;
    child->constraints.first = child->constraints.last = &constraint;
  }

  void TearDown() override
  {
    // The link is a member of the fixture, so the list must be emptied before the base class
    // disposes of the object.
    child->constraints.first = child->constraints.last = nullptr;
    ParentFixture::TearDown();
  }
};

// Constraints follow the same shifted time as the parent: 10 - 2 = 8. The record is made, solved
// and cleared in that order, and with OB_NO_CONSTRAINTS none of the three steps happens.
TEST_F(ParentConstraintFixture, ConstraintsSolvedAtTheAdjustedTime)
{
  parent->ctime = 10.0f;
  child->ipoflag = OB_TIMEOFFS_PARENT;
  child->sf = 2.0f;
  QKE_object_evaluate_transform_at_time(scene, child, 10.0f);
  EXPECT_EQ(eval_calls(), (std::vector<std::string>{"make 1", "solve 8", "clear"}));
  EXPECT_V3_NEAR(child->obmat[3], 7, 7, 7);

  eval_calls().clear();
  child->flag |= OB_NO_CONSTRAINTS;
  QKE_object_evaluate_transform_at_time(scene, child, 10.0f);
  EXPECT_TRUE(eval_calls().empty());
  EXPECT_V3_NEAR(child->obmat[3], 0, 0, 0);
}

TEST_F(ParentConstraintFixture, SlowParentWithoutOffsetEndsAfterTheParenting)
{
  parent->ctime = 1.0f;
  parent->loc[0] = 2.0f;
  QKE_object_evaluate_transform(scene, parent);
  child->partype = PAROBJECT | PARSLOW;
  // The child isn't mirrored, so a full evaluation would clear this bit. That it survives shows
  // the evaluation stopped before its final step.
  child->transflag |= OB_NEG_SCALE;
  set_translation(child->obmat, 10, 0, 0);

  QKE_object_evaluate_transform(scene, child);
  EXPECT_V3_NEAR(child->obmat[3], 2, 0, 0);
  EXPECT_TRUE(eval_calls().empty()) << "no constraints";
  EXPECT_TRUE(child->transflag & OB_NEG_SCALE) << "negative-scale bit left as it was";

  /* An offset of 1 mixes half of the previous matrix in. */
  child->sf = 1.0f;
  // The evaluation above replaced the previous matrix, so it is set again: half of 10 plus half of
  // the new 2 gives 6. Constraints are switched off because the fake solver would overwrite that
  // result.
  set_translation(child->obmat, 10, 0, 0);
  child->flag |= OB_NO_CONSTRAINTS;
  QKE_object_evaluate_transform(scene, child);
  EXPECT_V3_NEAR(child->obmat[3], 6, 0, 0);
  EXPECT_FALSE(child->transflag & OB_NEG_SCALE);
}

// Unlike the normal path, this one ignores OB_NO_CONSTRAINTS, does not stop early for a slow
// parent with zero offset, and solves at the scene's frame, here 12.
TEST_F(ParentConstraintFixture, SimulatedEvaluationAlwaysMixesAndSolves)
{
  parent->loc[0] = 2.0f;
  QKE_object_evaluate_transform(scene, parent);
  child->partype = PAROBJECT | PARSLOW;
  child->flag |= OB_NO_CONSTRAINTS;
  child->transflag |= OB_NEG_SCALE;
  scene->r.cfra = 12;
  QKE_object_evaluate_simulated(scene, child);
  EXPECT_EQ(eval_calls(), (std::vector<std::string>{"make 1", "solve 12", "clear"}));
  EXPECT_TRUE(child->transflag & OB_NEG_SCALE) << "transflag untouched";
}

TEST_F(ParentFixture, NegativeScaleBitFollowsTheDeterminant)
{
  // Without a parent, the child's own scale alone decides the sign. The bit has to be cleared as
  // well as set, or an object would stay marked after its mirroring is undone.
  child->parent = nullptr;
  child->size[0] = -1.0f;
  QKE_object_evaluate_transform(scene, child);
  EXPECT_TRUE(child->transflag & OB_NEG_SCALE);
  child->size[0] = 1.0f;
  QKE_object_evaluate_transform(scene, child);
  EXPECT_FALSE(child->transflag & OB_NEG_SCALE);
}

TEST_F(ParentFixture, ParentOnlyGivesThePartOfTheParent)
{
  place_parent();
  set_v3(child->loc, 5, 5, 5);
  child->parentinv[3][0] = 40.0f;
  child->track = parent;
  // Left uninitialised on purpose of the call's contract: the evaluation fills in the record,
  // including the fields checked below.
  Object work;
  QKE_object_evaluate_parent_only(scene, child, &work);
  // The child's location of 5 and its parentinv of 40 must not show up here; the result is purely
  // the parent's contribution.
  EXPECT_V3_NEAR(work.obmat[3], 1, 2, 3);
  EXPECT_V3_NEAR(work.obmat[0], 0, 1, 0);
  EXPECT_EQ(work.parent, parent);
  EXPECT_EQ(work.track, nullptr);
  EXPECT_FLOAT_EQ(work.parentinv[3][0], 0.0f);
}

/* ---- Vertex parents ---- */

struct FakePoint {
  // The source vertex for a derived mesh, the key for an edit mesh and the running number for
  // curves and lattices. It may repeat, as several derived vertices can stem from one source
  // vertex.
  int index;
  float co[3];
};

/* The geometry the fake geometry hooks report. */
struct FakeGeometry {
  bool edit_mode = false;
  std::vector<FakePoint> edit, derived, curve, lattice;
  std::vector<float> deformed; /* xyz triples */
};

static FakeGeometry &fake_geometry()
{
  // One shared instance, because the hooks are plain functions without access to the fixture.
  // SetUp replaces it, so nothing carries over between tests.
  static FakeGeometry geometry;
  return geometry;
}

static void visit(const std::vector<FakePoint> &points, QKE_ParentPointFn fn, void *user)
{
  for (const FakePoint &point : points) {
    fn(user, point.index, point.co);
  }
}

static int fake_mesh_edit_vertices(Object *, QKE_ParentPointFn fn, void *user)
{
  if (!fake_geometry().edit_mode) {
    // Zero means the mesh is not being edited and sends the caller on to the derived mesh. A
    // return of 1 settles the question even when no vertex matched.
    return 0;
  }
  visit(fake_geometry().edit, fn, user);
  return 1;
}

static void fake_derived_mesh_vertices(DerivedMesh *, QKE_ParentPointFn fn, void *user)
{
  visit(fake_geometry().derived, fn, user);
}

static int fake_curve_points(Object *, QKE_ParentPointFn fn, void *user)
{
  visit(fake_geometry().curve, fn, user);
  return 1;
}

static int fake_lattice_points(Object *, QKE_ParentPointFn fn, void *user)
{
  visit(fake_geometry().lattice, fn, user);
  return 1;
}

static const float *fake_deformed_verts(Object *, int *count)
{
  *count = int(fake_geometry().deformed.size() / 3);
  // The count is in points, not floats: 12 floats make 4 points. An empty list is reported as a
  // null pointer with a count of 0.
  return fake_geometry().deformed.empty() ? nullptr : fake_geometry().deformed.data();
}

struct VertexParentFixture : ParentFixture {
  // Only its address matters: it makes derivedFinal non-null, and the fake hook does not look at
  // the mesh it is handed.
  int derived_token = 0;

  void SetUp() override
  {
    ParentFixture::SetUp();
    fake_geometry() = FakeGeometry();
    QKE_object_eval_hooks.mesh_edit_vertices = fake_mesh_edit_vertices;
    QKE_object_eval_hooks.derived_mesh_vertices = fake_derived_mesh_vertices;
    QKE_object_eval_hooks.curve_points = fake_curve_points;
    QKE_object_eval_hooks.lattice_points = fake_lattice_points;
    QKE_object_eval_hooks.displist_deformed_verts = fake_deformed_verts;
    parent->type = OB_MESH;
    parent->derivedFinal = reinterpret_cast<DerivedMesh *>(&derived_token);
  }

  void TearDown() override
  {
    parent->derivedFinal = nullptr;
    ParentFixture::TearDown();
  }
};

struct VertexPositionCase {
  const char *name;
  short type;
  FakeGeometry geometry;
  int index;
  float expected[3];
};

// Source vertex 1 occurs twice in the derived mesh, at (2, 0, 0) and (4, 2, 0), so the answer is
// their mean (3, 1, 0). An edit mesh takes the first match instead of averaging. In the lattice
// rows Z tells the source: 9 is the deformed list, 1 the lattice's own points.
TEST_F(VertexParentFixture, PositionByParentType)
{
  const std::vector<FakePoint> derived = {{0, {1, 0, 0}}, {1, {2, 0, 0}}, {1, {4, 2, 0}}};
  const std::vector<FakePoint> edit = {{5, {1, 1, 1}}, {5, {2, 2, 2}}};
  const std::vector<FakePoint> points = {
      {0, {0, 0, 1}}, {1, {1, 0, 1}}, {2, {2, 0, 1}}, {3, {3, 0, 1}}};
  const std::vector<float> deformed = {0, 0, 9, 1, 0, 9, 2, 0, 9, 3, 0, 9};
  const VertexPositionCase cases[] = {
      {"mesh: average of the vertices made from the source vertex",
       OB_MESH,
       {false, {}, derived, {}, {}, {}},
       1,
       {3, 1, 0}},
      {"mesh: no such source vertex", OB_MESH, {false, {}, derived, {}, {}, {}}, 7, {0, 0, 0}},
      {"edit mesh: first vertex with the key",
       OB_MESH,
       {true, edit, derived, {}, {}, {}},
       5,
       {1, 1, 1}},
      {"edit mesh without the key: derived mesh not asked",
       OB_MESH,
       {true, edit, derived, {}, {}, {}},
       1,
       {0, 0, 0}},
      {"curve: running number", OB_CURVE, {false, {}, {}, points, {}, {}}, 2, {2, 0, 1}},
      {"surface: running number", OB_SURFACE, {false, {}, {}, points, {}, {}}, 3, {3, 0, 1}},
      {"lattice: deformed coordinates",
       OB_LATTICE,
       {false, {}, {}, {}, points, deformed},
       2,
       {2, 0, 9}},
      {"lattice: own point without deformed list",
       OB_LATTICE,
       {false, {}, {}, {}, points, {}},
       2,
       {2, 0, 1}},
      {"lattice: stale deformed list shorter than the lattice",
       OB_LATTICE,
       {false, {}, {}, {}, points, {0, 0, 9, 1, 0, 9}},
       2,
       {2, 0, 1}},
      {"lattice: past the last point",
       OB_LATTICE,
       {false, {}, {}, {}, points, deformed},
       4,
       {0, 0, 0}},
      {"lattice: negative index", OB_LATTICE, {false, {}, {}, {}, points, deformed}, -1, {0, 0, 0}},
      {"other types have no vertices",
       OB_EMPTY,
       {false, {}, derived, points, points, {}},
       1,
       {0, 0, 0}},
  };
  for (const VertexPositionCase &row : cases) {
    SCOPED_TRACE(row.name);
    fake_geometry() = row.geometry;
    parent->type = row.type;
    // Starts away from zero so that the rows without a match prove the function writes the origin
    // rather than leaving out alone.
    float out[3] = {5, 5, 5};
    QKE_object_parent_vertex_position(parent, row.index, out);
    EXPECT_TRUE(vectors_near(out, row.expected, 3));
  }
}

TEST_F(VertexParentFixture, WithoutTheGeometryKernelNoVertexIsFound)
{
  QKE_object_eval_hooks = {};
  // Vertex 0 exists and would give (1, 0, 0), but with the hooks cleared there is no way to reach
  // it.
  fake_geometry().derived = {{0, {1, 0, 0}}};
  float out[3] = {5, 5, 5};
  QKE_object_parent_vertex_position(parent, 0, out);
  EXPECT_V3_NEAR(out, 0, 0, 0);
}

// The parent's turn moves the vertex from (1, 0, 0) to (0, 1, 0), and its location adds 10 along
// X. The child's axes stay unturned because a single vertex carries no orientation.
TEST_F(VertexParentFixture, VertexParentTakesThePositionNotTheRotation)
{
  fake_geometry().derived = {{0, {0, 0, 0}}, {1, {1, 0, 0}}};
  parent->rot[2] = kHalfPi;
  parent->loc[0] = 10.0f;
  QKE_object_evaluate_transform(scene, parent);
  parent->ctime = 1.0f;
  child->partype = PARVERT1;
  child->par1 = 1;

  QKE_object_evaluate_transform(scene, child);
  EXPECT_V3_NEAR(child->obmat[3], 10, 1, 0);
  EXPECT_V3_NEAR(child->obmat[0], 1, 0, 0);

  QKE_object_evaluate_simulated(scene, child);
  /* Simulated: the parent's origin. */
  EXPECT_V3_NEAR(child->obmat[3], 10, 0, 0);
}

// The mean of the three vertices is (-1, 1, 0), which places the mesh child; the curve child sits
// on vertex 0. The orientation is the same for both.
TEST_F(VertexParentFixture, ThreeVerticesPlaceAMeshChildAtTheCentreAndACurveChildAtTheFirst)
{
  fake_geometry().derived = {{0, {0, 0, 0}}, {1, {0, 3, 0}}, {2, {-3, 0, 0}}};
  parent->ctime = 1.0f;
  child->partype = PARVERT3;
  child->par1 = 0;
  child->par2 = 1;
  child->par3 = 2;
  struct {
    const char *name;
    short child_type;
    float expected[3];
  } cases[] = {
      {"mesh child", OB_MESH, {-1, 1, 0}},
      {"curve child", OB_CURVE, {0, 0, 0}},
  };
  for (const auto &row : cases) {
    SCOPED_TRACE(row.name);
    child->type = row.child_type;
    QKE_object_evaluate_transform(scene, child);
    EXPECT_TRUE(vectors_near(child->obmat[3], row.expected, 3, 1e-5f));
    /* X follows the edge from the first vertex to the second. */
    EXPECT_V3_NEAR(child->obmat[0], 0, 1, 0);
  }
}

TEST_F(VertexParentFixture, ThreeVerticesOfAnotherParentTypeGiveIdentity)
{
  parent->type = OB_EMPTY;
  parent->ctime = 1.0f;
  // With no vertices to build a frame from, the vertex part is identity and what remains is the
  // parent's own matrix.
  set_translation(parent->obmat, 4, 0, 0);
  child->partype = PARVERT3;
  QKE_object_evaluate_transform(scene, child);
  EXPECT_TRUE(matrices_near(child->obmat, parent->obmat));
}

/* ---- Bone parents ---- */

/* Channel "Arm": head at (1, 0, 0), its Y axis turned onto world Z, length 2. */
static int fake_pose_channel(bPose *, const char *name, float mat[4][4], float *length)
{
  if (std::strcmp(name, "Arm") != 0) {
    return 0;
  }
  const float pose_mat[4][4] = {{1, 0, 0, 0}, {0, 0, 1, 0}, {0, -1, 0, 0}, {1, 0, 0, 1}};
  QVI_m4_copy(mat, pose_mat);
  *length = 2.0f;
  return 1;
}

// The tail is the head plus the length along the bone's Y axis: (1, 0, 0) + 2 * (0, 0, 1) = (1, 0,
// 2). The parent then adds 5 along Y.
TEST_F(ParentFixture, BoneParentPlacesTheChildAtTheTail)
{
  int pose_token = 0;
  QKE_object_eval_hooks.pose_channel_matrix = fake_pose_channel;
  parent->type = OB_ARMATURE;
  parent->pose = reinterpret_cast<bPose *>(&pose_token);
  parent->ctime = 1.0f;
  set_translation(parent->obmat, 0, 5, 0);
  child->partype = PARBONE;
  std::strcpy(child->parsubstr, "Arm");

  QKE_object_evaluate_transform(scene, child);
  EXPECT_V3_NEAR(child->obmat[3], 1, 5, 2);
  EXPECT_V3_NEAR(child->obmat[1], 0, 0, 1);

  // A name without a channel is reported on standard output, and the child then follows the
  // armature object itself.
  std::strcpy(child->parsubstr, "Leg");
  testing::internal::CaptureStdout();
  QKE_object_evaluate_transform(scene, child);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Object Child with Bone parent: bone Leg doesn't exist\n");
  EXPECT_V3_NEAR(child->obmat[3], 0, 5, 0);

  /* Another parent type, or no animation kernel: identity and no message. */
  parent->type = OB_EMPTY;
  testing::internal::CaptureStdout();
  QKE_object_evaluate_transform(scene, child);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  parent->type = OB_ARMATURE;
  QKE_object_eval_hooks.pose_channel_matrix = nullptr;
  std::strcpy(child->parsubstr, "Arm");
  QKE_object_evaluate_transform(scene, child);
  EXPECT_V3_NEAR(child->obmat[3], 0, 5, 0);
  // The pose pointer addresses a local variable, so it must be gone before teardown.
  parent->pose = nullptr;
}

/* ---- Curve-path parents ---- */

/* The curve the fake curve hooks describe: a path along X ten units long. */
struct FakeCurve {
  QKE_CurvePathInfo info = {0x8, 0, 10, 1, 1, 10};
  int builds_path = 0; /* a display-list rebuild makes the path */
  int can_sample = 1;
  float tilt = 0;
  float dir[3] = {1, 0, 0};
  float radius = 2;
  int rebuilds = 0;
  // A sampled position lies between 0 and 1 in these tests, so -1 means the path was not sampled.
  float last_t = -1;
};

static FakeCurve &fake_curve()
{
  static FakeCurve curve;
  return curve;
}

static int fake_curve_path_info(Object *, QKE_CurvePathInfo *info)
{
  *info = fake_curve().info;
  return 1;
}

static void fake_curve_build_displists(Scene *, Object *, int)
{
  fake_curve().rebuilds++;
  // Counting comes before this check, so a rebuild that fails to produce a path is still seen as
  // an attempt.
  if (fake_curve().builds_path) {
    fake_curve().info.has_path = fake_curve().info.path_has_points = 1;
  }
}

static int fake_curve_path_point_at(Object *, float t, float loc[4], float dir[3], float *,
                                    float *radius, float *)
{
  fake_curve().last_t = t;
  if (!fake_curve().can_sample) {
    return 0;
  }
  // Maps 0 to 1 onto ten units of X, so a child's X divided by ten is the position that was asked
  // for. The fourth component carries the tilt.
  loc[0] = 10.0f * t;
  loc[1] = loc[2] = 0.0f;
  loc[3] = fake_curve().tilt;
  QVI_v3_copy(dir, fake_curve().dir);
  *radius = fake_curve().radius;
  return 1;
}

struct CurveParentFixture : ParentFixture {
  void SetUp() override
  {
    ParentFixture::SetUp();
    fake_curve() = FakeCurve();
    QKE_object_eval_hooks.curve_path_info = fake_curve_path_info;
    QKE_object_eval_hooks.curve_build_displists = fake_curve_build_displists;
    QKE_object_eval_hooks.curve_path_point_at = fake_curve_path_point_at;
    parent->type = OB_CURVE;
  }

  void evaluate_child(int frame)
  {
    scene->r.cfra = frame;
    // Keeps the parent current at the new frame, so a matrix set by a test is used as it stands.
    parent->ctime = float(frame);
    QKE_object_evaluate_transform(scene, child);
  }
};

struct CurvePositionCase {
  const char *name;
  int flag;
  float ctime, pathlen;
  int speed;
  int frame;
  short child_ipoflag;
  float child_sf;
  float expected_x;
};

// The time is divided by the path length and clamped: 5 / 10 samples at 0.5, hence X = 5, and 30 /
// 10 is cut to 1. With curve speed off, the frame less the offset takes over: 8 - 2 = 6. A zero
// length skips the division, so 0.25 gives 2.5. With 0x100 the offset itself is the distance, 4 of
// 10 units.
TEST_F(CurveParentFixture, PositionAlongThePath)
{
  const CurvePositionCase cases[] = {
      {"animated curve time", 0x8, 5, 10, 1, 1, 0, 0, 5},
      {"clamped to the end", 0x8, 30, 10, 1, 1, 0, 0, 10},
      {"frame minus the time offset without curve speed", 0x8, 0, 10, 0, 8, 0, 2, 6},
      {"clamped to the start", 0x8, 0, 10, 0, 1, 0, 4, 0},
      {"path disabled by the child", 0x8, 5, 10, 1, 1, OB_PATH_DISABLED, 0, 0},
      {"zero path length: the time as it stands", 0x8, 0.25f, 0, 1, 1, 0, 0, 2.5f},
      {"time offset as a distance along the path", 0x8 | 0x100, 0, 10, 1, 1, 0, 4, 4},
  };
  for (const CurvePositionCase &row : cases) {
    SCOPED_TRACE(row.name);
    fake_curve().info.flag = row.flag;
    fake_curve().info.ctime = row.ctime;
    fake_curve().info.pathlen = row.pathlen;
    // Also kernel-wide. The last row leaves it on, the setting under which the curve's own time
    // counts.
    QKE_object_set_curve_speed_switch(row.speed);
    child->ipoflag = row.child_ipoflag;
    child->sf = row.child_sf;
    evaluate_child(row.frame);
    EXPECT_NEAR(child->obmat[3][0], row.expected_x, 1e-5f);
    EXPECT_FLOAT_EQ(child->sf, row.child_sf) << "offset restored";
  }
}

TEST_F(CurveParentFixture, RadiusScalesTheRotationPart)
{
  // The fake radius is always 2, but it scales the axes only when 0x1000 is set; the rebuild test
  // leaves the flag out and expects unit length.
  fake_curve().info.flag = 0x8 | 0x1000;
  evaluate_child(1);
  EXPECT_NEAR(QVI_v3_length(child->obmat[0]), 2.0f, 1e-5f);
  EXPECT_NEAR(QVI_v3_length(child->obmat[2]), 2.0f, 1e-5f);
}

TEST_F(CurveParentFixture, FollowTurnsTheTrackAxisOntoThePathAndTilts)
{
  fake_curve().info.flag = 0x8 | 0x10;
  child->trackflag = OB_NEGY; /* Y onto the direction */
  child->upflag = OB_UP_Z;
  evaluate_child(1);
  EXPECT_V3_NEAR(child->obmat[1], 1, 0, 0);
  EXPECT_V3_NEAR(child->obmat[2], 0, 0, 1);

  /* A quarter tilt turns about the path direction by minus the tilt. */
  fake_curve().tilt = kHalfPi;
  evaluate_child(1);
  EXPECT_V3_NEAR(child->obmat[1], 1, 0, 0);
  // Minus a quarter turn about X takes Z onto Y. The opposite sign would give (0, -1, 0), while
  // the followed axis is unaffected either way.
  EXPECT_V3_NEAR(child->obmat[2], 0, 1, 0);
}

// A missing path or an empty point array triggers a single rebuild, after which the path is looked
// at once more. If it is still missing, or sampling fails, the path part is identity and X stays 0
// rather than 5.
TEST_F(CurveParentFixture, MissingPathIsRebuiltOnceElseIdentity)
{
  struct {
    const char *name;
    int has_path, has_points, builds_path, can_sample;
    int expected_rebuilds;
    float expected_x;
  } cases[] = {
      {"path present", 1, 1, 0, 1, 0, 5},         {"empty point array rebuilt", 1, 0, 1, 1, 1, 5},
      {"missing path rebuilt", 0, 0, 1, 1, 1, 5}, {"path cannot be built", 0, 0, 0, 1, 1, 0},
      {"sampling fails", 1, 1, 0, 0, 0, 0},
  };
  for (const auto &row : cases) {
    SCOPED_TRACE(row.name);
    // Resets the rebuild counter and the path flags that an earlier row's rebuild switched on, so
    // it has to precede the row's own settings.
    fake_curve() = FakeCurve();
    fake_curve().info.ctime = 5;
    fake_curve().info.has_path = row.has_path;
    fake_curve().info.path_has_points = row.has_points;
    fake_curve().builds_path = row.builds_path;
    fake_curve().can_sample = row.can_sample;
    evaluate_child(1);
    EXPECT_EQ(fake_curve().rebuilds, row.expected_rebuilds);
    EXPECT_NEAR(child->obmat[3][0], row.expected_x, 1e-5f);
    EXPECT_V3_NEAR(child->obmat[0], 1, 0, 0);
  }
}

TEST_F(CurveParentFixture, NotAPathCurveFollowsTheParent)
{
  fake_curve().info.flag = 0;
  set_translation(parent->obmat, 3, 0, 0);
  evaluate_child(1);
  EXPECT_V3_NEAR(child->obmat[3], 3, 0, 0);
  EXPECT_FLOAT_EQ(fake_curve().last_t, -1.0f) << "path not sampled";
}

TEST_F(CurveParentFixture, PathPositionIsInTheParentsSpace)
{
  parent->rot[2] = kHalfPi;
  parent->loc[1] = 5.0f;
  // Needed before sampling: the path point is in the curve's local space and goes through this
  // matrix, (5, 0, 0) to (0, 5, 0), plus 5 along Y.
  QKE_object_evaluate_transform(scene, parent);
  fake_curve().info.ctime = 5;
  evaluate_child(1);
  /* The path point (5, 0, 0) turned onto Y, then moved with the parent. */
  EXPECT_V3_NEAR(child->obmat[3], 0, 10, 0);
}
