/* COLLADA skins as armatures: one bone per node of the skins' joint trees, vertex groups with
 * the skin weights and an armature modifier on the skinned mesh object. */
#include "collada_import_intern.h"

#include "COLLADA_editing_hooks.h"

#include "COLLADAFWController.h"
#include "COLLADAFWSkinController.h"

#include "HOOK_registry.h"
#include "QKE_action.h"
#include "QKE_depsgraph.h"
#include "QKE_editbone.h"
#include "QKE_object.h"
#include "QKE_object_transform.h"
#include "QVI_listbase.h"
#include "QVI_math_matrix.h"
#include "QVI_string.h"

#include "armature_types.h"
#include "modifier_types.h"
#include "object_types.h"
#include "pose_types.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

// Gathers skin data, controllers and joint nodes while the document is read, then builds armatures
// from them in buildArmatures. A skin's data must arrive before its controller, since
// readController looks it up in skins_ and gives it an armature object and the node of each joint.
// Building makes the bones first and binds the mesh object afterwards, going through these hooks
// for all editing calls. The hooks start out null. The joints and their bind matrices stay in
// skins_ after the build, so later lookups by node still work.
COLLADA_EditingHooks COLLADA_editing_hooks = {};

HOOK_TABLE_BEGIN(COLLADA_EditingHooks, COLLADA_editing_hooks)
  HOOK_SLOT(editbones_make)
  HOOK_SLOT(editbone_add)
  HOOK_SLOT(editbones_load)
  HOOK_SLOT(editbones_free)
  HOOK_SLOT(modifier_create)
  HOOK_SLOT(vgroup_new_named)
  HOOK_SLOT(vgroup_vertex_assign)
HOOK_TABLE_END(COLLADA_editing_hooks)

namespace
{

// The id comes first and the name stands in only when there is no id. Bones, vertex groups and
// joint paths all take their text from here, and must keep doing so: an armature modifier pairs
// groups with bones by name.
std::string bone_name(const COLLADAFW::Node *node)
{
  return node->getOriginalId().empty() ? node->getName() : node->getOriginalId();
}

// All or nothing: buildArmatures asks once per skin, and buildBones and bindMeshObject then call
// the hooks without testing them.
bool editing_available()
{
  const COLLADA_EditingHooks &h = COLLADA_editing_hooks;
  return h.editbones_make && h.editbone_add && h.editbones_load && h.editbones_free &&
         h.modifier_create && h.vgroup_new_named && h.vgroup_vertex_assign;
}

float bone_length(const EditBone *bone)
{
  const float d[3] = {bone->tail[0] - bone->head[0], bone->tail[1] - bone->head[1],
                      bone->tail[2] - bone->head[2]};
  return std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
}

} // namespace

// Null means the node is not a joint of this skin. The pointer goes into the joints vector, so it
// lasts only until that vector is changed.
const JointBind *SkinRecord::bindOf(const COLLADAFW::UniqueId &node) const
{
  for (const JointBind &jb : joints) {
    if (jb.joint == node) {
      return &jb;
    }
  }
  return nullptr;
}

void SkinImporter::recordJoint(const COLLADAFW::Node *node, bool root, Object *parent)
{
  // Nodes are kept by pointer and read again during the build and by later lookups, so the
  // document's node tree must outlive those.
  joints_[node->getUniqueId()] = node;
  if (root) {
    root_joints_.push_back(node);
    if (parent) {
      root_parents_[node->getUniqueId()] = parent;
    }
  }
}

