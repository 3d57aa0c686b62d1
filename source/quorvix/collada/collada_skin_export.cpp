/* Armature and skin-controller export: the skins of armature-deformed meshes, their instances
 * and the joint nodes of armature objects. */
#include "collada_export_intern.h"

#include "COLLADASWBaseInputElement.h"
#include "COLLADASWInstanceController.h"
#include "COLLADASWPrimitves.h"
#include "COLLADASWSource.h"

#include "QKE_action.h"
#include "QKE_armature.h"

#include "QVI_math_matrix.h"

#include "armature_types.h"
#include "bone_types.h"
#include "deform_types.h"
#include "mesh_types.h"
#include "meshdata_types.h"
#include "object_types.h"
#include "pose_types.h"
#include "scene_types.h"

#include <algorithm>
#include <cstring>

// Writes each skinned mesh as one skin controller and each armature as a tree of joint nodes.
// writeControllers goes first: it picks an id for every skin and keeps it in controllers_, where
// writeInstanceController later looks it up. Both halves take their joint names from jointId, so
// the names listed in a skin match the sids on the nodes. Matrices here hold their translation in
// row 3, while COLLADA wants it in the last column, so matrixToCollada transposes: in[3][0] ends
// up in out[0][3].
void ArmatureExporter::matrixToCollada(const float in[4][4], double out[4][4])
{
  for (int i = 0; i < 4; i++) {
    for (int j = 0; j < 4; j++) {
      out[i][j] = double(in[j][i]);
    }
  }
}

void ArmatureExporter::writeControllers()
{
  // Ids given out so far in this call. With armature "Rig" and meshes "Body" and "Hat", Body gets
  // the id built from Rig alone and Hat gets one built from "Rig_Hat".
  std::vector<std::string> used;
  for (Base *base = static_cast<Base *>(scene_->base.first); base; base = base->next) {
    Object *ob = base->object;
    if (!ob || ob->type != EXPORT_OB_MESH || !ob->data) {
      continue;
    }
    Object *armature = deformingArmature(ob);
    // A mesh without a dvert array has no weights to write, and writeSkinController reads that
    // array for every vertex without checking it again.
    if (!armature || !static_cast<const Mesh *>(ob->data)->dvert) {
      continue;
    }
    /* The first mesh of an armature keeps the armature's id, later ones add their own name so
     * that every instance refers to its own skin. */
    std::string id = objectId(armature) + "-skin";
    if (std::find(used.begin(), used.end(), id) != used.end()) {
      id = safeId(plainName(&armature->id) + "_" + plainName(&ob->id)) + "-skin";
    }
    used.push_back(id);
    controllers_[ob] = id;
    writeSkinController(ob, armature, id);
  }
}

namespace {

/* Joint index per vertex group of the object: -1 for groups no bone of the pose matches. */
std::vector<int> jointIndices(Object *ob, Object *armature, std::vector<bPoseChannel *> &joints)
{
  // One entry per group, in list order, because def_nr in the weights is a position in that list.
  // Groups Arm, Prop, Hand with bones only for Arm and Hand give {0, -1, 1}, and joints receives
  // the two channels.
  std::vector<int> index;
  for (bDeformGroup *dg = static_cast<bDeformGroup *>(ob->defbase.first); dg; dg = dg->next) {
    bPoseChannel *pchan =
        armature->pose ? QKE_pose_channel_lookup(armature->pose, dg->name) : nullptr;
    if (pchan && pchan->bone) {
      index.push_back(int(joints.size()));
      joints.push_back(pchan);
    }
    else {
      index.push_back(-1);
    }
  }
  return index;
}

}  // namespace

