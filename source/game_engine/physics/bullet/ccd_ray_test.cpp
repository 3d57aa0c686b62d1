/* Closest-hit ray tests through the caller's filter, with the game-mesh polygon, texture
 * coordinates and face normal of triangle-mesh hits. */
#include "CcdPhysicsController.h"
#include "CcdPhysicsEnvironment.h"
#include "CcdShapeDescription.h"
#include "PHY_IRayCastFilterCallback.h"

#include "btBulletDynamicsCommon.h"
#include "BulletCollision/Gimpact/btGImpactShape.h"
#include "BulletSoftBody/btSoftBody.h"
#include "BulletSoftBody/btSoftRigidDynamicsWorld.h"

#include <cmath>
#include <cstdint>

namespace
{

// Adds two things to Bullet's closest-hit callback: the caller's filter decides which objects are
// tested, and the shape and triangle index of the nearest hit so far are kept for
// add_polygon_information.
struct FilterClosestRayResultCallback : btCollisionWorld::ClosestRayResultCallback {
  FilterClosestRayResultCallback(PHY_IRayCastFilterCallback &filter, const btVector3 &from,
                                 const btVector3 &to)
      : btCollisionWorld::ClosestRayResultCallback(from, to), m_filter(filter)
  {
  }

  bool needsCollision(btBroadphaseProxy *proxy) const override
  {
    // The test runs both ways: each side's group must be in the other's mask. With the group 1 and
    // mask 15 set by castRay, a proxy of group 16 is skipped (16 & 15 is 0), and so is one whose
    // mask is 2 (2 & 1 is 0).
    if (!(proxy->m_collisionFilterGroup & m_collisionFilterMask) ||
        !(m_collisionFilterGroup & proxy->m_collisionFilterMask))
    {
      return false;
    }
    btCollisionObject *object = static_cast<btCollisionObject *>(proxy->m_clientObject);
    CcdPhysicsController *ctrl = static_cast<CcdPhysicsController *>(object->getUserPointer());
    if (ctrl == m_filter.m_ignoreController) {
      return false;
    }
    return m_filter.needRayTest(ctrl);
  }

  btScalar addSingleResult(btCollisionWorld::LocalRayResult &rayResult, bool normalInWorldSpace) override
  {
    if (rayResult.m_localShapeInfo != nullptr) {
      // The shape is noted while the hit is being reported, since its address is what later picks
      // the child of a compound.
      m_hitTriangleShape = rayResult.m_collisionObject->getCollisionShape();
      m_hitTriangleIndex = rayResult.m_localShapeInfo->m_triangleIndex;
    }
    else {
      // A nearer hit without triangle data must wipe the triangle of a farther one, or the final
      // object would be paired with another object's index.
      m_hitTriangleShape = nullptr;
      m_hitTriangleIndex = 0;
    }
    return ClosestRayResultCallback::addSingleResult(rayResult, normalInWorldSpace);
  }

