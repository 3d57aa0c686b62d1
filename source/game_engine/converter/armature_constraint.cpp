/*
 * Links one bone constraint of a pose to the game objects that steer it. Around a pose solve,
 * UpdateTarget writes the state of those game objects into the document objects the constraint
 * reads, and RestoreTarget puts back the matrices and poses recorded when the wrapper was built.
 * While a target or subtarget slot is filled, the armature is noted on that object as a referrer,
 * so code that changes a slot has to keep the note in step. Scripts reach the constraint through
 * one getter and one setter, which pick the field by comparing attribute names.
 */
#include "QV_ArmatureConstraint.h"

#include "DV_GameObject.h"
#include "QV_ArmatureObject.h"
#include "ScriptAttributeDef.h"
#include "ScriptTypeRecord.h"

#include "QKE_action.h"
#include "QVI_math_matrix.h"

#include "constraint_settings_types.h"
#include "constraint_types.h"
#include "object_types.h"
#include "pose_types.h"

#include <cstdio>
#include <cstring>

QV_ArmatureConstraint::QV_ArmatureConstraint(QV_ArmatureObject *armature,
                                             bPoseChannel *posechannel, bConstraint *constraint,
                                             DV_GameObject *target, DV_GameObject *subtarget)
    : m_constraint(constraint), m_posechannel(posechannel), m_armature(armature),
      m_target(target), m_subtarget(subtarget)
{
  // The lookup key is channel name, colon, constraint name: channel "Arm" with constraint "Reach"
  // gives "Arm:Reach". QV_ArmatureObject::FindConstraint builds its search key in the same format,
  // so the two must change together.
  std::snprintf(m_name, sizeof(m_name), "%s:%s", posechannel->name, constraint->name);
  QVI_m4_identity(m_blendmat);
  QVI_m4_identity(m_blendsubmat);
  // The matrix and pose are recorded now because UpdateTarget later overwrites them in the
  // document object. The pose is kept only for an armature, so a non-null m_pose also tells
  // push_target and RestoreTarget that there is a pose to swap.
  if (target != nullptr && (m_blendtarget = target->GetDocumentObject()) != nullptr) {
    QVI_m4_copy(m_blendmat, m_blendtarget->obmat);
    m_pose = m_blendtarget->type == OB_ARMATURE ? m_blendtarget->pose : nullptr;
  }
  if (subtarget != nullptr && (m_blendsubtarget = subtarget->GetDocumentObject()) != nullptr) {
    QVI_m4_copy(m_blendsubmat, m_blendsubtarget->obmat);
    m_subpose = m_blendsubtarget->type == OB_ARMATURE ? m_blendsubtarget->pose : nullptr;
  }
  if (m_armature != nullptr) {
    // One note is made per filled slot, so an object serving as both target and subtarget is noted
    // twice. The destructor walks the slots in the same way and takes back one note for each.
    for (DV_GameObject *object : {m_target, m_subtarget}) {
      if (object != nullptr) {
        object->NoteReferringObject(m_armature);
      }
    }
  }
}

