/*
 * Acts on one constraint of the owning armature when a logic event arrives: it switches the
 * constraint on or off, gives it new targets or sets its weight; the RUN type instead claims an
 * action frame. The constraint is found by channel and constraint name, and looked up again when
 * the owner changes. The two target objects are plain pointers registered with the DV_ target
 * helpers, so construction, replication, retargeting and destruction must keep that registration
 * in step with the two fields.
 */
#include "QV_ArmatureActuator.h"

#include "DV_ActuatorTarget.h"
#include "DV_GameObject.h"
#include "QV_ArmatureConstraint.h"
#include "QV_ArmatureObject.h"
#include "ScriptAttributeDef.h"
#include "ScriptTypeRecord.h"

#include "constraint_settings_types.h"
#include "constraint_types.h"

QV_ArmatureActuator::QV_ArmatureActuator(SCA_IObject *owner, int type, const char *channel,
                                         const char *constraint, DV_GameObject *target,
                                         DV_GameObject *subtarget, float weight)
    : SCA_IActuator(owner, KIND), m_gametarget(target), m_gamesubtarget(subtarget),
      m_posechannel(channel), m_constraintname(constraint), m_weight(weight), m_type(type)
{
  /* Deleting a target clears it here. */
  DV_NoteTarget(m_gametarget, this);
  DV_NoteTarget(m_gamesubtarget, this);
  // Needs the owner and both names, so it runs after the initializers have set them.
  FindConstraint();
}

QV_ArmatureActuator::~QV_ArmatureActuator()
{
  DV_ForgetTarget(m_gametarget, this);
  DV_ForgetTarget(m_gamesubtarget, this);
}

void QV_ArmatureActuator::FindConstraint()
{
  m_constraint = nullptr;
  // Kind 0 is what permits the unchecked cast to an armature. For other owners m_constraint stays
  // null, which Step tests before use. Unset names are looked up as empty strings.
  if (Owner() != nullptr && Owner()->GameObjectKind() == 0) {
    m_constraint = static_cast<QV_ArmatureObject *>(Owner())->FindConstraint(
        m_posechannel.Text() ? m_posechannel.Text() : "",
        m_constraintname.Text() ? m_constraintname.Text() : "");
  }
}

void QV_ArmatureActuator::AssignOwner(SCA_IObject *owner)
{
  // The base must store the new owner first, because FindConstraint reads it through Owner().
  SCA_IActuator::AssignOwner(owner);
  FindConstraint();
}

// The slot is a reference to one of the two target fields, so the same code serves both. Setting
// the object already held changes nothing.
void QV_ArmatureActuator::Retarget(DV_GameObject *&slot, DV_GameObject *object)
{
  if (slot == object) {
    return;
  }
  DV_SwitchTarget(slot, object, this);
}

void QV_ArmatureActuator::RetargetObjects(const std::map<SCA_IObject *, SCA_IObject *> &map)
{
  for (DV_GameObject **slot : {&m_gametarget, &m_gamesubtarget}) {
    // The map leads from old objects to their replacements. A null target, or one that is not in
    // the map, stays as it is.
    auto it = *slot != nullptr ? map.find(*slot) : map.end();
    if (it != map.end()) {
      Retarget(*slot, static_cast<DV_GameObject *>(it->second));
    }
  }
}

CValue *QV_ArmatureActuator::MakeReplica()
{
  QV_ArmatureActuator *replica = new QV_ArmatureActuator(*this);
  if (replica == nullptr) {
    return nullptr;
  }
  replica->PrepareReplica();
  return replica;
}

void QV_ArmatureActuator::PrepareReplica()
{
  // Registration is per actuator, and copying the pointers does not register the copy. The
  // destructor later withdraws these two entries.
  DV_NoteTarget(m_gametarget, this);
  DV_NoteTarget(m_gamesubtarget, this);
  SCA_IActuator::PrepareReplica();
}

bool QV_ArmatureActuator::ForgetObject(SCA_IObject *object)
{
  bool cleared = false;
  if (object == m_gametarget) {
    m_gametarget = nullptr;
    cleared = true;
  }
  // Not an else branch, since one object may be both target and subtarget.
  if (object == m_gamesubtarget) {
    m_gamesubtarget = nullptr;
    cleared = true;
  }
  return cleared;
}

