/* Where the manipulator stands and how it is turned for a selection, the handles locked
 * channels and axes seen end-on hide, which handle wins a pick, and what a click starts. */

#include "transform_test_manipulator.h"

#include "ED_particle.h"
#include "EM_editmesh.h"
#include "QKE_editbone.h"
#include "QVI_math_rotation.h"
#include "QVI_math_vector.h"
#include "UI_resources.h"
#include "WM_types.h"
#include "WM_event_types.h"

#include "armature_types.h"
#include "bone_types.h"
#include "pose_types.h"
#include "id_types.h"
#include "mesh_types.h"
#include "view3d_object_flags.h"
#include "windowmanager_types.h"
#include "particle_types.h"
#include "QVI_listbase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{

// GoogleTest builds a new fixture object for each test, so what a test writes into the scene
// members it inherits doesn't reach the next one. No GL context is made here, so the tests check
// placement, flags, colours and the reading of hit records, not drawn pixels.
struct Manipulator : testing::Test, ManipulatorScene {
  void SetUp() override
  {
    manipulator_setup();
  }
  void TearDown() override
  {
    manipulator_teardown();
  }
  // Row 3 of twmat holds the location and rows 0 to 2 the axes. The checks are EXPECT, so all
  // three coordinates are reported when one is off.
  void expect_origin(float x, float y, float z, const char *what)
  {
    EXPECT_NEAR(rv3d.twmat[3][0], x, 1e-5f) << what;
    EXPECT_NEAR(rv3d.twmat[3][1], y, 1e-5f) << what;
    EXPECT_NEAR(rv3d.twmat[3][2], z, 1e-5f) << what;
  }
};

TEST_F(Manipulator, NothingSelectedIsNotShownAndAClickPasses)
{
  add_object(1, 0, 0, false);
  // The drawn bit is set by hand, so the test shows that manip_place clears an old one and doesn't
  // merely leave it unset.
  v3d.twflag = V3D_MANIP_ON | V3D_MANIP_DRAWN; /* drawn by an earlier selection */
  EXPECT_EQ(manip_place(C, &region), 0);
  EXPECT_EQ(v3d.twflag & V3D_MANIP_DRAWN, 0);
  /* No GL is touched on this path, so the hook runs without a context. */
  ED_manipulator_draw(C, &region);
  // Zeroed operator and event are enough, because with nothing shown the click is expected to
  // return 0 and start nothing.
  wmOperator op = {};
  wmEvent event = {};
  EXPECT_EQ(ED_manipulator_click_transform(C, &event, &op), 0);

  // Clearing the whole field also drops V3D_MANIP_ON, so the newly selected object alone must not
  // bring the manipulator back.
  v3d.twflag = 0;
  bases.back()->flag = BA_SELECT;
  EXPECT_EQ(manip_place(C, &region), 0) << "switched off";
  v3d.twflag = V3D_MANIP_ON;
  EXPECT_EQ(manip_place(C, &region), 1);
  EXPECT_EQ(v3d.twflag, V3D_MANIP_ON | V3D_MANIP_DRAWN);
}

TEST_F(Manipulator, OnlyVisibleLocalSelectedObjectsCount)
{
  Library library = {};
  // Each of the first three objects is selected but fails one condition: linked from a library,
  // restricted from view, or on a layer the view doesn't show. They stand at x = 1, 2 and 3, so
  // one counted by mistake would also pull twmin below 5.
  add_object(1, 0, 0, true)->id.lib = &library;
  add_object(2, 0, 0, true)->restrictflag = OB_RESTRICT_VIEW;
  add_object(3, 0, 0, true);
  bases.back()->lay = 2;
  EXPECT_EQ(manip_stats_calculate(C), 0);
  add_object(5, 0, 0, true);
  add_object(7, 0, 0, true);
  EXPECT_EQ(manip_stats_calculate(C), 2);
  // The centre is the mean of the counted objects, (5 + 7) / 2 = 6, with the bounds at 5 and 7.
  EXPECT_FLOAT_EQ(scene->twcent[0], 6.0f);
  EXPECT_FLOAT_EQ(scene->twmin[0], 5.0f);
  EXPECT_FLOAT_EQ(scene->twmax[0], 7.0f);
}