bool SkinImporter::readSkinData(const COLLADAFW::SkinControllerData *data)
{
  SkinRecord &skin = skins_[data->getUniqueId()];
  const COLLADAFW::UIntValuesArray &jpv = data->getJointsPerVertex();
  skin.joints_per_vertex.assign(jpv.getData(), jpv.getData() + jpv.getCount());
  const COLLADAFW::UIntValuesArray &wi = data->getWeightIndices();
  skin.weight_indices.assign(wi.getData(), wi.getData() + wi.getCount());
  const COLLADAFW::IntValuesArray &ji = data->getJointIndices();
  skin.joint_indices.assign(ji.getData(), ji.getData() + ji.getCount());
  const COLLADAFW::FloatOrDoubleArray &weights = data->getWeights();
  if (weights.getType() == COLLADAFW::FloatOrDoubleArray::DATA_TYPE_FLOAT) {
    const COLLADAFW::FloatArray *f = weights.getFloatValues();
    skin.weights.assign(f->getData(), f->getData() + f->getCount());
  }
  else if (weights.getType() == COLLADAFW::FloatOrDoubleArray::DATA_TYPE_DOUBLE) {
    const COLLADAFW::DoubleArray *d = weights.getDoubleValues();
    for (size_t i = 0; i < d->getCount(); i++) {
      skin.weights.push_back(float((*d)[i]));
    }
  }
  // Comes in transposed from COLLADA's layout, ready to be used as an object matrix.
  DocumentUnits::matrixFromCollada(data->getBindShapeMatrix(), skin.bind_shape);
  skin.id = data->getOriginalId();
  const COLLADAFW::Matrix4Array &inverse = data->getInverseBindMatrices();
  // One entry per joint the document names, with only its matrix for now; readController fills in
  // the node. The entry's position is what the weights' joint indices count.
  for (size_t i = 0; i < inverse.getCount(); i++) {
    JointBind jb;
    DocumentUnits::matrixFromCollada(inverse[i], jb.inverse_bind);
    skin.joints.push_back(jb);
  }
  return true;
}

bool SkinImporter::readController(const COLLADAFW::Controller *controller)
{
  // Must come before the cast below, which holds only for skin controllers.
  if (controller->getControllerType() == COLLADAFW::Controller::CONTROLLER_TYPE_MORPH) {
    std::fprintf(stderr, "Morph controller is not supported yet.\n");
    return true;
  }
  const COLLADAFW::SkinController *sc = static_cast<const COLLADAFW::SkinController *>(controller);
  controller_geometry_[controller->getUniqueId()] = controller->getSource();
  auto found = skins_.find(sc->getSkinControllerData());
  if (found == skins_.end()) {
    std::fprintf(stderr, "Cannot find skin by controller data UID.\n");
    return true;
  }
  SkinRecord &skin = found->second;
  // Having an armature is what marks a skin for buildArmatures; skin data no controller uses is
  // passed over there.
  skin.armature = QKE_object_add_of_type(scene_, OB_ARMATURE);
  skin.controller = controller->getUniqueId();
  const COLLADAFW::UniqueIdArray &joints = sc->getJoints();
  /* A second controller of the same skin data starts over. */
  for (JointBind &jb : skin.joints) {
    jb.joint = COLLADAFW::UniqueId();
    jb.group_name.clear();
  }
  skin.weights_unmatched = false;
  // Fewer nodes than matrices means the loader dropped some joints. With equal counts the two
  // lists run in step and can be paired by position.
  if (joints.getCount() < skin.joints.size()) {
    matchJoints(skin, joints);
  }
  else {
    for (size_t i = 0; i < skin.joints.size(); i++) {
      skin.joints[i].joint = joints[i];
    }
  }
  // Emptied after each matched skin, so that names reported for this controller are not counted
  // towards the next one.
  unresolved_joints_.clear();
  return true;
}

/* The loader lists only the joints it found nodes for, so the weights' joint indices, which
 * count every joint the document names, would reach later joints than theirs. The document's
 * own list, with the names the loader reported unresolved, tells where each found one goes. */
