/* What the solver knows about fluid control: the control sets with their animated strengths and
 * radii, how often the forces are recomputed, the control output name and the force record of
 * every cell of every level that the collide-and-stream kernels read. */
#pragma once

#include "control_particles.h"

#include "scene/key_channel.h"

#include <string>
#include <vector>

class lbxAttrList;

/* The reset value of maxdDistance: no particle is near. */
inline constexpr float cpNoDistance = 10000.0f;

struct CpCellForces {
  float attWeight = 0.0f;
  lbxVec3f attForce;
  float velWeight = 0.0f;
  lbxVec3f velForce;
  float maxdDistance = cpNoDistance;
  lbxVec3f maxdForce;
  float compavWeight = 0.0f;
  lbxVec3f avgVelocity;

  void reset() { *this = CpCellForces(); }
};

using CpCellForcesArray = std::vector<CpCellForces, MEM_Allocator<CpCellForces>>;

class CpControlSet {
 public:
  LBX_GUARDED_NEW("CpControlSet")
  CpControlSet() = default;
  ~CpControlSet();
  CpControlSet(const CpControlSet &) = delete;
  CpControlSet &operator=(const CpControlSet &) = delete;
  /* Gives the set its two new particle collections; false when memory runs out. */
  bool makeParticles();

  ControlParticles *mControlParts = nullptr;
  ControlParticles *mMotionParts = nullptr;
  std::string mContrPartFile;
  std::string mCpmotionFile;
  lbxChannelFloat mcForceAtt = lbxChannelFloat(0.0f);
  lbxChannelFloat mcForceVel = lbxChannelFloat(0.0f);
  lbxChannelFloat mcForceMaxd = lbxChannelFloat(0.0f);
  lbxChannelFloat mcRadiusAtt = lbxChannelFloat(0.0f);
  lbxChannelFloat mcRadiusVel = lbxChannelFloat(0.0f);
  lbxChannelFloat mcRadiusMind = lbxChannelFloat(0.0f);
  lbxChannelFloat mcRadiusMaxd = lbxChannelFloat(0.0f);
  lbxChannelVec3f mcCpScale = lbxChannelVec3f(lbxVec3f(1.0f));
  lbxChannelVec3f mcCpOffset = lbxChannelVec3f(lbxVec3f(0.0f));
};

class LbmControlData {
 public:
  LBX_GUARDED_NEW("LbmControlData")
  LbmControlData() = default;
  virtual ~LbmControlData();
  LbmControlData(const LbmControlData &) = delete;
  LbmControlData &operator=(const LbmControlData &) = delete;

  /* The control settings and up to ten file-based sets; mCons holds at least one set after. */
  void parseAttrList(const lbxAttrList *attrs);
  /* Deletes the sets from the back. */
  void clearSets();

  float mSetForceStrength = 0.0f;
  std::vector<CpControlSet *, MEM_Allocator<CpControlSet *>> mCons;
  int mCpUpdateInterval = 8;
  std::string mCpOutfile;
  std::vector<CpCellForcesArray, MEM_Allocator<CpCellForcesArray>> mCpForces;
  CpCellForcesArray mCpKernelGrid;
  CpCellForcesArray mCpMaxdGrid;
  float mDiffVelCon = 1.0f;
  float mDebugCpscale = 0.0f;
  float mDebugVelScale = 0.0f;
  float mDebugCompavScale = 0.0f;
  float mDebugAttScale = 0.0f;
  float mDebugMaxdScale = 0.0f;
  float mDebugAvgVelScale = 0.0f;
};

/* The control forces on the velocity u of a fluid or interface cell with record r; may lower
 * the gravity factor gf. The maximum-distance radii are those of the first set. */
inline void applyControlForces(const LbmControlData &control, CpCellForces &r, float &ux,
                               float &uy, float &uz, float &gf)
{
  if (r.attWeight == 0.0f) {
    if (r.maxdDistance > 0.0f && r.maxdDistance < cpNoDistance && !control.mCons.empty()) {
      const ControlParticles &cp = *control.mCons[0]->mControlParts;
      const float d = (r.maxdDistance - cp.mMindRadius) * cp.mMaxdInfluence /
                      (cp.mMaxdRadius - cp.mMindRadius);
      if (d > 0.0f) {
        if (uy * r.maxdForce.y + ux * r.maxdForce.x < 1e-5f) {
          ux = (1.0f - d) * ux + d * r.velForce.x;
          uy = (1.0f - d) * uy + d * r.velForce.y;
        }
        if (uz > 1e-5f && r.velForce.z < uz) {
          uz = (1.0f - d) * uz + d * r.velForce.z;
        }
      }
    }
  }
  else {
    gf = r.attWeight < 1.0f ? 1.0f - r.attWeight : 0.0f;
    ux += r.attForce.x;
    uy += r.attForce.y;
    uz += r.attForce.z;
  }
  const float v = r.velWeight;
  if (v > 0.0f) {
    const float dv = control.mDiffVelCon;
    ux += v * ((r.velForce.x - r.avgVelocity.x) + dv * (r.avgVelocity.x - ux));
    uy += v * ((r.velForce.y - r.avgVelocity.y) + dv * (r.avgVelocity.y - uy));
    uz += v * ((r.velForce.z - r.avgVelocity.z) + dv * (r.avgVelocity.z - uz));
    r.avgVelocity = r.velForce * v + r.avgVelocity * (1.0f - v);
  }
}
