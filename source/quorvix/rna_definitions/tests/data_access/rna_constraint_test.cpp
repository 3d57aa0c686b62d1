/* Constraints through the data-access layer: refinement by type, names made unique in their
 * channel list with the animation paths following, the space lists offered by owner, and the
 * settings whose range or reading depends on the record. */
#include "rna_data_fixture.h"
#include "QKE_animsys.h"
#include "rna_struct_lookup.h"


#include "QKE_action.h"
#include "QKE_constraint.h"
#include "QKE_object.h"
#include "QVI_listbase.h"
#include "QVI_string.h"
#include "MEM_guardedalloc.h"

#include "action_types.h"
#include "anim_types.h"
#include "constraint_settings_types.h"
#include "constraint_types.h"
#include "fcurve_types.h"
#include "object_types.h"
#include "pose_types.h"

#include <cmath>
#include <string>
#include <vector>

// Checks constraints on one object with a pose that has a single channel, "Arm". A test adds
// constraints to the channel or to the object's own list, reaches them through con_ptr, and
// compares what the property layer reads or writes with the type-specific record in con->data. The
// list that holds a constraint matters, because unique names, paths and offered spaces depend on
// it. Channel flags are recomputed by the property update, so tests of them call the update after
// the write.
class RNAConstraintTest : public RNADataTest
{
protected:
  // Owner of the constraints, with the pose that SetUp attaches to it.
  Object *ob = nullptr;
  // The "Arm" channel. It belongs to ob->pose and is gone once TearDown has destroyed the pose.
  bPoseChannel *pchan = nullptr;

  void SetUp() override
  {
    // The base fixture is set up first and torn down last, so the object and its pose live
    // entirely inside it.
    RNADataTest::SetUp();
    ob = QKE_object_create_bare(OB_EMPTY, "Owner");
    ob->pose = MEM_calloc_struct<bPose>("bPose");
    pchan = QKE_pose_channel_verify(ob->pose, "Arm");
  }
  void TearDown() override
  {
    QKE_pose_destroy(ob->pose);
    // The pointer is cleared so that the base teardown does not find a destroyed pose on the
    // object.
    ob->pose = nullptr;
    RNADataTest::TearDown();
  }

  // The pointer is asked for as plain "Constraint", but making it refines the type from con->type.
  // For an action constraint ptr.type is "ActionConstraint", so settings of that kind can be
  // looked up on it.
  PointerRNA con_ptr(bConstraint *con)
  {
    PointerRNA ptr;
    RNA_pointer_make(&ob->id, rna_struct("Constraint"), con, &ptr);
    return ptr;
  }

  // Gives the offered items as "IDENTIFIER:Name". Both halves are needed, because the object and
  // bone lists share the identifier LOCAL under different names.
  std::vector<std::string> space_items(bConstraint *con, const char *property)
  {
    PointerRNA ptr = con_ptr(con);
    const EnumPropertyItem *items = nullptr;
    int count = 0, free = 0;
    RNA_property_enum_item_list(nullptr, &ptr, RNA_struct_lookup_property(&ptr, property),
                                &items, &count, &free);
    std::vector<std::string> out;
    // The walk ends at the count or at an item without identifier, whichever comes first.
    for (int i = 0; i < count && items[i].identifier; i++) {
      out.push_back(std::string(items[i].identifier) + ":" + items[i].name);
    }
    // The layer sets this flag when the list was allocated for this call; otherwise the list is
    // not the caller's to free.
    if (free) {
      MEM_free_block(const_cast<EnumPropertyItem *>(items));
    }
    return out;
  }

  std::string path_of(bConstraint *con)
  {
    PointerRNA ptr = con_ptr(con);
    char *path = RNA_path_from_id_to_struct_build(&ptr);
    // The text is copied before the path is freed, so callers own what they compare.
    std::string out = path ? path : "";
    MEM_free_block(path);
    return out;
  }
};