void SkinImporter::matchJoints(SkinRecord &skin, const COLLADAFW::UniqueIdArray &found)
{
  const size_t missing = skin.joints.size() - found.getCount();
  /* This controller's are the last names reported: a controller the loader found it had
   * already handed over reports its names again and is not handed over. */
  const size_t reported = std::min(missing, unresolved_joints_.size());
  const std::vector<std::string> unresolved(unresolved_joints_.end() - ptrdiff_t(reported),
                                            unresolved_joints_.end());
  if (reported == missing && !document_joints_read_) {
    // Set before reading, so a document that cannot be read is not parsed again for every further
    // skin.
    document_joints_read_ = true;
    collada_skin_joint_names(path_.c_str(), document_joints_);
  }
  const auto in_document = document_joints_.find(skin.id);
  const std::vector<std::string> names = in_document == document_joints_.end() ?
                                             std::vector<std::string>() :
                                             in_document->second;
  bool matched = reported == missing && names.size() == skin.joints.size();
  // Filled as a copy and moved into the skin only on success, so a failed match leaves no
  // half-assigned joints.
  std::vector<JointBind> joints = skin.joints;
  size_t next_found = 0, next_unresolved = 0;
  for (size_t i = 0; matched && i < names.size(); i++) {
    // Both lists keep document order, so one walk over the names merges them. For names A, B, C
    // with B unresolved and two nodes found: entry 0 gets the first node, entry 1 the group name
    // B, entry 2 the second node.
    if (next_unresolved < unresolved.size() && names[i] == unresolved[next_unresolved]) {
      joints[i].group_name = names[i];
      next_unresolved++;
    }
    else if (next_found < found.getCount()) {
      joints[i].joint = found[next_found++];
    }
    else {
      matched = false;
    }
  }
  // Leftovers on either side mean the names and the reports do not belong together, even if every
  // name found a partner.
  if (!matched || next_unresolved != unresolved.size() || next_found != found.getCount()) {
    std::fprintf(stderr,
                 "%s: skin controller \"%s\": no node found for %zu of its joints, and which "
                 "ones cannot be told: its vertex groups and weights are not imported\n",
                 path_.c_str(), skin.id.c_str(), missing);
    // bindMeshObject still adds the modifier and the parent, but stops before the vertex groups.
    skin.weights_unmatched = true;
    return;
  }
  skin.joints = std::move(joints);
  std::string quoted;
  for (const std::string &name : unresolved) {
    quoted += (quoted.empty() ? "\"" : ", \"") + name + "\"";
  }
  std::fprintf(stderr,
               "%s: skin controller \"%s\": no node found for the joints %s; their weights "
               "go to vertex groups of those names, with no bones\n",
               path_.c_str(), skin.id.c_str(), quoted.c_str());
}

const COLLADAFW::UniqueId *SkinImporter::geometryOfController(
    const COLLADAFW::UniqueId &controller) const
{
  auto it = controller_geometry_.find(controller);
  return it == controller_geometry_.end() ? nullptr : &it->second;
}

// True for a joint and for any node above one. A tree whose root is not itself a joint therefore
// still gets bones, and so do its nodes that the skin does not list.
bool SkinImporter::coversSubtree(const SkinRecord &skin, const COLLADAFW::Node *node) const
{
  if (skin.bindOf(node->getUniqueId())) {
    return true;
  }
  const COLLADAFW::NodePointerArray &children = node->getChildNodes();
  for (size_t i = 0; i < children.getCount(); i++) {
    if (coversSubtree(skin, children[i])) {
      return true;
    }
  }
  return false;
}

void SkinImporter::buildArmatures(bContext *C)
{
  for (auto &entry : skins_) {
    SkinRecord &skin = entry.second;
    // The built mark lets this be called more than once: skins finished earlier are left alone.
    if (skin.armature == nullptr || skin.built) {
      continue;
    }
    skin.built = true;
    if (!editing_available()) {
      /* Background tools without the editors: the armature object stays without bones. */
      std::fprintf(stderr, "Cannot build armature bones: armature editing is not available.\n");
      continue;
    }
    buildBones(skin);
    const COLLADAFW::UniqueId *geometry = geometryOfController(skin.controller);
    Object *ob = geometry && meshes_ ? meshes_->objectForGeometry(*geometry) : nullptr;
    if (ob == nullptr) {
      std::fprintf(stderr, "Cannot find object to link armature with.\n");
    }
    else {
      bindMeshObject(skin, C, ob);
    }
    // Known only after buildBones, which takes it from the root joints it walked.
    if (skin.parent) {
      setObjectParent(skin.armature, skin.parent, C, false);
    }
    // Only the index lists go. The joints stay, since ownerArmature and skinBindMatrix still
    // search them.
    skin.joints_per_vertex.clear();
    skin.weight_indices.clear();
    skin.joint_indices.clear();
  }
}