// Copies a constraint wrapper for a replicated armature. The recorded matrices and poses come from
// the other wrapper rather than from the document objects, so both wrappers restore the same
// state. The targets are still the original's objects until Relink exchanges them.
QV_ArmatureConstraint::QV_ArmatureConstraint(const QV_ArmatureConstraint &other,
                                             QV_ArmatureObject *armature, bPose *pose)
    : PyObjectPlus(other), m_constraint(nullptr), m_posechannel(nullptr), m_armature(armature),
      m_target(other.m_target), m_subtarget(other.m_subtarget),
      m_blendtarget(other.m_blendtarget), m_blendsubtarget(other.m_blendsubtarget),
      m_pose(other.m_pose), m_subpose(other.m_subpose)
{
  std::memcpy(m_name, other.m_name, sizeof(m_name));
  QVI_m4_copy(m_blendmat, other.m_blendmat);
  QVI_m4_copy(m_blendsubmat, other.m_blendsubmat);
  if (pose != nullptr && other.m_posechannel != nullptr && other.m_constraint != nullptr) {
    // The channel and constraint pointers of the other wrapper lead into the other armature's
    // pose, so the counterparts are looked up by name in the pose given here. If either name is
    // not found, m_constraint stays null: UpdateTarget and RestoreTarget then do nothing, and
    // script access raises an error.
    m_posechannel = QKE_pose_channel_lookup(pose, other.m_posechannel->name);
    for (bConstraint *con = m_posechannel ? static_cast<bConstraint *>(
                                                m_posechannel->constraints.first) :
                                            nullptr;
         con != nullptr; con = con->next) {
      if (std::strcmp(con->name, other.m_constraint->name) == 0) {
        m_constraint = con;
        break;
      }
    }
  }
  if (m_armature != nullptr) {
    for (DV_GameObject *object : {m_target, m_subtarget}) {
      if (object != nullptr) {
        object->NoteReferringObject(m_armature);
      }
    }
  }
}

// Exchanges targets for their replicas after objects were copied together. The referrer note moves
// from the old object to the replica before the slot is overwritten. A target that is not in the
// map was not copied along, and the slot goes on pointing at it.
void QV_ArmatureConstraint::Relink(const std::map<SCA_IObject *, SCA_IObject *> &map)
{
  for (DV_GameObject **slot : {&m_target, &m_subtarget}) {
    // A null slot takes map.end() as its result and so falls through the test below without a
    // lookup.
    auto it = *slot != nullptr ? map.find(*slot) : map.end();
    if (it != map.end()) {
      DV_GameObject *replica = static_cast<DV_GameObject *>(it->second);
      if (m_armature != nullptr) {
        (*slot)->ForgetReferringObject(m_armature);
        replica->NoteReferringObject(m_armature);
      }
      *slot = replica;
    }
  }
}

QV_ArmatureConstraint::~QV_ArmatureConstraint()
{
  if (m_armature != nullptr) {
    for (DV_GameObject *object : {m_target, m_subtarget}) {
      // Slots emptied by ForgetObject are null here, so no call is made through them.
      if (object != nullptr) {
        object->ForgetReferringObject(m_armature);
      }
    }
  }
}

// Shared by both setters; the slot is passed by reference so that it can be replaced. Nothing
// happens if the constraint has no document object on that side, since UpdateTarget would have
// nowhere to write the new object's state. A null object empties the slot.
void QV_ArmatureConstraint::Retarget(DV_GameObject *&slot, DV_GameObject *object,
                                     const Object *document)
{
  if (document == nullptr || object == slot) {
    return;
  }
  if (m_armature != nullptr) {
    if (slot != nullptr) {
      slot->ForgetReferringObject(m_armature);
    }
    if (object != nullptr) {
      object->NoteReferringObject(m_armature);
    }
  }
  slot = object;
}

void QV_ArmatureConstraint::SetTarget(DV_GameObject *target)
{
  Retarget(m_target, target, m_blendtarget);
}

void QV_ArmatureConstraint::SetSubtarget(DV_GameObject *subtarget)
{
  Retarget(m_subtarget, subtarget, m_blendsubtarget);
}

// Drops pointers to an object without calling ForgetReferringObject on it. Both slots are tested
// because one object may fill both. The result tells the armature whether anything was cleared.
bool QV_ArmatureConstraint::ForgetObject(SCA_IObject *object)
{
  bool cleared = false;
  if (object != nullptr && object == m_target) {
    m_target = nullptr;
    cleared = true;
  }
  if (object != nullptr && object == m_subtarget) {
    m_subtarget = nullptr;
    cleared = true;
  }
  return cleared;
}

