/* A geometry object of the scene as the solver sees it: optionally the closed triangle mesh of
 * an axis-aligned box, a list of surface points, and a steady movement of the object. */
#pragma once

#include "scene/geometry_object.h"

struct GeometryObjectDouble : lbxGeometryObject {
  /* Corners of the box mesh; no triangles while boxMin is not below boxMax. */
  lbxVec3f boxMin, boxMax;
  int movingPointInits = 0;

  GeometryObjectDouble()
  {
    mName = "double";
    mGeoInitType = FGI_BNDNO;
    mGeoInitId = 1;
    mGeoInitIntersect = 1;
  }
  /* World units per second, as a translation over the second before and after 0. */
  void setMovement(const lbxVec3f &perSecond)
  {
    mcTranslation = lbxChannelVec3f();
    mcTranslation.addKey(perSecond * -1.0f, -1.0);
    mcTranslation.addKey(perSecond, 1.0);
    mAnimated = 1;
  }
  void addPoint(const lbxVec3f &point)
  {
    mMovingPoints.push_back(point);
    mMovingNormals.push_back(lbxVec3f(1.0f, 0.0f, 0.0f));
    mFarthestPoint = 0;
  }
  /* Twelve triangles wound counter-clockwise seen from outside, vertex normals outwards. */
  void getTriangles(double, lbxTriangleList &triangles, lbxPointList &vertices,
                    lbxPointList &normals, int) override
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
      addTriangle(base, base + 1, base + 2, 0, 0, 0, 1, triangles);
      addTriangle(base, base + 2, base + 3, 0, 0, 0, 1, triangles);
    }
  }
  void initMovingPoints(double, float) override { movingPointInits++; }
};