// Type 0 and type 25 lie outside the known kinds at either end and must give "UnknownType" instead
// of reading past the table.
TEST_F(RNAConstraintTest, RefinesByTypeWithUnknownOutsideTheTable)
{
  const struct {
    short type;
    const char *expected;
  } cases[] = {
      {0, "UnknownType"},
      {CONSTRAINT_TYPE_CHILDOF, "ChildOfConstraint"},
      {CONSTRAINT_TYPE_KINEMATIC, "KinematicConstraint"},
      {CONSTRAINT_TYPE_ACTION, "ActionConstraint"},
      {CONSTRAINT_TYPE_MINMAX, "FloorConstraint"},
      {CONSTRAINT_TYPE_SAMEVOL, "MaintainVolumeConstraint"},
      {25, "UnknownType"},
  };
  for (const auto &c : cases) {
    bConstraint con = {};
    con.type = c.type;
    PointerRNA ptr;
    // There is no owner and no data here: con.type alone decides the refinement.
    RNA_pointer_make(nullptr, rna_struct("Constraint"), &con, &ptr);
    EXPECT_STREQ(RNA_struct_identifier_get(ptr.type), c.expected) << c.type;
  }
}

TEST_F(RNAConstraintTest, RenameIsUniqueInItsListAndCurvesFollow)
{
  // a and b share the channel's list, while own sits in the object's list. Names have to be unique
  // within one list, not across the two.
  bConstraint *a = QKE_constraint_add_to_pose_channel(ob, pchan, "Grip", CONSTRAINT_TYPE_LOCLIKE);
  bConstraint *b = QKE_constraint_add_to_pose_channel(ob, pchan, "Other", CONSTRAINT_TYPE_LOCLIKE);
  bConstraint *own = QKE_constraint_add_to_object(ob, "Other", CONSTRAINT_TYPE_LOCLIKE);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  ASSERT_NE(own, nullptr);
  PointerRNA ptr = con_ptr(b);
  RNA_string_set(&ptr, "name", "Grip");
  EXPECT_STREQ(b->name, "Grip.001");
  EXPECT_STREQ(a->name, "Grip");
  EXPECT_EQ(path_of(b), "pose.bones[\"Arm\"].constraints[\"Grip.001\"]");

  /* The object's own list is another list: the same name stays; its curve follows. */
  bAction *act = QKE_action_create("Act");
  AnimData *adt = QKE_animdata_ensure(&ob->id);
  adt->action = act;
  // The action is assigned directly, so its user has to be counted by hand.
  act->id.us++;
  FCurve *fcu = MEM_calloc_struct<FCurve>("FCurve");
  // The curve is in place before the rename, since the rename is what rewrites the paths of
  // existing curves.
  fcu->rna_path = QVI_str_dup("constraints[\"Other\"].influence");
  QVI_list_push_back(&act->curves, fcu);
  PointerRNA own_ptr = con_ptr(own);
  RNA_string_set(&own_ptr, "name", "Grip");
  EXPECT_STREQ(own->name, "Grip");
  EXPECT_STREQ(fcu->rna_path, "constraints[\"Grip\"].influence");
  FCurve *bone_curve = MEM_calloc_struct<FCurve>("FCurve");
  // By now a and own are both called "Grip". The prefix with the bone's name is what ties this
  // curve to a and not to the object's constraint.
  bone_curve->rna_path = QVI_str_dup("pose.bones[\"Arm\"].constraints[\"Grip\"].influence");
  QVI_list_push_back(&act->curves, bone_curve);
  PointerRNA a_ptr = con_ptr(a);
  RNA_string_set(&a_ptr, "name", "Hold");
  EXPECT_STREQ(bone_curve->rna_path, "pose.bones[\"Arm\"].constraints[\"Hold\"].influence");
}

