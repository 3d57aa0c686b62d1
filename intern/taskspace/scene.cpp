/*
 * Assembles objects and constraint sets into one system of matrices for the solver. Adding an
 * object or set reserves ranges of joints, coordinates, constraint rows or features by advancing
 * shared counters, and initialize then sizes the matrices from the totals and copies in the
 * constraint blocks. Objects must be added before the constraint sets that name them. Joint locks
 * later edit the assembled matrices through the same ranges.
 */
#include <algorithm>
#include <new>

#include "KINE_pose_helpers.h"
#include "Taskspace_Scene.h"

namespace Taskspace {

Scene::Scene()
{
  for (int i = 0; i < 36; i++) {
    svdV[i] = svdU[i] = 0.0;
  }
  for (int i = 0; i < 6; i++) {
    svdS[i] = svdWork[i] = 0.0;
  }
}

Scene::~Scene() = default;

bool Scene::setSolver(Solver *s)
{
  // A solver can be set once and not replaced; setCache follows the same rule.
  if (solver != nullptr) {
    return false;
  }
  solver = s;
  return true;
}

bool Scene::setCache(Cache *c)
{
  if (cache != nullptr) {
    return false;
  }
  cache = c;
  return true;
}

bool Scene::setParam(int id, double value)
{
  switch (id) {
    case 0:
      minStep = value;
      return true;
    case 1:
      maxStep = value;
      return true;
    default:
      return false;
  }
}

bool Scene::addObject(const std::string &name, Object *object, Object *base,
                      const std::string &baseFrame)
{
  /* The system's sizes are fixed once initialised. */
  if (initialized || object == nullptr || base == nullptr) {
    return false;
  }
  object->completeSetup();
  if (object->kindCode() != 0) {
    // Objects that are not controlled must stand directly on the world. They receive a range of
    // coordinates but no joints or constraint rows.
    if (object->kindCode() != 1 || base != &World) {
      return false;
    }
    const ObjectEntry entry{object, base, 0, 0, 0, 0, 0, nu,
                            uint32_t(object->coordinateCount())};
    if (!objects.emplace(name, entry).second) {
      return false;
    }
    nu += entry.coordinateCount;
    return true;
  }
  auto *controlled = static_cast<ControlledObject *>(object);
  const int frame = base->registerEndEffector(baseFrame.c_str());
  if (frame < 0) {
    return false;
  }
  uint32_t coordinateStart = 0, coordinateCount = 0;
  // A moving base must have been added earlier, because its coordinate range is copied into this
  // entry.
  if (base->coordinateCount() != 0) {
    const ObjectEntry *baseEntry = nullptr;
    for (const auto &item : objects) {
      if (item.second.object == base) {
        baseEntry = &item.second;
      }
    }
    if (baseEntry == nullptr) {
      return false;
    }
    coordinateStart = baseEntry->coordinateStart;
    coordinateCount = baseEntry->coordinateCount;
  }
  const ObjectEntry entry{object,
                          base,
                          frame,
                          nc,
                          controlled->constraintCountOf(),
                          nq,
                          uint32_t(controlled->coordinateCount()),
                          coordinateStart,
                          coordinateCount};
  if (!objects.emplace(name, entry).second) {
    return false;
  }
  // Counters advance only after the insertion succeeds, so a duplicate name leaves no gap. After
  // objects with 6 and 7 joints, the second starts at 6 and nq is 13.
  nq += entry.jointCount;
  nc += entry.constraintCount;
  return true;
}

bool Scene::addConstraintSet(const std::string &name, ConstraintSet *set,
                             const std::string &name1, const std::string &name2,
                             const std::string &effector1, const std::string &effector2)
{
  if (initialized || set == nullptr) {
    return false;
  }
  auto o1 = objects.find(name1), o2 = objects.find(name2);
  if (o1 == objects.end() || o2 == objects.end()) {
    return false;
  }
  const int e1 = o1->second.object->registerEndEffector(effector1.c_str());
  const int e2 = o2->second.object->registerEndEffector(effector2.c_str());
  if (e1 < 0 || e2 < 0) {
    return false;
  }
  // Each set owns six feature rows, so the third starts at 12. Its constraint rows come from the
  // same counter as the objects' own. The entry keeps pointers to the object entries, which must
  // therefore stay in place.
  const ConstraintSetEntry entry{set, &*o1, &*o2, nc, set->constraintCountOf(), 6 * ns, 6, e1,
                                 e2};
  if (!constraintSets.emplace(name, entry).second) {
    return false;
  }
  nc += entry.constraintCount;
  ns++;
  return true;
}

// Finds both effectors through their bases and returns the second relative to the first, W1⁻¹·W2.
KINE::Pose Scene::computeExternalPose(const ConstraintSetEntry &entry) const
{
  const ObjectEntry &a = entry.object1->second, &b = entry.object2->second;
  const KINE::Pose W1 =
      composePose(a.base->framePose(a.baseFrame), a.object->framePose(entry.effector1));
  const KINE::Pose W2 =
      composePose(b.base->framePose(b.baseFrame), b.object->framePose(entry.effector2));
  return composePose(KINE::inversePose(W1), W2);
}

bool Scene::initialize()
{
  if (initialized || nc == 0 || nq == 0 || ns == 0) {
    return false;
  }
  const int c = int(nc), q = int(nq), u = int(nu), f = int(6 * ns);
  // Sizes are set up before any state changes, so running out of memory leaves the scene
  // uninitialised.
  try {
    A.resize(c, q);
    A.setZero();
    if (nu > 0) {
      B.resize(c, u);
      B.setZero();
      xudot.resize(u);
      xudot.setZero();
      Ju.resize(f, u);
      Ju.setZero();
    }
    CfJfInv.resize(c, f);
    CfJfInv.setZero();
    ydot.resize(c);
    ydot.setZero();
    qdot.resize(q);
    qdot.setZero();
    Wq.resize(q, q);
    Wq.setZero();
    Wy.resize(c);
    Wy.setZero();
    Jq.resize(f, q);
    Jq.setZero();
    Jf.resize(f, f);
    Jf.setZero();
    JfInv.resize(f, f);
    JfInv.setZero();
    Cf.resize(c, f);
    Cf.setZero();
    Cq.resize(c, q);
    Cq.setZero();
  }
  catch (const std::bad_alloc &) {
    return false;
  }
  // From here on, adding objects or sets and a second initialize are refused, whatever this call
  // returns.
  initialized = true;
  for (auto &item : objects) {
    ObjectEntry &e = item.second;
    e.object->attachCache(cache);
    if (e.constraintCount > 0) {
      auto *controlled = static_cast<ControlledObject *>(e.object);
      // Copies the object's own constraint Jacobian to the crossing of its constraint rows and
      // joint columns.
      KINE::copyInto(
          KINE::block(Cq, int(e.constraintStart), int(e.jointStart), int(e.constraintCount),
                      int(e.jointCount)),
          controlled->constraintJacobianRef());
    }
  }
  groupFlags.assign(nc, false);
  bool result = true;
  for (auto &item : constraintSets) {
    ConstraintSetEntry &e = item.second;
    // The call stands before && so that each set is started even after an earlier one has failed.
    result = e.set->startFromPose(computeExternalPose(e)) && result;
    e.set->attachCache(cache);
    KINE::copyInto(KINE::block(Cf, int(e.constraintStart), int(e.featureStart),
                               int(e.constraintCount), 6),
                   e.set->outputJacobianRef());
  }
  /* Neighbouring sets always fall in different row groups; insertion order is row order. */
  std::vector<const ConstraintSetEntry *> byRow;
  for (const auto &item : constraintSets) {
    byRow.push_back(&item.second);
  }
  // The container need not iterate in insertion order, so row starts restore it before the flags
  // alternate.
  std::sort(byRow.begin(), byRow.end(),
            [](const ConstraintSetEntry *a, const ConstraintSetEntry *b) {
              return a->constraintStart < b->constraintStart;
            });
  // Sets with 2, 1 and 3 rows, starting at row 0, get the flags 1 1 0 1 1 1. Rows that belong to
  // objects stay false.
  bool bit = true;
  for (const ConstraintSetEntry *e : byRow) {
    for (uint32_t r = e->constraintStart; r < e->constraintStart + e->constraintCount; r++) {
      groupFlags[r] = bit;
    }
    bit = !bit;
  }
  if (solver == nullptr) {
    return false;
  }
  solver->prepare(nq, nc, groupFlags);
  return result;
}

// q counts from the object's first joint: with jointStart 6, locking one joint at q = 2 clears row
// 8. Only the object's own columns are cleared.
void SceneLock::lockJoint(unsigned q, unsigned n)
{
  KINE::Matrix &Wq = scene->Wq;
  for (unsigned r = jointStart + q; r < jointStart + q + n; r++) {
    for (unsigned c = jointStart; c < jointStart + jointCount; c++) {
      Wq(int(r), int(c)) = 0.0;
    }
  }
}

// Moves the known contribution of the locked joints to the other side of the equation, so A and
// ydot must already be filled in. A velocity of 0.5 with an A element of 2 lowers a ydot of 3 to
// 2. The velocities array needs n entries.
void SceneLock::lockJointAtVelocity(unsigned q, unsigned n, const double *velocities)
{
  lockJoint(q, n);
  for (unsigned i = 0; i < n; i++) {
    KINE::subtractColumn(scene->ydot, scene->A, int(jointStart + q + i), velocities[i]);
  }
}

}  // namespace Taskspace