/* A target armature's game pose stands in for its document pose. */
static void push_target(DV_GameObject *target, Object *document, bPose *recorded)
{
  target->WriteToDocumentObject(document);
  // The cast to an armature is made only for kind 0, and only when the document object had a pose
  // to record. A target that fails either test leaves the document pose as it is.
  if (recorded != nullptr && target->GameObjectKind() == 0) {
    // The document object merely borrows the game pose; RestoreTarget has to put the recorded one
    // back after the solve.
    document->pose = static_cast<QV_ArmatureObject *>(target)->GamePose();
  }
}

// Called for each constraint before the armature solves its pose. A constraint that is switched
// off is skipped. So is one whose document target exists but whose game object is gone, and in
// that case the subtarget is not written either.
void QV_ArmatureConstraint::UpdateTarget()
{
  if (m_constraint == nullptr || (m_constraint->flag & CONSTRAINT_OFF) ||
      (m_blendtarget != nullptr && m_target == nullptr)) {
    return;
  }
  // The test above has already ruled out a null m_target whenever m_blendtarget is set. The
  // subtarget has no such early exit and needs its own null check.
  if (m_blendtarget != nullptr) {
    push_target(m_target, m_blendtarget, m_pose);
  }
  if (m_blendsubtarget != nullptr && m_subtarget != nullptr) {
    push_target(m_subtarget, m_blendsubtarget, m_subpose);
  }
}

// Undoes UpdateTarget after the solve. The conditions must match those of UpdateTarget, and
// neither the flag nor the slots may change in between, or a document object would keep game
// state.
void QV_ArmatureConstraint::RestoreTarget()
{
  if (m_constraint == nullptr || (m_constraint->flag & CONSTRAINT_OFF) ||
      (m_blendtarget != nullptr && m_target == nullptr)) {
    return;
  }
  if (m_blendtarget != nullptr) {
    // The matrix goes back to the one recorded at construction, not to whatever the document
    // object held just before the last update.
    QVI_m4_copy(m_blendtarget->obmat, m_blendmat);
    if (m_pose != nullptr) {
      m_blendtarget->pose = m_pose;
    }
  }
  if (m_blendsubtarget != nullptr && m_subtarget != nullptr) {
    QVI_m4_copy(m_blendsubtarget->obmat, m_blendsubmat);
    if (m_subpose != nullptr) {
      m_blendsubtarget->pose = m_subpose;
    }
  }
}

PyObject *QV_ArmatureConstraint::ReprText()
{
  return PyUnicode_FromString(m_name);
}

namespace
{

bool is(const ScriptAttributeDef *def, const char *name)
{
  return std::strcmp(def->name, name) == 0;
}

// Guards the cast of the constraint's data: only a kinematic constraint with data yields a
// pointer. On null the Python error is already set, so callers just return their failure value.
bKinematicConstraint *ik_data(bConstraint *con)
{
  if (con->type != CONSTRAINT_TYPE_KINEMATIC || con->data == nullptr) {
    PyErr_SetString(PyExc_AttributeError, "constraint is not of IK type");
    return nullptr;
  }
  return static_cast<bKinematicConstraint *>(con->data);
}

/* A float from low up (to high when given); false with the attribute's message. */
bool read_float(PyObject *value, double low, double high, const char *message, float &out)
{
  // A value that is neither float nor int becomes -1.0, which is below the lower limit of 0.0 that
  // the callers pass, so it fails the range test. True passes as an int and reads as 1.0.
  const double v = PyFloat_Check(value) || PyLong_Check(value) ? PyFloat_AsDouble(value) : -1.0;
  // The range test is written in negated form so that NaN, for which both comparisons are false,
  // is refused too. An int too large for a double sets a Python error, which is cleared and
  // replaced by the attribute's own message. The output is left unchanged on failure.
  if (PyErr_Occurred() || !(v >= low && v <= high)) {
    PyErr_Clear();
    PyErr_SetString(PyExc_AttributeError, message);
    return false;
  }
  out = float(v);
  return true;
}

} // namespace

