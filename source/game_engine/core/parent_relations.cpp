/*
 * Computes a child node's world transform from its local one and its parent's, with one class for
 * each way of following a parent. Each UpdateChild writes world scaling, rotation and location,
 * then clears the child's modified flag and marks its matrix dirty. The normal and vertex
 * relations skip the work when neither parent nor child changed, while the slow and bone relations
 * recompute on every call and ask to be scheduled again. The normal and slow relations share the
 * same rigid placement, which the slow one only approaches step by step.
 */
#include "DV_ParentRelations.h"
#include "SG_Spatial.h"

#include "MT_Quaternion.h"

namespace
{

struct Placement {
  MT_Vector3 scaling;
  MT_Mat3 rotation;
  MT_Point3 location;
};

/* Where rigid parenting puts the child: the parent's scale applies after its rotation, along
 * the parent's world axes. */
Placement rigid_placement(const SG_Spatial *child, const SG_Spatial *parent)
{
  const MT_Vector3 &ps = parent->GetWorldScaling();
  const MT_Vector3 &ls = child->GetLocalScaling();
  const MT_Vector3 turned = parent->GetWorldRotation() * child->GetLocalLocation();
  const MT_Point3 &pp = parent->GetWorldLocation();
  Placement p;
  p.scaling = MT_Vector3(ps[0] * ls[0], ps[1] * ls[1], ps[2] * ls[2]);
  p.rotation = parent->GetWorldRotation() * child->GetLocalRotation();
  // With the parent at (10, 0, 0), scaled (2, 1, 1) and turned 90 degrees about z, a child at
  // local (3, 0, 0) turns to (0, 3, 0) and lands at (10, 3, 0): the x scale no longer touches it.
  p.location = MT_Point3(pp[0] + ps[0] * turned[0], pp[1] + ps[1] * turned[1],
                         pp[2] + ps[2] * turned[2]);
  return p;
}

void write_world(SG_Spatial *child, const Placement &p)
{
  child->SetWorldScaling(p.scaling);
  child->SetWorldRotation(p.rotation);
  child->SetWorldLocation(p.location);
}

} // namespace

bool DV_NormalParentRelation::UpdateChild(SG_Spatial *child, const SG_Spatial *parent,
                                          bool &parentUpdated)
{
  if (!parentUpdated && !child->IsModified()) {
    return false;
  }
  // The flag is both input and output. Raising it when only the child was modified tells the
  // caller that nodes below this one need updating too.
  parentUpdated = true;
  if (parent != nullptr) {
    write_world(child, rigid_placement(child, parent));
  }
  else {
    child->CopyLocalToWorld();
  }
  child->SetMatrixDirty(true);
  child->SetModified(false);
  return true;
}

bool DV_VertexParentRelation::UpdateChild(SG_Spatial *child, const SG_Spatial *parent,
                                          bool &parentUpdated)
{
  if (!parentUpdated && !child->IsModified()) {
    return false;
  }
  // Only the parent's location is followed; its rotation and scale are left out, so the child
  // keeps its own orientation and size.
  child->SetWorldScaling(child->GetLocalScaling());
  MT_Point3 location = child->GetLocalLocation();
  if (parent != nullptr) {
    location += parent->GetWorldLocation();
  }
  child->SetWorldLocation(location);
  child->SetWorldRotation(child->GetLocalRotation());
  child->SetModified(false);
  child->SetMatrixDirty(true);
  return true;
}

