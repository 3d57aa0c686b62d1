/* An armature of one bone and a mesh object weighted to it, shown as a game mesh of one
 * material: the armature's game object and a deformable game object for the mesh. */
#pragma once

#include "QV_ArmatureObject.h"
#include "QV_DeformableGameObject.h"
#include "QV_SkinDeformer.h"

#include "armature_fixture.h"
#include "../../rasterizer/tests/mesh_fixture.h"

#include "RAS_MeshSlot.h"
#include "RAS_MeshVertex.h"

#include "QKE_armature_deform.h"
#include "QVI_math_rotation.h"

#include "deform_types.h"
#include "mesh_types.h"
#include "meshdata_types.h"

#include <vector>

struct SkinnedMeshFixture : ArmatureObjectFixture {
  Object meshob{};
  Mesh *me = nullptr;
  MeshFixture game;
  QV_ArmatureObject *armature = nullptr;

  void SetUp() override
  {
    ArmatureObjectFixture::SetUp();
    const float o[3] = {0, 0, 0}, y1[3] = {0, 1, 0};
    add_bone(nullptr, "Bone", o, y1);
    QKE_armature_rest_matrices(arm);
    QKE_pose_rebuild_channels(&ob, arm);
    QKE_pose_solve(scene, &ob);

    me = MEM_calloc_struct<Mesh>("test mesh");
    meshob.type = OB_MESH;
    meshob.data = me;
    QVI_m4_identity(meshob.obmat);
    bDeformGroup *dg = MEM_calloc_struct<bDeformGroup>("test group");
    QVI_str_copy_bounded(dg->name, "Bone", sizeof(dg->name));
    QVI_list_push_back(&meshob.defbase, dg);
    /* A quad in the xy plane beside the bone, every vertex fully weighted. */
    const float co[4][3] = {{1, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}};
    me->totvert = 4;
    me->mvert = MEM_calloc_array<MVert>(4, "test verts");
    me->dvert = MEM_calloc_array<MDeformVert>(4, "test dverts");
    for (int i = 0; i < 4; i++) {
      QVI_v3_copy(me->mvert[i].co, co[i]);
      me->dvert[i].totweight = 1;
      me->dvert[i].dw = MEM_calloc_array<MDeformWeight>(1, "test weight");
      me->dvert[i].dw[0].def_nr = 0;
      me->dvert[i].dw[0].weight = 1.0f;
    }
    game.Polygon({MT_Point3(1, 0, 0), MT_Point3(2, 0, 0), MT_Point3(2, 1, 0), MT_Point3(1, 1, 0)});
    armature = new QV_ArmatureObject(nullptr, SG_CallbackSet{}, &ob, scene);
  }
  void TearDown() override
  {
    if (armature != nullptr) {
      Dispose(armature);
    }
    for (int i = 0; i < me->totvert; i++) {
      MEM_free_block(me->dvert[i].dw);
    }
    MEM_free_block(me->dvert);
    MEM_free_block(me->mvert);
    MEM_free_block(me);
    QVI_list_free_links(&meshob.defbase);
    ArmatureObjectFixture::TearDown();
  }

  /* Without a scene nothing else owns the object's node. */
  static void Dispose(DV_GameObject *object)
  {
    SG_Node *node = object->GetNode();
    object->ReleaseReference();
    delete node;
  }

  /* A game object showing the game mesh, skinned by the armature when skinned is set. */
  QV_DeformableGameObject *MakeUser(bool skinned)
  {
    QV_DeformableGameObject *user =
        new QV_DeformableGameObject(&meshob, nullptr, SG_CallbackSet{});
    user->AddMesh(&game.mesh);
    user->AddMeshUser();
    if (skinned) {
      user->SetDeformer(new QV_SkinDeformer(user, &meshob, &game.mesh, armature));
    }
    return user;
  }

  /* Turns the armature's game pose about z and marks a new action frame at time. */
  void PoseAt(float angle, double time)
  {
    bPoseChannel *pchan = QKE_pose_channel_lookup(armature->GamePose(), "Bone");
    const float z[3] = {0, 0, 1};
    QVI_axis_angle_to_quat(pchan->quat, z, angle);
    armature->ClaimActionFrame(nullptr, 0, time);
  }

  /* The user's slot positions, in slot order. */
  static std::vector<MT_Point3> SlotPositions(RAS_MeshObject &mesh, QV_DeformableGameObject *user)
  {
    std::vector<MT_Point3> out;
    RAS_MeshSlot *slot = mesh.GetMaterialEntry(0)->m_slots.Find(user);
    RAS_MeshSlot::iterator it;
    for (slot->Begin(it); !slot->IsEnd(it); slot->Next(it)) {
      for (int i = it.startvertex; i < it.endvertex; i++) {
        out.emplace_back(it.vertex[i].getXYZ());
      }
    }
    return out;
  }
};
