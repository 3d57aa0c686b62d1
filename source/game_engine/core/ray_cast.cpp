#include "DV_RayCast.h"

#include "DV_IPhysicsController.h"
#include "PHY_IPhysicsController.h"
#include "PHY_IPhysicsEnvironment.h"

#include <cmath>
#include <cstdio>

DV_RayCast::DV_RayCast(DV_IPhysicsController *ignoreController, bool faceNormal, bool faceUV)
    : PHY_IRayCastFilterCallback(dynamic_cast<PHY_IPhysicsController *>(ignoreController),
                                 faceNormal, faceUV)
{
}

void DV_RayCast::reportRayHit(const RayHitResult &result)
{
  m_hitFound = true;
  m_hitPoint.setValue(result.m_hitPoint[0], result.m_hitPoint[1], result.m_hitPoint[2]);
  m_hitNormal.setValue(result.m_hitNormal[0], result.m_hitNormal[1], result.m_hitNormal[2]);
  m_hitMesh = result.m_meshObject;
  m_hitPolygon = result.m_polygon;
  m_hitUVOK = result.m_hitUVOK != 0;
  m_hitUV[0] = result.m_hitUV[0];
  m_hitUV[1] = result.m_hitUV[1];
}

bool DV_RayCast::RayTest(PHY_IPhysicsEnvironment *environment, const MT_Point3 &from_point,
                         const MT_Point3 &to, DV_RayCast &callback)
{
  if (environment == nullptr) {
    return false;
  }
  MT_Point3 from = from_point;
  const MT_Vector3 dir = (to - from).normalized_safe();
  MT_Point3 previous = from - dir;
  PHY_IPhysicsController *hit = environment->castRay(&callback, float(from[0]), float(from[1]),
                                                     float(from[2]), float(to[0]), float(to[1]),
                                                     float(to[2]));
  while (hit != nullptr) {
    DV_ClientObjectInfo *info = static_cast<DV_ClientObjectInfo *>(hit->GetClientInfo());
    if (info == nullptr) {
      printf("no info!\n");
      return false;
    }
    if ((previous - callback.m_hitPoint).length2() < 1e-10) {
      return false;
    }
    if (callback.RayHit(info)) {
      return callback.m_hitFound;
    }
    /* Past the rejected surface, further the more the ray slants across it. */
    previous = callback.m_hitPoint;
    const double margin = 2.0 * (double(hit->GetMargin()) + 0.001);
    const double c = std::fabs(dir.dot(callback.m_hitNormal));
    if (c <= 0.01) {
      return false;
    }
    from = callback.m_hitPoint + dir * (margin / c);
    if ((to - from).dot(dir) < 0.0) {
      return false;
    }
    hit = environment->castRay(&callback, float(from[0]), float(from[1]), float(from[2]),
                               float(to[0]), float(to[1]), float(to[2]));
  }
  return false;
}
