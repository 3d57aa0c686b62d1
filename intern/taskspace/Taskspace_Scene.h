/* A task-space IK problem: named objects on base frames, named constraint sets between their
 * frames, a solver and an optional cache. initialize sizes the global system; update advances
 * it by one time step in sub-steps. The scene owns none of its participants. */
#pragma once

#include <map>
#include <string>
#include <vector>

#include "KINE_matrix.h"
#include "Taskspace_Cache.h"
#include "Taskspace_ConstraintSet.h"
#include "Taskspace_Object.h"
#include "Taskspace_Solver.h"

namespace Taskspace {

class Scene {
public:
  struct ObjectEntry {
    Object *object;
    Object *base;
    int32_t baseFrame;
    uint32_t constraintStart;
    uint32_t constraintCount;
    uint32_t jointStart;
    uint32_t jointCount;
    uint32_t coordinateStart;
    uint32_t coordinateCount;
  };
  using ObjectMap = std::map<std::string, ObjectEntry>;

  struct ConstraintSetEntry {
    ConstraintSet *set;
    ObjectMap::value_type *object1;
    ObjectMap::value_type *object2;
    uint32_t constraintStart;
    uint32_t constraintCount;
    uint32_t featureStart;
    uint32_t featureCount;
    int32_t effector1;
    int32_t effector2;
  };

  Scene();
  virtual ~Scene();
  Scene(const Scene &) = delete;
  Scene &operator=(const Scene &) = delete;

  bool setSolver(Solver *s);
  bool setCache(Cache *c);
  /* 0 minStep, 1 maxStep. */
  bool setParam(int id, double value);
  bool addObject(const std::string &name, Object *object, Object *base,
                 const std::string &baseFrame = "");
  bool addConstraintSet(const std::string &name, ConstraintSet *set, const std::string &name1,
                        const std::string &name2, const std::string &effector1 = "",
                        const std::string &effector2 = "");
  bool initialize();
  bool update(double realTime, double timeStep, unsigned substepCount = 0, bool reiterate = false,
              bool cache = true, bool interpolate = true);

  KINE::Pose computeExternalPose(const ConstraintSetEntry &entry) const;

  KINE::Matrix A, B, CfJfInv, Wq, Jf, Jq, Ju, Cf, Cq, JfInv;
  double svdV[36], svdU[36];
  KINE::Vector Wy, ydot, qdot, xudot;
  double svdS[6], svdWork[6];
  double minStep = 0.01;
  double maxStep = 0.06;
  uint32_t nc = 0, nq = 0, nu = 0, ns = 0;
  std::vector<bool> groupFlags;
  Solver *solver = nullptr;
  Cache *cache = nullptr;
  ObjectMap objects;
  std::map<std::string, ConstraintSetEntry> constraintSets;
  bool initialized = false;

private:
  friend class SceneLock;
  void assembleSet(ConstraintSetEntry &entry);
  void setJointVelocities();
  void setCoordinateVelocities();
  /* fixedStep 0 sizes the sub-steps automatically. */
  double substepLength(StepStamp &stamp, double T, double nlcoef, double fixedStep,
                       double &remaining, unsigned &count);

  KINE::Matrix frameWork_, jacobianWork_;
  KINE::Vector velocityWork_;
};

/* Handed to a controlled object while it integrates: holds its joints still in the next solve. */
class SceneLock : public ControlledObject::JointLockCallback {
public:
  explicit SceneLock(Scene *scene) : scene(scene) {}
  void lockJointAtVelocity(unsigned q, unsigned n, const double *velocities) override;
  void lockJoint(unsigned q, unsigned n) override;

  Scene *scene;
  uint32_t jointStart = 0;
  uint32_t jointCount = 0;
};

}  // namespace Taskspace