TEST_F(RNAConstraintTest, PathOfObjectAndStrayConstraints)
{
  bConstraint *con = QKE_constraint_add_to_object(ob, "Track", CONSTRAINT_TYPE_LOCLIKE);
  ASSERT_NE(con, nullptr);
  EXPECT_EQ(path_of(con), "constraints[\"Track\"]");
  // This constraint is in no list at all. Its path takes the form used for the object's own
  // constraints, and a message goes to stderr.
  bConstraint stray = {};
  stray.type = CONSTRAINT_TYPE_LOCLIKE;
  QVI_str_copy_bounded(stray.name, "Lost", sizeof(stray.name));
  // Capturing has to start before the path is built. The expected message names the object with
  // its code, "OBOwner".
  testing::internal::CaptureStderr();
  EXPECT_EQ(path_of(&stray), "constraints[\"Lost\"]");
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "rna_Constraint_path: internal error, constraint 'Lost' not found in object 'OBOwner'\n");
}

TEST_F(RNAConstraintTest, SpacesOfferedByOwnerAndTargets)
{
  // owner_space depends on the list that holds the constraint, target_space on the type of the
  // target object.
  bConstraint *own = QKE_constraint_add_to_object(ob, nullptr, CONSTRAINT_TYPE_LOCLIKE);
  bConstraint *bone = QKE_constraint_add_to_pose_channel(ob, pchan, nullptr, CONSTRAINT_TYPE_LOCLIKE);
  ASSERT_NE(own, nullptr);
  ASSERT_NE(bone, nullptr);
  const std::vector<std::string> object_list = {"WORLD:World Space",
                                                "LOCAL:Local (Without Parent) Space"};
  const std::vector<std::string> bone_list = {"WORLD:World Space", "POSE:Pose Space",
                                              "LOCAL_WITH_PARENT:Local With Parent",
                                              "LOCAL:Local Space"};
  EXPECT_EQ(space_items(own, "owner_space"), object_list);
  EXPECT_EQ(space_items(bone, "owner_space"), bone_list);

  /* Without a target, and with a plain object target: the object list; an armature: bones. */
  EXPECT_EQ(space_items(own, "target_space"), object_list);
  Object *target = QKE_object_create_bare(OB_EMPTY, "Target");
  static_cast<bLocateLikeConstraint *>(own->data)->tar = target;
  EXPECT_EQ(space_items(own, "target_space"), object_list);
  // Changing the type field is enough to be offered the bone spaces; the target has no armature
  // data.
  target->type = OB_ARMATURE;
  EXPECT_EQ(space_items(own, "target_space"), bone_list);
  // The object goes into teardown with the type it was created with.
  target->type = OB_EMPTY;
}

// Rotation channels limit the range to -90 and 90, the location and scale channels tried here to
// -1000 and 1000.
TEST_F(RNAConstraintTest, ActionRangeFollowsTheChannel)
{
  bConstraint *con = QKE_constraint_add_to_pose_channel(ob, pchan, nullptr, CONSTRAINT_TYPE_ACTION);
  ASSERT_NE(con, nullptr);
  PointerRNA ptr = con_ptr(con);
  ASSERT_STREQ(RNA_struct_identifier_get(ptr.type), "ActionConstraint");
  PropertyRNA *minimum = RNA_struct_lookup_property(&ptr, "minimum");
  const struct {
    const char *channel;
    float lo, hi;
  } cases[] = {{"ROTATION_X", -90, 90}, {"ROTATION_Z", -90, 90}, {"LOCATION_X", -1000, 1000},
               {"SCALE_Y", -1000, 1000}};
  for (const auto &c : cases) {
    // The channel is set before the range is asked for, because the range is worked out from the
    // record at that moment.
    RNA_enum_set_identifier(&ptr, "transform_channel", c.channel);
    float lo = 0, hi = 0;
    RNA_property_float_hard_range(&ptr, minimum, &lo, &hi);
    EXPECT_EQ(lo, c.lo) << c.channel;
    EXPECT_EQ(hi, c.hi) << c.channel;
  }
  // The loop leaves SCALE_Y selected, so 5000 is clamped to 1000. With a rotation channel the
  // limit would be 90.
  RNA_float_set(&ptr, "maximum", 5000.0f);
  EXPECT_EQ(static_cast<bActionConstraint *>(con->data)->max, 1000.0f);
  RNA_int_set(&ptr, "frame_start", -400000);
  EXPECT_EQ(static_cast<bActionConstraint *>(con->data)->start, -300000);
}

