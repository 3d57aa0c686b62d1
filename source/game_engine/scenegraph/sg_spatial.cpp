/*
 * Holds a node's local transform and brings its world transform up to date on request. Changes to
 * the local values go through LocalChanged, which marks the node and asks for an update.
 * UpdateSpatial later runs the controllers and, when none of them reports a change, leaves the
 * work to the parent relation. The bounds queries read the stored world transform, so a local
 * change shows in them after that update.
 */
#include "SG_Spatial.h"
#include "SG_Controller.h"
#include "SG_ParentRelation.h"

SG_Spatial::SG_Spatial(void *clientobj, void *clientinfo, const SG_CallbackSet &callbacks)
    : SG_IObject(clientobj, clientinfo, callbacks)
{
}

// Each node deletes its own relation, hence the clone. The copy starts out modified but is not
// scheduled here.
SG_Spatial::SG_Spatial(const SG_Spatial &other)
    : SG_IObject(other), m_localLocation(other.m_localLocation),
      m_localRotation(other.m_localRotation), m_localScaling(other.m_localScaling),
      m_worldLocation(other.m_worldLocation), m_worldRotation(other.m_worldRotation),
      m_worldScaling(other.m_worldScaling),
      m_relation(other.m_relation != nullptr ? other.m_relation->Clone() : nullptr),
      m_box(other.m_box), m_radius(other.m_radius), m_modified(true), m_matrixDirty(false)
{
}

SG_Spatial::~SG_Spatial()
{
  delete m_relation;
}

void SG_Spatial::LocalChanged()
{
  m_modified = true;
  // Empty means the node is alone, in no update list. Once it is linked into one, further changes
  // add no second request.
  if (Empty()) {
    ActivateScheduleUpdateCallback();
  }
}

void SG_Spatial::SetLocalLocation(const MT_Point3 &location)
{
  m_localLocation = location;
  LocalChanged();
}

void SG_Spatial::SetLocalRotation(const MT_Mat3 &rotation)
{
  m_localRotation = rotation;
  LocalChanged();
}

void SG_Spatial::SetLocalScaling(const MT_Vector3 &scaling)
{
  m_localScaling = scaling;
  LocalChanged();
}

void SG_Spatial::MultiplyLocalScaling(const MT_Vector3 &scaling)
{
  for (int i = 0; i < 3; i++) {
    m_localScaling[i] *= scaling[i];
  }
  LocalChanged();
}

void SG_Spatial::TranslateBy(const MT_Vector3 &v, const SG_Spatial *parent, bool local)
{
  if (local) {
    // With a local rotation of 90 degrees about z, v = (1, 0, 0) moves the node by (0, 1, 0).
    m_localLocation += m_localRotation * v;
  }
  else if (parent != nullptr) {
    /* The inverse of a rotation is its transpose; the parent's scaling stays in. */
    m_localLocation += parent->GetWorldRotation().transposed() * v;
  }
  else {
    m_localLocation += v;
  }
  LocalChanged();
}

void SG_Spatial::RotateBy(const MT_Mat3 &rotation, bool local)
{
  if (local) {
    m_localRotation = m_localRotation * rotation;
  }
  else {
    // The bracket is the world rotation R seen from the node's axes. Where world and local
    // rotation are the same L, the product L * L^-1 * R * L comes to R * L.
    m_localRotation = m_localRotation * (m_worldRotation.inverse() * rotation * m_worldRotation);
  }
  LocalChanged();
}

void SG_Spatial::AttachRelation(SG_ParentRelation *relation)
{
  // The relation passed in must not be the one already held, since that is deleted first.
  delete m_relation;
  m_relation = relation;
  LocalChanged();
}

void SG_Spatial::CopyLocalToWorld()
{
  m_worldLocation = m_localLocation;
  m_worldScaling = m_localScaling;
  m_worldRotation = m_localRotation;
}

MT_Xform SG_Spatial::ComposeWorldTransform() const
{
  MT_Xform xform;
  xform.set_identity();
  xform.basis() = m_worldRotation;
  // Has to follow the basis assignment, which would overwrite the scaling.
  xform.scale(m_worldScaling[0], m_worldScaling[1], m_worldScaling[2]);
  xform.origin() = m_worldLocation;
  return xform;
}

bool SG_Spatial::ContainsPoint(const MT_Point3 &point) const
{
  int k = 0;
  for (int i = 1; i < 3; i++) {
    if (m_worldScaling[i] > m_worldScaling[k]) {
      k = i;
    }
  }
  const double r = m_worldScaling[k] * m_radius;
  // Compares squares, which avoids a square root; a point exactly on the sphere goes on to the box
  // test.
  if (m_worldLocation.distance2(point) > r * r) {
    return false;
  }
  // The box is enclosed in a world-aligned one, which grows with rotation: a box of -1 to 1 turned
  // 45 degrees about z reaches about 1.414 along x and y.
  return m_box.Transformed(ComposeWorldTransform()).Contains(point);
}

void SG_Spatial::GetWorldBoxCorners(MT_Point3 corners[8]) const
{
  m_box.Corners(ComposeWorldTransform(), corners);
}

bool SG_Spatial::UpdateSpatial(const SG_Spatial *parent, double time, bool &parentUpdated)
{
  /* Every controller runs, even after one has set the transform. */
  bool set_by_controller = false;
  for (SG_Controller *controller : m_controllers) {
    if (controller->Update(time)) {
      set_by_controller = true;
    }
  }
  if (set_by_controller) {
    // The relation is not called, so it cannot overwrite what a controller set.
    return true;
  }
  return m_relation != nullptr && m_relation->UpdateChild(this, parent, parentUpdated);
}
