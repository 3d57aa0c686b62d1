/* Rays and the triangle tree of the scene: nearest hits of a ray among the triangles whose
 * flags meet a mask. This cut tests every triangle of the tree in turn. */
#pragma once

#include "geometry_object.h"
#include "geometry_ray.h"

class lbxScene;
class lbxSimGlobals;

class lbxTree
{
public:
  /* Holds the triangles of the scene whose flags meet triangleMask. */
  lbxTree(int maxDepth, int maxTrianglesPerLeaf, lbxScene *scene, int triangleMask);
  ~lbxTree() = default;
  static void *operator new(size_t size) noexcept;
  static void operator delete(void *block) noexcept;

  /* The nearest triangle at a distance of 0 or more along the ray whose flags meet flagMask (0
   * takes every triangle); r_triangle is null when there is none. The normal is the mean of the vertex normals, or
   * their blend at the hit with smoothNormals. */
  void nearestHit(const lbxRay &ray, float &r_distance, lbxVec3f &r_normal,
                  const lbxTriangle *&r_triangle, int flagMask, bool smoothNormals) const;
  /* The same query for rays along an axis other than +x. */
  void nearestHitVariant(const lbxRay &ray, float &r_distance, lbxVec3f &r_normal,
                         const lbxTriangle *&r_triangle, int flagMask, bool smoothNormals) const
  {
    nearestHit(ray, r_distance, r_normal, r_triangle, flagMask, smoothNormals);
  }
  int getTriangleCount() const { return int(mTriangles.size()); }

private:
  std::vector<const lbxTriangle *, MEM_Allocator<const lbxTriangle *>> mTriangles;
  const lbxScene *mpScene;
};