TEST_F(Manipulator, LockedChannelsHideTheirHandles)
{
  struct Case {
    short protectflag;
    // Handles expected to disappear; the check takes them out of 0xffff, so a handle hidden by
    // mistake fails as well.
    int hidden;
  };
  const Case cases[] = {
      {0x1, MANIP_MOVE_X},
      {0x2 | 0x4, MANIP_MOVE_Y | MANIP_MOVE_Z},
      {0x8 | 0x10 | 0x20, MANIP_ROT_X | MANIP_ROT_Y | MANIP_ROT_Z},
      {0x40 | 0x100, MANIP_SCALE_X | MANIP_SCALE_Z},
      {0x80, MANIP_SCALE_Y},
      {0x200 | 0x400, 0}, /* the W and 4D locks have no handle */
  };
  Object *ob = add_object(0, 0, 0, true);
  for (const Case &c : cases) {
    ob->protectflag = c.protectflag;
    // The same object is reused with new locks, so each call must start again from all handles;
    // bits cleared for an earlier case would otherwise stay hidden.
    ASSERT_EQ(manip_stats_calculate(C), 1);
    EXPECT_EQ(drawflag(), 0xffff & ~c.hidden) << c.protectflag;
  }
  /* A second, unlocked object does not bring a handle back. */
  ob->protectflag = 0x1;
  add_object(1, 0, 0, true);
  // Locks add up over the selection: one object with a locked X location is enough to hide the X
  // arrow for both.
  manip_stats_calculate(C);
  EXPECT_EQ(drawflag() & MANIP_MOVE_X, 0);
}

TEST_F(Manipulator, AxesNearTheViewLoseArrowAndCubeButKeepTheirRing)
{
  /* Orthographic view along Z; the Z axis tilted about X by the angle. */
  struct Case {
    float degrees;
    // The angle to the view line whichever way the axis points, so it lies between 0 and 90: 176
    // degrees is folded to 180 - 176 = 4 and hides the handles just as 4 does.
    float folded;
    bool hidden;
  };
  const Case cases[] = {
      {0.0f, 0.0f, true},  {4.0f, 4.0f, true},  {6.0f, 6.0f, false},
      {176.0f, 4.0f, true}, {45.0f, 45.0f, false},
  };
  for (const Case &c : cases) {
    // The matrix is written directly instead of through manip_place, so the axis angles are exact
    // and don't depend on a selection or an orientation mode.
    QVI_m4_identity(rv3d.twmat);
    const float a = c.degrees * float(M_PI) / 180.0f;
    rv3d.twmat[1][1] = std::cos(a);
    rv3d.twmat[1][2] = std::sin(a);
    rv3d.twmat[2][1] = -std::sin(a);
    rv3d.twmat[2][2] = std::cos(a);
    // All handles are switched on again for each case, since the view test is checked here for the
    // bits it takes away.
    rv3d.twdrawflag = short(0xffff);
    manip_axes_test_view(C);
    EXPECT_NEAR(rv3d.twangle[2], c.folded, 1e-3f) << c.degrees;
    // The tilt is about X, so that axis stays square to the view at every angle.
    EXPECT_NEAR(rv3d.twangle[0], 90.0f, 1e-3f) << c.degrees;
    const int z_handles = MANIP_MOVE_Z | MANIP_SCALE_Z;
    EXPECT_EQ(drawflag() & z_handles, c.hidden ? 0 : z_handles) << c.degrees;
    // Y tilts along with Z but stays well clear of the view line: at 4 degrees it's still 86 away,
    // and at 45 both are at 45. The rings, Z's included, must survive in every case.
    const int kept = MANIP_MOVE_X | MANIP_SCALE_X | MANIP_MOVE_Y | MANIP_SCALE_Y | MANIP_ROT_ALL;
    EXPECT_EQ(drawflag() & kept, kept) << c.degrees;
  }
}

