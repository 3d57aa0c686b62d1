/* The controlled object of a task-space scene: a tree of segments whose joint values the scene
 * moves, with end effectors, joint limits, joint-space constraints and a cache channel. */
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "KINE_tree.h"
#include "Taskspace_ConstraintSet.h"
#include "Taskspace_Object.h"

namespace Taskspace {

// Holds a segment tree with the joint values that pose it, and the limits, joint constraints and
// end effectors that refer to it by segment name. The structure is described first through the
// add, set and register methods, and completeSetup belongs after them. Both solvers copy the tree
// when they are built, so a segment added later would be missing from their results. Stepping then
// works on the joint value arrays, with the cache channel as their history.
class Armature : public ControlledObject {
public:
  struct EffectorInfo {
    std::string name;
    KINE::Pose previousPose;
    KINE::Pose pose;
  };

  // There is room for one rest value and one pair of limits, so a joint with three values needs a
  // record for each value.
  struct JointInfo {
    int32_t kind;
    uint16_t valueCount;
    uint8_t limited;
    uint8_t locked;
    double restValue;
    double lowerLimit;
    double upperLimit;
  };

  struct JointConstraint {
    // Points at a node and does not own it; assigning a new tree to the armature would leave it
    // dangling.
    const KINE::TreeNode *segment;
    ConstraintValue values[3];
    ConstraintValueGroup groups[3];
    ConstraintCallback callback;
    unsigned valueCount;
    unsigned constraintStart;
    void *parameter;
    uint8_t parameterOwned;
    uint8_t substepCallback;
  };

  Armature();
  ~Armature() override;
  // A copy would share the raw constraint pointers, and owned parameters would then be freed
  // twice.
  Armature(const Armature &) = delete;
  Armature &operator=(const Armature &) = delete;

  bool addSegment(const std::string &name, const std::string &parentName,
                  const KINE::Joint &joint, const double *restValues,
                  const KINE::Pose &tip = KINE::IdentityPose,
                  const KINE::Inertia6 &inertia = KINE::Inertia6{});
  int setJointLimit(const std::string &segmentName, unsigned valueIndex, double lower,
                    double upper);
  /* An owned parameter comes from MEM_alloc_block; the armature frees it. */
  int addJointConstraint(const std::string &segmentName, ConstraintCallback callback,
                         void *parameter, bool parameterOwned, bool substepCallback);

  void updateJacobian() override;
  int registerEndEffector(const char *name) override;
  void completeSetup() override;
  const KINE::Pose &framePose(int index) override;
  void advanceState(const StepStamp &stamp) override;
  void storeInCache(const StepStamp &stamp) override;
  void attachCache(Cache *cache) override;
  bool applyJointLocks(const StepStamp &stamp, JointLockCallback &lock) override;
  void computeControlOutput(const StepStamp &stamp) override;
  bool setJointControlValue(int index, unsigned valueId, unsigned action, double value,
                            double timeStep) override;
  virtual bool setJointValues(const KINE::JointValues &values);
  virtual KINE::JointValues &jointValuesRef() { return jointValues; }
  virtual double armLengthOf() const { return armLength; }

  // The one capacity stands for both output arrays, so each has to be large enough for it.
  bool getSegment(const std::string &name, unsigned capacity, KINE::Joint &joint,
                  double *restValues, double *values, KINE::Pose &tip) const;
  bool getRelativeFrame(KINE::Pose &pose, const std::string &segmentName,
                        const std::string &baseName = "root") const;
  double getMaxJointChange() const;
  double getMaxEndEffectorChange() const;
  void pushQ(uint32_t time);
  bool popQ(uint32_t time);

  KINE::Tree tree;
  unsigned jointValueCount = 0;
  unsigned jointConstraintCount = 0;
  unsigned constraintRowCount = 0;
  unsigned effectorCount = 0;
  bool finalized = false;
  // The value -1 is also the cache's failure result, so it cannot be mistaken for a real channel.
  int32_t cacheChannel = -1;
  uint32_t cachedTime = 0;
  // A default array is empty with null storage and its indexing is unchecked, so it must be sized
  // before any value is read.
  KINE::JointValues jointValues;
  KINE::JointValues previousJointValues;
  KINE::JointValues nextJointValues;
  KINE::JointValues jointVelocityValues;
  KINE::MotionJacobian jacobianWork;
  // Starts at 1e-6 instead of 0, so a division by it stays finite even before any segment has
  // added length.
  double armLength = KINE::Epsilon;
  std::unique_ptr<KINE::TreeJntToJacSolver> jacobianSolver;
  std::unique_ptr<KINE::TreeFkSolverPos_recursive> poseSolver;
  std::vector<EffectorInfo> effectors;
  // Plain pointers: growing the vector does not move the records, and erasing an entry frees
  // nothing by itself.
  std::vector<JointConstraint *> jointConstraints;
  std::vector<JointInfo> jointInfo;

private:
  void releaseParameter(JointConstraint &c);
  void refreshConstraintWeights(const JointConstraint &c);
};

}  // namespace Taskspace
