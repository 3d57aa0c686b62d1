/* A geometry object of the scene as the solver sees it: a list of surface points that move
 * with a constant speed, fixed kind, velocity and slip, and optionally the closed triangle mesh
 * of an axis-aligned box. */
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
  bool accurate = true;
  int volumeInit = 1;
  int movingPointInits = 0;
  /* Corners of the box mesh; no triangles while boxMin is not below boxMax. */
  lbxVec3f boxMin, boxMax;

  int getGeoInitType() const override { return type; }
  int getGeoInitId() const override { return initId; }
  bool getIsAnimated() const override { return animated; }
  float getGeoPartSlipValue() const override { return slip; }
  std::string getName() const override { return "double"; }
  bool getAccurateInit() const override { return accurate; }
  int getVolumeInit() const override { return volumeInit; }
  /* Twelve triangles wound counter-clockwise seen from outside, vertex normals outwards. */
  void getTriangles(double, lbxTriangleList &triangles, lbxPointList &vertices,
                    lbxPointList &normals, int objectIndex) const override
  {
    if (!(boxMin.x < boxMax.x)) {
      return;
    }
    static const int faces[6][4] = {{0, 4, 6, 2}, {1, 3, 7, 5}, {0, 1, 5, 4},
                                    {2, 6, 7, 3}, {0, 2, 3, 1}, {4, 5, 7, 6}};
    static const float outward[6][3] = {{-1, 0, 0}, {1, 0, 0}, {0, -1, 0},
                                        {0, 1, 0},  {0, 0, -1}, {0, 0, 1}};
    for (int f = 0; f < 6; f++) {
      const int base = int(vertices.size());
      for (int k = 0; k < 4; k++) {
        const int c = faces[f][k];
        vertices.push_back(lbxVec3f((c & 1) ? boxMax.x : boxMin.x, (c & 2) ? boxMax.y : boxMin.y,
                                    (c & 4) ? boxMax.z : boxMin.z));
        normals.push_back(lbxVec3f(outward[f][0], outward[f][1], outward[f][2]));
      }
      triangles.push_back({{base, base + 1, base + 2}, objectIndex, 0});
      triangles.push_back({{base, base + 2, base + 3}, objectIndex, 0});
    }
  }
  void initMovingPoints(double, float) override { movingPointInits++; }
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