bool DV_SlowParentRelation::UpdateChild(SG_Spatial *child, const SG_Spatial *parent,
                                        bool &parentUpdated)
{
  parentUpdated = true;
  Placement next;
  if (parent == nullptr) {
    next.scaling = child->GetLocalScaling();
    next.rotation = child->GetLocalRotation();
    next.location = child->GetLocalLocation();
  }
  else {
    const Placement target = rigid_placement(child, parent);
    // The first update with a parent jumps straight to the target, since the child's world
    // transform holds no earlier position to ease from.
    if (!m_initialized) {
      next = target;
      m_initialized = true;
    }
    else {
      // The weight is the share of the remaining way covered per update. With m_relax 4 it is 0.2,
      // so a coordinate at 0 with target 10 moves to (0 * 4 + 10) * 0.2 = 2, then to 3.6. With
      // m_relax 0 it is 1 and the child follows rigidly.
      const double w = 1.0 / (m_relax + 1.0);
      const MT_Vector3 &cs = child->GetWorldScaling();
      const MT_Point3 &cp = child->GetWorldLocation();
      next.scaling = (cs * m_relax + target.scaling) * w;
      next.location = MT_Point3((cp[0] * m_relax + target.location[0]) * w,
                                (cp[1] * m_relax + target.location[1]) * w,
                                (cp[2] * m_relax + target.location[2]) * w);
      // Blending matrices element by element would not give a rotation, so the turn is
      // interpolated between quaternions with the same weight.
      const MT_Quaternion from = child->GetWorldRotation().get_rotation();
      const MT_Quaternion to = target.rotation.get_rotation();
      next.rotation = MT_Mat3(from.slerp(to, w));
    }
  }
  write_world(child, next);
  child->SetModified(false);
  child->SetMatrixDirty(true);
  // The child may still be short of its target although nothing gets modified any more, so it has
  // to ask for another update itself.
  child->ActivateRescheduleUpdateCallback();
  return true;
}

namespace
{

// Elements are passed row by row with the origin in the last column, which is why the location is
// later read from m[0][3], m[1][3] and m[2][3].
MT_Mat4 as_mat4(const MT_Mat3 &basis, const MT_Point3 &origin)
{
  return MT_Mat4(basis[0][0], basis[0][1], basis[0][2], origin[0], basis[1][0], basis[1][1],
                 basis[1][2], origin[1], basis[2][0], basis[2][1], basis[2][2], origin[2], 0.0, 0.0,
                 0.0, 1.0);
}

} // namespace

bool DV_BoneParentRelation::UpdateChild(SG_Spatial *child, const SG_Spatial *parent,
                                        bool &parentUpdated)
{
  parentUpdated = true;
  bool result = false;
  void *armature = parent != nullptr ? parent->GetClientObject() : nullptr;
  MT_Mat4 pose;
  // The checks run left to right, so the reader is only asked once both pointers are known, and
  // pose is used only if pose_matrix succeeded.
  if (armature != nullptr && m_reader != nullptr &&
      m_reader->pose_matrix(armature, m_bone, pose)) {
    /* The child sits at the bone's tail. */
    MT_Mat3 basis = child->GetLocalRotation();
    const MT_Vector3 &ls = child->GetLocalScaling();
    basis.scale(ls[0], ls[1], ls[2]);
    MT_Point3 origin = child->GetLocalLocation();
    // The length is added along local y before the pose is applied, so the offset follows the bone
    // as it turns. For a bone of length 2, a local y of 0.5 becomes 2.5.
    origin[1] += m_reader->length(armature, m_bone);
    const MT_Xform p = parent->ComposeWorldTransform();
    // Read from right to left: the child's local transform, then the bone's pose, then the
    // armature's world transform.
    const MT_Mat4 m = as_mat4(p.basis(), p.origin()) * pose * as_mat4(basis, origin);
    MT_Vector3 scaling;
    for (int r = 0; r < 3; r++) {
      scaling[r] = MT_Vector3(m[r][0], m[r][1], m[r][2]).length();
    }
    MT_Mat3 rotation;
    for (int r = 0; r < 3; r++) {
      for (int c = 0; c < 3; c++) {
        rotation[r][c] = m[r][c] / scaling[c];
      }
    }
    child->SetWorldScaling(scaling);
    child->SetWorldRotation(rotation);
    child->SetWorldLocation(MT_Point3(m[0][3], m[1][3], m[2][3]));
    result = true;
  }
  else {
    // Without a usable bone the child falls back to its local transform. It is still written and
    // rescheduled, but the method returns false.
    child->CopyLocalToWorld();
  }
  child->SetModified(false);
  child->SetMatrixDirty(true);
  child->ActivateRescheduleUpdateCallback();
  return result;
}
