/* Rig retargeting: template chains cloned under side and number names and fitted onto strokes,
 * the controls that follow their bones, and the fits that cannot be made. */
#include "armature_fixture.h"
#include "armature_intern.h"

#include "QKE_constraint.h"
#include "QKE_sketch.h"
#include "constraint_settings_types.h"
#include "constraint_types.h"
#include "QVI_math_matrix.h"

#include <array>
#include <cmath>
#include <deque>
#include <cstdio>
#include <string>

namespace
{

/* A stroke through the points, exact at both ends. */
SK_Stroke *stroke_through(const std::vector<std::array<float, 3>> &points)
{
  SK_Stroke *stroke = QKE_stroke_create();
  for (size_t i = 0; i < points.size(); i++) {
    SK_Point pt = {};
    std::memcpy(pt.position, points[i].data(), sizeof(pt.position));
    pt.normal[2] = 1.0f;
    // Only the ends are exact, so the whole stroke is a single run and a template chain is fitted
    // over all of it.
    pt.type = (i == 0 || i + 1 == points.size()) ? PT_EXACT : PT_CONTINUOUS;
    QKE_stroke_append_point(stroke, &pt);
  }
  return stroke;
}

std::vector<std::array<float, 3>> along_x(float from, float to, int count)
{
  std::vector<std::array<float, 3>> out;
  for (int i = 0; i < count; i++) {
    // Dividing by count - 1 puts the last point on to itself, so count must be at least 2. For (0,
    // 10, 11) the points are 1 apart.
    out.push_back({from + (to - from) * float(i) / float(count - 1), 0, 0});
  }
  return out;
}

/* A chain of count connected bones of length 1 up z, named name%d. */
std::vector<BoneDef> chain(int count, const char *name = "Bone")
{
  // BoneDef stores only a character pointer, and the returned definitions are used after this
  // function ends. The strings are therefore static, and a deque because growing at the back
  // doesn't move its elements.
  static std::deque<std::string> names; /* stays where it is as it grows */
  std::vector<BoneDef> out;
  for (int i = 0; i < count; i++) {
    names.push_back(std::string(name) + std::to_string(i));
    BoneDef b = {};
    b.name = names.back().c_str();
    b.head[2] = float(i);
    b.tail[2] = float(i + 1);
    // Parents are given as indices into the same list, so the first bone gets -1 and is a root.
    b.parent = i - 1;
    b.connected = i > 0;
    out.push_back(b);
  }
  return out;
}

class SketchRetargetTest : public ArmatureFixture
{
protected:
  Object *ob = nullptr;
  ToolSettings *ts = nullptr;

