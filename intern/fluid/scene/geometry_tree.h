/* Rays and the triangle tree of the scene: an axis-aligned BSP tree over the triangles whose
 * flags meet a mask, answering nearest hits of a ray. */
#pragma once

#include "geometry_object.h"
#include "geometry_ray.h"
#include "guarded_new.h"

#include <vector>

class lbxScene;
class lbxSimGlobals;

struct lbxTreeNode {
  LBX_GUARDED_NEW("lbxTreeNode")
  lbxVec3f mStart, mEnd;
  /* Indices into the tree's triangle list, while the tree is built. */
  std::vector<int, MEM_Allocator<int>> mTriangles;
  /* The leaf's run of the tree's hit records, in the order of mTriangles. */
  int mFirstRecord = 0, mRecordCount = 0;
  lbxTreeNode *mpChild[2] = {nullptr, nullptr};
  int mSplitAxis = 0;
  /* Where the children meet on the split axis (the lower child's end), read without them. */
  float mSplitPosition = 0.0f;
};

class lbxTree
{
public:
  /* Holds the triangles of the scene whose flags meet triangleMask; nodes with more than
   * maxTrianglesPerLeaf are split down to maxDepth (below 50, else fatal and empty). */
  lbxTree(int maxDepth, int maxTrianglesPerLeaf, lbxScene *scene, int triangleMask);
  ~lbxTree();
  lbxTree(const lbxTree &) = delete;
  lbxTree &operator=(const lbxTree &) = delete;
  LBX_GUARDED_NEW("lbxTree")

  /* The nearest triangle at a distance of 0 or more along the ray whose flags meet flagMask (0
   * takes every triangle); r_triangle is null when there is none. The normal is the mean of the
   * vertex normals, or their blend at the hit with smoothNormals. */
  void nearestHit(const lbxRay &ray, float &r_distance, lbxVec3f &r_normal,
                  const lbxTriangle *&r_triangle, int flagMask, bool smoothNormals) const;
  /* The same query for rays along an axis other than +x. */
  void nearestHitVariant(const lbxRay &ray, float &r_distance, lbxVec3f &r_normal,
                         const lbxTriangle *&r_triangle, int flagMask, bool smoothNormals) const
  {
    nearestHit(ray, r_distance, r_normal, r_triangle, flagMask, smoothNormals);
  }
  int getTriangleCount() const { return int(mTriangles.size()); }
  int getNodeCount() const { return mNumNodes; }
  const lbxTreeNode *getRoot() const { return mpRoot; }

private:
  struct Box {
    lbxVec3f start, end;
  };
  void split(lbxTreeNode *node, int depth, const std::vector<Box, MEM_Allocator<Box>> &boxes);
  static void freeNode(lbxTreeNode *node);
  /* What a ray test reads of a triangle, next to those of the same leaf: a query reads no scene
   * list until it has its hit. */
  struct HitRecord {
    lbxVec3f p0, e1, e2; /* first corner, second and third minus the first */
    int flags;
    const lbxTriangle *triangle;
  };
  void addHitRecords(lbxTreeNode *node);
  /* Moeller-Trumbore; false on a miss. */
  static bool hitTriangle(const HitRecord &t, const lbxVec3f &o, const lbxVec3f &d, float &r_t,
                          float &r_u, float &r_v);

  std::vector<const lbxTriangle *, MEM_Allocator<const lbxTriangle *>> mTriangles;
  std::vector<HitRecord, MEM_Allocator<HitRecord>> mHitRecords;
  const lbxScene *mpScene;
  lbxVec3f mStart, mEnd;
  int mMaxDepth, mMaxListLength;
  lbxTreeNode *mpRoot = nullptr;
  int mNumNodes = 0;
  int mMemoryExceeded = 0;
  int mCurrentDepth = 0;
  int mTriDoubles = 0;
};
