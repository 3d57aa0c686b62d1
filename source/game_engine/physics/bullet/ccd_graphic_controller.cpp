/*
 * Keeps the box of a drawable object up to date in the environment's culling tree. The local
 * bounds are combined with the motion state's position, rotation and scale into a world box, which
 * is handed over on activation and again whenever the bounds are updated. The proxy doubles as the
 * state: while it is null the object is not in the tree, and changes are merely stored until
 * Activate(true) enters it.
 */
#include "CcdGraphicController.h"

#include "CcdPhysicsEnvironment.h"
#include "PHY_IMotionState.h"

#include "BulletCollision/BroadphaseCollision/btDbvtBroadphase.h"

#include <cmath>

CcdGraphicController::CcdGraphicController(CcdPhysicsEnvironment *environment,
                                           PHY_IMotionState *motionState)
    : m_motionState(motionState), m_environment(environment)
{
}

// The tree entry goes first, so that no entry outlives its controller. The motion state is owned
// and freed here.
CcdGraphicController::~CcdGraphicController()
{
  if (m_environment != nullptr) {
    m_environment->removeGraphicController(this);
  }
  delete m_motionState;
}

void CcdGraphicController::SetClientInfo(void *clientInfo)
{
  // The tree entry holds its own copy of this pointer, which is what culling hands to the
  // callback, so both must change together.
  m_clientInfo = clientInfo;
  if (m_proxy != nullptr) {
    m_proxy->m_clientObject = clientInfo;
  }
}

// Gives the smallest axis-aligned box around the scaled, rotated and moved local box.
void CcdGraphicController::GetWorldBox(btVector3 &lower, btVector3 &upper) const
{
  float p[3], s[3], ori[12];
  m_motionState->readPosition(p[0], p[1], p[2]);
  m_motionState->readScaling(s[0], s[1], s[2]);
  m_motionState->readOrientationMatrix(ori);
  btVector3 lo, hi;
  for (int i = 0; i < 3; i++) {
    /* A mirrored axis swaps the corners, so the box stays ordered. */
    lo[i] = s[i] >= 0.0f ? s[i] * m_localLower[i] : s[i] * m_localUpper[i];
    hi[i] = s[i] >= 0.0f ? s[i] * m_localUpper[i] : s[i] * m_localLower[i];
  }
  const btVector3 half = (hi - lo) * 0.5f;
  const btVector3 centre = (hi + lo) * 0.5f;
  btVector3 world_centre, extent;
  for (int i = 0; i < 3; i++) {
    /* Row i of the rotation: element (i, j) sits in column j, at 4 j + i. */
    const float r[3] = {ori[i], ori[4 + i], ori[8 + i]};
    world_centre[i] = r[0] * centre[0] + r[1] * centre[1] + r[2] * centre[2] + p[i];
    // Absolute values add up the reach of the rotated axes: half sizes of 1 turned by 45 degrees
    // about Z reach 0.707 + 0.707 = 1.414 along X.
    extent[i] = std::fabs(r[0]) * half[0] + std::fabs(r[1]) * half[1] + std::fabs(r[2]) * half[2];
  }
  lower = world_centre - extent;
  upper = world_centre + extent;
}

// Call after the object has moved. Returns false when it is not in the tree.
bool CcdGraphicController::UpdateBounds()
{
  if (m_proxy == nullptr || m_environment == nullptr) {
    return false;
  }
  btVector3 lower, upper;
  GetWorldBox(lower, upper);
  m_environment->getCullingTree()->setAabb(m_proxy, lower, upper, nullptr);
  return true;
}

void CcdGraphicController::Activate(bool active)
{
  if (m_environment == nullptr) {
    return;
  }
  if (active) {
    m_environment->addGraphicController(this);
  }
  else {
    m_environment->removeGraphicController(this);
  }
}

void CcdGraphicController::SetLocalBounds(const btVector3 &lower, const btVector3 &upper)
{
  m_localLower = lower;
  m_localUpper = upper;
  UpdateBounds();
}

void CcdGraphicController::SetLocalBounds(const float lower[3], const float upper[3])
{
  SetLocalBounds(btVector3(lower[0], lower[1], lower[2]), btVector3(upper[0], upper[1], upper[2]));
}

void CcdGraphicController::SetLocalBounds(const MT_Point3 &lower, const MT_Point3 &upper)
{
  SetLocalBounds(btVector3(float(lower[0]), float(lower[1]), float(lower[2])),
                 btVector3(float(upper[0]), float(upper[1]), float(upper[2])));
}

void CcdGraphicController::SetEnvironment(PHY_IPhysicsEnvironment *environment)
{
  CcdPhysicsEnvironment *ccd = static_cast<CcdPhysicsEnvironment *>(environment);
  if (m_proxy != nullptr) {
    // The old entry must be removed while m_environment still names the tree that holds it. With a
    // null new environment, the object simply ends up in no tree.
    Activate(false);
    m_environment = ccd;
    Activate(true);
  }
  else {
    m_environment = ccd;
  }
}

PHY_IGraphicController *CcdGraphicController::GetReplica(PHY_IMotionState *motionState)
{
  // The member-wise copy shares motion state and proxy with the original, so both are replaced at
  // once: two owners would free them twice. The replica is in no tree until activated.
  CcdGraphicController *replica = new CcdGraphicController(*this);
  replica->m_motionState = motionState;
  replica->m_proxy = nullptr;
  replica->m_clientInfo = nullptr;
  return replica;
}
