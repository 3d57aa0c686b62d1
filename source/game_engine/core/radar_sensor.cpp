/*
 * Keeps a cone-shaped detection volume attached to a game object and pointing along one of the
 * object's six local axis directions. SynchronizeTransform derives everything from the owner's
 * world position and rotation, the height and the axis: it turns the shape, shifts it so that it
 * starts at the owner, records two points for scripts and hands the pose to PlaceShape. A changed
 * axis or height therefore shows in the pose and the points only after it has run again.
 */
#include "DV_RadarSensor.h"

#include "DV_ClientObjectInfo.h"
#include "DV_GameObject.h"
#include "ScriptAttributeDef.h"

#include <cmath>

namespace
{

MT_Mat3 about_x(double degrees)
{
  const double a = degrees * M_PI / 180.0, c = std::cos(a), s = std::sin(a);
  return MT_Mat3(1, 0, 0, 0, c, -s, 0, s, c);
}

MT_Mat3 about_z(double degrees)
{
  const double a = degrees * M_PI / 180.0, c = std::cos(a), s = std::sin(a);
  return MT_Mat3(c, -s, 0, s, c, 0, 0, 0, 1);
}

} // namespace

DV_RadarSensor::DV_RadarSensor(SCA_EventManager *manager, DV_GameObject *owner,
                               PHY_IPhysicsController *shape, float cone_radius,
                               float cone_height, int axis, float margin, float reset_margin,
                               bool find_material, const TextString &touched_name)
    : DV_NearSensor(manager, owner, margin, reset_margin, find_material, touched_name, shape),
      m_cone_radius(cone_radius), m_cone_height(cone_height), m_axis(axis)
{
  m_client_info->m_kind = DV_ClientObjectInfo::SENSOR_SHAPE;
  /* The near sensor placed the shape before the cone fields were set. */
  SynchronizeTransform();
}

CValue *DV_RadarSensor::MakeReplica()
{
  DV_RadarSensor *replica = new DV_RadarSensor(*this);
  replica->PrepareReplica();
  return replica;
}

void DV_RadarSensor::SynchronizeTransform()
{
  DV_GameObject *owner = static_cast<DV_GameObject *>(m_owner);
  if (owner == nullptr) {
    return;
  }
  MT_Point3 position = owner->GetWorldLocation();
  MT_Mat3 orientation = owner->GetWorldRotationMatrix();
  // The shape runs along its own Y axis, with the wanted direction on the -Y side, so NEG_Y needs
  // no turn. For POS_Z and a height of 4, about_x(-90) turns (0, -2, 0) into (0, 0, 2): with an
  // unrotated owner the centre moves 2 up and the target lies 4 above the owner.
  const MT_Vector3 half(0.0, -m_cone_height / 2.0, 0.0);
  if (m_axis >= POS_X && m_axis <= NEG_Z) {
    switch (m_axis) {
      case POS_X: orientation = orientation * about_z(90); break;
      case POS_Y: orientation = orientation * about_x(-180); break;
      case POS_Z: orientation = orientation * about_x(-90); break;
      case NEG_X: orientation = orientation * about_z(-90); break;
      case NEG_Z: orientation = orientation * about_x(90); break;
      default: break;
    }
    position = MT_Point3(position + orientation * half);
  }
  const MT_Point3 target(position + orientation * half);
  for (int i = 0; i < 3; i++) {
    m_cone_origin[i] = float(position[i]);
    m_cone_target[i] = float(target[i]);
  }
  PlaceShape(position, orientation);
}

// The two points are read-only for scripts because SynchronizeTransform overwrites them on each
// run that finds an owner.
ScriptAttributeDef DV_RadarSensor::Attributes[] = {
    SCRIPT_ATTRIBUTE("coneOrigin", SCRIPT_ATTR_FLOAT, SCRIPT_ATTR_RO, 0, 3, 0.f, 0.f, false,
                     DV_RadarSensor, m_cone_origin, 3 * sizeof(float), 1, nullptr),
    SCRIPT_ATTRIBUTE("coneTarget", SCRIPT_ATTR_FLOAT, SCRIPT_ATTR_RO, 0, 3, 0.f, 0.f, false,
                     DV_RadarSensor, m_cone_target, 3 * sizeof(float), 1, nullptr),
    SCRIPT_ATTRIBUTE("distance", SCRIPT_ATTR_FLOAT, SCRIPT_ATTR_RO, 0, 0, 0.f, 1e30f, false,
                     DV_RadarSensor, m_cone_height, 0, 1, nullptr),
    SCRIPT_ATTRIBUTE("angle", SCRIPT_ATTR_FLOAT, SCRIPT_ATTR_RW, 0, 0, 0.f, 360.f, true,
                     DV_RadarSensor, m_cone_radius, 0, 1, nullptr),
    SCRIPT_ATTRIBUTE_INT_RW("axis", 0, 5, true, DV_RadarSensor, m_axis),
    SCRIPT_ATTRIBUTE_NULL,
};

PyTypeObject *DV_RadarSensor::ScriptType()
{
  static PyTypeObject type;
  // The record is static because Python keeps pointers to it for as long as the type is in use.
  // The base type is fetched as an argument, so it is obtained before this one is set up.
  return ScriptTypeOnce(type, "DV_RadarSensor", DV_NearSensor::ScriptType(), nullptr, Attributes);
}

PyTypeObject *DV_RadarSensor::TypeRecord()
{
  return ScriptType();
}
