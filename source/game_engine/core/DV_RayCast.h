/* A game-side ray cast: the filter handed to the physics ray test, which may reject a hit
 * after the fact (x-ray, property filters); the cast then steps past the rejected surface and
 * tries again towards the same end. One Callback instance per kind of user forwards the two
 * questions to it. */
#pragma once

#include "PHY_IPhysicsController.h"
#include "PHY_IRayCastFilterCallback.h"

#include "MT_Point3.h"
#include "MT_Vector3.h"

class DV_IPhysicsController;
class PHY_IPhysicsEnvironment;
struct DV_ClientObjectInfo;

class DV_RayCast : public PHY_IRayCastFilterCallback
{
public:
  /* The controller to ignore may be null. */
  DV_RayCast(DV_IPhysicsController *ignoreController, bool faceNormal, bool faceUV);
  ~DV_RayCast() override = default;

  void reportRayHit(const RayHitResult &result) override;
  /* True: this is the hit wanted. */
  virtual bool RayHit(DV_ClientObjectInfo *client) = 0;

  /* The hit found when the user accepted one; false otherwise, also without an environment. */
  static bool RayTest(PHY_IPhysicsEnvironment *environment, const MT_Point3 &from,
                      const MT_Point3 &to, DV_RayCast &callback);

  template <class T> class Callback;

  bool m_hitFound = false;
  MT_Point3 m_hitPoint{0.0, 0.0, 0.0};
  MT_Vector3 m_hitNormal{0.0, 0.0, 0.0};
  RAS_MeshObject *m_hitMesh = nullptr;
  int m_hitPolygon = 0;
  bool m_hitUVOK = false;
  double m_hitUV[2] = {0.0, 0.0};
};

/* T provides NeedRayCast (client info) -> bool and RayHit (client info, ray cast, user data)
 * -> bool. */
template <class T> class DV_RayCast::Callback : public DV_RayCast
{
public:
  Callback(T *self, DV_IPhysicsController *ignoreController, void *data = nullptr,
           bool faceNormal = false, bool faceUV = false)
      : DV_RayCast(ignoreController, faceNormal, faceUV), m_self(self), m_data(data)
  {
  }

  bool needRayTest(PHY_IPhysicsController *candidate) override
  {
    DV_ClientObjectInfo *info = static_cast<DV_ClientObjectInfo *>(candidate->GetClientInfo());
    return info != nullptr && m_self->NeedRayCast(info);
  }
  bool RayHit(DV_ClientObjectInfo *client) override { return m_self->RayHit(client, this, m_data); }

private:
  T *m_self;
  void *m_data;
};
