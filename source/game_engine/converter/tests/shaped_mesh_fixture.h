/* The skinned-mesh fixture's mesh with two relative shape keys, "Basis" and "Up" (which lifts
 * the quad's right edge), and a deformable game object showing it through a shape deformer. */
#pragma once

#include "QV_ShapeDeformer.h"

#include "skinned_mesh_fixture.h"

#include "key_types.h"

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
      if (kb->weights != nullptr) {
        MEM_free_block(kb->weights);
      }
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