TEST_F(RNAConstraintTest, RecordReadingsThatDifferFromTheField)
{
  bConstraint *path = QKE_constraint_add_to_object(ob, nullptr, CONSTRAINT_TYPE_FOLLOWPATH);
  bConstraint *ik = QKE_constraint_add_to_pose_channel(ob, pchan, nullptr, CONSTRAINT_TYPE_KINEMATIC);
  ASSERT_NE(path, nullptr);
  ASSERT_NE(ik, nullptr);
  PointerRNA path_ptr = con_ptr(path);
  auto *fp = static_cast<bFollowPathConstraint *>(path->data);
  // The offset is stored as a float and read as an int, cut toward zero. -2.7 therefore reads as
  // -2, where rounding down would give -3.
  const struct {
    float stored;
    int read;
  } offsets[] = {{2.7f, 2}, {-2.7f, -2}, {0.4f, 0}};
  for (const auto &c : offsets) {
    fp->offset = c.stored;
    EXPECT_EQ(RNA_int_get(&path_ptr, "offset"), c.read) << c.stored;
  }
  RNA_int_set(&path_ptr, "offset", 5);
  EXPECT_EQ(fp->offset, 5.0f);

  PointerRNA ik_ptr = con_ptr(ik);
  auto *kc = static_cast<bKinematicConstraint *>(ik->data);
  // The stored bit is the negation of the property: with 0x4 clear use_target reads true, and
  // writing false sets the bit.
  kc->flag &= ~0x4;
  EXPECT_TRUE(RNA_boolean_get(&ik_ptr, "use_target"));
  RNA_boolean_set(&ik_ptr, "use_target", 0);
  EXPECT_TRUE(kc->flag & 0x4);
  // 300 is clamped to 255. Cut to eight bits without a clamp it would become 44.
  RNA_int_set(&ik_ptr, "chain_length", 300);
  EXPECT_EQ(kc->rootbone, 255);
}

/* Each type's settings land in its own record, clamped to their ranges; negated switches store
 * the cleared bit. */
