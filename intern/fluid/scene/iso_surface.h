/* The marching-cubes surface of the fill field: the value grid the solver writes and the mesh
 * extracted from it anew on every request, its vertices shared between neighbouring cells. */
#pragma once

#include "geometry_object.h"
#include "vector3.h"

#include <string>
#include <vector>

class ParticleTracer;

struct IsoVertex {
  lbxVec3f position;
  lbxVec3f normal;
};

class IsoSurface : public lbxGeometryObject {
 public:
  explicit IsoSurface(double iso_value) : mIsoValue(iso_value) { mName = "iso"; }
  ~IsoSurface() override;
  lbxVec3f *getBoundsStart() override { return &mStart; }
  lbxVec3f *getBoundsEnd() override { return &mEnd; }
  void getTriangles(double time, lbxTriangleList &triangles, lbxPointList &vertices,
                    lbxPointList &normals, int objectId) override;

  /* Both report a change after initialisation as fatal, yet store it. Subdivisions are clamped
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
  void fillValues(float v);
  /* Points from higher to lower values; needs 1 <= i <= size - 2 on each axis. */
  lbxVec3f gradientAt(int i, int j, int k) const;
  void triangulate();

  const std::vector<IsoVertex, MEM_Allocator<IsoVertex>> &getVertices() const { return mVertices; }
  const std::vector<unsigned, MEM_Allocator<unsigned>> &getIndices() const { return mIndices; }

  double mIsoValue;
  float mSmoothSurface = 0.0f, mSmoothNormals = 0.0f;
  lbxVec3f mStart, mEnd;
  lbxVec3f mDomainExtent;
  ParticleTracer *mpIsoParts = nullptr;
  float mPartSize = 0.0f;
  int mSizeX = -1, mSizeY = -1, mSizeZ = -1;

 private:
  float value(int i, int j, int k) const { return mpData[i + mSizeX * (j + mSizeY * k)]; }
  size_t edgeSlotsNeeded() const;
  void resetEdgeSlots();
  void extractUnrefined();
  /* The pass on a grid subdivided mSubdivs times per cell, with the particles mixed in. */
  void extractRefined();
  void recomputeVertexNormals();
  void smoothVertexPositions(float sigma, bool alsoNormals);
  void smoothVertexNormals(float sigma);
  void buildVertexNeighbours();
  void computeVertexAreas();
  /* The area- and normal-weighted mean of the value over the vertex's surface neighbourhood
   * within three sigma; false when the vertex has no neighbours or no area. */
  bool diffuseVertexValue(const lbxVec3f *values, int stride, int v, float t, lbxVec3f &r_result);

  int mSubdivs = 1;
  bool mUseFullEdgeArrays = false;
  float *mpData = nullptr;
  std::vector<IsoVertex, MEM_Allocator<IsoVertex>> mVertices;
  std::vector<unsigned, MEM_Allocator<unsigned>> mIndices;
  std::vector<int, MEM_Allocator<int>> mEdgeSlots[3];
  /* Working data of the smoothing passes. */
  std::vector<int, MEM_Allocator<int>> mVisitMarks;
  int mVisitCounter = 1;
  std::vector<lbxVec3f, MEM_Allocator<lbxVec3f>> mCornerAreas;
  std::vector<float, MEM_Allocator<float>> mVertexAreas;
  std::vector<std::vector<int, MEM_Allocator<int>>, MEM_Allocator<std::vector<int, MEM_Allocator<int>>>>
      mVertexNeighbours;
  std::vector<int, MEM_Allocator<int>> mWorkStack;
};
