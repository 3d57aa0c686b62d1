/* What the solver core asks of a geometry object of the scene (obstacle, inflow, outflow,
 * fluid volume); the scene's objects implement it. */
#pragma once

#include "MEM_Allocator.h"
#include "vector3.h"

#include <string>
#include <vector>

/* Kind bits of mGeoInitType. */
enum {
  FGI_FLUID = 0x10000,
  FGI_BNDNO = 0x40000,
  FGI_BNDFREE = 0x80000,
  FGI_BNDPART = 0x100000,
  FGI_MBNDINFLOW = 0x400000,
  FGI_MBNDOUTFLOW = 0x800000,
  FGI_CONTROL = 0x1000000,
};

using lbxPointList = std::vector<lbxVec3f, MEM_Allocator<lbxVec3f>>;

/* Three indices into the scene's vertex list, the index of the object in the scene's object
 * list, and the object's kind bits together with the bit 1 << (geometry-init id + 4). */
struct lbxTriangle {
  int points[3];
  int objectIndex;
  int flags;
};
using lbxTriangleList = std::vector<lbxTriangle, MEM_Allocator<lbxTriangle>>;

class lbxGeometryObject {
 public:
  virtual ~lbxGeometryObject() = default;

  virtual int getGeoInitType() const = 0;
  virtual int getGeoInitId() const = 0;
  virtual bool getIsAnimated() const = 0;
  virtual float getGeoPartSlipValue() const = 0;
  virtual std::string getName() const = 0;
  virtual bool getAccurateInit() const = 0;
  /* Volume-init mode bits; bit 2 asks for surface points. */
  virtual int getVolumeInit() const = 0;
  /* Appends the triangles (object index objectIndex) with their vertices and vertex normals at
   * that time, indices counting from the current ends of the lists. */
  virtual void getTriangles(double time, lbxTriangleList &triangles, lbxPointList &vertices,
                            lbxPointList &normals, int objectIndex) const = 0;
  /* World units per second, in world space. */
  virtual lbxVec3f initialVelocityAt(double time) const = 0;
  virtual float geoActiveAt(double time) const = 0;
  virtual float impactFactorAt(double time) const = 0;
  /* Displacement of the reference point between the two times; zero without one. */
  virtual lbxVec3f maxMovementVelocity(double t1, double t2) const = 0;
  /* Non-zero when the mesh changes shape over time. */
  virtual bool getMeshAnimated() const = 0;
  virtual void initMovingPointsAnim(double source_time, lbxPointList &source_points,
                                    double target_time, lbxPointList &target_points,
                                    lbxPointList *normals, float sampling,
                                    const lbxVec3f &domain_start,
                                    const lbxVec3f &domain_end) = 0;
  /* Builds the cached surface points and normals at that time, spaced by sampling. */
  virtual void initMovingPoints(double time, float sampling) = 0;
  /* Copies the cached surface points and, when given a list, their normals. */
  virtual void getMovingPoints(lbxPointList &points, lbxPointList *normals) const = 0;
  virtual void applyTransformation(double time, lbxPointList *points, lbxPointList *normals,
                                   int first, int count, int flag) = 0;
};

using lbxGeometryObjectList = std::vector<lbxGeometryObject *, MEM_Allocator<lbxGeometryObject *>>;
