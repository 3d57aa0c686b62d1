/*
 * Gives each game armature its own pose, while the document object it came from lends itself to
 * the pose solver. PushGamePose swaps the game pose in and solves it if a new frame or a pose
 * write made that necessary, and PopGamePose swaps the document's pose back. ClaimActionFrame
 * decides which actuator may write the pose in a frame, the lowest priority number winning.
 * Channel wrappers are built on first use and constraint wrappers by BuildConstraintList; both
 * point into the game pose and must not outlive it.
 */
#include "QV_ArmatureObject.h"

#include "DV_QuorvixSceneConverter.h"
#include "QV_ArmatureChannel.h"
#include "QV_ArmatureConstraint.h"
#include "QV_BlendedActuator.h"
#include "QV_GamePose.h"

#include "QKE_action.h"
#include "QKE_armature.h"
#include "QKE_constraint.h"
#include "QVI_math_matrix.h"
#include "QVI_math_vector.h"

#include "armature_types.h"
#include "bone_types.h"
#include "constraint_types.h"
#include "object_types.h"
#include "pose_types.h"

#include <cmath>
#include <cstdio>
#include <cstring>

QV_ArmatureObject::QV_ArmatureObject(void *scene, const SG_CallbackSet &callbacks,
                                     Object *armature, Scene *document_scene)
    : DV_GameObject(scene, callbacks), m_objArma(armature),
      m_armature(static_cast<bArmature *>(armature->data)), m_scene(document_scene)
{
  game_copy_pose(&m_pose, armature->pose, 1);
  QVI_m4_copy(m_obmat, armature->obmat);
}

// The channel wrappers and the frame snapshot are not taken over: the wrappers belong to the other
// armature's pose, and the copy builds its own when first asked.
QV_ArmatureObject::QV_ArmatureObject(const QV_ArmatureObject &other)
    : DV_GameObject(other), m_objArma(other.m_objArma), m_armature(other.m_armature),
      m_scene(other.m_scene), m_lastframe(other.m_lastframe), m_timestep(other.m_timestep),
      m_activeAct(other.m_activeAct), m_activePriority(other.m_activePriority),
      m_lastapplyframe(other.m_lastapplyframe)
{
  /* Each copy animates its own pose, and its constraints act on it. */
  game_copy_pose(&m_pose, other.m_pose, 1);
  QVI_m4_copy(m_obmat, other.m_obmat);
  for (QV_ArmatureConstraint *constraint : other.m_constraints) {
    m_constraints.push_back(new QV_ArmatureConstraint(*constraint, this, m_pose));
  }
}

void QV_ArmatureObject::RelinkLogic(const std::map<SCA_IObject *, SCA_IObject *> &map)
{
  for (QV_ArmatureConstraint *constraint : m_constraints) {
    constraint->Relink(map);
  }
  DV_GameObject::RelinkLogic(map);
}

QV_ArmatureObject::~QV_ArmatureObject()
{
  // Channel and constraint wrappers hold pointers into m_pose, so they are deleted before the pose
  // is discarded.
  for (QV_ArmatureChannel *channel : m_channels) {
    delete channel;
  }
  for (QV_ArmatureConstraint *constraint : m_constraints) {
    delete constraint;
  }
  game_discard_pose(m_pose);
  game_discard_pose(m_framePose);
}

CValue *QV_ArmatureObject::MakeReplica()
{
  QV_ArmatureObject *replica = new QV_ArmatureObject(*this);
  if (replica == nullptr) {
    return nullptr;
  }
  replica->PrepareReplica();
  return replica;
}

// Each call needs one PopGamePose. There is a single place to keep the document's pose, so a
// second push before the pop would store the game pose there and lose the document's own.
void QV_ArmatureObject::PushGamePose()
{
  m_armpose = m_objArma->pose;
  m_objArma->pose = m_pose;
  if (m_pose == nullptr) {
    return;
  }
  m_pose->ctime = float(m_timestep);
  // The pose is already solved for the claimed frame. The swap above has still taken place, so the
  // caller pops in this case too.
  if (m_lastapplyframe == m_lastframe) {
    return;
  }
  // The solver reads constraint targets from their document objects, so these must carry the game
  // state before the solve and be restored only after it.
  for (QV_ArmatureConstraint *constraint : m_constraints) {
    constraint->UpdateTarget();
  }
  WriteToDocumentObject(m_objArma);
  QKE_pose_solve(m_scene, m_objArma);
  // The document object is shared with replicas of this armature, so the matrix recorded at
  // construction is put back after the solve.
  QVI_m4_copy(m_objArma->obmat, m_obmat);
  for (QV_ArmatureConstraint *constraint : m_constraints) {
    constraint->RestoreTarget();
  }
  m_lastapplyframe = m_lastframe;
}

