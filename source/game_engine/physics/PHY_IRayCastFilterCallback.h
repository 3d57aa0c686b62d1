/* What a ray test asks of its caller: which bodies may be hit at all, and where to put the hit.
 * The result may name the game-mesh polygon, texture coordinates and face normal when the hit
 * shape is a triangle mesh that keeps them. */
#pragma once

#include "GuardedAllocation.h"

class PHY_IPhysicsController;
class RAS_MeshObject;

struct RayHitResult {
  PHY_IPhysicsController *m_controller = nullptr;
  float m_hitPoint[3] = {0.0f, 0.0f, 0.0f};
  float m_hitNormal[3] = {0.0f, 0.0f, 0.0f};
  RAS_MeshObject *m_meshObject = nullptr;
  int m_polygon = 0;
  int m_hitUVOK = 0;
  float m_hitUV[2] = {0.0f, 0.0f};
};

class PHY_IRayCastFilterCallback
{
public:
  GUARDED_CLASS_ALLOC("PHY_IRayCastFilterCallback")

  PHY_IRayCastFilterCallback(PHY_IPhysicsController *ignoreController, bool faceNormal = false,
                             bool faceUV = false)
      : m_ignoreController(ignoreController), m_faceNormal(faceNormal), m_faceUV(faceUV)
  {
  }
  virtual ~PHY_IRayCastFilterCallback() = default;

  virtual bool needRayTest(PHY_IPhysicsController * /*candidate*/) { return true; }
  /* Once per cast that hit something. */
  virtual void reportRayHit(const RayHitResult &result) = 0;

  PHY_IPhysicsController *m_ignoreController;
  bool m_faceNormal;
  bool m_faceUV;
};