  void SetUp() override
  {
    ArmatureFixture::SetUp();
    ob = armature({});
    edit(ob);
    QVI_m4_identity(ob->obmat);
    ts = scene->toolsettings;
    // Mode 3 makes conversion retarget a rig instead of cutting the stroke into new bones.
    ts->bone_sketching_convert = 3;
  }
  void TearDown() override
  {
    // Retargeting keeps data about its templates between strokes. It has to go before the fixture
    // releases the objects, and also whenever a test changes the template halfway.
    ED_sketch_free_templates();
    ArmatureFixture::TearDown();
  }
  Object *template_of(const std::vector<BoneDef> &bones)
  {
    Object *t = armature(bones, false);
    // The template is an object of its own; the clones are made in ob, which is the one in edit
    // mode, so bones() lists only what retargeting produced.
    ts->skgen_template = t;
    return t;
  }
  void retarget(const std::vector<std::array<float, 3>> &points)
  {
    SK_Stroke *stroke = stroke_through(points);
    ED_sketch_retarget_stroke(C, stroke);
    QKE_stroke_free(stroke);
  }
  std::vector<EditBone *> bones()
  {
    std::vector<EditBone *> out;
    for (auto *b = static_cast<EditBone *>(arm_of(ob)->edbo->first); b; b = b->next) {
      out.push_back(b);
    }
    return out;
  }
};

void expect_at(const float v[3], float x, float y, float z, const char *what)
{
  EXPECT_NEAR(v[0], x, 1e-4f) << what;
  EXPECT_NEAR(v[1], y, 1e-4f) << what;
  EXPECT_NEAR(v[2], z, 1e-4f) << what;
}

TEST_F(SketchRetargetTest, OneBoneTemplateStretchesOverTheStroke)
{
  template_of(chain(1, "Arm"));
  // A single bone has no joint to place, so the bend of the inner points doesn't show in the
  // result. The bone of length 1 up z is turned to x and stretched to 4.
  retarget({{1, 0, 0}, {2, 0.5f, 0}, {3, 0.5f, 0}, {5, 0, 0}});
  const std::vector<EditBone *> made = bones();
  ASSERT_EQ(made.size(), 1u);
  EXPECT_STREQ(made[0]->name, "Arm0");
  expect_at(made[0]->head, 1, 0, 0, "head on the stroke's head");
  expect_at(made[0]->tail, 5, 0, 0, "tail on the stroke's tail");
  EXPECT_EQ(made[0]->flag & BONE_SEL_ALL, 0);
}

TEST_F(SketchRetargetTest, TwoBonesShareAStraightStrokeEvenly)
{
  template_of(chain(2));
  retarget(along_x(0, 10, 11));
  const std::vector<EditBone *> made = bones();
  ASSERT_EQ(made.size(), 2u);
  expect_at(made[0]->head, 0, 0, 0, "first head");
  // The template bones are equally long, so the best joint is the point that halves the stroke, at
  // 5 of 0 to 10.
  expect_at(made[0]->tail, 5, 0, 0, "joint where both lengths match");
  expect_at(made[1]->head, 5, 0, 0, "second head");
  expect_at(made[1]->tail, 10, 0, 0, "second tail");
  EXPECT_EQ(made[1]->parent, made[0]);
  EXPECT_TRUE(made[1]->flag & BONE_CONNECTED);
}

TEST_F(SketchRetargetTest, EqualCostPlacementsKeepTheEarliestJoint)
{
  /* Joints at 4 and at 5 of 0..9 cost the same: (4-1)^2 + (5-1)^2 either way. */
  template_of(chain(2));
  // The points lie at whole numbers, so a joint can't land on 4.5, where both bones would match.
  retarget(along_x(0, 9, 10));
  const std::vector<EditBone *> made = bones();
  ASSERT_EQ(made.size(), 2u);
  expect_at(made[0]->tail, 4, 0, 0, "the earlier of two equal joints");
}

TEST_F(SketchRetargetTest, ViewAndJointRollsTurnTheZAxisOntoTheStrokeNormalPlane)
{
  /* A stroke along x with normals along z: the aligned axes are y and z. */
  for (char mode : {char(1), char(2)}) {
    // Each mode needs a fresh start: the kept template data and the bones of the previous round
    // are dropped, so that bones().at(0) is the bone just made.
    ED_sketch_free_templates();
    ED_armature_editbones_free(arm_of(ob));
    ED_armature_editbones_make(ob);
    // The bone leans in both x and y, so its axes don't start out lined up with the stroke and the
    // roll has something to correct.
    BoneDef b = {"Arm", {0, 0, 0}, {0.3f, 0.2f, 1}, -1, false, 0};
    template_of({b});
    ts->skgen_retarget_roll = mode;
    retarget(along_x(1, 5, 2));
    EditBone *bone = bones().at(0);
    float dir[3], mat[3][3];
    QVI_v3_sub(dir, bone->tail, bone->head);
    QKE_bone_axis_roll_to_mat3(dir, bone->roll, mat);
    // For a unit vector these two add up to 1 only when one is 1 and the other 0. An axis halfway
    // between y and z would give about 1.41, so the check accepts either axis but nothing in
    // between.
    EXPECT_NEAR(std::fabs(mat[2][1]) + std::fabs(mat[2][2]), 1.0f, 1e-4f) << int(mode);
    EXPECT_NEAR(mat[2][0], 0.0f, 1e-4f) << int(mode);
  }
}

TEST_F(SketchRetargetTest, ChainWithMoreJointsThanInnerPointsStaysInTemplatePosition)
{
  template_of(chain(4));
  testing::internal::CaptureStdout();
  // Four bones have three inner joints, while a stroke of three points has a single inner point to
  // put them on.
  retarget(along_x(0, 10, 3));
  // Buffered C output is pushed out before the capture is read.
  std::fflush(stdout);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "NOT ENOUGH BUCKETS!\n");
  const std::vector<EditBone *> made = bones();
  ASSERT_EQ(made.size(), 4u) << "the clone is still made";
  for (int i = 0; i < 4; i++) {
    expect_at(made[size_t(i)]->head, 0, 0, float(i), "cloned in place");
  }
}

TEST_F(SketchRetargetTest, FitOverTheMemoryLimitIsSkippedWithALine)
{
  /* 41 joints over 1300 positions would need a table of about 530 MiB. */
  template_of(chain(42));
  testing::internal::CaptureStderr();
  retarget(along_x(0, 100, 1300));
  const std::string err = testing::internal::GetCapturedStderr();
  // Only the prefix is compared, so the rest of the message can change without breaking the test.
  EXPECT_NE(err.find("Retarget:"), std::string::npos) << err;
  const std::vector<EditBone *> made = bones();
  ASSERT_EQ(made.size(), 42u);
  expect_at(made[41]->tail, 0, 0, 42, "left where the clone put it");
}

