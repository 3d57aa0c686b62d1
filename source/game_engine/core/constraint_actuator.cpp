/*
 * Holds a game object within a position range or one of its axes within a cone, and hands the
 * distance and force field modes to the ray casting methods of the class. Step is the entry: it
 * turns m_damp into a blend filter, picks a branch by m_mode and counts the running time in
 * m_current_time. A branch that returns false ends the action and resets that count. The
 * constructor prepares what OrientationLimit relies on: a unit reference vector and the cosines
 * and sines of the limits.
 */
#include "DV_ConstraintActuator.h"

#include "DV_ClientObjectInfo.h"
#include "DV_GameObject.h"
#include "ScriptAttributeDef.h"

#include <cmath>
#include <cstdio>

DV_ConstraintActuator::DV_ConstraintActuator(SCA_IObject *owner, int damp, int rotation_damp,
                                             float minimum, float maximum,
                                             const MT_Vector3 &reference_direction, int mode,
                                             int time, int option, const char *name)
    : SCA_IActuator(owner, KIND), m_damp(damp), m_rotation_damp(rotation_damp),
      m_minimum(minimum), m_maximum(maximum), m_reference_vector(reference_direction),
      m_mode(mode), m_active_time(time), m_option(option), m_name(name != nullptr ? name : "")
{
  for (int i = 0; i < 3; i++) {
    m_reference_direction[i] = float(reference_direction[i]);
  }
  if (m_mode >= ORIX && m_mode <= ORIZ) {
    const double length = m_reference_vector.length();
    if (length < 1e-10) {
      std::printf("WARNING: Constraint actuator %s:  There is no valid reference direction!\n",
                  ValueName().Text());
      // NONE matches no branch in Step, so the actuator then moves nothing and reports itself
      // finished.
      m_mode = NONE;
    }
    else {
      m_reference_vector /= length;
      for (float &component : m_reference_direction) {
        component = float(component / length);
      }
      // The limits arrive as angles in radians and are kept as cosines to compare with a dot
      // product, so the larger cosine is the smaller angle. For 0 and 30 degrees, m_minimum
      // becomes 1 and m_maximum about 0.866, with sines 0 and 0.5.
      m_minimum = std::cos(minimum);
      m_maximum = std::cos(maximum);
      m_minimum_sine = std::sin(minimum);
      m_maximum_sine = std::sin(maximum);
    }
  }
}

CValue *DV_ConstraintActuator::MakeReplica()
{
  DV_ConstraintActuator *replica = new DV_ConstraintActuator(*this);
  replica->PrepareReplica();
  return replica;
}

bool DV_ConstraintActuator::LocationLimit(DV_GameObject *owner, double filter)
{
  const MT_Point3 old = owner->GetLocalLocation();
  MT_Point3 p = old;
  // A reference into p, so the clamp below writes straight to the chosen coordinate and the other
  // two keep their values.
  double &value = p[m_mode - LOCX];
  if (m_minimum > value) {
    value = m_minimum;
  }
  else if (m_maximum < value) {
    value = m_maximum;
  }
  if (m_damp != 0) {
    // With m_damp at 1 the filter is 0.5: an object at 5 with a maximum of 3 moves to 4, then to
    // 3.5.
    p = MT_Point3(filter * old + (1.0 - filter) * p);
  }
  owner->SetLocalLocation(p);
  return true;
}

bool DV_ConstraintActuator::OrientationLimit(DV_GameObject *owner, double filter)
{
  const int axis = m_mode - ORIX;
  const MT_Mat3 r = owner->GetWorldRotationMatrix();
  MT_Vector3 a(r[0][axis], r[1][axis], r[2][axis]);
  const double edge = 0.99999988;
  MT_Vector3 target = m_reference_vector;
  if (m_maximum < edge || m_minimum < edge) {
    const double c = a.dot(m_reference_vector);
    // Inside the cone nothing is turned; the small tolerance absorbs float rounding at its edges.
    if (c >= m_maximum - 1.1920929e-7 && c <= m_minimum + 1.1920929e-7) {
      return true;
    }
    MT_Vector3 z = m_reference_vector.cross(a);
    if (z.length2() < 1e-20) {
      z = m_reference_vector.cross(a.x() < 0.9999 ? MT_Vector3(1, 0, 0) : MT_Vector3(0, 1, 0));
    }
    // This product is the part of a at right angles to the reference, so y points to a's side.
    // With a 60 degrees off and a maximum of 30, c is 0.5 and the target is 0.866 of the reference
    // plus 0.5 of y, on the cone's edge.
    MT_Vector3 y = z.cross(m_reference_vector);
    y.normalize();
    target = c > m_minimum ? double(m_minimum) * m_reference_vector + double(m_minimum_sine) * y :
                             double(m_maximum) * m_reference_vector + double(m_maximum_sine) * y;
  }
  a = filter * a + (1.0 - filter) * target;
  owner->alignAxisToVect(a, axis, 1.0);
  return true;
}

