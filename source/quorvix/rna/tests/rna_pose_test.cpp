/* Poses through the data-access layer: the channel path, rotation-mode conversion, protected
 * proxy bones, bone-group indices, colour sets and the Taskspace parameter corrections. */
#include "rna_data_fixture.h"

#include "RNA_services.h"

#include "QKE_action.h"
#include "QKE_object.h"
#include "QVI_listbase.h"
#include "QVI_string.h"
#include "MEM_guardedalloc.h"

#include "action_types.h"
#include "armature_types.h"
#include "bone_types.h"
#include "object_types.h"
#include "pose_types.h"

#include <cmath>
#include <string>

// Sets pose, channel and group fields on a bare rig object and reads them back through property
// access, or goes the other way round. SetUp gives the object a pose with one channel, make()
// wraps a record with the object as its owner, and a test then compares the property with the raw
// field. Some tests hang stack records on the object or the pose, so those links have to be gone
// before the teardown reaches them.
class RNAPoseTest : public RNADataTest
{
protected:
  Object *ob = nullptr;
  bPoseChannel *pchan = nullptr;

  void SetUp() override
  {
    RNADataTest::SetUp();
    ob = QKE_object_create_bare(OB_EMPTY, "Rig");
    ob->pose = MEM_calloc_struct<bPose>("bPose");
    pchan = QKE_pose_channel_verify(ob->pose, "Arm");
  }
  void TearDown() override
  {
    QKE_pose_destroy(ob->pose);
    ob->pose = nullptr;
    ob->proxy = nullptr;
    // The proxy test points this at an armature on its own stack, which no longer exists by now.
    ob->data = nullptr;
    ob->type = OB_EMPTY;
    RNADataTest::TearDown();
  }

  PointerRNA make(StructRNA *type, void *data)
  {
    PointerRNA ptr;
    RNA_pointer_make(&ob->id, type, data, &ptr);
    return ptr;
  }
  bool editable(PointerRNA *ptr, const char *property)
  {
    return RNA_property_is_editable(ptr, RNA_struct_lookup_property(ptr, property)) != 0;
  }
};

TEST_F(RNAPoseTest, ChannelPathKeepsTheNameAsItIs)
{
  QVI_str_copy_bounded(pchan->name, "Arm \"L\"", sizeof(pchan->name));
  PointerRNA ptr = make(&RNA_PoseBone, pchan);
  char *path = RNA_path_from_id_to_struct_build(&ptr);
  EXPECT_STREQ(path, "pose.bones[\"Arm \"L\"\"]");
  MEM_free_block(path);
}

TEST_F(RNAPoseTest, RotationModeConvertsExceptBetweenEulerOrders)
{
  PointerRNA ptr = make(&RNA_PoseBone, pchan);
  pchan->rotmode = 1;
  const float eul[3] = {0.3f, 0.0f, 0.0f};
  // The angles go in directly, so any change to them afterwards comes from the mode setter.
  memcpy(pchan->eul, eul, sizeof(eul));
  RNA_enum_set_identifier(&ptr, "rotation_mode", "ZYX");
  EXPECT_EQ(pchan->rotmode, 6);
  // Modes 1 and 6 are both Euler orders, so the angles stay untouched and can be compared exactly.
  EXPECT_EQ(pchan->eul[0], 0.3f);

  pchan->rotmode = 1;
  RNA_enum_set_identifier(&ptr, "rotation_mode", "QUATERNION");
  EXPECT_EQ(pchan->rotmode, 0);
  // 0.3 radians about X becomes a quaternion with the half angle: w = cos(0.15), x = sin(0.15).
  EXPECT_NEAR(pchan->quat[0], std::cos(0.15f), 1e-5);
  EXPECT_NEAR(pchan->quat[1], std::sin(0.15f), 1e-5);
}

TEST_F(RNAPoseTest, ProtectedProxyBoneIsReadOnlyButSelectable)
{
  bArmature arm = {};
  Bone bone = {};
  arm.layer_protected = 0x2;
  ob->type = OB_ARMATURE;
  ob->data = &arm;
  pchan->bone = &bone;
  PointerRNA ptr = make(&RNA_PoseBone, pchan);
  // A bone is locked only when its layer meets the protected mask 0x2 and the object has a proxy;
  // dropping either condition makes it editable again.
  const struct {
    int layer;
    bool proxy, location_editable;
  } cases[] = {{0x2, true, false}, {0x1, true, true}, {0x2, false, true}};
  for (const auto &c : cases) {
    bone.layer = c.layer;
    ob->proxy = c.proxy ? ob : nullptr;
    EXPECT_EQ(editable(&ptr, "location"), c.location_editable) << c.layer << c.proxy;
    EXPECT_EQ(editable(&ptr, "rotation_mode"), c.location_editable) << c.layer << c.proxy;
    EXPECT_TRUE(editable(&ptr, "selected"));
  }
  // The bone is a local, so the channel must let go of it before TearDown destroys the pose.
  pchan->bone = nullptr;
}

TEST_F(RNAPoseTest, BoneGroupIndexAndColorSet)
{
  // On the heap, because the pose still lists it after this body has returned.
  bActionGroup *grp = MEM_calloc_struct<bActionGroup>("bActionGroup");
  QVI_list_push_back(&ob->pose->agroups, grp);
  PointerRNA ptr = make(&RNA_PoseBone, pchan);
  EXPECT_EQ(RNA_int_get(&ptr, "bone_group_index"), 0);
  RNA_int_set(&ptr, "bone_group_index", 0);
  // The field counts from 1, so index 0 is stored as 1; the zeroed field above also read as 0.
  EXPECT_EQ(pchan->agrp_index, 1);

  PointerRNA group = make(&RNA_BoneGroup, grp);
  grp->customCol = 3;
  RNA_enum_set(&group, "color_set", 21);
  // A value that is not accepted leaves the field alone.
  EXPECT_EQ(grp->customCol, 3);
  RNA_enum_set(&group, "color_set", -1);
  EXPECT_EQ(grp->customCol, -1);
  // The group was zeroed, so these colours were filled in by the setter.
  EXPECT_EQ(grp->cs.solid[0], 255);
  EXPECT_EQ(grp->cs.active[2], 224);
}

TEST_F(RNAPoseTest, TaskspaceUpdateCorrectsTheSteps)
{
  bTaskspace ts = {};
  ts.iksolver = 1;
  ts.maxstep = 0.0005f;
  ts.feedback = 200.0f;
  ob->pose->iksolver = 1;
  ob->pose->ikparam = &ts;
  PointerRNA pose = make(&RNA_Pose, ob->pose);
  PointerRNA param = RNA_pointer_get(&pose, "ik_param");
  ASSERT_STREQ(RNA_struct_identifier_get(param.type), "Taskspace");
  PropertyRNA *prop = RNA_struct_lookup_property(&param, "min_step");
  RNA_property_float_write(&param, prop, 0.0f);
  // The write alone stores the 0; the correction belongs to the update step.
  EXPECT_EQ(ts.minstep, 0.0f);
  RNA_property_update_with_main(QKE_globals.main, nullptr, &param, prop);
  EXPECT_EQ(ts.minstep, 0.001f);
  // One update corrects the whole record, not just the written property: maxstep rises from 0.0005
  // and feedback falls from 200.
  EXPECT_EQ(ts.maxstep, 0.001f);
  EXPECT_EQ(ts.feedback, 100.0f);
  // Detaches the stack record before the pose is destroyed.
  ob->pose->ikparam = nullptr;
}
