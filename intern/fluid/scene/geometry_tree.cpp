#include "geometry_tree.h"

#include "geometry_scene.h"

#include "MEM_guardedalloc.h"

void *lbxTree::operator new(size_t size) noexcept
{
  return MEM_alloc_block(size, "lbxTree");
}
void lbxTree::operator delete(void *block) noexcept
{
  if (block) {
    MEM_free_block(block);
  }
}

lbxTree::lbxTree(int, int, lbxScene *scene, int triangleMask) : mpScene(scene)
{
  for (const lbxTriangle &t : scene->getTriangles()) {
    if (t.flags & triangleMask) {
      mTriangles.push_back(&t);
    }
  }
}

/* Moeller and Trumbore, "Fast, minimum storage ray/triangle intersection" (1997). */
void lbxTree::nearestHit(const lbxRay &ray, float &r_distance, lbxVec3f &r_normal,
                         const lbxTriangle *&r_triangle, int flagMask, bool smoothNormals) const
{
  const lbxPointList &v = mpScene->getVertices();
  const lbxPointList &n = mpScene->getVertexNormals();
  const lbxVec3f &o = ray.getOrigin(), &d = ray.getDirection();
  r_triangle = nullptr;
  r_distance = -1.0f;
  float bestU = 0.0f, bestV = 0.0f;
  for (const lbxTriangle *t : mTriangles) {
    if (flagMask != 0 && !(t->flags & flagMask)) {
      continue;
    }
    const lbxVec3f &p0 = v[size_t(t->points[0])];
    const lbxVec3f e1 = v[size_t(t->points[1])] - p0, e2 = v[size_t(t->points[2])] - p0;
    const lbxVec3f p = cross(d, e2);
    const float det = dot(e1, p);
    if (det > -1e-12f && det < 1e-12f) {
      continue;
    }
    const float inv = 1.0f / det;
    const lbxVec3f s = o - p0;
    const float u = dot(s, p) * inv;
    if (u < 0.0f || u > 1.0f) {
      continue;
    }
    const lbxVec3f q = cross(s, e1);
    const float w = dot(d, q) * inv;
    if (w < 0.0f || u + w > 1.0f) {
      continue;
    }
    const float dist = dot(e2, q) * inv;
    if (dist >= 0.0f && (!r_triangle || dist < r_distance)) {
      r_triangle = t;
      r_distance = dist;
      bestU = u;
      bestV = w;
    }
  }
  if (!r_triangle) {
    return;
  }
  const lbxVec3f &n0 = n[size_t(r_triangle->points[0])], &n1 = n[size_t(r_triangle->points[1])],
                 &n2 = n[size_t(r_triangle->points[2])];
  if (smoothNormals) {
    r_normal = n0 * (1.0f - bestU - bestV) + n1 * bestU + n2 * bestV;
  } else {
    r_normal = (n0 + n1 + n2) * (1.0f / 3.0f);
  }
  normalize(r_normal);
}