  PHY_IRayCastFilterCallback &m_filter;
  const btCollisionShape *m_hitTriangleShape = nullptr;
  int m_hitTriangleIndex = 0;
};

/* The three local corners of a mesh triangle, scaled by the hit shape; false when the mesh
 * cannot be read. */
bool read_triangle(CcdShapeDescription *shapeInfo, const btCollisionShape *shape, int index,
                   btVector3 corners[3])
{
  // The unscaled shape's mesh is preferred; without one, only a GImpact shape can supply its mesh,
  // and any other type ends in false.
  const btStridingMeshInterface *meshInterface = nullptr;
  if (shapeInfo->GetUnscaledShape() != nullptr) {
    meshInterface = shapeInfo->GetUnscaledShape()->getMeshInterface();
  }
  else if (shape->getShapeType() == GIMPACT_SHAPE_PROXYTYPE) {
    meshInterface = static_cast<const btGImpactMeshShape *>(shape)->getMeshInterface();
  }
  if (meshInterface == nullptr) {
    return false;
  }
  const unsigned char *vertexBase, *indexBase;
  int numVerts, numFaces, vertexStride, indexStride;
  PHY_ScalarType vertexType, indexType;
  meshInterface->getLockedReadOnlyVertexIndexBase(&vertexBase, numVerts, vertexType, vertexStride,
                                                  &indexBase, indexStride, numFaces, indexType, 0);
  // From here a failure only clears ok, with no early return, so the unlock below is reached on
  // every path. On false the corners may be partly filled.
  bool ok = index >= 0 && index < numFaces;
  for (int c = 0; ok && c < 3; c++) {
    const unsigned char *at = indexBase + size_t(index) * size_t(indexStride);
    // The stride finds the triangle and c the corner: index 5 with a stride of 12 starts at byte
    // 60. A 32-bit index too large for int turns negative and fails the range test.
    const int v = indexType == PHY_SHORT ? int(reinterpret_cast<const uint16_t *>(at)[c]) :
                                           int(reinterpret_cast<const uint32_t *>(at)[c]);
    ok = v >= 0 && v < numVerts;
    if (ok) {
      const float *co = reinterpret_cast<const float *>(vertexBase + size_t(v) * size_t(vertexStride));
      corners[c] = btVector3(co[0], co[1], co[2]) * shape->getLocalScaling();
    }
  }
  meshInterface->unLockReadOnlyVertexBase(0);
  return ok;
}

btScalar triangle_area(const btVector3 &x, const btVector3 &y, const btVector3 &z)
{
  // This is twice the real area: corners (0,0,0), (1,0,0) and (0,1,0) give 1, not 0.5. The factor
  // cancels because the caller uses only ratios.
  return (y - x).cross(z - x).length();
}

/* Fills the polygon, texture coordinates and face normal of a triangle-mesh hit. */
void add_polygon_information(FilterClosestRayResultCallback &callback, CcdPhysicsController *ctrl,
                             RayHitResult &result, btVector3 &normal)
{
  CcdShapeDescription *shapeInfo = ctrl->GetShapeInfo();
  const btCollisionShape *shape = ctrl->GetCollisionShape();
  if (callback.m_hitTriangleShape == nullptr || shapeInfo == nullptr || shape == nullptr) {
    return;
  }
  if (shape->getShapeType() == COMPOUND_SHAPE_PROXYTYPE) {
    const btCompoundShape *compound = static_cast<const btCompoundShape *>(shape);
    int child = 0;
    while (child < compound->getNumChildShapes() &&
           compound->getChildShape(child) != callback.m_hitTriangleShape)
    {
      // Matching is by address, and the position found also selects the child description, so both
      // lists must keep the same order.
      child++;
    }
    if (child == compound->getNumChildShapes()) {
      return;
    }
    shapeInfo = shapeInfo->GetChildShape(child);
    if (shapeInfo == nullptr) {
      return;
    }
  }
  else if (shape != callback.m_hitTriangleShape) {
    return;
  }
  const int faceIndex = callback.m_hitTriangleIndex;
  if (faceIndex < 0 || size_t(faceIndex) >= shapeInfo->m_polygonIndexArray.size()) {
    return;
  }
  btSoftBody *softBody = ctrl->GetSoftBody();
  int index = faceIndex;
  if (softBody != nullptr && faceIndex < softBody->m_faces.size()) {
    // The tag holds a triangle number plus one, so 0 can mean none: tag 8 gives index 7, while tag
    // 0 leaves the face number. From here index addresses the mesh arrays and faceIndex the soft
    // body's faces.
    const int tag = int(reinterpret_cast<intptr_t>(softBody->m_faces[faceIndex].m_tag));
    if (tag != 0) {
      index = tag - 1;
    }
  }
  if (index < 0 || size_t(index) >= shapeInfo->m_polygonIndexArray.size() ||
      shapeInfo->m_polygonIndexArray[size_t(index)] < 0)
  {
    /* A triangle rebuilt from a changed mesh maps to no polygon. */
    return;
  }
  result.m_meshObject = shapeInfo->GetMesh();
  result.m_polygon = shapeInfo->m_polygonIndexArray[size_t(index)];
  const btTransform &world = callback.m_collisionObject->getWorldTransform();
  // Each triangle owns three consecutive entries, so index 4 uses 12 to 14 and the array must hold
  // more than 14.
  if (callback.m_filter.m_faceUV && 3 * size_t(index) + 2 < shapeInfo->m_triFaceUVcoArray.size()) {
    btVector3 t[3];
    bool have = true;
    if (softBody != nullptr) {
      for (int c = 0; c < 3; c++) {
        // Soft body nodes are already in world space, as the hit point is, so they skip the
        // transform used for mesh corners.
        t[c] = softBody->m_faces[faceIndex].m_n[c]->m_x;
      }
    }
    else if ((have = read_triangle(shapeInfo, callback.m_hitTriangleShape, index, t))) {
      for (btVector3 &corner : t) {
        corner = world * corner;
      }
    }
    if (have) {
      const btVector3 &h = callback.m_hitPointWorld;
      const btScalar whole = triangle_area(t[0], t[1], t[2]);
      // A triangle without area would divide by zero; its texture coordinates stay unset.
      if (whole > 0.0f) {
        // Each weight is the area opposite its corner over the whole. For corners (0,0), (1,0),
        // (0,1) and a hit at (0.25,0.25), w0 is 0.5, w1 is 0.25 and w2 is 0.25; u values of 0, 1,
        // 0 then blend to 0.25.
        const btScalar w0 = triangle_area(h, t[1], t[2]) / whole;
        const btScalar w1 = triangle_area(h, t[0], t[2]) / whole;
        const btScalar w2 = 1.0f - w0 - w1;
        const CcdShapeDescription::UVco *uv = &shapeInfo->m_triFaceUVcoArray[3 * size_t(index)];
        for (int k = 0; k < 2; k++) {
          result.m_hitUV[k] = w0 * uv[0].uv[k] + w1 * uv[1].uv[k] + w2 * uv[2].uv[k];
        }
        result.m_hitUVOK = 1;
      }
    }
  }
  if (callback.m_filter.m_faceNormal) {
    if (softBody != nullptr) {
      normal = softBody->m_faces[faceIndex].m_normal;
    }
    else {
      btVector3 t[3];
      if (read_triangle(shapeInfo, callback.m_hitTriangleShape, index, t)) {
        // Only the basis is applied, since a direction must not be translated. The result follows
        // the corner order and is not unit length; castRay normalizes it. If the triangle cannot
        // be read, Bullet's normal stays.
        normal = world.getBasis() * (t[1] - t[0]).cross(t[2] - t[0]);
      }
    }
  }
}

} // namespace

