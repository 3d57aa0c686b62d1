/*
 * Keeps a tree of jointed segments and turns its state into the Jacobians, weights and velocities
 * a task-space solve needs. Segments, joint constraints and end effectors are collected first;
 * completeSetup then sizes the arrays from their counts and sets finalized, after which no new
 * ones are accepted. In a step, computeControlOutput restores the cached state and fills the
 * constraint rows, the integration writes nextJointValues, and advanceState makes those current,
 * caches them and refreshes poses and Jacobians. These methods share jointValues, so code that
 * changes it has to call updateJacobian afterwards.
 */
#include <cmath>
#include <cstring>

#include "KINE_pose_helpers.h"
#include "MEM_guardedalloc.h"
#include "Taskspace_Armature.h"

namespace Taskspace {

Armature::Armature() = default;

Armature::~Armature()
{
  for (JointConstraint *c : jointConstraints) {
    releaseParameter(*c);
    delete c;
  }
}

// Clearing the pointer and the flag after the free makes a second call on the same record
// harmless. A parameter the record does not own is merely forgotten.
void Armature::releaseParameter(JointConstraint &c)
{
  if (c.parameterOwned && c.parameter != nullptr) {
    MEM_free_block(c.parameter);
  }
  c.parameter = nullptr;
  c.parameterOwned = 0;
}

// Appends one JointInfo per joint value, not per joint: a joint with dofCount 3 adds three records
// that each carry valueCount 3. A joint's records are later found through its node's firstValue.
// Null restValues means a rest pose of zero.
bool Armature::addSegment(const std::string &name, const std::string &parentName,
                          const KINE::Joint &joint, const double *restValues,
                          const KINE::Pose &tip, const KINE::Inertia6 &inertia)
{
  if (finalized || !tree.appendSegment(KINE::Segment(joint, tip, inertia), name, parentName)) {
    return false;
  }
  const int n = joint.dofCount();
  for (int i = 0; i < n; i++) {
    jointInfo.push_back(JointInfo{joint.kind, uint16_t(n), 0, 0,
                                  restValues != nullptr ? restValues[i] : 0.0, 0.0, 0.0});
  }
  jointValueCount += unsigned(n);
  return true;
}

// Limits are accepted for joints with one value (index 0) and for swing joints (index 0 or 1);
// other joints get -1 and stay unlimited.
int Armature::setJointLimit(const std::string &segmentName, unsigned valueIndex, double lower,
                            double upper)
{
  const KINE::TreeNode *node = tree.find(segmentName);
  if (node == nullptr) {
    return -1;
  }
  const int n = node->segment.joint.dofCount();
  const bool swing = node->segment.joint.kind == KINE::Swing;
  if ((n != 1 && !swing) || (n == 1 && valueIndex != 0) || (swing && valueIndex > 1)) {
    return -1;
  }
  JointInfo &info = jointInfo[size_t(node->firstValue) + valueIndex];
  info.lowerLimit = lower;
  info.upperLimit = upper;
  info.limited = 1;
  return 0;
}

// Ownership of an owned parameter passes to this call even when it fails, so the -1 paths free it.
// A segment has at most one constraint: a second call replaces the callback and parameter and
// returns the old index, which also works after finalization because the rows do not change.
int Armature::addJointConstraint(const std::string &segmentName, ConstraintCallback callback,
                                 void *parameter, bool parameterOwned, bool substepCallback)
{
  const KINE::TreeNode *node = tree.find(segmentName);
  // A throwaway record that lets the failure paths free the parameter through releaseParameter.
  JointConstraint probe{};
  probe.parameter = parameter;
  probe.parameterOwned = parameterOwned;
  if (node == nullptr) {
    releaseParameter(probe);
    return -1;
  }
  for (size_t i = 0; i < jointConstraints.size(); i++) {
    JointConstraint &c = *jointConstraints[i];
    if (c.segment == node) {
      // Passing the same pointer again must not free it, since it stays in use.
      if (c.parameter != parameter) {
        releaseParameter(c);
      }
      c.callback = callback;
      c.parameter = parameter;
      c.parameterOwned = parameterOwned;
      c.substepCallback = substepCallback;
      return int(i);
    }
  }
  if (finalized) {
    releaseParameter(probe);
    return -1;
  }
  auto *c = new JointConstraint{};
  c->segment = node;
  c->callback = callback;
  c->parameter = parameter;
  c->parameterOwned = parameterOwned;
  c->substepCallback = substepCallback;
  // Rows are handed out consecutively: after a swing constraint (2 rows) and a hinge (1 row), the
  // next one starts at row 3.
  c->constraintStart = constraintRowCount;
  int ids[3] = {0, 0, 0};
  unsigned count = 0;
  // The ids name axes: 2 is x, 3 is y and 4 is z. A swing joint has no y value, so its second
  // value carries id 4. Other joint kinds get no rows.
  switch (node->segment.joint.kind) {
    case KINE::RotateX:
    case KINE::TranslateX:
      ids[count++] = 2;
      break;
    case KINE::RotateY:
    case KINE::TranslateY:
      ids[count++] = 3;
      break;
    case KINE::RotateZ:
    case KINE::TranslateZ:
      ids[count++] = 4;
      break;
    case KINE::Spherical:
      ids[count++] = 2;
      ids[count++] = 3;
      ids[count++] = 4;
      break;
    case KINE::Swing:
      ids[count++] = 2;
      ids[count++] = 4;
      break;
    default:
      break;
  }
  c->valueCount = count;
  for (unsigned i = 0; i < 3; i++) {
    c->values[i] = ConstraintValue{int32_t(ids[i]), 0, 0.0, 0.0, 0.0, 0.0};
    // Each group points into the values of its own record, so the record must keep its address;
    // that is why the vector holds pointers to heap records.
    c->groups[i] = ConstraintValueGroup{int32_t(ids[i]), 1, 0, 0.0, 1.0, 20.0, &c->values[i]};
  }
  jointConstraints.push_back(c);
  jointConstraintCount++;
  constraintRowCount += count;
  return int(jointConstraints.size() - 1);
}

// Registering a name twice returns the first index, even after finalization. A new effector needs
// its own Jacobian, and those are allocated in completeSetup, hence the refusal.
int Armature::registerEndEffector(const char *name)
{
  if (name == nullptr || tree.find(name) == nullptr) {
    return -1;
  }
  for (size_t i = 0; i < effectors.size(); i++) {
    if (effectors[i].name == name) {
      return int(i);
    }
  }
  if (finalized) {
    return -1;
  }
  effectors.push_back(EffectorInfo{name, KINE::IdentityPose, KINE::IdentityPose});
  effectorCount++;
  return int(effectors.size() - 1);
}

void Armature::updateJacobian()
{
  for (size_t i = 0; i < effectors.size(); i++) {
    EffectorInfo &e = effectors[i];
    // The pose comes first because its position, measured from root, gives the shift of the
    // Jacobian's reference point below.
    poseSolver->computePose(jointValues, e.pose, e.name, "root");
    jacobianSolver->computeJacobian(jointValues, jacobianWork, e.name);
    KINE::moveReferencePoint(jacobianWork, -e.pose.p, jacobianWork);
    KINE::Matrix &J = endEffectorJacobians[i];
    for (unsigned c = 0; c < jointValueCount; c++) {
      const KINE::Motion &m = jacobianWork(c);
      for (int r = 0; r < 6; r++) {
        J(r, int(c)) = m[r];
      }
    }
  }
  updated = true;
}

// Runs its body once. The arrays and kinematic solvers must exist and the rest values must be set
// before updateJacobian, which reads them; finalized is set last.
void Armature::completeSetup()
{
  if (finalized) {
    return;
  }
  allocateSpaces(jointValueCount, constraintRowCount, effectorCount);
  unsigned r = 0;
  for (const JointConstraint *c : jointConstraints) {
    for (unsigned j = 0; j < c->valueCount; j++) {
      // A joint constraint acts directly on joint values, so its row holds a single 1: a swing
      // joint with firstValue 3 gets ones in columns 3 and 4.
      constraintJacobian(int(r), c->segment->firstValue + int(j)) = 1.0;
      constraintWeights[int(r)] = c->groups[j].weight;
      r++;
    }
  }
  jacobianWork = KINE::MotionJacobian(jointValueCount);
  jacobianSolver = std::make_unique<KINE::TreeJntToJacSolver>(tree);
  poseSolver = std::make_unique<KINE::TreeFkSolverPos_recursive>(tree);
  jointValues.resize(jointValueCount);
  previousJointValues.resize(jointValueCount);
  nextJointValues.resize(jointValueCount);
  jointVelocityValues.resize(jointValueCount);
  for (unsigned i = 0; i < jointValueCount; i++) {
    jointValues(i) = previousJointValues(i) = nextJointValues(i) = jointInfo[i].restValue;
  }
  updateJacobian();
  armLength = 0.0;
  for (const EffectorInfo &e : effectors) {
    double sum = 0.0;
    // Adds up the segment lengths at rest from the effector up to the root; the longest chain
    // becomes armLength, kept at Epsilon or more so it cannot be zero.
    for (const KINE::TreeNode *n = tree.find(e.name); n != nullptr && n->parent != nullptr;
         n = n->parent)
    {
      sum += KINE::norm(n->segment.tipPose(jointValues.address(unsigned(n->firstValue))).p);
    }
    armLength = std::fmax(armLength, sum);
  }
  if (armLength < KINE::Epsilon) {
    armLength = KINE::Epsilon;
  }
  finalized = true;
}

// An index out of range, such as the -1 of a failed registration, yields the identity, which
// stands for the root frame.
const KINE::Pose &Armature::framePose(int index)
{
  if (finalized && index >= 0 && unsigned(index) < effectorCount) {
    return effectors[size_t(index)].pose;
  }
  return KINE::IdentityPose;
}

void Armature::advanceState(const StepStamp &stamp)
{
  if (!finalized) {
    return;
  }
  jointValues.copyValues(nextJointValues);
  storeInCache(stamp);
  updateJacobian();
}

void Armature::storeInCache(const StepStamp &stamp)
{
  // Sub-steps are not cached, so the history holds whole steps. The flag needs its namespace
  // because the member cache hides it.
  if (!(stamp.flags & substep) && (stamp.flags & Taskspace::cache) && cache != nullptr) {
    pushQ(stamp.cacheTime);
  }
}

void Armature::attachCache(Cache *c)
{
  cache = c;
  cacheChannel = -1;
  if (cache != nullptr) {
    // One item holds the full joint vector, 8 bytes per value; the push at time 0 stores the
    // starting state as the channel's initial item.
    cacheChannel = cache->addChannel(this, "q", 8 * jointValueCount);
    pushQ(0);
  }
}

void Armature::pushQ(uint32_t time)
{
  if (cacheChannel >= 0 && cache != nullptr) {
    cache->addCacheVectorIfDifferent(this, cacheChannel, time, jointValues.address(0),
                                     jointValueCount, KINE::Epsilon);
    cachedTime = time;
  }
}

// Loads the newest state strictly before time: with items at 40 and 80, a request for 80 restores
// the one from 40. When that item's time equals cachedTime the copy is skipped. Returns false,
// with the joints untouched, if nothing earlier is stored.
bool Armature::popQ(uint32_t time)
{
  if (cacheChannel < 0 || cache == nullptr) {
    return true;
  }
  const void *item = cache->getPreviousCacheItem(this, cacheChannel, &time);
  if (item == nullptr) {
    return false;
  }
  if (time == cachedTime) {
    return true;
  }
  std::memcpy(jointValues.address(0), item, sizeof(double) * jointValueCount);
  cachedTime = time;
  updateJacobian();
  return true;
}

void Armature::computeControlOutput(const StepStamp &stamp)
{
  if (!finalized) {
    return;
  }
  // Sub-steps and reiterations continue from the current joints, so the cache is read just for the
  // first pass of a step.
  const bool inner = (stamp.flags & (substep | reiterate)) != 0;
  if (!inner && (stamp.flags & interpolate)) {
    popQ(stamp.cacheTime);
  }
  // Saved at the start of a whole step, not per sub-step, so the getMax methods measure the change
  // over the full step.
  if (!(stamp.flags & substep)) {
    previousJointValues.copyValues(jointValues);
    for (EffectorInfo &e : effectors) {
      e.previousPose = e.pose;
    }
  }
  for (JointInfo &info : jointInfo) {
    info.locked = 0;
  }
  for (JointConstraint *c : jointConstraints) {
    const unsigned s = unsigned(c->segment->firstValue);
    for (unsigned i = 0; i < c->valueCount; i++) {
      c->values[i].current = jointValues(s + i);
      c->values[i].currentVelocity = jointVelocityValues(s + i);
    }
    // The callback runs after the current values are filled in and before the rows are computed,
    // so what it changes counts in this very solve.
    if (c->callback != nullptr && (c->substepCallback || !inner)) {
      c->callback(stamp, c->groups, c->valueCount, c->parameter);
    }
    for (unsigned i = 0; i < c->valueCount; i++) {
      const int row = int(c->constraintStart + i);
      constraintWeights[row] = c->groups[i].weight;
      // Proportional feedback plus feed-forward: target 1.0, current 0.8, feedback 20 and target
      // velocity 0.5 give 0.2 * 20 + 0.5 = 4.5.
      constraintVelocities[row] = (c->values[i].target - c->values[i].current) *
                                      c->groups[i].feedback +
                                  c->values[i].targetVelocity;
    }
  }
}

void Armature::refreshConstraintWeights(const JointConstraint &c)
{
  for (unsigned i = 0; i < c.valueCount; i++) {
    constraintWeights[int(c.constraintStart + i)] = c.groups[i].weight;
  }
}

// A negative index addresses all constraints. Value id 1 matches every value of a constraint, but
// for tolerance, feedback and weight only; targets need a specific id. An id that matches nothing
// still returns true.
bool Armature::setJointControlValue(int index, unsigned valueId, unsigned action, double value,
                                    double /*timeStep*/)
{
  if (index >= int(jointConstraints.size())) {
    return false;
  }
  const size_t first = index < 0 ? 0 : size_t(index);
  const size_t last = index < 0 ? jointConstraints.size() : first + 1;
  for (size_t k = first; k < last; k++) {
    JointConstraint &c = *jointConstraints[k];
    for (unsigned i = 0; i < c.valueCount; i++) {
      ConstraintValueGroup &g = c.groups[i];
      ConstraintValue &v = c.values[i];
      if (valueId != 1 && unsigned(v.id) != valueId) {
        continue;
      }
      switch (action) {
        case SET_TARGET:
          if (valueId != 1) {
            v.target = value;
          }
          break;
        case SET_TARGET_VELOCITY:
          if (valueId != 1) {
            v.targetVelocity = value;
          }
          break;
        case SET_TOLERANCE:
          g.tolerance = value;
          break;
        case SET_FEEDBACK:
          g.feedback = value;
          break;
        case SET_WEIGHT:
          g.weight = value;
          break;
        default:
          break;
      }
    }
    // Before completeSetup the weight rows are not allocated; it copies the group weights itself.
    if (finalized) {
      refreshConstraintWeights(c);
    }
  }
  return true;
}

bool Armature::setJointValues(const KINE::JointValues &values)
{
  if (!finalized || values.size() != jointValueCount) {
    return false;
  }
  jointValues.copyValues(values);
  updateJacobian();
  return true;
}

bool Armature::getSegment(const std::string &name, unsigned capacity, KINE::Joint &joint,
                          double *restValues, double *values, KINE::Pose &tip) const
{
  const KINE::TreeNode *node = tree.find(name);
  if (node == nullptr) {
    return false;
  }
  const unsigned n = unsigned(node->segment.joint.dofCount());
  // Checked before anything is written, so the outputs stay untouched on failure.
  if (n > capacity) {
    return false;
  }
  joint = node->segment.joint;
  tip = node->segment.tip;
  for (unsigned i = 0; i < n; i++) {
    const unsigned v = unsigned(node->firstValue) + i;
    restValues[i] = jointInfo[v].restValue;
    // Until completeSetup sizes jointValues, the rest value stands in for the current one.
    values[i] = v < jointValues.size() ? jointValues(v) : jointInfo[v].restValue;
  }
  return true;
}

bool Armature::getRelativeFrame(KINE::Pose &pose, const std::string &segmentName,
                                const std::string &baseName) const
{
  // poseSolver exists only once finalized, so the order of this test matters. An empty base name
  // means root.
  return finalized &&
         poseSolver->computePose(jointValues, pose, segmentName, baseName.empty() ? "root" :
                                                                                    baseName) == 0;
}

double Armature::getMaxJointChange() const
{
  double m = 0.0;
  if (finalized) {
    for (unsigned i = 0; i < jointValueCount; i++) {
      m = std::fmax(m, std::fabs(previousJointValues(i) - jointValues(i)));
    }
  }
  return m;
}

double Armature::getMaxEndEffectorChange() const
{
  double m = 0.0;
  if (finalized) {
    for (const EffectorInfo &e : effectors) {
      // The relative rotation between the two orientations; the length of its vector is the angle
      // turned, in radians, and shares one maximum with the distance moved.
      const KINE::Vec3 r = KINE::getRotationVector(
          KINE::multiplyRotation(KINE::transposeRotation(e.pose.M), e.previousPose.M));
      m = std::fmax(m, KINE::norm(r));
      m = std::fmax(m, KINE::norm(e.pose.p - e.previousPose.p));
    }
  }
  return m;
}

}  // namespace Taskspace
