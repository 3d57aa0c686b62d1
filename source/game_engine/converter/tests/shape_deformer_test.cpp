/* Relative shape keys in the game: the mix runs once per change of the owner's frame and the
 * normals follow the mixed faces. */

#include "QV_ShapeDeformer.h"

#include "skinned_mesh_fixture.h"

#include "key_types.h"

#include <gtest/gtest.h>

namespace
{

struct ShapeFixture : SkinnedMeshFixture {
  Key *key = nullptr;
  KeyBlock *up = nullptr;

  void SetUp() override
  {
    SkinnedMeshFixture::SetUp();
    key = MEM_calloc_struct<Key>("test key");
    key->type = KEY_RELATIVE;
    key->elemsize = 12;
    QVI_str_copy_bounded(me->id.name, "MEMesh", sizeof(me->id.name));
    key->from = &me->id;
    KeyBlock *basis = AddBlock("Basis", 0.0f);
    up = AddBlock("Up", 0.0f);
    key->refkey = basis;
    /* "Up" lifts the quad's right edge, tilting the face about y. */
    float(*co)[3] = static_cast<float(*)[3]>(up->data);
    co[1][2] = co[2][2] = 1.0f;
    me->key = key;
  }
  void TearDown() override
  {
    for (KeyBlock *kb = static_cast<KeyBlock *>(key->block.first); kb; kb = kb->next) {
      MEM_free_block(kb->data);
      MEM_free_block(kb->weights);
    }
    QVI_list_free_links(&key->block);
    MEM_free_block(key);
    me->key = nullptr;
    SkinnedMeshFixture::TearDown();
  }
  KeyBlock *AddBlock(const char *name, float value)
  {
    KeyBlock *kb = MEM_calloc_struct<KeyBlock>("test key block");
    QVI_str_copy_bounded(kb->name, name, sizeof(kb->name));
    kb->curval = value;
    kb->totelem = me->totvert;
    float(*co)[3] = MEM_calloc_array<float[3]>(size_t(me->totvert), "test key data");
    for (int i = 0; i < me->totvert; i++) {
      QVI_v3_copy(co[i], me->mvert[i].co);
    }
    kb->data = co;
    QVI_list_push_back(&key->block, kb);
    return kb;
  }
  QV_DeformableGameObject *MakeShaped()
  {
    QV_DeformableGameObject *user =
        new QV_DeformableGameObject(&meshob, nullptr, SG_CallbackSet{});
    user->AddMesh(&game.mesh);
    user->AddMeshUser();
    user->SetDeformer(new QV_ShapeDeformer(user, &meshob, &game.mesh));
    return user;
  }
};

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
