/* Ids of the data blocks and joints one export writes. Names that differ only in bytes safeId
 * replaces ("a<b", "a>b", or bones "a.b" and "a_b") would share an id, and every reference to it
 * would then reach the first element alone: the other object's mesh and the other material were
 * lost, and a skin bound the weights of both bones to one joint. */
#include "collada_export_intern.h"

#include "armature_types.h"
#include "bone_types.h"
#include "id_types.h"
#include "object_types.h"
#include "scene_types.h"

#include <algorithm>

static DocumentIdScope *run_ids = nullptr;

DocumentIdScope::DocumentIdScope(const Scene *scene) : scene_(scene)
{
  run_ids = this;
}

DocumentIdScope::~DocumentIdScope()
{
  run_ids = nullptr;
}

std::string documentId(const ID *id)
{
  const std::string safe = safeId(plainName(id));
  if (run_ids == nullptr) {
    return safe;
  }
  const auto found = run_ids->given_.find(id);
  if (found != run_ids->given_.end()) {
    return found->second;
  }
  /* Among blocks of one kind: a material may share its object's id, as it always could. */
  std::vector<std::string> &taken = run_ids->taken_;
  const std::string kind(id->name, 2);
  std::string unique = safe;
  for (int n = 1; std::find(taken.begin(), taken.end(), kind + unique) != taken.end(); n++) {
    unique = safe + "_" + std::to_string(n);
  }
  taken.push_back(kind + unique);
  run_ids->given_.emplace(id, unique);
  return unique;
}

static std::string safeJointId(const Object *armature, const Bone *bone)
{
  return safeId(plainName(&armature->id) + "_" + bone->name);
}

static void bonesInTreeOrder(const ListBase &bones, std::vector<const Bone *> &out)
{
  for (const Bone *bone = static_cast<const Bone *>(bones.first); bone; bone = bone->next) {
    out.push_back(bone);
    bonesInTreeOrder(bone->childbase, out);
  }
}

/* Every bone whose safe id is free keeps it before any colliding bone takes a suffix, so that a
 * suffixed id never displaces a bone that would have had it on its own. */
void DocumentIdScope::giveJointIds(const std::vector<const Object *> &armatures)
{
  std::vector<std::pair<const Object *, const Bone *>> later;
  for (const Object *armature : armatures) {
    if (!armatures_given_.insert(armature).second || !armature->data) {
      continue;
    }
    std::vector<const Bone *> bones;
    bonesInTreeOrder(static_cast<const bArmature *>(armature->data)->bonebase, bones);
    for (const Bone *bone : bones) {
      const std::string safe = safeJointId(armature, bone);
      if (joint_ids_.insert(safe).second) {
        joints_.emplace(std::make_pair(armature, bone), safe);
      }
      else {
        later.emplace_back(armature, bone);
      }
    }
  }
  for (const auto &[armature, bone] : later) {
    const std::string safe = safeJointId(armature, bone);
    std::string unique;
    for (int n = 1; unique.empty() || !joint_ids_.insert(unique).second; n++) {
      unique = safe + "_" + std::to_string(n);
    }
    joints_.emplace(std::make_pair(armature, bone), unique);
  }
}

std::string jointId(const Object *armature, const Bone *bone)
{
  if (run_ids == nullptr) {
    return safeJointId(armature, bone);
  }
  if (!run_ids->scene_joints_given_ && run_ids->scene_) {
    run_ids->scene_joints_given_ = true;
    std::vector<const Object *> armatures;
    for (const Base *base = static_cast<const Base *>(run_ids->scene_->base.first); base;
         base = base->next) {
      if (base->object && base->object->type == EXPORT_OB_ARMATURE) {
        armatures.push_back(base->object);
      }
    }
    run_ids->giveJointIds(armatures);
  }
  auto found = run_ids->joints_.find({armature, bone});
  if (found == run_ids->joints_.end()) {
    /* An armature outside the scene that deforms one of its meshes. */
    run_ids->giveJointIds({armature});
    found = run_ids->joints_.find({armature, bone});
  }
  return found == run_ids->joints_.end() ? safeJointId(armature, bone) : found->second;
}

std::string jointIdSuffix(const Object *armature, const Bone *bone)
{
  return jointId(armature, bone).substr(safeJointId(armature, bone).size());
}
