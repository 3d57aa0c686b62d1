/* The moving cloud of points of one control set: particles stored as time slices, evaluated at
 * any time by linear interpolation, placed with an animated offset and scale, and the bookkeeping
 * the control forces fill in one update and read in the next. */
#pragma once

#include "scene/guarded_new.h"
#include "scene/vector3.h"

#include "MEM_Allocator.h"

#include <string>
#include <vector>

class lbxGeometryObject;
class lbxTree;
struct CpCellForces;

struct ControlParticle {
  lbxVec3f pos;
  float size = 0.0f;
  float influence = 0.0f;
  lbxVec3f rotaxis;
  lbxVec3f vel;
  /* How much fluid the particle covered during the last update, and 1 minus its share. */
  float density = 0.0f;
  float densityWeight = 0.0f;
  /* Mean fluid velocity of the last update; the sum and weight gathered in the current one. */
  lbxVec3f avgVel;
  lbxVec3f avgVelAcc;
  float avgVelWeight = 0.0f;

  ControlParticle() { reset(); }
  void reset();
};

using ControlParticleList = std::vector<ControlParticle, MEM_Allocator<ControlParticle>>;

struct CpTimeSlice {
  float time = 0.0f;
  ControlParticleList particles;
};

class ControlParticles {
 public:
  LBX_GUARDED_NEW("ControlParticles")

  /* -1000 without slices. */
  float firstSliceTime() const;
  float lastSliceTime() const;
  int totalParticleCount() const;
  /* The strength v reached in 0.01 s, converted to a step of dt: 1 - (1 - v)^(dt / 0.01). */
  void setVelocityInfluence(float v, float dt);
  /* Places the slice particles at t into out; out keeps its bookkeeping unless it is resized. */
  void particlesAtTime(double t, ControlParticleList &out) const;
  /* mCurrentParts at t, offset and scaled, with velocities from the position at t - dt. */
  void evaluateAtTime(double t, double dt);
  /* Turns the last update's bookkeeping into weights, evaluates at t and orders the radii. */
  void prepareControl(double t, double dt, const ControlParticles *motion);
  void calculateKernelWeight();
  /* Mirrors the animation in time, slices again in increasing order. */
  void reverseSlices();
  void setMirror(const std::string &text) { mMirror = text; }
  std::string getMirror() const { return mMirror; }

  /* Samples the inside of the object's mesh at mCPSStart and follows its deformation until
   * mCPSEnd; 0 when the object has no triangles. */
  int initFromMVMCMesh(lbxGeometryObject *object);
  /* Whether the point lies inside the tree's closed mesh; r_distance the first exit along +x. */
  static bool isInsideMesh(const lbxTree &tree, float x, float y, float z, float &r_distance);
  /* A particle file is accepted when it can be opened and holds data; it adds no particles.
   * Otherwise the reason goes to standard error with the path and false is returned. */
  bool loadParticleFile(const std::string &path) const;

  /* One particle's influence on one cell record (the force computation's kernels). */
  void attractVelocityInfluence(ControlParticle &p, const lbxVec3f &cellPos,
                                const lbxVec3f &cellVel, CpCellForces &f, float factor) const;
  void maxdInfluence(const ControlParticle &p, const lbxVec3f &cellPos, CpCellForces &f) const;
  /* The final weighting of a level's records by the largest strengths A, V and M. */
  void scaleCellForces(CpCellForces *records, int count, float A, float V, float M) const;

  float mVortexInfluence = 0.0f;
  float mAttractInfluence = 0.0f;
  float mVelocityInfluence = 0.0f;
  float mMaxdInfluence = 0.0f;
  float mAttRadius = 0.15f;
  float mVelRadius = 0.15f;
  float mMindRadius = 0.16f;
  float mMaxdRadius = 0.3f;
  float mEvalTime = -1.0f;
  float mEvalDt = 1.0f;
  ControlParticleList mCurrentParts;
  std::vector<CpTimeSlice, MEM_Allocator<CpTimeSlice>> mTimeSlices;
  float mTimeScale = 1.0f;
  lbxVec3f mOffset = lbxVec3f(0.0f), mScale = lbxVec3f(1.0f);
  lbxVec3f mPrevOffset = lbxVec3f(0.0f), mPrevScale = lbxVec3f(1.0f);
  std::string mMirror;
  float mKernelSpacing = 1.0f;
  float mKernelVolume = -1.0f;
  float mCellLength[2] = {1.0f, 1.0f};
  lbxVec3f mBoxStart = lbxVec3f(-10000.0f), mBoxEnd = lbxVec3f(10000.0f);
  float mCPSWidth = 0.1f;
  float mCPSStep = 0.02f;
  float mCPSStart = 0.0f;
  float mCPSEnd = 0.5f;
  float mMvmWeightFac = 1.0f;
  int mDebugInit = 0;
};