bool QV_ArmatureActuator::Step(double current_time, bool)
{
  // A negative event alone does nothing. When a positive one arrived in the same step, the action
  // is still carried out.
  if (m_negative_event && !m_positive_event) {
    ClearEvents();
    return false;
  }
  ClearEvents();
  bConstraint *con = m_constraint ? m_constraint->GetConstraint() : nullptr;
  switch (m_type) {
    case RUN:
      if (Owner() != nullptr && Owner()->GameObjectKind() == 0) {
        // RUN plays no action itself, so it claims the frame without an actuator and at priority
        // 0. It returns true, while the other types make one change and return false.
        static_cast<QV_ArmatureObject *>(Owner())->ClaimActionFrame(nullptr, 0, current_time);
      }
      return true;
    case ENABLE:
      if (con != nullptr) {
        con->flag &= ~CONSTRAINT_OFF;
      }
      break;
    case DISABLE:
      if (con != nullptr) {
        con->flag |= CONSTRAINT_OFF;
      }
      break;
    case SETTARGET:
      // Uses the wrapper and not con, and passes null on for a target that is unset or was
      // deleted.
      if (m_constraint != nullptr) {
        m_constraint->SetTarget(m_gametarget);
        m_constraint->SetSubtarget(m_gamesubtarget);
      }
      break;
    case SETWEIGHT:
      // The type is checked before the cast because data has a different layout for other
      // constraint types; those are left alone.
      if (con != nullptr && con->type == CONSTRAINT_TYPE_KINEMATIC && con->data != nullptr) {
        static_cast<bKinematicConstraint *>(con->data)->weight = m_weight;
      }
      break;
    default:
      break;
  }
  return false;
}

PyObject *QV_ArmatureActuator::GetObjectAttribute(PyObjectPlus *self,
                                                  const ScriptAttributeDef *def)
{
  auto *act = static_cast<QV_ArmatureActuator *>(self);
  // One getter serves three attributes and tells them apart by the first letter: 'c' for
  // constraint, 't' for target, anything else for subtarget. A new attribute sharing this getter
  // needs an initial that fits this test.
  PyObjectPlus *object = def->name[0] == 'c' ? static_cast<PyObjectPlus *>(act->m_constraint) :
                         def->name[0] == 't' ? act->m_gametarget :
                                               act->m_gamesubtarget;
  return PyObjectPlus::SharedProxyOrNone(object);
}

int QV_ArmatureActuator::SetObjectAttribute(PyObjectPlus *self, const ScriptAttributeDef *def,
                                            PyObject *value)
{
  auto *act = static_cast<QV_ArmatureActuator *>(self);
  DV_GameObject *object = nullptr;
  if (!DV_ConvertToGameObject(value, &object, true,
                              "actuator.object = value: QV_ArmatureActuator")) {
    return 1;
  }
  // The read-only "constraint" has no setter, so testing for 't' is enough here.
  act->Retarget(def->name[0] == 't' ? act->m_gametarget : act->m_gamesubtarget, object);
  return 0;
}

// Assigning these fields does not touch the constraint by itself: a new weight or target reaches
// it when Step next runs with the matching type.
ScriptAttributeDef QV_ArmatureActuator::Attributes[] = {
    SCRIPT_ATTRIBUTE_INT_RW("type", 0, 4, false, QV_ArmatureActuator, m_type),
    SCRIPT_ATTRIBUTE_FUNCTION("constraint", SCRIPT_ATTR_RO,
                              QV_ArmatureActuator::GetObjectAttribute, nullptr),
    SCRIPT_ATTRIBUTE_FUNCTION("target", SCRIPT_ATTR_RW, QV_ArmatureActuator::GetObjectAttribute,
                              QV_ArmatureActuator::SetObjectAttribute),
    SCRIPT_ATTRIBUTE_FUNCTION("subtarget", SCRIPT_ATTR_RW,
                              QV_ArmatureActuator::GetObjectAttribute,
                              QV_ArmatureActuator::SetObjectAttribute),
    SCRIPT_ATTRIBUTE("weight", SCRIPT_ATTR_FLOAT, SCRIPT_ATTR_RW, 0, 0, 0.0f, 1.0f, true,
                     QV_ArmatureActuator, m_weight, 0, 1, nullptr),
    SCRIPT_ATTRIBUTE_NULL,
};

SCRIPT_TYPE_RECORD(QV_ArmatureActuator, SCA_ILogicBrick, nullptr, Attributes)