TEST_F(Manipulator, StandsAtThePivotScaledToItsSize)
{
  add_object(0, 0, 0, true);
  add_object(4, 0, 0, true);
  add_object(5, 3, 0, true);
  // Unselected and far off, so counting it would visibly move both the median and the bounds.
  add_object(50, 0, 0, false);
  scene->cursor[0] = 7.0f;
  scene->cursor[1] = 8.0f;
  scene->cursor[2] = 9.0f;
  struct Case {
    short around;
    float origin[3];
  };
  // The selected points are (0,0,0), (4,0,0) and (5,3,0). Their bounds run to (5,3,0), with the
  // middle at (2.5,1.5,0), while their mean is (9/3, 3/3, 0) = (3,1,0), so the two pivots can't be
  // confused.
  const Case cases[] = {
      {TRANS_AROUND_BOUNDING_BOX, {2.5f, 1.5f, 0}},
      {V3D_AROUND_MEDIAN, {3, 1, 0}},
      {TRANS_AROUND_INDIVIDUAL, {3, 1, 0}},
      {TRANS_AROUND_CURSOR, {7, 8, 9}},
      {TRANS_AROUND_ACTIVE, {0, 0, 0}}, /* the active object, not the bounds' middle */
  };
  for (const Case &c : cases) {
    v3d.around = c.around;
    ASSERT_EQ(manip_place(C, &region), 1);
    expect_origin(c.origin[0], c.origin[1], c.origin[2], "pivot");
    /* Identity matrices: 0.05 units a pixel at the origin, 5 size units. */
    EXPECT_NEAR(QVI_v3_length(rv3d.twmat[0]), 0.25f, 1e-5f) << c.around;
    EXPECT_NEAR(QVI_v3_length(rv3d.twmat[2]), 0.25f, 1e-5f) << c.around;
  }

  /* Another region of the view (a quad view's) gets its own manipulator. */
  ARegion other = region;
  // The second region needs its own view data; with the shared pointer left in the copied region,
  // both would write the same twmat.
  RegionView3D other_view = rv3d;
  other.regiondata = &other_view;
  // A wider region makes a pixel cover less of the world: 0.025 units instead of 0.05, and 5 size
  // units then give 0.125.
  other.winx = 400;
  QVI_m4_identity(other_view.twmat);
  // Resetting this matrix puts its origin at 0, so the last check can tell that placing in the
  // other region didn't write here.
  QVI_m4_identity(rv3d.twmat);
  v3d.around = V3D_AROUND_MEDIAN;
  ASSERT_EQ(manip_place(C, &other), 1);
  EXPECT_NEAR(other_view.twmat[3][0], 3.0f, 1e-5f);
  EXPECT_NEAR(QVI_v3_length(other_view.twmat[0]), 0.125f, 1e-5f) << "half the pixel size";
  EXPECT_EQ(rv3d.twmat[3][0], 0.0f) << "the context's region is left alone";
}

