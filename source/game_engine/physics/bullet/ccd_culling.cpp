/* The culling tree: graphic controllers in a second dynamic AABB tree, tested against the view
 * planes, optionally front to back against the occlusion depth buffer. */
#include "CcdGraphicController.h"
#include "CcdPhysicsEnvironment.h"
#include "OcclusionDepthBuffer.h"

/* Bullet's box-plane classification fills its two corners per axis through a switch GCC cannot
 * follow. */
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include "BulletCollision/BroadphaseCollision/btDbvtBroadphase.h"
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

#include <algorithm>

namespace
{

struct CullingVisitor : btDbvt::ICollide {
  CullingCallback callback;
  void *userData;
  OcclusionDepthBuffer *buffer;
  OccluderDrawFunction drawOccluder;

  bool Descent(const btDbvtNode *node) override
  {
    const btVector3 centre = node->volume.Center();
    const btVector3 extent = node->volume.Extents();
    const float c[3] = {centre.x(), centre.y(), centre.z()};
    const float e[3] = {extent.x(), extent.y(), extent.z()};
    return buffer->IsBoxVisible(c, e);
  }

  void Process(const btDbvtNode *leaf) override
  {
    void *info = static_cast<btBroadphaseProxy *>(leaf->data)->m_clientObject;
    if (buffer != nullptr && drawOccluder != nullptr && info != nullptr) {
      drawOccluder(info, *buffer);
    }
    if (info != nullptr) {
      callback(info, userData);
    }
  }
};

} // namespace

void CcdPhysicsEnvironment::addGraphicController(CcdGraphicController *ctrl)
{
  if (m_cullingTree == nullptr || ctrl->GetProxy() != nullptr) {
    return;
  }
  btVector3 lower, upper;
  ctrl->GetWorldBox(lower, upper);
  /* The entry carries the client info itself, not the controller: the visit of a leaf then
   * reads no controller (a cache miss per visible object, a third of the whole test). */
  btBroadphaseProxy *proxy = m_cullingTree->createProxy(lower, upper, INVALID_SHAPE_PROXYTYPE,
                                                        ctrl->GetClientInfo(), 0, 0, nullptr);
  ctrl->SetProxy(proxy);
}

void CcdPhysicsEnvironment::removeGraphicController(CcdGraphicController *ctrl)
{
  if (m_cullingTree == nullptr || ctrl->GetProxy() == nullptr) {
    return;
  }
  m_cullingTree->destroyProxy(ctrl->GetProxy(), nullptr);
  ctrl->SetProxy(nullptr);
}

bool CcdPhysicsEnvironment::cullByPlanes(CullingCallback callback, void *userData,
                                         PHY_CullingPlane *planes, int nplanes, int occlusionRes)
{
  if (m_cullingTree == nullptr) {
    return false;
  }
  const int count = std::max(0, std::min(nplanes, 6));
  btVector3 normals[6];
  btScalar offsets[6];
  for (int i = 0; i < count; i++) {
    normals[i].setValue(planes[i].a, planes[i].b, planes[i].c);
    offsets[i] = planes[i].d;
  }
  CullingVisitor visitor;
  visitor.callback = callback;
  visitor.userData = userData;
  visitor.buffer = nullptr;
  visitor.drawOccluder = m_occluderDrawer;
  btDbvt &fixed = m_cullingTree->m_sets[1];
  btDbvt &moving = m_cullingTree->m_sets[0];
  if (occlusionRes != 0 && count > 0) {
    OcclusionDepthBuffer &buffer = OcclusionDepthBuffer::Instance();
    buffer.Setup(occlusionRes);
    visitor.buffer = &buffer;
    btDbvt::collideOCL(fixed.m_root, normals, offsets, normals[0], count, visitor, true);
    btDbvt::collideOCL(moving.m_root, normals, offsets, normals[0], count, visitor, true);
  }
  else {
    btDbvt::collideKDOP(fixed.m_root, normals, offsets, count, visitor);
    btDbvt::collideKDOP(moving.m_root, normals, offsets, count, visitor);
  }
  return true;
}
