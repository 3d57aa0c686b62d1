/* The marching-cubes surface of the fill field: the settings and the value grid the solver
 * writes. As a geometry object it has no triangles yet; the triangulation comes later. */
#pragma once

#include "geometry_object.h"
#include "vector3.h"

#include <string>

class ParticleTracer;

class IsoSurface : public lbxGeometryObject {
 public:
  explicit IsoSurface(double iso_value) : mIsoValue(iso_value) { mName = "iso"; }
  ~IsoSurface() override;
  void getTriangles(double, lbxTriangleList &, lbxPointList &, lbxPointList &, int) override {}

  /* Both refuse a change after initialisation with a fatal message. Subdivisions are clamped
   * to 1..10. */
  void setSubdivs(int subdivs);
  void setUseFulledgeArrays(bool use);
  int getSubdivs() const { return mSubdivs; }
  bool getUseFulledgeArrays() const { return mUseFullEdgeArrays; }

  /* Allocates the value grid of x * y * z floats, zeroed; false when that fails. */
  bool initializeIsosurface(int x, int y, int z, const lbxVec3f &extent);
  bool isInitialised() const { return mpData != nullptr; }
  float *getData() { return mpData; }
  float &valueAt(int i, int j, int k) { return mpData[i + mSizeX * (j + mSizeY * k)]; }

  double mIsoValue;
  float mSmoothSurface = 0.0f, mSmoothNormals = 0.0f;
  lbxVec3f mStart, mEnd;
  lbxVec3f mDomainExtent;
  ParticleTracer *mpIsoParts = nullptr;
  float mPartSize = 0.0f;
  int mSizeX = 0, mSizeY = 0, mSizeZ = 0;

 private:
  int mSubdivs = 1;
  bool mUseFullEdgeArrays = false;
  float *mpData = nullptr;
};