TEST_F(RNAConstraintTest, TypeSettingsReachTheirRecords)
{
  // One setting: value is written through the property layer, and stored is what field must then
  // find in the raw record. The two differ where a range clamps, a switch is negated, or a switch
  // is stored as a bit other than 1.
  struct Case {
    short type;
    const char *property;
    char kind; /* 'b' boolean, 'i' int or enum by value, 'f' float */
    double value;
    double stored;
    // Reads the raw field of the record as a double. The lambdas capture nothing, so they convert
    // to plain function pointers.
    double (*field)(void *data);
  };
  // Some worked rows: distance 250 is held at 100, volume 0 is raised to 0.001, and axis_z 10 is
  // held at 2 pi, about 6.283. y_stretch written as 0 stores bit 0x4. use_z is read with mask 0x7,
  // which also proves that the bits for the other two axes stay clear.
  const Case cases[] = {
      {CONSTRAINT_TYPE_CLAMPTO, "main_axis", 'i', 3, 3,
       [](void *d) { return double(static_cast<bClampToConstraint *>(d)->flag); }},
      {CONSTRAINT_TYPE_CLAMPTO, "cyclic", 'b', 1, 1,
       [](void *d) { return double(static_cast<bClampToConstraint *>(d)->flag2 & 0x1); }},
      {CONSTRAINT_TYPE_DAMPTRACK, "track", 'i', 4, 4,
       [](void *d) { return double(static_cast<bDampTrackConstraint *>(d)->trackflag); }},
      {CONSTRAINT_TYPE_DISTLIMIT, "distance", 'f', 250, 100,
       [](void *d) { return double(static_cast<bDistLimitConstraint *>(d)->dist); }},
      {CONSTRAINT_TYPE_DISTLIMIT, "limit_mode", 'i', 2, 2,
       [](void *d) { return double(static_cast<bDistLimitConstraint *>(d)->mode); }},
      {CONSTRAINT_TYPE_LOCKTRACK, "locked", 'i', 2, 2,
       [](void *d) { return double(static_cast<bLockTrackConstraint *>(d)->lockflag); }},
      {CONSTRAINT_TYPE_SAMEVOL, "volume", 'f', 0, 0.001,
       [](void *d) { return double(static_cast<bSameVolumeConstraint *>(d)->volume); }},
      {CONSTRAINT_TYPE_SAMEVOL, "axis", 'i', 2, 2,
       [](void *d) { return double(static_cast<bSameVolumeConstraint *>(d)->flag); }},
      {CONSTRAINT_TYPE_RIGIDBODYJOINT, "pivot_type", 'i', 12, 12,
       [](void *d) { return double(static_cast<bRigidBodyJointConstraint *>(d)->type); }},
      {CONSTRAINT_TYPE_RIGIDBODYJOINT, "pivot_y", 'f', -2000, -1000,
       [](void *d) { return double(static_cast<bRigidBodyJointConstraint *>(d)->pivY); }},
      {CONSTRAINT_TYPE_RIGIDBODYJOINT, "axis_z", 'f', 10, 2 * M_PI,
       [](void *d) { return double(static_cast<bRigidBodyJointConstraint *>(d)->axZ); }},
      {CONSTRAINT_TYPE_RIGIDBODYJOINT, "disable_linked_collision", 'b', 1, 0x80,
       [](void *d) { return double(static_cast<bRigidBodyJointConstraint *>(d)->flag & 0x80); }},
      {CONSTRAINT_TYPE_SHRINKWRAP, "shrinkwrap_type", 'i', 2, 2,
       [](void *d) { return double(static_cast<bShrinkwrapConstraint *>(d)->shrinkType); }},
      {CONSTRAINT_TYPE_SHRINKWRAP, "use_z", 'b', 1, 0x4,
       [](void *d) { return double(static_cast<bShrinkwrapConstraint *>(d)->projAxis & 0x7); }},
      {CONSTRAINT_TYPE_SPLINEIK, "chain_length", 'i', 0, 1,
       [](void *d) { return double(static_cast<bSplineIKConstraint *>(d)->chainlen); }},
      {CONSTRAINT_TYPE_SPLINEIK, "y_stretch", 'b', 0, 0x4,
       [](void *d) { return double(static_cast<bSplineIKConstraint *>(d)->flag & 0x4); }},
      {CONSTRAINT_TYPE_SPLINEIK, "xz_scaling_mode", 'i', 2, 2,
       [](void *d) { return double(static_cast<bSplineIKConstraint *>(d)->xzScaleMode); }},
      {CONSTRAINT_TYPE_STRETCHTO, "bulge", 'f', 150, 100,
       [](void *d) { return double(static_cast<bStretchToConstraint *>(d)->bulge); }},
      {CONSTRAINT_TYPE_STRETCHTO, "keep_axis", 'i', 2, 2,
       [](void *d) { return double(static_cast<bStretchToConstraint *>(d)->plane); }},
      {CONSTRAINT_TYPE_TRACKTO, "up", 'i', 1, 1,
       [](void *d) { return double(static_cast<bTrackToConstraint *>(d)->reserved2); }},
      {CONSTRAINT_TYPE_TRACKTO, "target_z", 'b', 1, 1,
       [](void *d) { return double(static_cast<bTrackToConstraint *>(d)->flags & 0x1); }},
      {CONSTRAINT_TYPE_TRANSFORM, "map_to_y_from", 'i', 2, 2,
       [](void *d) { return double(static_cast<bTransformConstraint *>(d)->map[1]); }},
      {CONSTRAINT_TYPE_TRANSFORM, "to_max_z", 'f', 5000, 5000,
       [](void *d) { return double(static_cast<bTransformConstraint *>(d)->to_max[2]); }},
      {CONSTRAINT_TYPE_TRANSFORM, "extrapolate_motion", 'b', 1, 1,
       [](void *d) { return double(static_cast<bTransformConstraint *>(d)->expo & 0x1); }},
  };
  for (const Case &c : cases) {
    // Each case gets a new constraint, so a value left by an earlier row cannot make a later one
    // pass.
    bConstraint *con = QKE_constraint_add_to_pose_channel(ob, pchan, nullptr, c.type);
    ASSERT_NE(con, nullptr) << c.property;
    ASSERT_NE(con->data, nullptr) << c.property;
    PointerRNA ptr = con_ptr(con);
    PropertyRNA *prop = RNA_struct_lookup_property(&ptr, c.property);
    ASSERT_NE(prop, nullptr) << RNA_struct_identifier_get(ptr.type) << "." << c.property;
    switch (c.kind) {
    case 'b':
      RNA_property_boolean_write(&ptr, prop, int(c.value));
      EXPECT_EQ(RNA_property_boolean_read(&ptr, prop), int(c.value)) << c.property;
      break;
    // Floats are not read back here, because a clamped value would differ from the one written.
    // The record check below covers them.
    case 'f':
      RNA_property_float_write(&ptr, prop, float(c.value));
      break;
    default:
      // Kind 'i' covers enums and ints. The property's own type picks the setter, and enums are
      // also read back, since their values are not clamped.
      if (RNA_property_value_type(prop) == PROP_ENUM) {
        RNA_property_enum_write(&ptr, prop, int(c.value));
        EXPECT_EQ(RNA_property_enum_read(&ptr, prop), int(c.value)) << c.property;
      }
      else {
        RNA_property_int_write(&ptr, prop, int(c.value));
      }
      break;
    }
    // The tolerance is needed because values such as 0.001 and 2 pi pass through a float, while
    // the expected ones are doubles.
    EXPECT_NEAR(c.field(con->data), c.stored, 1e-5) << RNA_struct_identifier_get(ptr.type) << "."
                                                    << c.property;
  }
}

