/* A node's transform: the local one its owner sets, the world one its parent relation derives
 * from it, and the local bounds used for culling. Local changes only mark the node modified and
 * ask the owner to schedule it; the world transform is recomputed when the scene updates. */
#pragma once

#include "SG_Box.h"
#include "SG_IObject.h"

#include "MT_Mat3.h"
#include "MT_Point3.h"
#include "MT_Vector3.h"
#include "MT_Xform.h"

class SG_ParentRelation;

class SG_Spatial : public SG_IObject
{
public:
  SG_Spatial(void *clientobj, void *clientinfo, const SG_CallbackSet &callbacks);
  /* The transforms, box and radius; a clone of the relation. */
  SG_Spatial(const SG_Spatial &other);
  /* Deletes the relation. */
  ~SG_Spatial() override;

  /* Each marks the node modified and, when it is in no update list, schedules it. */
  void SetLocalLocation(const MT_Point3 &location);
  void SetLocalRotation(const MT_Mat3 &rotation);
  void SetLocalScaling(const MT_Vector3 &scaling);
  void MultiplyLocalScaling(const MT_Vector3 &scaling);
  /* local: along the local axes; else in world axes, brought into parent's by its rotation. */
  void TranslateBy(const MT_Vector3 &v, const SG_Spatial *parent, bool local);
  /* local: after the local rotation; else the world-axis rotation R as seen locally. */
  void RotateBy(const MT_Mat3 &rotation, bool local);
  /* Takes ownership; deletes the previous relation. */
  void AttachRelation(SG_ParentRelation *relation);

  /* Store only: relations and physics write the world transform. */
  void SetWorldLocation(const MT_Point3 &location) { m_worldLocation = location; }
  void SetWorldRotation(const MT_Mat3 &rotation) { m_worldRotation = rotation; }
  void SetWorldScaling(const MT_Vector3 &scaling) { m_worldScaling = scaling; }

  const MT_Point3 &GetLocalLocation() const { return m_localLocation; }
  const MT_Mat3 &GetLocalRotation() const { return m_localRotation; }
  const MT_Vector3 &GetLocalScaling() const { return m_localScaling; }
  const MT_Point3 &GetWorldLocation() const { return m_worldLocation; }
  const MT_Mat3 &GetWorldRotation() const { return m_worldRotation; }
  const MT_Vector3 &GetWorldScaling() const { return m_worldScaling; }
  SG_ParentRelation *GetParentRelation() const { return m_relation; }
  const SG_Box &GetLocalBox() const { return m_box; }
  void SetLocalBox(const MT_Point3 &lower, const MT_Point3 &upper) { m_box = SG_Box(lower, upper); }
  double GetRadius() const { return m_radius; }
  void SetRadius(double radius) { m_radius = radius; }

  bool IsModified() const { return m_modified; }
  void SetModified(bool modified) { m_modified = modified; }
  bool IsMatrixDirty() const { return m_matrixDirty; }
  void SetMatrixDirty(bool dirty) { m_matrixDirty = dirty; }

  void CopyLocalToWorld();
  /* World rotation with column j scaled by world scaling j; origin the world location. */
  MT_Xform ComposeWorldTransform() const;
  /* A sphere test first (largest world scaling times the radius), then the box. */
  bool ContainsPoint(const MT_Point3 &point) const;
  void GetWorldBoxCorners(MT_Point3 corners[8]) const;

  /* True when the world transform was written, by a controller or the relation. */
  bool UpdateSpatial(const SG_Spatial *parent, double time, bool &parentUpdated);

protected:
  /* Marks modified and schedules, after a local change. */
  void LocalChanged();

  MT_Point3 m_localLocation{0.0, 0.0, 0.0};
  MT_Mat3 m_localRotation{1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 1.0};
  MT_Vector3 m_localScaling{1.0, 1.0, 1.0};
  MT_Point3 m_worldLocation{0.0, 0.0, 0.0};
  MT_Mat3 m_worldRotation{1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 1.0};
  MT_Vector3 m_worldScaling{1.0, 1.0, 1.0};
  SG_ParentRelation *m_relation = nullptr;
  SG_Box m_box{MT_Point3(-1.0, -1.0, -1.0), MT_Point3(1.0, 1.0, 1.0)};
  double m_radius = 1.0;
  bool m_modified = false;
  bool m_matrixDirty = false;
};