// Getter for the whole attribute table. Without a constraint every attribute raises an error, even
// the targets, which are stored in the wrapper itself.
PyObject *QV_ArmatureConstraint::GetAttribute(PyObjectPlus *self, const ScriptAttributeDef *def)
{
  auto *c = static_cast<QV_ArmatureConstraint *>(self);
  bConstraint *con = c->m_constraint;
  if (con == nullptr) {
    PyErr_SetString(PyExc_AttributeError, "constraint is NULL");
    return nullptr;
  }
  if (is(def, "type")) {
    return PyLong_FromLong(con->type);
  }
  if (is(def, "name")) {
    return PyUnicode_FromString(con->name);
  }
  if (is(def, "enforce")) {
    return PyFloat_FromDouble(con->enforce);
  }
  if (is(def, "headtail")) {
    return PyFloat_FromDouble(con->headtail);
  }
  if (is(def, "lin_error")) {
    return PyFloat_FromDouble(con->lin_error);
  }
  if (is(def, "rot_error")) {
    return PyFloat_FromDouble(con->rot_error);
  }
  if (is(def, "target")) {
    return PyObjectPlus::SharedProxyOrNone(c->m_target);
  }
  if (is(def, "subtarget")) {
    return PyObjectPlus::SharedProxyOrNone(c->m_subtarget);
  }
  if (is(def, "active")) {
    // The script sees the opposite of the stored bit: CONSTRAINT_OFF set reads as False.
    return PyBool_FromLong(!(con->flag & CONSTRAINT_OFF));
  }
  // The prefix is tested before the exact name, so asking another kind of constraint for an IK
  // value reports the wrong type rather than an unknown attribute.
  if (std::strncmp(def->name, "ik_", 3) == 0) {
    const bKinematicConstraint *ik = ik_data(con);
    if (ik == nullptr) {
      return nullptr;
    }
    if (is(def, "ik_weight")) {
      return PyFloat_FromDouble(ik->weight);
    }
    if (is(def, "ik_type")) {
      return PyLong_FromLong(ik->type);
    }
    if (is(def, "ik_flag")) {
      return PyLong_FromLong(ik->flag);
    }
    if (is(def, "ik_dist")) {
      return PyFloat_FromDouble(ik->dist);
    }
    if (is(def, "ik_mode")) {
      return PyLong_FromLong(ik->mode);
    }
  }
  PyErr_SetString(PyExc_AttributeError, "constraint unknown attribute");
  return nullptr;
}

