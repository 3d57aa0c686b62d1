/*
 * Makes its owner follow a target like a chase camera. Each step eases the owner towards a height
 * above the target, pushes it round behind the target along the chosen axis, corrects the distance
 * towards the allowed range, and finally turns it to face the target. The corrections are small
 * fractions per step and build on each other in this order, so the owner approaches its place
 * gradually. Scripts change the limits, axis and target through the attributes, and the next step
 * uses the new values.
 */
#include "DV_CameraActuator.h"

#include "DV_GameObject.h"
#include "ScriptAttributeDef.h"

#include <cmath>

namespace
{

struct Vec {
  float x, y, z;
  Vec operator+(const Vec &o) const { return {x + o.x, y + o.y, z + o.z}; }
  Vec operator-(const Vec &o) const { return {x - o.x, y - o.y, z - o.z}; }
  Vec operator*(float s) const { return {x * s, y * s, z * s}; }
  float dot(const Vec &o) const { return x * o.x + y * o.y + z * o.z; }
  Vec cross(const Vec &o) const { return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x}; }
};

Vec vec_of(const MT_Vector3 &v)
{
  return {float(v.x()), float(v.y()), float(v.z())};
}

Vec column_of(const MT_Mat3 &m, int k)
{
  return {float(m[0][k]), float(m[1][k]), float(m[2][k])};
}

/* Only vectors longer than the cut-off are turned to unit length. */
bool normalised(Vec &v)
{
  const float len2 = v.dot(v);
  if (len2 <= 1e-13f) {
    return false;
  }
  v = v * (1.0f / std::sqrt(len2));
  return true;
}

} // namespace

DV_CameraActuator::DV_CameraActuator(SCA_IObject *owner, SCA_IObject *target, float height,
                                     float minimum, float maximum, bool use_x)
    : DV_TargetingActuator(owner, KIND, target), m_height(height), m_minimum(minimum),
      m_maximum(maximum), m_use_x(use_x)
{
}

CValue *DV_CameraActuator::MakeReplica()
{
  DV_CameraActuator *replica = new DV_CameraActuator(*this);
  replica->PrepareReplica();
  return replica;
}

// Returns false without moving anything on a negative pulse or without a target. The time argument
// is ignored, so the speed of the motion depends on how often the step runs.
bool DV_CameraActuator::Step(double, bool)
{
  if (TakeNegativeOnly() || m_target == nullptr) {
    return false;
  }
  DV_GameObject *owner = static_cast<DV_GameObject *>(m_owner);
  DV_GameObject *target = static_cast<DV_GameObject *>(m_target);
  Vec from = vec_of(owner->GetWorldLocation());
  const MT_Mat3 own_rotation = owner->GetWorldRotationMatrix();
  const Vec at = vec_of(target->GetWorldLocation());
  const MT_Mat3 target_rotation = target->GetWorldRotationMatrix();

  // One sixteenth of the gap closes per step: from height 0 with the target at 0 and m_height 16,
  // the owner rises to 1.
  from.z = (15.0f * from.z + at.z + m_height) / 16.0f;

  const int axis = m_use_x ? 0 : 1;
  const Vec t = column_of(target_rotation, axis);
  const Vec c = column_of(own_rotation, axis);
  const float inp = t.dot(c);
  // Between unit axes inp is the cosine of their angle, so fac is 0 when they agree, -1/32 at a
  // right angle and -1/16 when they are opposite. As it is never positive, the owner is moved
  // against the target's axis.
  const float fac = (inp - 1.0f) / 32.0f;
  from = from + t * fac;
  /* Behind the target: swing round the side the owner already is on. */
  if (inp < 0.0f) {
    // The sign of the flat cross product tells the side. With t = (0, 1) and c = (0.6, -0.8), inp
    // is -0.8, fac is -0.05625 and the product is -0.6, so x falls by 0.05625: an owner facing the
    // target from the negative x side swings further out on that side.
    if (t.x * c.y - t.y * c.x > 0.0f) {
      from.x -= fac * t.y;
      from.y += fac * t.x;
    }
    else {
      from.x += fac * t.y;
      from.y -= fac * t.x;
    }
  }

  Vec rc = at - from;
  const float d = rc.dot(rc);
  const float max2 = m_maximum * m_maximum;
  const float min2 = m_minimum * m_minimum;
  // Distances are compared as squares. At distance 20 with a maximum of 10 the factor is 0.15 *
  // 300 / 400 = 0.1125, which brings the owner 2.25 closer. Neither division can hit zero: here d
  // exceeds a square, and below min2 exceeds d.
  if (d > max2) {
    from = from + rc * (0.15f * (d - max2) / d);
  }
  else if (d < min2) {
    from = from - rc * (0.15f * (min2 - d) / min2);
  }

  // Taken again because the owner may just have been moved. The third axis points away from the
  // target, since a camera looks along its negative z axis.
  rc = at - from;
  Vec rows[3];
  rows[2] = rc * -1.0f;
  if (!normalised(rows[2])) {
    rows[2] = {1.0f, 0.0f, 0.0f};
  }
  const float z = rows[2].z;
  // World up minus its part along the view axis, which leaves the upright direction at a right
  // angle to it. Looking straight up or down leaves nothing, and the y axis steps in.
  rows[1] = {-z * rows[2].x, -z * rows[2].y, 1.0f - z * rows[2].z};
  if (!normalised(rows[1])) {
    rows[1] = {0.0f, 1.0f, 0.0f};
  }
  // The cross product of y and z gives x, which completes a right-handed set of axes.
  rows[0] = rows[1].cross(rows[2]);

  owner->SetLocalLocation(MT_Point3(from.x, from.y, from.z));
  /* The transpose: the owner's local axes are the rows. */
  owner->SetLocalRotationMatrix(MT_Mat3(rows[0].x, rows[1].x, rows[2].x, rows[0].y, rows[1].y,
                                        rows[2].y, rows[0].z, rows[1].z, rows[2].z));
  return true;
}

static int camera_object_set(PyObjectPlus *self, const ScriptAttributeDef *, PyObject *value)
{
  return DV_TargetingActuator::SetScriptTarget(self, value,
                                               "actuator.object = value: DV_CameraActuator");
}

ScriptAttributeDef DV_CameraActuator::Attributes[] = {
    SCRIPT_ATTRIBUTE_FLOAT_RW("min", -1e30f, 1e30f, DV_CameraActuator, m_minimum),
    SCRIPT_ATTRIBUTE_FLOAT_RW("max", -1e30f, 1e30f, DV_CameraActuator, m_maximum),
    SCRIPT_ATTRIBUTE_FLOAT_RW("height", -1e30f, 1e30f, DV_CameraActuator, m_height),
    SCRIPT_ATTRIBUTE_BOOL_RW("useXY", DV_CameraActuator, m_use_x),
    SCRIPT_ATTRIBUTE_FUNCTION("object", SCRIPT_ATTR_RW, DV_TargetingActuator::GetScriptTarget,
                              camera_object_set),
    SCRIPT_ATTRIBUTE_NULL,
};

PyTypeObject *DV_CameraActuator::ScriptType()
{
  static PyTypeObject type;
  return ScriptTypeOnce(type, "DV_CameraActuator", SCA_ILogicBrick::ScriptType(), nullptr,
                        Attributes);
}

PyTypeObject *DV_CameraActuator::TypeRecord()
{
  return ScriptType();
}
