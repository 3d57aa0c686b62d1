/* The marching-cubes surface of the fill field: the settings and the value grid the solver
 * writes; the triangulation comes with the scene. */
#pragma once

#include "vector3.h"

#include <string>

class ParticleTracer;

class IsoSurface {
 public:
  explicit IsoSurface(double iso_value) : mIsoValue(iso_value) {}
  ~IsoSurface();
  IsoSurface(const IsoSurface &) = delete;
  IsoSurface &operator=(const IsoSurface &) = delete;
  static void *operator new(size_t size) noexcept;
  static void operator delete(void *block) noexcept;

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
  std::string mName = "iso", mMaterial = "default";
  int mSizeX = 0, mSizeY = 0, mSizeZ = 0;

 private:
  int mSubdivs = 1;
  bool mUseFullEdgeArrays = false;
  float *mpData = nullptr;
};