bool DV_ConstraintActuator::Step(double, bool)
{
  if (TakeNegativeOnly()) {
    m_current_time = 0;
    return false;
  }
  DV_GameObject *owner = static_cast<DV_GameObject *>(m_owner);
  const double filter = m_damp != 0 ? double(m_damp) / (m_damp + 1.0) : 0.0;
  bool result = false;
  if (owner != nullptr) {
    if (m_mode >= LOCX && m_mode <= LOCZ) {
      result = LocationLimit(owner, filter);
    }
    else if (m_mode >= ORIX && m_mode <= ORIZ) {
      result = OrientationLimit(owner, filter);
    }
    else if (m_mode >= DIRPX && m_mode <= DIRNZ) {
      result = DistanceKeeping(owner, filter);
    }
    else if (m_mode >= FHPX && m_mode <= FHNZ) {
      result = ForceField(owner);
    }
  }
  // While the branch holds, a time of 3 gives true on two steps and false on the third; a time of
  // 0 sets no limit.
  if (result && m_active_time > 0 && ++m_current_time >= m_active_time) {
    result = false;
  }
  if (!result) {
    m_current_time = 0;
  }
  return result;
}

int DV_ConstraintActuator::CheckDirection(PyObjectPlus *self, const ScriptAttributeDef *)
{
  DV_ConstraintActuator *actuator = static_cast<DV_ConstraintActuator *>(self);
  // Reads the direction back from the attribute's own field. That array keeps the raw numbers,
  // which ForceField uses as factors, while m_reference_vector gets the unit direction.
  MT_Vector3 direction(actuator->m_reference_direction[0], actuator->m_reference_direction[1],
                       actuator->m_reference_direction[2]);
  const double length = direction.length();
  if (length < 1e-10) {
    PyErr_SetString(PyExc_ValueError,
                    "actuator.direction = vec: DV_ConstraintActuator, invalid direction");
    return 1;
  }
  actuator->m_reference_vector = direction / length;
  return 0;
}

// min and distance are two names for m_minimum, and max and rayLength for m_maximum, since the
// modes read these fields in different senses.
ScriptAttributeDef DV_ConstraintActuator::Attributes[] = {
    SCRIPT_ATTRIBUTE_INT_RW("damp", 0, 100, true, DV_ConstraintActuator, m_damp),
    SCRIPT_ATTRIBUTE_INT_RW("rotDamp", 0, 100, true, DV_ConstraintActuator, m_rotation_damp),
    SCRIPT_ATTRIBUTE(
        "direction", SCRIPT_ATTR_FLOAT, SCRIPT_ATTR_RW, 0, 3, -1e30f, 1e30f, false,
        DV_ConstraintActuator, m_reference_direction, 3 * sizeof(float), 1,
        DV_ConstraintActuator::CheckDirection),
    SCRIPT_ATTRIBUTE_INT_RW("option", 0, 65535, false, DV_ConstraintActuator, m_option),
    SCRIPT_ATTRIBUTE_INT_RW("time", 0, 1000, true, DV_ConstraintActuator, m_active_time),
    SCRIPT_ATTRIBUTE_STRING_RW("propName", 0, 32, true, DV_ConstraintActuator, m_name),
    SCRIPT_ATTRIBUTE_FLOAT_RW("min", -1e30f, 1e30f, DV_ConstraintActuator, m_minimum),
    SCRIPT_ATTRIBUTE_FLOAT_RW("distance", -1e30f, 1e30f, DV_ConstraintActuator, m_minimum),
    SCRIPT_ATTRIBUTE_FLOAT_RW("max", -1e30f, 1e30f, DV_ConstraintActuator, m_maximum),
    SCRIPT_ATTRIBUTE(
        "rayLength", SCRIPT_ATTR_FLOAT, SCRIPT_ATTR_RW, 0, 0, 0.f, 2000.f, true,
        DV_ConstraintActuator, m_maximum, 0, 1, nullptr),
    SCRIPT_ATTRIBUTE_INT_RW("limit", 1, 21, false, DV_ConstraintActuator, m_mode),
    SCRIPT_ATTRIBUTE_NULL,
};

PyTypeObject *DV_ConstraintActuator::ScriptType()
{
  static PyTypeObject type;
  return ScriptTypeOnce(type, "DV_ConstraintActuator", SCA_ILogicBrick::ScriptType(), nullptr,
                        Attributes);
}

PyTypeObject *DV_ConstraintActuator::TypeRecord()
{
  return ScriptType();
}