PHY_IPhysicsController *CcdPhysicsEnvironment::castRay(PHY_IRayCastFilterCallback *filter,
                                                       float fromX, float fromY, float fromZ,
                                                       float toX, float toY, float toZ)
{
  const btVector3 from(fromX, fromY, fromZ), to(toX, toY, toZ);
  /* Bullet's tree walk misbehaves on NaN ends: such a ray hits nothing. */
  if (filter == nullptr || !std::isfinite(from.length2()) || !std::isfinite(to.length2())) {
    // The squared length also turns infinite when large finite coordinates overflow it, so those
    // rays are refused as well.
    return nullptr;
  }
  FilterClosestRayResultCallback callback(*filter, from, to);
  callback.m_collisionFilterGroup = 1;
  callback.m_collisionFilterMask = 15;
  RayHitResult result;
  m_dynamicsWorld->rayTest(from, to, callback);
  if (!callback.hasHit()) {
    return nullptr;
  }
  CcdPhysicsController *ctrl =
      static_cast<CcdPhysicsController *>(callback.m_collisionObject->getUserPointer());
  result.m_controller = ctrl;
  // Bullet's hit normal is the default, replaced only when the filter asks for the face normal and
  // one is found.
  btVector3 normal = callback.m_hitNormalWorld;
  add_polygon_information(callback, ctrl, result, normal);
  for (int k = 0; k < 3; k++) {
    result.m_hitPoint[k] = callback.m_hitPointWorld[k];
  }
  // A degenerate face can give a cross product near zero; dividing by its length would spoil the
  // result, so a fixed unit vector is reported instead.
  if (normal.length2() > 1.4210855e-14f) {
    normal /= normal.length();
  }
  else {
    normal.setValue(1.0f, 0.0f, 0.0f);
  }
  for (int k = 0; k < 3; k++) {
    result.m_hitNormal[k] = normal[k];
  }
  // The filter hears of a hit once, after all fields are filled. Misses and refused rays return
  // null without this call.
  filter->reportRayHit(result);
  return ctrl;
}
