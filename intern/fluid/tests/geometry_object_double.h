/* A geometry object of the scene as the solver sees it: a list of surface points that move
 * with a constant speed, and fixed kind, velocity and slip. */
#pragma once

#include "scene/geometry_object.h"

struct GeometryObjectDouble : lbxGeometryObject {
  int type = FGI_BNDNO;
  int initId = 1;
  bool animated = false;
  float slip = 0.0f;
  lbxVec3f velocity;
  lbxVec3f movement; /* world units per second of the points */
  float active = 1.0f, impact = 1.0f;
  lbxPointList points;

  int getGeoInitType() const override { return type; }
  int getGeoInitId() const override { return initId; }
  bool getIsAnimated() const override { return animated; }
  float getGeoPartSlipValue() const override { return slip; }
  std::string getName() const override { return "double"; }
  lbxVec3f initialVelocityAt(double) const override { return velocity; }
  float geoActiveAt(double) const override { return active; }
  float impactFactorAt(double) const override { return impact; }
  lbxVec3f maxMovementVelocity(double t1, double t2) const override
  {
    return movement * float(t2 - t1);
  }
  bool getMeshAnimated() const override { return false; }
  void initMovingPointsAnim(double, lbxPointList &, double, lbxPointList &, lbxPointList *, float,
                            const lbxVec3f &, const lbxVec3f &) override
  {
  }
  void getMovingPoints(lbxPointList &r_points, lbxPointList *normals) const override
  {
    r_points = points;
    if (normals) {
      normals->assign(points.size(), lbxVec3f(1.0f, 0.0f, 0.0f));
    }
  }
  void applyTransformation(double time, lbxPointList *list, lbxPointList *, int first, int count,
                           int) override
  {
    for (int i = first; i < first + count; i++) {
      (*list)[i] += movement * float(time);
    }
  }
};