TEST_F(Manipulator, OrientationFollowsTheReferenceObject)
{
  Object *active = add_object(0, 0, 0, false); /* active but unselected: not the reference */
  // Mirrored in X, so taking this object as the reference would turn the local X axis to (-1,0,0)
  // and fail the cases below.
  active->obmat[0][0] = -1.0f;
  Object *ob = add_object(1, 0, 0, true);
  /* Turned 90 degrees about Z and scaled by 2. */
  ob->obmat[0][0] = 0.0f;
  // Row 0 becomes (0,2,0), which must come out as the unit axis (0,1,0): the object's scale may
  // not leak into the orientation.
  ob->obmat[0][1] = 2.0f;
  ob->obmat[1][0] = -2.0f;
  ob->obmat[1][1] = 0.0f;
  ob->obmat[2][2] = 2.0f;
  // The Euler angle repeats the turn held in obmat, because the gimbal axes are derived from the
  // angles and not from the matrix.
  ob->rot[2] = float(M_PI_2);
  ob->rotmode = ROT_MODE_QUAT;
  float gimbal_x[3][3];
  QVI_euler_order_gimbal_axes(gimbal_x, ob->rot, ROT_MODE_XYZ);
  QVI_m3_normalize_axes(gimbal_x);
  QVI_m4_identity(rv3d.viewinv);
  // The view's X axis is (0,0,3). The length of 3 checks that the view orientation is normalized
  // too, giving (0,0,1).
  rv3d.viewinv[0][0] = 0.0f;
  rv3d.viewinv[0][2] = 3.0f;
  rv3d.viewinv[2][0] = -3.0f;
  rv3d.viewinv[2][2] = 0.0f;
  struct Case {
    short twmode;
    short rotmode;
    float x_axis[3];
  };
  const Case cases[] = {
      {TRANS_ORIENT_GLOBAL, ROT_MODE_QUAT, {1, 0, 0}},
      {TRANS_ORIENT_LOCAL, ROT_MODE_QUAT, {0, 1, 0}},
      {TRANS_ORIENT_NORMAL, ROT_MODE_QUAT, {0, 1, 0}}, /* object mode: local */
      {TRANS_ORIENT_GIMBAL, ROT_MODE_QUAT, {0, 1, 0}}, /* no Euler angles: normal, local */
      {TRANS_ORIENT_GIMBAL, ROT_MODE_XYZ, {gimbal_x[0][0], gimbal_x[0][1], gimbal_x[0][2]}},
      {TRANS_ORIENT_VIEW, ROT_MODE_QUAT, {0, 0, 1}},
  };
  for (const Case &c : cases) {
    v3d.twmode = c.twmode;
    ob->rotmode = c.rotmode;
    // The orientation is written to twmat along with the statistics, so no manip_place is needed;
    // its scaling by size would spoil the comparison with unit axes.
    ASSERT_EQ(manip_stats_calculate(C), 1);
    for (int i = 0; i < 3; i++) {
      EXPECT_NEAR(rv3d.twmat[0][i], c.x_axis[i], 1e-5f) << c.twmode << " " << c.rotmode;
    }
  }
  float gimbal[3][3];
  ob->rotmode = ROT_MODE_XYZ;
  ASSERT_EQ(manip_gimbal_axes(ob, gimbal), 1);
  float expect[3][3];
  QVI_euler_order_gimbal_axes(expect, ob->rot, ROT_MODE_XYZ);
  for (int i = 0; i < 3; i++) {
    for (int j = 0; j < 3; j++) {
      EXPECT_NEAR(gimbal[i][j], expect[i][j], 1e-6f);
    }
  }
  // Axis-angle rotation has no Euler order to take axes from, so the result is 0, as for
  // quaternions.
  ob->rotmode = ROT_MODE_AXISANGLE;
  EXPECT_EQ(manip_gimbal_axes(ob, gimbal), 0);
}

