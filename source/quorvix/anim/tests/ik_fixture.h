/* Shared by the IK tests: an armature object with bones built on demand, its pose, a target
 * object, and IK constraints added the way an editor adds them. */
#pragma once

#include "QKE_armature.h"
#include "QKE_constraint.h"
#include "QKE_ik.h"

#include "armature_fixture.h"

#include "MEM_guardedalloc.h"
#include "QKE_action.h"
#include "QVI_listbase.h"
#include "QVI_math_matrix.h"
#include "QVI_string.h"

#include "armature_types.h"
#include "bone_types.h"
#include "constraint_settings_types.h"
#include "constraint_types.h"
#include "object_types.h"
#include "pose_types.h"
#include "scene_types.h"

#include <string>
#include <vector>

struct IKFixture : ArmatureObjectFixture {
  Object target{};

  void SetUp() override
  {
    ArmatureObjectFixture::SetUp();
    QVI_str_copy_bounded(ob.id.name, "OBRig", sizeof(ob.id.name));
    QVI_m4_identity(target.obmat);
    target.type = OB_EMPTY;
    scene->r.frs_sec = 25;
    scene->r.frs_sec_base = 1.0f;
  }

  void TearDown() override
  {
    if (ob.pose) {
      for (bPoseChannel *pchan = static_cast<bPoseChannel *>(ob.pose->chanbase.first); pchan;
           pchan = pchan->next) {
        QKE_ik_trees_free(&pchan->iktree);
      }
    }
    ArmatureObjectFixture::TearDown();
  }

  /* Children join their parent's tail unless told otherwise. */
  Bone *add_bone(Bone *parent, const std::string &name, const float head[3], const float tail[3],
                 int flag = BONE_CONNECTED)
  {
    return ArmatureObjectFixture::add_bone(parent, name.c_str(), head, tail, parent ? flag : 0);
  }

  /* count bones of length 1 along +Y, each on its parent's tail, named prefix0, prefix1 ... */
  Bone *add_chain(Bone *parent, const std::string &prefix, int count)
  {
    const float o[3] = {0, 0, 0}, y1[3] = {0, 1, 0};
    for (int i = 0; i < count; i++) {
      parent = add_bone(parent, prefix + std::to_string(i), o, y1);
    }
    return parent;
  }

  void rebuild()
  {
    QKE_armature_rest_matrices(arm);
    QKE_pose_rebuild_channels(&ob, arm);
  }

  bPoseChannel *channel(const std::string &name)
  {
    bPoseChannel *pchan = ArmatureObjectFixture::channel(name.c_str());
    EXPECT_NE(pchan, nullptr) << name;
    return pchan;
  }

  /* An IK constraint on the named channel aiming at the target object. */
  bConstraint *add_ik(const std::string &name, int rootbone, bKinematicConstraint **r_data = nullptr)
  {
    bConstraint *con = QKE_constraint_add_to_pose_channel(&ob, channel(name), nullptr,
                                                          CONSTRAINT_TYPE_KINEMATIC);
    EXPECT_NE(con, nullptr);
    auto *data = static_cast<bKinematicConstraint *>(con->data);
    data->tar = &target;
    data->rootbone = short(rootbone);
    QKE_pose_constraint_flags_refresh(ob.pose);
    if (r_data) {
      *r_data = data;
    }
    return con;
  }

  std::vector<std::string> tree_channel_names(const PoseTree *tree)
  {
    std::vector<std::string> names;
    for (int i = 0; i < tree->channel_count; i++) {
      names.push_back(tree->channels[i]->name);
    }
    return names;
  }

  std::vector<int> tree_parents(const PoseTree *tree)
  {
    return std::vector<int>(tree->parent_index, tree->parent_index + tree->channel_count);
  }

  std::vector<int> tree_tips(const PoseTree *tree)
  {
    std::vector<int> tips;
    for (const PoseTarget *t = static_cast<const PoseTarget *>(tree->target_list.first); t;
         t = t->next) {
      tips.push_back(t->tip_index);
    }
    return tips;
  }

  /* Builds the trees of every IK channel with one variant, as the initialize entry points do. */
  void build_trees(bool legacy)
  {
    for (bPoseChannel *pchan = static_cast<bPoseChannel *>(ob.pose->chanbase.first); pchan;
         pchan = pchan->next) {
      pchan->flag &= ~(POSE_CHAIN | POSE_DONE | POSE_TREE);
    }
    for (bPoseChannel *pchan = static_cast<bPoseChannel *>(ob.pose->chanbase.first); pchan;
         pchan = pchan->next) {
      if (!(pchan->constflag & 0x1)) {
        continue;
      }
      if (legacy) {
        QKE_ik_tree_build_legacy(&ob, pchan);
        continue;
      }
      for (bConstraint *con = static_cast<bConstraint *>(pchan->constraints.first); con;
           con = con->next) {
        QKE_ik_tree_build_taskspace(&ob, pchan, con);
      }
    }
  }
};
