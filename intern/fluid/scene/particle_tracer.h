/* The particle tracer that receives the solver's particles: the records in lattice units and the
 * trail history the solver core keeps up, their world placement, and the particle file written
 * with every frame (prefix_particles_NNNN.gz). As a geometry object it has no triangles. */
#pragma once

#include "attribute_list.h"
#include "geometry_object.h"
#include "matrix4.h"

#include "MEM_Allocator.h"
#include "vector3.h"

#include <vector>

class ParticleObject {
 public:
  /* Takes the next id of the process-wide counter. */
  explicit ParticleObject(const lbxVec3f &pos);

  int mId;
  lbxVec3f mPos, mVel;
  float mSize = 1.0f;
  int mStatus = 0; /* kind and state bits */
  float mLifeTime = 0.0f;
  int mFurther = 0;
};

using ParticleList = std::vector<ParticleObject, MEM_Allocator<ParticleObject>>;

class ParticleTracer : public lbxGeometryObject {
 public:
  ParticleTracer();
  ~ParticleTracer() override;
  void getTriangles(double, lbxTriangleList &, lbxPointList &, lbxPointList &, int) override {}
  /* The tracer's settings, each keeping its current value when the list has none; the particle
   * material's name ("material_part") becomes the object's material. */
  void readAttributes(const lbxAttrList *attrs);
  void setWorldStart(const lbxVec3f &start) { mStart = start; }
  void setWorldEnd(const lbxVec3f &end) { mEnd = end; }
  void setLatticeStart(const lbxVec3f &start) { mLatticeStart = start; }
  void setLatticeEnd(const lbxVec3f &end) { mLatticeEnd = end; }
  /* Lattice positions to world ones: the world start plus the per-axis scale of the two boxes. */
  lbxMatrix4 worldTransform() const;
  /* Removes the particles marked removed; the order of the rest changes. */
  void cleanup();
  /* For a frame of the file output (dump type 1), with dumping on: writes the particles not
   * marked removed; a file that cannot be opened is skipped. */
  void notifyOfDump(int dumptype, int frame, char *frameText, const std::string &basename,
                    double time) override;

  void addParticle(float x, float y, float z) { mParts.emplace_back(lbxVec3f(x, y, z)); }
  void addParticleRecord(const ParticleObject &p) { mParts.push_back(p); }
  ParticleObject &lastParticle() { return mParts.back(); }
  int particleCount() const { return int(mParts.size()); }
  /* Multiplies every velocity by factor (the solver's time step changed); the particle count. */
  int scaleVelocities(float factor);

  /* Once more than the trail interval has passed since the last entry: shifts the history one
   * place back (to the trail length, dropping the oldest), stores a copy of the particles as
   * entry 0 and advances the entry time by the interval. Nothing without a trail length. */
  void updateTrailHistory(float time);
  /* Particle text files come with the scene's output; until then there is nothing to append. */
  void checkDumpTextPositions(double /*time*/) {}

  ParticleList mParts;
  std::vector<ParticleList, MEM_Allocator<ParticleList>> mPrevs;
  int mTrailLength = 0;
  float mTrailInterval = 0.0f;
  float mTrailTimeLast = 0.0f;
  int mNumInitialParts = 0;
  int mDumpParts = 0;
  /* Read and kept; nothing in the library draws particles. */
  float mPartScale = 0.1f, mPartHeadDist = 0.1f, mPartTailDist = -0.1f;
  int mPartSegments = 4;
  int mValueScale = 0;
  float mValueCutoffTop = 0.0f, mValueCutoffBottom = 0.0f;
  int mShowOnly = 0;
  /* The seeding's time window; -1 and -1 seed without one. */
  float mInitStart = -1.0f, mInitEnd = -1.0f;
  lbxVec3f mStart = lbxVec3f(-1.0f), mEnd = lbxVec3f(1.0f);
  lbxVec3f mLatticeStart = lbxVec3f(-1.0f), mLatticeEnd = lbxVec3f(1.0f);
};

/* Status bit of a particle the solver removed. */
constexpr int PART_REMOVED = 0x400;