TEST_F(Manipulator, PoseGimbalAxesOfTheActiveBone)
{
  Object *ob = add_object(0, 0, 0, true);
  bArmature arm = {};
  bPose pose = {};
  Bone bone = {}, parent_bone = {};
  bPoseChannel chan = {}, parent = {};
  // Identity rest matrices keep the bones' own rest pose out of the result, leaving the Euler
  // angles and the parent's pose.
  QVI_m4_identity(bone.arm_mat);
  QVI_m4_identity(parent_bone.arm_mat);
  chan.bone = &bone;
  parent.bone = &parent_bone;
  QVI_m4_identity(parent.pose_mat);
  QVI_list_push_back(&pose.chanbase, &parent);
  QVI_list_push_back(&pose.chanbase, &chan);
  arm.act_bone = &bone;
  ob->type = OB_ARMATURE;
  ob->data = &arm;
  ob->pose = &pose;
  ob->mode = OB_MODE_POSE;
  // Two non-zero angles make the axes depend on the rotation order; with a single one, XYZ and ZXY
  // could agree and hide a mix-up.
  chan.eul[0] = 0.3f;
  chan.eul[1] = 0.5f;

  float expect[3][3], got[3][3];
  struct Case {
    short rotmode;
    bool turned_parent;
    int result;
  };
  const Case cases[] = {
      {ROT_MODE_XYZ, false, 1}, {ROT_MODE_ZXY, false, 1}, {ROT_MODE_XYZ, true, 1},
      {ROT_MODE_QUAT, false, 0}, {ROT_MODE_AXISANGLE, false, 0},
  };
  for (const Case &c : cases) {
    chan.rotmode = c.rotmode;
    chan.parent = c.turned_parent ? &parent : nullptr;
    /* The parent turned 90 degrees about Z. */
    QVI_m4_identity(parent.pose_mat);
    if (c.turned_parent) {
      // In the row layout the parent's X axis becomes (0,1,0) and its Y axis (-1,0,0).
      parent.pose_mat[0][0] = parent.pose_mat[1][1] = 0.0f;
      parent.pose_mat[0][1] = 1.0f;
      parent.pose_mat[1][0] = -1.0f;
    }
    ASSERT_EQ(manip_gimbal_axes(ob, got), c.result) << c.rotmode;
    // A result of 0 means there are no gimbal axes, so the contents of got are not looked at.
    if (!c.result) {
      continue;
    }
    QVI_euler_order_gimbal_axes(expect, chan.eul, c.rotmode);
    for (int i = 0; i < 3; i++) {
      if (c.turned_parent) {
        /* (x, y, z) turned to (-y, x, z). */
        const float x = expect[i][0];
        // The old first component was saved above because this line overwrites it before the
        // second one needs it.
        expect[i][0] = -expect[i][1];
        expect[i][1] = x;
      }
      // The bone's axes are expected at unit length, so the reference axes are normalized before
      // they're compared.
      QVI_v3_normalize(expect[i]);
      for (int j = 0; j < 3; j++) {
        EXPECT_NEAR(got[i][j], expect[i][j], 1e-5f) << c.rotmode << " " << c.turned_parent;
      }
    }
  }
  arm.act_bone = nullptr;
  EXPECT_EQ(manip_gimbal_axes(ob, got), 0) << "no active bone";
}

TEST_F(Manipulator, EditMeshCountsSelectedVerticesOrTheActiveElement)
{
  Object *ob = add_object(0, 0, 0, true);
  Mesh me = {};
  EditMesh em = {};
  ob->type = OB_MESH;
  ob->data = &me;
  ob->mode = OB_MODE_EDIT;
  ob->obmat[3][0] = 10.0f; /* the points are taken into world space */
  me.edit_mesh = &em;
  scene->obedit = ob;
  const float co[4][3] = {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}};
  EditMeshVert *v[4];
  for (int i = 0; i < 4; i++) {
    v[i] = EM_vert_create(&em, co[i], nullptr);
  }
  EditMeshFace *face = EM_face_create(&em, v[0], v[1], v[2], nullptr, nullptr, nullptr);
  ASSERT_NE(face, nullptr);
  // Two opposite corners, (2,0,0) and (0,2,0), are selected. Their mean (1,1,0) plus the object's
  // offset of 10 gives the centre (11,1,0).
  v[1]->select = v[3]->select = EM_SELECT;

  EXPECT_EQ(manip_stats_calculate(C), 2);
  EXPECT_NEAR(scene->twcent[0], 11.0f, 1e-6f);
  EXPECT_NEAR(scene->twcent[1], 1.0f, 1e-6f);
  EXPECT_NEAR(scene->twmin[0], 10.0f, 1e-6f);
  EXPECT_NEAR(scene->twmax[0], 12.0f, 1e-6f);

  v3d.around = TRANS_AROUND_ACTIVE;
  EXPECT_EQ(manip_stats_calculate(C), 2) << "no active element: every selected vertex";
  // The active face then counts as one point at the mean of its corners (0,0), (2,0) and (2,2),
  // which is (4/3, 2/3) before the offset. The selected vertices no longer matter.
  em.act_face = face;
  EXPECT_EQ(manip_stats_calculate(C), 1);
  EXPECT_NEAR(scene->twcent[0], 10.0f + 4.0f / 3.0f, 1e-5f);
  EXPECT_NEAR(scene->twcent[1], 2.0f / 3.0f, 1e-5f);

  ob->lay = 2;
  EXPECT_EQ(manip_stats_calculate(C), 0) << "edit object on a hidden layer";
  // The mesh struct is on the stack, but its vertices and face were created by the EM calls and
  // have to be released through this one.
  EM_editmesh_free(&em);
}

