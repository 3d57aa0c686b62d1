/* Constraint sets of a task-space scene: each ties a frame of one object to a frame of another,
 * models their relative pose with six coordinates of its own and drives chosen outputs of those
 * coordinates with a feedback law. CopyPose copies position and rotation axes, Distance holds
 * the distance between the frames. */
#pragma once

#include <cstdint>
#include <memory>

#include "KINE_matrix.h"
#include "KINE_tree.h"
#include "KINE_types.h"
#include "Taskspace_Cache.h"
#include "Taskspace_Object.h"

namespace Taskspace {

// Describes the relative pose of two frames by six coordinates and steers selected outputs towards
// set points. Set points travel as groups that point at their values: controlValues hands them
// out, a callback may edit them and return true, and applyControlValues takes them back, while
// setControlValue is the short way for a single action. The base class holds the matrices, weights
// and velocities and leaves stepping, caching and control output to CopyPose and Distance. Actions
// are separate bits and can be combined, as in 1 + 8 = 9 for target and feedback.
enum ControlAction : int {
  SET_TARGET = 1,
  SET_TARGET_VELOCITY = 2,
  SET_TOLERANCE = 4,
  SET_FEEDBACK = 8,
  SET_WEIGHT = 16,
};

struct ConstraintValue {
  int32_t id;
  int32_t action;
  double current;
  double currentVelocity;
  double target;
  double targetVelocity;
};

struct ConstraintValueGroup {
  int32_t id;
  uint16_t count;
  uint16_t action;
  double weight;
  double tolerance;
  double feedback;
  // Not owned, and count gives its length; a copied group still refers to the same values, so
  // edits through either are seen by both.
  ConstraintValue *values;
};

/* True when the groups were changed and are to be applied. */
using ConstraintCallback = bool (*)(const StepStamp &stamp, ConstraintValueGroup *groups,
                                    unsigned groupCount, void *userData);

/* Fixed 6x6, column-major. */
struct Matrix6 {
  // Has no initialiser, unlike Inertia6, so the contents are indeterminate until set. Element (1,
  // 2) is m[13].
  double m[36];
  double &operator()(int r, int c) { return m[r + c * 6]; }
  double operator()(int r, int c) const { return m[r + c * 6]; }
  void setZero();
  void setIdentity();
};

class ConstraintSet {
public:
  // Leaves the set with no constraints; rebuild takes the same three arguments as the other
  // constructor and can size it later.
  ConstraintSet();
  ConstraintSet(unsigned nc, double accuracy, unsigned maxIterations);

  virtual void followExternalPose(const KINE::Pose &pose, const StepStamp &stamp);
  virtual void advanceState(const StepStamp &stamp) = 0;
  virtual void storeInCache(const StepStamp &stamp) = 0;
  virtual void updateJacobian() = 0;
  virtual void computeControlOutput(const StepStamp &stamp) = 0;
  virtual void attachCache(Cache *cache) = 0;
  virtual bool startFromPose(const KINE::Pose &pose);
  virtual void rebuild(unsigned nc, double accuracy, unsigned maxIterations);
  // Distance replaces this, as its coordinates belong to a kinematic chain; CopyPose keeps the
  // base version.
  virtual bool closeKinematicLoop();
  // The step is passed by reference, so calling one set after another carries the shortened step
  // along. A coordinate moving at 2 per second with a limit of 0.52 allows at most 0.26 seconds.
  virtual double limitTimeStep(double &timeStep);
  virtual ~ConstraintSet();
  virtual bool setControlCallback(ConstraintCallback function, void *data);
  virtual KINE::Vector &constraintVelocitiesRef() { return constraintVelocities; }
  virtual ConstraintValueGroup *controlValues(unsigned *countOut) = 0;
  virtual bool applyControlValues(ConstraintValueGroup *groups, unsigned groupCount,
                                  double timeStep) = 0;
  virtual Matrix6 &frameJacobianRef() { return frameJacobian; }
  virtual KINE::Pose &internalPoseRef() { return internalPose; }
  virtual KINE::Matrix &outputJacobianRef() { return outputJacobian; }
  virtual KINE::Vector &constraintWeightsRef() { return constraintWeights; }
  virtual void setConstraintWeights(const KINE::Vector &weights) { constraintWeights = weights; }
  // The 6 in the parameter is not enforced by the language, so the caller must really supply six
  // values.
  virtual void setCoordinateVelocities(const double velocities[6]);
  virtual unsigned constraintCountOf() const { return constraintCount; }

  /* One action on the group id (or the value of that id); action 0 does nothing. */
  bool setControlValue(int id, int action, double value, double timeStep);