void QV_ArmatureObject::PopGamePose()
{
  m_objArma->pose = m_armpose;
  m_armpose = nullptr;
}

// Returns true if the actuator may write the pose in this frame. With priorities 5, 2 and 7
// claiming in that order, 5 is accepted, 2 takes over after the pose is reset, and 7 is refused.
// An equal priority is accepted without a reset and so works on top of the earlier result. A null
// actuator only moves the frame on.
bool QV_ArmatureObject::ClaimActionFrame(QV_BlendedActuator *actuator, short priority,
                                         double time)
{
  // The first claim at a new time opens the frame. It forgets the last winner and takes a snapshot
  // of the pose, to which a stronger claim later in the frame can return. The snapshot's memory is
  // reused from frame to frame.
  if (time != m_lastframe) {
    m_activePriority = 9999;
    m_activeAct = nullptr;
    m_timestep = time - m_lastframe;
    m_lastframe = time;
    if (m_framePose != nullptr) {
      ReadGamePoseUnchecked(&m_framePose);
    }
    else {
      game_copy_pose(&m_framePose, m_pose, 0);
    }
  }
  if (actuator == nullptr) {
    return false;
  }
  if (m_activePriority < priority) {
    actuator->SetMixProgress(0.0f);
    return false;
  }
  if (priority < m_activePriority) {
    /* What lower priorities wrote this frame is dropped. */
    if (m_framePose != nullptr) {
      WriteGamePose(m_framePose);
    }
    // Makes the next PushGamePose solve again, even where there was no snapshot to write back.
    m_lastapplyframe = -1.0;
    if (m_activeAct != nullptr && m_activeAct != actuator) {
      m_activeAct->SetMixProgress(0.0f);
    }
  }
  m_activePriority = priority;
  m_lastframe = time;
  m_activeAct = actuator;
  return true;
}

// Copies values into the game pose and marks the solve as out of date. Passing the game pose
// itself skips the copy but still marks it, which suits a caller that changed the pose in place.
void QV_ArmatureObject::WriteGamePose(bPose *pose)
{
  if (pose == nullptr || m_pose == nullptr) {
    return;
  }
  if (pose != m_pose) {
    game_copy_pose_values(m_pose, pose);
  }
  m_lastapplyframe = -1.0;
}

void QV_ArmatureObject::ReadGamePose(bPose **pose)
{
  if (*pose == m_pose) {
    return;
  }
  ReadGamePoseUnchecked(pose);
}

// Fills the caller's pose, or allocates one if the pointer is null. A caller that keeps the
// pointer therefore allocates once and gets plain value copies afterwards.
void QV_ArmatureObject::ReadGamePoseUnchecked(bPose **pose)
{
  if (*pose != nullptr) {
    game_copy_pose_values(*pose, m_pose);
  }
  else {
    game_copy_pose(pose, m_pose, 0);
  }
}

// Brings the pose up to date before reading it. The output is flat, four values for each first
// index: pose_mat[3][0] lands in matrix[12]. Without a channel for the bone the matrix is left
// untouched and the result is false.
bool QV_ArmatureObject::BonePoseMatrix(const Bone *bone, double matrix[16])
{
  PushGamePose();
  const bPoseChannel *pchan = m_pose ? QKE_pose_channel_lookup(m_pose, bone->name) : nullptr;
  if (pchan != nullptr) {
    for (int c = 0; c < 4; c++) {
      for (int r = 0; r < 4; r++) {
        matrix[c * 4 + r] = pchan->pose_mat[c][r];
      }
    }
  }
  PopGamePose();
  return pchan != nullptr;
}

float QV_ArmatureObject::BoneLength(const Bone *bone) const
{
  return QVI_v3_dist(bone->head, bone->tail);
}

// Runs once; a list that has entries is kept as it is. The wrappers follow the order of the pose's
// channels, which gives the index used by FindChannel its meaning.
void QV_ArmatureObject::BuildChannelList()
{
  if (!m_channels.empty() || m_pose == nullptr) {
    return;
  }
  for (bPoseChannel *pchan = static_cast<bPoseChannel *>(m_pose->chanbase.first); pchan;
       pchan = pchan->next) {
    m_channels.push_back(new QV_ArmatureChannel(this, pchan));
  }
}