TEST_F(Manipulator, LockedEditBoneKeepsOnlyTheViewRotations)
{
  Object *ob = add_object(0, 0, 0, true);
  bArmature arm = {};
  ListBase edbo = {};
  EditBone bone = {};
  arm.layer = 1;
  arm.edbo = &edbo;
  bone.layer = 1;
  bone.flag = 0x1 | 0x2 | 0x4;
  bone.tail[2] = 1.0f;
  QVI_list_push_back(&edbo, &bone);
  ob->type = OB_ARMATURE;
  ob->data = &arm;
  scene->obedit = ob;
  // One bone yields two points, its head at the origin and its tail at z = 1.
  EXPECT_EQ(manip_stats_calculate(C), 2);
  EXPECT_EQ(drawflag(), 0xffff);
  bone.flag |= 0x80000;
  EXPECT_EQ(manip_stats_calculate(C), 2);
  // The low eleven bits are cleared and the two view-based rotations put back; the bits above them
  // stay set. The count is still 2, so the lock takes away handles and not the selection.
  EXPECT_EQ(drawflag(), (0xffff & ~0x7ff) | MANIP_ROT_VIEW | MANIP_ROT_TRACKBALL);
  // The bone now shares no layer bit with the armature's layer 1, so it drops out although its
  // selection flags are still set.
  bone.layer = 2;
  EXPECT_EQ(manip_stats_calculate(C), 0);
}

TEST_F(Manipulator, ModesWithoutAManipulator)
{
  Object *ob = add_object(0, 0, 0, true);
  for (int mode : {OB_MODE_SCULPT, OB_MODE_VERTEX_PAINT, OB_MODE_WEIGHT_PAINT,
                   OB_MODE_TEXTURE_PAINT}) {
    ob->mode = mode;
    EXPECT_EQ(manip_stats_calculate(C), 0) << mode;
  }
  /* Particle edit counts the selected keys of the current hair system's edit. */
  ob->mode = OB_MODE_PARTICLE_EDIT;
  static float positions[3][3] = {{1, 0, 0}, {3, 0, 0}, {50, 0, 0}};
  static PTCacheEditKey keys[3] = {};
  static PTCacheEditPoint point = {};
  static PTCacheEdit edit = {};
  for (int k = 0; k < 3; k++) {
    keys[k].position = positions[k];
    // The third key, at x = 50, stays unselected. The centre is (1 + 3) / 2 = 2; counting all
    // three would make it 18.
    keys[k].flag = k < 2 ? EDIT_KEY_SELECTED : 0;
  }
  point.keys = keys;
  point.key_count = 3;
  edit.points = &point;
  edit.point_count = 1;
  ParticleSettings part = {};
  part.type = PART_HAIR;
  ParticleSystem psys = {};
  psys.part = &part;
  psys.flag = PSYS_CURRENT;
  psys.edit = &edit;
  QVI_list_push_back(&ob->particlesystem, &psys);
  ASSERT_NE(scene->toolsettings, nullptr);
  scene->toolsettings->particle.edittype = PE_TYPE_PARTICLES;
  EXPECT_EQ(manip_stats_calculate(C), 2);
  EXPECT_FLOAT_EQ(scene->twcent[0], 2.0f);
  // The particle system is a local variable, so it's taken out of the object's list before the
  // body ends and the fixture's teardown runs.
  QVI_list_unlink(&ob->particlesystem, &psys);
}