  unsigned constraintCount = 0;
  double maxCoordinateStep = 0.52;
  KINE::Matrix outputJacobian;
  KINE::Vector constraintWeights;
  KINE::Vector constraintVelocities;
  // These arrays have no initialisers, unlike the counters and flags around them, so a new
  // constructor has to set them itself.
  double coordinates[6];
  double coordinateVelocities[6];
  double singularValues[6];
  double work[6];
  KINE::Motion poseError;
  Matrix6 frameJacobian;
  Matrix6 leftVectors;
  Matrix6 rightVectors;
  // If the frame Jacobian is U S V^T, its inverse is V times the transpose of U with each column
  // divided by its singular value, which is the product multiplyTransposed6 forms. A singular
  // value of 4 scales its column by 0.25, and one near zero would make the column explode.
  Matrix6 scaledLeft;
  Matrix6 frameJacobianInverse;
  KINE::Pose internalPose;
  KINE::Pose externalPose;
  // Null means that no callback is set, so it has to be tested before a call.
  ConstraintCallback controlCallback = nullptr;
  void *controlCallbackData = nullptr;
  bool substepCallbacks = false;
  double accuracy = 0.0;
  unsigned maxIterations = 0;

protected:
  /* Shortens timeStep so that no coordinate from first on moves more than maxCoordinateStep. */
  double limitStepFrom(int first, double &timeStep) const;

private:
  void resetState(unsigned nc);
};

// Position takes the low three bits and rotation the next three, so they combine freely: x and y
// position with z rotation is 0x01 + 0x02 + 0x20 = 0x23.
enum CopyAxis : unsigned {
  COPY_POS_X = 0x01,
  COPY_POS_Y = 0x02,
  COPY_POS_Z = 0x04,
  COPY_ROT_X = 0x08,
  COPY_ROT_Y = 0x10,
  COPY_ROT_Z = 0x20,
};

struct AxisSetpoint {
  double targetVelocity;
  double target;
  double nextTarget;
  double nextTargetVelocity;
};

struct SetpointState {
  // The state covers count consecutive rows from here; firstRow 2 with count 1 means row 2 alone.
  // The count cannot exceed the three entries of axes.
  int32_t firstRow;
  int32_t count;
  double weight;
  double feedback;
  double tolerance;
  AxisSetpoint axes[3];
};

class CopyPose : public ConstraintSet {
public:
  // The flags are CopyAxis masks: 0x07 selects the whole position and 0x38 the whole rotation.
  CopyPose(unsigned controlFlags, unsigned dynamicFlags, double armLength, double accuracy,
           unsigned maxIterations);

  void followExternalPose(const KINE::Pose &pose, const StepStamp &stamp) override;
  bool startFromPose(const KINE::Pose &pose) override;
  // Empty on purpose of the interface only: nothing that depends on the pose is refreshed by this
  // call.
  void updateJacobian() override {}
  double limitTimeStep(double &timeStep) override;
  void attachCache(Cache *cache) override;
  void advanceState(const StepStamp &stamp) override;
  void storeInCache(const StepStamp &stamp) override;
  void computeControlOutput(const StepStamp &stamp) override;
  ConstraintValueGroup *controlValues(unsigned *countOut) override;
  bool applyControlValues(ConstraintValueGroup *groups, unsigned groupCount,
                          double timeStep) override;
  bool restoreFromCache(uint32_t time);

  ConstraintValue positionValues[3];
  ConstraintValue rotationValues[3];
  ConstraintValueGroup groups[2];
  // Null until a cache is attached. The cache knows its devices by address, so this object must
  // not move while it has a channel there.
  Cache *cache = nullptr;
  int32_t cacheChannel = -1;
  uint32_t cachedTime = 0;
  unsigned cacheItemSize = 0;
  unsigned dynamicAxes = 0;
  unsigned controlledAxes = 0;
  unsigned groupCount = 0;
  double maxError = 0.0;
  SetpointState rotationState;
  SetpointState positionState;

private:
  void outputs(double y[6]) const;
  void fillGroups();
  // One routine can serve both groups because the axis bits of each kind are consecutive: 0x08
  // shifted left by 2 is 0x20, the z rotation.
  void applyGroup(const ConstraintValueGroup &g, SetpointState &s, unsigned axisBase,
                  int idBase, double timeStep);
};

class Distance : public ConstraintSet {
public:
  Distance(double armLength, double accuracy, unsigned maxIterations);
  ~Distance() override;

  void updateJacobian() override;
  bool startFromPose(const KINE::Pose &pose) override;
  bool closeKinematicLoop() override;
  void attachCache(Cache *cache) override;
  void advanceState(const StepStamp &stamp) override;
  void storeInCache(const StepStamp &stamp) override;
  void computeControlOutput(const StepStamp &stamp) override;
  ConstraintValueGroup *controlValues(unsigned *countOut) override;
  bool applyControlValues(ConstraintValueGroup *groups, unsigned groupCount,
                          double timeStep) override;

  void coordinatesFromPose(const KINE::Pose &pose);
  void storeState(uint32_t time);
  bool restoreFromCache(uint32_t time);

  KINE::Chain chain;
  // Built only once the chain is complete, since both solvers keep the chain as it was at that
  // moment.
  std::unique_ptr<KINE::ChainFkSolverPos_recursive> poseSolver;
  std::unique_ptr<KINE::ChainJacobianSolver> jacobianSolver;
  // Its size must match the chain's joint count: the pose solver answers a mismatch with -1, but
  // the Jacobian solver relies on the caller.
  KINE::JointValues chainValues;
  KINE::MotionJacobian chainJacobian;
  ConstraintValue value;
  ConstraintValueGroup group;
  Cache *cache = nullptr;
  int32_t cacheChannel = -1;
  uint32_t cachedTime = 0;
  double maxError = 0.0;
  double weight = 1.0;
  double targetVelocity = 0.0;
  // Slightly above zero, because at zero distance the direction between the two frames is
  // undefined.
  double target = 1e-6;
  double nextTarget = 1e-6;
  double nextTargetVelocity = 0.0;
  double feedback = 20.0;
  double tolerance = 0.05;

private:
  void fillValue();
};

}  // namespace Taskspace
