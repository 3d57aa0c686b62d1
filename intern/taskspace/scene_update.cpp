/*
 * Advances a scene of objects and constraint sets by one time step, split into substeps where
 * needed. A pass gathers wanted velocities and weights, lets assembleSet fill the Jacobian rows of
 * the constraint sets, eliminates the feature coordinates and solves for the joint velocities
 * qdot. These go back to the objects and sets, then the step length is fixed, joint limits are
 * applied and the state is advanced. The order matters because the stages share scene matrices:
 * setCoordinateVelocities reads the JfInv, Jq and Ju blocks that assembleSet wrote in the same
 * pass.
 */
#include <cmath>

#include "KINE_pose_helpers.h"
#include "Taskspace_Scene.h"

namespace Taskspace {

namespace {

constexpr int FrameSvdIterations = 150;
constexpr double SingularFloor = 1e-6;

bool isControlled(const Object *o) { return o->kindCode() == 0; }

bool hasCoordinates(const Object *o) { return o->kindCode() == 1 && o->coordinateCount() != 0; }

// When src holds fewer than count entries, the rest of the range in dst keeps its earlier values.
// The caller must ensure that the range fits in dst.
void copyVector(KINE::Vector &dst, uint32_t start, const KINE::Vector &src, uint32_t count)
{
  for (uint32_t i = 0; i < count && int(i) < src.size(); i++) {
    dst[int(start + i)] = src[int(i)];
  }
}

}  // namespace

// Writes rows f to f + 5 of Jf, JfInv, Jq and Ju. Object 1 enters with a plus sign and object 2
// with a minus sign, giving the motion of effector 1 relative to effector 2. Object 1 comes first,
// since object 2 may subtract from columns it has just filled.
void Scene::assembleSet(ConstraintSetEntry &e)
{
  const ObjectEntry &o1 = e.object1->second, &o2 = e.object2->second;
  ConstraintSet *set = e.set;
  const int f = int(e.featureStart);

  /* The frame Jacobian in the world frame and its truncated pseudo-inverse. */
  const KINE::Pose W1 =
      composePose(o1.base->framePose(o1.baseFrame), o1.object->framePose(e.effector1));
  frameWork_.resize(6, 6);
  const Matrix6 &frame = set->frameJacobianRef();
  for (int i = 0; i < 36; i++) {
    frameWork_.data()[i] = frame.m[i];
  }
  KINE::transformMotionColumns(W1, frameWork_);
  KINE::copyInto(KINE::block(Jf, f, f, 6, 6), frameWork_);
  double inverse[36] = {};
  if (singularValueDecomposition6(frameWork_.data(), svdU, svdS, svdV, FrameSvdIterations) == 0)
  {
    for (int k = 0; k < 6; k++) {
      const double s = svdS[k];
      for (int r = 0; r < 6; r++) {
        // Dividing the columns of U by their singular values makes V times U transposed the
        // pseudo-inverse. A value of 0.5 doubles its column, while 1e-7 lies below the floor and
        // clears it.
        svdU[r + k * 6] = s < SingularFloor ? 0.0 : svdU[r + k * 6] / s;
      }
    }
    KINE::multiplyTransposed6(svdV, svdU, inverse);
  }
  /* An unconverged decomposition leaves the block zero rather than half-computed vectors. */
  KINE::copyInto(KINE::block(JfInv, f, f, 6, 6), inverse);

  // Returns a reference to the shared jacobianWork_, so a result must be used up before the next
  // call overwrites it.
  auto controlledJacobian = [&](const ObjectEntry &o, int effector) -> KINE::Matrix & {
    auto *c = static_cast<ControlledObject *>(o.object);
    jacobianWork_ = c->endEffectorJacobian(unsigned(effector));
    KINE::transformMotionColumns(o.base->framePose(o.baseFrame), jacobianWork_);
    return jacobianWork_;
  };
  auto baseJacobian = [&](const ObjectEntry &o) -> const KINE::Matrix & {
    return static_cast<UncontrolledObject *>(o.base)->frameJacobian(unsigned(o.baseFrame));
  };

  if (isControlled(o1.object)) {
    if (o1.jointCount > 0) {
      KINE::copyInto(KINE::block(Jq, f, int(o1.jointStart), 6, int(o1.jointCount)),
                     controlledJacobian(o1, e.effector1));
    }
    if (hasCoordinates(o1.base) && o1.coordinateCount > 0) {
      KINE::copyInto(KINE::block(Ju, f, int(o1.coordinateStart), 6, int(o1.coordinateCount)),
                     baseJacobian(o1));
    }
  }
  else if (hasCoordinates(o1.object)) {
    KINE::copyInto(KINE::block(Ju, f, int(o1.coordinateStart), 6, int(o1.coordinateCount)),
                   static_cast<UncontrolledObject *>(o1.object)->frameJacobian(
                       unsigned(e.effector1)));
  }

  if (isControlled(o2.object)) {
    if (o2.jointCount > 0) {
      const KINE::Block b = KINE::block(Jq, f, int(o2.jointStart), 6, int(o2.jointCount));
      const KINE::Matrix &J2 = controlledJacobian(o2, e.effector2);
      // Two effectors on one object share joint columns, which already hold the part of effector
      // 1. Entries of 0.7 and 0.2 must end as 0.5, whereas overwriting would leave -0.2.
      if (o2.object == o1.object) {
        KINE::subtractFrom(b, J2);
      }
      else {
        KINE::copyNegatedInto(b, J2);
      }
    }
    if (hasCoordinates(o2.base) && o2.coordinateCount > 0) {
      const KINE::Block b = KINE::block(Ju, f, int(o2.coordinateStart), 6, int(o2.coordinateCount));
      if (o2.base == o1.base || o2.base == o1.object) {
        KINE::subtractFrom(b, baseJacobian(o2));
      }
      else {
        KINE::copyNegatedInto(b, baseJacobian(o2));
      }
    }
  }
  else if (hasCoordinates(o2.object)) {
    const KINE::Block b = KINE::block(Ju, f, int(o2.coordinateStart), 6, int(o2.coordinateCount));
    const KINE::Matrix &J =
        static_cast<UncontrolledObject *>(o2.object)->frameJacobian(unsigned(e.effector2));
    if (o2.object == o1.base || o2.object == o1.object) {
      KINE::subtractFrom(b, J);
    }
    else {
      KINE::copyNegatedInto(b, J);
    }
  }
}

void Scene::setJointVelocities()
{
  for (auto &item : objects) {
    ObjectEntry &o = item.second;
    if (!isControlled(o.object)) {
      continue;
    }
    velocityWork_.resize(int(o.jointCount));
    for (uint32_t i = 0; i < o.jointCount; i++) {
      velocityWork_[int(i)] = qdot[int(o.jointStart + i)];
    }
    static_cast<ControlledObject *>(o.object)->setJointVelocities(velocityWork_);
  }
}

// Finds the feature velocities that close the loop: Jq * qdot + Ju * xudot is the relative motion
// v caused by joints and base coordinates, and the set receives -JfInv * v to cancel it.
void Scene::setCoordinateVelocities()
{
  for (auto &item : constraintSets) {
    ConstraintSetEntry &e = item.second;
    const int f = int(e.featureStart);
    double v[6], inverse[36], out[6];
    for (int r = 0; r < 6; r++) {
      double sum = 0.0;
      for (uint32_t c = 0; c < nq; c++) {
        sum += Jq(f + r, int(c)) * qdot[int(c)];
      }
      for (uint32_t c = 0; c < nu; c++) {
        sum += Ju(f + r, int(c)) * xudot[int(c)];
      }
      v[r] = sum;
    }
    for (int c = 0; c < 6; c++) {
      for (int r = 0; r < 6; r++) {
        inverse[r + c * 6] = JfInv(f + r, f + c);
      }
    }
    KINE::multiplyNegated6(inverse, v, out);
    e.set->setCoordinateVelocities(out);
  }
}

// Sets the length of the current pass and the loop state of update. A positive fixedStep is taken
// as it is; otherwise nlcoef from the solver, the objects and the sets limit the length. On return
// the substep flag is set exactly when another pass follows.
double Scene::substepLength(StepStamp &stamp, double T, double nlcoef, double fixedStep,
                            double &remaining, unsigned &count)
{
  double dt;
  if (fixedStep <= 0.0) {
    dt = remaining;
    const double s = std::fmax(maxStep * nlcoef, minStep);
    if (s < remaining) {
      dt = s;
    }
    for (auto &item : objects) {
      if (isControlled(item.second.object)) {
        static_cast<ControlledObject *>(item.second.object)->limitTimeStep(dt);
      }
    }
    for (auto &item : constraintSets) {
      item.second.set->limitTimeStep(dt);
    }
    /* Equal parts of the whole step; the last one takes what remains. */
    const double k = std::floor(T * 0.5 / dt - 0.66666);
    // The step is cut into 2k + 2 parts, or left whole when k is negative. With T = 1, a limit of
    // 0.25 gives k = 1 and parts of 0.25, a limit of 0.4 gives k = 0 and parts of 0.5, and a limit
    // of 1 keeps the whole step.
    dt = 2.0 * k < 0.0 ? T : T / (2.0 * k + 2.0);
    if (dt >= remaining - minStep / 2.0) {
      dt = remaining;
      remaining = 0.0;
      stamp.flags &= ~uint32_t(substep);
      count = 1;
    }
    else {
      stamp.flags |= substep;
      remaining -= dt;
      // In automatic mode count is only a signal: update decrements it after the pass, so 2 keeps
      // the loop running and 1 ends it.
      count = 2;
    }
  }
  else {
    dt = fixedStep;
    if (count > 1) {
      stamp.flags |= substep;
    }
    else {
      stamp.flags &= ~uint32_t(substep);
    }
  }
  stamp.timeStep = dt;
  return dt;
}

// Returns false for an uninitialized scene, a real time below Epsilon, a negative T, or a missing
// or failing solver. If the solve fails in a later substep, the state reached by the earlier ones
// stays.
bool Scene::update(double realTime, double T, unsigned substepCount, bool reiterate,
                   bool cacheResults, bool interpolating)
{
  if (!initialized || realTime < KINE::Epsilon || T < 0.0) {
    return false;
  }
  StepStamp stamp;
  stamp.realTime = realTime;
  stamp.timeStep = T;
  // Seconds are rounded to whole milliseconds, so 1.2346 gives 1235. The upper bound is the
  // largest time that fits in 32 bits.
  stamp.cacheTime = (realTime >= 0.0 && realTime <= 4294967.295) ?
                        uint32_t(std::trunc(realTime * 1000.0 + 0.5)) :
                        0u;
  stamp.flags = (substepCount & 0xffu) | 0x800u | (reiterate ? uint32_t(Taskspace::reiterate) : 0u) |
                (cacheResults ? uint32_t(Taskspace::cache) : 0u) |
                (interpolating ? uint32_t(interpolate) : 0u);
  const bool automatic = substepCount == 0;
  unsigned count = automatic ? 1 : substepCount;
  double remaining = T;
  const double fixedStep = automatic ? 0.0 : T / double(count);

  if (T == 0.0) {
    for (auto &item : objects) {
      item.second.object->storeInCache(stamp);
    }
    for (auto &item : constraintSets) {
      item.second.set->storeInCache(stamp);
    }
    return true;
  }

  SceneLock lock(this);
  while (count > 0) {
    for (auto &item : objects) {
      ObjectEntry &o = item.second;
      if (isControlled(o.object)) {
        auto *c = static_cast<ControlledObject *>(o.object);
        c->computeControlOutput(stamp);
        if (o.constraintCount > 0) {
          copyVector(ydot, o.constraintStart, c->constraintVelocitiesRef(), o.constraintCount);
          copyVector(Wy, o.constraintStart, c->constraintWeightsRef(), o.constraintCount);
        }
        if (o.jointCount > 0) {
          KINE::copyInto(
              KINE::block(Wq, int(o.jointStart), int(o.jointStart), int(o.jointCount),
                          int(o.jointCount)),
              c->jointWeightsRef());
        }
      }
      else if (hasCoordinates(o.object)) {
        auto *u = static_cast<UncontrolledObject *>(o.object);
        u->computeCoordinateVelocities(stamp);
        // The flag was left by substepLength in the previous pass, so later passes of a split step
        // keep the xudot copied in the first one.
        if (!(stamp.flags & substep)) {
          copyVector(xudot, o.coordinateStart, u->coordinateVelocitiesRef(), o.coordinateCount);
        }
      }
    }
    for (auto &item : constraintSets) {
      ConstraintSetEntry &e = item.second;
      const ObjectEntry &o1 = e.object1->second, &o2 = e.object2->second;
      if (o1.object->updated || o1.base->updated || o2.object->updated || o2.base->updated) {
        e.set->startFromPose(computeExternalPose(e));
      }
      e.set->computeControlOutput(stamp);
      copyVector(ydot, e.constraintStart, e.set->constraintVelocitiesRef(), e.constraintCount);
      if (!(stamp.flags & substep) || e.set->substepCallbacks) {
        copyVector(Wy, e.constraintStart, e.set->constraintWeightsRef(), e.constraintCount);
      }
      assembleSet(e);
    }

    KINE::multiply(Cf, JfInv, CfJfInv);
    // Replacing the feature velocities by the loop closure leaves A = Cq - Cf * JfInv * Jq, with
    // joint velocities as the only unknowns. The known motion xudot is added to ydot, so ydot has
    // to be refilled in each pass before this point.
    KINE::subtractProduct(Cq, CfJfInv, Jq, A);
    if (nu > 0) {
      KINE::multiply(CfJfInv, Ju, B);
      KINE::multiplyAdd(B, xudot, ydot);
    }

    double nlcoef = 0.0;
    if (solver == nullptr || !solver->solve(A, Wy, ydot, Wq, qdot, nlcoef)) {
      return false;
    }
    setJointVelocities();
    setCoordinateVelocities();
    substepLength(stamp, T, nlcoef, fixedStep, remaining, count);

    /* A joint that meets its limit is held and the others solve again from the first object. */
    bool restart = true;
    while (restart) {
      restart = false;
      for (auto &item : objects) {
        ObjectEntry &o = item.second;
        if (!isControlled(o.object)) {
          continue;
        }
        lock.jointStart = o.jointStart;
        lock.jointCount = o.jointCount;
        // A true result means that joints were newly held, and the new solve changes qdot for the
        // other objects too. The scan starts over because steps already computed used the old
        // velocities.
        if (static_cast<ControlledObject *>(o.object)->applyJointLocks(stamp, lock)) {
          if (!solver->solve(A, Wy, ydot, Wq, qdot, nlcoef)) {
            return false;
          }
          setJointVelocities();
          restart = true;
          break;
        }
      }
    }

    for (auto &item : objects) {
      item.second.object->advanceState(stamp);
      item.second.object->updated = false;
    }
    for (auto &item : constraintSets) {
      ConstraintSetEntry &e = item.second;
      e.set->followExternalPose(computeExternalPose(e), stamp);
      e.set->advanceState(stamp);
    }
    count--;
  }
  return true;
}

}  // namespace Taskspace