void SkinImporter::buildBones(SkinRecord &skin)
{
  bArmature *arm = static_cast<bArmature *>(skin.armature->data);
  COLLADA_editing_hooks.editbones_make(skin.armature);
  // The leaves and their length belong to one skin, but are shared by all its root joints; hence
  // the tails are set only after every tree has been walked.
  leaves_.clear();
  leaf_length_ = 0.1f;
  for (const COLLADAFW::Node *root : root_joints_) {
    if (!coversSubtree(skin, root)) {
      continue;
    }
    makeBone(skin, root, nullptr, int(root->getChildNodes().getCount()), nullptr, arm);
    auto parent = root_parents_.find(root->getUniqueId());
    // With several root joints under different parents, the first one found decides.
    if (parent != root_parents_.end() && skin.parent == nullptr) {
      skin.parent = parent->second;
    }
  }
  for (LeafBoneEntry &leaf : leaves_) {
    leaf.bone->tail[0] = leaf.bone->head[0];
    leaf.bone->tail[1] = leaf.bone->head[1];
    leaf.bone->tail[2] = leaf.bone->head[2] + leaf_length_;
  }
  // The tails must be final before the edit bones are loaded into the armature. After the free
  // below, leaf.bone may no longer be used, and markLeafBones goes by the copied name.
  COLLADA_editing_hooks.editbones_load(skin.armature);
  COLLADA_editing_hooks.editbones_free(arm);
  DAG_tag_id_and_flush(&skin.armature->id, OB_RECALC_OB | OB_RECALC_DATA);
  markLeafBones(skin.armature);
}

// Adds a bone for the node and, recursively, for everything below it. siblings counts the node
// itself, so 1 means an only child; parent_mat is the parent's matrix in armature space and is
// null at a root.
void SkinImporter::makeBone(SkinRecord &skin, const COLLADAFW::Node *node, EditBone *parent,
                            int siblings, const float parent_mat[4][4], bArmature *arm)
{
  float mat[4][4];
  if (const JointBind *jb = skin.bindOf(node->getUniqueId())) {
    // Already a full matrix, not one relative to the parent, so the parent's is not multiplied in.
    QVI_m4_invert(mat, jb->inverse_bind);
  }
  else {
    composeNodeMatrix(node, mat);
    // A node without a bind matrix has only its local transform. Moved by 1 in z under an
    // unrotated, unscaled parent at z 2, it lands at z 3.
    if (parent && parent_mat) {
      float world[4][4];
      QVI_m4_mul(world, mat, parent_mat);
      QVI_m4_copy(mat, world);
    }
  }
  EditBone *bone = COLLADA_editing_hooks.editbone_add(arm, bone_name(node).c_str());
  // Without this bone nothing below it is built either.
  if (bone == nullptr) {
    return;
  }
  bone->parent = parent;
  bone->head[0] = mat[3][0];
  bone->head[1] = mat[3][1];
  bone->head[2] = mat[3][2];
  // Provisional, so that the bone has some length. An only child moves the tail to its own head,
  // and buildBones sets it for the bones noted as leaves.
  bone->tail[0] = bone->head[0];
  bone->tail[1] = bone->head[1] + 0.5f;
  bone->tail[2] = bone->head[2];
  if (parent && siblings == 1) {
    parent->tail[0] = bone->head[0];
    parent->tail[1] = bone->head[1];
    parent->tail[2] = bone->head[2];
    const float length = bone_length(parent);
    // Leaves end up as long as the shortest bone with an only child, and at most 0.1: lengths of
    // 0.3 and 0.04 give 0.04.
    if (length > 1e-6f && length < leaf_length_) {
      leaf_length_ = length;
    }
    // The child sits on its parent's head, which would leave the parent without length, so the
    // parent is given a leaf's tail instead.
    if (length <= 1e-6f) {
      noteLeafBone(parent_mat, parent);
    }
  }
  const COLLADAFW::NodePointerArray &children = node->getChildNodes();
  for (size_t i = 0; i < children.getCount(); i++) {
    makeBone(skin, children[i], bone, int(children.getCount()), mat, arm);
  }
  // With no child, or with several, there is no single head for the tail to reach, so branching
  // bones count as leaves too.
  if (children.getCount() != 1) {
    noteLeafBone(mat, bone);
  }
}

void SkinImporter::noteLeafBone(const float mat[4][4], EditBone *bone)
{
  LeafBoneEntry leaf{bone, {}, {}};
  QVI_str_copy_bounded(leaf.name, bone->name, sizeof(leaf.name));
  QVI_m4_copy(leaf.mat, mat);
  leaves_.push_back(leaf);
}

