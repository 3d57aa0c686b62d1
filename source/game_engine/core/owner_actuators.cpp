/* The parent, state, visibility and dynamics actuators: each changes its owner once per
 * positive event and never stays active. */
#include "DV_ParentActuator.h"
#include "DV_SCA_DynamicActuator.h"
#include "DV_StateActuator.h"
#include "DV_VisibilityActuator.h"

#include "DV_ActiveScene.h"
#include "DV_ActuatorTarget.h"
#include "DV_GameObject.h"
#include "DV_IPhysicsController.h"

// PrepareReplica is called on the finished copy, which lets DV_ParentActuator's version note the
// copied parent.
static CValue *prepared(SCA_IActuator *replica)
{
  if (replica != nullptr) {
    replica->PrepareReplica();
  }
  return replica;
}

DV_ParentActuator::DV_ParentActuator(SCA_IObject *owner, int mode, bool compound, bool ghost,
                                     DV_GameObject *parent)
    : SCA_IActuator(owner, KIND), m_mode(mode), m_compound(compound), m_ghost(ghost),
      m_parent(parent)
{
  DV_NoteTarget(m_parent, this);
}

// Undoes the note made in the constructor or in PrepareReplica, so that the parent does not keep a
// pointer to a deleted actuator.
DV_ParentActuator::~DV_ParentActuator()
{
  DV_ForgetTarget(m_parent, this);
}

void DV_ParentActuator::SetParentObject(DV_GameObject *parent)
{
  DV_SwitchTarget(m_parent, parent, this);
}

bool DV_ParentActuator::Step()
{
  if (TakeNegativeOnly() || m_owner == nullptr) {
    return false;
  }
  DV_GameObject *owner = static_cast<DV_GameObject *>(m_owner);
  // Setting without a parent object does nothing, while removing ignores m_parent and detaches the
  // owner from whatever parent it has.
  if (m_mode == DV_PARENT_SET && m_parent != nullptr) {
    owner->SetParent(m_parent, m_compound, m_ghost);
  }
  else if (m_mode == DV_PARENT_REMOVE) {
    owner->RemoveParent(DV_GetActiveScene());
  }
  return false;
}

CValue *DV_ParentActuator::MakeReplica()
{
  return prepared(new DV_ParentActuator(*this));
}

// The copy carries the parent pointer but has not been noted with that object yet. Its destructor
// will call DV_ForgetTarget for itself, so it needs its own note.
void DV_ParentActuator::PrepareReplica()
{
  SCA_IActuator::PrepareReplica();
  DV_NoteTarget(m_parent, this);
}

// Returns true only if this actuator really pointed at the object, and just clears the pointer
// without calling DV_ForgetTarget.
bool DV_ParentActuator::ForgetObject(SCA_IObject *object)
{
  if (object == nullptr || object != m_parent) {
    return false;
  }
  m_parent = nullptr;
  return true;
}

// A parent absent from the map is kept, so an actuator can go on pointing at an object outside the
// copied group.
void DV_ParentActuator::RetargetObjects(const std::map<SCA_IObject *, SCA_IObject *> &map)
{
  auto it = map.find(m_parent);
  if (m_parent != nullptr && it != map.end()) {
    SetParentObject(static_cast<DV_GameObject *>(it->second));
  }
}

/* One queue of waiting state actuators for every object: linked into a logic manager's list of
 * active groups ahead of the objects' own queues. */
static SG_QList &state_actuator_queue()
{
  static SG_QList queue;
  return queue;
}

DV_StateActuator::DV_StateActuator(SCA_IObject *owner, int operation, unsigned int mask)
    : SCA_IActuator(owner, KIND), m_operation(operation), m_mask(int(mask))
{
}

// Keeps each owner's waiting actuators side by side in rising priority, with the owner remembering
// the first of its run. An actuator that is already queued, or has no owner, is left alone.
void DV_StateActuator::JoinActiveQueue(SG_DList &active_list)
{
  if (!QEmpty() || m_owner == nullptr) {
    return;
  }
  SG_QList &queue = state_actuator_queue();
  /* An empty queue may still sit in the list of a logic manager that is gone. */
  const bool waiting = !queue.QEmpty();
  SCA_IActuator *first = m_owner->FirstQueuedStateActuator();
  if (first == nullptr) {
    queue.QAddBack(this);
    m_owner->SetFirstQueuedStateActuator(this);
  }
  else if (first->ExecutePriority() >= m_execute_priority) {
    // Inserting behind the predecessor puts this one directly before the owner's first, and it
    // becomes the new first. Equal priority takes this path too, so the later arrival runs ahead.
    first->QPrev()->QAddFront(this);
    m_owner->SetFirstQueuedStateActuator(this);
  }
  else {
    /* After the owner's queued ones of lower priority; they follow each other. */
    SG_QList *last = first;
    // With priorities 1, 3, 5 queued and 4 joining, the walk passes 3 and stops at 5, giving 1, 3,
    // 4, 5. The end of the ring is the queue head, which is not an actuator and must not be read
    // as one.
    for (SG_QList *next = last->QNext(); next != &queue;) {
      auto *brick = static_cast<SCA_IActuator *>(next);
      if (brick->Owner() != m_owner || brick->ExecutePriority() >= m_execute_priority) {
        break;
      }
      last = next;
      next = next->QNext();
    }
    last->QAddFront(this);
  }
  // The flag was read before the insertion, since the queue is never empty afterwards. Delinking
  // first takes the queue out of any list it was left in before it joins this one.
  if (!waiting) {
    queue.Delink();
    active_list.AddFront(&queue);
  }
}