void ArmatureExporter::writeSkinController(Object *ob, Object *armature, const std::string &id)
{
  const Mesh *me = static_cast<const Mesh *>(ob->data);
  bArmature *arm = static_cast<bArmature *>(armature->data);
  openSkin(id, xmlText(plainName(&armature->id)), localUri(geometryId(ob)));

  double bind_shape[4][4];
  // The mesh object's own matrix takes its vertices to world space, the same space the bind
  // matrices below are inverted from.
  matrixToCollada(ob->obmat, bind_shape);
  addBindShapeTransform(bind_shape);

  std::vector<bPoseChannel *> joints;
  const std::vector<int> joint_of_group = jointIndices(ob, armature, joints);

  {
    COLLADASW::NameSource source(mSW);
    openSource(source, id + "-joints", static_cast<unsigned long>(joints.size()), {"JOINT"});
    for (bPoseChannel *pchan : joints) {
      source.appendValues(jointId(armature, pchan->bone));
    }
    source.finish();
  }
  {
    /* Bind poses are the rest pose: show it for the moment if the armature is posed. */
    const int flag = arm->flag;
    const bool posed = !(arm->flag & 0x1);
    if (posed) {
      arm->flag |= 0x1;
      QKE_pose_solve(scene_, armature);
    }
    COLLADASW::Float4x4Source source(mSW);
    openSource(source, id + "-bind_poses", static_cast<unsigned long>(joints.size()),
               {"TRANSFORM"}, 16);
    for (bPoseChannel *pchan : joints) {
      float world[4][4], inv[4][4];
      // Bone space to armature space, then to world: the left factor applies first. The inverse of
      // this product is what the BINDMATRIX input expects.
      QVI_m4_mul(world, pchan->pose_mat, armature->obmat);
      QVI_m4_invert(inv, world);
      double out[4][4];
      matrixToCollada(inv, out);
      source.appendValues(out);
    }
    source.finish();
    // Solving again brings back the channels' posed matrices, which writeBoneNode reads for the
    // node transforms.
    if (posed) {
      arm->flag = flag;
      QKE_pose_solve(scene_, armature);
    }
  }
  // The source needs its length when it is opened, before any value is written, so the influences
  // are counted in a pass of their own.
  unsigned long total = 0;
  for (int i = 0; i < me->totvert; i++) {
    total += static_cast<unsigned long>(me->dvert[i].totweight);
  }
  {
    COLLADASW::FloatSourceF source(mSW);
    openSource(source, id + "-weights", total, {"WEIGHT"});
    for (int i = 0; i < me->totvert; i++) {
      for (int w = 0; w < me->dvert[i].totweight; w++) {
        source.appendValues(me->dvert[i].dw[w].weight);
      }
    }
    source.finish();
  }

  COLLADASW::JointsElement joints_element(mSW);
  joints_element.getInputList().push_back(
      COLLADASW::Input(COLLADASW::InputSemantic::JOINT, localUri(id + "-joints")));
  joints_element.getInputList().push_back(
      COLLADASW::Input(COLLADASW::InputSemantic::BINDMATRIX, localUri(id + "-bind_poses")));
  joints_element.add();

  COLLADASW::VertexWeightsElement weights(mSW);
  weights.getInputList().push_back(
      COLLADASW::Input(COLLADASW::InputSemantic::JOINT, localUri(id + "-joints"), 0));
  weights.getInputList().push_back(
      COLLADASW::Input(COLLADASW::InputSemantic::WEIGHT, localUri(id + "-weights"), 1));
  weights.setCount(static_cast<unsigned long>(me->totvert));
  weights.prepareToAppendVCountValues();
  // One count per vertex, zero included: a vertex without weights must still take its place, or
  // the counts after it would shift to the wrong vertices.
  for (int i = 0; i < me->totvert; i++) {
    weights.appendValues(static_cast<unsigned long>(me->dvert[i].totweight));
  }
  weights.CloseVCountAndOpenVElement();
  // Position in the weights source, which was filled by the same two nested loops. Vertices with
  // 2, 0 and 1 weights use the weight indices 0, 1 and then 2; changing the order of one loop
  // means changing the other.
  long running = 0;
  for (int i = 0; i < me->totvert; i++) {
    for (int w = 0; w < me->dvert[i].totweight; w++, running++) {
      // A group no bone matches is written with joint -1 rather than left out, since its weight is
      // already in the source and in the vertex's count.
      const int group = me->dvert[i].dw[w].def_nr;
      const int joint = group >= 0 && size_t(group) < joint_of_group.size() ?
                            joint_of_group[size_t(group)] :
                            0;
      mSW->appendValues(long(joint), running);
    }
  }
  weights.finish();

  closeSkin();
  closeController();
}

void ArmatureExporter::writeInstanceController(Object *ob)
{
  // Precondition: ob went through writeControllers, so it has a deforming armature and an id in
  // controllers_. Neither is checked here.
  Object *armature = deformingArmature(ob);
  COLLADASW::InstanceController instance(mSW);
  instance.setUrl(localUri(controllers_[ob]));
  const bArmature *arm = static_cast<const bArmature *>(armature->data);
  // Only the top bones are named as skeletons; the joints below them are reached through the node
  // tree.
  for (const Bone *bone = static_cast<const Bone *>(arm->bonebase.first); bone; bone = bone->next) {
    instance.addSkeleton(localUri(jointId(armature, bone)));
  }
  writeMaterialBindings(instance.getBindMaterial(), ob);
  instance.add();
}

void ArmatureExporter::writeBoneNodes(Object *armature)
{
  const bArmature *arm = static_cast<const bArmature *>(armature->data);
  if (!arm) {
    return;
  }
  for (Bone *bone = static_cast<Bone *>(arm->bonebase.first); bone; bone = bone->next) {
    writeBoneNode(bone, armature);
  }
}

void ArmatureExporter::writeBoneNode(Bone *bone, Object *armature)
{
  const std::string id = jointId(armature, bone);
  COLLADASW::Node node(mSW);
  node.setType(COLLADASW::Node::JOINT);
  node.setNodeId(id);
  node.setNodeName(xmlText(bone->name));
  // Same text as in the skin's joints source, which is how a reader ties a listed joint to this
  // node.
  node.setNodeSid(id);
  node.start();

  bPoseChannel *pchan =
      armature->pose ? QKE_pose_channel_lookup(armature->pose, bone->name) : nullptr;
  if (!pchan) {
    /* Nothing says where an unposed bone is: it sits at its parent. */
    writeIdentityTransform(node);
  }
  else {
    float m[4][4];
    bPoseChannel *parent =
        bone->parent ? QKE_pose_channel_lookup(armature->pose, bone->parent->name) : nullptr;
    if (bone->parent && parent) {
      float inv[4][4];
      // Node transforms are relative to the parent node, so the parent's pose is taken out. With a
      // parent at z 2 and this bone at z 3, both unrotated, the node gets a z of 1.
      QVI_m4_invert(inv, parent->pose_mat);
      QVI_m4_mul(m, pchan->pose_mat, inv);
    }
    else if (bone->parent) {
      std::memcpy(m, pchan->pose_mat, sizeof(m));
    }
    else {
      // A top bone takes in the object's matrix, which agrees with the world matrices behind the
      // bind poses.
      QVI_m4_mul(m, pchan->pose_mat, armature->obmat);
    }
    writeMatrixTransform(node, m);
  }
  // Children are written before this node ends, because the nesting of the elements is what
  // expresses the hierarchy.
  for (Bone *child = static_cast<Bone *>(bone->childbase.first); child; child = child->next) {
    writeBoneNode(child, armature);
  }
  node.end();
}