TEST_F(RNAConstraintTest, TargetsOfTheRecordsThatDoNotLeadWithThem)
{
  Object *curve = QKE_object_create_bare(OB_CURVE, "Path");
  bConstraint *shrink = QKE_constraint_add_to_object(ob, nullptr, CONSTRAINT_TYPE_SHRINKWRAP);
  bConstraint *joint = QKE_constraint_add_to_object(ob, nullptr, CONSTRAINT_TYPE_RIGIDBODYJOINT);
  ASSERT_NE(shrink, nullptr);
  ASSERT_NE(joint, nullptr);
  PointerRNA target = id_pointer(&curve->id);
  PointerRNA shrink_ptr = con_ptr(shrink);
  RNA_property_pointer_write(&shrink_ptr, RNA_struct_lookup_property(&shrink_ptr, "target"), target);
  EXPECT_EQ(static_cast<bShrinkwrapConstraint *>(shrink->data)->target, curve);
  PointerRNA joint_ptr = con_ptr(joint);
  RNA_property_pointer_write(&joint_ptr, RNA_struct_lookup_property(&joint_ptr, "child"), target);
  EXPECT_EQ(static_cast<bRigidBodyJointConstraint *>(joint->data)->child, curve);
  // The write must land in child and leave the joint's other object pointer, tar, as it was.
  EXPECT_EQ(static_cast<bRigidBodyJointConstraint *>(joint->data)->tar, nullptr);
}