TEST_F(SketchRetargetTest, NamesTakeTheSideAndNumberStrings)
{
  // The letter after & may have either case and the string is inserted as it stands. Punctuation
  // around a placeholder stays, so "Arm.&S.&N" keeps both dots, and an unknown one such as &x is
  // left in the name.
  const struct {
    const char *template_name, *side, *num, *expected;
  } cases[] = {
      {"Arm.&S.&N", "L", "3", "Arm.L.3"},
      {"hand_&s&n", "R", "12", "hand_R12"},
      {"a&x&b", "L", "1", "a&x&b"},
      {"Leg&S", "", "", "Leg"},
  };
  for (const auto &c : cases) {
    ED_sketch_free_templates();
    ED_armature_editbones_free(arm_of(ob));
    ED_armature_editbones_make(ob);
    BoneDef b = {c.template_name, {0, 0, 0}, {0, 0, 1}, -1, false, 0};
    template_of({b});
    std::snprintf(ts->skgen_side_string, sizeof(ts->skgen_side_string), "%s", c.side);
    std::snprintf(ts->skgen_num_string, sizeof(ts->skgen_num_string), "%s", c.num);
    retarget(along_x(1, 2, 2));
    const std::vector<EditBone *> made = bones();
    ASSERT_EQ(made.size(), 1u) << c.template_name;
    EXPECT_STREQ(made[0]->name, c.expected) << c.template_name;
  }
  // Template, side and number are still those of the last row, so a second stroke asks for the
  // same name again and gets a suffix.
  retarget(along_x(1, 2, 2));
  ASSERT_EQ(bones().size(), 2u);
  EXPECT_STREQ(bones()[1]->name, "Leg.001") << "made unique";
}

TEST_F(SketchRetargetTest, AutomaticNamingTakesTheSideOfTheStrokeAndCountsUp)
{
  BoneDef b = {"arm.&S.&N", {0, 0, 0}, {0, 0, 1}, -1, false, 0};
  template_of({b});
  ts->skgen_retarget_options = 0x1;
  // A stroke at negative x is "r" and one at positive x "l", and the case of the old letter is
  // kept: "L" becomes "R". A longer word such as "Left" isn't touched.
  const struct {
    const char *side_before;
    float x;
    const char *side_after;
  } cases[] = {
      {"l", -1, "r"}, {"r", 1, "l"}, {"L", -1, "R"}, {"", 2, "l"}, {"Left", -1, "Left"},
  };
  std::snprintf(ts->skgen_num_string, sizeof(ts->skgen_num_string), "7");
  int number = 7;
  for (const auto &c : cases) {
    std::snprintf(ts->skgen_side_string, sizeof(ts->skgen_side_string), "%s", c.side_before);
    // The stroke runs along y at constant x, so all of it lies on one side.
    retarget({{c.x, 0, 0}, {c.x, 1, 0}});
    EXPECT_STREQ(ts->skgen_side_string, c.side_after) << c.side_before;
    number++;
    /* The whole field is the next number: a count that wrote anything else fails here. */
    EXPECT_EQ(std::string(ts->skgen_num_string), std::to_string(number));
  }
  // The side was already updated from "l" to "r" when the name was made, but the number was still
  // 7; the count moves on after the bone is named.
  EXPECT_STREQ(bones()[0]->name, "arm.r.7") << "named before the count";
}

TEST_F(SketchRetargetTest, ControlOnItsBoneFollowsWithTheFullRotation)
{
  BoneDef arm = {"Arm", {0, 0, 0}, {0, 0, 1}, -1, false, 0};
  // The control lies exactly on its parent, bone 0, and is marked as not deforming, so it isn't
  // fitted to the stroke itself but has to follow Arm.
  BoneDef ctrl = {"Ctrl", {0, 0, 0}, {0, 0, 1}, 0, false, BONE_NO_DEFORM};
  template_of({arm, ctrl});
  retarget(along_x(1, 5, 2));
  EditBone *c = ebone(ob, "Ctrl");
  EditBone *a = ebone(ob, "Arm");
  ASSERT_NE(c, nullptr);
  ASSERT_NE(a, nullptr);
  expect_at(a->tail, 5, 0, 0, "the deforming bone");
  expect_at(c->head, 1, 0, 0, "control head");
  expect_at(c->tail, 5, 0, 0, "control tail turned and stretched with its bone");
  EXPECT_EQ(c->parent, a);
}