QV_ArmatureChannel *QV_ArmatureObject::FindChannel(int index)
{
  BuildChannelList();
  return index >= 0 && index < int(m_channels.size()) ? m_channels[size_t(index)] : nullptr;
}

QV_ArmatureChannel *QV_ArmatureObject::FindChannel(const char *name)
{
  BuildChannelList();
  for (QV_ArmatureChannel *channel : m_channels) {
    if (std::strcmp(channel->GetPoseChannel()->name, name) == 0) {
      return channel;
    }
  }
  return nullptr;
}

namespace
{

/* The constraint kinds the game evaluates. */
bool game_constraint(short type)
{
  switch (type) {
    case 2:  /* TRACK_TO */
    case 3:  /* IK */
    case 8:  /* COPY_ROTATION */
    case 9:  /* COPY_LOCATION */
    case 10: /* COPY_SCALE */
    case 13: /* LOCKED_TRACK */
    case 14: /* LIMIT_DISTANCE */
    case 15: /* STRETCH_TO */
    case 16: /* FLOOR */
    case 18: /* CLAMP_TO */
    case 19: /* TRANSFORM */
      return true;
    default:
      return false;
  }
}

} // namespace

// Rebuilds the list from the pose and deletes the old wrappers, so pointers obtained from
// FindConstraint before this call are no longer valid.
void QV_ArmatureObject::BuildConstraintList(DV_QuorvixSceneConverter *converter)
{
  for (QV_ArmatureConstraint *constraint : m_constraints) {
    delete constraint;
  }
  m_constraints.clear();
  if (m_pose == nullptr) {
    return;
  }
  for (bPoseChannel *pchan = static_cast<bPoseChannel *>(m_pose->chanbase.first); pchan;
       pchan = pchan->next) {
    for (bConstraint *con = static_cast<bConstraint *>(pchan->constraints.first); con;
         con = con->next) {
      if ((con->flag & CONSTRAINT_DISABLE) || !game_constraint(con->type)) {
        continue;
      }
      DV_GameObject *found[2] = {nullptr, nullptr};
      const ConstraintTypeRecord *info = QKE_constraint_typeinfo_of(con);
      if (info != nullptr && info->collect_targets != nullptr && converter != nullptr) {
        ListBase targets = {nullptr, nullptr};
        info->collect_targets(con, &targets);
        int i = 0;
        // The position advances even for a target that is skipped, so the slots keep their
        // meaning: if the first target is this armature's own object, found[0] stays null and the
        // second target still lands in found[1].
        for (bConstraintTarget *ct = static_cast<bConstraintTarget *>(targets.first);
             ct != nullptr && i < 2; ct = ct->next, i++) {
          if (ct->tar != nullptr && ct->tar != m_objArma) {
            found[i] = converter->FindGameObject(ct->tar);
          }
        }
        // The target list goes back to the constraint type that filled it, after the last use of
        // its entries.
        if (info->return_targets != nullptr) {
          info->return_targets(con, &targets, 1);
        }
      }
      m_constraints.push_back(new QV_ArmatureConstraint(this, pchan, con, found[0], found[1]));
    }
  }
}

bool QV_ArmatureObject::ForgetObject(SCA_IObject *object)
{
  bool cleared = DV_GameObject::ForgetObject(object);
  for (QV_ArmatureConstraint *constraint : m_constraints) {
    // The call stands left of the "or" so that it runs for every constraint; the other way round,
    // the first success would keep the remaining ones from dropping their pointers.
    cleared = constraint->ForgetObject(object) || cleared;
  }
  return cleared;
}

QV_ArmatureConstraint *QV_ArmatureObject::FindConstraint(int index)
{
  return index >= 0 && index < int(m_constraints.size()) ? m_constraints[size_t(index)] :
                                                          nullptr;
}

PyObjectPlus *QV_ArmatureObject::ArmatureConstraintScript(const char *channel,
                                                         const char *constraint)
{
  return FindConstraint(channel, constraint);
}

QV_ArmatureConstraint *QV_ArmatureObject::FindConstraint(const char *channel,
                                                         const char *constraint)
{
  char name[64];
  // Same format as the name made in the constraint's constructor: "Arm" and "Reach" search for
  // "Arm:Reach".
  std::snprintf(name, sizeof(name), "%s:%s", channel, constraint);
  for (QV_ArmatureConstraint *c : m_constraints) {
    if (std::strcmp(c->GetName(), name) == 0) {
      return c;
    }
  }
  return nullptr;
}