TEST_F(Manipulator, AClickStartsTheHandlesOperatorAndConstraint)
{
  struct Case {
    int handle;
    bool shift;
    int op;
    // One flag per axis of the constraint; all zeros means the transform is unconstrained. Shift
    // swaps a single move or scale axis for the other two, so Z (0,0,1) becomes (1,1,0).
    int axes[3];
  };
  const Case cases[] = {
      {MANIP_MOVE_X, false, MANIP_OPERATOR_TRANSLATE, {1, 0, 0}},
      {MANIP_MOVE_X, true, MANIP_OPERATOR_TRANSLATE, {0, 1, 1}}, /* the plane of Y and Z */
      {MANIP_MOVE_Y, true, MANIP_OPERATOR_TRANSLATE, {1, 0, 1}},
      {MANIP_MOVE_Z, false, MANIP_OPERATOR_TRANSLATE, {0, 0, 1}},
      {MANIP_MOVE_ALL, true, MANIP_OPERATOR_TRANSLATE, {0, 0, 0}},
      {MANIP_SCALE_Y, false, MANIP_OPERATOR_RESIZE, {0, 1, 0}},
      {MANIP_SCALE_Z, true, MANIP_OPERATOR_RESIZE, {1, 1, 0}},
      {MANIP_SCALE_ALL, false, MANIP_OPERATOR_RESIZE, {0, 0, 0}},
      {MANIP_ROT_X, true, MANIP_OPERATOR_ROTATE, {1, 0, 0}}, /* a ring keeps its axis */
      {MANIP_ROT_Z, false, MANIP_OPERATOR_ROTATE, {0, 0, 1}},
      {MANIP_ROT_VIEW, false, MANIP_OPERATOR_ROTATE, {0, 0, 0}},
      {MANIP_ROT_TRACKBALL, true, MANIP_OPERATOR_TRACKBALL, {0, 0, 0}},
      {0, false, MANIP_OPERATOR_NONE, {0, 0, 0}},
  };
  for (const Case &c : cases) {
    // Filled with 7 so that a path which forgets to write the axes fails, even where zeros are
    // expected.
    int axes[3] = {7, 7, 7};
    EXPECT_EQ(manip_click_operator(c.handle, c.shift, axes), c.op) << c.handle;
    for (int i = 0; i < 3; i++) {
      EXPECT_EQ(axes[i], c.axes[i]) << c.handle << " shift " << c.shift;
    }
  }
}

