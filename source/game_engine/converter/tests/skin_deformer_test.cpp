/* Skinned game meshes: the game vertices follow the armature's game pose exactly as the
 * document's armature deformation moves them, per object, per replica and once per frame. */

#include "skinned_mesh_fixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

TEST_F(SkinnedMeshFixture, GameVerticesEqualTheArmatureDeformation)
{
  QV_DeformableGameObject *user = MakeUser(true);
  PoseAt(0.7f, 1.0);
  ASSERT_TRUE(user->GetDeformer()->Apply(nullptr));

  /* The same pose solved on the document and applied by the armature deformation. */
  QKE_pose_channel_lookup(ob.pose, "Bone")->quat[0] =
      QKE_pose_channel_lookup(armature->GamePose(), "Bone")->quat[0];
  for (int k = 1; k < 4; k++) {
    QKE_pose_channel_lookup(ob.pose, "Bone")->quat[k] =
        QKE_pose_channel_lookup(armature->GamePose(), "Bone")->quat[k];
  }
  QKE_pose_solve(scene, &ob);
  float expected[4][3];
  for (int i = 0; i < 4; i++) {
    QVI_v3_copy(expected[i], me->mvert[i].co);
  }
  QKE_armature_deform_points(&ob, &meshob, nullptr, expected, nullptr, 4, 1, nullptr, nullptr);

  const std::vector<MT_Point3> got = SlotPositions(game.mesh, user);
  ASSERT_EQ(got.size(), 4u);
  for (int i = 0; i < 4; i++) {
    for (int k = 0; k < 3; k++) {
      EXPECT_NEAR(got[i][k], expected[i][k], 1e-6) << "vertex " << i << " axis " << k;
    }
  }
  /* The pose moved the quad at all, and the document pose was handed back. */
  EXPECT_GT(std::fabs(got[1][0] - 2.0), 0.1);
  EXPECT_NE(ob.pose, armature->GamePose());
  /* Nothing changed since: no second pass. */
  EXPECT_FALSE(user->GetDeformer()->Apply(nullptr));
  Dispose(user);
}

TEST_F(SkinnedMeshFixture, OnlyTheSkinnedUserOfASharedMeshChanges)
{
  QV_DeformableGameObject *plain = MakeUser(false);
  QV_DeformableGameObject *skinned = MakeUser(true);
  PoseAt(1.0f, 1.0);
  skinned->GetDeformer()->Apply(nullptr);

  const std::vector<MT_Point3> still = SlotPositions(game.mesh, plain);
  const std::vector<MT_Point3> moved = SlotPositions(game.mesh, skinned);
  ASSERT_EQ(still.size(), 4u);
  for (int i = 0; i < 4; i++) {
    for (int k = 0; k < 3; k++) {
      EXPECT_DOUBLE_EQ(still[i][k], me->mvert[i].co[k]);
    }
  }
  EXPECT_GT((moved[1] - still[1]).length(), 0.1);
  Dispose(skinned);
  Dispose(plain);
}

TEST_F(SkinnedMeshFixture, ReplicaDeformsOnItsOwnAndKeepsTheArmature)
{
  QV_DeformableGameObject *original = MakeUser(true);
  const int refs = armature->ReferenceCount();
  auto *replica = static_cast<QV_DeformableGameObject *>(original->MakeReplica());
  ASSERT_NE(replica->GetDeformer(), nullptr);
  EXPECT_NE(replica->GetDeformer(), original->GetDeformer());
  replica->AddMeshUser();
  replica->SetDeformer(replica->GetDeformer());

  PoseAt(0.5f, 1.0);
  EXPECT_TRUE(replica->GetDeformer()->Apply(nullptr));
  const std::vector<MT_Point3> replica_positions = SlotPositions(game.mesh, replica);
  const std::vector<MT_Point3> original_positions = SlotPositions(game.mesh, original);
  EXPECT_GT((replica_positions[1] - original_positions[1]).length(), 0.1);
  /* The original still has its own pass to run. */
  EXPECT_TRUE(original->GetDeformer()->Apply(nullptr));

  Dispose(replica);
  EXPECT_EQ(armature->ReferenceCount(), refs);
  Dispose(original);
}

TEST_F(SkinnedMeshFixture, ReplicaOfAPlainMeshDeformerHasNoDeformer)
{
  QV_DeformableGameObject *user = MakeUser(false);
  user->SetDeformer(new QV_MeshDeformer(user, &meshob, &game.mesh));
  auto *replica = static_cast<QV_DeformableGameObject *>(user->MakeReplica());
  EXPECT_EQ(replica->GetDeformer(), nullptr);
  Dispose(replica);
  Dispose(user);
}

/* A game vertex made from a document vertex the deformer's arrays do not reach (a mesh whose
 * vertex count went down) is left where it is. */
TEST_F(SkinnedMeshFixture, SourceIndexBeyondTheArraysIsSkipped)
{
  game.Polygon({MT_Point3(5, 5, 5), MT_Point3(6, 5, 5), MT_Point3(6, 6, 5)}, 10);
  QV_DeformableGameObject *user = MakeUser(true);
  PoseAt(0.7f, 1.0);
  ASSERT_TRUE(user->GetDeformer()->Apply(nullptr));
  const std::vector<MT_Point3> got = SlotPositions(game.mesh, user);
  ASSERT_EQ(got.size(), 7u);
  EXPECT_DOUBLE_EQ(got[4][0], 5.0);
  EXPECT_DOUBLE_EQ(got[6][1], 6.0);
  Dispose(user);
}

/* A damaged document's mesh may count vertices it holds no array for: the skin has nothing to
 * deform and the game vertices stay where conversion put them. */
TEST_F(SkinnedMeshFixture, MeshCountingVerticesItLacksIsLeftAsItIs)
{
  MVert *held = me->mvert;
  me->mvert = nullptr;
  QV_DeformableGameObject *user = MakeUser(true);
  PoseAt(0.7f, 1.0);
  EXPECT_FALSE(user->GetDeformer()->Apply(nullptr));
  const std::vector<MT_Point3> got = SlotPositions(game.mesh, user);
  ASSERT_EQ(got.size(), 4u);
  EXPECT_DOUBLE_EQ(got[1][0], 2.0);
  Dispose(user);
  me->mvert = held;
}

/* Every vertex at one place: the face has no direction, and its normal is zero, not NaN. */
TEST_F(SkinnedMeshFixture, DegeneratePolygonGivesAZeroNormal)
{
  for (int i = 0; i < 4; i++) {
    QVI_v3_copy(me->mvert[i].co, me->mvert[0].co);
  }
  QV_DeformableGameObject *user = MakeUser(true);
  PoseAt(0.3f, 1.0);
  ASSERT_TRUE(user->GetDeformer()->Apply(nullptr));
  RAS_MeshSlot *slot = game.mesh.GetMaterialEntry(0)->m_slots.Find(user);
  RAS_MeshSlot::iterator it;
  slot->Begin(it);
  for (int i = it.startvertex; i < it.endvertex; i++) {
    for (int k = 0; k < 3; k++) {
      EXPECT_EQ(it.vertex[i].getNormal()[k], 0.0f) << "vertex " << i;
    }
  }
  Dispose(user);
}

} // namespace
