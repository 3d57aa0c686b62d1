/* Relative shape keys in the game: the mix runs once per change of the owner's frame and the
 * normals follow the mixed faces. */

#include "shaped_mesh_fixture.h"

#include <gtest/gtest.h>

namespace
{

TEST_F(ShapeFixture, KeysMixOncePerFrameAndTheNormalsFollow)
{
  QV_DeformableGameObject *user = MakeShaped();
  up->curval = 1.0f;
  user->SetLastFrame(1.0);
  ASSERT_TRUE(user->GetDeformer()->Apply(nullptr));
  std::vector<MT_Point3> got = SlotPositions(game.mesh, user);
  EXPECT_DOUBLE_EQ(got[1][2], 1.0);
  EXPECT_DOUBLE_EQ(got[0][2], 0.0);
  /* The tilted face's normal leans away from +x. */
  RAS_MeshSlot *slot = game.mesh.GetMaterialEntry(0)->m_slots.Find(user);
  RAS_MeshSlot::iterator it;
  slot->Begin(it);
  EXPECT_LT(it.vertex[0].getNormal()[0], -0.1f);

  /* The same frame again: no second mix, even when a value changed meanwhile. */
  up->curval = 0.5f;
  EXPECT_FALSE(user->GetDeformer()->Apply(nullptr));
  EXPECT_DOUBLE_EQ(SlotPositions(game.mesh, user)[1][2], 1.0);
  /* A new frame mixes the new value. */
  user->SetLastFrame(2.0);
  ASSERT_TRUE(user->GetDeformer()->Apply(nullptr));
  EXPECT_DOUBLE_EQ(SlotPositions(game.mesh, user)[1][2], 0.5);
  Dispose(user);
}

TEST_F(ShapeFixture, GetShapeListsTheCurrentKeyValues)
{
  QV_DeformableGameObject *user = MakeShaped();
  up->curval = 0.25f;
  std::vector<float> shape;
  ASSERT_TRUE(user->GetShape(shape));
  EXPECT_EQ(shape, (std::vector<float>{0.0f, 0.25f}));
  Dispose(user);
}

} // namespace