// Setter for the writable attributes: returns 0 on success, or 1 with a Python error set. A table
// entry marked writable also needs a branch here, or assigning to it ends in the unknown attribute
// error.
int QV_ArmatureConstraint::SetAttribute(PyObjectPlus *self, const ScriptAttributeDef *def,
                                        PyObject *value)
{
  auto *c = static_cast<QV_ArmatureConstraint *>(self);
  bConstraint *con = c->m_constraint;
  if (con == nullptr) {
    PyErr_SetString(PyExc_AttributeError, "constraint is NULL");
    return 1;
  }
  if (is(def, "enforce")) {
    return read_float(value, 0.0, 1.0,
                      "constraint.enforce = float: QV_ArmatureConstraint, expected a float "
                      "between 0 and 1",
                      con->enforce) ?
               0 :
               1;
  }
  if (is(def, "headtail")) {
    return read_float(value, 0.0, 1.0,
                      "constraint.headtail = float: QV_ArmatureConstraint, expected a float "
                      "between 0 and 1",
                      con->headtail) ?
               0 :
               1;
  }
  if (is(def, "target") || is(def, "subtarget")) {
    const bool target = is(def, "target");
    DV_GameObject *object = nullptr;
    // The slot changes only after the conversion succeeded, and the message names the side being
    // assigned.
    if (!DV_ConvertToGameObject(value, &object, true,
                                target ? "constraint.target = value: QV_ArmatureConstraint" :
                                         "constraint.subtarget = value: QV_ArmatureConstraint")) {
      return 1;
    }
    if (target) {
      c->SetTarget(object);
    }
    else {
      c->SetSubtarget(object);
    }
    return 0;
  }
  if (is(def, "active")) {
    // Only a real bool is accepted; 0, 1 and other values give -1 and are refused, although Python
    // could judge their truth.
    const int truth = PyBool_Check(value) ? PyObject_IsTrue(value) : -1;
    if (truth < 0) {
      PyErr_SetString(PyExc_AttributeError,
                      "constraint.active = bool: QV_ArmatureConstraint, expected True or False");
      return 1;
    }
    // Only the CONSTRAINT_OFF bit changes, so the other flags of the constraint survive.
    con->flag = truth ? (con->flag & ~CONSTRAINT_OFF) : (con->flag | CONSTRAINT_OFF);
    return 0;
  }
  if (std::strncmp(def->name, "ik_", 3) == 0) {
    bKinematicConstraint *ik = ik_data(con);
    if (ik == nullptr) {
      return 1;
    }
    if (is(def, "ik_weight")) {
      return read_float(value, 0.0, 1.0,
                        "constraint.weight = float: QV_ArmatureConstraint, expected a float "
                        "between 0 and 1",
                        ik->weight) ?
                 0 :
                 1;
    }
    if (is(def, "ik_dist")) {
      // The upper limit lies just under the largest float, so the narrowing in read_float cannot
      // overflow and infinity is refused. Zero is accepted.
      return read_float(value, 0.0, 3.4e38,
                        "constraint.ik_dist = float: QV_ArmatureConstraint, expected a positive "
                        "float",
                        ik->dist) ?
                 0 :
                 1;
    }
    if (is(def, "ik_mode")) {
      // Anything but an int becomes -1 and fails the test below. An int too big for a long also
      // returns -1 with an error set, which is cleared in favour of the attribute's message. The
      // limit of 32767 lets the value fit the short it is stored in.
      const long mode = PyLong_Check(value) ? PyLong_AsLong(value) : -1;
      if (PyErr_Occurred() || mode < 0 || mode > 32767) {
        PyErr_Clear();
        PyErr_SetString(PyExc_AttributeError,
                        "constraint.ik_mode = integer: QV_ArmatureConstraint, expected a "
                        "positive integer");
        return 1;
      }
      ik->mode = short(mode);
      return 0;
    }
  }
  PyErr_SetString(PyExc_AttributeError, "constraint unknown attribute");
  return 1;
}

#define CONSTRAINT_RO(name) \
  SCRIPT_ATTRIBUTE_FUNCTION(name, SCRIPT_ATTR_RO, QV_ArmatureConstraint::GetAttribute, nullptr)
#define CONSTRAINT_RW(name) \
  SCRIPT_ATTRIBUTE_FUNCTION(name, SCRIPT_ATTR_RW, QV_ArmatureConstraint::GetAttribute, \
                            QV_ArmatureConstraint::SetAttribute)

// Each name must equal a string compared in GetAttribute and, for writable entries, in
// SetAttribute. The null entry ends the table and has to stay last.
ScriptAttributeDef QV_ArmatureConstraint::Attributes[] = {
    CONSTRAINT_RO("type"),      CONSTRAINT_RO("name"),      CONSTRAINT_RW("enforce"),
    CONSTRAINT_RW("headtail"),  CONSTRAINT_RO("lin_error"), CONSTRAINT_RO("rot_error"),
    CONSTRAINT_RW("target"),    CONSTRAINT_RW("subtarget"), CONSTRAINT_RW("active"),
    CONSTRAINT_RW("ik_weight"), CONSTRAINT_RO("ik_type"),   CONSTRAINT_RO("ik_flag"),
    CONSTRAINT_RW("ik_dist"),   CONSTRAINT_RW("ik_mode"),   SCRIPT_ATTRIBUTE_NULL,
};

SCRIPT_TYPE_RECORD(QV_ArmatureConstraint, PyObjectPlus, nullptr, Attributes)
