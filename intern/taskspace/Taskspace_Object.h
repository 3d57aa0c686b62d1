/* Objects of a task-space scene: controlled objects whose joint coordinates the solver moves,
 * uncontrolled objects whose coordinates move by themselves, the fixed world and the moving
 * frame driven by a caller's callback. */
#pragma once

#include <cstdint>
#include <vector>

#include "KINE_matrix.h"
#include "KINE_types.h"
#include "Taskspace_Cache.h"

namespace Taskspace {

struct StepStamp {
  double realTime = 0.0;
  double timeStep = 0.0;
  uint32_t cacheTime = 0;
  uint32_t flags = 0;
};

enum StepFlag : uint32_t {
  substep = 0x100,
  reiterate = 0x200,
  cache = 0x400,
  interpolate = 0x1000,
};

class Object {
public:
  virtual void updateJacobian() = 0;
  virtual ~Object();
  virtual int registerEndEffector(const char * /*name*/) { return 0; }
  virtual void completeSetup() {}
  virtual const KINE::Pose &framePose(int /*index*/) { return internalPose; }
  virtual int kindCode() const { return kind; }
  virtual int coordinateCount() const { return 0; }
  virtual void advanceState(const StepStamp &stamp) = 0;
  virtual void storeInCache(const StepStamp &stamp) = 0;
  virtual void attachCache(Cache *cache) = 0;

  int kind;
  Cache *cache = nullptr;
  KINE::Pose internalPose;
  bool updated = false;

protected:
  explicit Object(int kind) : kind(kind) {}
};

class ControlledObject : public Object {
public:
  /* The scene's lock: told which coordinates are held after a joint limit is met. */
  class JointLockCallback {
  public:
    virtual ~JointLockCallback();
    /* The coordinates move at the given velocities; the others compensate. */
    virtual void lockJointAtVelocity(unsigned firstCoordinate, unsigned count,
                                     const double *velocities) = 0;
    virtual void lockJoint(unsigned firstCoordinate, unsigned count) = 0;
  };

  int coordinateCount() const override { return int(jointCount); }
  /* Storage of a count that is 0 is left as it was. Throws std::bad_alloc. */
  virtual void allocateSpaces(unsigned nq, unsigned nc, unsigned nee);
  virtual bool applyJointLocks(const StepStamp &stamp, JointLockCallback &lock) = 0;
  virtual void computeControlOutput(const StepStamp &stamp) = 0;
  virtual void setJointVelocities(const KINE::Vector &velocities);
  /* Reduces timeStep so that no joint moves more than maxJointStep; returns it. */
  virtual double limitTimeStep(double &timeStep);
  virtual bool setJointControlValue(int id, unsigned valueKind, unsigned action, double value,
                                    double timeStep) = 0;
  virtual KINE::Vector &constraintVelocitiesRef() { return constraintVelocities; }
  virtual const KINE::Matrix &endEffectorJacobian(unsigned index);
  virtual KINE::Matrix &constraintJacobianRef() { return constraintJacobian; }
  virtual KINE::Matrix &jointWeightsRef() { return jointWeights; }
  virtual void setJointWeights(const KINE::Matrix &weights) { jointWeights = weights; }
  virtual KINE::Vector &constraintWeightsRef() { return constraintWeights; }
  virtual unsigned constraintCountOf() const { return constraintCount; }

  double maxJointStep = 0.52;
  unsigned jointCount = 0;
  unsigned constraintCount = 0;
  unsigned endEffectorCount = 0;
  KINE::Matrix jointWeights;
  KINE::Matrix constraintJacobian;
  KINE::Vector constraintWeights;
  KINE::Vector constraintVelocities;
  KINE::Vector jointVelocities;
  std::vector<KINE::Matrix> endEffectorJacobians;

protected:
  ControlledObject() : Object(0) {}
};

class UncontrolledObject : public Object {
public:
  int coordinateCount() const override { return int(ownCoordinateCount); }
  /* Throws std::bad_alloc. */
  virtual void allocateSpaces(unsigned nu, unsigned nf);
  virtual const KINE::Matrix &frameJacobian(unsigned index);
  virtual KINE::Vector &coordinateVelocitiesRef() { return coordinateVelocities; }
  virtual void computeCoordinateVelocities(const StepStamp &stamp) = 0;
  virtual unsigned frameCountOf() const { return frameCount; }

  unsigned ownCoordinateCount = 0;
  unsigned frameCount = 0;
  KINE::Vector coordinateVelocities;
  std::vector<KINE::Matrix> frameJacobians;

protected:
  UncontrolledObject() : Object(1) {}
};

class WorldObject : public UncontrolledObject {
public:
  WorldObject() { allocateSpaces(0, 1); }
  void updateJacobian() override {}
  void completeSetup() override {}
  void advanceState(const StepStamp &) override {}
  void storeInCache(const StepStamp &) override {}
  void attachCache(Cache *) override {}
  void computeCoordinateVelocities(const StepStamp &) override {}
};

/* The one world of the program; scenes recognise it by its address. */
extern WorldObject World;

class MovingFrame : public UncontrolledObject {
public:
  using PoseCallback = bool (*)(const StepStamp &stamp, const KINE::Pose &current,
                                KINE::Pose &next, void *data);

  /* Throws std::bad_alloc. */
  explicit MovingFrame(const KINE::Pose &pose = KINE::IdentityPose);

  bool setPoseCallback(PoseCallback function, void *data);
  void updateJacobian() override;
  void completeSetup() override { updateJacobian(); }
  void attachCache(Cache *cache) override;
  void storeInCache(const StepStamp &stamp) override;
  bool restoreFromCache(uint32_t time);
  void computeCoordinateVelocities(const StepStamp &stamp) override;
  void advanceState(const StepStamp &stamp) override;

  PoseCallback poseCallback = nullptr;
  void *poseCallbackData = nullptr;
  KINE::Pose nextPose;
  KINE::Motion velocity;
  int32_t cacheChannel = -1;
  uint32_t cachedTime = 0;
};

}  // namespace Taskspace
