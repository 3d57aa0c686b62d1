/* Whole armature objects: join (names and links), separate, apply a matrix, move the origin. */

#include "armature_fixture.h"
#include "armature_intern.h"

#include "ED_mesh.h"
#include "QKE_constraint.h"

#include "constraint_settings_types.h"
#include "constraint_types.h"

namespace
{

// Runs the operations that rework whole armature objects and follows what becomes of bones, pose
// channels, scene bases and links from other objects. Joining and separating work on scene bases,
// so the fixture installs small versions of the object editor's duplicate and remove hooks around
// each test. The tests look bones up by name again after an operation instead of keeping earlier
// bone pointers. Expected positions follow from the few simple coordinates given.
class Relations : public ArmatureFixture
{
protected:
  // The hooks are one global structure, so the old contents are kept here and put back in
  // TearDown, or later tests would call these versions.
  ED_MeshObjectHooks saved_object_hooks{};
  void SetUp() override
  {
    ArmatureFixture::SetUp();
    saved_object_hooks = ED_mesh_object_hooks;
    /* What the object editor installs: a base with a copy of the object and its armature. */
    ED_mesh_object_hooks.base_duplicate = [](Scene *scene, Base *base, int) -> Base * {
      Object *copy = QKE_object_duplicate(base->object);
      // The copy needs an armature of its own. With shared data, deleting bones from one side of a
      // separation would delete them from the other.
      copy->data = QKE_armature_duplicate(static_cast<bArmature *>(base->object->data));
      Base *made = QKE_scene_add_base(scene, copy);
      made->lay = copy->lay = base->lay;
      return made;
    };
    ED_mesh_object_hooks.base_remove = [](Scene *scene, Base *base) {
      // The base is unlinked before it is freed, and an active pointer to it is cleared so that it
      // does not dangle. The object itself is left alone, which lets the join test still use its
      // pointer afterwards.
      QVI_list_unlink(&scene->base, base);
      if (scene->basact == base) {
        scene->basact = nullptr;
      }
      MEM_free_block(base);
    };
  }
  void TearDown() override
  {
    ED_mesh_object_hooks = saved_object_hooks;
    ArmatureFixture::TearDown();
  }
};

TEST_F(Relations, JoiningRenamesACollidingBoneAndRetargets)
{
  Object *active = armature({{"Bone", {0, 0, 0}, {0, 1, 0}, -1, false, 0}});
  // Adding objects changes the active base, so it is kept here and restored just before the join,
  // which merges into the active armature.
  Base *active_base = scene->basact;
  Object *other = armature({{"Bone", {0, 0, 0}, {0, 0, 1}, -1, false, 0}}, false);
  other->loc[0] = 2.0f;
  // The new location has to reach the object's matrix, since the join uses it to carry the bones
  // across.
  QKE_object_evaluate_transform(scene, other);
  Object *mesh = QKE_object_add_of_type(scene, OB_MESH);
  mesh->parent = other;
  mesh->partype = PARBONE;
  std::strcpy(mesh->parsubstr, "Bone");
  // Parented to the whole object and not to a bone, so its parent must change without a bone name.
  // Its constraint also covers a target held by an object instead of a pose channel.
  Object *whole = QKE_object_add_of_type(scene, OB_EMPTY);
  whole->parent = other;
  bConstraint *con = QKE_constraint_add_to_object(whole, "IK", CONSTRAINT_TYPE_KINEMATIC);
  auto *data = static_cast<bKinematicConstraint *>(con->data);
  data->tar = other;
  std::strcpy(data->subtarget, "Bone");
  scene->basact = active_base;
  for (Base *b = static_cast<Base *>(scene->base.first); b; b = b->next) {
    // The two armatures end up selected and everything else deselected, so the mesh and the empty
    // are not part of the join.
    b->flag = (b->object == active || b->object == other) ? (b->flag | BA_SELECT) : (b->flag & ~BA_SELECT);
  }

  EXPECT_EQ(ED_armature_join(C), OPERATOR_FINISHED);
  Bone *joined = QKE_armature_bone_lookup(arm_of(active), "Bone.001");
  ASSERT_NE(joined, nullptr);
  // The bone ran from (0, 0, 0) to (0, 0, 1) in an object moved by 2 along x, so in the active
  // armature its head is at x 2 and its tail at z 1.
  EXPECT_NEAR(joined->arm_head[0], 2.0f, 1e-5f);
  EXPECT_NEAR(joined->arm_tail[2], 1.0f, 1e-5f);
  EXPECT_NE(QKE_pose_channel_lookup(active->pose, "Bone.001"), nullptr);
  EXPECT_EQ(QKE_scene_find_base(other, scene), nullptr);
  EXPECT_EQ(mesh->parent, active);
  EXPECT_STREQ(mesh->parsubstr, "Bone.001");
  EXPECT_EQ(whole->parent, active);
  EXPECT_EQ(data->tar, active);
  EXPECT_STREQ(data->subtarget, "Bone.001");
  EXPECT_EQ(arm_of(active)->edbo, nullptr);
}

TEST_F(Relations, SeparatingEveryBoneLeavesAnEmptyArmatureAndAFullCopy)
{
  Object *ob = armature({{"A", {0, 0, 0}, {0, 1, 0}, -1, false, 0},
                         {"B", {0, 1, 0}, {0, 2, 0}, 0, true, 0}});
  edit(ob);
  ED_armature_editbones_select_all(ob, 1);
  EXPECT_EQ(exec(op("ARMATURE_OT_separate")), OPERATOR_FINISHED);
  // The original stays in edit mode with a list that is empty but not null.
  ASSERT_NE(arm_of(ob)->edbo, nullptr);
  EXPECT_EQ(QVI_list_count(arm_of(ob)->edbo), 0);
  Object *copy = nullptr;
  for (Base *b = static_cast<Base *>(scene->base.first); b; b = b->next) {
    // The operator does not hand back the new object, so it is found as the other armature in the
    // scene.
    if (b->object != ob && b->object->type == OB_ARMATURE) {
      copy = b->object;
    }
  }
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(QKE_armature_bone_lookup(arm_of(copy), "A"), nullptr);
  Bone *b = QKE_armature_bone_lookup(arm_of(copy), "B");
  ASSERT_NE(b, nullptr);
  EXPECT_STREQ(b->parent->name, "A");
  EXPECT_EQ(QVI_list_count(&copy->pose->chanbase), 2);
}

TEST_F(Relations, ApplyMatrixAndOrigin)
{
  Object *ob = armature({{"A", {1, 0, 0}, {1, 2, 0}, -1, false, 0}});
  float scale2[4][4] = {{2, 0, 0, 0}, {0, 2, 0, 0}, {0, 0, 2, 0}, {0, 0, 0, 1}};
  Bone *bone = QKE_armature_bone_lookup(arm_of(ob), "A");
  // Both values are copied out before the matrix is applied, as the comparison below needs the old
  // sizes.
  const float rad = bone->rad_head, dist = bone->dist;
  ED_armature_apply_object_matrix(ob, scale2);
  bone = QKE_armature_bone_lookup(arm_of(ob), "A");
  EXPECT_NEAR(bone->arm_head[0], 2.0f, 1e-5f);
  EXPECT_NEAR(bone->arm_tail[1], 4.0f, 1e-5f);
  // Head radius and envelope distance are lengths, so a uniform scale of 2 doubles them along with
  // the positions.
  EXPECT_NEAR(bone->rad_head, 2 * rad, 1e-6f);
  EXPECT_NEAR(bone->dist, 2 * dist, 1e-6f);

  /* Mode 2 with the cursor at the origin changes nothing; mode 1 centres the bones. */
  QKE_object_evaluate_transform(scene, ob);
  ED_armature_origin_set(scene, nullptr, ob, 2);
  bone = QKE_armature_bone_lookup(arm_of(ob), "A");
  EXPECT_NEAR(bone->arm_head[0], 2.0f, 1e-5f);
  EXPECT_FLOAT_EQ(ob->loc[0], 0.0f);
  // After scaling the bone runs from (2, 0, 0) to (2, 4, 0), with its centre at (2, 2, 0). Moving
  // the origin there puts the head at (0, -2, 0) and the object at (2, 2, 0), so the bone keeps
  // its place in the world.
  ED_armature_origin_set(scene, nullptr, ob, 1);
  bone = QKE_armature_bone_lookup(arm_of(ob), "A");
  EXPECT_NEAR(bone->arm_head[0], 0.0f, 1e-5f);
  EXPECT_NEAR(bone->arm_head[1], -2.0f, 1e-5f);
  EXPECT_NEAR(ob->loc[0], 2.0f, 1e-5f);
  EXPECT_NEAR(ob->loc[1], 2.0f, 1e-5f);
}

} // namespace
