/* An armature object of the test's bones, with a scene at frame 1 for solving its pose. */
#pragma once

#include "QKE_armature.h"

#include "anim_fixture.h"

#include "MEM_guardedalloc.h"
#include "QKE_action.h"
#include "QVI_listbase.h"
#include "QVI_math_matrix.h"
#include "QVI_math_vector.h"
#include "QVI_string.h"

#include "armature_types.h"
#include "bone_types.h"
#include "object_types.h"
#include "pose_types.h"
#include "scene_types.h"

/* Builds an armature object by hand so that tests can solve its pose without a document. Tests add
   bones, parents first, compute the rest matrices, and then rebuild channels or solve; ob.pose is
   null until one of those calls creates it. */
struct ArmatureObjectFixture : AnimFixture {
  bArmature *arm = nullptr;
  Object ob{};
  Scene *scene = nullptr;

  void SetUp() override
  {
    AnimFixture::SetUp();
    arm = QKE_armature_create("Armature");
    ASSERT_NE(arm, nullptr);
    ob.type = OB_ARMATURE;
    ob.data = arm;
    QVI_m4_identity(ob.obmat);
    scene = MEM_calloc_struct<Scene>("test scene");
    scene->r.cfra = 1;
  }
  void TearDown() override
  {
    QKE_pose_destroy(ob.pose);
    ob.pose = nullptr;
    MEM_free_block(scene);
    AnimFixture::TearDown();
  }

  /* Links the bone both ways, through its parent pointer and its parent's child list, or the
     armature's root list when parent is null. Width and segments stay zero for the rest-matrix
     pass to fill. */
  Bone *add_bone(Bone *parent, const char *name, const float head[3], const float tail[3],
                 int flag = 0)
  {
    Bone *bone = MEM_calloc_struct<Bone>("test bone");
    QVI_str_copy_bounded(bone->name, name, sizeof(bone->name));
    QVI_v3_copy(bone->head, head);
    QVI_v3_copy(bone->tail, tail);
    bone->flag = flag;
    bone->layer = 0x1;
    bone->parent = parent;
    QVI_list_push_back(parent ? &parent->childbase : &arm->bonebase, bone);
    return bone;
  }

  bPoseChannel *channel(const char *name) { return QKE_pose_channel_lookup(ob.pose, name); }
};