void SkinImporter::markLeafBones(Object *armature)
{
  for (const LeafBoneEntry &leaf : leaves_) {
    bPoseChannel *chan = QKE_pose_channel_lookup(armature->pose, leaf.name);
    if (chan == nullptr) {
      std::fprintf(stderr, "Cannot find a pose channel for leaf bone %s\n", leaf.name);
      continue;
    }
    // Made at the first leaf that needs it and then shared by all of them, later skins included.
    if (leaf_shape_ == nullptr) {
      leaf_shape_ = QKE_object_add_of_type(scene_, OB_EMPTY);
      if (leaf_shape_) {
        leaf_shape_->empty_drawtype = 6; /* "SPHERE" */
      }
    }
    chan->custom = leaf_shape_;
  }
}

void SkinImporter::bindMeshObject(SkinRecord &skin, bContext *C, Object *ob)
{
  ModifierData *md =
      COLLADA_editing_hooks.modifier_create(nullptr, scene_, ob, nullptr, MODIFIER_TYPE_ARMATURE);
  if (md) {
    reinterpret_cast<ArmatureModifierData *>(md)->object = skin.armature;
  }
  // The bind shape replaces whatever transform the object had, and location, rotation and scale
  // are derived from it before the object is parented.
  QVI_m4_copy(ob->obmat, skin.bind_shape);
  QKE_object_set_transform_from_matrix(ob, ob->obmat);
  setObjectParent(ob, skin.armature, C, true);
  static_cast<bArmature *>(skin.armature->data)->deformflag = ARM_DEF_VGROUP;

  if (skin.weights_unmatched) {
    return;
  }
  // One group per joint, in joint order and even for joints without a node, because the joint
  // indices below are used as positions in defbase. Leaving one out would send the later weights
  // to the wrong groups.
  for (const JointBind &jb : skin.joints) {
    auto joint = joints_.find(jb.joint);
    const std::string name = !jb.group_name.empty() ? jb.group_name :
                             joint == joints_.end() ? "Group" :
                                                      bone_name(joint->second);
    COLLADA_editing_hooks.vgroup_new_named(ob, name.c_str());
  }
  size_t influence = 0;
  for (size_t v = 0; v < skin.joints_per_vertex.size(); v++) {
    // influence runs on across vertices and also advances past skipped entries. With counts 2 and
    // 1, vertex 0 takes influences 0 and 1 and vertex 1 takes influence 2.
    for (unsigned k = 0; k < skin.joints_per_vertex[v]; k++, influence++) {
      if (influence >= skin.joint_indices.size() || influence >= skin.weight_indices.size()) {
        continue;
      }
      const int joint = skin.joint_indices[influence];
      // COLLADA uses -1 for an influence of the bind shape itself, which has no joint and so no
      // group.
      if (joint == -1) {
        continue;
      }
      const unsigned weight = skin.weight_indices[influence];
      bDeformGroup *group =
          joint >= 0 ? static_cast<bDeformGroup *>(QVI_list_link_at(&ob->defbase, joint)) : nullptr;
      // Indices come straight from the document, so both are checked against what exists; a bad
      // one loses only its own influence.
      if (group == nullptr || weight >= skin.weights.size()) {
        continue;
      }
      COLLADA_editing_hooks.vgroup_vertex_assign(ob, group, int(v), skin.weights[weight], 1);
    }
  }
}

Object *SkinImporter::ownerArmature(const COLLADAFW::Node *node) const
{
  // If several skins share joints, the first in the map's order that has an armature is taken.
  for (const auto &entry : skins_) {
    if (entry.second.armature && coversSubtree(entry.second, node)) {
      return entry.second.armature;
    }
  }
  return nullptr;
}

bool SkinImporter::skinBindMatrix(const COLLADAFW::Node *node, float mat[4][4]) const
{
  for (const auto &entry : skins_) {
    if (const JointBind *jb = entry.second.bindOf(node->getUniqueId())) {
      // Undoes the stored inverse, giving the joint's bind matrix. When no skin lists the node,
      // mat is left as it was.
      QVI_m4_invert(mat, jb->inverse_bind);
      return true;
    }
  }
  return false;
}

void SkinImporter::jointPathOfNode(const COLLADAFW::Node *node, char *buffer, size_t size) const
{
  // A node with the id Hip gives pose.bones["Hip"]. The text is cut to the buffer's size if it
  // does not fit.
  QVI_str_format_bounded(buffer, size, "pose.bones[\"%s\"]", bone_name(node).c_str());
}