TEST_F(Manipulator, PickHitsPreferCentresThenAxesThenTheNearestRing)
{
  struct Hit {
    // Unsigned, because GL depths use the full 32 bits. Read as a signed int, 0x90000000 would be
    // negative and seem nearer than 0x10000000, and the wrong axis would win.
    unsigned int depth;
    int name;
  };
  struct Case {
    std::vector<Hit> hits;
    int count; /* what the GL reported */
    int picked;
  };
  const Case cases[] = {
      {{}, 0, 0},
      {{{50, MANIP_ROT_Z}}, 1, MANIP_ROT_Z},
      {{{10, MANIP_ROT_Z}, {90, MANIP_MOVE_X}}, 2, MANIP_MOVE_X}, /* arrow over a nearer ring */
      {{{10, MANIP_MOVE_X}, {5, MANIP_ROT_Z}, {90, MANIP_MOVE_ALL}}, 3, MANIP_MOVE_ALL},
      {{{10, MANIP_SCALE_ALL}, {90, MANIP_MOVE_ALL}}, 2, MANIP_SCALE_ALL}, /* the first centre */
      {{{70, MANIP_ROT_X}, {20, MANIP_ROT_Y}, {40, MANIP_ROT_VIEW}}, 3, MANIP_ROT_Y},
      {{{0x90000000u, MANIP_MOVE_Y}, {0x10000000u, MANIP_SCALE_Y}}, 2, MANIP_SCALE_Y},
      {{{10, MANIP_MOVE_ALL}, {10, MANIP_MOVE_X}}, -1, 0}, /* an overflowed buffer */
  };
  for (const Case &c : cases) {
    std::vector<unsigned int> buffer;
    for (const Hit &h : c.hits) {
      // The layout of a GL selection record with one name: the name count, the nearest depth, the
      // farthest depth and the name.
      buffer.insert(buffer.end(), {1u, h.depth, h.depth + 5, unsigned(h.name)});
    }
    // Padding gives the case without hits a real buffer as well; the longest case fills 3 * 4 = 12
    // of the 64 values.
    buffer.resize(64, 0u);
    // The count is passed separately from the data, so with -1 the two well-formed records in the
    // buffer must still be ignored.
    EXPECT_EQ(manip_pick_hits(buffer.data(), c.count), c.picked) << c.count;
  }
}

TEST_F(Manipulator, AxisAlphaFadesBetweenFiveAndTwentyDegrees)
{
  struct Case {
    float angle;
    int alpha;
  };
  // Between the limits the alpha is 255 * (angle - 5) / 15, cut to a whole number: 12.5 gives
  // 127.5 and so 127, and 19 gives 238. Outside them it stays at 0 or 255.
  const Case cases[] = {{0.0f, 0}, {4.9f, 0}, {5.0f, 0}, {12.5f, 127}, {19.0f, 238},
                        {20.0f, 255}, {45.0f, 255}, {90.0f, 255}};
  for (const Case &c : cases) {
    EXPECT_EQ(manip_axis_alpha(c.angle), c.alpha) << c.angle;
  }
}

TEST_F(Manipulator, CentreColourFollowsTheOrientation)
{
  UI_theme_default_init();
  UI_theme_set(1, 0);
  unsigned char theme[4], col[4];
  v3d.twmode = TRANS_ORIENT_GLOBAL;
  // The colour under the global orientation is the reference that the shifts for the other modes
  // are measured from.
  manip_color_get(&v3d, 'c', MANIP_COLOR_AXES, 255, theme);
  struct Case {
    short twmode;
    int delta;
  };
  for (const Case &c : {Case{TRANS_ORIENT_LOCAL, 55}, Case{TRANS_ORIENT_NORMAL, -55},
                        Case{TRANS_ORIENT_VIEW, 0}}) {
    v3d.twmode = c.twmode;
    manip_color_get(&v3d, 'c', MANIP_COLOR_AXES, 255, col);
    for (int i = 0; i < 3; i++) {
      // The shifted value must stop at the ends of the byte range: a channel of 230 plus 55 has to
      // give 255, not wrap round to 29.
      EXPECT_EQ(int(col[i]), std::clamp(int(theme[i]) + c.delta, 0, 255)) << c.twmode;
    }
  }
  manip_color_get(&v3d, 'x', MANIP_COLOR_GHOST, 255, col);
  // The ghost colour has its own alpha, which replaces the 255 passed in; the axis colour below
  // keeps the alpha it's given.
  EXPECT_EQ(int(col[3]), 70);
  manip_color_get(&v3d, 'z', MANIP_COLOR_AXES, 127, col);
  EXPECT_EQ(int(col[0]), 30);
  EXPECT_EQ(int(col[2]), 220);
  EXPECT_EQ(int(col[3]), 127);
  // The themes hang on the global user settings, which outlive the fixture, and its TearDown
  // doesn't free them itself.
  QVI_list_free_links(&QKE_userdef.themes);
}

} // namespace