void DV_StateActuator::LeaveActiveQueue()
{
  if (m_owner != nullptr && m_owner->FirstQueuedStateActuator() == this) {
    SG_QList *next = QNext();
    auto *brick = static_cast<SCA_IActuator *>(next);
    // The comparison with the queue head must come before Owner() is called, because the head is a
    // plain SG_QList. If the next entry belongs to another object, this owner has none left.
    m_owner->SetFirstQueuedStateActuator(
        next != &state_actuator_queue() && brick->Owner() == m_owner ? brick : nullptr);
  }
  // When the last entry leaves, the shared queue also leaves the active list, so no empty group
  // stays behind.
  if (QDelink() && state_actuator_queue().QEmpty()) {
    state_actuator_queue().Delink();
  }
}

bool DV_StateActuator::Step()
{
  if (m_owner != nullptr) {
    // Done ahead of the early return, so it also happens on a negative event. The next actuator of
    // this owner to join then starts a new run at the back of the queue.
    m_owner->SetFirstQueuedStateActuator(nullptr);
  }
  if (TakeNegativeOnly() || m_owner == nullptr) {
    return false;
  }
  const unsigned int state = m_owner->State();
  const unsigned int mask = unsigned(m_mask);
  // With state 5 (binary 101) and mask 3 (011), CPY gives 3, SET gives 7, CLR gives 4 and NEG
  // gives 6.
  switch (m_operation) {
    case DV_STATE_OP_CPY: m_owner->ChangeState(mask); break;
    case DV_STATE_OP_SET: m_owner->ChangeState(state | mask); break;
    case DV_STATE_OP_CLR: m_owner->ChangeState(state & ~mask); break;
    case DV_STATE_OP_NEG: m_owner->ChangeState(state ^ mask); break;
    default: break;
  }
  return false;
}

CValue *DV_StateActuator::MakeReplica()
{
  return prepared(new DV_StateActuator(*this));
}

DV_VisibilityActuator::DV_VisibilityActuator(SCA_IObject *owner, bool visible, bool occlusion,
                                             bool recursive)
    : SCA_IActuator(owner, KIND), m_visible(visible), m_occlusion(occlusion),
      m_recursive(recursive)
{
}

bool DV_VisibilityActuator::Step()
{
  if (TakeNegativeOnly() || m_owner == nullptr) {
    return false;
  }
  DV_GameObject *owner = static_cast<DV_GameObject *>(m_owner);
  owner->SetVisible(m_visible, m_recursive);
  owner->SetOccluder(m_occlusion, m_recursive);
  // Runs last so that it follows both the visibility and the occluder change.
  owner->UpdateBuckets(m_recursive);
  return false;
}

CValue *DV_VisibilityActuator::MakeReplica()
{
  return prepared(new DV_VisibilityActuator(*this));
}

DV_SCA_DynamicActuator::DV_SCA_DynamicActuator(SCA_IObject *owner, short operation, float mass)
    : SCA_IActuator(owner, KIND), m_operation(operation), m_mass(mass)
{
}

bool DV_SCA_DynamicActuator::Step()
{
  if (TakeNegativeOnly() || m_owner == nullptr) {
    return false;
  }
  DV_GameObject *owner = static_cast<DV_GameObject *>(m_owner);
  DV_IPhysicsController *controller = owner->GetPhysicsController();
  // A physics controller is required for all the operations, even for restoring and suspending,
  // which go through the owner.
  if (controller == nullptr) {
    return false;
  }
  switch (m_operation) {
    case DV_DYN_RESTORE_DYNAMICS: owner->RestoreDynamics(); break;
    case DV_DYN_DISABLE_DYNAMICS: owner->SuspendDynamics(); break;
    case DV_DYN_ENABLE_RIGID_BODY: controller->SetRigidBody(true); break;
    case DV_DYN_DISABLE_RIGID_BODY: controller->SetRigidBody(false); break;
    case DV_DYN_SET_MASS: controller->SetMass(m_mass); break;
    default: break;
  }
  return false;
}

CValue *DV_SCA_DynamicActuator::MakeReplica()
{
  return prepared(new DV_SCA_DynamicActuator(*this));
}