/* The joint bindings are as many as the record holds; a script constraint lists its targets. */
TEST_F(RNAConstraintTest, SplineBindingsAndScriptTargets)
{
  bConstraint *spline = QKE_constraint_add_to_pose_channel(ob, pchan, nullptr, CONSTRAINT_TYPE_SPLINEIK);
  ASSERT_NE(spline, nullptr);
  auto *ik = static_cast<bSplineIKConstraint *>(spline->data);
  PointerRNA ptr = con_ptr(spline);
  PropertyRNA *bindings = RNA_struct_lookup_property(&ptr, "joint_bindings");
  // With no points in the record the array has length 0.
  EXPECT_EQ(RNA_property_array_count(&ptr, bindings), 0);
  // The array's length is read from numpoints, and the write below copies that many floats. The
  // allocation therefore has to hold as many as numpoints says.
  ik->numpoints = 3;
  ik->points = MEM_calloc_array<float>(3, "spline ik points");
  const float values[3] = {0.0f, 0.25f, 1.0f};
  EXPECT_EQ(RNA_property_array_count(&ptr, bindings), 3);
  RNA_property_float_write_array(&ptr, bindings, values);
  EXPECT_EQ(ik->points[1], 0.25f);

  bConstraint *script = QKE_constraint_add_to_object(ob, nullptr, CONSTRAINT_TYPE_PYTHON);
  ASSERT_NE(script, nullptr);
  PointerRNA script_ptr = con_ptr(script);
  ASSERT_STREQ(RNA_struct_identifier_get(script_ptr.type), "PythonConstraint");
  auto *py = static_cast<bPythonConstraint *>(script->data);
  ASSERT_NE(py, nullptr);
  // The target is allocated on the heap and linked into the record's own list, which is where the
  // collection reads from.
  auto *ct = MEM_calloc_struct<bConstraintTarget>("tempConstraintTarget");
  QVI_str_copy_bounded(ct->subtarget, "Hand", sizeof(ct->subtarget));
  QVI_list_push_back(&py->targets, ct);
  PropertyRNA *targets = RNA_struct_lookup_property(&script_ptr, "targets");
  ASSERT_EQ(RNA_property_collection_count(&script_ptr, targets), 1);
  PointerRNA first;
  ASSERT_TRUE(RNA_property_collection_find_by_index(&script_ptr, targets, 0, &first));
  char name[32];
  RNA_string_get(&first, "subtarget", name);
  EXPECT_STREQ(name, "Hand");
  // The error state is a bit in the record. Scripts can read it, but the property is not editable.
  py->flag |= 0x2;
  EXPECT_TRUE(RNA_boolean_get(&script_ptr, "script_error"));
  EXPECT_FALSE(RNA_property_is_editable(&script_ptr,
                                        RNA_struct_lookup_property(&script_ptr, "script_error")));
}

/* A settings update recomputes the channel flags: an IK constraint marks its channel, and
 * without a target as one lacking it. */
TEST_F(RNAConstraintTest, UpdateRecomputesChannelFlags)
{
  bConstraint *ik = QKE_constraint_add_to_pose_channel(ob, pchan, nullptr, CONSTRAINT_TYPE_KINEMATIC);
  ASSERT_NE(ik, nullptr);
  // The flags are cleared first, so the bits found later must come from the update.
  pchan->constflag = 0;
  PointerRNA ptr = con_ptr(ik);
  PropertyRNA *iterations = RNA_struct_lookup_property(&ptr, "iterations");
  RNA_property_int_write(&ptr, iterations, 20);
  // The write is followed by an explicit update, since the recomputation hangs on the update and
  // not on the stored value.
  RNA_property_update_with_main(QKE_globals.main, nullptr, &ptr, iterations);
  // Bit 0x1 marks the channel as having IK and 0x8 marks the missing target; without a target both
  // are expected.
  EXPECT_EQ(pchan->constflag & (0x1 | 0x8), 0x1 | 0x8);

  Object *target = QKE_object_create_bare(OB_EMPTY, "Goal");
  PropertyRNA *tar = RNA_struct_lookup_property(&ptr, "target");
  RNA_property_pointer_write(&ptr, tar, id_pointer(&target->id));
  RNA_property_update_with_main(QKE_globals.main, nullptr, &ptr, tar);
  // With a target set, 0x8 must go away and 0x1 stay. This shows that the flags are rebuilt and
  // not just added to.
  EXPECT_EQ(pchan->constflag & (0x1 | 0x8), 0x1);
  EXPECT_TRUE(ob->pose->flag & 0x1);
}
