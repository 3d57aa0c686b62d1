/* The ways a node follows its parent: rigidly with scale (normal), by position only (vertex),
 * easing toward the rigid place (slow), or at the tail of one bone of an armature (bone). */
#pragma once

#include "SG_ParentRelation.h"

#include "MT_Mat4.h"

struct Bone;

/* What the armature behind a parent node's client object answers for one of its bones: the
 * current pose matrix (false when it has no such bone) and the bone's length. Whoever makes the
 * relation knows what the client objects are and supplies the two. */
struct DV_BonePoseReader {
  bool (*pose_matrix)(void *armature, const Bone *bone, MT_Mat4 &pose);
  float (*length)(void *armature, const Bone *bone);
};

class DV_NormalParentRelation : public SG_ParentRelation
{
public:
  bool UpdateChild(SG_Spatial *child, const SG_Spatial *parent, bool &parentUpdated) override;
  SG_ParentRelation *Clone() override { return new DV_NormalParentRelation; }
};

class DV_VertexParentRelation : public SG_ParentRelation
{
public:
  /* Leaves parentUpdated as it came: the child's own change does not reach its children. */
  bool UpdateChild(SG_Spatial *child, const SG_Spatial *parent, bool &parentUpdated) override;
  SG_ParentRelation *Clone() override { return new DV_VertexParentRelation; }
  bool IsVertexRelation() override { return true; }
};

class DV_SlowParentRelation : public SG_ParentRelation
{
public:
  /* relax 0 follows at once; larger values lag more. */
  explicit DV_SlowParentRelation(double relax) : m_relax(relax) {}
  /* Runs every frame and reschedules the node, so it keeps converging. */
  bool UpdateChild(SG_Spatial *child, const SG_Spatial *parent, bool &parentUpdated) override;
  /* Starts over: the first update of the copy jumps to the target. */
  SG_ParentRelation *Clone() override { return new DV_SlowParentRelation(m_relax); }
  bool IsSlowRelation() override { return true; }
  double GetRelax() const { return m_relax; }
  void SetRelax(double relax) { m_relax = relax; }

private:
  double m_relax;
  bool m_initialized = false;
};

class DV_BoneParentRelation : public SG_ParentRelation
{
public:
  /* Neither is owned; clones share both. */
  DV_BoneParentRelation(const Bone *bone, const DV_BonePoseReader *reader)
      : m_bone(bone), m_reader(reader)
  {
  }
  /* Runs every frame (the bone may move) and reschedules the node. Without a parent, an
   * armature or its answer: world = local, and false. */
  bool UpdateChild(SG_Spatial *child, const SG_Spatial *parent, bool &parentUpdated) override;
  SG_ParentRelation *Clone() override { return new DV_BoneParentRelation(m_bone, m_reader); }

private:
  const Bone *m_bone;
  const DV_BonePoseReader *m_reader;
};
