/* A geometry object with an explicit triangle mesh given as arrays, optionally deformed by timed
 * vertex sets: every fluid object the host adds becomes one. */
#pragma once

#include "geometry_object.h"

class lbxGeometryObjModel : public lbxGeometryObject {
 public:
  int getClassKind() override { return 9; }
  /* Counts below 0 count as 0; indices outside the vertices become 0 and are reported. */
  int initModel(int numVertices, const float *vertices, int numTriangles, const int *triangles,
                int frameCount, const float *frames);
  /* The host set everything up; only the material is looked up. */
  void initialize(lbxSimGlobals *globals) override;
  void getTriangles(double time, lbxTriangleList &triangles, lbxPointList &vertices,
                    lbxPointList &normals, int objectId) override;
  bool hasMeshAnimation() const override { return mAniTimes.size() > 1; }
  /* The edge divisions of the given vertices or, for a deforming mesh, the largest over them and
   * every vertex set, so the samples stay dense at every time. */
  int calcTriangleDivs(const lbxPointList &vertices, const lbxTriangleList &triangles,
                       float size) override;
  void getExtents(lbxVec3f &r_start, lbxVec3f &r_end) const;

  int mLoaded = 0;
  std::vector<int, MEM_Allocator<int>> mTriangles;
  lbxPointList mVertices;
  lbxPointList mNormals;

 private:
  lbxPointList verticesAt(double time) const;
  std::vector<lbxPointList, MEM_Allocator<lbxPointList>> mAniVerts;
  std::vector<double, MEM_Allocator<double>> mAniTimes;
};