TEST_F(SketchRetargetTest, ConstraintTargetFollowsTheBoneAimingAtIt)
{
  std::vector<BoneDef> defs = chain(2, "Leg");
  // The target has no parent. The constraint added below is its only link to the chain, so without
  // it nothing would tell the target where to go.
  defs.push_back({"Target", {0, 0, 3}, {0, 0, 3.5f}, -1, false, BONE_NO_DEFORM});
  Object *t = template_of(defs);
  bConstraint *ik = QKE_constraint_add_to_pose_channel(
      t, QKE_pose_channel_lookup(t->pose, "Leg1"), "IK", CONSTRAINT_TYPE_KINEMATIC);
  ASSERT_NE(ik, nullptr);
  auto *data = static_cast<bKinematicConstraint *>(ik->data);
  data->tar = t;
  std::strcpy(data->subtarget, "Target");
  retarget(along_x(0, 10, 11));
  EditBone *target = ebone(ob, "Target");
  ASSERT_NE(target, nullptr);
  expect_at(ebone(ob, "Leg1")->head, 5, 0, 0, "the chain's second bone");
  /* Two lengths above Leg1's head in the template: ten along x after the fit's scale of 5. */
  expect_at(target->head, 15, 0, 0, "target head");
  // The tail lies 2.5 above Leg1's head in the template: 5 + 2.5 * 5 = 17.5. The target's own
  // length grows from 0.5 to 2.5 by the same factor.
  expect_at(target->tail, 17.5f, 0, 0, "target tail");
}

TEST_F(SketchRetargetTest, RootChainsMeetingAtOnePointBecomeOneGraph)
{
  BoneDef a = {"A", {0, 0, 0}, {0, 0, 1}, -1, false, 0};
  // B isn't parented to A and starts 0.0005 beyond its tail, close enough for the two end nodes to
  // be merged into one.
  BoneDef b = {"B", {0, 0, 1.0005f}, {0, 0, 2}, -1, false, 0};
  Object *t = armature({a, b}, false);
  RigGraph *rg = ED_rig_from_armature(C, t, arm_of(t));
  ASSERT_NE(rg, nullptr);
  EXPECT_EQ(QVI_list_count(&rg->g.arcs), 1) << "joined at the merged node";
  EXPECT_EQ(QVI_list_count(&rg->g.nodes), 2);
  auto *arc = static_cast<RigArc *>(rg->g.arcs.first);
  // The count is of edges: both bones lie on the one arc, and the node between them is gone.
  EXPECT_EQ(arc->count, 2);
  ED_rig_free(rg);
}

TEST_F(SketchRetargetTest, BridgesFromASharedNodeGoWhenAllArcsBridge)
{
  /* Two unconnected children of a control bone: both chains start where their bones do. */
  Object *t = armature({{"Root", {0, 0, 0}, {0, 0, 1}, -1, false, BONE_NO_DEFORM},
                        {"Left", {0, 0, 2}, {1, 0, 3}, 0, false, 0},
                        {"Right", {0, 0, 2}, {-1, 0, 3}, 0, false, 0}},
                       false);
  RigGraph *rg = ED_rig_from_armature(C, t, arm_of(t));
  ASSERT_NE(rg, nullptr);
  ASSERT_EQ(QVI_list_count(&rg->g.arcs), 2);
  // The cast from the generic link back to RigArc relies on g being the first member of RigArc.
  for (auto *arc = static_cast<RigArc *>(rg->g.arcs.first); arc;
       arc = reinterpret_cast<RigArc *>(arc->g.next)) {
    // Root's tail is at z 1 and the children start at z 2, so each arc could have begun with an
    // edge across that gap. A count of 1 shows that just the bone's own edge is left.
    EXPECT_EQ(arc->count, 1);
    expect_at(arc->g.head->p, 0, 0, 2, "the shared node at the bones' heads");
    // An edge that only bridges a gap has no bone, so a bone here proves that the right edge was
    // kept.
    EXPECT_NE(static_cast<RigEdge *>(arc->edges.first)->bone, nullptr);
  }
  ED_rig_free(rg);
}

TEST_F(SketchRetargetTest, ConvertingSelectedStrokesRetargetsAndKeepsThem)
{
  template_of(chain(1, "Arm"));
  SK_Sketch *sketch = QKE_sketch_create();
  SK_Stroke *stroke = stroke_through(along_x(0, 3, 4));
  stroke->selected = 1;
  QVI_list_push_back(&sketch->strokes, stroke);
  ED_sketch_convert_selected(C, sketch);
  EXPECT_EQ(bones().size(), 1u);
  EXPECT_EQ(QVI_list_count(&sketch->strokes), 1);
  QKE_sketch_free(sketch);
}

} // namespace
