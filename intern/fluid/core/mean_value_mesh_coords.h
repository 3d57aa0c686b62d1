/* Points expressed as weighted sums of the vertices of a closed triangle mesh (mean-value
 * coordinates): computed once against the mesh's first pose, the same weights carry the points
 * along with any later pose of the same vertex count. */
#pragma once

#include "scene/geometry_object.h"

#include <vector>

struct MvmcWeight {
  double weight = 0.0;
  int index = 0;
};

using MvmcWeightList = std::vector<MvmcWeight, MEM_Allocator<MvmcWeight>>;

struct MvmcPoint {
  lbxVec3f p;
  MvmcWeightList weights;
};

class MeanValueMeshCoords {
 public:
  /* Replaces the stored points; with 0 < fraction < 1 each point keeps only that share of its
   * largest weights. */
  void calculateMVMCs(const lbxPointList &vertices, const lbxTriangleList &triangles,
                      const lbxPointList &points, float fraction);
  /* One moved point per stored point; nothing (and a report) for another vertex count. */
  void transfer(const lbxPointList &vertices, lbxPointList &out) const;
  void clearWeights();
  const std::vector<MvmcPoint, MEM_Allocator<MvmcPoint>> &points() const { return mVertices; }

 private:
  void computeWeights(const lbxPointList &vertices, const lbxTriangleList &triangles,
                      MvmcPoint &point, float fraction) const;

  std::vector<MvmcPoint, MEM_Allocator<MvmcPoint>> mVertices;
  int mNumVerts = 0;
};
